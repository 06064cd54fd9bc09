// The UI thread: the message loop and its idle pass, which takes over the
// game thread's requests and carries them out, runs the dialogs' answers,
// the script's text-input boxes and the full-screen steps.
#include <cstring>

#include "graphics/disp.h"
#include "graphics/disp_globals.h"
#include "graphics/disp_message.h"
#include "platform/os_gdi.h"
#include "platform/os_misc.h"
#include "script/sub_globals.h"
#include "script/sub_script.h"
#include "shell/sys_globals.h"
#include "shell/sys_main.h"
#include "shell/sys_menu.h"
#include "sound/snd_globals.h"
#include "sound/snd_sound.h"

SYS_LoadExecutor LoadExecutorTable[8];
SYS_SoundExecutor SoundExecutorTable[SND_REQ_KIND_COUNT];
static_assert(SND_REQ_KIND_COUNT == 10, "SoundExecutorTable has one slot per request kind");
SYS_StreamStop SndStreamStopTable[20];

// The load and flip kinds in the order the pass latches them.
struct LatchKind {
    u32* Request;
    OS_AtomicFlag* Latched;
};
static const LatchKind LoadKinds[LOAD_KIND_COUNT] = {
    {&ImageLoadRequest, &ImageLoadLatched},         {&MaskLoadRequest, &MaskLoadLatched},
    {&LayerFlipRequest, &LayerFlipLatched},         {&ImageLoadRequest2nd, &ImageLoadLatched2nd},
    {&MaskLoadRequest2nd, &MaskLoadLatched2nd},     {&LayerFlipRequest2nd, &LayerFlipLatched2nd},
    {&SnowImageLoadRequest, &SnowImageLoadLatched}, {&SnowMaskLoadRequest, &SnowMaskLoadLatched},
};

static void RunLoad(LoadKind kind) {
    if (LoadExecutorTable[kind]) LoadExecutorTable[kind]();
}

int SYS_MessageLoop(void) {
    OS_MSG msg;
    for (;;) {
        if (!OS_PeekMessage(&msg, PM_NOREMOVE)) {
            SYS_IdlePass();
            continue;
        }
        if (!OS_GetMessage(&msg)) return (int)msg.wParam;
        if (EndDlgWnd && OS_IsDialogMessage(EndDlgWnd, &msg)) continue;
        if (RestartDlgWnd && OS_IsDialogMessage(RestartDlgWnd, &msg)) continue;
        if (OptionDlgWnd && OS_IsDialogMessage(OptionDlgWnd, &msg)) continue;
        OS_TranslateMessage(&msg);
        OS_DispatchMessage(&msg);
    }
}

u32 SYS_IdleSleepMs(u32 dialogOpen, u32 moviePlaying, u32 anyLoadLatched) {
    return 21 * (dialogOpen + 2 * moviePlaying) + 2 * (anyLoadLatched == 0 ? 1 : 0);
}

// ---- text-input boxes ------------------------------------------------------------------

// The box's rectangle given back to the window's clip.
static void GiveBackClip(const TextInputBox* box) {
    OS_HRGN rgn = OS_CreateRectRgn(box->Shown.left, box->Shown.top, box->Shown.right, box->Shown.bottom);
    OS_ExtSelectClipRgn(WindowDC, rgn, RGN_OR);
    OS_DeleteObject(rgn);
}

// One window per box: a create on an open box moves and resizes its window
// (the text typed so far stays).  A read-only box never takes the keyboard,
// which stays with the game.
static void CreateBox(TextInputBox* box, u32 style, u32 id) {
    OS_HFONT font = OS_CreateFont(box->H - 2, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0x10, "ＭＳ ゴシック");
    if (box->Window && OS_IsWindow(box->Window)) {
        GiveBackClip(box);
        OS_MoveWindow(box->Window, box->X, box->Y, box->W, box->H, TRUE);
    } else {
        const char* name = box->NameIndex < NAME_COUNT ? NameTable[box->NameIndex].Name : "";
        box->Window = OS_CreateWindowEx(0, "EDIT", name, style, box->X, box->Y, box->W, box->H, MainWnd, id, nullptr);
        box->Font = 0;
    }
    OS_SendMessage(box->Window, WM_SETFONT, (OS_WPARAM)font, TRUE);
    if (box->Font) OS_DeleteObject(box->Font);
    box->Font = font;
    // The name field holds 79 bytes and its terminator.
    OS_SendMessage(box->Window, EM_LIMITTEXT, TEXTBOX_MAX_BYTES, 0);
    box->Shown = OS_RECT{box->X, box->Y, box->Right, box->Bottom};
    OS_ExcludeClipRect(WindowDC, box->X, box->Y, box->Right, box->Bottom);
    OS_ShowWindow(box->Window, SW_SHOWNORMAL);
    if (id != TEXTBOX_ID) OS_SetFocus(box->Window);
}

void SYS_CloseTextBox(TextInputBox* box, int keepText) {
    OS_HIMC imc = OS_ImmGetContext(box->Window);
    OS_ImmSetOpenStatus(imc, FALSE);
    OS_ImmReleaseContext(box->Window, imc);
    if (keepText && box->NameIndex < NAME_COUNT) {
        char* name = NameTable[box->NameIndex].Name;
        OS_GetWindowText(box->Window, name, sizeof NameTable[0].Name);
    }
    GiveBackClip(box);
    OS_DeleteObject(box->Font);
    OS_DestroyWindow(box->Window);
    box->Window = 0;
    box->Font = 0;
    box->InUse = 0;
}

// 1 unless the text is empty or only half-width and full-width spaces.
static i32 TextNotBlank(const char* text) {
    for (const u8* p = (const u8*)text; *p;) {
        if (p[0] == 0x20) {
            p++;
        } else if (p[0] == 0x81 && p[1] == 0x40) {
            p += 2;
        } else {
            return 1;
        }
    }
    return 0;
}

static void ServeReadOnlyBox(TextInputBox* box) {
    if (box->InUse) {
        if (box->CreateRequest) CreateBox(box, WS_CHILD | WS_DISABLED, TEXTBOX_ID);
        if (box->DestroyRequest) SYS_CloseTextBox(box, 1);
    }
    box->CreateRequest = 0;
    box->DestroyRequest = 0;
}

// InUse is tested once, before the create and the close: a reset or a check
// latched in the pass of a close still runs (a reset then puts DefaultName
// into the record, a check of the closed box gives 0).
static void ServeEditBox(TextInputBox* box, u32 id) {
    if (box->InUse) {
        if (box->CreateRequest) CreateBox(box, WS_CHILD, id);
        if (box->DestroyRequest) SYS_CloseTextBox(box, 1);
        if (box->ResetRequest && box->NameIndex < NAME_COUNT) {
            NameRecord& n = NameTable[box->NameIndex];
            memcpy(n.Name, n.DefaultName, sizeof n.Name);
            n.Name[sizeof n.Name - 1] = 0;
            OS_SetWindowText(box->Window, n.Name);
        }
        if (box->CheckRequest && box->ResultVar < INTVAR_COUNT) {
            IntVars[box->ResultVar] = 0;
            char text[TEXTBOX_MAX_BYTES + 1];
            if (OS_GetWindowTextLength(box->Window) > 0) {
                OS_GetWindowText(box->Window, text, sizeof text);
                IntVars[box->ResultVar] = TextNotBlank(text);
            }
        }
    }
    // A check of a box that is not open releases the waiting script and
    // leaves the result alone.
    box->CreateRequest = 0;
    box->DestroyRequest = 0;
    box->ResetRequest = 0;
    box->CheckRequest = 0;
    box->CheckBusy = 0;
}

// ---- full screen -------------------------------------------------------------------------

void SYS_RestoreWindowMode(u32 style, u32 posFlags) {
    OS_DestroyWindow(FullScreenMenuWnd);
    OS_SetScreenSaverActive(ScreenSaverWasActive);
    OS_ChangeDisplaySettings(nullptr, 0);
    OS_SetMenu(MainWnd, MainMenu);
    OS_SetWindowLong(MainWnd, GWL_STYLE, style);
    OS_SetWindowPos(MainWnd, OS_HWND_TOP, WindowX, WindowY, 2 * FrameCx + 640, 2 * FrameCy + CaptionMenuCy + 480,
                    posFlags);
}

static void FullScreenSteps(void) {
    // 1. The menu bar shows at the top edge and hides below it.
    if (FullScreenMenuShown == 0 && MouseY < 2 && FocusChangeExpected == 0) {
        OS_ShowWindow(FullScreenMenuWnd, SW_SHOWNORMAL);
        OS_SetFocus(FullScreenMenuWnd);
        if (CursorShown == 0) {
            OS_ShowCursor(TRUE);
            CursorShown = 1;
        }
        FullScreenMenuShown = 1;
        DialogOpen = 1;
    } else if (FullScreenMenuShown == 1 && MouseY > FullScreenMenuHideY && MenuPopupOpen == 0) {
        OS_ShowWindow(FullScreenMenuWnd, SW_HIDE);
        OS_SetFocus(MainWnd);
        FullScreenMenuShown = 0;
        MenuPopupOpen = 0;
        DialogOpen = 0;
    }
    // 2.
    if (FocusMainRequest) {
        OS_SetFocus(MainWnd);
        FocusMainRequest = 0;
    }
    // 3. The pointer hides after ten seconds without input.
    if (CursorShown == 1 && NowMs - LastInputTime > 10000) {
        if (DialogOpen == 0 && FullScreenMenuShown == 0) {
            OS_ShowCursor(FALSE);
            CursorShown = 0;
        } else {
            LastInputTime = NowMs;
        }
    }
    // 4.
    if (MenuBarRedrawRequest) {
        OS_DrawMenuBar(FullScreenMenuWnd);
        MenuBarRedrawRequest = 0;
    }
    // 5. Back to the window.
    if (WindowModeRequest) {
        FocusChangeExpected = 1;
        WindowModeRequest = 0;
        SYS_RestoreWindowMode(0x10CB0000, SWP_FRAMECHANGED);
        FullScreenMenuShown = 1;
        FullScreen = 0;
        MenuPopupOpen = 0;
        SYS_UpdateTitleMenu();
        SYS_UpdateSaveLoadMenu();
        SYS_UpdateAutoMenu();
        SYS_RestoreOtherWindows();
        OS_SetFocus(MainWnd);
        FocusChangeExpected = 0;
    }
    // 6. Another program took the focus: back to the window, minimised and
    // silent; the next restore enters full screen again.  It also runs in
    // the pass that left full screen by step 5.
    if (FullScreenFocusLost) {
        FocusChangeExpected = 1;
        FullScreenFocusLost = 0;
        SYS_RestoreWindowMode(0x10CA0000, SWP_FRAMECHANGED);
        OS_ShowWindow(MainWnd, SW_MINIMIZE);
        FullScreenMenuShown = 1;
        FullScreen = 0;
        MinimizedFromFullScreen = 1;
        MenuPopupOpen = 0;
        SND_MuteAllStreams();
        SYS_RestoreOtherWindows();
        FocusChangeExpected = 0;
    }
}

// ---- the pass ------------------------------------------------------------------------------

void SYS_IdlePass(void) {
    // A. Latch.
    OS_EnterCriticalSection(&GameLock);
    u32 any = 0;
    for (const LatchKind& k : LoadKinds) {
        // A request that arrives while its kind is latched is taken by the
        // running work, which reads the parameters last written.
        if (!*k.Latched && *k.Request) *k.Latched = 1;
        *k.Request = 0;
        any |= *k.Latched;
    }
    AnyLoadLatched = any;
    VoiceStartedLatch = VoiceStarted;
    VoiceStarted = 0;
    for (SndChannel& c : SndChannels) {
        if (c.Busy) continue;
        for (const SndRequestKindRec& kind : SndRequestKinds)
            if (c.*kind.Request) {
                c.Busy = 1;
                c.*kind.Latched = 1;
                c.*kind.Request = 0;
            }
    }
    OS_LeaveCriticalSection(&GameLock);

    // B.
    OS_Sleep(SYS_IdleSleepMs(DialogOpen, MovieStarted, AnyLoadLatched));

    // C.
    if (TitleChanged) {
        TitleChanged = 0;
        OS_SetWindowText(MainWnd, GameTitle);
    }

    // D. Loads; a flip waits while a load of its context is latched.
    if (LayerFlipLatched && !ImageLoadLatched && !MaskLoadLatched) RunLoad(LOAD_FLIP);
    if (MaskLoadLatched) RunLoad(LOAD_MASK);
    if (ImageLoadLatched) RunLoad(LOAD_IMAGE);
    if (LayerFlipLatched2nd && !ImageLoadLatched2nd && !MaskLoadLatched2nd) RunLoad(LOAD_FLIP_2ND);
    if (MaskLoadLatched2nd) RunLoad(LOAD_MASK_2ND);
    if (ImageLoadLatched2nd) RunLoad(LOAD_IMAGE_2ND);
    if (SnowImageLoadLatched) RunLoad(LOAD_SNOW_IMAGE);
    if (SnowMaskLoadLatched) RunLoad(LOAD_SNOW_MASK);

    // E.
    if (VoiceStartedLatch) {
        VoiceStartedLatch = 0;
        if (VoiceDuckActive == 0) DuckRequest = 1;
    }

    // F. Sound executors, channel by channel, in the order of the kinds.
    for (u32 k = 0; k < SND_CHANNEL_COUNT; k++) {
        SndChannel& c = SndChannels[k];
        for (u32 kind = 0; kind < SND_REQ_KIND_COUNT; kind++) {
            if (!(c.*SndRequestKinds[kind].Latched)) continue;
            if (kind == SND_REQ_STOP) {
                if (SndStreamStopTable[k]) SndStreamStopTable[k]();
                OS_EnterCriticalSection(&GameLock);
                c.FadingIn = 0;
                c.FadingOut = 0;
                c.StopLatched = 0;
                c.Busy = 0;
                c.StopWait = 0;
                OS_LeaveCriticalSection(&GameLock);
            } else if (SoundExecutorTable[kind]) {
                SoundExecutorTable[kind](k);
            }
        }
    }

    // G to K under GameLock.
    OS_EnterCriticalSection(&GameLock);

    // G. The movie: its end, rewind, start and stop.
    MOV_Poll(DxVersion, &MovieStarted);

    // H. Pages advance on every pass while skipping.
    if (HoldSkip || SkipMode) SUB_PageNext();

    // I. The dialogs' answers.
    bool closed = EndDlgCloseRequest || RestartDlgCloseRequest || OptionDlgCloseRequest;
    if (EndDlgCloseRequest) {
        EndDlgCloseRequest = 0;
        OS_DestroyWindow(EndDlgWnd);
        if (EndDlgYes) {
            EndDlgYes = 0;
            QuitAnswered = 1;
        } else {
            FocusChangeExpected = 0;
        }
        EndHeld = 0;
        DialogOpen = 0;
    }
    if (RestartDlgCloseRequest) {
        RestartDlgCloseRequest = 0;
        OS_DestroyWindow(RestartDlgWnd);
        FocusChangeExpected = 0;
        if (RestartDlgYes) {
            RestartDlgYes = 0;
            TitleRequest = 1;
        }
        EscHeld = 0;
        HomeHeld = 0;
        DialogOpen = 0;
    }
    if (OptionDlgCloseRequest) {
        OptionDlgCloseRequest = 0;
        OS_DestroyWindow(OptionDlgWnd);
        FocusChangeExpected = 0;
        DialogOpen = 0;
    }
    // A dialog closed over another of the game's keeps the pass counting a
    // dialog as open and the focus change to it as expected.
    if (closed && SYS_OtherGameDialogOpen(0)) {
        FocusChangeExpected = 1;
        DialogOpen = 1;
    }

    // J. Text-input boxes.
    for (int k = 0; k < 2; k++) {
        ServeReadOnlyBox(&TextBoxes[k]);
        ServeEditBox(&EditBoxes[k], k == 0 ? EDITBOX0_ID : EDITBOX1_ID);
    }

    // K.
    if (FullScreen == 1) {
        FullScreenSteps();
    } else {
        FocusMainRequest = 0;
        if (MenuBarRedrawRequest) {
            OS_DrawMenuBar(MainWnd);
            MenuBarRedrawRequest = 0;
        }
    }

    // L.
    OS_LeaveCriticalSection(&GameLock);
    if (QuitAnswered) {
        QuitAnswered = 0;
        QuitConfirmed = 1;
        AskBeforeQuit = 0;
        OS_PostMessage(MainWnd, WM_CLOSE, 0, 0);
    }
}

void SYS_FillTables(void) {
    SUB_FillOpcodeTable();
    DISP_FillTables();
    SND_FillTables();
    // AffineEvenTable, AffineOddTable, AffineAllTable: with the affine quad rasteriser
    // PerspEvenTable, PerspOddTable, PerspAllTable: with the perspective tile rasteriser
}
