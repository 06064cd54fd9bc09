// Dialogs from templates, the built-in controls and dialog keyboard handling.
#include "platform/os_dialog.h"

#include <algorithm>
#include <cstring>

#include "platform/common/os_internal.h"
#include "platform/os_file.h"

namespace {

// Bumps the generation counter and wakes the back end so that it notices a model change. The
// callers in this file first let go of the guard they took on OSI_ModelLock.
void Changed() {
    OSI_ModelGeneration++;
    OSB_Wake();
}

// Walks up the parent links, so dlg counts as inside itself, while a popup that only names dlg as
// its owner does not. The bound of 64 steps ends the walk even if the links form a loop; that and
// a null or unknown handle give false.
bool IsChildOf(OS_HWND wnd, OS_HWND dlg) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    for (int guard = 0; wnd && guard < 64; guard++) {
        if (wnd == dlg) return true;
        OSI_Window* w = OSI_GetWindow(wnd);
        if (!w) return false;
        wnd = w->parent;
    }
    return false;
}

// Units of 1 mean dialog units: 4 horizontal ones make OSI_DLU_BASE_X pixels, and 8 vertical ones
// make OSI_DLU_BASE_Y. Multiplying before the division keeps the fraction until the final
// truncation. With other units the value passes through as pixels.
i32 DluX(const OS_DialogTemplate* t, i32 v) { return t->units == 1 ? v * OSI_DLU_BASE_X / 4 : v; }
i32 DluY(const OS_DialogTemplate* t, i32 v) { return t->units == 1 ? v * OSI_DLU_BASE_Y / 8 : v; }

// The dialog's controls in creation order.
std::vector<OS_HWND> ControlsOf(OS_HWND dlg) {
    // Handles are copied out under the lock so callers can walk them after it is released. A
    // window may go away in between, which Focusable answers with false.
    std::vector<OS_HWND> out;
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    for (auto& [h, w] : OSI_Windows)
        if (!w.destroyed && w.parent == dlg && w.kind == OSI_WK_CONTROL) out.push_back(h);
    return out;
}

// Compares CP932 texts without regard to the case of their ASCII letters
// (the bytes of a two-byte character are compared as they are).
int CompareNoCase(const std::string& a, const std::string& b) {
    size_t i = 0;
    for (; i < a.size() && i < b.size(); i++) {
        u8 x = (u8)a[i], y = (u8)b[i];
        // The second byte of a CP932 character can have the value of an ASCII letter, so folding
        // it would make different characters equal. The lead byte is therefore compared raw, and
        // its partner is consumed in the same round.
        bool lead = OS_IsLeadByte(x);
        if (!lead) {
            if (x >= 'a' && x <= 'z') x = (u8)(x - 32);
            if (y >= 'a' && y <= 'z') y = (u8)(y - 32);
        }
        if (x != y) return x < y ? -1 : 1;
        if (lead && i + 1 < a.size() && i + 1 < b.size()) {
            i++;
            if (a[i] != b[i]) return (u8)a[i] < (u8)b[i] ? -1 : 1;
        }
    }
    if (a.size() == b.size()) return 0;
    // One text is a prefix of the other here, and the shorter sorts first: "AB" against "abc"
    // gives -1.
    return i < b.size() ? -1 : 1;
}

// Looks at the control's own record only, not at its parents. Static texts, group boxes and
// pictures never take the focus.
bool Focusable(OS_HWND h) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OSI_Window* w = OSI_GetWindow(h);
    return w && w->enabled && w->visible && w->ctrlKind != OS_CTRL_STATIC && w->ctrlKind != OS_CTRL_GROUPBOX &&
           w->ctrlKind != OS_CTRL_PICTURE;
}

}  // namespace

// ---- the built-in controls ---------------------------------------------------------------

OS_LRESULT OSI_ControlProc(OS_HWND wnd, u32 msg, OS_WPARAM wParam, OS_LPARAM lParam) {
    // Copied under the lock because the notifications to the parent go out after it is released,
    // when w may no longer be valid. Getters return from inside the switch, simple setters break
    // to the shared Changed() at the end, and the remaining cases release the lock and finish on
    // their own.
    OS_HWND parent = 0;
    u32 id = 0;
    bool edit = false;
    {
        std::unique_lock<std::recursive_mutex> g(OSI_ModelLock);
        OSI_Window* w = OSI_GetWindow(wnd);
        if (!w) return 0;
        parent = w->parent;
        id = w->id;
        edit = w->ctrlKind == OS_CTRL_EDIT;
        switch (msg) {
            case WM_SETTEXT:
                w->text = lParam ? (const char*)lParam : "";
                break;
            case WM_GETTEXT: {
                char* buf = (char*)lParam;
                if (!buf || wParam == 0) return 0;
                // wParam is the buffer size in bytes with the terminator: "Hello" with 4 copies
                // "Hel" and returns 3. A size of 0 was turned away above, so the subtraction
                // cannot wrap.
                size_t n = std::min(w->text.size(), (size_t)wParam - 1);
                memcpy(buf, w->text.data(), n);
                buf[n] = 0;
                return (OS_LRESULT)n;
            }
            case WM_GETTEXTLENGTH: return (OS_LRESULT)w->text.size();
            case WM_SETFONT: w->font = (OS_HFONT)wParam; break;
            case WM_GETFONT: return (OS_LRESULT)w->font;
            case BM_SETCHECK: w->check = (u32)wParam; break;
            case BM_GETCHECK: return (OS_LRESULT)w->check;
            case BM_SETSTYLE:
                // Only the two push button kinds can turn into each other; check boxes and the
                // rest keep their kind. The dialog's defId is not touched here.
                if (w->ctrlKind == OS_CTRL_BUTTON || w->ctrlKind == OS_CTRL_DEFBUTTON)
                    w->ctrlKind = (wParam & 0x0Fu) == BS_DEFPUSHBUTTON ? OS_CTRL_DEFBUTTON : OS_CTRL_BUTTON;
                break;
            case TBM_SETRANGE:
                w->trackMin = (u16)OS_LOWORD(lParam);
                w->trackMax = (u16)OS_HIWORD(lParam);
                // std::clamp needs a lower bound no greater than the upper one, hence the max. A
                // range of 10 to 5 holds the position at 10.
                w->trackPos = std::clamp(w->trackPos, w->trackMin, std::max(w->trackMin, w->trackMax));
                break;
            case TBM_SETPOS:
                w->trackPos = std::clamp((i32)lParam, w->trackMin, std::max(w->trackMin, w->trackMax));
                break;
            case TBM_GETPOS: return (OS_LRESULT)w->trackPos;
            case TBM_SETTICFREQ: w->trackTicFreq = (i32)wParam; break;
            case TBM_SETPAGESIZE: return 0;
            case CB_ADDSTRING: {
                std::string item = lParam ? (const char*)lParam : "";
                size_t at = w->items.size();
                // upper_bound places a new item after those equal to it: adding "A" to {"a", "C"}
                // gives index 1. Without CBS_SORT the item goes to the end.
                if (w->style & CBS_SORT)
                    at = (size_t)(std::upper_bound(w->items.begin(), w->items.end(), item,
                                                   [](const std::string& a, const std::string& b) {
                                                       return CompareNoCase(a, b) < 0;
                                                   }) -
                                  w->items.begin());
                w->items.insert(w->items.begin() + (long)at, item);
                // Keeps the same item selected when one is inserted at or before it: selection 2
                // becomes 3 after an insert at 1. No selection (-1) stays -1, since at is never
                // below 0.
                if (w->curSel >= (i32)at) w->curSel++;
                g.unlock();
                Changed();
                return (OS_LRESULT)at;
            }
            case CB_FINDSTRINGEXACT: {
                // From the item after wParam (-1: from the top) round to it.
                i32 n = (i32)w->items.size();
                std::string want = lParam ? (const char*)lParam : "";
                i32 start = (i32)wParam;
                // A start outside the list counts as -1. With three items, a start of 1 looks at
                // 2, 0, 1, and -1 looks at 0, 1, 2. An empty list skips the loop, so the modulo
                // never sees zero.
                if (start < -1 || start >= n) start = -1;
                for (i32 k = 1; k <= n; k++) {
                    i32 i = (start + k) % n;
                    if (CompareNoCase(w->items[(size_t)i], want) == 0) return i;
                }
                return CB_ERR;
            }
            case CB_RESETCONTENT:
                w->items.clear();
                w->curSel = -1;
                break;
            case CB_GETCOUNT: return (OS_LRESULT)w->items.size();
            case CB_SETCURSEL:
            case TCM_SETCURSEL: {
                i32 i = (i32)wParam;
                // An index out of range, -1 included, clears the selection and still reports
                // CB_ERR.
                if (i < 0 || i >= (i32)w->items.size()) {
                    w->curSel = -1;
                    g.unlock();
                    Changed();
                    return CB_ERR;
                }
                i32 old = w->curSel;
                w->curSel = i;
                g.unlock();
                Changed();
                // A tab control answers with the previously selected tab, a combo box with the new
                // selection. The parent gets no notification in either case.
                return msg == TCM_SETCURSEL ? old : i;
            }
            case CB_GETCURSEL:
            case TCM_GETCURSEL: return (OS_LRESULT)w->curSel;
            case CB_GETLBTEXT: {
                i32 i = (i32)wParam;
                if (i < 0 || i >= (i32)w->items.size() || !lParam) return CB_ERR;
                strcpy((char*)lParam, w->items[(size_t)i].c_str());
                return (OS_LRESULT)w->items[(size_t)i].size();
            }
            case TCM_INSERTITEMA: {
                const OS_TCITEM* item = (const OS_TCITEM*)lParam;
                // A position past the end appends: 99 with two tabs becomes 2. The first tab
                // inserted into an empty control also becomes the selected one.
                size_t at = std::min((size_t)wParam, w->items.size());
                w->items.insert(w->items.begin() + (long)at, item && item->pszText ? item->pszText : "");
                if (w->curSel < 0) w->curSel = 0;
                g.unlock();
                Changed();
                return (OS_LRESULT)at;
            }
            case EM_LIMITTEXT: w->editLimit = (i32)wParam; return 0;
            case WM_SETFOCUS:
            case WM_KILLFOCUS:
                // An edit tells its parent inside the focus change, while it
                // still exists, as the window system's edit control does.
                g.unlock();
                if (edit && parent)
                    OS_SendMessage(parent, WM_COMMAND,
                                   OS_MAKELONG(id, msg == WM_SETFOCUS ? EN_SETFOCUS : EN_KILLFOCUS), (OS_LPARAM)wnd);
                return 0;
            case BM_SETIMAGE:
            case STM_SETIMAGE: {
                // userData holds the image of a button or static control. The previous value goes
                // back to the caller, and nothing is freed here.
                OS_LRESULT old = (OS_LRESULT)w->userData;
                w->userData = lParam;
                g.unlock();
                Changed();
                return old;
            }
            default:
                // The default handler runs without this guard, like the calls to the parent.
                g.unlock();
                return OS_DefWindowProc(wnd, msg, wParam, lParam);
        }
    }
    Changed();
    // Sent after the new text is stored and the lock released, so a parent that reads the control
    // back in its handler gets the new text. Setting text from the program notifies just as this
    // does for any other sender of WM_SETTEXT.
    if (msg == WM_SETTEXT && edit && parent)
        OS_SendMessage(parent, WM_COMMAND, OS_MAKELONG(id, EN_CHANGE), (OS_LPARAM)wnd);
    return msg == WM_SETTEXT ? 1 : 0;
}

// ---- dialogs ---------------------------------------------------------------------------------

OS_LRESULT OSI_DialogWndProc(OS_HWND wnd, u32 msg, OS_WPARAM wParam, OS_LPARAM lParam) {
    // The procedure is fetched under the lock but called outside it, as it may send messages or
    // destroy the dialog.
    OS_DLGPROC proc = nullptr;
    {
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        OSI_Window* w = OSI_GetWindow(wnd);
        if (w) proc = w->dlgProc;
    }
    if (proc) {
        intptr_t r = proc(wnd, msg, wParam, lParam);
        // A nonzero result means the procedure handled the message. WM_INITDIALOG is returned even
        // when it is 0, because OS_CreateDialogParam reads it as the answer about the focus.
        if (msg == WM_INITDIALOG || r) return r;
    }
    return OS_DefDlgProc(wnd, msg, wParam, lParam);
}

OS_LRESULT OS_DefDlgProc(OS_HWND dlg, u32 msg, OS_WPARAM wParam, OS_LPARAM lParam) {
    switch (msg) {
        case DM_SETDEFID: {
            {
                std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
                if (OSI_Window* w = OSI_GetWindow(dlg)) w->defId = (u16)wParam;
            }
            Changed();
            return TRUE;
        }
        case WM_CLOSE:
            // Closing does not destroy anything: it becomes a click on IDCANCEL, and the procedure
            // decides. The control handle is 0 if the dialog has no such button.
            OS_SendMessage(dlg, WM_COMMAND, OS_MAKELONG(IDCANCEL, BN_CLICKED), (OS_LPARAM)OS_GetDlgItem(dlg, IDCANCEL));
            return 0;
        default: return OS_DefWindowProc(dlg, msg, wParam, lParam);
    }
}

OS_HWND OS_CreateDialogParam(const char* templateName, OS_HWND owner, OS_DLGPROC proc, OS_LPARAM param) {
    const OS_DialogTemplate* t = templateName ? OSI_FindDialogTemplate(templateName) : nullptr;
    if (!t) return 0;
    OSI_Window proto;
    proto.kind = OSI_WK_DIALOG;
    proto.className = "#dialog";
    // Kept hidden while the controls are made and WM_INITDIALOG runs; the template's own flag is
    // looked at again at the end.
    proto.style = t->style & ~WS_VISIBLE;
    proto.text = t->caption ? t->caption : "";
    proto.proc = proto.builtinProc = OSI_DialogWndProc;
    proto.dlgProc = proc;
    proto.tmpl = t;
    proto.createParam = param;
    // A child dialog hangs on its parent, so IsChildOf finds its controls from the outer dialog
    // too. A popup is linked by owner only.
    if (t->style & WS_CHILD)
        proto.parent = owner;
    else
        proto.owner = owner;
    if (t->menuName) proto.menu = OS_LoadMenu(t->menuName);
    OS_HWND dlg = OSI_NewWindow(proto);
    OS_HFONT font = 0;
    // Points become pixels at 96 per inch: 9 points give 9 * 96 / 72 = 12. The negative height
    // asks for the character height rather than the cell height. Without a face the font stays 0.
    if (t->fontFace)
        font = OS_CreateFont(-(i32)(t->fontPoints * 96 / 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0,
                             t->fontFace);
    {
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        OSI_Window* w = OSI_GetWindow(dlg);
        i32 l, tp, r, b;
        OSI_ClientInsets(*w, &l, &tp, &r, &b);
        i32 x = DluX(t, t->x), y = DluY(t, t->y);
        if (!(t->style & WS_CHILD)) {
            // Popup dialogs are placed relative to their owner's client area.
            if (OSI_Window* o = OSI_GetWindow(owner)) {
                OS_RECT oc = OSI_ClientRectScreen(*o);
                x += oc.left;
                y += oc.top;
            }
        }
        // The template gives the size of the client area, so the frame insets are added on top of
        // it.
        w->rect = OS_RECT{x, y, x + DluX(t, t->cx) + l + r, y + DluY(t, t->cy) + tp + b};
        w->font = font;
    }
    for (u32 i = 0; i < t->controlCount; i++) {
        const OS_DialogControl& c = t->controls[i];
        OSI_Window cp;
        cp.kind = OSI_WK_CONTROL;
        cp.className = "#control";
        cp.ctrlKind = c.kind;
        cp.id = c.id;
        cp.text = c.text ? c.text : "";
        cp.style = (c.style | WS_CHILD | WS_VISIBLE);
        cp.parent = dlg;
        cp.proc = cp.builtinProc = OSI_ControlProc;
        // Position and size are converted separately, so controls with equal cx get equal pixel
        // widths wherever they stand.
        cp.rect = OS_RECT{DluX(t, c.x), DluY(t, c.y), DluX(t, c.x) + DluX(t, c.cx), DluY(t, c.y) + DluY(t, c.cy)};
        cp.font = font;
        OSI_NewWindow(cp);
        if (c.kind == OS_CTRL_DEFBUTTON) {
            std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
            OSI_Window* w = OSI_GetWindow(dlg);
            // The first default button with a nonzero id wins, since 0 stands for none set.
            if (w && !w->defId) w->defId = c.id;
        }
    }
    OSI_Log("CreateDialog(%s)", templateName);
    std::vector<OS_HWND> controls = ControlsOf(dlg);
    OS_HWND first = 0;
    for (OS_HWND h : controls)
        if (Focusable(h)) {
            first = h;
            break;
        }
    // Runs once all controls exist, so the procedure can reach them through OS_GetDlgItem. The
    // first focusable control travels in wParam.
    intptr_t r = OSI_DialogWndProc(dlg, WM_INITDIALOG, (OS_WPARAM)first, param);
    // The procedure may have destroyed the dialog; OS_DialogBoxParam then returns -1.
    if (!OS_IsWindow(dlg)) return 0;
    // TRUE asks for the focus on the first control, unless the procedure
    // already put it somewhere inside the dialog.
    if (r && first && !IsChildOf(OS_GetFocus(), dlg)) OS_SetFocus(first);
    if (t->style & WS_VISIBLE) OS_ShowWindow(dlg, SW_SHOW);
    Changed();
    return dlg;
}

int OS_EndDialog(OS_HWND dlg, intptr_t result) {
    {
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        OSI_Window* w = OSI_GetWindow(dlg);
        if (!w || w->kind != OSI_WK_DIALOG) return 0;
        // Only records the result and hides the window. The loop in OS_DialogBoxParam sees the
        // flag and destroys the dialog, so a procedure can call this while it is still handling a
        // message.
        w->dialogResult = result;
        w->dialogEnded = true;
    }
    OS_ShowWindow(dlg, SW_HIDE);
    return 1;
}

intptr_t OS_DialogBoxParam(const char* templateName, OS_HWND owner, OS_DLGPROC proc, OS_LPARAM param) {
    OS_HWND dlg = OS_CreateDialogParam(templateName, owner, proc, param);
    if (!dlg) return -1;
    OSI_Log("DialogBox(%s)", templateName);
    // An owner that was already disabled, for instance by an outer modal dialog, must not be
    // enabled when this one ends.
    bool ownerWasEnabled = owner && OS_IsWindowEnabled(owner);
    if (ownerWasEnabled) OS_EnableWindow(owner, FALSE);
    OS_ShowWindow(dlg, SW_SHOW);
    intptr_t result = -1;
    for (;;) {
        {
            // Checked before each message, so a dialog ended during WM_INITDIALOG leaves without
            // waiting for input. The guard's scope closes before any message is handled. If the
            // window has vanished, the result stays -1.
            std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
            OSI_Window* w = OSI_GetWindow(dlg);
            if (!w) break;
            if (w->dialogEnded) {
                result = w->dialogResult;
                break;
            }
        }
        OS_MSG msg;
        // Peeking without removal lets WM_QUIT be recognised while it is still queued. With no
        // message waiting, the back end gets its idle call and the end flag is tested again.
        if (!OS_PeekMessage(&msg, PM_NOREMOVE)) {
            OSB_ModalIdle(dlg);
            continue;
        }
        if (msg.message == WM_QUIT) break;  // left in the queue for the program's own loop
        OS_GetMessage(&msg);
        if (!OS_IsDialogMessage(dlg, &msg)) {
            OS_TranslateMessage(&msg);
            OS_DispatchMessage(&msg);
        }
    }
    // The owner is enabled before the dialog goes, so that it can take the activation back.
    if (ownerWasEnabled) OS_EnableWindow(owner, TRUE);
    if (OS_IsWindow(dlg)) OS_DestroyWindow(dlg);
    return result;
}

OS_HWND OS_GetDlgItem(OS_HWND dlg, int id) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    // Looks at direct children only and returns the first match if ids repeat. Nested dialogs are
    // passed over because of their kind.
    for (auto& [h, w] : OSI_Windows)
        if (!w.destroyed && w.parent == dlg && (int)w.id == id &&
            (w.kind == OSI_WK_CONTROL || w.kind == OSI_WK_CHILD))
            return h;
    return 0;
}

int OS_GetDlgCtrlID(OS_HWND ctrl) { return (int)OS_GetWindowLong(ctrl, GWL_ID); }

int OS_SetDlgItemText(OS_HWND dlg, int id, const char* text) {
    OS_HWND c = OS_GetDlgItem(dlg, id);
    return c ? OS_SetWindowText(c, text) : 0;
}

int OS_GetDlgItemText(OS_HWND dlg, int id, char* buf, int size) {
    OS_HWND c = OS_GetDlgItem(dlg, id);
    if (!c) {
        // A missing control still leaves the caller with a valid empty string.
        if (buf && size > 0) buf[0] = 0;
        return 0;
    }
    return OS_GetWindowText(c, buf, size);
}

int OS_MapDialogRect(OS_HWND dlg, OS_RECT* rect) {
    if (!rect) return 0;
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OSI_Window* w = OSI_GetWindow(dlg);
    // Only dialogs made from a template know their units; for others the rectangle is left as it
    // was.
    if (!w || !w->tmpl) return 0;
    rect->left = DluX(w->tmpl, rect->left);
    rect->right = DluX(w->tmpl, rect->right);
    rect->top = DluY(w->tmpl, rect->top);
    rect->bottom = DluY(w->tmpl, rect->bottom);
    return 1;
}

int OS_IsDialogMessage(OS_HWND dlg, OS_MSG* msg) {
    // A result of 1 means the message is finished, dispatch included, so the caller must not
    // dispatch it again. 0 leaves it to the caller, as for windows outside the dialog.
    if (!msg || !OS_IsWindow(dlg)) return 0;
    if (!msg->hwnd || !IsChildOf(msg->hwnd, dlg)) return 0;
    if (msg->message == WM_KEYDOWN) {
        OS_HWND focus = OS_GetFocus();
        OS_HWND focusCtrl = IsChildOf(focus, dlg) && focus != dlg ? focus : 0;
        OS_ControlKind focusKind = OS_CTRL_STATIC;
        u16 defId = 0;
        {
            std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
            if (OSI_Window* f = OSI_GetWindow(focusCtrl)) focusKind = f->ctrlKind;
            if (OSI_Window* d = OSI_GetWindow(dlg)) defId = d->defId;
        }
        bool focusIsButton = focusCtrl && (focusKind == OS_CTRL_BUTTON || focusKind == OS_CTRL_DEFBUTTON);
        switch (msg->wParam) {
            case VK_RETURN: {
                // Enter presses the focused button, otherwise the default button, otherwise IDOK.
                // A disabled target swallows the key; a target that does not exist still sends the
                // command, with a null control handle.
                int id = focusIsButton ? OS_GetDlgCtrlID(focusCtrl) : (defId ? defId : IDOK);
                OS_HWND ctrl = OS_GetDlgItem(dlg, id);
                if (ctrl && !OS_IsWindowEnabled(ctrl)) return 1;
                OS_SendMessage(dlg, WM_COMMAND, OS_MAKELONG(id, BN_CLICKED), (OS_LPARAM)ctrl);
                return 1;
            }
            case VK_ESCAPE:
                OS_SendMessage(dlg, WM_COMMAND, OS_MAKELONG(IDCANCEL, BN_CLICKED),
                               (OS_LPARAM)OS_GetDlgItem(dlg, IDCANCEL));
                return 1;
            case VK_TAB: {
                std::vector<OS_HWND> ring;
                for (OS_HWND h : ControlsOf(dlg))
                    if (Focusable(h)) ring.push_back(h);
                if (ring.empty()) return 1;
                auto it = std::find(ring.begin(), ring.end(), focusCtrl);
                bool back = (OS_GetKeyState(VK_SHIFT) & 0x8000) != 0;
                // Focus outside the ring goes to its first control in either direction. Adding the
                // ring size before subtracting 1 keeps the unsigned index from wrapping: with
                // three controls, Shift+Tab from 0 gives (0 + 3 - 1) % 3 = 2.
                size_t i = it == ring.end() ? 0 : (size_t)(it - ring.begin());
                size_t next = it == ring.end() ? 0 : back ? (i + ring.size() - 1) % ring.size() : (i + 1) % ring.size();
                OS_SetFocus(ring[next]);
                return 1;
            }
            case VK_SPACE:
                // Space clicks buttons, check boxes and radio buttons; for other kinds, such as an
                // edit, the key is dispatched below.
                if (focusCtrl && (focusIsButton || focusKind == OS_CTRL_CHECKBOX || focusKind == OS_CTRL_RADIO)) {
                    OSI_InputCommand(focusCtrl, BN_CLICKED);
                    return 1;
                }
                break;
            default: break;
        }
    }
    OS_DispatchMessage(msg);
    return 1;
}
