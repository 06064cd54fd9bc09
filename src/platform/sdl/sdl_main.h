// Start and end of SDL for the programs' entry points.
#pragma once

// Opens the display, the OpenGL context and the drawing of the window model.
// Prints why to stderr and returns 0 when the display cannot be opened.
// programName prefixes the message.  Call on the main thread, which then is
// the UI thread: the one that runs the message loop.
int SDLP_Init(const char* programName);
// Closes what SDLP_Init opened.
void SDLP_Quit(void);
// Draws a frame now with what was presented since the last one, without
// the pacing of the UI thread's loop, and waits until it is on the screen
// (benchmarks).  Returns 1 when a frame was drawn.
int SDLP_DrawNow(void);
