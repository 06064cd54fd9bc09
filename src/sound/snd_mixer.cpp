// The system mixer's master and WAVE output volumes.  Every routine opens
// mixer device 0 and closes it again; any call that fails ends the routine
// quietly.
#include "sound/snd_mixer.h"

#include <cstring>

#include "platform/os_mixer.h"

namespace {

// Ties one control to its globals. The members point at them, so Init, Get, Set and Restore can
// take this by value and still update the shared state.
struct MixerVolume {
    u32 componentType;
    MixerVolumeControl* control;
    u32* available;
    MixerReading* atStart;
    MixerReading* current;
    u32* level;
};

MixerVolume Master() {
    return {MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, &MasterMixerControl, &MasterVolumeAvailable, &MasterVolumeAtStart,
            &MasterVolumeCurrent, &MasterVolumeLevel};
}

MixerVolume Wave() {
    return {MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, &WaveMixerControl, &WaveVolumeAvailable, &WaveVolumeAtStart,
            &WaveVolumeCurrent, &WaveVolumeLevel};
}

// MixerHandle is written only on success. After a 1, every way out of the caller has to pass
// through Close.
int Open(void) {
    OS_HMIXER h = 0;
    if (OS_MixerOpen(&h, 0) != MMSYSERR_NOERROR) return 0;
    MixerHandle = h;
    return 1;
}

void Close(void) {
    OS_MixerClose(MixerHandle);
    MixerHandle = 0;
}

// Gives 0 when n is 0 or all values are 0, which Read takes as silence.
u32 Largest(const u32* values, u32 n) {
    u32 m = 0;
    for (u32 i = 0; i < n; i++)
        if (values[i] > m) m = values[i];
    return m;
}

// Reads the control into buf; remembers the balance of a non-silent reading.
int Read(MixerVolume& v, u32* buf) {
    MixerVolumeControl& c = *v.control;
    if (OS_MixerGetControlValues(MixerHandle, c.ControlId, c.Channels, buf) != MMSYSERR_NOERROR) return 0;
    u32 m = Largest(buf, c.Channels);
    // A silent reading has no proportions, so the last audible balance stays and a later Set can
    // bring the channels back in it.
    if (m != 0) {
        // Copies all 16 entries whatever Channels is, so buf must have MIXER_MAX_CHANNELS entries,
        // zeroed by the caller.
        memcpy(c.BalanceRef, buf, sizeof c.BalanceRef);
        c.BalanceMax = m;
    }
    return 1;
}

void Init(MixerVolume v) {
    if (!Open()) return;
    OS_MIXERLINE line;
    OS_MIXERCONTROL ctl;
    if (OS_MixerGetLineInfo(MixerHandle, v.componentType, &line) != MMSYSERR_NOERROR ||
        OS_MixerGetLineControl(MixerHandle, line.lineId, MIXERCONTROL_CONTROLTYPE_VOLUME, &ctl) != MMSYSERR_NOERROR) {
        Close();
        return;
    }
    MixerVolumeControl& c = *v.control;
    // The cap keeps every later read and write inside the 16-entry arrays.
    c.Channels = line.channels < MIXER_MAX_CHANNELS ? line.channels : MIXER_MAX_CHANNELS;
    c.ControlId = ctl.controlId;
    c.Minimum = ctl.minimum;
    c.Maximum = ctl.maximum;
    // Equal channels until Read finds an audible reading; a control silent until then gets the
    // target on every channel.
    for (u32& b : c.BalanceRef) b = 1;
    c.BalanceMax = 1;
    u32 buf[MIXER_MAX_CHANNELS] = {};
    // A control without channels or with a maximum of 0 cannot be scaled.
    if (c.Channels != 0 && c.Maximum != 0 &&
        OS_MixerGetControlValues(MixerHandle, c.ControlId, c.Channels, buf) == MMSYSERR_NOERROR) {
        memcpy(v.atStart->Values, buf, sizeof buf);
        v.atStart->Largest = Largest(buf, c.Channels);
        *v.available = 1;
    }
    Close();
}

// When the read fails, the current values keep their previous content.
void Get(MixerVolume v) {
    if (!*v.available || !Open()) return;
    u32 buf[MIXER_MAX_CHANNELS] = {};
    if (Read(v, buf)) {
        memcpy(v.current->Values, buf, sizeof buf);
        v.current->Largest = Largest(buf, v.control->Channels);
    }
    Close();
}

void Set(MixerVolume v) {
    if (!*v.available || !Open()) return;
    MixerVolumeControl& c = *v.control;
    u32 buf[MIXER_MAX_CHANNELS] = {};
    // Without the current values the balance to keep is unknown.
    if (!Read(v, buf)) {
        Close();
        return;
    }
    // The loudest channel gets the target, the others keep their proportion.
    u64 level = *v.level;
    // With Minimum 0, Maximum 65535 and level 32768, t is 32768; a balance of 40000 and 20000 then
    // gives 32768 and 16384. The 64-bit arithmetic keeps the products from overflowing.
    u64 t = c.Minimum + level * (c.Maximum - (u64)c.Minimum) / c.Maximum;
    if (t > c.Maximum) t = c.Maximum;
    u32 out[MIXER_MAX_CHANNELS] = {};
    for (u32 i = 0; i < c.Channels; i++) out[i] = (u32)((u64)c.BalanceRef[i] * t / (c.BalanceMax ? c.BalanceMax : 1));
    OS_MixerSetControlValues(MixerHandle, c.ControlId, c.Channels, out);
    Close();
}

// Available is set only once Init has stored the start values, so unfilled zeros are never written
// to the control.
void Restore(MixerVolume v) {
    if (!*v.available || !Open()) return;
    OS_MixerSetControlValues(MixerHandle, v.control->ControlId, v.control->Channels, v.atStart->Values);
    Close();
}

}  // namespace

void SND_MixerInitMaster(void) { Init(Master()); }
void SND_MixerInitWave(void) { Init(Wave()); }
void SND_MixerGetMaster(void) { Get(Master()); }
void SND_MixerGetWave(void) { Get(Wave()); }
void SND_MixerSetMaster(void) { Set(Master()); }
void SND_MixerSetWave(void) { Set(Wave()); }

// Each call opens the mixer itself, so a failure on the first does not stop the second.
void SND_MixerRestore(void) {
    Restore(Master());
    Restore(Wave());
}
