// Wait, timer and mouse commands of the context that runs them.  Variable
// operands named R16 are raw variable numbers; a number outside the
// variables is not written.
#pragma once

// Waits for the given number of ms; the page-advance keys do not end it.
void CMD_WAIT(void);          // 0x08 l ms
// The same wait, which a click, a key or skipping ends early.
void CMD_WAITSKIP(void);      // 0x09 l ms
// Whether the context waits for running layer effects; switching the wait
// back on finishes every running effect.
void CMD_NOWAITEFFECT(void);  // 0x0a b on, b (read, not used)
void CMD_GETTIME(void);       // 0x37 R16 hour, minute, second of the local time
void CMD_TIMERSTART(void);    // 0x38: the timer starts at NowMs
void CMD_TIMERWAIT(void);     // 0x39 l ms: until the timer has run ms
void CMD_TIMERWAITSKIP(void); // 0x3a l ms: the same, which skipping ends
void CMD_TIMERGET(void);      // 0x3b: T = the ms the timer has run
void CMD_TIMERADD(void);      // 0x3c l ms: the timer counts ms more
// Waits for a click, whose place and button go into the three variables.
void CMD_WAITMOUSE(void);     // 0x48 R16 x, y, button
void CMD_GETMOUSE(void);      // 0x49 R16 x, y, buttons: the pointer now
// The main window keeps nine variables up to date: the pointer now, the
// last press and the last release.
void CMD_MOUSEON(void);       // 0x4a 9 x R16
void CMD_MOUSEOFF(void);      // 0x4b: tracking off, its variables reset
