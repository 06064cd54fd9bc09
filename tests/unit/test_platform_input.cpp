// The window system's input contracts the main window relies on: edit
// notifications inside the focus change, key-ups that reach the window that
// had the key-down, and the menu bar's keyboard use.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "platform/headless/os_headless.h"
#include "platform/os_dialog.h"
#include "platform/os_window.h"

namespace {

const OS_MenuItemTemplate MenuItems[] = {
    {11, "終了(&X)"}, {12, "ﾀｲﾄﾙ(&T)"}, {13, "ﾌﾙｽｸﾘｰﾝ(&W)"}, {14, "早送り(&G)"}, {15, "ｾｰﾌﾞ(&S)"},
};
const OS_MenuTemplate Menus[] = {{"PROBE", 5, MenuItems}};
const OS_ResourceTable Resources = {nullptr, 0, Menus, 1, nullptr, 0};

struct Rec {
    OS_HWND wnd;
    u32 msg;
    OS_WPARAM wp;
    OS_LPARAM lp;
    bool lpAlive;  // WM_COMMAND: the control named in lParam existed when it came
    bool operator==(const Rec& o) const { return wnd == o.wnd && msg == o.msg && wp == o.wp; }
};
void PrintTo(const Rec& r, std::ostream* os) {
    *os << "{wnd " << r.wnd << " msg 0x" << std::hex << r.msg << " wp 0x" << r.wp << std::dec << "}";
}
std::vector<Rec> Log;

bool Logged(u32 msg) {
    switch (msg) {
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
        case WM_COMMAND:
        case WM_MENUSELECT:
        case WM_SETFOCUS:
        case WM_KILLFOCUS: return true;
        default: return false;
    }
}

OS_LRESULT MainProc(OS_HWND wnd, u32 msg, OS_WPARAM wp, OS_LPARAM lp) {
    if (Logged(msg)) Log.push_back(Rec{wnd, msg, wp, lp, msg == WM_COMMAND && OS_IsWindow((OS_HWND)lp)});
    if (msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP) return 0;  // swallowed, as the program does
    return OS_DefWindowProc(wnd, msg, wp, lp);
}

OS_WNDPROC EditOriginal = nullptr;
OS_LRESULT EditSubclass(OS_HWND wnd, u32 msg, OS_WPARAM wp, OS_LPARAM lp) {
    if (Logged(msg)) Log.push_back(Rec{wnd, msg, wp, lp, false});
    return OS_CallWindowProc(EditOriginal, wnd, msg, wp, lp);
}

Rec R(OS_HWND w, u32 m, OS_WPARAM wp = 0) { return Rec{w, m, wp, 0, false}; }
Rec Cmd(OS_HWND main, u32 id, u32 code) { return Rec{main, WM_COMMAND, OS_MAKELONG(id, code), 0, false}; }

struct InputTest : ::testing::Test {
    OS_HWND main = 0;
    void SetUp() override {
        HL_Reset();
        Log.clear();
        OS_RegisterResources(&Resources);
        OS_WNDCLASS wc{"ProbeMain", MainProc, 0, 0, "PROBE"};
        ASSERT_TRUE(OS_RegisterClass(&wc));
        main = OS_CreateWindowEx(0, "ProbeMain", "probe", WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0, 0, 642, 522, 0, 0,
                                 nullptr);
        ASSERT_NE(main, 0u);
        ASSERT_EQ(OS_GetFocus(), main);
        HL_PumpMessages();
        Log.clear();
    }
    void TearDown() override { OS_RegisterResources(nullptr); }
    OS_HWND Box(u32 id) {
        OS_HWND b = OS_CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, main, id, nullptr);
        EditOriginal = (OS_WNDPROC)OS_SetWindowLong(b, GWL_WNDPROC, (intptr_t)EditSubclass);
        return b;
    }
    std::vector<Rec> Take() {
        std::vector<Rec> out;
        out.swap(Log);
        return out;
    }
    std::vector<Rec> Pump() {
        HL_PumpMessages();
        return Take();
    }
};

}  // namespace

// EN_SETFOCUS and EN_KILLFOCUS come inside the focus change, in the window
// system's order (the window losing the focus first), while the box exists;
// a box that is destroyed sends nothing afterwards.
TEST_F(InputTest, EditNotificationsComeInsideTheFocusChange) {
    OS_HWND a = Box(0x1C4);
    OS_SetFocus(a);
    EXPECT_EQ(Take(), (std::vector<Rec>{R(main, WM_KILLFOCUS, a), R(a, WM_SETFOCUS, main), Cmd(main, 0x1C4, EN_SETFOCUS)}));

    OS_HWND b = Box(0x1C5);
    OS_SetFocus(b);
    EXPECT_EQ(Take(), (std::vector<Rec>{R(a, WM_KILLFOCUS, b), Cmd(main, 0x1C4, EN_KILLFOCUS), R(b, WM_SETFOCUS, a),
                                        Cmd(main, 0x1C5, EN_SETFOCUS)}));

    // Closing the box with the focus: its EN_KILLFOCUS names it while it is
    // still there, then the focus goes back to the main window.
    OS_DestroyWindow(b);
    std::vector<Rec> got = Take();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], R(b, WM_KILLFOCUS, main));
    EXPECT_EQ(got[1], Cmd(main, 0x1C5, EN_KILLFOCUS));
    EXPECT_TRUE(got[1].lpAlive);
    EXPECT_EQ(got[2], R(main, WM_SETFOCUS, 0));
    EXPECT_TRUE(Pump().empty());  // nothing late

    // A box without the focus goes without a word; disabling the box with
    // the focus takes it away with its notification.
    OS_DestroyWindow(a);
    EXPECT_TRUE(Take().empty());
    OS_HWND c = Box(0x1C4);
    OS_SetFocus(c);
    Take();
    OS_EnableWindow(c, 0);
    std::vector<Rec> off = Take();
    ASSERT_GE(off.size(), 2u);
    EXPECT_EQ(off[1], Cmd(main, 0x1C4, EN_KILLFOCUS));
    EXPECT_TRUE(Pump().empty());
}

// The keys the main window reads arrive as key-downs and key-ups of their
// virtual keys; a key held down repeats its key-down with the repeat bit;
// Alt and what is pressed with it are system keys, Ctrl is not.
TEST_F(InputTest, KeysArriveAsTheirVirtualKeys) {
    for (int vk : {VK_RETURN, VK_SPACE, VK_ESCAPE, VK_HOME, VK_END, VK_PRIOR, VK_NEXT, VK_CONTROL, VK_LEFT, (int)'A'}) {
        HL_KeyPress(vk);
        EXPECT_EQ(Pump(), (std::vector<Rec>{R(main, WM_KEYDOWN, vk), R(main, WM_KEYUP, vk)})) << vk;
    }
    HL_Key(VK_RETURN, 1);
    HL_Key(VK_RETURN, 1);
    HL_Key(VK_RETURN, 0);
    std::vector<Rec> rep = Pump();
    ASSERT_EQ(rep.size(), 3u);
    EXPECT_EQ(rep[0].lp & (1 << 30), 0);
    EXPECT_NE(rep[1].lp & (1 << 30), 0);  // the auto-repeat
    EXPECT_EQ(rep[1].msg, (u32)WM_KEYDOWN);
    EXPECT_NE((u32)rep[2].lp & (1u << 31), 0u);

    HL_Key(VK_MENU, 1);
    HL_KeyPress(VK_F4);
    HL_Key(VK_CONTROL, 1);
    HL_Key(VK_CONTROL, 0);
    HL_Key(VK_MENU, 0);
    EXPECT_EQ(Pump(), (std::vector<Rec>{R(main, WM_SYSKEYDOWN, VK_MENU), R(main, WM_SYSKEYDOWN, VK_F4),
                                        R(main, WM_SYSKEYUP, VK_F4), R(main, WM_KEYDOWN, VK_CONTROL),
                                        R(main, WM_KEYUP, VK_CONTROL), R(main, WM_SYSKEYUP, VK_MENU)}));
}

// A key-up goes to the window that had its key-down, wherever the focus
// went in between and even when that window is disabled now; when the
// program loses the keyboard mid-press, the key-up comes before
// WM_KILLFOCUS and the later release is not sent again.
TEST_F(InputTest, KeyUpsMatchTheirKeyDowns) {
    HL_Key(VK_CONTROL, 1);
    Pump();
    OS_HWND box = Box(0x1C4);
    OS_SetFocus(box);
    Take();
    HL_Key(VK_CONTROL, 0);
    HL_KeyPress('N');  // the box has the keys now
    EXPECT_EQ(Pump(), (std::vector<Rec>{R(main, WM_KEYUP, VK_CONTROL), R(box, WM_KEYDOWN, 'N'), R(box, WM_KEYUP, 'N')}));
    OS_SetFocus(main);
    Take();

    HL_Key(VK_RETURN, 1);
    Pump();
    OS_EnableWindow(main, 0);
    Take();
    HL_Key(VK_RETURN, 0);
    EXPECT_EQ(Pump(), (std::vector<Rec>{R(main, WM_KEYUP, VK_RETURN)}));
    OS_EnableWindow(main, 1);
    OS_SetFocus(main);
    Take();

    HL_Key(VK_SPACE, 1);
    Pump();
    HL_FocusLost(main);
    HL_Key(VK_SPACE, 0);
    EXPECT_EQ(Pump(), (std::vector<Rec>{R(main, WM_KEYUP, VK_SPACE), R(main, WM_KILLFOCUS, 0)}));
    EXPECT_EQ(OS_GetKeyState(VK_SPACE) & 0x8000, 0);
}

// Alt pressed and let go alone gives the menu bar the keyboard at its first
// item; the arrows move along the row passing over greyed items (each
// highlight sends WM_MENUSELECT), Enter runs the item, and the keys the bar
// takes never reach the window.  Alt or Esc takes the keyboard back.
TEST_F(InputTest, AltAloneGivesTheMenuBarTheKeyboard) {
    OS_HMENU menu = OS_GetMenu(main);
    OS_EnableMenuItem(menu, 12, MF_GRAYED);
    OS_EnableMenuItem(menu, 13, MF_GRAYED);
    HL_KeyPress(VK_MENU);
    std::vector<Rec> got = Pump();
    EXPECT_EQ(got, (std::vector<Rec>{R(main, WM_SYSKEYDOWN, VK_MENU), R(main, WM_SYSKEYUP, VK_MENU),
                                     R(main, WM_MENUSELECT, OS_MAKELONG(11, 0))}));
    EXPECT_EQ(HL_MenuKeyItem(main), 0);

    HL_KeyPress(VK_RIGHT);  // over the greyed 12 and 13
    EXPECT_EQ(Pump(), (std::vector<Rec>{R(main, WM_MENUSELECT, OS_MAKELONG(14, 0))}));
    EXPECT_EQ(HL_MenuKeyItem(main), 3);
    HL_KeyPress(VK_LEFT);
    HL_KeyPress(VK_LEFT);  // round to the last item
    EXPECT_EQ(Pump(), (std::vector<Rec>{R(main, WM_MENUSELECT, OS_MAKELONG(11, 0)),
                                        R(main, WM_MENUSELECT, OS_MAKELONG(15, 0))}));
    HL_KeyPress(VK_RETURN);
    EXPECT_EQ(Pump(), (std::vector<Rec>{Cmd(main, 15, 0)}));
    EXPECT_EQ(HL_MenuKeyItem(main), -1);

    for (int leave : {VK_MENU, VK_ESCAPE}) {
        HL_KeyPress(VK_MENU);
        Pump();
        ASSERT_EQ(HL_MenuKeyItem(main), 0);
        HL_KeyPress(leave);
        std::vector<Rec> out = Pump();
        EXPECT_EQ(HL_MenuKeyItem(main), -1) << leave;
        EXPECT_TRUE(out.empty()) << leave;  // no command, and the window saw nothing of the key
        HL_KeyPress(VK_RETURN);
        EXPECT_EQ(Pump(), (std::vector<Rec>{R(main, WM_KEYDOWN, VK_RETURN), R(main, WM_KEYUP, VK_RETURN)}));
    }
}

// Mnemonics: Alt with the letter after '&' runs the item (after the window
// had its system key), and the letter alone does while the bar has the
// keyboard; a greyed item's letter runs nothing.  Alt pressed with another
// key does not give the bar the keyboard.
TEST_F(InputTest, MnemonicsRunTheirItems) {
    OS_EnableMenuItem(OS_GetMenu(main), 12, MF_GRAYED);
    HL_Key(VK_MENU, 1);
    HL_KeyPress('G');
    HL_KeyPress('T');
    HL_Key(VK_MENU, 0);
    // The command is posted behind the keys already waiting.
    EXPECT_EQ(Pump(), (std::vector<Rec>{R(main, WM_SYSKEYDOWN, VK_MENU), R(main, WM_SYSKEYDOWN, 'G'),
                                        R(main, WM_SYSKEYUP, 'G'), R(main, WM_SYSKEYDOWN, 'T'),
                                        R(main, WM_SYSKEYUP, 'T'), R(main, WM_SYSKEYUP, VK_MENU), Cmd(main, 14, 0)}));
    EXPECT_EQ(HL_MenuKeyItem(main), -1);

    HL_KeyPress(VK_MENU);
    Pump();
    HL_KeyPress('T');  // greyed: the bar keeps the keyboard
    EXPECT_TRUE(Pump().empty());
    EXPECT_EQ(HL_MenuKeyItem(main), 0);
    HL_KeyPress('X');
    EXPECT_EQ(Pump(), (std::vector<Rec>{Cmd(main, 11, 0)}));
    EXPECT_EQ(HL_MenuKeyItem(main), -1);
}

// The bar gives the keyboard back on a click, when its window is disabled
// (the greyed-item answer of the program) and when the program loses the
// keyboard; a text box's keys reach the bar of the window it lies on.
TEST_F(InputTest, TheMenuBarGivesTheKeyboardBack) {
    auto enter = [&] {
        HL_KeyPress(VK_MENU);
        Pump();
        ASSERT_EQ(HL_MenuKeyItem(main), 0);
    };
    enter();
    HL_MouseButton(main, WM_LBUTTONDOWN, 100, 100);
    EXPECT_EQ(HL_MenuKeyItem(main), -1);
    HL_MouseButton(main, WM_LBUTTONUP, 100, 100);
    Pump();
    enter();
    OS_EnableWindow(main, 0);
    EXPECT_EQ(HL_MenuKeyItem(main), -1);
    OS_EnableWindow(main, 1);
    OS_SetFocus(main);
    enter();
    HL_FocusLost(main);
    EXPECT_EQ(HL_MenuKeyItem(main), -1);
    HL_FocusGained(main);
    Pump();

    OS_HWND box = Box(0x1C4);
    OS_SetFocus(box);
    Take();
    HL_KeyPress(VK_MENU);
    Pump();
    EXPECT_EQ(HL_MenuKeyItem(main), 0);
    HL_KeyPress(VK_RIGHT);
    HL_KeyPress(VK_RETURN);
    std::vector<Rec> got = Pump();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), Cmd(main, 12, 0));
    // A greyed item never sends WM_COMMAND, by mouse either.
    OS_EnableMenuItem(OS_GetMenu(main), 13, MF_GRAYED);
    HL_MenuCommand(main, 13);
    EXPECT_TRUE(Pump().empty());
}
