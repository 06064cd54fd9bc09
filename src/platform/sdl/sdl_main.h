// Start and end of SDL for the programs' entry points.
#pragma once

// Opens the display, the OpenGL context and the drawing of the window model.
// Prints why to stderr and returns 0 when the display cannot be opened.
// programName prefixes the message.  Call on the main thread, which then is
// the UI thread: the one that runs the message loop.
int SDLP_Init(const char* programName);
// Closes what SDLP_Init opened.
void SDLP_Quit(void);
