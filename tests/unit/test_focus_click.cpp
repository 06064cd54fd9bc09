// A press on a control gives it the focus in the order of the other input:
// only when the message loop dispatches it, with the edit notifications, and
// never for a disabled control.
#include <gtest/gtest.h>

#include <vector>

#include "platform/headless/os_headless.h"
#include "platform/os_dialog.h"

namespace {

const OS_DialogControl Controls[] = {
    {OS_CTRL_EDIT, 10, "", 0, 0, 0, 50, 12},
    {OS_CTRL_BUTTON, 11, "OK", 0, 0, 20, 50, 12},
    {OS_CTRL_BUTTON, 12, "off", WS_DISABLED, 0, 40, 50, 12},
};
const OS_DialogTemplate Dialogs[] = {
    {"PRESS", "press", WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 100, 80, nullptr, nullptr, 0, 0, 3, Controls},
};
const OS_ResourceTable Resources = {Dialogs, 1, nullptr, 0, nullptr, 0};

std::vector<u32> Notes;  // (id << 16) | notification of WM_COMMAND

intptr_t Proc(OS_HWND, u32 msg, OS_WPARAM wp, OS_LPARAM) {
    if (msg == WM_INITDIALOG) return FALSE;  // the focus stays where it is
    if (msg == WM_COMMAND) Notes.push_back((u32)OS_LOWORD(wp) << 16 | OS_HIWORD(wp));
    return msg == WM_COMMAND;
}

}  // namespace

TEST(FocusClick, PressMovesTheFocusThroughTheMessageLoop) {
    HL_Reset();
    Notes.clear();
    OS_RegisterResources(&Resources);
    OS_HWND dlg = OS_CreateDialogParam("PRESS", 0, Proc, 0);
    ASSERT_NE(dlg, 0u);
    OS_HWND edit = HL_Control(dlg, 10), ok = HL_Control(dlg, 11), off = HL_Control(dlg, 12);
    OS_SetFocus(ok);
    HL_PumpMessages({dlg});
    Notes.clear();

    HL_PressControl(dlg, 10);
    EXPECT_EQ(OS_GetFocus(), ok);  // not before the loop takes the press
    HL_PumpMessages({dlg});
    EXPECT_EQ(OS_GetFocus(), edit);
    EXPECT_EQ(Notes, (std::vector<u32>{10u << 16 | EN_SETFOCUS}));

    Notes.clear();
    HL_PressControl(dlg, 12);  // disabled: nothing
    HL_PressControl(dlg, 10);  // already focused: nothing
    HL_PumpMessages({dlg});
    EXPECT_EQ(OS_GetFocus(), edit);
    EXPECT_TRUE(Notes.empty());

    HL_PressControl(dlg, 11);
    HL_PumpMessages({dlg});
    EXPECT_EQ(OS_GetFocus(), ok);
    EXPECT_EQ(Notes, (std::vector<u32>{10u << 16 | EN_KILLFOCUS}));
    (void)off;
    OS_RegisterResources(nullptr);
}
