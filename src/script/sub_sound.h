// Sound and movie commands: they write a channel's file path and request
// flags (or the movie requests) for the UI thread's executors.  Channel
// operands beyond their class (effects 0-9, voices 0-7, music 0-1) and music
// entries beyond 99 are read and ignored.  Every sound command toggles
// ScriptYield; the movie commands leave it as it is.
#pragma once

void CMD_SELOOP(void);           // 0xe0 name, channel: play looped
void CMD_SELOOPWAIT(void);       // 0xe1 ... and the scenario waits
void CMD_SE(void);               // 0xe2 play once
void CMD_SEWAIT(void);           // 0xe3 play once, the scenario waits
void CMD_SESTOP(void);           // 0xe4 channel
void CMD_SESTOPALL(void);        // 0xe5 channels 0 to 7
void CMD_SELOOPFADE(void);       // 0xe6 name, channel, ms: fade in, looped
void CMD_SELOOPWAITFADE(void);   // 0xe7
void CMD_SEFADE(void);           // 0xe8 fade in, once
void CMD_SEWAITFADE(void);       // 0xe9 fade in, once, the scenario waits
void CMD_SEFADEOUT(void);        // 0xea channel, ms
void CMD_SEFADEOUTALL(void);     // 0xeb ms: channels 0 to 9
void CMD_KOE(void);              // 0xee name, channel: a voice (not while skipping)
void CMD_KOEWAIT(void);          // 0xef ... and the scenario waits
void CMD_BGMLOOP(void);          // 0xf0 entry, channel
void CMD_BGMLOOPWAIT(void);      // 0xf1
void CMD_BGM(void);              // 0xf2
void CMD_BGMSTOP(void);          // 0xf3 channel
void CMD_BGMSTOPALL(void);       // 0xf4
void CMD_BGMLOOPFADE(void);      // 0xf5 entry, channel, ms
void CMD_BGMLOOPWAITFADE(void);  // 0xf6
void CMD_BGMFADE(void);          // 0xf7
void CMD_BGMFADEOUT(void);       // 0xf8 channel, ms
void CMD_BGMFADEOUTALL(void);    // 0xf9 ms
void CMD_BGMSTART(void);         // 0x100 channel: start cued music
void CMD_BGMSTARTALL(void);      // 0x101
void CMD_BGMCUE(void);           // 0x104 entry, channel: open silent, start later
void CMD_MOVIELOOP(void);        // 0x130 name
void CMD_MOVIEWAIT(void);        // 0x131, 0x133 name
void CMD_MOVIE(void);            // 0x132 name
void CMD_MOVIESTOP(void);        // 0x134
