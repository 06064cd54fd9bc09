// Commands that reach outside the script.
#include "script/sub_system.h"

#include "platform/os_window.h"
#include "script/sub_globals.h"
#include "script/sub_save.h"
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
    SUB_EndSystemScene();
}
