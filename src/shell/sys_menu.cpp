// The state of the Title, Save, Load and Auto/Manual items (see sys_menu.h).
#include "shell/sys_menu.h"

#include "graphics/disp_globals.h"
#include "platform/os_window.h"
#include "script/sub_globals.h"
#include "shell/sys_globals.h"

namespace {

OS_HMENU CurrentMenu(void) { return FullScreen ? FullScreenMenu : MainMenu; }

void Enable(OS_HMENU menu, u32 id, bool on) {
    OS_EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED | MF_DISABLED));
}

// No title, save or load request waits, no system scene runs and the
// backlog is not shown.
bool Quiet(void) { return !TitleRequest && !SaveRequest && !LoadRequest && !SysSceneActive && !BacklogActive; }

}  // namespace

u32 SYS_InTitleScene(void) {
    if (SceneNumber == TitleSceneNumber) return 1;
    for (u16 s : NoTitleScenes)
        if (SceneNumber == s) return 1;
    return 0;
}

void SYS_UpdateTitleMenu(void) {
    Enable(CurrentMenu(), FullScreen ? FSMENU_TITLE : MENU_TITLE, Quiet() && !SYS_InTitleScene());
    MenuBarRedrawRequest = 1;
}

void SYS_UpdateSaveLoadMenu(void) {
    bool savable = (MessageWindowShown && (PageWait || MenuAsPageWait)) || ChoiceActive;
    SaveLoadEnabled = Quiet() && savable && MenuLock == 1 ? 1 : 0;
    Enable(CurrentMenu(), FullScreen ? FSMENU_SAVE : MENU_SAVE, SaveLoadEnabled);
    Enable(CurrentMenu(), FullScreen ? FSMENU_LOAD : MENU_LOAD, SaveLoadEnabled);
    MenuBarRedrawRequest = 1;
}

void SYS_UpdateAutoMenu(void) {
    // A menu made anew (the full-screen bar, or the window menu put back)
    // gets the text of the mode that is on.
    if (AutoMode == 1) {
        OS_HMENU menu = CurrentMenu();
        AutoMenuItemInfo.dwTypeData = MENU_AUTO_ON_TEXT;
        AutoMenuItemInfo.wID = FullScreen ? FSMENU_AUTO : MENU_AUTO;
        OS_DeleteMenu(menu, MENU_AUTO_POSITION, MF_BYPOSITION);
        OS_InsertMenuItem(menu, MENU_AUTO_POSITION, TRUE, &AutoMenuItemInfo);
    }
    MenuBarRedrawRequest = 1;
}

void SYS_InitMainMenu(void) {
    // Every item starts enabled; the state routines above grey the title,
    // save and load items as the game goes.
}
