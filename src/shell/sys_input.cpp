// The main window's keys, menu commands and window messages: a key-down
// arms an action that the key-up of the same key carries out, as long as no
// other key and no mouse press is held; the menu items; the input method of
// the editable text-input boxes; focus, size and painting.
#include "shell/sys_input.h"

#include "graphics/disp_globals.h"
#include "graphics/disp_message.h"
#include "platform/os_gdi.h"
#include "platform/os_thread.h"
#include "platform/os_window.h"
#include "script/sub_globals.h"
#include "shell/sys_globals.h"
#include "shell/sys_main.h"
#include "shell/sys_menu.h"
#include "sound/snd_globals.h"
#include "sound/snd_sound.h"

// These are the values KeyAction takes. KEY_NONE is in no row of KeyTable, so while it is set no
// key-up can match and nothing is carried out.
#define KEY_NONE 0
#define KEY_ENTER 1
#define KEY_SPACE 2
#define KEY_ESC 3
#define KEY_HOME 4
#define KEY_END 5
#define KEY_PGUP 6
#define KEY_PGDN 7

namespace {

// The keys of the table: each one's held flag and the action it arms.
struct KeyRec {
    // Held points at the shared flag itself, so a flag cleared elsewhere counts at once in
    // SYS_KeysFree.
    u32 Vk;
    u32* Held;
    u8 Action;
};
// A new key needs a row here, a case in Arms and a case in Act. Without a case in Arms it would
// fall to the default there and follow the rule of the page keys.
const KeyRec KeyTable[] = {
    {VK_RETURN, &EnterHeld, KEY_ENTER}, {VK_SPACE, &SpaceHeld, KEY_SPACE}, {VK_ESCAPE, &EscHeld, KEY_ESC},
    {VK_HOME, &HomeHeld, KEY_HOME},     {VK_END, &EndHeld, KEY_END},       {VK_PRIOR, &PgUpHeld, KEY_PGUP},
    {VK_NEXT, &PgDnHeld, KEY_PGDN},
};

// Null means that the key is not in the table; Ctrl and the arrows are not, and the handlers treat
// them before they look here.
const KeyRec* FindKey(u32 vk) {
    for (const KeyRec& k : KeyTable)
        if (k.Vk == vk) return &k;
    return nullptr;
}

// No save, load or title change is on its way.
bool NoScreenChange(void) { return !LoadPending && !TitlePending && !TitleFadeIn; }

// The RESTART question over the game, with the main window disabled.
void AskRestart(void) {
    // Set before the dialog takes the focus: in full screen SYS_OnKillFocus would otherwise count
    // the dialog, which is none of the windows it knows, as a loss of the focus.
    FocusChangeExpected = 1;
    SYS_OpenRestartDialog();
}

void LeaveBacklog(void) {
    SUB_BacklogExit();
    WindowRedraw = TextRedraw = 1;
}

// A choice menu waits in front of the player, on the scenario's page.
bool ChoiceMenuWaits(void) { return ChoiceActive && !SysSceneActive && ChoiceCount > 0; }

// The arrow keys move the choice highlight (the pointer, once it moves,
// takes the highlight back); Enter makes the highlighted choice.
void StepChoiceKey(int step) {
    // The step starts from the key highlight, else from the pointer's, else enters at the first
    // choice (down) or the last (up). Adding n keeps the sum from going negative: with 3 choices,
    // up from 0 gives (0 + 3 - 1) % 3 = 2, and down from 2 gives (2 + 3 + 1) % 3 = 0. The caller
    // has checked that there is at least one choice, which n - 1 relies on.
    u8 n = ChoiceCount < CHOICE_MAX ? ChoiceCount : CHOICE_MAX;
    u8 from = ChoiceKeyHover < n ? ChoiceKeyHover : ChoiceHover < n ? ChoiceHover : CHOICE_NONE;
    if (from == CHOICE_NONE)
        ChoiceKeyHover = step > 0 ? 0 : (u8)(n - 1);
    else
        ChoiceKeyHover = (u8)((from + n + step) % n);
}

bool MakeKeyChoice(void) {
    u8 c = ChoiceKeyHover;
    // The highlight may be left from an earlier menu, so it is checked against the present one. On
    // false Enter goes on to its page action.
    if (!ChoiceMenuWaits() || c >= ChoiceCount || c >= CHOICE_MAX) return false;
    // The pressed choice and the one under the cursor are made the same before the release routine
    // runs.
    ChoicePressIndex = c;
    ChoiceUnderCursor = c;
    SUB_ChoiceRelease();
    ChoiceKeyHover = CHOICE_NONE;
    return true;
}

// Key-down: whether the key's action is armed for its key-up.
bool Arms(u8 action) {
    // The key's own flag counts here. SYS_OnKeyDown sets it only after this test, so the first
    // key-down can arm, while the repeats of a held key find it set and do not.
    if (!SYS_NoKeyHeld()) return false;
    bool noPress = !LeftDown && !RightDown;
    switch (action) {
        case KEY_ENTER: return MessageWindowShown && !LeftDown;
        case KEY_SPACE: return PageHasText && !LeftDown;
        case KEY_ESC: return !SysSceneActive && NoScreenChange() && noPress;
        case KEY_HOME: return !SYS_InTitleScene() && !SysSceneActive && NoScreenChange() && noPress;
        case KEY_END: return noPress;
        default: return (MessageWindowShown || !PageHasText) && PageWait && noPress;  // Page Up, Page Down
    }
}

void CtrlDown(void) {
    if (PageHasText == 0 || MessageWindowShown == 1) {
        // CtrlHeld is still 0 only at the first key-down, so a repeat cannot start the skip later,
        // when the other conditions have come true.
        if (CtrlHeld == 0 && SkipAllowed == 1 && !BacklogActive && !LeftDown && !SysSceneActive && !PgDnHeld &&
            !PgUpHeld && !EndHeld && !HomeHeld && !EscHeld)
            HoldSkip = 1;
    }
    // Set even when no skip starts, because a held Ctrl keeps the other keys from arming through
    // SYS_NoKeyHeld.
    CtrlHeld = 1;
}

void CtrlUp(void) {
    // HoldSkip may already have been cleared, by Esc or a menu command for example; then there is
    // no skip left to redraw after.
    if (HoldSkip) {
        HoldSkip = 0;
        SYS_RedrawAfterSkip();
    }
    CtrlHeld = 0;
}

// The key-up of the key whose key-down armed the action.
void Act(u8 action) {
    switch (action) {
        case KEY_ENTER:
            if (!BacklogActive) {
                // A highlighted choice goes before the page: only when none is made does Enter
                // bring back a hidden window or turn the page.
                if (MakeKeyChoice()) break;
                if (SYS_WindowHiddenByUser())
                    SUB_MsgWindowShow();
                else
                    SUB_PageNext();
            } else if (!RightDown) {
                LeaveBacklog();
            }
            break;
        case KEY_SPACE:
            if (MessageWindowShown) {
                MessageWindowShown = 0;
                TextRedraw = 1;
                // ORed, so that a redraw already asked for is kept when the page has no name.
                WindowRedraw |= PageHasName;
                SYS_UpdateSaveLoadMenu();
            } else {
                SUB_MsgWindowShow();
            }
            break;
        case KEY_ESC:
            // A hidden message window comes back first; the question needs another press of Esc.
            if (SYS_WindowHiddenByUser()) {
                SUB_MsgWindowShow();
            } else if (!BacklogActive) {
                if (SYS_InTitleScene()) break;
                HoldSkip = 0;
                SkipMode = 0;
                WindowRedraw |= PageHasName;
                TextRedraw |= PageHasText;
                AskRestart();
            } else if (!RightDown) {
                LeaveBacklog();
            }
            break;
        case KEY_HOME:
            WindowRedraw |= PageHasName;
            HoldSkip = 0;
            TextRedraw |= PageHasText;
            AskRestart();
            break;
        // Posted and not sent: the handler holds GameLock here, and the close must run after it
        // has been released.
        case KEY_END: OS_PostMessage(MainWnd, WM_CLOSE, 0, 0); break;
        case KEY_PGUP: SUB_BacklogBack(); break;
        case KEY_PGDN: SUB_BacklogNext(); break;
        default: break;
    }
}

// The input method of an editable box opens while the box has the focus.
void BoxInputMethod(OS_HWND box, u32 code) {
    if (code != EN_SETFOCUS && code != EN_KILLFOCUS) return;
    OS_HIMC imc = OS_ImmGetContext(box);
    OS_ImmSetOpenStatus(imc, code == EN_SETFOCUS ? TRUE : FALSE);
    OS_ImmReleaseContext(box, imc);
}

}  // namespace

void SYS_EndSkipping(void) {
    HoldSkip = 0;
    SkipMode = 0;
    // After a loss of focus the key-up of Ctrl goes to another window. Left set, the flag would
    // keep every key of the table from arming.
    CtrlHeld = 0;
    SYS_RedrawAfterSkip();
}

void SYS_ToggleAutoMenu(OS_HMENU menu, u32 id, OS_HWND wnd) {
    // The item is replaced at its own position, and its text is picked from the mode before the
    // toggle: from 0 it gets MENU_AUTO_ON_TEXT and AutoMode becomes 1. AutoMenuItemInfo must have
    // been filled by SYS_Initialize.
    OS_DeleteMenu(menu, MENU_AUTO_POSITION, MF_BYPOSITION);
    AutoMenuItemInfo.dwTypeData = AutoMode == 0 ? MENU_AUTO_ON_TEXT : MENU_AUTO_OFF_TEXT;
    AutoMode = AutoMode ? 0 : 1;
    AutoMenuItemInfo.wID = id;
    OS_InsertMenuItem(menu, MENU_AUTO_POSITION, TRUE, &AutoMenuItemInfo);
    OS_DrawMenuBar(wnd);
}

bool SYS_SkipFromMenu(void) {
    // MenuLock refuses the skip only while SaveLoadEnabled is clear.
    if (!SkipAllowed || BacklogActive || SkipMode || !(SaveLoadEnabled || !MenuLock) || SysSceneActive ||
        SaveRequest || SnapshotReady || (ChoiceActive && SkipThroughChoices))
        return false;
    SkipMode = 1;
    return true;
}

bool SYS_SaveFromMenu(void) {
    if (SysSceneActive || SnapshotReady) return false;
    HoldSkip = 0;
    SkipMode = 0;
    // Only the request is raised here; the saving itself happens outside this handler. The menus
    // are updated after it.
    SaveRequest = 1;
    SYS_UpdateTitleMenu();
    SYS_UpdateSaveLoadMenu();
    return true;
}

bool SYS_LoadFromMenu(void) {
    if (SysSceneActive) return false;
    HoldSkip = 0;
    SkipMode = 0;
    LoadRequest = 1;
    SYS_UpdateTitleMenu();
    SYS_UpdateSaveLoadMenu();
    return true;
}

bool SYS_FocusStaysWithGame(OS_HWND receiver) {
    // The read-only boxes are the game's own windows too.
    return receiver != 0 && (receiver == MainWnd || receiver == FullScreenMenuWnd ||
                             receiver == EditBoxes[0].Window || receiver == EditBoxes[1].Window ||
                             receiver == TextBoxes[0].Window || receiver == TextBoxes[1].Window ||
                             receiver == MciWndHandle);
}

bool SYS_KeysFree(void) {
    for (const KeyRec& k : KeyTable)
        if (*k.Held) return false;
    return true;
}
bool SYS_NoKeyHeld(void) { return SYS_KeysFree() && !CtrlHeld; }

bool SYS_WindowHiddenByUser(void) { return PageHasText && !MessageWindowShown; }

void SYS_RedrawAfterSkip(void) {
    // The page's own flags decide what is redrawn, and ORing them in keeps requests that are
    // already waiting.
    WindowRedraw |= PageHasName;
    TextRedraw |= PageHasText;
    ChoiceRedraw |= ChoiceActive;
}

void SYS_EndMsgDrag(void) {
    // MsgDragActive is guarded by CursorLock. The key handlers come here with GameLock held, so
    // the order is GameLock, then CursorLock; taking them the other way round could deadlock.
    OS_EnterCriticalSection(&CursorLock);
    MsgDragActive = 0;
    OS_LeaveCriticalSection(&CursorLock);
    OS_ClipCursor(nullptr);
}

OS_LRESULT SYS_OnKeyDown(u32 vk) {
    if (GameThreadStop) return 0;
    SYS_GameLocked lock;
    // Any key-down ends SkipMode, even one of a key that has no action.
    SkipMode = 0;
    SYS_EndMsgDrag();
    if (vk == VK_CONTROL) {
        CtrlDown();
        return 0;
    }
    // The arrows have no held flag, so each repeat of a held arrow moves the highlight one step
    // further.
    if ((vk == VK_UP || vk == VK_DOWN) && ChoiceMenuWaits() && SYS_NoKeyHeld() && !LeftDown) {
        StepChoiceKey(vk == VK_DOWN ? 1 : -1);
        return 0;
    }
    const KeyRec* k = FindKey(vk);
    if (!k) return 0;
    // Arming comes before the held flag, which would make Arms refuse its own key. A key that does
    // not arm leaves an earlier armed action as it is.
    if (Arms(k->Action)) KeyAction = k->Action;
    *k->Held = 1;
    return 0;
}

OS_LRESULT SYS_OnKeyUp(u32 vk) {
    if (GameThreadStop) return 0;
    SYS_GameLocked lock;
    if (vk == VK_CONTROL) {
        CtrlUp();
        return 0;
    }
    const KeyRec* k = FindKey(vk);
    if (!k) return 0;
    // A key-up without a matching armed action does nothing, such as that of a key pressed in
    // another window.
    if (KeyAction == k->Action) Act(k->Action);
    // Cleared by the key-up of any key in the table: with Enter down, then Space down and up, the
    // later key-up of Enter finds KEY_NONE and does nothing.
    KeyAction = KEY_NONE;
    *k->Held = 0;
    return 0;
}

OS_LRESULT SYS_OnSysKeyDown(u32 vk) {
    if (GameThreadStop) return 0;
    SYS_GameLocked lock;
    SYS_EndMsgDrag();
    if (vk == VK_MENU) {
        // The second test keeps the repeats of a held Alt from showing the bar again.
        if (FullScreen && !FullScreenMenuShown) {
            OS_ShowWindow(FullScreenMenuWnd, SW_SHOWNORMAL);
            // Windows sends the main window its WM_KILLFOCUS inside this call. SYS_OnKillFocus
            // then enters GameLock a second time on the same thread and finds the bar among the
            // game's own windows.
            OS_SetFocus(FullScreenMenuWnd);
            FullScreenMenuShown = 1;
        }
        MenuPopupOpen = 1;
    } else if (vk == VK_F4) {
        // Alt+F4 closes through the quit question.
        MenuPopupOpen = 1;
        OS_PostMessage(MainWnd, WM_CLOSE, 0, 0);
    }
    return 0;
}

OS_LRESULT SYS_OnSysKeyUp(u32 vk) {
    if (GameThreadStop) return 0;
    SYS_GameLocked lock;
    if (vk == VK_MENU) MenuPopupOpen = 0;
    return 0;
}

OS_LRESULT SYS_OnCommand(OS_WPARAM wParam, OS_LPARAM lParam) {
    if (GameThreadStop) return 0;
    u32 id = OS_LOWORD(wParam);
    // For a control's notification the low word is its id, the high word the code and lParam its
    // window. No shared state changes, so this runs without GameLock.
    if (id == EDITBOX0_ID || id == EDITBOX1_ID) {
        BoxInputMethod((OS_HWND)lParam, OS_HIWORD(wParam));
        return 0;
    }
    if (id == MENU_QUIT) {
        // The quit question (or the shutdown) runs before this returns, so
        // GameLock is not held: the shutdown waits for the game thread.
        OS_SendMessage(MainWnd, WM_CLOSE, 0, 0);
        return 0;
    }
    SYS_GameLocked lock;
    switch (id) {
        case MENU_TITLE:
            if (HoldSkip || SkipMode) SYS_EndSkipping();
            FocusChangeExpected = 1;
            DialogOpen = 1;
            SYS_OpenRestartDialog();
            break;
        case MENU_FULLSCREEN:
            // SYS_Initialize sets this only when the display has a 640 by 480 mode at the
            // desktop's colour depth.
            if (FullScreenPossible) {
                SYS_EnterFullScreen();
                MenuPopupOpen = 0;
            }
            break;
        case MENU_SKIP: SYS_SkipFromMenu(); break;
        case MENU_SAVE: SYS_SaveFromMenu(); break;
        case MENU_LOAD: SYS_LoadFromMenu(); break;
        case MENU_AUTO: SYS_ToggleAutoMenu(MainMenu, MENU_AUTO, MainWnd); break;
        case MENU_SETTINGS:
            FocusChangeExpected = 1;
            DialogOpen = 1;
            SYS_OpenOptionDialog();
            break;
        default: break;
    }
    return 0;
}

OS_LRESULT SYS_OnMenuSelect(OS_WPARAM wParam) {
    if (GameThreadStop) return 0;
    u32 id = OS_LOWORD(wParam), flags = OS_HIWORD(wParam);
    if ((id == MENU_TITLE || id == MENU_SAVE || id == MENU_LOAD) && (flags & (MF_GRAYED | MF_DISABLED))) {
        // A greyed item closes the menu.
        OS_EnableWindow(MainWnd, FALSE);
        OS_EnableWindow(MainWnd, TRUE);
        OS_SetFocus(MainWnd);
    }
    return 0;
}

OS_LRESULT SYS_OnSize(u32 sizeType) {
    if (GameThreadStop) return 0;
    SYS_GameLocked lock;
    if (MinimizedFromFullScreen) {
        // Cleared before the switch, so that a size message arriving during it is not taken for
        // another restore.
        MinimizedFromFullScreen = 0;
        SND_ApplyVolumes();
        SYS_EnterFullScreen();  // the restore goes back to full screen
        return 0;
    }
    // Windows also reports SIZE_RESTORED for ordinary size changes; only one that follows a
    // minimise brings the volumes back.
    if (sizeType == SIZE_RESTORED && Minimized) {
        SND_ApplyVolumes();
        Minimized = 0;
    } else if (sizeType == SIZE_MINIMIZED) {
        SND_MuteAllStreams();
        Minimized = 1;
    } else if (sizeType == SIZE_MAXIMIZED && !FullScreen && FullScreenPossible) {
        SYS_EnterFullScreen();  // the maximise box is the way into full screen
    }
    return 0;
}

OS_LRESULT SYS_OnKillFocus(OS_HWND receiver) {
    if (GameThreadStop) return 0;
    SYS_GameLocked lock;
    // Skipping ends whether the change of focus was expected or not; the flag only exempts the
    // full-screen part below.
    if (HoldSkip || SkipMode) SYS_EndSkipping();
    if (FullScreen && !FocusChangeExpected) {
        // Worked out anew at each unexpected change: the focus going to the menu bar gives 0, to
        // another program 1, and then the bar is hidden too.
        FullScreenFocusLost = SYS_FocusStaysWithGame(receiver) ? 0 : 1;
        if (FullScreenFocusLost) {
            if (FullScreenMenuShown) {
                OS_ShowWindow(FullScreenMenuWnd, SW_HIDE);
                FullScreenMenuShown = 0;
            }
            MenuPopupOpen = 0;
        }
    }
    return 0;
}

OS_LRESULT SYS_OnPaint(OS_HWND wnd, u32 msg, OS_WPARAM wParam, OS_LPARAM lParam) {
    if (GameThreadStop) return 0;
    OS_PAINTSTRUCT ps;
    // BeginPaint and EndPaint run even when nothing is copied, as during a movie: they mark the
    // area as painted, and without them Windows would go on sending WM_PAINT.
    OS_HDC dc = OS_BeginPaint(wnd, &ps);
    // The lock keeps the back buffer from changing under the copy by a thread that draws into it
    // with GameLock held.
    OS_EnterCriticalSection(&GameLock);
    if (!MoviePlaying && dc) OS_BitBlt(dc, 0, 0, GAME_WIDTH, GAME_HEIGHT, BackBufferDC, 0, 0, SRCCOPY);
    OS_LeaveCriticalSection(&GameLock);
    OS_EndPaint(wnd, &ps);
    return OS_DefWindowProc(wnd, msg, wParam, lParam);
}
