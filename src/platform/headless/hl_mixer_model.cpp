// The headless system audio mixer: a small model of the mixer's lines that
// tests fill (without any line there is no mixer).
#include "platform/os_mixer.h"

#include <mutex>
#include <vector>

#include "platform/common/os_internal.h"
#include "platform/headless/hl_mixer_model.h"

namespace {

// Keeps one table of lines behind a single lock; the OSI_ functions fill and inspect it, and the
// OS_ functions serve it as a mixer device. A caller opens the mixer, finds a line by component
// type, gets its control by line id, then reads or writes values by control id. Those steps fail
// unless an open is outstanding. Written values land in the vector that OSI_MixerGetLine copies
// from, so a test can see what was set.
struct MixerLine {
    u32 componentType;
    u32 channels;
    u32 minimum, maximum;
    std::vector<u32> values;  // one per channel
    bool readFails = false;   // reading the control's values fails
};

std::mutex MixerLock;
std::vector<MixerLine> Lines;  // line id = index + 1, control id = the same
// Opens not yet closed. They all share handle 1, which stays valid until this count is back to 0.
u32 OpenCount = 0;

// Call with MixerLock held, and drop the pointer before releasing it, since adding or clearing
// lines can invalidate it. Id 0 gives null.
MixerLine* LineById(u32 id) { return id >= 1 && id <= Lines.size() ? &Lines[id - 1] : nullptr; }

}  // namespace

void OSI_MixerReset(void) {
    std::lock_guard<std::mutex> g(MixerLock);
    Lines.clear();
    OpenCount = 0;
}

void OSI_MixerSetLine(u32 componentType, u32 channels, u32 minimum, u32 maximum, const u32* values) {
    std::lock_guard<std::mutex> g(MixerLock);
    MixerLine* line = nullptr;
    for (MixerLine& l : Lines)
        if (l.componentType == componentType) line = &l;
    // A new type goes at the end, so ids already handed out keep their meaning. A known type is
    // overwritten in place and keeps its id and readFails.
    if (!line) {
        Lines.push_back(MixerLine{});
        line = &Lines.back();
    }
    line->componentType = componentType;
    line->channels = channels;
    line->minimum = minimum;
    line->maximum = maximum;
    // Keeps the vector's size equal to channels, which the control calls rely on when they check
    // an index against channels only.
    line->values.assign(values, values + channels);
}

// A type without a line is ignored, so the line must be set first.
void OSI_MixerSetReadFails(u32 componentType, int fails) {
    std::lock_guard<std::mutex> g(MixerLock);
    for (MixerLine& l : Lines)
        if (l.componentType == componentType) l.readFails = fails != 0;
}

int OSI_MixerGetLine(u32 componentType, u32* values, u32 capacity) {
    std::lock_guard<std::mutex> g(MixerLock);
    for (const MixerLine& l : Lines)
        if (l.componentType == componentType) {
            // Copies no more than capacity but returns the full count, so the caller can detect a
            // cut. An unknown type gives -1.
            for (u32 i = 0; i < capacity && i < l.values.size(); i++) values[i] = l.values[i];
            return (int)l.values.size();
        }
    return -1;
}

u32 OS_MixerOpen(OS_HMIXER* mixer, u32 deviceId) {
    std::lock_guard<std::mutex> g(MixerLock);
    // Cleared before the other checks, so a failed open leaves 0 in the handle.
    if (mixer) *mixer = 0;
    if (!mixer) return MMSYSERR_INVALPARAM;
    if (Lines.empty()) return MMSYSERR_NODRIVER;
    if (deviceId != 0) return MMSYSERR_BADDEVICEID;
    OpenCount++;
    *mixer = 1;
    OSI_Log("MixerOpen");
    return MMSYSERR_NOERROR;
}

u32 OS_MixerClose(OS_HMIXER mixer) {
    std::lock_guard<std::mutex> g(MixerLock);
    if (mixer != 1 || OpenCount == 0) return MMSYSERR_INVALHANDLE;
    OpenCount--;
    OSI_Log("MixerClose");
    return MMSYSERR_NOERROR;
}

u32 OS_MixerGetLineInfo(OS_HMIXER mixer, u32 componentType, OS_MIXERLINE* line) {
    std::lock_guard<std::mutex> g(MixerLock);
    if (mixer != 1 || OpenCount == 0) return MMSYSERR_INVALHANDLE;
    if (!line) return MMSYSERR_INVALPARAM;
    for (u32 i = 0; i < Lines.size(); i++)
        if (Lines[i].componentType == componentType) {
            line->componentType = componentType;
            line->lineId = i + 1;
            line->channels = Lines[i].channels;
            line->controls = 1;
            return MMSYSERR_NOERROR;
        }
    return MIXERR_INVALLINE;
}

u32 OS_MixerGetLineControl(OS_HMIXER mixer, u32 lineId, u32 controlType, OS_MIXERCONTROL* control) {
    std::lock_guard<std::mutex> g(MixerLock);
    if (mixer != 1 || OpenCount == 0) return MMSYSERR_INVALHANDLE;
    if (!control) return MMSYSERR_INVALPARAM;
    const MixerLine* l = LineById(lineId);
    if (!l) return MIXERR_INVALLINE;
    if (controlType != MIXERCONTROL_CONTROLTYPE_VOLUME) return MIXERR_INVALCONTROL;
    control->controlId = lineId;
    control->controlType = controlType;
    control->minimum = l->minimum;
    control->maximum = l->maximum;
    return MMSYSERR_NOERROR;
}

u32 OS_MixerGetControlValues(OS_HMIXER mixer, u32 controlId, u32 channels, u32* values) {
    std::lock_guard<std::mutex> g(MixerLock);
    if (mixer != 1 || OpenCount == 0) return MMSYSERR_INVALHANDLE;
    const MixerLine* l = LineById(controlId);
    if (!l) return MIXERR_INVALCONTROL;
    if (!values || channels == 0 || channels > OS_MIXER_MAX_CHANNELS || channels > l->channels)
        return MMSYSERR_INVALPARAM;
    // Tested after the arguments, so a bad channel count still gives MMSYSERR_INVALPARAM. Writes
    // ignore this flag.
    if (l->readFails) return MMSYSERR_ERROR;
    for (u32 i = 0; i < channels; i++) values[i] = l->values[i];
    return MMSYSERR_NOERROR;
}

u32 OS_MixerSetControlValues(OS_HMIXER mixer, u32 controlId, u32 channels, const u32* values) {
    std::lock_guard<std::mutex> g(MixerLock);
    if (mixer != 1 || OpenCount == 0) return MMSYSERR_INVALHANDLE;
    MixerLine* l = LineById(controlId);
    if (!l) return MIXERR_INVALCONTROL;
    if (!values || channels == 0 || channels > OS_MIXER_MAX_CHANNELS || channels > l->channels)
        return MMSYSERR_INVALPARAM;
    // Channels beyond the given count keep their values. With a range of 0 to 100, a value of 150
    // is stored as 100.
    for (u32 i = 0; i < channels; i++) {
        u32 v = values[i];
        if (v < l->minimum) v = l->minimum;
        if (v > l->maximum) v = l->maximum;
        l->values[i] = v;
    }
    OSI_Log("MixerSet(%u)", controlId);
    return MMSYSERR_NOERROR;
}
