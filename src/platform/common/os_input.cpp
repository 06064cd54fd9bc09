// The user's actions, routed the way the window system routes them: keys to
// the focus, the pointer to the window under it, controls to their dialogs.
#include <cstring>

#include "platform/common/os_internal.h"
#include "platform/os_file.h"

// MouseKeys ORs these bits together. A move or click carries them as its whole wParam, a wheel
// message in the low word only.
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

namespace {

// A copy of what routing needs, taken under the model lock so that messages can be posted after it
// is released. A wnd of 0 means the handle had no window, and enabled is then false too.
struct Target {
    OS_HWND wnd = 0;
    OS_HWND parent = 0;
    u32 id = 0;
    OS_ControlKind kind = OS_CTRL_STATIC;
    bool enabled = false;
};

// Follows parents but not owners: an enabled button in a disabled dialog comes back with enabled
// false, while a disabled owner makes no difference. The lock is recursive, so this may also be
// called with it held.
Target Look(OS_HWND wnd) {
    Target t;
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OSI_Window* w = OSI_GetWindow(wnd);
    if (!w) return t;
    t.wnd = wnd;
    t.parent = w->parent;
    t.id = w->id;
    t.kind = w->ctrlKind;
    // A window takes input only while it and its parents are enabled.
    t.enabled = true;
    for (OSI_Window* p = w; p; p = p->parent ? OSI_GetWindow(p->parent) : nullptr)
        if (!p->enabled) t.enabled = false;
    return t;
}

// Reads the held bit of each state. OSI_InputMouse updates the buttons before it calls this, so a
// left press with Shift held gives 0x0001 | 0x0004 = 0x0005, and the release that follows gives
// 0x0004.
u32 MouseKeys() {
    u32 k = 0;
    if (OSI_KeyStates[VK_LBUTTON] & 0x8000) k |= MK_LBUTTON;
    if (OSI_KeyStates[VK_RBUTTON] & 0x8000) k |= MK_RBUTTON;
    if (OSI_KeyStates[VK_MBUTTON] & 0x8000) k |= MK_MBUTTON;
    if (OSI_KeyStates[VK_SHIFT] & 0x8000) k |= MK_SHIFT;
    if (OSI_KeyStates[VK_CONTROL] & 0x8000) k |= MK_CONTROL;
    return k;
}

// WM_NOTIFY carries a pointer; posted headers live in a small ring.
OS_NMHDR NotifyRing[32];
// Counts up without a reset and is taken modulo 32, which divides the range of a u32, so the slots
// stay in turn when it wraps. A header is overwritten by the 32nd tab change after it.
u32 NotifyNext = 0;

}  // namespace

// The window each held key's key-down went to: its key-up goes there too,
// wherever the focus has gone since, so that no window is left with a key it
// believes held.
static OS_HWND KeyDownWindow[256];

void OSI_InputKey(int vk, int down, int repeat) {
    if (vk <= 0 || vk > 255) return;
    i16 old = OSI_KeyStates[vk];
    if (!down && !(old & 0x8000)) return;  // released already (the focus left mid-press)
    // Bit 15 is "held", bit 0 flips on each fresh press and is kept through repeats and release.
    // From 0, a press gives 0x8001, a repeat 0x8001, the release 1, the next press 0x8000 and its
    // release 0.
    i16 state = down ? (i16)(0x8000 | ((old & 0x8000) ? (old & 1) : ((old & 1) ^ 1))) : (i16)(old & 1);
    OSI_KeyStates[vk] = state;
    bool alt = (OSI_KeyStates[VK_MENU] & 0x8000) != 0;
    // alt is read after the new state is stored, so Alt's own key-up finds it clear; the test for
    // VK_MENU keeps that a system key. VK_F1 + 9 is F10. With Alt held, A goes down as
    // WM_SYSKEYDOWN, but if Alt is let go first, A comes up as a plain WM_KEYUP.
    bool sys = vk == VK_MENU || vk == VK_F1 + 9 || (alt && vk != VK_CONTROL);
    if (!down && vk == VK_MENU) sys = true;
    u32 msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    // Repeat count 1, bit 29 for Alt, bit 30 for "was down before", bit 31 for a release. A first
    // press of A gives 1, its repeat 0x40000001, its release 0xC0000001. OSI_MenuKeyMessage tells
    // repeats by bit 30.
    OS_LPARAM lp = 1 | (alt ? (1 << 29) : 0) | (((old & 0x8000) || !down) ? (1 << 30) : 0) | (down ? 0 : (1u << 31));
    (void)repeat;  // a key-down of a key already down is the auto-repeat
    if (!down) {
        OS_HWND to;
        {
            std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
            to = KeyDownWindow[vk];
            KeyDownWindow[vk] = 0;
        }
        // to is 0 when no key-down was recorded, for instance because OSI_ResetInput emptied the
        // table while the key was held. The key-up then goes by the focus like a key-down.
        if (to) {
            // Its window is gone: no other window gets a key-up it never
            // saw go down.
            if (OS_IsWindow(to)) OS_PostMessage(to, msg, (OS_WPARAM)vk, lp);
            return;
        }
    }
    OS_HWND focus = OSI_Focus;
    Target t = Look(focus);
    if (!t.wnd) {
        OS_HWND main = OSI_MainWindow();
        t = Look(main);
    }
    // The main window stands in only when the focus names no window. A focus that exists but is
    // disabled drops the key, though OSI_KeyStates has already taken it in.
    if (!t.wnd || !t.enabled) return;
    if (down) {
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        KeyDownWindow[vk] = t.wnd;
    }
    OS_PostMessage(t.wnd, msg, (OS_WPARAM)vk, lp);
}

// Every key still held is let go (its key-up sent where its key-down went).
void OSI_ReleaseKeys(void) {
    // Mouse buttons are left to OSI_InputMouse, which keeps their states. Codes go upwards, so Alt
    // (18) is released before a letter such as A (65), whose key-up is then WM_KEYUP. OSI_InputKey
    // clears the held bit, so a second call sends nothing.
    for (int vk = 1; vk < 256; vk++)
        if (vk != VK_LBUTTON && vk != VK_RBUTTON && vk != VK_MBUTTON && (OSI_KeyStates[vk] & 0x8000))
            OSI_InputKey(vk, 0, 0);
}

// ---- the menu bar's keyboard use ------------------------------------------------------------

std::atomic<OS_HWND> OSI_MenuKeyWindow{0};
// Index of the highlighted item in the bar of OSI_MenuKeyWindow. It can be -1 while the bar has
// the keyboard, when all its items are greyed.
std::atomic<i32> OSI_MenuKeyItem{-1};

namespace {
bool AltAlone = false;  // Alt is down and no other key went down since
bool KeyEaten[256];     // the bar took this key's key-down, so it takes its key-up

// The window whose menu bar a key at wnd reaches: wnd or the first of its
// parents and owners with a menu bar.
OS_HWND MenuWindowFor(OS_HWND wnd, OSI_Menu** menu) {
    // The limit of 64 steps ends the walk even if parent links form a ring. A system menu or an
    // empty one does not count, and the search goes on to the parent. menu is written only when a
    // window is returned, so callers test the handle first; they hold the model lock while they
    // use the pointer.
    for (int guard = 0; wnd && guard < 64; guard++) {
        OSI_Window* w = OSI_GetWindow(wnd);
        if (!w) return 0;
        if (OSI_Menu* m = OSI_GetMenu(w->menu); m && !m->system && !m->items.empty()) {
            *menu = m;
            return wnd;
        }
        wnd = w->parent;  // not to an owner: a dialog's keys stay in the dialog
    }
    return 0;
}

bool Greyed(const OSI_MenuItem& it) { return (it.state & (MF_GRAYED | MF_DISABLED)) != 0; }

// The next item from `from` in direction step that is not greyed, -1 when none.
i32 NextItem(const OSI_Menu* m, i32 from, i32 step) {
    i32 n = (i32)m->items.size();
    for (i32 k = 1; k <= n; k++) {
        // The double modulo brings negative positions back into range: with 5 items, stepping -1
        // from 0 gives 4, and stepping 1 from -1 gives 0. At k == n the search is back at from, so
        // a sole usable item finds itself. An empty menu skips the loop and with it the division
        // by zero.
        i32 i = ((from + step * k) % n + n) % n;
        if (!Greyed(m->items[(size_t)i])) return i;
    }
    return -1;
}

// Works because the key codes of letters and digits equal their upper-case ASCII codes, which is
// what OSI_Mnemonic returns. The first match wins even when greyed, so the greyed test is left to
// what follows.
i32 MnemonicItem(const OSI_Menu* m, int vk) {
    for (size_t i = 0; i < m->items.size(); i++)
        if (OSI_Mnemonic(m->items[i].text.c_str()) == vk) return (i32)i;
    return -1;
}

// Call with the model lock held, since m points into the model. An item of -1 takes the highlight
// away and posts no WM_MENUSELECT.
void Highlight(OS_HWND wnd, const OSI_Menu* m, i32 item) {
    OSI_MenuKeyItem = item;
    OSI_ModelGeneration++;
    OSB_Wake();
    if (item >= 0) OS_PostMessage(wnd, WM_MENUSELECT, OS_MAKELONG(m->items[(size_t)item].id, 0), (OS_LPARAM)m->handle);
}
}  // namespace

// OSI_KeyStates is not touched, so a key that is down still counts as held. To have key-ups reach
// the windows that saw the key-downs, OSI_ReleaseKeys must run before this empties the table.
void OSI_ResetInput(void) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    for (OS_HWND& w : KeyDownWindow) w = 0;
    for (bool& e : KeyEaten) e = false;
    AltAlone = false;
    OSI_MenuKeyWindow = 0;
    OSI_MenuKeyItem = -1;
}

// The first single & decides: "&File" gives 'F', "&file" the same, and an & before anything but an
// ASCII letter or digit gives 0 without looking further. Null, empty text and a lone & at the end
// give 0 as well.
int OSI_Mnemonic(const char* cp932) {
    for (const u8* p = (const u8*)cp932; p && *p; p++) {
        if (OS_IsLeadByte(*p) && p[1]) {
            p++;
            continue;
        }
        if (*p == '&' && p[1] && p[1] != '&') {
            u8 c = p[1];
            if (c >= 'a' && c <= 'z') c = (u8)(c - 32);
            return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : 0;
        }
        // A doubled & is a literal one and both are stepped over. Otherwise the second & of "R&&D"
        // would make 'D' a mnemonic.
        if (*p == '&' && p[1] == '&') p++;
    }
    return 0;
}

// With 0 the bar gives up the keyboard at once. With a window, only when the bar's window is that
// window or lies below it through parents and owners, or no longer exists. Does nothing when no
// bar is active.
void OSI_MenuKeyEnd(OS_HWND within) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OS_HWND bar = OSI_MenuKeyWindow;
    if (!bar) return;
    if (within) {
        bool inside = false;
        for (OS_HWND w = bar; w && !inside;) {
            inside = w == within;
            OSI_Window* rec = OSI_GetWindow(w);
            w = rec ? (rec->parent ? rec->parent : rec->owner) : 0;
        }
        if (!inside && OSI_GetWindow(bar)) return;
    }
    OSI_MenuKeyWindow = 0;
    OSI_MenuKeyItem = -1;
    OSI_ModelGeneration++;
    OSB_Wake();
}

// Returns 1 when the bar has taken the key and 0 when the message is still the window's. The
// command is only picked under the lock and is sent at the end, after the lock is released.
int OSI_MenuKeyMessage(const OS_MSG* msg) {
    u32 k = msg->message;
    if (k == WM_LBUTTONDOWN || k == WM_RBUTTONDOWN || k == WM_MBUTTONDOWN) AltAlone = false;
    if (k != WM_KEYDOWN && k != WM_KEYUP && k != WM_SYSKEYDOWN && k != WM_SYSKEYUP) return 0;
    int vk = (int)(msg->wParam & 0xFF);
    bool down = k == WM_KEYDOWN || k == WM_SYSKEYDOWN;
    bool repeat = down && (msg->lParam & (1 << 30));
    u32 command = 0;
    OS_HWND commandWnd = 0;
    int eaten = 0;
    {
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        OS_HWND bar = OSI_MenuKeyWindow;
        OSI_Menu* m = nullptr;
        if (bar) {
            OSI_Window* w = OSI_GetWindow(bar);
            m = w ? OSI_GetMenu(w->menu) : nullptr;
            // The window or its menu may have gone since the bar took the keyboard. The key is
            // then handled as if no bar were active.
            if (!m || m->items.empty()) {
                OSI_MenuKeyEnd(0);
                bar = 0;
            }
        }
        if (!down) {
            // Tested before anything else, because the bar may have closed meanwhile: Return
            // closes it on the key-down, and its key-up must still not reach the window. For the
            // same reason the Alt press that closes the bar does not open it again on release.
            if (KeyEaten[vk]) {
                KeyEaten[vk] = false;
                return 1;
            }
            if (vk == VK_MENU && AltAlone) {
                // Alt let go alone: the bar takes the keyboard, at its first
                // item that can run.
                AltAlone = false;
                OSI_Menu* menu = nullptr;
                OS_HWND owner = MenuWindowFor(OSI_Focus ? OSI_Focus.load() : msg->hwnd, &menu);
                OSI_Window* ow = OSI_GetWindow(owner);
                if (owner && ow->enabled && ow->visible && !ow->minimized) {
                    OSI_MenuKeyWindow = owner;
                    Highlight(owner, menu, NextItem(menu, -1, 1));
                }
            }
            return 0;
        }
        if (bar) {
            KeyEaten[vk] = true;
            eaten = 1;
            AltAlone = false;
            i32 hot = OSI_MenuKeyItem;
            switch (vk) {
                case VK_LEFT:
                case VK_RIGHT: {
                    // With nothing highlighted, Right starts from -1 and reaches item 0, while
                    // Left starts from 0 and wraps to the last item, in both cases passing over
                    // greyed ones.
                    i32 next = NextItem(m, hot < 0 ? (vk == VK_RIGHT ? -1 : 0) : hot, vk == VK_RIGHT ? 1 : -1);
                    if (next != hot) Highlight(bar, m, next);
                    break;
                }
                case VK_RETURN:
                    // The range is checked again because the menu may have shrunk since the
                    // highlight was set. Without a valid highlight Return only closes the bar.
                    if (hot >= 0 && hot < (i32)m->items.size()) {
                        command = m->items[(size_t)hot].id;
                        commandWnd = bar;
                    }
                    OSI_MenuKeyEnd(0);
                    break;
                case VK_ESCAPE:
                case VK_MENU: OSI_MenuKeyEnd(0); break;
                default: {
                    i32 i = MnemonicItem(m, vk);
                    if (i >= 0 && !Greyed(m->items[(size_t)i])) {
                        command = m->items[(size_t)i].id;
                        commandWnd = bar;
                        OSI_MenuKeyEnd(0);
                    }
                    break;
                }
            }
            // An id of 0 means that no command was picked. The key is eaten all the same, so a
            // letter that matches no item leaves the bar open and goes no further.
            if (!command) return 1;
        } else {
            if (vk == VK_MENU) {
                // Alt's auto-repeat must not set this again, or a mouse click made while Alt is
                // held would be forgotten and the release would open the bar.
                if (!repeat) AltAlone = true;
                return 0;
            }
            AltAlone = false;
            if (k == WM_SYSKEYDOWN && !repeat) {
                // Alt with a mnemonic letter runs its item (the window has the
                // key first, as it had the system key).
                OSI_Menu* menu = nullptr;
                OS_HWND owner = MenuWindowFor(OSI_Focus ? OSI_Focus.load() : msg->hwnd, &menu);
                i32 i = owner ? MnemonicItem(menu, vk) : -1;
                if (i >= 0) {
                    command = menu->items[(size_t)i].id;
                    commandWnd = owner;
                }
            }
            if (!command) return 0;
        }
    }
    OSI_InputMenuCommand(commandWnd, command);  // greyed items send nothing
    return eaten;
}

void OSI_InputMouse(OS_HWND top, u32 msg, i32 clientX, i32 clientY, i32 wheelDelta) {
    OS_RECT client;
    OS_HWND target = top;
    i32 tx = clientX, ty = clientY;
    {
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        OSI_Window* w = OSI_GetWindow(top);
        if (!w) return;
        client = OSI_ClientRectScreen(*w);
        // Child windows over the client area (the script's text boxes) take
        // the pointer where they are; a movie lets it through to the game.
        for (auto& [h, c] : OSI_Windows)
            if (!c.destroyed && c.parent == top && c.visible && c.className != OSI_MOVIE_CLASS &&
                clientX >= c.rect.left && clientX < c.rect.right &&
                clientY >= c.rect.top && clientY < c.rect.bottom) {
                // The loop does not stop at a hit, so of overlapping children the last one in
                // OSI_Windows gets the pointer. A point at (120, 50) over a child whose corner is
                // (100, 40) becomes (20, 10). A disabled child still counts as the target and is
                // not passed through to top.
                target = h;
                tx = clientX - c.rect.left;
                ty = clientY - c.rect.top;
            }
    }
    OSI_PointerX = client.left + clientX;
    OSI_PointerY = client.top + clientY;
    // Done before the enabled test below, so a button released over a disabled window does not
    // stay held. It must also come before MouseKeys reads the states.
    switch (msg) {
        case WM_LBUTTONDOWN: OSI_KeyStates[VK_LBUTTON] = (i16)0x8000; break;
        case WM_LBUTTONUP: OSI_KeyStates[VK_LBUTTON] = 0; break;
        case WM_RBUTTONDOWN: OSI_KeyStates[VK_RBUTTON] = (i16)0x8000; break;
        case WM_RBUTTONUP: OSI_KeyStates[VK_RBUTTON] = 0; break;
        case WM_MBUTTONDOWN: OSI_KeyStates[VK_MBUTTON] = (i16)0x8000; break;
        case WM_MBUTTONUP: OSI_KeyStates[VK_MBUTTON] = 0; break;
        default: break;
    }
    if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN) OSI_MenuKeyEnd(0);
    Target t = Look(target);
    if (!t.wnd) return;
    // Posted ahead of the mouse message itself, so the window can set its cursor first. A disabled
    // window gets this with HTERROR, and then nothing more.
    if (msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN)
        OS_PostMessage(target, WM_SETCURSOR, (OS_WPARAM)target, OS_MAKELPARAM(t.enabled ? HTCLIENT : HTERROR, msg));
    if (!t.enabled) return;
    if (msg == WM_MOUSEWHEEL) {
        // The wheel message carries screen coordinates, unlike the others, which carry client
        // ones. A delta of -120 travels as 0xFF88 in the high word, to be read back as a signed
        // 16-bit value.
        OS_PostMessage(target, WM_MOUSEWHEEL, OS_MAKELONG(MouseKeys(), (u16)(i16)wheelDelta),
                       OS_MAKELPARAM(OSI_PointerX.load(), OSI_PointerY.load()));
        return;
    }
    OS_PostMessage(target, msg, MouseKeys(), OS_MAKELPARAM(tx, ty));
}

// The check state changes before WM_COMMAND is posted, so the parent finds the new state when it
// handles the message. A control without a parent is ignored.
void OSI_InputCommand(OS_HWND ctrl, u32 code) {
    Target t = Look(ctrl);
    if (!t.wnd || !t.enabled || !t.parent) return;
    if (code == BN_CLICKED && (t.kind == OS_CTRL_CHECKBOX || t.kind == OS_CTRL_RADIO)) {
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        OSI_Window* w = OSI_GetWindow(ctrl);
        if (t.kind == OS_CTRL_CHECKBOX) {
            w->check = w->check ? BST_UNCHECKED : BST_CHECKED;
        } else if (w->style & BS_RADIOBUTTON) {
            // A plain radio button: the dialog checks it itself.
        } else {
            // Automatic radio buttons: the neighbours in creation order form
            // the group.
            std::vector<OS_HWND> siblings;
            for (auto& [h, c] : OSI_Windows)
                if (!c.destroyed && c.parent == t.parent && c.kind == OSI_WK_CONTROL) siblings.push_back(h);
            size_t at = 0;
            while (at < siblings.size() && siblings[at] != ctrl) at++;
            size_t lo = at, hi = at;
            while (lo > 0 && OSI_GetWindow(siblings[lo - 1])->ctrlKind == OS_CTRL_RADIO) lo--;
            while (hi + 1 < siblings.size() && OSI_GetWindow(siblings[hi + 1])->ctrlKind == OS_CTRL_RADIO) hi++;
            // lo and hi stop at the first neighbour that is no radio button. For label, radio A,
            // radio B, checkbox, radio C, a click on B clears A and B and leaves C alone. The
            // clicked button is cleared too, so it must be checked afterwards.
            for (size_t i = lo; i <= hi && i < siblings.size(); i++) OSI_GetWindow(siblings[i])->check = BST_UNCHECKED;
            w->check = BST_CHECKED;
        }
        OSI_ModelGeneration++;
    }
    OS_PostMessage(t.parent, WM_COMMAND, OS_MAKELONG(t.id, code), (OS_LPARAM)ctrl);
}

void OSI_InputTrackbar(OS_HWND ctrl, i32 pos, int final) {
    Target t = Look(ctrl);
    if (!t.wnd || !t.enabled || t.kind != OS_CTRL_TRACKBAR) return;
    {
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        OSI_Window* w = OSI_GetWindow(ctrl);
        // A maximum below the minimum shrinks the range to the minimum alone. With 0 to 100, a pos
        // of 130 becomes 100; with 10 to 5, any pos becomes 10.
        i32 hi = w->trackMax > w->trackMin ? w->trackMax : w->trackMin;
        w->trackPos = pos < w->trackMin ? w->trackMin : pos > hi ? hi : pos;
        pos = w->trackPos;
        OSI_ModelGeneration++;
    }
    OS_PostMessage(t.parent, WM_HSCROLL, OS_MAKELONG(TB_THUMBTRACK, (u16)pos), (OS_LPARAM)ctrl);
    if (final) OS_PostMessage(t.parent, WM_HSCROLL, OS_MAKELONG(TB_ENDTRACK, 0), (OS_LPARAM)ctrl);
}

void OSI_InputSelect(OS_HWND ctrl, i32 index) {
    Target t = Look(ctrl);
    if (!t.wnd || !t.enabled) return;
    {
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        OSI_Window* w = OSI_GetWindow(ctrl);
        // Choosing the current entry again is no change and posts nothing. An empty list refuses
        // every index.
        if (index < 0 || index >= (i32)w->items.size() || w->curSel == index) return;
        w->curSel = index;
        OSI_ModelGeneration++;
    }
    if (t.kind == OS_CTRL_TAB) {
        OS_NMHDR* n = &NotifyRing[NotifyNext++ % 32];
        *n = OS_NMHDR{ctrl, t.id, TCN_SELCHANGE};
        OS_PostMessage(t.parent, WM_NOTIFY, t.id, (OS_LPARAM)n);
    } else {
        OS_PostMessage(t.parent, WM_COMMAND, OS_MAKELONG(t.id, CBN_SELCHANGE), (OS_LPARAM)ctrl);
    }
}

void OSI_InputEditText(OS_HWND ctrl, const char* cp932) {
    Target t = Look(ctrl);
    if (!t.wnd || !t.enabled || t.kind != OS_CTRL_EDIT) return;
    std::string text = cp932 ? cp932 : "";
    {
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        OSI_Window* w = OSI_GetWindow(ctrl);
        if (w->style & ES_READONLY) return;
        // The limit counts bytes, not characters, and 0 or less means none. With a limit of 3, two
        // double-byte characters are cut to one, 2 bytes long, because the second would end at
        // byte 4.
        if (w->editLimit > 0 && (i32)text.size() > w->editLimit) {
            // Cut on a character boundary.
            size_t keep = 0;
            while (keep < text.size()) {
                size_t len = OS_IsLeadByte((u8)text[keep]) && keep + 1 < text.size() ? 2 : 1;
                if ((i32)(keep + len) > w->editLimit) break;
                keep += len;
            }
            text.resize(keep);
        }
        // Compared after the cut, so typing beyond the limit of a full box sends no EN_CHANGE.
        if (w->text == text) return;
        w->text = text;
        OSI_ModelGeneration++;
    }
    if (t.parent) OS_PostMessage(t.parent, WM_COMMAND, OS_MAKELONG(t.id, EN_CHANGE), (OS_LPARAM)ctrl);
}

// Copies the state out so that callers can go on without the lock. Looks only through the items of
// the window's own menu, and writes state and menu only when it returns true.
static bool MenuItemState(OS_HWND wnd, u32 id, u32* state, OS_HMENU* menu) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OSI_Window* w = OSI_GetWindow(wnd);
    if (!w) return false;
    OSI_Menu* m = OSI_GetMenu(w->menu);
    if (!m) return false;
    for (const OSI_MenuItem& it : m->items)
        if (it.id == id) {
            *state = it.state;
            *menu = w->menu;
            return true;
        }
    return false;
}

void OSI_InputMenuCommand(OS_HWND wnd, u32 id) {
    OSI_MenuKeyEnd(0);
    u32 state;
    OS_HMENU menu;
    if (!MenuItemState(wnd, id, &state, &menu)) return;
    if (state & (MF_GRAYED | MF_DISABLED)) return;  // a greyed item sends nothing
    if (!Look(wnd).enabled) return;
    OS_PostMessage(wnd, WM_COMMAND, OS_MAKELONG(id, 0), 0);
}

// A greyed item is reported here too, with its grey bits in the high word, whereas
// OSI_InputMenuCommand sends nothing for it.
void OSI_InputMenuSelect(OS_HWND wnd, u32 id) {
    u32 state;
    OS_HMENU menu;
    if (!MenuItemState(wnd, id, &state, &menu)) return;
    OS_PostMessage(wnd, WM_MENUSELECT, OS_MAKELONG(id, state & (MF_GRAYED | MF_DISABLED)), (OS_LPARAM)menu);
}

void OSI_InputCloseBox(OS_HWND wnd) {
    // A disabled window's close box does nothing (its dialog is answered first).
    if (!Look(wnd).enabled) return;
    OS_PostMessage(wnd, WM_CLOSE, 0, 0);
}

// There is no enabled test, so a disabled window still gets its WM_SETCURSOR.
void OSI_InputSetCursor(OS_HWND wnd, int hitTest, u32 mouseMsg) {
    if (!OS_IsWindow(wnd)) return;
    OS_PostMessage(wnd, WM_SETCURSOR, (OS_WPARAM)wnd, OS_MAKELPARAM(hitTest, mouseMsg));
}

// Does not set OSI_Focus itself but posts a message to the control, so the focus is unchanged when
// this returns.
void OSI_InputFocusControl(OS_HWND ctrl) {
    Target t = Look(ctrl);
    if (!t.wnd || !t.enabled || t.wnd == OSI_Focus) return;
    OS_PostMessage(ctrl, OSI_WM_FOCUSCLICK, 0, 0);
}
