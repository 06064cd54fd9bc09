// The window model: classes, windows, the message queue, focus, menus, the
// pointer and the input method.
#include "platform/os_window.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>

#include "platform/common/os_internal.h"
#include "platform/os_file.h"

// Guards windows, menus, classes, LastFocus, icons, cursors and the clip rectangle. The code here
// releases it before it runs a window procedure, because a procedure may call back into any
// function of the model. Where both locks are held, this one is taken before QueueLock.
std::recursive_mutex OSI_ModelLock;
std::map<OS_HWND, OSI_Window> OSI_Windows;
std::map<OS_HMENU, OSI_Menu> OSI_Menus;
// Atomic, so the focus can be read without OSI_ModelLock; 0 means that no window of the program
// has it. The handle may go stale after the read, so code that needs the window itself looks it up
// under the lock.
std::atomic<OS_HWND> OSI_Focus{0};
std::atomic<i32> OSI_PointerX{0}, OSI_PointerY{0};
std::atomic<i16> OSI_KeyStates[256];
std::atomic<OS_HCURSOR> OSI_CurrentCursor{0};
std::atomic<int> OSI_CursorCounter{0};
std::atomic<u32> OSI_ModelGeneration{1};

OS_LRESULT OSI_ControlProc(OS_HWND wnd, u32 msg, OS_WPARAM wParam, OS_LPARAM lParam);
void OSI_ResetInput(void);
OS_LRESULT OSI_DialogWndProc(OS_HWND wnd, u32 msg, OS_WPARAM wParam, OS_LPARAM lParam);

namespace {

// Holds copies of the strings, so the caller's OS_WNDCLASS need not outlive OS_RegisterClass.
struct ClassRec {
    std::string name;
    OS_WNDPROC proc = nullptr;
    OS_HICON icon = 0;
    OS_HCURSOR cursor = 0;
    std::string menuName;
};

std::vector<ClassRec> Classes;
// Handles count up and are not given out again when a window goes, nor does OSI_ResetWindows
// restart them. A stale handle therefore fails the lookup instead of naming a newer window.
// Starting at 0x100 keeps them clear of 0 (none) and 1 (the desktop).
OS_HWND NextWindow = 0x100;
OS_HMENU NextMenu = 0x100;
// The first top-level window created. Destruction does not clear it, so it is read through
// OSI_MainWindow, which checks that the window still exists.
OS_HWND MainWindow = 0;
// The remembered window may have been destroyed since, as only entries keyed by a destroyed window
// are erased; look the value up with OSI_GetWindow before giving it the focus.
std::map<OS_HWND, OS_HWND> LastFocus;  // top-level -> focus it had when it was deactivated

// Guards Timers, Queue, QuitPosted and QuitCode. Do not call anything that takes OSI_ModelLock
// while holding it: NextMessage and OSI_ResetWindows take the two in the other order, and the
// threads could deadlock.
std::mutex QueueLock;
struct OSI_Timer {
    OS_HWND wnd;
    uintptr_t id;
    u32 period, due;
};
std::vector<OSI_Timer> Timers;  // under QueueLock
std::deque<OS_MSG> Queue;
// A flag and not an entry in Queue, so WM_QUIT comes out after the posted messages. Two
// OS_PostQuitMessage calls before it is fetched give one WM_QUIT with the later code.
bool QuitPosted = false;
int QuitCode = 0;

// Folds A to Z only; other bytes, double-byte characters included, must match exactly. The loop
// stops at the shorter string's end, so the last test tells "EDIT" from "EDITS". Neither argument
// may be null.
bool CaseEqual(const char* a, const char* b) {
    for (; *a && *b; a++, b++) {
        unsigned char x = (unsigned char)*a, y = (unsigned char)*b;
        if (x >= 'A' && x <= 'Z') x += 32;
        if (y >= 'A' && y <= 'Z') y += 32;
        if (x != y) return false;
    }
    return *a == *b;
}

// Call with OSI_ModelLock held. The pointer goes into the Classes vector, so a later registration
// can make it dangle: copy what is needed before letting go of the lock.
const ClassRec* FindClass(const char* name) {
    for (const ClassRec& c : Classes)
        if (CaseEqual(c.name.c_str(), name)) return &c;
    return nullptr;
}

// Called after a change to the model: the new generation number marks that something differs, and
// the back end is woken.
void Changed() {
    OSI_ModelGeneration++;
    OSB_Wake();
}

// Returns the procedure by value so that the caller can run it with the lock released. A window
// that is gone, or marked destroyed, gives null, and callers then skip the call.
OS_WNDPROC ProcOf(OS_HWND wnd) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OSI_Window* w = OSI_GetWindow(wnd);
    return w ? w->proc : nullptr;
}

// True for the window itself too. Each step goes to the parent or, without one, to the owner, so a
// control in a dialog counts as inside the dialog's owner. The limit of 64 steps ends the walk if
// the links ever form a ring.
bool IsDescendantOrOwned(OS_HWND wnd, OS_HWND ancestor) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    for (int guard = 0; wnd && guard < 64; guard++) {
        if (wnd == ancestor) return true;
        OSI_Window* w = OSI_GetWindow(wnd);
        if (!w) return false;
        wnd = w->parent ? w->parent : w->owner;
    }
    return false;
}

}  // namespace

// ---- lookups ---------------------------------------------------------------------------

OSI_Window* OSI_GetWindow(OS_HWND wnd) {
    // Call with OSI_ModelLock held and use the pointer only while holding it. Windows marked
    // destroyed are hidden although their entry is still in the map, which is their state between
    // their WM_DESTROY and the final erase in OS_DestroyWindow.
    auto it = OSI_Windows.find(wnd);
    if (it == OSI_Windows.end() || it->second.destroyed) return nullptr;
    return &it->second;
}

OSI_Menu* OSI_GetMenu(OS_HMENU menu) {
    auto it = OSI_Menus.find(menu);
    return it == OSI_Menus.end() ? nullptr : &it->second;
}

// Widths of the border parts around the client area. A framed top-level window with caption and
// menu gets OSI_FRAME on the left, right and bottom, and OSI_FRAME + OSI_CAPTION + OSI_MENU on
// top. Controls and plain children get zeros, so their client area is their whole rectangle.
void OSI_ClientInsets(const OSI_Window& w, i32* left, i32* top, i32* right, i32* bottom) {
    i32 l = 0, t = 0, r = 0, b = 0;
    if (w.kind == OSI_WK_TOPLEVEL || w.kind == OSI_WK_DIALOG) {
        // Any bit of WS_CAPTION is enough for a frame, while the caption test below wants all of
        // its bits. A window with only a border thus gets a frame without a caption's height.
        bool framed = (w.style & WS_CAPTION) || (w.style & WS_BORDER) || (w.style & WS_DLGFRAME) ||
                      (w.style & DS_MODALFRAME);
        if (w.kind == OSI_WK_DIALOG && (w.style & WS_CHILD)) framed = false;
        if (framed) l = t = r = b = OSI_FRAME;
        if ((w.style & WS_CAPTION) == WS_CAPTION && !(w.style & WS_CHILD)) t += OSI_CAPTION;
        if (w.menu) t += OSI_MENU;
    }
    *left = l;
    *top = t;
    *right = r;
    *bottom = b;
}

// Call with OSI_ModelLock held. A child's rect is relative to its parent's client area, so the
// parents' origins are added by recursion: a control at left 10 in a client area that starts at
// screen x 100 gives 110. A top-level rect is in screen coordinates already.
OS_RECT OSI_ClientRectScreen(const OSI_Window& w) {
    i32 l, t, r, b;
    OSI_ClientInsets(w, &l, &t, &r, &b);
    OS_RECT rc{w.rect.left + l, w.rect.top + t, w.rect.right - r, w.rect.bottom - b};
    if (w.kind == OSI_WK_CONTROL || w.kind == OSI_WK_CHILD || (w.style & WS_CHILD)) {
        // Children: offset by the parent's client origin.
        OSI_Window* p = OSI_GetWindow(w.parent);
        if (p) {
            OS_RECT pc = OSI_ClientRectScreen(*p);
            rc.left += pc.left;
            rc.right += pc.left;
            rc.top += pc.top;
            rc.bottom += pc.top;
        }
    }
    return rc;
}

// Climbs through parents and owners, so a control in an owned dialog leads to the top-level window
// behind the dialog. A chain that ends without a top-level window returns its last window, such as
// a dialog without an owner. A missing link gives 0.
OS_HWND OSI_TopLevelOf(OS_HWND wnd) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    for (int guard = 0; guard < 64; guard++) {
        OSI_Window* w = OSI_GetWindow(wnd);
        if (!w) return 0;
        if (w->kind == OSI_WK_TOPLEVEL) return wnd;
        OS_HWND up = w->parent ? w->parent : w->owner;
        if (!up) return wnd;
        wnd = up;
    }
    return 0;
}

// Climbs through parents only and stops at an owned window: for a control in a dialog this is the
// dialog, where OSI_TopLevelOf would go on to the dialog's owner. Alt+F4 in OS_DefWindowProc
// depends on that difference.
OS_HWND OSI_RootOf(OS_HWND wnd) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    for (int guard = 0; guard < 64; guard++) {
        OSI_Window* w = OSI_GetWindow(wnd);
        if (!w) return 0;
        if (!w->parent) return wnd;
        wnd = w->parent;
    }
    return 0;
}

// Gives 0 once the first top-level window is destroyed; a top-level window created later does not
// take its place until OSI_ResetWindows clears MainWindow.
OS_HWND OSI_MainWindow(void) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    if (MainWindow && OSI_GetWindow(MainWindow)) return MainWindow;
    return 0;
}

// Drops everything without running a window procedure: no WM_DESTROY or WM_KILLFOCUS is sent. The
// handle counters go on, so handles from before the reset stay invalid.
void OSI_ResetWindows(void) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OSI_Windows.clear();
    OSI_Menus.clear();
    Classes.clear();
    LastFocus.clear();
    MainWindow = 0;
    OSI_Focus = 0;
    OSI_CurrentCursor = 0;
    OSI_CursorCounter = 0;
    for (auto& k : OSI_KeyStates) k = 0;
    OSI_ResetInput();
    std::lock_guard<std::mutex> q(QueueLock);
    Queue.clear();
    Timers.clear();
    QuitPosted = false;
    QuitCode = 0;
}

// ---- classes and windows -----------------------------------------------------------------

int OS_RegisterClass(const OS_WNDCLASS* wc) {
    if (!wc || !wc->proc || !wc->className) return 0;
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    // Names are compared without regard to ASCII case, so "Main" after "MAIN" is a duplicate. The
    // first registration stays as it is and the second call returns 0.
    if (FindClass(wc->className)) return 0;
    ClassRec c;
    c.name = wc->className;
    c.proc = wc->proc;
    c.icon = wc->icon;
    c.cursor = wc->cursor;
    c.menuName = wc->menuName ? wc->menuName : "";
    Classes.push_back(c);
    return 1;
}

// Copies the prototype into the map under a fresh handle and sends nothing; WM_CREATE is the
// caller's business. The visible and enabled flags are derived from the style, overriding whatever
// the prototype held in them.
OS_HWND OSI_NewWindow(const OSI_Window& proto) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OS_HWND h = NextWindow++;
    OSI_Window& w = OSI_Windows[h];
    w = proto;
    w.handle = h;
    w.visible = (proto.style & WS_VISIBLE) != 0;
    w.enabled = (proto.style & WS_DISABLED) == 0;
    return h;
}

// Fills a prototype, enters it in the model, then sends the creation messages with the lock
// released. An unknown class name returns 0 before anything is entered. The result of WM_CREATE is
// not looked at, so a procedure cannot refuse the window through it.
OS_HWND OS_CreateWindowEx(u32 exStyle, const char* className, const char* caption, u32 style, i32 x, i32 y,
                          i32 width, i32 height, OS_HWND parent, u32 menuOrId, void* param) {
    OSI_Window proto;
    proto.exStyle = exStyle;
    proto.style = style;
    proto.text = caption ? caption : "";
    proto.className = className ? className : "";
    proto.createParam = (OS_LPARAM)param;
    OS_HMENU classMenu = 0;
    // The three built-in names are tested before the registered classes, so a program's own class
    // called "edit" would not be used here.
    if (className && (CaseEqual(className, "EDIT") || CaseEqual(className, "BUTTON") || CaseEqual(className, "STATIC"))) {
        proto.kind = OSI_WK_CONTROL;
        proto.ctrlKind = CaseEqual(className, "EDIT") ? OS_CTRL_EDIT
                         : CaseEqual(className, "BUTTON") ? OS_CTRL_BUTTON
                                                          : OS_CTRL_STATIC;
        // builtinProc keeps the first procedure, so that OS_SetWindowLong with GWL_WNDPROC and 0
        // can undo a replacement.
        proto.proc = proto.builtinProc = OSI_ControlProc;
        proto.parent = parent;
        proto.id = menuOrId;
    } else {
        std::string menuName;
        {
            std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
            const ClassRec* c = className ? FindClass(className) : nullptr;
            if (!c) {
                OS_SetLastError(ERROR_INVALID_PARAMETER);
                return 0;
            }
            proto.proc = proto.builtinProc = c->proc;
            proto.icon = c->icon;
            // Copied out because c may not be used after the lock is released, and the menu is
            // loaded later.
            menuName = c->menuName;
        }
        if (style & WS_CHILD) {
            proto.kind = OSI_WK_CHILD;
            proto.parent = parent;
            proto.id = menuOrId;
        } else {
            proto.kind = OSI_WK_TOPLEVEL;
            // For a window without WS_CHILD the parent argument is the owner, and menuOrId is a
            // menu handle instead of a control id. A menu given here wins over the one named by
            // the class.
            proto.owner = parent;
            if (menuOrId)
                classMenu = menuOrId;
            else if (!menuName.empty())
                classMenu = OS_LoadMenu(menuName.c_str());
            proto.menu = classMenu;
        }
    }
    // A position of 0x80000000 becomes 0. The same value as a width or height is negative, and the
    // rectangle below turns negative sizes into 0, so right and bottom never lie before left and
    // top.
    if (x == (i32)0x80000000) x = 0;
    if (y == (i32)0x80000000) y = 0;
    proto.rect = OS_RECT{x, y, x + (width > 0 ? width : 0), y + (height > 0 ? height : 0)};
    OS_HWND h = OSI_NewWindow(proto);
    {
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        OSI_Window* w = OSI_GetWindow(h);
        if (w->kind == OSI_WK_TOPLEVEL) {
            // Each top-level window gets a system menu of its own, so greying or deleting an item
            // in one window's menu leaves the others alone.
            OSI_Menu m;
            m.system = true;
            for (u32 id : {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE}) {
                OSI_MenuItem it;
                it.id = id;
                m.items.push_back(it);
            }
            OS_HMENU mh = NextMenu++;
            m.handle = mh;
            OSI_Menus[mh] = m;
            w->systemMenu = mh;
            if (!MainWindow) MainWindow = h;
        }
        // Makes NextMessage hand out a WM_PAINT for the window once the queue is empty.
        if (w->visible) w->needsPaint = true;
    }
    OSI_Log("CreateWindow(%s)", className ? className : "");
    // Sent after the window is in the model, so the procedure can already use the handle. lParam
    // of WM_CREATE is the caller's param itself, not a pointer to a structure around it.
    OS_SendMessage(h, WM_GETMINMAXINFO, 0, 0);
    OS_SendMessage(h, WM_CREATE, 0, (OS_LPARAM)param);
    // The style is read again because the WM_CREATE handler may have changed it or destroyed the
    // window, in which case it reads as 0. The new window takes the focus only if no window has it
    // and it is not a child.
    if (OS_GetWindowLong(h, GWL_STYLE) & WS_VISIBLE) {
        if (!OSI_Focus && (style & WS_CHILD) == 0) OS_SetFocus(h);
    }
    Changed();
    return h;
}

int OS_IsWindow(OS_HWND wnd) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    return OSI_GetWindow(wnd) ? 1 : 0;
}

// Destroys the window with all it holds and owns. The steps are: collect the handles, take the
// focus out, send each WM_DESTROY, erase the entries, then pass the focus on. The procedures run
// without the lock, so each later step looks its window up again.
int OS_DestroyWindow(OS_HWND wnd) {
    std::vector<OS_HWND> doomed;
    {
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        if (!OSI_GetWindow(wnd)) return 0;
        // The window first, then what it holds and owns, deepest last.
        doomed.push_back(wnd);
        // The list grows while it is walked, which reaches every level: if 0x100 owns dialog 0x101
        // and that holds control 0x102, it ends as 0x100, 0x101, 0x102. The search of the list
        // keeps a window from entering twice, and lets the walk end.
        for (size_t i = 0; i < doomed.size(); i++)
            for (auto& [h, w] : OSI_Windows)
                if (!w.destroyed && (w.parent == doomed[i] || w.owner == doomed[i]) &&
                    std::find(doomed.begin(), doomed.end(), h) == doomed.end())
                    doomed.push_back(h);
    }
    OSI_Log("DestroyWindow(%u)", wnd);
    OSI_MenuKeyEnd(wnd);
    OS_HWND focus = OSI_Focus;
    bool focusInside = std::find(doomed.begin(), doomed.end(), focus) != doomed.end();
    OS_HWND heir = 0;
    if (focusInside) {
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        OSI_Window* w = OSI_GetWindow(wnd);
        // The owner comes first, else the parent of a control or child. A top-level window without
        // an owner leaves no heir.
        heir = w ? (w->owner ? w->owner : (w->kind == OSI_WK_CONTROL || w->kind == OSI_WK_CHILD ? w->parent : 0)) : 0;
        if (std::find(doomed.begin(), doomed.end(), heir) != doomed.end()) heir = 0;
        // Cleared before WM_KILLFOCUS is sent, so a handler that asks for the focus no longer
        // finds the window that is going.
        OSI_Focus = 0;
    }
    if (focusInside) {
        OS_WNDPROC p = ProcOf(focus);
        if (p) p(focus, WM_KILLFOCUS, (OS_WPARAM)heir, 0);
    }
    // A parent gets WM_DESTROY while its children still exist and can be read. Each window is
    // marked right after its own WM_DESTROY, so later messages to it find no procedure, but the
    // entries stay until all have been told.
    for (OS_HWND h : doomed) {
        OS_WNDPROC p = ProcOf(h);
        if (p) p(h, WM_DESTROY, 0, 0);
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        OSI_Window* w = OSI_GetWindow(h);
        if (w) w->destroyed = true;
    }
    {
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        for (OS_HWND h : doomed) {
            OSI_Windows.erase(h);
            LastFocus.erase(h);
        }
    }
    // The heir is checked again, since the handlers above may have destroyed or disabled it. A
    // disabled heir does not get the focus, and then no window has it.
    if (heir) {
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        OSI_Window* w = OSI_GetWindow(heir);
        if (!w || !w->enabled) heir = 0;
    }
    if (heir) OS_SetFocus(heir);
    Changed();
    return 1;
}

// Sends WM_SIZE with the client size, not the outer one. The size is read under the lock and the
// message sent after it is released; a window that is gone gets nothing.
static void SendSize(OS_HWND wnd, u32 type) {
    i32 cw = 0, ch = 0;
    {
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        OSI_Window* w = OSI_GetWindow(wnd);
        if (!w) return;
        OS_RECT rc = OSI_ClientRectScreen(*w);
        cw = rc.right - rc.left;
        ch = rc.bottom - rc.top;
    }
    OS_SendMessage(wnd, WM_SIZE, type, OS_MAKELPARAM(cw, ch));
}

// Focus leaves a top-level window and everything in it (minimised, hidden).
// WM_KILLFOCUS names the window's owner, which the window system activates
// next (as when the window is destroyed).
static void DropFocusFrom(OS_HWND top) {
    // Does nothing when the focus is elsewhere. Otherwise the focused window is remembered under
    // the top-level handle, so that showing or restoring the window can give the focus back to the
    // same control.
    OS_HWND focus = OSI_Focus;
    if (focus && IsDescendantOrOwned(focus, top)) {
        OS_HWND heir = 0;
        {
            std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
            LastFocus[top] = focus;
            OSI_Window* w = OSI_GetWindow(top);
            heir = w ? w->owner : 0;
        }
        OSI_Focus = 0;
        OS_SendMessage(focus, WM_KILLFOCUS, (OS_WPARAM)heir, 0);
    }
}

// The control of a dialog that takes the focus when the dialog is shown.
static OS_HWND FirstFocusable(OS_HWND dlg) {
    // Looks at direct children only, and the map is ordered by handle. Handles count up, so the
    // first match is the control created first. Returns 0 when nothing qualifies, and the dialog
    // then takes the focus itself.
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    for (auto& [h, w] : OSI_Windows)
        if (!w.destroyed && w.parent == dlg && w.kind == OSI_WK_CONTROL && w.enabled && w.visible &&
            w.ctrlKind != OS_CTRL_STATIC && w.ctrlKind != OS_CTRL_GROUPBOX && w.ctrlKind != OS_CTRL_PICTURE)
            return h;
    return 0;
}

// Returns whether the window was visible before, not whether the call worked. The earlier state is
// read once at the start and decides which messages go out, even after the flags have been
// changed.
int OS_ShowWindow(OS_HWND wnd, int cmd) {
    bool wasVisible, wasMin, wasMax;
    OSI_WindowKind kind;
    {
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        OSI_Window* w = OSI_GetWindow(wnd);
        if (!w) return 0;
        wasVisible = w->visible;
        wasMin = w->minimized;
        wasMax = w->maximized;
        kind = w->kind;
    }
    OSI_Log("ShowWindow(%u,%d)", wnd, cmd);
    // Looks the window up on each call, because a message sent between may have destroyed it.
    // WS_VISIBLE in the style is kept in step with the visible flag, as programs read it through
    // OS_GetWindowLong.
    auto set = [&](bool visible, bool minimized, bool maximized) {
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        OSI_Window* w = OSI_GetWindow(wnd);
        if (!w) return;
        w->visible = visible;
        w->minimized = minimized;
        w->maximized = maximized;
        if (visible) w->style |= WS_VISIBLE;
        else w->style &= ~WS_VISIBLE;
        if (visible && !wasVisible) w->needsPaint = true;
    };
    if (cmd == SW_HIDE || cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED) OSI_MenuKeyEnd(wnd);
    switch (cmd) {
        case SW_HIDE:
            set(false, wasMin, wasMax);
            // Hiding a control leaves the focus where it is; other kinds give it up along with
            // everything inside them.
            if (kind != OSI_WK_CONTROL) DropFocusFrom(wnd);
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
            set(true, true, false);
            // Minimising a window that is minimised already sends no second WM_SIZE and does not
            // touch the remembered focus.
            if (!wasMin) {
                SendSize(wnd, SIZE_MINIMIZED);
                DropFocusFrom(wnd);
            }
            break;
        case SW_MAXIMIZE:
            OS_SendMessage(wnd, WM_GETMINMAXINFO, 0, 0);
            set(true, false, true);
            SendSize(wnd, SIZE_MAXIMIZED);
            break;
        default:  // SW_SHOWNORMAL, SW_SHOW, SW_RESTORE, SW_SHOWDEFAULT
            // SW_SHOW keeps a minimised or maximised window as it is. The other commands that land
            // here make it a normal one, and only a window that really was minimised or maximised
            // then gets SIZE_RESTORED.
            if (cmd == SW_SHOW)
                set(true, wasMin, wasMax);
            else
                set(true, false, false);
            if ((wasMin || wasMax) && cmd != SW_SHOW) SendSize(wnd, SIZE_RESTORED);
            break;
    }
    // A window that appears takes the focus the way an activated window does.
    if (cmd != SW_HIDE && cmd != SW_MINIMIZE && cmd != SW_SHOWMINIMIZED) {
        OS_HWND focus = OSI_Focus;
        if (kind == OSI_WK_DIALOG) {
            // A focus already inside the dialog is kept, for instance one that the program set
            // before showing it.
            if (!focus || !IsDescendantOrOwned(focus, wnd)) {
                OS_HWND first = FirstFocusable(wnd);
                OS_SetFocus(first ? first : wnd);
            }
        } else if (kind == OSI_WK_TOPLEVEL && (!focus || wasMin)) {
            OS_HWND restore = 0;
            {
                std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
                auto it = LastFocus.find(wnd);
                if (it != LastFocus.end() && OSI_GetWindow(it->second)) restore = it->second;
            }
            // Only fills an empty focus: a window restored while another one has the focus does
            // not take it away.
            if (!focus) OS_SetFocus(restore ? restore : wnd);
        }
    }
    Changed();
    return wasVisible ? 1 : 0;
}

int OS_UpdateWindow(OS_HWND wnd) {
    if (!OS_IsWindow(wnd)) return 0;
    OSB_DrawNow();  // a change the program made shows before it goes on
    return 1;
}

int OS_IsWindowVisible(OS_HWND wnd) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OSI_Window* w = OSI_GetWindow(wnd);
    return w && w->visible ? 1 : 0;
}

int OS_IsIconic(OS_HWND wnd) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OSI_Window* w = OSI_GetWindow(wnd);
    return w && w->minimized ? 1 : 0;
}

int OS_IsZoomed(OS_HWND wnd) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OSI_Window* w = OSI_GetWindow(wnd);
    return w && w->maximized ? 1 : 0;
}

// Returns 1 if the window was disabled before the call. The flag and WS_DISABLED change together,
// and any WM_KILLFOCUS goes out before WM_ENABLE.
int OS_EnableWindow(OS_HWND wnd, int enable) {
    bool was;
    {
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        OSI_Window* w = OSI_GetWindow(wnd);
        if (!w) return 0;
        was = !w->enabled;
        w->enabled = enable != 0;
        if (enable) w->style &= ~WS_DISABLED;
        else w->style |= WS_DISABLED;
    }
    OSI_Log("EnableWindow(%u,%d)", wnd, enable ? 1 : 0);
    if (!enable) OSI_MenuKeyEnd(wnd);
    if (!enable) {
        // A disabled window gives up the focus (its dialogs keep theirs).
        OS_HWND focus = OSI_Focus;
        if (focus == wnd) {
            OSI_Focus = 0;
            OS_SendMessage(focus, WM_KILLFOCUS, 0, 0);
        }
    }
    OS_SendMessage(wnd, WM_ENABLE, enable ? 1 : 0, 0);
    Changed();
    return was ? 1 : 0;
}

int OS_IsWindowEnabled(OS_HWND wnd) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OSI_Window* w = OSI_GetWindow(wnd);
    return w && w->enabled ? 1 : 0;
}

int OS_SetWindowText(OS_HWND wnd, const char* text) {
    OSI_WindowKind kind;
    {
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        OSI_Window* w = OSI_GetWindow(wnd);
        if (!w) return 0;
        kind = w->kind;
        // Other windows are changed directly. For a control the text is left alone here, so that
        // its procedure sees the change happen and can react to it.
        if (kind != OSI_WK_CONTROL) w->text = text ? text : "";
    }
    // Controls take their text through their procedure (EN_CHANGE for edits).
    if (kind == OSI_WK_CONTROL) OS_SendMessage(wnd, WM_SETTEXT, 0, (OS_LPARAM)(text ? text : ""));
    Changed();
    return 1;
}

int OS_GetWindowText(OS_HWND wnd, char* buf, int size) {
    if (!buf || size <= 0) return 0;
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OSI_Window* w = OSI_GetWindow(wnd);
    if (!w) {
        buf[0] = 0;
        return 0;
    }
    // size includes the closing zero: with size 5, "abcdef" gives "abcd" and returns 4. Lengths
    // are in bytes, not characters.
    int n = (int)w->text.size();
    if (n > size - 1) n = size - 1;
    memcpy(buf, w->text.data(), (size_t)n);
    buf[n] = 0;
    return n;
}

int OS_GetWindowTextLength(OS_HWND wnd) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OSI_Window* w = OSI_GetWindow(wnd);
    return w ? (int)w->text.size() : 0;
}

// Stacking order is not modelled, so the second handle is ignored. The new rectangle is worked out
// from the one read at the start and stored in one step; WM_MOVE and WM_SIZE follow, after the
// lock is released.
int OS_SetWindowPos(OS_HWND wnd, OS_HWND, i32 x, i32 y, i32 cx, i32 cy, u32 flags) {
    OS_RECT old;
    bool top;
    {
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        OSI_Window* w = OSI_GetWindow(wnd);
        if (!w) return 0;
        old = w->rect;
        top = w->kind == OSI_WK_TOPLEVEL;
    }
    OSI_Log("SetWindowPos(%u,%d,%d,%d,%d)", wnd, x, y, cx, cy);
    bool sizing = !(flags & SWP_NOSIZE) && (cx != old.right - old.left || cy != old.bottom - old.top);
    if (top && !(flags & SWP_NOSIZE)) OS_SendMessage(wnd, WM_GETMINMAXINFO, 0, 0);
    OS_RECT rc = old;
    // The move comes first, so that the sizing below measures from the new corner. Left 10 and
    // right 110 moved to x 50 become 50 and 150; with a width of 80 as well, right is then 130.
    if (!(flags & SWP_NOMOVE)) {
        rc.right = x + (rc.right - rc.left);
        rc.bottom = y + (rc.bottom - rc.top);
        rc.left = x;
        rc.top = y;
    }
    if (!(flags & SWP_NOSIZE)) {
        rc.right = rc.left + (cx > 0 ? cx : 0);
        rc.bottom = rc.top + (cy > 0 ? cy : 0);
    }
    bool minimized;
    {
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        OSI_Window* w = OSI_GetWindow(wnd);
        // WM_GETMINMAXINFO ran the window's procedure, which may have destroyed the window.
        if (!w) return 0;
        w->rect = rc;
        minimized = w->minimized;
    }
    // Sent only when the corner really changed, so setting the same position again is silent.
    // WM_SIZE is likewise kept for a changed size or SWP_FRAMECHANGED, and is not sent while the
    // window is minimised.
    if (rc.left != old.left || rc.top != old.top) OS_SendMessage(wnd, WM_MOVE, 0, OS_MAKELPARAM(rc.left, rc.top));
    if ((sizing || (flags & SWP_FRAMECHANGED)) && !minimized) SendSize(wnd, SIZE_RESTORED);
    if (flags & SWP_SHOWWINDOW) OS_ShowWindow(wnd, SW_SHOW);
    Changed();
    return 1;
}

int OS_MoveWindow(OS_HWND wnd, i32 x, i32 y, i32 width, i32 height, int) {
    return OS_SetWindowPos(wnd, 0, x, y, width, height, SWP_NOZORDER);
}

// Gives screen coordinates for every kind: a child's stored rectangle is relative to its parent's
// client area and is shifted here. The desktop handle has no entry in the model and is answered
// from the screen size.
int OS_GetWindowRect(OS_HWND wnd, OS_RECT* rect) {
    if (!rect) return 0;
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    if (wnd == OS_GetDesktopWindow()) {
        i32 w, h;
        OSB_ScreenSize(&w, &h);
        *rect = OS_RECT{0, 0, w, h};
        return 1;
    }
    OSI_Window* w = OSI_GetWindow(wnd);
    if (!w) return 0;
    if (w->kind == OSI_WK_CONTROL || w->kind == OSI_WK_CHILD || (w->style & WS_CHILD)) {
        OS_RECT pc{0, 0, 0, 0};
        if (OSI_Window* p = OSI_GetWindow(w->parent)) pc = OSI_ClientRectScreen(*p);
        *rect = OS_RECT{w->rect.left + pc.left, w->rect.top + pc.top, w->rect.right + pc.left, w->rect.bottom + pc.top};
    } else {
        *rect = w->rect;
    }
    return 1;
}

// The client area in its own coordinates: left and top are 0, so right and bottom are its width
// and height.
int OS_GetClientRect(OS_HWND wnd, OS_RECT* rect) {
    if (!rect) return 0;
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OSI_Window* w = OSI_GetWindow(wnd);
    if (!w) return 0;
    OS_RECT rc = OSI_ClientRectScreen(*w);
    *rect = OS_RECT{0, 0, rc.right - rc.left, rc.bottom - rc.top};
    return 1;
}

// Grows a client rectangle to the outer one with the insets OSI_ClientRectScreen takes off, by
// asking for those of a temporary top-level window. WS_CHILD is removed because it would suppress
// the caption. The menu value only has to be nonzero and names no real menu.
int OS_AdjustWindowRect(OS_RECT* rect, u32 style, int menu) {
    if (!rect) return 0;
    OSI_Window w;
    w.kind = OSI_WK_TOPLEVEL;
    w.style = style & ~WS_CHILD;
    w.menu = menu ? 1 : 0;
    i32 l, t, r, b;
    OSI_ClientInsets(w, &l, &t, &r, &b);
    rect->left -= l;
    rect->top -= t;
    rect->right += r;
    rect->bottom += b;
    return 1;
}

// Subtracts the screen position of the client area's corner: with the corner at (100, 80), screen
// point (130, 95) becomes (30, 15). OS_ClientToScreen adds the same corner back. An unknown window
// leaves the point unchanged.
int OS_ScreenToClient(OS_HWND wnd, OS_POINT* pt) {
    if (!pt) return 0;
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OSI_Window* w = OSI_GetWindow(wnd);
    if (!w) return 0;
    OS_RECT rc = OSI_ClientRectScreen(*w);
    pt->x -= rc.left;
    pt->y -= rc.top;
    return 1;
}

int OS_ClientToScreen(OS_HWND wnd, OS_POINT* pt) {
    if (!pt) return 0;
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OSI_Window* w = OSI_GetWindow(wnd);
    if (!w) return 0;
    OS_RECT rc = OSI_ClientRectScreen(*w);
    pt->x += rc.left;
    pt->y += rc.top;
    return 1;
}

intptr_t OS_GetWindowLong(OS_HWND wnd, int index) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OSI_Window* w = OSI_GetWindow(wnd);
    if (!w) return 0;
    switch (index) {
        case GWL_WNDPROC: return (intptr_t)w->proc;
        case GWL_ID: return (intptr_t)w->id;
        case GWL_STYLE: return (intptr_t)w->style;
        case GWL_EXSTYLE: return (intptr_t)w->exStyle;
        case GWL_USERDATA: return w->userData;
        default: return 0;
    }
}

// Returns the old value, and 0 also for an unknown window or index, so 0 alone does not tell
// failure. The procedure, id and user data return early; only the two style words reach the log
// and Changed.
intptr_t OS_SetWindowLong(OS_HWND wnd, int index, intptr_t value) {
    intptr_t old = 0;
    {
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        OSI_Window* w = OSI_GetWindow(wnd);
        if (!w) return 0;
        switch (index) {
            case GWL_WNDPROC:
                old = (intptr_t)w->proc;
                // Zero puts back the procedure the window was created with.
                w->proc = value ? (OS_WNDPROC)value : w->builtinProc;
                return old;
            case GWL_ID:
                old = (intptr_t)w->id;
                w->id = (u32)value;
                return old;
            case GWL_STYLE:
                old = (intptr_t)w->style;
                w->style = (u32)value;
                // For a top-level window the style also decides visibility; other kinds keep their
                // flag until OS_ShowWindow. No message is sent and the focus does not move, unlike
                // in OS_ShowWindow and OS_EnableWindow.
                if (w->kind == OSI_WK_TOPLEVEL) w->visible = (w->style & WS_VISIBLE) != 0;
                // A style without WS_MAXIMIZE makes the window a normal one
                // again (leaving full screen): the next maximise is a change.
                if (!(w->style & WS_MAXIMIZE)) w->maximized = false;
                w->enabled = (w->style & WS_DISABLED) == 0;
                break;
            case GWL_EXSTYLE:
                old = (intptr_t)w->exStyle;
                w->exStyle = (u32)value;
                break;
            case GWL_USERDATA:
                old = w->userData;
                w->userData = value;
                return old;
            default: return 0;
        }
    }
    OSI_Log("SetWindowLong(%u,%d,%08x)", wnd, index, (u32)value);
    Changed();
    return old;
}

// Falls back to the owner, so a dialog that has no parent reports the window that owns it.
OS_HWND OS_GetParent(OS_HWND wnd) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OSI_Window* w = OSI_GetWindow(wnd);
    return w ? (w->parent ? w->parent : w->owner) : 0;
}

// A fixed handle below the first window handle, so no window can share it. OS_GetWindowRect treats
// it specially; other lookups do not find it.
OS_HWND OS_GetDesktopWindow(void) { return 1; }

OS_HWND OS_FindWindow(const char*, const char*) { return 0; }

// Reports success without calling the callback, as OS_FindWindow reports that nothing was found:
// other programs' windows are not in this model.
int OS_EnumWindows(OS_WNDENUMPROC, OS_LPARAM) { return 1; }

int OS_GetWindowPlacement(OS_HWND wnd, OS_WINDOWPLACEMENT* wp) {
    if (!wp) return 0;
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OSI_Window* w = OSI_GetWindow(wnd);
    if (!w) return 0;
    wp->flags = 0;
    // Minimised is tested first, so a window with both flags reports as minimised.
    wp->showCmd = w->minimized ? SW_SHOWMINIMIZED : w->maximized ? SW_MAXIMIZE : SW_SHOWNORMAL;
    wp->minPosition = OS_POINT{-1, -1};
    wp->maxPosition = OS_POINT{-1, -1};
    wp->normalPosition = w->rect;
    return 1;
}

// Applies the position and size of normalPosition; the other fields, showCmd among them, are not
// read.
int OS_SetWindowPlacement(OS_HWND wnd, const OS_WINDOWPLACEMENT* wp) {
    if (!wp) return 0;
    const OS_RECT& r = wp->normalPosition;
    return OS_SetWindowPos(wnd, 0, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER);
}

// Returns the window that had the focus. An unknown handle, or the window that has it already,
// changes nothing and sends nothing; 0 takes the focus away from all. Whether the window is
// enabled is not tested here, so callers that care ask first.
OS_HWND OS_SetFocus(OS_HWND wnd) {
    OS_HWND old = OSI_Focus;
    if (wnd) {
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        if (!OSI_GetWindow(wnd)) return old;
    }
    if (old == wnd) return old;
    OSI_Log("SetFocus(%u)", wnd);
    OSI_MenuKeyEnd(0);  // the focus moves: the menu bar gives the keyboard back
    // Set before the messages go out, so both handlers already see the new focus when they ask for
    // it.
    OSI_Focus = wnd;
    // Edits send EN_KILLFOCUS and EN_SETFOCUS from these (their procedure).
    if (old) OS_SendMessage(old, WM_KILLFOCUS, (OS_WPARAM)wnd, 0);
    if (wnd) OS_SendMessage(wnd, WM_SETFOCUS, (OS_WPARAM)old, 0);
    Changed();
    return old;
}

OS_HWND OS_GetFocus(void) { return OSI_Focus; }

// The nearest dialog or top-level window around the focus, found through parents only. A focused
// control in a dialog therefore gives the dialog and not its owner. Without a focus there is no
// active window.
OS_HWND OS_GetActiveWindow(void) {
    OS_HWND f = OSI_Focus;
    if (!f) return 0;
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    for (int guard = 0; f && guard < 64; guard++) {
        OSI_Window* w = OSI_GetWindow(f);
        if (!w) return 0;
        if (w->kind == OSI_WK_TOPLEVEL || w->kind == OSI_WK_DIALOG) return f;
        f = w->parent;
    }
    return 0;
}

OS_HWND OS_GetForegroundWindow(void) { return OS_GetActiveWindow(); }

i32 OS_GetSystemMetrics(int index) {
    i32 w, h;
    switch (index) {
        case SM_CXSCREEN: OSB_ScreenSize(&w, &h); return w;
        case SM_CYSCREEN: OSB_ScreenSize(&w, &h); return h;
        case SM_CYCAPTION: return OSI_CAPTION;
        case SM_CXFIXEDFRAME:
        case SM_CYFIXEDFRAME: return OSI_FRAME;
        case SM_CYMENU: return OSI_MENU;
        default: return 0;
    }
}

i16 OS_GetKeyState(int vk) { return (vk >= 0 && vk < 256) ? OSI_KeyStates[vk].load() : 0; }
// The same table serves both calls, so there is no separate state for keys whose messages are
// still waiting in the queue.
i16 OS_GetAsyncKeyState(int vk) { return OS_GetKeyState(vk); }

std::map<OS_HICON, const OS_BinaryResource*> OSI_Icons;

OS_HICON OS_LoadIcon(const char* name) {
    const OS_BinaryResource* r = name ? OSI_FindBinary(name) : nullptr;
    if (!r) return 0;
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    // A resource that was loaded before gives its earlier handle again. New handles are the map's
    // size plus one, which stays unique only as long as entries are not erased.
    for (auto& [h, res] : OSI_Icons)
        if (res == r) return h;
    OS_HICON h = (OS_HICON)OSI_Icons.size() + 1;
    OSI_Icons[h] = r;
    return h;
}

// ---- messages ----------------------------------------------------------------------------

int OS_PostMessage(OS_HWND wnd, u32 msg, OS_WPARAM wParam, OS_LPARAM lParam) {
    // A message to no window (0) is accepted and can be fetched, though OS_DispatchMessage drops
    // it. The window is checked before QueueLock is taken, since the check needs OSI_ModelLock.
    if (wnd && !OS_IsWindow(wnd)) return 0;
    {
        std::lock_guard<std::mutex> g(QueueLock);
        Queue.push_back(OS_MSG{wnd, msg, wParam, lParam, OSB_Time()});
    }
    OSB_Wake();
    return 1;
}

// Runs the procedure at once on the calling thread, past the queue and ahead of anything posted. A
// window that is gone gives 0, which a caller cannot tell from a procedure's own 0.
OS_LRESULT OS_SendMessage(OS_HWND wnd, u32 msg, OS_WPARAM wParam, OS_LPARAM lParam) {
    OS_WNDPROC p = ProcOf(wnd);
    return p ? p(wnd, msg, wParam, lParam) : 0;
}

void OS_PostQuitMessage(int exitCode) {
    OSI_Log("PostQuitMessage(%d)", exitCode);
    std::lock_guard<std::mutex> g(QueueLock);
    QuitPosted = true;
    QuitCode = exitCode;
}

// ---- timers ------------------------------------------------------------------------------
int OS_SetTimer(OS_HWND wnd, uintptr_t id, u32 periodMs) {
    if (!OS_IsWindow(wnd)) return 0;
    u32 now = OSB_Time();
    std::lock_guard<std::mutex> g(QueueLock);
    // Setting a timer that exists restarts it with the new period instead of adding a second one;
    // the same id on another window is a different timer.
    for (OSI_Timer& t : Timers)
        if (t.wnd == wnd && t.id == id) {
            t.period = periodMs;
            t.due = now + periodMs;
            return 1;
        }
    Timers.push_back(OSI_Timer{wnd, id, periodMs, now + periodMs});
    return 1;
}

// WM_TIMER is made when a message is fetched and does not wait in the queue, so a timer killed
// here yields no late message, apart from one that was already fetched.
int OS_KillTimer(OS_HWND wnd, uintptr_t id) {
    std::lock_guard<std::mutex> g(QueueLock);
    for (size_t i = 0; i < Timers.size(); i++)
        if (Timers[i].wnd == wnd && Timers[i].id == id) {
            Timers.erase(Timers.begin() + (long)i);
            return 1;
        }
    return 0;
}

// A due timer's WM_TIMER (one per call); the timers of windows that are gone
// are dropped.
static int NextTimer(OS_MSG* msg, int remove) {
    u32 now = OSB_Time();
    // The windows are looked at without QueueLock (the model lock is never
    // taken inside it).
    std::vector<OS_HWND> gone;
    {
        std::lock_guard<std::mutex> g(QueueLock);
        if (Timers.empty()) return 0;
        // Copies the handles so that the windows can be checked with QueueLock released. What
        // remains in the list after the filtering below are the windows that no longer exist.
        for (const OSI_Timer& t : Timers) gone.push_back(t.wnd);
    }
    gone.erase(std::remove_if(gone.begin(), gone.end(), [](OS_HWND w) { return OS_IsWindow(w) != 0; }), gone.end());
    std::lock_guard<std::mutex> g(QueueLock);
    for (size_t i = 0; i < Timers.size(); i++) {
        OSI_Timer& t = Timers[i];
        if (std::find(gone.begin(), gone.end(), t.wnd) != gone.end()) {
            // The step back makes the loop look at the element that moved into this place. At
            // index 0 the unsigned value wraps, and the loop's i++ brings it back to 0.
            Timers.erase(Timers.begin() + (long)i--);
            continue;
        }
        // The signed difference stays right when the clock wraps: with now 0xFFFFFFFE and due 5 it
        // is -7, so the timer is not due, though now is the larger number.
        if ((i32)(now - t.due) < 0) continue;
        if (msg) *msg = OS_MSG{t.wnd, WM_TIMER, (OS_WPARAM)t.id, 0, now};
        // The next time counts from now, so missed periods are not made up: due 1000, period 100,
        // fetched at 1350 gives one message, and the next is due at 1450. A mere peek leaves the
        // timer due.
        if (remove) t.due = now + t.period;
        return 1;
    }
    return 0;
}

// The next message without waiting: posted messages first, then WM_QUIT, then
// WM_PAINT for a window that needs painting, then a due timer.
static int NextMessage(OS_MSG* msg, int remove) {
    {
        std::lock_guard<std::mutex> g(QueueLock);
        if (!Queue.empty()) {
            if (msg) *msg = Queue.front();
            if (remove) Queue.pop_front();
            return 1;
        }
        if (QuitPosted) {
            if (msg) *msg = OS_MSG{0, WM_QUIT, (OS_WPARAM)QuitCode, 0, OSB_Time()};
            if (remove) QuitPosted = false;
            return 1;
        }
    }
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    // remove has no effect here: the same WM_PAINT comes again until OS_DispatchMessage or
    // OS_DefWindowProc clears needsPaint. Hidden windows are passed over and keep the flag for
    // when they appear.
    for (auto& [h, w] : OSI_Windows)
        if (!w.destroyed && w.needsPaint && w.visible) {
            if (msg) *msg = OS_MSG{h, WM_PAINT, 0, 0, OSB_Time()};
            return 1;
        }
    // Reached with OSI_ModelLock still held, which fits the order of the two locks: NextTimer
    // takes QueueLock inside it, not the reverse.
    return NextTimer(msg, remove);
}

int OS_PeekMessage(OS_MSG* msg, int remove) {
    OSB_Pump();
    OSI_MoviePump();
    return NextMessage(msg, remove);
}

// Loops until a message is there and takes it out. It is fetched into a local first, so msg may be
// null and the kind can still be tested. The result is 0 only for WM_QUIT, which ends a program's
// message loop.
int OS_GetMessage(OS_MSG* msg) {
    OS_MSG m;
    for (;;) {
        OSB_Pump();
        OSI_MoviePump();
        if (NextMessage(&m, 1)) break;
        OSB_WaitEvent(10);
    }
    if (msg) *msg = m;
    return m.message == WM_QUIT ? 0 : 1;
}

int OS_TranslateMessage(const OS_MSG*) { return 0; }

OS_LRESULT OS_DispatchMessage(const OS_MSG* msg) {
    if (!msg || !msg->hwnd) return 0;
    // The click was queued like other input, so the window may have been disabled or destroyed
    // before its turn comes; then the focus stays where it is.
    if (msg->message == OSI_WM_FOCUSCLICK) {
        // A click's focus change, made in the order of the other input.
        if (OS_IsWindowEnabled(msg->hwnd)) OS_SetFocus(msg->hwnd);
        return 0;
    }
    if (OSI_MenuKeyMessage(msg)) return 0;
    OS_LRESULT r = OS_SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    if (msg->message == WM_PAINT) {
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        // Clears the flag even when the procedure handled WM_PAINT itself and never reached
        // OS_DefWindowProc; otherwise NextMessage would return the same paint for ever and due
        // timers would not get their turn. The window is looked up again as its procedure may have
        // destroyed it.
        if (OSI_Window* w = OSI_GetWindow(msg->hwnd)) w->needsPaint = false;
    }
    return r;
}

OS_LRESULT OS_CallWindowProc(OS_WNDPROC proc, OS_HWND wnd, u32 msg, OS_WPARAM wParam, OS_LPARAM lParam) {
    return proc ? proc(wnd, msg, wParam, lParam) : 0;
}

OS_LRESULT OS_DefWindowProc(OS_HWND wnd, u32 msg, OS_WPARAM wParam, OS_LPARAM lParam) {
    switch (msg) {
        case WM_CLOSE: OS_DestroyWindow(wnd); return 0;
        case WM_PAINT: {
            std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
            if (OSI_Window* w = OSI_GetWindow(wnd)) w->needsPaint = false;
            return 0;
        }
        case WM_SETCURSOR: {
            // The parent decides first; then a window of a registered class
            // shows its class cursor (none: the program sets it), a control
            // the arrow or, over an edit's text, the I-beam.
            OS_HWND parent = 0;
            bool edit = false, control = false;
            OS_HCURSOR classCursor = 0;
            {
                std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
                OSI_Window* w = OSI_GetWindow(wnd);
                if (!w) return 0;
                if (w->kind == OSI_WK_CONTROL || w->kind == OSI_WK_CHILD) parent = w->parent;
                // Dialogs count as controls here, so they show the arrow over their client area.
                control = w->kind == OSI_WK_CONTROL || w->kind == OSI_WK_DIALOG;
                edit = w->kind == OSI_WK_CONTROL && w->ctrlKind == OS_CTRL_EDIT;
                if (const ClassRec* c = FindClass(w->className.c_str())) classCursor = c->cursor;
            }
            // A nonzero answer means that the parent has dealt with the cursor, and the child must
            // not replace it. The message is sent with the lock released, because the parent's
            // procedure runs here.
            if (parent && OS_SendMessage(parent, WM_SETCURSOR, wParam, lParam)) return 1;
            if ((i16)OS_LOWORD(lParam) != HTCLIENT) return 0;
            if (control) OS_SetCursor(OS_LoadCursor(edit ? IDC_IBEAM : IDC_ARROW));
            else if (classCursor) OS_SetCursor(classCursor);
            return 1;
        }
        case WM_SYSCOMMAND:
            // A disabled window (the owner of an open dialog) is not closed.
            if ((wParam & 0xFFF0) == SC_CLOSE && OS_IsWindowEnabled(wnd)) OS_SendMessage(wnd, WM_CLOSE, 0, 0);
            // The low four bits are masked off before the comparison, as they are not part of the
            // command: 0xF063 is treated as 0xF060.
            if ((wParam & 0xFFF0) == SC_MINIMIZE) OS_ShowWindow(wnd, SW_MINIMIZE);
            return 0;
        case WM_SYSKEYDOWN:
            // Alt+F4 closes the window the key's control belongs to: in a
            // dialog that is the dialog (a cancel), not its owner.
            if (wParam == VK_F4) OS_PostMessage(OSI_RootOf(wnd), WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        case WM_GETTEXTLENGTH: return OS_GetWindowTextLength(wnd);
        default: return 0;
    }
}

// ---- menus ---------------------------------------------------------------------------------

OS_HMENU OS_LoadMenu(const char* name) {
    // Every call builds a new menu from the template, so two windows that load the same name can
    // change their items independently. An unknown name gives 0.
    const OS_MenuTemplate* t = name ? OSI_FindMenuTemplate(name) : nullptr;
    if (!t) return 0;
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OSI_Menu m;
    for (u32 i = 0; i < t->itemCount; i++) {
        OSI_MenuItem it;
        it.id = t->items[i].id;
        it.text = t->items[i].text ? t->items[i].text : "";
        m.items.push_back(it);
    }
    OS_HMENU h = NextMenu++;
    m.handle = h;
    OSI_Menus[h] = m;
    return h;
}

OS_HMENU OS_GetMenu(OS_HWND wnd) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OSI_Window* w = OSI_GetWindow(wnd);
    return w ? w->menu : 0;
}

int OS_SetMenu(OS_HWND wnd, OS_HMENU menu) {
    {
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        OSI_Window* w = OSI_GetWindow(wnd);
        if (!w) return 0;
        // The previous menu stays in the model and its handle stays valid; it goes only through
        // OS_DestroyMenu. The outer rectangle is kept, so adding or removing a menu changes the
        // client height by OSI_MENU.
        w->menu = menu;
    }
    OSI_MenuKeyEnd(wnd);
    OSI_Log("SetMenu(%u,%u)", wnd, menu);
    Changed();
    return 1;
}

OS_HMENU OS_GetSystemMenu(OS_HWND wnd, int) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OSI_Window* w = OSI_GetWindow(wnd);
    return w ? w->systemMenu : 0;
}

// Call with OSI_ModelLock held. Returns an index, or -1 if there is none. With equal ids the first
// item wins, so the later ones can only be reached with MF_BYPOSITION.
static int FindItem(OSI_Menu* m, u32 idOrPos, u32 flags) {
    if (flags & MF_BYPOSITION) return idOrPos < m->items.size() ? (int)idOrPos : -1;
    for (size_t i = 0; i < m->items.size(); i++)
        if (m->items[i].id == idOrPos) return (int)i;
    return -1;
}

// Returns the item's previous state, or -1 when the menu or item is missing. Flags with neither
// MF_GRAYED nor MF_DISABLED give state 0, which enables the item. Setting the state it already has
// does not count as a change.
int OS_EnableMenuItem(OS_HMENU menu, u32 idOrPos, u32 flags) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OSI_Menu* m = OSI_GetMenu(menu);
    if (!m) return -1;
    int i = FindItem(m, idOrPos, flags);
    if (i < 0) return -1;
    int prev = (int)m->items[(size_t)i].state;
    m->items[(size_t)i].state = flags & (MF_GRAYED | MF_DISABLED);
    if ((u32)prev != m->items[(size_t)i].state) {
        m->generation++;
        Changed();
    }
    return prev;
}

int OS_DeleteMenu(OS_HMENU menu, u32 idOrPos, u32 flags) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OSI_Menu* m = OSI_GetMenu(menu);
    if (!m) return 0;
    int i = FindItem(m, idOrPos, flags);
    if (i < 0) return 0;
    // The items behind it move up one place, so a caller deleting several by position should go
    // from the last to the first.
    m->items.erase(m->items.begin() + i);
    m->generation++;
    Changed();
    return 1;
}

int OS_InsertMenuItem(OS_HMENU menu, u32 idOrPos, int byPosition, const OS_MENUITEMINFO* info) {
    if (!info) return 0;
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OSI_Menu* m = OSI_GetMenu(menu);
    if (!m) return 0;
    // Starts out as the end, which is kept when the position is too large or the id is unknown.
    // With three items, position 1 inserts before the second one and position 7 appends.
    size_t pos = m->items.size();
    if (byPosition) {
        if (idOrPos < pos) pos = idOrPos;
    } else {
        int i = FindItem(m, idOrPos, MF_BYCOMMAND);
        if (i >= 0) pos = (size_t)i;
    }
    OSI_MenuItem it;
    // Only fields named in fMask are read; the others become id 0, an empty text and the enabled
    // state.
    it.id = (info->fMask & MIIM_ID) ? info->wID : 0;
    it.text = ((info->fMask & MIIM_TYPE) && info->dwTypeData) ? info->dwTypeData : "";
    it.state = (info->fMask & MIIM_STATE) ? (info->fState & (MF_GRAYED | MF_DISABLED)) : 0;
    m->items.insert(m->items.begin() + (long)pos, it);
    m->generation++;
    Changed();
    return 1;
}

int OS_GetMenuItemCount(OS_HMENU menu) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OSI_Menu* m = OSI_GetMenu(menu);
    return m ? (int)m->items.size() : -1;
}

int OS_GetMenuItemAt(OS_HMENU menu, u32 pos, u32* id, u32* state, char* text, u32 textSize) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OSI_Menu* m = OSI_GetMenu(menu);
    if (!m || pos >= m->items.size()) return 0;
    const OSI_MenuItem& it = m->items[pos];
    if (id) *id = it.id;
    if (state) *state = it.state;
    if (text && textSize) {
        // textSize includes the closing zero, so at most textSize - 1 bytes are copied. The test
        // above keeps a size of 0 from wrapping round in this subtraction.
        size_t n = it.text.size() < textSize - 1 ? it.text.size() : textSize - 1;
        memcpy(text, it.text.data(), n);
        text[n] = 0;
    }
    return 1;
}

int OS_DrawMenuBar(OS_HWND wnd) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OSI_Window* w = OSI_GetWindow(wnd);
    if (!w) return 0;
    // Records which state of the items has been drawn. Each change to the items raises generation,
    // so the two numbers differ until the next call.
    if (OSI_Menu* m = OSI_GetMenu(w->menu)) m->shownGeneration = m->generation;
    Changed();
    return 1;
}

int OS_DestroyMenu(OS_HMENU menu) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    return OSI_Menus.erase(menu) ? 1 : 0;
}

// ---- pointer --------------------------------------------------------------------------------

std::map<OS_HCURSOR, OSI_Cursor> OSI_Cursors;
// Starts above the small fixed handles that OS_LoadCursor returns for system cursors, so the two
// kinds cannot be confused.
static OS_HCURSOR NextCursor = 0x100;

OS_HCURSOR OS_LoadCursorFromFile(const char* path) {
    OS_HFILE f = OS_CreateFile(path, GENERIC_READ, OPEN_EXISTING);
    if (!f) return 0;
    u32 size = OS_GetFileSize(f);
    std::vector<u8> data;
    // Refuses files over 4 MiB (4 << 20 bytes) before allocating memory for them, as well as a
    // size that could not be read. The file is closed on every path before the data is parsed, and
    // a short read counts as failure.
    bool ok = size != 0xFFFFFFFFu && size <= (4u << 20);
    if (ok) {
        data.resize(size);
        u32 done = 0;
        ok = OS_ReadFile(f, data.data(), size, &done) && done == size;
    }
    OS_CloseFile(f);
    OSI_Cursor c;
    if (!ok || !OSI_ParseCursor(data.data(), data.size(), &c)) return 0;
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OS_HCURSOR h = NextCursor++;
    OSI_Cursors[h] = c;
    return h;
}

OS_HCURSOR OS_LoadCursor(int systemCursor) {
    // System cursors have fixed small handles.
    switch (systemCursor) {
        case IDC_ARROW: return 1;
        case IDC_IBEAM: return 2;
        case IDC_WAIT: return 3;
        default: return 0;
    }
}

OS_HCURSOR OS_SetCursor(OS_HCURSOR cursor) {
    // Swapped in one step, so the value returned is exactly the one replaced. Setting the same
    // cursor again, which a WM_SETCURSOR handler may do on each mouse move, does not wake the back
    // end.
    OS_HCURSOR old = OSI_CurrentCursor.exchange(cursor);
    if (old != cursor) OSB_Wake();
    return old;
}

OS_HCURSOR OS_GetCursor(void) { return OSI_CurrentCursor; }

// A counter, not a switch: each call moves it by one and returns the new value. After two calls
// that hide, two that show are needed to get back to the start.
int OS_ShowCursor(int show) {
    int v = show ? ++OSI_CursorCounter : --OSI_CursorCounter;
    OSB_Wake();
    return v;
}

int OS_GetCursorPos(OS_POINT* pt) {
    if (!pt) return 0;
    pt->x = OSI_PointerX;
    pt->y = OSI_PointerY;
    return 1;
}

OS_RECT OSI_CursorClip{0, 0, 0, 0};
// OSI_CursorClip means something only while this is 1; releasing the pointer clears the flag and
// leaves the old rectangle in place. When clipping starts, the rectangle is written before the
// flag.
std::atomic<int> OSI_CursorClipped{0};

int OS_ClipCursor(const OS_RECT* rect) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    if (rect) {
        OSI_CursorClip = *rect;
        OSI_CursorClipped = 1;
    } else {
        OSI_CursorClipped = 0;
    }
    OSB_Wake();
    return 1;
}

int OS_DestroyCursor(OS_HCURSOR cursor) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    return OSI_Cursors.erase(cursor) ? 1 : 0;
}

// ---- input method ------------------------------------------------------------------------------
// A window's input context is the window itself; 0 once it is detached.

OS_HIMC OS_ImmAssociateContext(OS_HWND wnd, OS_HIMC imc) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OSI_Window* w = OSI_GetWindow(wnd);
    if (!w) return 0;
    // Only whether imc is zero matters for the new state. The value returned can be handed back
    // later to restore the earlier one; detaching also closes the input method, and attaching
    // again does not reopen it.
    OS_HIMC old = w->imeAssociated ? (OS_HIMC)wnd : 0;
    w->imeAssociated = imc != 0;
    if (!imc) w->imeOpen = false;
    Changed();
    return old;
}

OS_HIMC OS_ImmGetContext(OS_HWND wnd) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OSI_Window* w = OSI_GetWindow(wnd);
    return w && w->imeAssociated ? (OS_HIMC)wnd : 0;
}

int OS_ImmSetOpenStatus(OS_HIMC imc, int open) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    // The context handle is the window's handle, so it stops working when that window is
    // destroyed, and both status calls then return 0.
    OSI_Window* w = OSI_GetWindow((OS_HWND)imc);
    if (!w) return 0;
    w->imeOpen = open != 0;
    Changed();  // the real back end turns text input on and off with it
    return 1;
}

int OS_ImmGetOpenStatus(OS_HIMC imc) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    OSI_Window* w = OSI_GetWindow((OS_HWND)imc);
    return w && w->imeOpen ? 1 : 0;
}

int OS_ImmReleaseContext(OS_HWND, OS_HIMC) { return 1; }

// ---- window-manager actions (from the back ends) --------------------------------------------

void OSI_InputWindowState(OS_HWND top, u32 sizeType) {
    {
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        OSI_Window* w = OSI_GetWindow(top);
        if (!w) return;
        // Confirmations of what the program did itself change nothing.
        bool same = sizeType == SIZE_MINIMIZED   ? w->minimized
                    : sizeType == SIZE_MAXIMIZED ? (w->maximized && !w->minimized)
                                                 : (!w->minimized && !w->maximized);
        if (same) return;
        w->minimized = sizeType == SIZE_MINIMIZED;
        w->maximized = sizeType == SIZE_MAXIMIZED;
    }
    // WM_KILLFOCUS is sent at once from here, while the WM_SIZE below is posted and reaches the
    // procedure when the program fetches it.
    if (sizeType == SIZE_MINIMIZED) DropFocusFrom(top);
    i32 cw = 0, ch = 0;
    {
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        if (OSI_Window* w = OSI_GetWindow(top)) {
            OS_RECT rc = OSI_ClientRectScreen(*w);
            cw = rc.right - rc.left;
            ch = rc.bottom - rc.top;
        }
    }
    OS_PostMessage(top, WM_SIZE, sizeType, OS_MAKELPARAM(cw, ch));
    // A window that comes back takes an empty focus, at the control that had it last if that still
    // exists, else at the window itself.
    if (sizeType != SIZE_MINIMIZED && !OSI_Focus) {
        OS_HWND restore = top;
        {
            std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
            auto it = LastFocus.find(top);
            if (it != LastFocus.end() && OSI_GetWindow(it->second)) restore = it->second;
        }
        OS_SetFocus(restore);
    }
    Changed();
}

void OSI_InputWindowMoved(OS_HWND top, i32 clientX, i32 clientY) {
    OS_RECT rc;
    {
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        OSI_Window* w = OSI_GetWindow(top);
        if (!w || w->minimized) return;
        i32 l, t, r, b;
        OSI_ClientInsets(*w, &l, &t, &r, &b);
        // The back end reports the corner of the client area, but the model stores the outer one.
        // With insets of 4 on the left and 24 on top, a client corner at (104, 124) gives the
        // outer corner (100, 100).
        i32 x = clientX - l, y = clientY - t;
        // The echo of a move the program made itself ends here, so it does not post a second
        // WM_MOVE.
        if (x == w->rect.left && y == w->rect.top) return;
        w->rect = OS_RECT{x, y, x + (w->rect.right - w->rect.left), y + (w->rect.bottom - w->rect.top)};
        rc = w->rect;
    }
    OS_PostMessage(top, WM_MOVE, 0, OS_MAKELPARAM(rc.left, rc.top));
    Changed();
}

void OSI_InputFocus(OS_HWND top, int gained) {
    if (!gained) {
        // Another program takes the keyboard: the keys held go up first.
        OSI_ReleaseKeys();
        OSI_MenuKeyEnd(0);
        OS_HWND focus = OSI_Focus;
        if (!focus || !IsDescendantOrOwned(focus, top)) return;
        {
            std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
            // Remembered so that the gain below can return the focus to the same control.
            LastFocus[top] = focus;
        }
        OSI_Focus = 0;
        // Another program has the focus: the window that gets it is none of ours.
        OS_PostMessage(focus, WM_KILLFOCUS, 0, 0);
        Changed();
        return;
    }
    // A focus that the program has set meanwhile is left alone.
    if (OSI_Focus) return;
    OS_HWND restore = top;
    {
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        auto it = LastFocus.find(top);
        if (it != LastFocus.end() && OSI_GetWindow(it->second)) restore = it->second;
        OSI_Window* w = OSI_GetWindow(restore);
        if (!w || w->minimized) return;
    }
    // Set directly and the message posted, where OS_SetFocus would send it: no window procedure
    // runs inside this call from the back end, and WM_SETFOCUS keeps its place behind messages
    // already queued.
    OSI_Focus = restore;
    OS_PostMessage(restore, WM_SETFOCUS, 0, 0);
    Changed();
}
