// The fixture's texts (see script_fixture.h).
#include "script_fixture.h"

// ScriptPath is read at the call, so ask before another scene is loaded.
std::string ScriptTest::BrokenText(u32 context) {
    char text[512];
    snprintf(text, sizeof text, "ERROR : %s : %sが壊れています｡", context ? "SUB_LoadScr2nd" : "SUB_LoadScr",
             context ? ScriptPath2nd : ScriptPath);
    return text;
}
