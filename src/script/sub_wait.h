// Timed waits of the context that runs the command.
#pragma once

// Waits for the given number of ms; the page-advance keys do not end it.
void CMD_WAIT(void);
// The same wait, which skipping ends early.
void CMD_WAITSKIP(void);
