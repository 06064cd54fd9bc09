// Text-input boxes, skip, drawing and memory commands.
//
// The box commands belong to the scenario: run in the system scene they
// read their operands from the running stream and do nothing else.  Their
// box operand n is a tagged byte (0 or 1; another number does nothing after
// the operands are read).  They only fill the box records and set requests;
// the UI thread's idle pass creates, fills, tests and destroys the windows.
#pragma once

#include "shared/types.h"

void CMD_EDITBOX(void);          // n, R8 name, w x, w y, w w, w h: opens editable box n on name
void CMD_BOXCLOSEALL(void);      // closes all four boxes
void CMD_EDITBOXCLOSE(void);     // n: closes editable box n (its text goes into its name)
void CMD_EDITBOXRESETALL(void);  // both editable boxes show their configured names again
void CMD_EDITBOXRESET(void);     // n: editable box n shows its configured name again
void CMD_EDITBOXCHECK(void);     // n, R16 var: var = 1 when the box holds more than spaces; waits
void CMD_TEXTBOX(void);          // n, R8 name, w x, w y, w w, w h: opens read-only box n
void CMD_TEXTBOXCLOSE(void);     // n: closes read-only box n

void CMD_SKIPON(void);   // skipping may start
void CMD_SKIPOFF(void);  // skipping may not start, and a running skip ends
void CMD_DRAWON(void);   // the frame loop composes and presents again, from a full redraw
void CMD_DRAWOFF(void);  // the frame loop composes nothing
void CMD_FREEZE(void);   // the back buffer is kept and shown until CMD_UNFREEZE
void CMD_UNFREEZE(void);
void CMD_FREEMEM(void);  // releases the buffers that hold nothing now
