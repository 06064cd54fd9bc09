// The system audio mixer through ALSA: the simple controls "Master" (the
// speakers line) and "PCM" (the WAVE output line) of the default card.  Each
// channel's raw range is shown as 0 to 65535; a control whose range is
// empty is not offered.
#include <alsa/asoundlib.h>

#include <map>
#include <mutex>
#include <vector>

#include "platform/common/os_internal.h"
#include "platform/os_mixer.h"

namespace {

// Guards Mixers and NextHandle and stays locked while ALSA is called, so no thread can close a
// mixer that another is still reading or writing.
std::mutex Lock;
std::map<OS_HMIXER, snd_mixer_t*> Mixers;
// Never 0, because OS_MixerOpen leaves 0 in the caller's handle when it fails.
OS_HMIXER NextHandle = 1;

// ALSA reports a missing card on stderr; the program only needs to know.
void Quiet(const char*, int, const char*, int, const char*, ...) {}

// Looks up with find, so an unknown handle gives null and adds no entry to the map. The caller
// holds Lock.
snd_mixer_t* MixerOf(OS_HMIXER m) {
    auto it = Mixers.find(m);
    return it == Mixers.end() ? nullptr : it->second;
}

const char* ControlName(u32 componentType) {
    switch (componentType) {
        case MIXERLINE_COMPONENTTYPE_DST_SPEAKERS: return "Master";
        case MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT: return "PCM";
        default: return nullptr;
    }
}

// Gives null for a null mixer, a component type without a name above, a control the card lacks, or
// one without a playback volume. Callers turn each of these into an error code.
snd_mixer_elem_t* Element(snd_mixer_t* h, u32 componentType) {
    const char* name = ControlName(componentType);
    if (!h || !name) return nullptr;
    snd_mixer_selem_id_t* sid;
    snd_mixer_selem_id_alloca(&sid);
    snd_mixer_selem_id_set_index(sid, 0);
    snd_mixer_selem_id_set_name(sid, name);
    snd_mixer_elem_t* e = snd_mixer_find_selem(h, sid);
    return e && snd_mixer_selem_has_playback_volume(e) ? e : nullptr;
}

// Lists the channels that exist, in ALSA's order. Callers index this list, so values[i] belongs to
// the i-th channel present and not to the ALSA channel number i.
std::vector<snd_mixer_selem_channel_id_t> Channels(snd_mixer_elem_t* e) {
    std::vector<snd_mixer_selem_channel_id_t> out;
    for (int c = 0; c <= SND_MIXER_SCHN_LAST; c++)
        if (snd_mixer_selem_has_playback_channel(e, (snd_mixer_selem_channel_id_t)c))
            out.push_back((snd_mixer_selem_channel_id_t)c);
    return out;
}

// The strict comparison matters: the conversions below divide by or scale with hi - lo, which must
// be above 0.
bool Range(snd_mixer_elem_t* e, long* lo, long* hi) {
    return snd_mixer_selem_get_playback_volume_range(e, lo, hi) == 0 && *hi > *lo;
}

// The control's element, range and channels for reading or writing the
// first `channels` values (Lock held).
struct Control {
    // Borrowed from Mixers, and e belongs to it, so both are good only until Lock is released.
    snd_mixer_t* h;
    snd_mixer_elem_t* e;
    long lo, hi;
    std::vector<snd_mixer_selem_channel_id_t> ch;
};
// The first check that fails decides the error: handle, then control, then arguments. On an error
// the fields of c may be only partly filled.
u32 FindControl(OS_HMIXER mixer, u32 controlId, u32 channels, const void* values, Control* c) {
    c->h = MixerOf(mixer);
    if (!c->h) return MMSYSERR_INVALHANDLE;
    c->e = Element(c->h, controlId);
    if (!c->e || !Range(c->e, &c->lo, &c->hi)) return MIXERR_INVALCONTROL;
    c->ch = Channels(c->e);
    // Keeps c->ch[i] in bounds for the callers' loops. Fewer channels than the control has is
    // allowed; the rest are then left alone.
    if (!values || channels == 0 || channels > OS_MIXER_MAX_CHANNELS || channels > c->ch.size())
        return MMSYSERR_INVALPARAM;
    return MMSYSERR_NOERROR;
}

}  // namespace

u32 OS_MixerOpen(OS_HMIXER* mixer, u32 deviceId) {
    if (!mixer) return MMSYSERR_INVALPARAM;
    *mixer = 0;
    if (deviceId != 0) return MMSYSERR_BADDEVICEID;
    std::lock_guard<std::mutex> g(Lock);
    snd_lib_error_set_handler(Quiet);
    snd_mixer_t* h = nullptr;
    if (snd_mixer_open(&h, 0) < 0) return MMSYSERR_NODRIVER;
    // The order is fixed: the card is attached and the simple controls registered before the load,
    // which creates the elements that Element searches.
    if (snd_mixer_attach(h, "default") < 0 || snd_mixer_selem_register(h, nullptr, nullptr) < 0 ||
        snd_mixer_load(h) < 0) {
        // The mixer is not in the map yet, so nothing else would close it.
        snd_mixer_close(h);
        return MMSYSERR_NODRIVER;
    }
    OS_HMIXER id = NextHandle++;
    // Skips 0 when the counter wraps.
    if (NextHandle == 0) NextHandle = 1;
    Mixers[id] = h;
    *mixer = id;
    return MMSYSERR_NOERROR;
}

u32 OS_MixerClose(OS_HMIXER mixer) {
    std::lock_guard<std::mutex> g(Lock);
    snd_mixer_t* h = MixerOf(mixer);
    if (!h) return MMSYSERR_INVALHANDLE;
    snd_mixer_close(h);
    Mixers.erase(mixer);
    return MMSYSERR_NOERROR;
}

u32 OS_MixerGetLineInfo(OS_HMIXER mixer, u32 componentType, OS_MIXERLINE* line) {
    std::lock_guard<std::mutex> g(Lock);
    snd_mixer_t* h = MixerOf(mixer);
    if (!h) return MMSYSERR_INVALHANDLE;
    if (!line) return MMSYSERR_INVALPARAM;
    snd_mixer_elem_t* e = Element(h, componentType);
    if (!e) return MIXERR_INVALLINE;
    line->componentType = componentType;
    // The component type also serves as line id and control id, so Element can find the control
    // again from whichever id comes back.
    line->lineId = componentType;
    line->channels = (u32)Channels(e).size();
    line->controls = 1;
    return line->channels ? MMSYSERR_NOERROR : MIXERR_INVALLINE;
}

u32 OS_MixerGetLineControl(OS_HMIXER mixer, u32 lineId, u32 controlType, OS_MIXERCONTROL* control) {
    std::lock_guard<std::mutex> g(Lock);
    snd_mixer_t* h = MixerOf(mixer);
    if (!h) return MMSYSERR_INVALHANDLE;
    if (!control) return MMSYSERR_INVALPARAM;
    snd_mixer_elem_t* e = Element(h, lineId);
    if (!e) return MIXERR_INVALLINE;
    long lo, hi;
    if (controlType != MIXERCONTROL_CONTROLTYPE_VOLUME || !Range(e, &lo, &hi)) return MIXERR_INVALCONTROL;
    control->controlId = lineId;
    control->controlType = controlType;
    control->minimum = 0;
    control->maximum = 65535;
    return MMSYSERR_NOERROR;
}

u32 OS_MixerGetControlValues(OS_HMIXER mixer, u32 controlId, u32 channels, u32* values) {
    std::lock_guard<std::mutex> g(Lock);
    Control c;
    if (u32 r = FindControl(mixer, controlId, channels, values, &c)) return r;
    // Takes in pending change notices first, so that volumes set by other programs are seen.
    snd_mixer_handle_events(c.h);
    for (u32 i = 0; i < channels; i++) {
        long raw = c.lo;
        if (snd_mixer_selem_get_playback_volume(c.e, c.ch[i], &raw) < 0) return MMSYSERR_ERROR;
        // A value below the range would become a huge number in the unsigned arithmetic below.
        if (raw < c.lo) raw = c.lo;
        if (raw > c.hi) raw = c.hi;
        // Adding half the range rounds to nearest. With a range of 0 to 64, raw 32 gives (32 *
        // 65535 + 32) / 64 = 32768.
        values[i] = (u32)(((u64)(raw - c.lo) * 65535 + (u64)(c.hi - c.lo) / 2) / (u64)(c.hi - c.lo));
    }
    return MMSYSERR_NOERROR;
}

u32 OS_MixerSetControlValues(OS_HMIXER mixer, u32 controlId, u32 channels, const u32* values) {
    std::lock_guard<std::mutex> g(Lock);
    Control c;
    if (u32 r = FindControl(mixer, controlId, channels, values, &c)) return r;
    for (u32 i = 0; i < channels; i++) {
        u64 v = values[i] > 65535 ? 65535 : values[i];
        // The reverse, also rounded to nearest: 32768 in a range of 0 to 64 gives 2129919 / 65535
        // = 32, the raw value it came from.
        long raw = c.lo + (long)((v * (u64)(c.hi - c.lo) + 32767) / 65535);
        // A failure here leaves the channels before this one already changed.
        if (snd_mixer_selem_set_playback_volume(c.e, c.ch[i], raw) < 0) return MMSYSERR_ERROR;
    }
    OSI_Log("MixerSet(%u)", controlId);
    return MMSYSERR_NOERROR;
}
