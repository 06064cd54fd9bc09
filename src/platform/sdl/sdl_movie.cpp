// Movies through GStreamer: a playbin whose video ends in an appsink (the
// layer copies the newest frame into the movie window) and whose sound goes
// to GStreamer's own audio sink.  An error ends the movie like its end.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/common/os_internal.h"

struct OSB_Movie {
    GstElement* pipeline = nullptr;
    GstElement* sink = nullptr;  // the appsink (owned by the pipeline)
    GstBus* bus = nullptr;
    bool ended = false;
};

namespace {

bool GstReady() {
    static int ready = -1;
    if (ready < 0) ready = gst_init_check(nullptr, nullptr, nullptr) ? 1 : 0;
    return ready == 1;
}

// Takes the bus's messages; an end or an error ends the movie.
void Drain(OSB_Movie* m) {
    while (GstMessage* msg = gst_bus_pop_filtered(m->bus, (GstMessageType)(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))) {
        m->ended = true;
        gst_message_unref(msg);
    }
}

// The whole open of a movie is bounded: a file that takes longer to find
// its streams (a slow or stalled source) is given up on.
#define MOVIE_OPEN_LIMIT std::chrono::seconds(3)

// Pausing the pipeline, which opens the file and finds the streams, runs on
// a thread of its own, so that nothing it waits for can hold the caller
// past the limit.  A pipeline given up on is closed by that thread when its
// state change returns at last.
struct PauseJob {
    std::mutex lock;
    std::condition_variable doneSignal;
    bool done = false, abandoned = false;
    GstStateChangeReturn result = GST_STATE_CHANGE_FAILURE;
};

GstStateChangeReturn PauseWithin(OSB_Movie* m, bool* givenUp) {
    *givenUp = false;
    auto job = std::make_shared<PauseJob>();
    const auto deadline = std::chrono::steady_clock::now() + MOVIE_OPEN_LIMIT;
    std::thread([job, m, deadline] {
        GstStateChangeReturn r = gst_element_set_state(m->pipeline, GST_STATE_PAUSED);
        if (r != GST_STATE_CHANGE_FAILURE) {
            auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now());
            r = gst_element_get_state(m->pipeline, nullptr, nullptr, left.count() > 0 ? (GstClockTime)left.count() : 0);
        }
        std::unique_lock<std::mutex> g(job->lock);
        job->done = true;
        job->result = r;
        if (job->abandoned) {
            g.unlock();
            OSB_MovieClose(m);
            return;
        }
        job->doneSignal.notify_all();
    }).detach();
    std::unique_lock<std::mutex> g(job->lock);
    // A little beyond the limit, for the state query's own time-out.
    if (!job->doneSignal.wait_until(g, deadline + std::chrono::milliseconds(200), [&] { return job->done; })) {
        job->abandoned = true;
        *givenUp = true;
        return GST_STATE_CHANGE_FAILURE;
    }
    return job->result;
}

}  // namespace

OSB_Movie* OSB_MovieOpen(const char* nativePath, i32* width, i32* height) {
    if (!GstReady()) return nullptr;
    gchar* uri = gst_filename_to_uri(nativePath, nullptr);
    if (!uri) return nullptr;
    OSB_Movie* m = new OSB_Movie;
    m->pipeline = gst_element_factory_make("playbin", nullptr);
    m->sink = gst_element_factory_make("appsink", nullptr);
    if (!m->pipeline || !m->sink) {
        if (m->pipeline) gst_object_unref(m->pipeline);
        if (m->sink) gst_object_unref(m->sink);
        g_free(uri);
        delete m;
        return nullptr;
    }
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", nullptr);
    g_object_set(m->sink, "caps", caps, "max-buffers", 1u, "drop", TRUE, "sync", TRUE, nullptr);
    gst_caps_unref(caps);
    g_object_set(m->pipeline, "uri", uri, "video-sink", m->sink, nullptr);
    g_free(uri);
    // Without a sound card (SDL's dummy or disk driver) the sound is dropped
    // at the movie's own pace.
    const char* drv = getenv("SDL_AUDIODRIVER");
    if (drv && (!strcmp(drv, "dummy") || !strcmp(drv, "disk"))) {
        GstElement* fake = gst_element_factory_make("fakesink", nullptr);
        if (fake) {
            g_object_set(fake, "sync", TRUE, nullptr);
            g_object_set(m->pipeline, "audio-sink", fake, nullptr);
        }
    }
    m->bus = gst_element_get_bus(m->pipeline);
    // Pause to find the streams and the frame size; a file no decoder takes
    // fails here, and one that does not answer within the limit is given up on.
    bool givenUp;
    GstStateChangeReturn r = PauseWithin(m, &givenUp);
    if (givenUp) return nullptr;  // its thread closes it
    Drain(m);
    if (r == GST_STATE_CHANGE_FAILURE || r == GST_STATE_CHANGE_ASYNC || m->ended) {
        OSB_MovieClose(m);
        return nullptr;
    }
    *width = *height = 0;
    if (GstPad* pad = gst_element_get_static_pad(m->sink, "sink")) {
        if (GstCaps* c = gst_pad_get_current_caps(pad)) {
            GstVideoInfo info;
            if (gst_video_info_from_caps(&info, c)) {
                *width = GST_VIDEO_INFO_WIDTH(&info);
                *height = GST_VIDEO_INFO_HEIGHT(&info);
            }
            gst_caps_unref(c);
        }
        gst_object_unref(pad);
    }
    return m;
}

void OSB_MoviePlayFrom(OSB_Movie* m, u32 ms) {
    Drain(m);
    m->ended = false;
    gst_element_seek_simple(m->pipeline, GST_FORMAT_TIME, (GstSeekFlags)(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT),
                            (gint64)ms * GST_MSECOND);
    if (gst_element_set_state(m->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) m->ended = true;
}

void OSB_MovieStop(OSB_Movie* m) { gst_element_set_state(m->pipeline, GST_STATE_PAUSED); }

int OSB_MovieEnded(OSB_Movie* m) {
    Drain(m);
    return m->ended ? 1 : 0;
}

int OSB_MovieTakeFrame(OSB_Movie* m, std::vector<u32>* pixels, i32* width, i32* height) {
    GstSample* last = nullptr;
    while (GstSample* s = gst_app_sink_try_pull_sample(GST_APP_SINK(m->sink), 0)) {
        if (last) gst_sample_unref(last);
        last = s;
    }
    if (!last) return 0;
    int ok = 0;
    GstVideoInfo info;
    GstBuffer* buf = gst_sample_get_buffer(last);
    GstMapInfo map;
    if (buf && gst_video_info_from_caps(&info, gst_sample_get_caps(last)) && gst_buffer_map(buf, &map, GST_MAP_READ)) {
        i32 w = GST_VIDEO_INFO_WIDTH(&info), h = GST_VIDEO_INFO_HEIGHT(&info);
        size_t stride = (size_t)GST_VIDEO_INFO_PLANE_STRIDE(&info, 0);
        if (w > 0 && h > 0 && stride >= (size_t)w * 4 && map.size >= stride * (size_t)(h - 1) + (size_t)w * 4) {
            pixels->resize((size_t)w * (size_t)h);
            for (i32 y = 0; y < h; y++) memcpy(pixels->data() + (size_t)y * w, map.data + stride * (size_t)y, (size_t)w * 4);
            *width = w;
            *height = h;
            ok = 1;
        }
        gst_buffer_unmap(buf, &map);
    }
    gst_sample_unref(last);
    return ok;
}

void OSB_MovieClose(OSB_Movie* m) {
    if (m->pipeline) {
        gst_element_set_state(m->pipeline, GST_STATE_NULL);
        gst_object_unref(m->pipeline);
    }
    if (m->bus) gst_object_unref(m->bus);
    delete m;
}
