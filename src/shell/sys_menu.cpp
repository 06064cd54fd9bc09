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

// The Title item of a menu, and its Save and Load items, as the game's state
// sets them.
static void SetTitleItem(OS_HMENU menu, u32 id) { Enable(menu, id, Quiet() && !SYS_InTitleScene()); }

static void SetSaveLoadItems(OS_HMENU menu, u32 saveId, u32 loadId) {
    bool savable = (MessageWindowShown && (PageWait || MenuAsPageWait)) || ChoiceActive;
    SaveLoadEnabled = Quiet() && savable && MenuLock == 1 ? 1 : 0;
    Enable(menu, saveId, SaveLoadEnabled);
    Enable(menu, loadId, SaveLoadEnabled);
}

void SYS_UpdateTitleMenu(void) {
    SetTitleItem(CurrentMenu(), FullScreen ? FSMENU_TITLE : MENU_TITLE);
    MenuBarRedrawRequest = 1;
}

void SYS_UpdateSaveLoadMenu(void) {
    if (FullScreen)
        SetSaveLoadItems(FullScreenMenu, FSMENU_SAVE, FSMENU_LOAD);
    else
        SetSaveLoadItems(MainMenu, MENU_SAVE, MENU_LOAD);
    MenuBarRedrawRequest = 1;
}

void SYS_UpdateAutoMenu(void) {
    // A menu made anew or put back (the full-screen bar, the window menu)
    // gets the text of the mode that is on, whichever menu turned it on or
    // off.
    OS_HMENU menu = CurrentMenu();
    AutoMenuItemInfo.dwTypeData = AutoMode == 1 ? MENU_AUTO_ON_TEXT : MENU_AUTO_OFF_TEXT;
    AutoMenuItemInfo.wID = FullScreen ? FSMENU_AUTO : MENU_AUTO;
    OS_DeleteMenu(menu, MENU_AUTO_POSITION, MF_BYPOSITION);
    OS_InsertMenuItem(menu, MENU_AUTO_POSITION, TRUE, &AutoMenuItemInfo);
    MenuBarRedrawRequest = 1;
}

void SYS_InitMainMenu(void) {
    // The window menu's Title, Save and Load items start as the state
    // routines above would set them (Save and Load greyed until a message
    // can be saved), also when the game starts in full screen.
    SetTitleItem(MainMenu, MENU_TITLE);
    SetSaveLoadItems(MainMenu, MENU_SAVE, MENU_LOAD);
}
