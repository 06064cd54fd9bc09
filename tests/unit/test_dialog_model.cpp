// What the layer's dialog model adds for the settings dialog: timers through
// the message queue, a sorted combo box and its exact search, plain radio
// buttons that the dialog checks itself, trackbar ranges up to 65535, and
// the default push button moved by DM_SETDEFID and BM_SETSTYLE.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/headless/os_headless.h"
#include "platform/os_dialog.h"
#include "shell_fixture.h"
#include "sound/snd_sound.h"

namespace {

const OS_DialogControl Controls[] = {
    {OS_CTRL_COMBOBOX, 10, nullptr, CBS_SORT, 0, 0, 80, 12},
    {OS_CTRL_RADIO, 11, "plain", BS_RADIOBUTTON, 0, 20, 50, 12},
    {OS_CTRL_RADIO, 12, "plain too", BS_RADIOBUTTON, 0, 40, 50, 12},
    {OS_CTRL_TRACKBAR, 13, nullptr, 0, 0, 60, 80, 12},
    {OS_CTRL_DEFBUTTON, 14, "OK", 0, 0, 80, 50, 12},
    {OS_CTRL_BUTTON, 15, "Apply", 0, 60, 80, 50, 12},
};
// The 6 is the length of Controls, kept by hand: a control added there needs this count raised as
// well.
const OS_DialogTemplate Dialogs[] = {
    {"MODEL", "model", WS_POPUP | WS_CAPTION, 0, 0, 120, 100, nullptr, nullptr, 0, 0, 6, Controls},
};
const OS_ResourceTable Resources = {Dialogs, 1, nullptr, 0, nullptr, 0};

// Shared by Proc and the tests, and outlives each dialog, so SetUp empties it before a new one is
// created.
std::vector<std::string> Seen;

// Logs timers and commands in order of arrival. The low word of wParam is the control id; the
// notification code in the high word is dropped. Returning 0 for other messages leaves them to the
// dialog's default handling, which DM_SETDEFID relies on.
intptr_t Proc(OS_HWND, u32 msg, OS_WPARAM wp, OS_LPARAM) {
    if (msg == WM_TIMER) Seen.push_back("timer " + std::to_string(wp));
    if (msg == WM_COMMAND) Seen.push_back("command " + std::to_string(OS_LOWORD(wp)));
    return msg == WM_TIMER || msg == WM_COMMAND;
}

struct DialogModel : ::testing::Test {
    OS_HWND dlg = 0;
    void SetUp() override {
        HL_Reset();
        Seen.clear();
        // Has to come before the creation, which looks the template up by the name "MODEL".
        OS_RegisterResources(&Resources);
        dlg = OS_CreateDialogParam("MODEL", 0, Proc, 0);
        ASSERT_NE(dlg, 0u);
    }
};

TEST_F(DialogModel, TimersComeThroughTheQueueAtTheirPeriodUntilKilled) {
    OS_SetTimer(dlg, 400, 100);
    // One millisecond short of the period, so the next step of 1 lands exactly on it.
    HL_AdvanceTime(99);
    HL_PumpMessages({dlg});
    EXPECT_TRUE(Seen.empty());
    HL_AdvanceTime(1);
    HL_PumpMessages({dlg});
    EXPECT_EQ(Seen, (std::vector<std::string>{"timer 400"}));
    // From 100 to 350 ms the periods ending at 200 and 300 both pass, yet Seen grows only from 1
    // to 2.
    HL_AdvanceTime(250);  // late: one message, not one per period missed
    HL_PumpMessages({dlg});
    EXPECT_EQ(Seen.size(), 2u);
    EXPECT_EQ(OS_KillTimer(dlg, 400), 1);
    EXPECT_EQ(OS_KillTimer(dlg, 400), 0);
    HL_AdvanceTime(1000);
    HL_PumpMessages({dlg});
    EXPECT_EQ(Seen.size(), 2u);
    // A timer ends with its window.
    OS_SetTimer(dlg, 1, 10);
    // The timer is still running here; the 100 ms that follow would cover ten of its periods.
    OS_DestroyWindow(dlg);
    HL_AdvanceTime(100);
    OS_MSG m;
    EXPECT_FALSE(OS_PeekMessage(&m, PM_NOREMOVE));
}

TEST_F(DialogModel, ASortedComboKeepsItsOrderAndFindsAnExactNameWithoutRegardToCase) {
    OS_HWND combo = HL_Control(dlg, 10);
    for (const char* s : {"b", "C", "a", "ＭＳ ゴシック", "Ab"}) OS_SendMessage(combo, CB_ADDSTRING, 0, (OS_LPARAM)s);
    std::vector<std::string> items;
    for (int i = 0; i < (int)OS_SendMessage(combo, CB_GETCOUNT, 0, 0); i++) {
        char buf[64];
        OS_SendMessage(combo, CB_GETLBTEXT, (OS_WPARAM)i, (OS_LPARAM)buf);
        items.push_back(buf);
    }
    // Plain byte order would give Ab, C, a, b, so this also shows that sorting ignores case.
    EXPECT_EQ(items, (std::vector<std::string>{"a", "Ab", "b", "C", "ＭＳ ゴシック"}));
    struct Case {
        int start;
        const char* name;
        int found;
    };
    // The search begins after the start index and wraps round to include it: "A" from 0 comes back
    // to item 0, and "c" from 3 finds item 3 itself. -1 begins at the first item. A full-width
    // letter or a trailing space is a different name.
    for (Case c : {Case{0, "c", 3}, Case{0, "A", 0}, Case{-1, "a", 0}, Case{3, "c", 3}, Case{0, "ＭＳ ゴシック", 4},
                   Case{0, "ａ", CB_ERR}, Case{0, "ab ", CB_ERR}})
        EXPECT_EQ(OS_SendMessage(combo, CB_FINDSTRINGEXACT, (OS_WPARAM)c.start, (OS_LPARAM)c.name), c.found)
            << c.name << " from " << c.start;
}

TEST_F(DialogModel, APlainRadioIsLeftToTheDialogAndTrackbarsReach65535) {
    HL_Click(dlg, 11);
    HL_PumpMessages({dlg});
    EXPECT_EQ(Seen, (std::vector<std::string>{"command 11"}));
    // An automatic radio button would be checked by now; Proc only logs the command, so this one
    // stays clear.
    EXPECT_EQ(OS_SendMessage(HL_Control(dlg, 11), BM_GETCHECK, 0, 0), (OS_LRESULT)BST_UNCHECKED);

    OS_HWND t = HL_Control(dlg, 13);
    // The maximum travels in the high word, and 65535 is the most it holds; read as a signed
    // 16-bit value it would be -1.
    OS_SendMessage(t, TBM_SETRANGE, TRUE, OS_MAKELONG(0, 65535));
    OS_SendMessage(t, TBM_SETPOS, TRUE, 65535);
    EXPECT_EQ(OS_SendMessage(t, TBM_GETPOS, 0, 0), 65535);
}

TEST_F(DialogModel, EnterPressesTheButtonThatDmSetDefIdNames) {
    OS_SendMessage(dlg, DM_SETDEFID, 15, 0);
    OS_SendMessage(HL_Control(dlg, 14), BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    OS_SendMessage(HL_Control(dlg, 15), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    // A focused push button would take Enter for itself, so the focus goes to the trackbar and the
    // default id decides.
    OS_SetFocus(HL_Control(dlg, 13));
    HL_KeyPress(VK_RETURN);
    HL_PumpMessages({dlg});
    EXPECT_EQ(Seen, (std::vector<std::string>{"command 15"}));
}

// The disc-error dialog's note, in the program's own dialog font, is shown
// whole: every line of it inside the control.
TEST(DialogText, TheDiscDialogsNoteFitsItsFourLines) {
    ResetEverything();
    StartWithoutGameThread();
    std::vector<std::string> lines;
    std::vector<i32> tops;
    i32 step = 0;
    OS_RECT note{};
    std::string text;
    // Queued before the dialog opens, because OS_DialogBoxParam returns only once it has closed
    // and its controls are gone. The click that closes it is queued second, after the
    // measurements.
    HL_PushModalAction([&](OS_HWND dlg) {
        OS_HWND c = HL_Control(dlg, 73);
        lines = HL_StaticLines(c, &tops);
        step = HL_ControlTextHeight(c);
        note = HL_ChildRect(c);
        text = HL_WindowText(c);
    });
    HL_PushModalClick(75);
    EXPECT_EQ(OS_DialogBoxParam("DISCERROR", MainWnd, SYS_DiscErrorDlgProc, 0), 2);
    ASSERT_EQ(note.bottom - note.top, 48);
    EXPECT_EQ(step, 12);
    ASSERT_EQ(lines.size(), 4u);
    std::string shown;
    for (size_t i = 0; i < lines.size(); i++) {
        // With a 12-pixel step, the fourth line may start no lower than 36.
        EXPECT_LE(tops[i] + step, 48) << "line " << i + 1 << " is cut";
        shown += lines[i];
    }
    char utf8[1024];
    ASSERT_GT(OS_Cp932ToUtf8(text.c_str(), utf8, sizeof utf8), 0);
    // The lines are joined with nothing between them, so a character lost or doubled at a wrap
    // fails here. The window text is code page 932 and is converted first to compare alike.
    EXPECT_EQ(shown, utf8);
    SYS_RequestQuit();
    SYS_WndProc(MainWnd, WM_CLOSE, 0, 0);
    unlink((UseTestGame() + "/SAV/TALVEK35.SAV").c_str());  // as the other tests find the game
}

}  // namespace
