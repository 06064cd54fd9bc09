// The end of a message page and the backlog: a ring of one hundred finished
// pages whose text stays in the glyph lists until the ring comes round to
// it again, browsed back and forth with dimmed colours while the scripts wait.
#include "graphics/disp.h"
#include "graphics/disp_message.h"
#include "script/sub_globals.h"
#include "shell/sys_globals.h"
#include "shell/sys_menu.h"
#include "sound/snd_globals.h"

namespace {

// The live page's record.
BacklogPageRec LivePage(void) { return {PageHasName, NameStart, NameEnd, NameCells, NameWidth, TextStart, TextEnd}; }

// Shows a page in the message window, its text rasterised anew.
void ShowPage(const BacklogPageRec& p) {
    PageHasName = p.HasName;
    if (p.HasName) {
        NameStart = p.NameStart;
        NameEnd = p.NameEnd;
        NameCells = p.NameCells;
        NameWidth = p.NameWidth;
        DISP_TextRedrawLine();
    }
    TextStart = p.TextStart;
    TextEnd = p.TextEnd;
    TextCellsDrawn = 0;
    DISP_TextRedrawGrid();
}

u16 Previous(u16 k) { return k == 0 ? BACKLOG_PAGE_COUNT - 1 : k - 1; }
u16 Following(u16 k) { return k >= BACKLOG_PAGE_COUNT - 1 ? 0 : k + 1; }

}  // namespace

void SUB_PushPage(void) {
    u16 k = BacklogIndex < BACKLOG_PAGE_COUNT ? BacklogIndex : 0;
    BacklogPage[k] = LivePage();
    if (k == BACKLOG_PAGE_COUNT - 1) BacklogWrapped = 1;
    BacklogIndex = Following(k);
}

void SUB_PageNext(void) {
    // 1. Nothing a click does reaches the page while the backlog is shown.
    PageTimeWait = 0;
    if (BacklogActive) return;
    // 2.
    if (MoviePlaying && MovieNoClickStop == 0) MovieStopRequest = 1;
    // 3. Voices stop, except one the script waits for.
    if (HasVoice) {
        bool speaking = false;
        for (u32 k = SND_VOICE_FIRST; k <= SND_VOICE_LAST; k++) speaking |= SndChannels[k].Buffer != nullptr;
        if (speaking) {
            for (u32 k = SND_VOICE_FIRST; k <= SND_VOICE_LAST; k++) {
                SndChannel& c = SndChannels[k];
                if (c.ScriptWait) continue;
                c.StopRequest = 1;
                c.StopWait = 1;
            }
            VoiceFinished = 1;
        }
    }
    if (PageWait) {
        // 4. Skipping stops at unread text.
        if ((HoldSkip || SkipMode) && !SkipUnreadAllowed && !MsgAlreadyRead) return;
        SUB_PushPage();
        if (MsgAutoClose) {
            if (!MsgKeepOnPageEnd) {
                NameClosePending = 1;
                TextClosePending = 1;
            }
            TextCellsDrawn = 0;
        } else {
            NewPagePending = 1;
        }
        PageWait = 0;
        WaitIconSaved = 0;
        PageCharCount = 0;
        return;
    }
    // 5. A click while text is still revealed shows the page whole, when
    // the reader may skip it.
    if (PageHasText && TextSpeed != 0 && TextCellsShown != TextCellsDrawn) {
        if (!SkipUnreadAllowed && !MsgAlreadyRead) return;
        MsgTextWait = 0;
        TextCellsShown = (u16)TextCellsDrawn;
        return;
    }
    MainWait = 0;
    if (!TimeWait.NotSkippable) TimeWait.Active = 0;
    if (!TimerWait.NotSkippable) TimerWait.Active = 0;
    if (HoldSkip || SkipMode) {
        if (!LayerCacheValid) DISP_LayerFinishAll();
        if (ChoiceActive) ChoiceRedraw = 1;
    }
}

void SUB_BacklogBack(void) {
    // 1. One step per press of the key or button.
    if (BacklogBackOnce) return;
    BacklogBackOnce = 1;
    BacklogBackDone = 1;
    // 2. No older page.
    if (BacklogIndex == 0 && !BacklogWrapped) return;
    // 3.
    if (!BacklogActive) {
        BacklogLive = {BacklogIndex, LivePage(), TextCellsDrawn};
        BacklogActive = 1;
        SYS_UpdateTitleMenu();
        SYS_UpdateSaveLoadMenu();
    }
    // 4. The oldest page is the one after the live page.
    u16 k = Previous(BacklogIndex);
    if (k != BacklogLive.Index) {
        BacklogIndex = k;
        ShowPage(BacklogPage[k]);
    }
    // 5.
    WindowRedraw = 1;
    TextRedraw = 1;
}

void SUB_BacklogNext(void) {
    if (!BacklogActive) {
        WindowRedraw = 1;
        TextRedraw = 1;
        BacklogFwdArmed = 0;
        return;
    }
    if (BacklogFwdOnce) return;
    BacklogFwdOnce = 1;
    BacklogFwdDone = 1;
    u16 k = Following(BacklogIndex);
    if (k != BacklogLive.Index) {
        BacklogIndex = k;
        ShowPage(BacklogPage[k]);
    } else {
        SUB_BacklogExit();
    }
    WindowRedraw = 1;
    TextRedraw = 1;
}

void SUB_BacklogExit(void) {
    // Only a shown view has a live page to go back to.
    if (!BacklogActive) return;
    BacklogIndex = BacklogLive.Index;
    BacklogActive = 0;
    TextShowAll = 1;
    ShowPage(BacklogLive.Page);
    TextCellsDrawn = BacklogLive.TextCellsDrawn;
    SYS_UpdateTitleMenu();
    SYS_UpdateSaveLoadMenu();
}
