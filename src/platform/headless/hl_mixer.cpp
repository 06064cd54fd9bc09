// The headless system mixer: lines that tests give it.
#include "platform/headless/hl_mixer_model.h"
#include "platform/headless/os_headless.h"
#include "platform/os_mixer.h"

// Passes a test's line setup to the mixer model and reads the values back, taking the channel
// count from the vector's length.
void HL_SetMixerLine(u32 componentType, const std::vector<u32>& values, u32 minimum, u32 maximum) {
    OSI_MixerSetLine(componentType, (u32)values.size(), minimum, maximum, values.data());
}

void HL_SetMixerReadFails(u32 componentType, int fails) { OSI_MixerSetReadFails(componentType, fails); }

std::vector<u32> HL_MixerLineValues(u32 componentType) {
    u32 buf[64];
    int n = OSI_MixerGetLine(componentType, buf, 64);
    if (n < 0) return {};
    // The count can exceed the buffer: 70 stored values give the first 64.
    return std::vector<u32>(buf, buf + (n < 64 ? n : 64));
}
