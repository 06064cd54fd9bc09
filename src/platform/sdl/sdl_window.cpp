// The program's real window: kept in step with the model's main window,
// its events turned into the model's input, and redrawn only when something
// changed.  OSB_Pump runs on the UI thread from the program's message loop.
#include <algorithm>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <thread>

#include "platform/sdl/sdl_internal.h"

// SDLP_Quit destroys this window and sets the pointer back to null.
SDL_Window* SDLB_Window = nullptr;
// Set as the last step of SDLP_Init and cleared first in SDLP_Quit. The pump, wait and draw
// functions check it, so calls outside that span touch no window.
std::atomic<int> SDLB_Ready{0};
// Registered by SDLB_WindowInit and pushed by OSB_Wake just to end a wait. Handle has no case for
// it and drops it.
u32 SDLB_WakeEvent = 0;

void SDLB_RefreshDisplays(void);
u32 SDLB_ShownCursorHandle(void);

namespace {

u32 LastCursorHandle() { return SDLB_ShownCursorHandle(); }

// Set by OSB_Wake and taken by OSB_Pump. While it is set, further wakes push no more events, so a
// burst of them cannot fill SDL's queue.
std::atomic<int> WakeFlag{0};
// These two hold requests that OSB_Pump carries out, which keeps the SDL calls on the UI thread.
std::atomic<int> WantFullScreen{0};
std::atomic<int> WantScreenSaver{-1};  // -1: no change asked

// What the real window was last told, or last reported.
struct Applied {
    bool shown = false, minimized = false, maximized = false, full = false, resizable = false;
    // Start values that no real position or size equals, so the first comparison in
    // ApplyWindowState sends both to the window.
    i32 x = INT_MIN, y = INT_MIN, w = -1, h = -1;
    std::string title;
    OS_HICON icon = 0;
    bool clipped = false;
    SDL_Rect clip{0, 0, 0, 0};
    bool textInput = false;
    SDL_Rect textRect{0, 0, 0, 0};
};
Applied A;
u32 SettleUntil = 0;  // window-manager echoes of a mode change are ignored until then
bool FocusLossPending = false;  // a focus loss during a mode change, checked after it

// A frame is wanted. When RedrawAll is not set with it, only changed pictures need drawing.
bool NeedFrame = true;
bool RedrawAll = true;  // more than pictures changed
// Frames still to draw after the last request; OSB_Pump counts them down.
int ExtraFrames = 0;
u32 LastFrame = 0;
// Milliseconds to the cursor's next step as of the last pump. The largest value means no step, and
// OSB_WaitEvent relies on it being larger than other timeouts.
u32 CursorNext = 0xFFFFFFFFu;
u32 CursorDue = 0;    // OSB_Time of the cursor's next animation step
bool CursorTimed = false;
u32 LastPoll = 0;
const u32 PollEveryMs = 16;  // input is read this often when nothing else happens

// The pointer, in canvas coordinates.
float PtrX = -1, PtrY = -1;
// False from the moment the pointer leaves the window until the next motion; wheel turns are
// ignored meanwhile.
bool PtrInside = false;
enum Owner { OWN_NONE, OWN_GAME, OWN_UI };
// Chosen by the first button pressed and kept until the last is released, so a drag begun in the
// game stays with the game when it crosses a dialog.
Owner ButtonOwner = OWN_NONE;
u32 ButtonsHeld = 0;
// Which side was told of each press. The release goes to the same sides, wherever the pointer is
// by then, so neither is left with a button stuck down.
bool DownToGame[3], DownToUi[3];
// The last hit under the pointer, kept so that Resnap asks for a new cursor only when the hit
// differs.
OS_HWND HoverWnd = 0;
int HoverCode = 0;

// A control that was clicked but may not yet have the model's focus; SDLB_EffectiveFocus reports
// it in the meantime.
OS_HWND PendingFocus = 0;
u32 PendingSince = 0;

// Which side was told of each key press, by scancode, so that the release follows it even if the
// focus has moved since.
bool KeyToModel[SDL_NUM_SCANCODES], KeyToUi[SDL_NUM_SCANCODES];
bool LeftAltDown = false;  // as the key events handled so far tell

#define HTMENU_CODE 5
#define HTCLOSE_CODE 20

void InputSeen() {
    NeedFrame = RedrawAll = true;
    ExtraFrames = 3;  // hover states settle over the next frames
}

// ---- coordinates ------------------------------------------------------------------------
ImVec2 ToCanvas(float wx, float wy) {
    // Undoes the placement of the canvas in the window: with an offset of 100 and a scale of 2,
    // window x 300 is canvas x 100.
    SDLB_Placement p = SDLB_Place();
    return ImVec2((wx - p.offX) / p.scale, (wy - p.offY) / p.scale);
}

void SetPointer(ImVec2 l) {
    const SDLB_Snapshot& s = SDLB_Snap;
    // During a drag the pointer can be outside the canvas; it is then held at the nearest edge
    // pixel.
    i32 x = std::clamp((i32)std::floor(l.x), 0, s.lw - 1), y = std::clamp((i32)std::floor(l.y), 0, s.lh - 1);
    OSI_PointerX = s.originX + x;
    OSI_PointerY = s.originY + y;
}

void GameMouse(u32 msg, ImVec2 l, i32 wheel = 0) {
    const SDLB_Snapshot& s = SDLB_Snap;
    if (!s.main) return;
    i32 gx = std::clamp((i32)std::floor(l.x), 0, s.lw - 1);
    // The game's y starts below the menu bar. With a canvas 500 high and a menu of 20, y 499
    // becomes 479, and y 10, on the menu, is held at 0.
    i32 gy = std::clamp((i32)std::floor(l.y) - s.menuH, 0, std::max(0, s.lh - s.menuH - 1));
    OSI_InputMouse(s.main, msg, gx, gy, wheel);
}

SDLB_UiEvent Ev(SDLB_UiEventKind k) {
    SDLB_UiEvent e;
    e.kind = k;
    return e;
}

void QueueUi(SDLB_UiEvent e) {
    // Moves between two presses only need their last position.
    if (e.kind == SDLB_UI_POS && !SDLB_UiQueue.empty() && SDLB_UiQueue.back().kind == SDLB_UI_POS) {
        SDLB_UiQueue.back() = e;
        return;
    }
    SDLB_UiQueue.push_back(std::move(e));
}

void QueuePos(ImVec2 l) {
    SDLB_UiEvent e = Ev(SDLB_UI_POS);
    e.x = l.x;
    e.y = l.y;
    QueueUi(e);
}

// ---- what lies under the pointer --------------------------------------------------------
enum Region { REGION_NONE, REGION_GAME, REGION_UI };
// The ctrl pointer leads into SDLB_Snap, so a result must not be kept past the next snapshot.
struct HitResult {
    Region region = REGION_NONE;
    OS_HWND wnd = 0;
    int code = HTCLIENT;
    ImVec2 local{0, 0};
    const SDLB_Ctrl* ctrl = nullptr;  // a control the press goes to
};

// The right and bottom edges are outside, so two rectangles that share an edge never both contain
// a point.
bool Inside(ImVec2 p, ImVec2 a, ImVec2 b) { return p.x >= a.x && p.y >= a.y && p.x < b.x && p.y < b.y; }

bool Transparent(OS_ControlKind k) { return k == OS_CTRL_STATIC || k == OS_CTRL_GROUPBOX || k == OS_CTRL_PICTURE; }

// Tests from the top down: open popups, dialogs from the last to the first, the menu bar, then the
// game with its text boxes. The first layer that contains the point ends the search.
HitResult HitTest(ImVec2 p) {
    HitResult r;
    const SDLB_Snapshot& s = SDLB_Snap;
    if (!s.main || p.x < 0 || p.y < 0 || p.x >= (float)s.lw || p.y >= (float)s.lh) return r;
    for (const ImVec4& q : SDLB_UiPopups)
        if (p.x >= q.x && p.y >= q.y && p.x < q.z && p.y < q.w) {
            // The window stays 0 here, so UiSetCursor sends the model nothing for a popup.
            r.region = REGION_UI;
            return r;
        }
    for (auto d = s.dialogs.rbegin(); d != s.dialogs.rend(); ++d) {
        if (!Inside(p, d->o0, d->o1)) continue;
        r.region = REGION_UI;
        // The smallest control under the pointer (a tab control holds its
        // page's controls); static texts and frames let the pointer through.
        const SDLB_Ctrl* best = nullptr;
        float bestArea = FLT_MAX;
        for (const SDLB_Ctrl& c : d->ctrls) {
            if (Transparent(c.kind) || !Inside(p, c.p0, c.p1)) continue;
            float area = (c.p1.x - c.p0.x) * (c.p1.y - c.p0.y);
            if (area < bestArea) {
                best = &c;
                bestArea = area;
            }
        }
        // A disabled control does not take the hit; it falls to the dialog itself, as if the
        // control were not there.
        if (best && best->enabled) {
            r.wnd = best->h;
            r.ctrl = best;
            r.local = ImVec2(p.x - best->p0.x, p.y - best->p0.y);
            // The outer 2 pixels of an edit count as border: for one from x 10 to 110, x 11 and x
            // 108 are border while x 12 and x 107 are client area.
            if (best->kind == OS_CTRL_EDIT &&
                (p.x < best->p0.x + 2 || p.y < best->p0.y + 2 || p.x >= best->p1.x - 2 || p.y >= best->p1.y - 2))
                r.code = HTBORDER;
            return r;
        }
        r.wnd = d->h;
        r.local = ImVec2(p.x - d->c0.x, p.y - d->c0.y);
        // What is neither client area, menu nor caption is border. In the caption of a dialog with
        // a system menu, the right end, OSI_FRAME + OSI_CAPTION + 8 wide, is the close box.
        if (Inside(p, d->c0, d->c1))
            r.code = HTCLIENT;
        else if (d->m1.y > d->m0.y && Inside(p, d->m0, d->m1))
            r.code = HTMENU_CODE;
        else if (d->captioned && p.y < d->o0.y + OSI_FRAME + OSI_CAPTION && p.y >= d->o0.y + OSI_FRAME)
            r.code = (d->sysMenu && p.x >= d->o1.x - OSI_FRAME - OSI_CAPTION - 8) ? HTCLOSE_CODE : HTCAPTION;
        else
            r.code = HTBORDER;
        return r;
    }
    if (p.y < (float)s.menuH) {
        r.region = REGION_UI;
        r.wnd = s.main;
        r.code = HTMENU_CODE;
        return r;
    }
    r.region = REGION_GAME;
    r.wnd = s.main;
    // The region stays REGION_GAME over a text box, so the game still gets the press and the box
    // can edit too. There is no break: where boxes overlap, the last one wins.
    for (const SDLB_Ctrl& c : s.boxes)
        if (Inside(p, c.p0, c.p1)) {
            r.wnd = c.h;
            r.ctrl = &c;
        }
    return r;
}

// WM_SETCURSOR (and a move) to the dialog window under the pointer.
void UiSetCursor(const HitResult& h, u32 mouseMsg, bool moved) {
    if (!h.wnd) return;
    OSI_InputSetCursor(h.wnd, h.code, mouseMsg);
    // Positions are relative to the client area, so no move is posted for borders, captions or
    // menus.
    if (moved && h.code == HTCLIENT) {
        // Bit 0 is the left button and bit 1 the right, as WM_MOUSEMOVE carries them; 0x8000 marks
        // a key as down.
        u32 keys = ((OSI_KeyStates[VK_LBUTTON] & 0x8000) ? 1 : 0) | ((OSI_KeyStates[VK_RBUTTON] & 0x8000) ? 2 : 0);
        OS_PostMessage(h.wnd, WM_MOUSEMOVE, keys, OS_MAKELPARAM((i32)h.local.x, (i32)h.local.y));
    }
}

bool Focusable(const SDLB_Ctrl* c) { return c && c->enabled && !Transparent(c->kind); }

void FocusClick(OS_HWND h) {
    // A click on the control that already has the focus must not start another wait for it.
    if (!h || OSI_Focus == h) return;
    OSI_InputFocusControl(h);
    PendingFocus = h;
    PendingSince = OSB_Time();
}

// ---- events ---------------------------------------------------------------------------------
void OnMotion(float wx, float wy) {
    ImVec2 l = ToCanvas(wx, wy);
    PtrX = l.x;
    PtrY = l.y;
    PtrInside = true;
    SetPointer(l);
    // The interface is told of each move, even during a drag in the game, so its idea of the
    // pointer stays current.
    QueuePos(l);
    // The game keeps getting moves while it owns the drag, also from outside its area; GameMouse
    // holds them at the edge.
    if (ButtonsHeld && ButtonOwner == OWN_GAME) {
        GameMouse(WM_MOUSEMOVE, l);
        return;
    }
    // No hit test during a drag in the interface, so the cursor and the hover state stay as they
    // were at the press.
    if (ButtonsHeld && ButtonOwner == OWN_UI) return;
    HitResult h = HitTest(l);
    if (h.region == REGION_GAME)
        GameMouse(WM_MOUSEMOVE, l);
    else if (h.region == REGION_UI)
        UiSetCursor(h, WM_MOUSEMOVE, true);
    HoverWnd = h.wnd;
    HoverCode = h.code;
}

void OnButton(int b, bool down, float wx, float wy) {
    // Handle passes -1 for buttons other than the three known ones, and b indexes the tables
    // below.
    if (b < 0 || b > 2) return;
    static const u32 downMsg[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static const u32 upMsg[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    ImVec2 l = ToCanvas(wx, wy);
    PtrX = l.x;
    PtrY = l.y;
    SetPointer(l);
    if (down) {
        HitResult h = HitTest(l);
        // A second button pressed during a drag goes to the current owner, not to what lies under
        // it. A press that hits nothing has no owner and is sent to nobody.
        if (!ButtonsHeld)
            ButtonOwner = h.region == REGION_GAME ? OWN_GAME : h.region == REGION_UI ? OWN_UI : OWN_NONE;
        ButtonsHeld |= 1u << b;
        if (ButtonOwner == OWN_GAME) {
            GameMouse(downMsg[b], l);
            DownToGame[b] = true;
            if (h.ctrl) {  // a text box over the game area also edits
                // The position goes first, so the interface handles the press at the place where
                // it happened.
                QueuePos(l);
                SDLB_UiEvent e = Ev(SDLB_UI_BUTTON);
                e.code = b;
                e.down = true;
                QueueUi(e);
                DownToUi[b] = true;
                // Only the left button moves the focus, and not to disabled controls, texts or
                // frames.
                if (b == 0 && Focusable(h.ctrl)) FocusClick(h.ctrl->h);
            }
        } else if (ButtonOwner == OWN_UI) {
            QueuePos(l);
            SDLB_UiEvent e = Ev(SDLB_UI_BUTTON);
            e.code = b;
            e.down = true;
            QueueUi(e);
            DownToUi[b] = true;
            UiSetCursor(h, downMsg[b], false);
            if (b == 0 && Focusable(h.ctrl)) FocusClick(h.ctrl->h);
        }
    } else {
        // Sent even when the pointer has left the game area, so the game sees its drag end.
        if (DownToGame[b]) GameMouse(upMsg[b], l);
        if (DownToUi[b]) {
            QueuePos(l);
            SDLB_UiEvent e = Ev(SDLB_UI_BUTTON);
            e.code = b;
            e.down = false;
            QueueUi(e);
        }
        DownToGame[b] = DownToUi[b] = false;
        ButtonsHeld &= ~(1u << b);
        // The owner is freed only with the last button, so releasing one of two does not hand the
        // drag over.
        if (!ButtonsHeld) ButtonOwner = OWN_NONE;
    }
}

void OnWheel(int notches) {
    if (!notches || !PtrInside) return;
    ImVec2 l(PtrX, PtrY);
    HitResult h = HitTest(l);
    // While a button is held the wheel follows the owner of the drag and not what is under the
    // pointer.
    Region region = ButtonsHeld ? (ButtonOwner == OWN_GAME ? REGION_GAME : REGION_UI) : h.region;
    if (region == REGION_GAME) {
        // One message per notch, 120 each.
        for (int i = 0; i < std::abs(notches) && i < 64; i++) GameMouse(WM_MOUSEWHEEL, l, notches > 0 ? 120 : -120);
    } else if (region == REGION_UI) {
        // The interface gets the whole turn in one event: 3 notches make one event with y = 3,
        // where the game gets three messages.
        SDLB_UiEvent e = Ev(SDLB_UI_WHEEL);
        e.y = (float)notches;
        QueueUi(e);
    }
}

int VkOf(const SDL_Keysym& k) {
    // Letters and digits go by the keyboard layout first: the key right of Tab, which types A on a
    // French keyboard, gives 'A' and not 'Q'.
    if (k.sym >= SDLK_a && k.sym <= SDLK_z) return 'A' + (int)(k.sym - SDLK_a);
    if (k.sym >= SDLK_0 && k.sym <= SDLK_9) return '0' + (int)(k.sym - SDLK_0);
    SDL_Scancode sc = k.scancode;
    // Reached when the layout gives no Latin letter or digit, as with a Cyrillic one; the key's
    // position on a US keyboard then decides.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (int)(sc - SDL_SCANCODE_A);
    // SDL numbers the digit keys 1 to 9 and then 0, so 0 cannot be part of this range and has its
    // own case below. The keypad is the same.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (int)(sc - SDL_SCANCODE_1);
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return VK_F1 + (int)(sc - SDL_SCANCODE_F1);
    // The keypad gives its digit codes whatever the state of Num Lock.
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return 0x61 + (int)(sc - SDL_SCANCODE_KP_1);
    switch (sc) {
        case SDL_SCANCODE_0: return '0';
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
        case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
        case SDL_SCANCODE_SPACE: return VK_SPACE;
        case SDL_SCANCODE_TAB: return VK_TAB;
        case SDL_SCANCODE_BACKSPACE: return VK_BACK;
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL: return VK_CONTROL;
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
        case SDL_SCANCODE_LALT:
        case SDL_SCANCODE_RALT: return VK_MENU;
        case SDL_SCANCODE_HOME: return VK_HOME;
        case SDL_SCANCODE_END: return VK_END;
        case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
        case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
        case SDL_SCANCODE_LEFT: return VK_LEFT;
        case SDL_SCANCODE_RIGHT: return VK_RIGHT;
        case SDL_SCANCODE_UP: return VK_UP;
        case SDL_SCANCODE_DOWN: return VK_DOWN;
        case SDL_SCANCODE_INSERT: return VK_INSERT;
        case SDL_SCANCODE_DELETE: return VK_DELETE;
        case SDL_SCANCODE_PAUSE: return VK_PAUSE;
        case SDL_SCANCODE_KP_0: return 0x60;
        case SDL_SCANCODE_KP_MULTIPLY: return 0x6A;
        case SDL_SCANCODE_KP_PLUS: return 0x6B;
        case SDL_SCANCODE_KP_MINUS: return 0x6D;
        case SDL_SCANCODE_KP_PERIOD: return 0x6E;
        case SDL_SCANCODE_KP_DIVIDE: return 0x6F;
        // From here the punctuation keys are taken by their position on a US keyboard.
        case SDL_SCANCODE_SEMICOLON: return 0xBA;
        case SDL_SCANCODE_EQUALS: return 0xBB;
        case SDL_SCANCODE_COMMA: return 0xBC;
        case SDL_SCANCODE_MINUS: return 0xBD;
        case SDL_SCANCODE_PERIOD: return 0xBE;
        case SDL_SCANCODE_SLASH: return 0xBF;
        case SDL_SCANCODE_GRAVE: return 0xC0;
        case SDL_SCANCODE_LEFTBRACKET: return 0xDB;
        case SDL_SCANCODE_BACKSLASH: return 0xDC;
        case SDL_SCANCODE_RIGHTBRACKET: return 0xDD;
        case SDL_SCANCODE_APOSTROPHE: return 0xDE;
        // 0 means that the model has no such key; OnKey then sends it nothing but may still tell
        // the interface.
        default: return 0;
    }
}

// Keys that a text field uses for itself while it has the keyboard.
bool EditingKey(int vk) {
    // Covers the keypad codes and the punctuation codes that VkOf returns. Function keys, Ctrl and
    // Shift are not included, so the model gets them even while a field types.
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9') || (vk >= 0x60 && vk <= 0x6F) ||
        (vk >= 0xBA && vk <= 0xDE))
        return true;
    switch (vk) {
        case VK_SPACE:
        case VK_BACK:
        case VK_DELETE:
        case VK_INSERT:
        case VK_HOME:
        case VK_END:
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN: return true;
        default: return false;
    }
}

void OnKey(const SDL_KeyboardEvent& k, bool down) {
    int sc = k.keysym.scancode;
    // The scancode indexes KeyToModel and KeyToUi below.
    if (sc <= 0 || sc >= SDL_NUM_SCANCODES) return;
    int vk = VkOf(k.keysym);
    if (down) {
        // Enter, Esc and Tab belong to the dialog even while a field types.
        bool dialogKey = sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER || sc == SDL_SCANCODE_ESCAPE ||
                         sc == SDL_SCANCODE_TAB;
        // A field that types keeps its keys, except those pressed with Alt
        // (mnemonics) and all while the menu bar has the keyboard.
        bool menuKeys = OSI_MenuKeyWindow != 0;
        // Needs both an active text field and text input switched on. Only the left Alt counts
        // here, so characters typed with the right one still go to the field.
        bool typing = SDLB_UiTextActive && A.textInput && !(k.keysym.mod & KMOD_LALT) && !menuKeys;
        if (vk && !(typing && EditingKey(vk))) {
            OSI_InputKey(vk, 1, k.repeat ? 1 : 0);
            KeyToModel[sc] = true;
        }
        // The interface gets no repeats. Enter, Esc and Tab are kept from it while a field types,
        // as the model has been sent them above.
        if (!k.repeat && !(SDLB_UiTextActive && dialogKey) && !menuKeys) {
            SDLB_UiEvent e = Ev(SDLB_UI_KEY);
            e.code = sc;
            e.down = true;
            QueueUi(e);
            KeyToUi[sc] = true;
        }
    } else {
        // A key pressed before a field took the focus still gets its release here, although the
        // field would now keep a new press.
        if (KeyToModel[sc] && vk) OSI_InputKey(vk, 0, 0);
        if (KeyToUi[sc]) {
            SDLB_UiEvent e = Ev(SDLB_UI_KEY);
            e.code = sc;
            e.down = false;
            QueueUi(e);
        }
        KeyToModel[sc] = KeyToUi[sc] = false;
    }
}

void OnWindowEvent(const SDL_WindowEvent& w, u32 now) {
    const SDLB_Snapshot& s = SDLB_Snap;
    OS_HWND main = s.main;
    switch (w.event) {
        case SDL_WINDOWEVENT_MOVED:
            // True once SettleUntil is reached, also across a wrap of the clock: at 1000 with
            // SettleUntil 1500 the difference is 0xFFFFFE0C and the move is ignored. The
            // comparison with A drops the echo of our own SDL_SetWindowPosition.
            if (!A.full && main && (u32)(now - SettleUntil) < 0x80000000u && (w.data1 != A.x || w.data2 != A.y)) {
                A.x = w.data1;
                A.y = w.data2;
                // The model is given the top of the area below the menu bar.
                OSI_InputWindowMoved(main, w.data1, w.data2 + s.menuH);
            }
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            // ApplyWindowState records a minimise of its own in A, so its echo stops here and only
            // the user's reaches the model.
            if (!A.minimized && main) {
                A.minimized = true;
                OSI_InputWindowState(main, SIZE_MINIMIZED);
            }
            break;
        case SDL_WINDOWEVENT_RESTORED:
            // In full screen only the return from minimised counts; the maximised state is not
            // touched by the mode change's own events.
            if (main && (A.minimized || (A.maximized && !A.full))) {
                A.minimized = false;
                A.maximized = false;
                OSI_InputWindowState(main, SIZE_RESTORED);
            }
            NeedFrame = RedrawAll = true;
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            if (main && !A.full && !A.maximized) {
                A.maximized = true;
                OSI_InputWindowState(main, SIZE_MAXIMIZED);
            }
            NeedFrame = RedrawAll = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST: {
            bool gained = w.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            bool settling = (i32)(now - SettleUntil) < 0;
            // A loss while the mode change settles is held back for OSB_Pump to check. A gain
            // clears it, so a brief loss never reaches the model.
            FocusLossPending = !gained && settling;
            if (main && !FocusLossPending) OSI_InputFocus(main, gained ? 1 : 0);
            // The interface hears of the loss at once, even when the model does not.
            SDLB_UiEvent e = Ev(SDLB_UI_FOCUS);
            e.down = gained;
            QueueUi(e);
            InputSeen();
            break;
        }
        case SDL_WINDOWEVENT_CLOSE:
            // Only tells the model; the real window goes away when a later snapshot has no main
            // window or a hidden one.
            if (main) OSI_InputCloseBox(main);
            break;
        case SDL_WINDOWEVENT_LEAVE:
            PtrInside = false;
            // This position means no pointer to Dear ImGui, so nothing stays highlighted. During a
            // drag the last position is kept.
            if (!ButtonsHeld) QueuePos(ImVec2(-FLT_MAX, -FLT_MAX));
            InputSeen();
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_SHOWN: NeedFrame = RedrawAll = true; break;
        default: break;
    }
}

void Handle(const SDL_Event& e, u32 now) {
    switch (e.type) {
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            OnMotion((float)e.motion.x, (float)e.motion.y);
            InputSeen();
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // The order left, right, middle matches the message tables in OnButton and Dear
            // ImGui's button numbers.
            int b = e.button.button == SDL_BUTTON_LEFT    ? 0
                    : e.button.button == SDL_BUTTON_RIGHT ? 1
                    : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                           : -1;
            OnButton(b, e.type == SDL_MOUSEBUTTONDOWN, (float)e.button.x, (float)e.button.y);
            InputSeen();
            break;
        }
        case SDL_MOUSEWHEEL: {
            int n = e.wheel.y;
            // With the direction flipped, SDL reports the opposite sign; turning it back makes
            // positive mean away from the user.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) n = -n;
            OnWheel(n);
            InputSeen();
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (e.key.keysym.scancode == SDL_SCANCODE_LALT) LeftAltDown = e.type == SDL_KEYDOWN;
            OnKey(e.key, e.type == SDL_KEYDOWN);
            InputSeen();
            break;
        case SDL_TEXTINPUT: {
            // Alt with a letter is a mnemonic, not typing.  (The text follows
            // its key-down; SDL's own modifier state may be ahead of it.)
            if (LeftAltDown || OSI_MenuKeyWindow) break;
            SDLB_UiEvent t = Ev(SDLB_UI_TEXT);
            t.text = e.text.text;
            QueueUi(t);
            InputSeen();
            break;
        }
        case SDL_WINDOWEVENT: OnWindowEvent(e.window, now); break;
        case SDL_DISPLAYEVENT: SDLB_RefreshDisplays(); break;
        default: break;
    }
}

// ---- keeping the real window in step with the model ---------------------------------------------
void SetIcon(OS_HICON icon) {
    const OS_BinaryResource* r = nullptr;
    {
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        auto it = OSI_Icons.find(icon);
        if (it != OSI_Icons.end()) r = it->second;
    }
    if (!r) return;
    i32 w = 0, h = 0;
    std::vector<u32> px;
    // Tried as an image first, then as a cursor resource, whose first frame is used. If neither
    // can be read, the window keeps its present icon.
    if (!OSI_DecodeImage(r->data, r->size, &w, &h, &px)) {
        OSI_Cursor c;
        if (!OSI_ParseCursor(r->data, r->size, &c) || c.frames.empty()) return;
        const OSI_CursorFrame* big = &c.frames[0];
        w = big->width;
        h = big->height;
        px = big->pixels;
    }
    // The surface uses the memory of px without copying it, so px must live until SDL_FreeSurface.
    // SDL_SetWindowIcon makes its own copy.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return;
    SDL_SetWindowIcon(SDLB_Window, s);
    SDL_FreeSurface(s);
}

// Compares the snapshot with A and sends the window only what differs. Each SDL call must be
// matched by an update of A, or it is repeated at every snapshot and its echo is taken for the
// user's doing.
void ApplyWindowState(u32 now) {
    const SDLB_Snapshot& s = SDLB_Snap;
    if (!s.main) {
        if (A.shown) {
            SDL_HideWindow(SDLB_Window);
            A.shown = false;
        }
        return;
    }
    if (s.title != A.title) {
        SDL_SetWindowTitle(SDLB_Window, s.title.c_str());
        A.title = s.title;
    }
    if (s.icon != A.icon) {
        // Stored before the decoding, so an icon that cannot be read is not tried again at each
        // snapshot.
        A.icon = s.icon;
        SetIcon(s.icon);
    }
    bool full = WantFullScreen != 0;
    if (full != A.full) {
        if (full) {
            // Borderless over the whole display first: that is full screen
            // already where no window manager acts on the request below.
            SDL_Rect d{0, 0, 640, 480};
            int display = SDL_GetWindowDisplayIndex(SDLB_Window);
            // If the display is unknown the first one is used, and if its bounds cannot be read d
            // stays at 640x480.
            SDL_GetDisplayBounds(display < 0 ? 0 : display, &d);
            if (SDL_GetWindowFlags(SDLB_Window) & SDL_WINDOW_MAXIMIZED) SDL_RestoreWindow(SDLB_Window);
            SDL_SetWindowBordered(SDLB_Window, SDL_FALSE);
            SDL_SetWindowPosition(SDLB_Window, d.x, d.y);
            SDL_SetWindowSize(SDLB_Window, d.w, d.h);
            SDL_SetWindowFullscreen(SDLB_Window, SDL_WINDOW_FULLSCREEN_DESKTOP);
            SDL_RaiseWindow(SDLB_Window);
        } else {
            SDL_SetWindowFullscreen(SDLB_Window, 0);
            if (SDL_GetWindowFlags(SDLB_Window) & SDL_WINDOW_MAXIMIZED) SDL_RestoreWindow(SDLB_Window);
            SDL_SetWindowBordered(SDLB_Window, SDL_TRUE);
            A.maximized = false;
            // Forgets the position and size, so the block below sends the model's values again;
            // the window still has those of the full screen.
            A.x = A.y = INT_MIN;
            A.w = A.h = -1;
        }
        A.full = full;
        // For the next 500 ms moves are ignored and focus losses are held back.
        SettleUntil = now + 500;
        NeedFrame = RedrawAll = true;
    }
    // In full screen and when maximised, the window's size and position are not the model's to
    // set.
    if (!A.full && !A.maximized) {
        if (s.lw != A.w || s.lh != A.h) {
            SDL_SetWindowSize(SDLB_Window, s.lw, s.lh);
            A.w = s.lw;
            A.h = s.lh;
        }
        if (s.originX != A.x || s.originY != A.y) {
            SDL_SetWindowPosition(SDLB_Window, s.originX, s.originY);
            A.x = s.originX;
            A.y = s.originY;
        }
        bool resizable = (s.style & WS_MAXIMIZEBOX) != 0;
        if (resizable != A.resizable) {
            SDL_SetWindowResizable(SDLB_Window, resizable ? SDL_TRUE : SDL_FALSE);
            A.resizable = resizable;
        }
    }
    if (s.visible != A.shown) {
        if (s.visible)
            SDL_ShowWindow(SDLB_Window);
        else
            SDL_HideWindow(SDLB_Window);
        A.shown = s.visible;
        NeedFrame = RedrawAll = true;
    }
    // Checked after the showing above, so a window that becomes visible and minimised in one
    // snapshot is shown first and then minimised.
    if (A.shown && s.minimized != A.minimized) {
        if (s.minimized)
            SDL_MinimizeWindow(SDLB_Window);
        else
            SDL_RestoreWindow(SDLB_Window);
        A.minimized = s.minimized;
    }
}

void ApplyClip() {
    const SDLB_Snapshot& s = SDLB_Snap;
    bool clipped = false;
    OS_RECT rc{0, 0, 0, 0};
    // The look without the lock spares taking it when nothing is clipped. The flag is read again
    // under the lock, so that it and the rectangle belong together.
    if (OSI_CursorClipped) {
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        clipped = OSI_CursorClipped != 0;
        rc = OSI_CursorClip;
    }
    SDL_Rect r{0, 0, 0, 0};
    if (clipped) {
        SDLB_Placement p = SDLB_Place();
        float x0 = (float)(rc.left - s.originX) * p.scale + p.offX, y0 = (float)(rc.top - s.originY) * p.scale + p.offY;
        float x1 = (float)(rc.right - s.originX) * p.scale + p.offX, y1 = (float)(rc.bottom - s.originY) * p.scale + p.offY;
        // Rounds outward and keeps at least one pixel. At scale 1.5 without offsets, 10 to 21
        // becomes 15 to 31.5, so x is 15 and the width 17.
        r = SDL_Rect{(int)std::floor(x0), (int)std::floor(y0), std::max(1, (int)std::ceil(x1 - x0)),
                     std::max(1, (int)std::ceil(y1 - y0))};
    }
    // An unchanged clip is not sent again; while nothing is clipped, the rectangle does not
    // matter.
    if (clipped == A.clipped && (!clipped || SDL_RectEquals(&r, &A.clip))) return;
    SDL_SetWindowMouseRect(SDLB_Window, clipped ? &r : nullptr);
    A.clipped = clipped;
    A.clip = r;
}

// The result points into SDLB_Snap and is good only until the next snapshot.
const SDLB_Ctrl* FindCtrl(OS_HWND h) {
    if (!h) return nullptr;
    for (const SDLB_Ctrl& c : SDLB_Snap.boxes)
        if (c.h == h) return &c;
    for (const SDLB_Dialog& d : SDLB_Snap.dialogs)
        for (const SDLB_Ctrl& c : d.ctrls)
            if (c.h == h) return &c;
    return nullptr;
}

// Text input (and with it the input method) only while an edit that takes
// typing has the focus: a dialog's edit (or its other text fields), or a
// text box over the game area whose input method the program has opened;
// never while the menu bar has the keyboard.
void ApplyTextInput() {
    const SDLB_Ctrl* c = FindCtrl(SDLB_EffectiveFocus());
    bool edit = c && c->kind == OS_CTRL_EDIT && c->enabled && !(c->style & ES_READONLY);
    bool want = false;
    // In a dialog, other fields that take text count as well as edits. Over the game area, only an
    // edit whose imeOpen is set does.
    if (c && c->enabled && !OSI_MenuKeyWindow) want = c->inDialog ? (edit || SDLB_UiTextActive) : (edit && c->imeOpen);
    if (want != A.textInput) {
        if (want)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
        A.textInput = want;
    }
    // Tells the input method where the text is, in window pixels. The x and y of SDLB_TextRect are
    // its top left corner, z and w its bottom right.
    if (want && SDLB_TextRectValid) {
        SDLB_Placement p = SDLB_Place();
        SDL_Rect r{(int)(SDLB_TextRect.x * p.scale + p.offX), (int)(SDLB_TextRect.y * p.scale + p.offY),
                   (int)((SDLB_TextRect.z - SDLB_TextRect.x) * p.scale), (int)((SDLB_TextRect.w - SDLB_TextRect.y) * p.scale)};
        if (!SDL_RectEquals(&r, &A.textRect)) {
            SDL_SetTextInputRect(&r);
            A.textRect = r;
        }
    }
}

void Resnap(u32 now) {
    // Must come first: the steps below read SDLB_Snap, and the old one may name windows that are
    // gone.
    SDLB_TakeSnapshot();
    ApplyWindowState(now);
    ApplyClip();
    NeedFrame = RedrawAll = true;
    // The window under a still pointer may have changed.
    if (PtrInside && !ButtonsHeld) {
        HitResult h = HitTest(ImVec2(PtrX, PtrY));
        if (h.wnd != HoverWnd || h.code != HoverCode) {
            if (h.wnd) OSI_InputSetCursor(h.wnd, h.code, WM_MOUSEMOVE);
            HoverWnd = h.wnd;
            HoverCode = h.code;
        }
    }
}

}  // namespace

bool SDLB_WindowInit(void) {
    SDLB_WakeEvent = SDL_RegisterEvents(1);
    if (SDLB_WakeEvent == (u32)-1) return false;
    // SDL may start with text input on. Switching it off matches the false in the fresh A;
    // otherwise ApplyTextInput would see no change and leave it on.
    SDL_StopTextInput();
    A = Applied();
    return true;
}

OS_HWND SDLB_EffectiveFocus(void) {
    if (PendingFocus) {
        OS_HWND f = OSI_Focus;
        // The wait ends when the model has caught up, after 500 ms, or when the window is gone, so
        // a focus that the model refuses is not shown for long.
        if (f == PendingFocus || (u32)(OSB_Time() - PendingSince) > 500 || !OS_IsWindow(PendingFocus))
            PendingFocus = 0;
        else
            return PendingFocus;
    }
    return OSI_Focus;
}

void OSB_Pump(void) {
    if (!SDLB_Ready || !SDLB_OnUiThread()) return;
    u32 now = OSB_Time();
    // The program's idle loop peeks every few milliseconds: when nothing
    // woke us and nothing is due, the window system is asked less often.
    // A frame is only due where it can be drawn (not hidden or minimised).
    bool frameDue = A.shown && !A.minimized && (u32)(now - LastFrame) >= 16 &&
                    (NeedFrame || ExtraFrames > 0 || !SDLB_UiQueue.empty() ||
                     (SDLB_UiTextActive && (u32)(now - LastFrame) >= 200));
    // Leaves early only if no wake, model change, due frame, cursor step or new cursor waits and
    // the last poll is under 16 ms old. Whatever else needs prompt handling must be added here or
    // call OSB_Wake.
    if (!WakeFlag && OSI_ModelGeneration == SDLB_Snap.generation && !frameDue && (u32)(now - LastPoll) < PollEveryMs &&
        !(CursorTimed && (i32)(now - CursorDue) >= 0) && (u32)(OSI_CurrentCursor) == LastCursorHandle())
        return;
    LastPoll = now;
    // Cleared before the model is read, so a wake that comes during this pass is kept for the next
    // one.
    bool woken = WakeFlag.exchange(0) != 0;
    if (OSI_ModelGeneration != SDLB_Snap.generation || !SDLB_Snap.main) {
        // Without a main window in the snapshot, a new one is taken only if the model has changed
        // or now has such a window, not at each pump.
        if (OSI_ModelGeneration != SDLB_Snap.generation || OSI_MainWindow()) Resnap(now);
    }
    // A request for full screen does not by itself change the model's generation, so Resnap may
    // not have run for it.
    if ((WantFullScreen != 0) != A.full) ApplyWindowState(now);
    // Taking the value and leaving -1 carries out each request once.
    int saver = WantScreenSaver.exchange(-1);
    if (saver == 1) SDL_EnableScreenSaver();
    if (saver == 0) SDL_DisableScreenSaver();

    SDL_Event e;
    while (SDL_PollEvent(&e)) Handle(e, now);
    if (FocusLossPending && (i32)(now - SettleUntil) >= 0) {
        // Switching the display mode can take the focus away for a moment;
        // only a loss that lasts counts.
        FocusLossPending = false;
        if (SDL_GetKeyboardFocus() != SDLB_Window && SDLB_Snap.main) OSI_InputFocus(SDLB_Snap.main, 0);
    }
    // The events just handled may have changed the model, and the frame below must show that.
    if (OSI_ModelGeneration != SDLB_Snap.generation) Resnap(now);
    if (woken) {
        if (SDLB_PicturesChanged()) NeedFrame = true;  // only pictures: their rectangles
        ApplyClip();
    }
    ApplyTextInput();
    CursorNext = SDLB_UpdateCursor(now);
    CursorTimed = CursorNext != 0xFFFFFFFFu;
    CursorDue = now + (CursorTimed ? CursorNext : 0);
    // Queued interface events take effect only when a frame is drawn.
    if (!SDLB_UiQueue.empty()) NeedFrame = RedrawAll = true;
    if (SDLB_UiTextActive && (u32)(now - LastFrame) >= 200) NeedFrame = RedrawAll = true;  // the caret blinks
    if ((NeedFrame || ExtraFrames > 0) && A.shown && !A.minimized && (u32)(now - LastFrame) >= 16) {
        bool asked = NeedFrame;
        // A frame wanted only for changed pictures may draw just those; the extra frames after
        // input are drawn whole.
        bool all = RedrawAll || !asked;
        // Both are cleared before the drawing, so a request made during it is kept for the next
        // frame.
        NeedFrame = false;
        RedrawAll = false;
        if (SDLB_RenderFrame(now, all)) LastFrame = now;
        // Only frames that nothing else asked for are counted, so the three extra ones come after
        // the last requested frame.
        if (!asked && ExtraFrames > 0) ExtraFrames--;
        // Repeated so that a text field or text position changed by the drawing takes effect now
        // and not at the next pump.
        ApplyTextInput();
    }
}

int SDLP_DrawNow(void) {
    if (!SDLB_Ready || !SDLB_OnUiThread()) return 0;
    u32 now = OSB_Time();
    // Unlike OSB_Pump, this skips the 16 ms pacing and does not ask whether the window is shown or
    // minimised.
    if (OSI_ModelGeneration != SDLB_Snap.generation || !SDLB_Snap.main) Resnap(now);
    SDL_Event e;
    while (SDL_PollEvent(&e)) Handle(e, now);
    WakeFlag = 0;
    bool all = RedrawAll;
    NeedFrame = RedrawAll = false;
    if (!SDLB_RenderFrame(now, all)) return 0;
    LastFrame = now;
    // Waits for the frame to finish, so the time a caller measures includes its drawing.
    SDLB_FinishFrame();
    return 1;
}

void OSB_WaitEvent(u32 timeoutMs) {
    if (!SDLB_Ready || !SDLB_OnUiThread()) {
        // Other threads, and calls before the start or after the end, just sleep for 5 ms at most,
        // so their loops stay responsive without SDL.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<u32>(timeoutMs, 5)));
        return;
    }
    // A wake that came before the wait must not be slept through; the next OSB_Pump takes the
    // flag.
    if (WakeFlag) return;
    u32 t = std::min(timeoutMs, CursorNext);
    if (NeedFrame || ExtraFrames > 0) {
        u32 since = OSB_Time() - LastFrame;
        // Waits no longer than until the next frame may be drawn: 10 ms after the last one, that
        // is at most 6 ms.
        t = std::min(t, since >= 16 ? 0u : 16 - since);
    }
    if (t == 0) return;
    // With a null event SDL leaves what arrived in its queue, where OSB_Pump finds it.
    SDL_WaitEventTimeout(nullptr, (int)t);
}

void OSB_ModalIdle(OS_HWND) { OSB_WaitEvent(10); }
void OSB_DrawNow(void) {
    if (!SDLB_Ready || !SDLB_OnUiThread()) return;
    u32 now = OSB_Time();
    // Draws without polling events, so the program gets no new input in the middle of the call.
    if (OSI_ModelGeneration != SDLB_Snap.generation) Resnap(now);
    if (!A.shown || A.minimized || !NeedFrame) return;
    NeedFrame = RedrawAll = false;
    if (SDLB_RenderFrame(now, true)) LastFrame = now;
}

void OSB_Wake(void) {
    // May be called from other threads. Before SDLB_Ready is set only the flag is kept, which the
    // first OSB_Pump then finds.
    if (WakeFlag.exchange(1) == 0 && SDLB_Ready) {
        SDL_Event e;
        SDL_zero(e);
        e.type = SDLB_WakeEvent;
        SDL_PushEvent(&e);
    }
}

void OSB_SetFullScreen(int on) {
    // Stored before the wake, so the pump that the wake causes already sees the new value.
    WantFullScreen = on ? 1 : 0;
    OSB_Wake();
}

void OSB_SetScreenSaver(int active) {
    WantScreenSaver = active ? 1 : 0;
    OSB_Wake();
}
