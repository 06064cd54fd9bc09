// Commands that reach outside the script.
#include "script/sub_system.h"

#include "platform/os_window.h"
#include "script/sub_globals.h"
#include "shell/sys_globals.h"

void CMD_END(void) {
    ScriptYield = 1;
    if (ScriptContext == 0) {
        Quitting = 1;
        AskBeforeQuit = 0;
        ForcedQuit = 1;
        OS_PostMessage(MainWnd, WM_CLOSE, 0, 0);
        return;
    }
    // CMD_END in the system scene (the end of the save or load screen): with the save screens
}
