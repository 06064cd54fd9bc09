// Drawing the retained model: the main window's front image under its menu
// bar, the script's text boxes, and every visible dialog with its caption,
// menu, picture and controls, all with ImGui over one OpenGL texture per
// picture.  The model is copied under OSI_ModelLock into SDLB_Snap; the frame
// is built from that copy, and what the user did in it is carried out
// through the OSI_Input* routines after the frame, outside every lock.
#include <SDL_opengl.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <backends/imgui_impl_opengl2.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>

#include "platform/os_file.h"
#include "platform/sdl/sdl_internal.h"

// The model as last copied by SDLB_TakeSnapshot, in canvas coordinates: (0, 0) is the top-left of
// the main window's menu bar, or of its client area when there is no bar. Drawing, placement and
// the change checks read this copy, so a window made or moved in the model shows after the next
// snapshot. SDLB_RenderFrame then brings the textures up to date, feeds queued input to ImGui,
// draws, presents and last of all carries out the collected user actions.
SDLB_Snapshot SDLB_Snap;
// Input waiting for ImGui, oldest first. FeedInput takes events from the front and may leave some
// behind for the next frame, so an empty queue after a frame cannot be assumed.
std::vector<SDLB_UiEvent> SDLB_UiQueue;
bool SDLB_UiTextActive = false;
// Canvas rectangles of the combo lists open in the last drawn frame; DrawFrame empties the vector
// and DrawCombo refills it.
std::vector<ImVec4> SDLB_UiPopups;
// True when an edit was active in the last drawn frame; SDLB_TextRect has a meaning just then, as
// it is not reset along with this flag.
bool SDLB_TextRectValid = false;
ImVec4 SDLB_TextRect;

namespace {

// ---- colours of the drawn controls -----------------------------------------------------
const ImU32 ColFace = IM_COL32(240, 240, 240, 255);
const ImU32 ColText = IM_COL32(0, 0, 0, 255);
const ImU32 ColGrayText = IM_COL32(109, 109, 109, 255);
const ImU32 ColWindow = IM_COL32(255, 255, 255, 255);
const ImU32 ColBorder = IM_COL32(122, 122, 122, 255);
const ImU32 ColLightBorder = IM_COL32(213, 223, 229, 255);
const ImU32 ColFrame = IM_COL32(100, 100, 100, 255);
const ImU32 ColCaption = IM_COL32(153, 180, 209, 255);
const ImU32 ColCaptionOff = IM_COL32(191, 205, 219, 255);
const ImU32 ColButton = IM_COL32(225, 225, 225, 255);
const ImU32 ColButtonBorder = IM_COL32(173, 173, 173, 255);
const ImU32 ColHot = IM_COL32(229, 241, 251, 255);
const ImU32 ColHotBorder = IM_COL32(0, 120, 215, 255);
const ImU32 ColPressed = IM_COL32(204, 228, 247, 255);
const ImU32 ColMenuHot = IM_COL32(204, 232, 255, 255);
const ImU32 ColMenuHotBorder = IM_COL32(153, 209, 255, 255);
const ImU32 ColClose = IM_COL32(232, 17, 35, 255);

// ---- pictures as textures ------------------------------------------------------------------
struct Picture {
    // The texture name stays 0 until the first Upload, so a Picture can be created and staged
    // before OpenGL has made anything for it.
    GLuint tex = 0;
    i32 w = 0, h = 0;
    // The image generation last staged, which is not necessarily uploaded yet; pending tells the
    // two states apart.
    u32 gen = 0;
    // Set by Upload once the texture has storage of w by h pixels and its contents. Drawing code
    // tests it before it uses the texture.
    bool valid = false;
    // The changed rectangle, copied under the model lock and not yet uploaded.
    std::vector<u32> staging;
    // stageW and stageH are the size of the whole image; stageLeft, stageTop, stageCols and
    // stageRows give the part of it that staging holds.
    i32 stageW = 0, stageH = 0, stageLeft = 0, stageTop = 0, stageCols = 0, stageRows = 0;
    bool pending = false, full = false;
    // Cleared and set again in each StageAndUpload pass; a window picture that is still false
    // after staging loses its texture.
    bool seen = false;
};
std::map<OS_HWND, Picture> Pictures;    // window images
std::map<OS_HBITMAP, Picture> Bitmaps;  // pictures of picture statics

// Copies the changed part of an image into p.staging, so that the slower texture upload can run
// without the model lock. For a window's image the caller holds that lock, because the dirty
// rectangle in the model is read and then reset here. A change to rows 100 to 110 and columns 20
// to 60 of a 640 by 480 image stages 40 by 10 pixels.
void Stage(Picture& p, OSI_Image& img) {
    p.seen = true;
    if (img.width <= 0 || img.height <= 0) return;
    bool sameSize = p.valid && p.w == img.width && p.h == img.height;
    // The generation alone decides whether the pixels are current. A copy that is still pending
    // goes on, since Upload has not consumed it.
    if (sameSize && p.gen == img.generation && !p.pending) return;
    // The whole image is needed when the texture has another size or no contents, when the
    // generation moved without a dirty rectangle, or when an earlier copy is still waiting: that
    // copy is overwritten below and its dirty marks are already gone.
    bool full = !sameSize || img.dirtyTop >= img.dirtyBottom || img.dirtyLeft >= img.dirtyRight || p.pending;
    i32 top = full ? 0 : std::clamp(img.dirtyTop, 0, img.height);
    // The lower bound is top, not 0, so the number of rows cannot turn negative when the marks lie
    // beyond the image.
    i32 bottom = full ? img.height : std::clamp(img.dirtyBottom, top, img.height);
    i32 left = full ? 0 : std::clamp(img.dirtyLeft, 0, img.width);
    i32 right = full ? img.width : std::clamp(img.dirtyRight, left, img.width);
    i32 cols = right - left;
    p.staging.resize((size_t)cols * (size_t)(bottom - top));
    // Rows are packed without gaps: row y of the image starts at y * width + left, but at (y -
    // top) * cols in the staging buffer. Upload relies on this tight layout.
    for (i32 y = top; y < bottom; y++)
        memcpy(&p.staging[(size_t)(y - top) * cols], &img.pixels[(size_t)y * img.width + left], (size_t)cols * 4);
    p.stageW = img.width;
    p.stageH = img.height;
    p.stageLeft = left;
    p.stageTop = top;
    p.stageCols = cols;
    p.stageRows = bottom - top;
    p.full = full;
    p.pending = true;
    p.gen = img.generation;
    // An empty rectangle lets the model gather the next changes from scratch. Leaving the old
    // marks would make later uploads larger than needed.
    img.dirtyTop = img.dirtyBottom = img.dirtyLeft = img.dirtyRight = 0;
}

// One upload of the staged rectangle into the picture's texture.
void Upload(Picture& p) {
    // Needs the OpenGL context to be current, but no lock: it reads nothing except the Picture
    // itself.
    if (!p.pending) return;
    if (!p.tex) glGenTextures(1, &p.tex);
    glBindTexture(GL_TEXTURE_2D, p.tex);
    if (p.full || !p.valid || p.w != p.stageW || p.h != p.stageH) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // Storage is allocated just when the size changes or none exists; its contents are
        // undefined until the call below fills them. This is why a change of size must have been
        // staged as a full image.
        if (p.w != p.stageW || p.h != p.stageH || !p.valid)
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, p.stageW, p.stageH, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    }
    if (p.stageRows > 0 && p.stageCols > 0)
        glTexSubImage2D(GL_TEXTURE_2D, 0, p.stageLeft, p.stageTop, p.stageCols, p.stageRows, GL_BGRA, GL_UNSIGNED_BYTE,
                        p.staging.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    // The size is taken over last, because the tests above compare the texture's old size with the
    // staged one.
    p.w = p.stageW;
    p.h = p.stageH;
    p.valid = true;
    p.pending = false;
}

// Returns the Picture to its initial state, so that staging it again starts with a new texture and
// a full copy. The context that owns the texture must still be current.
void DropTexture(Picture& p) {
    if (p.tex) glDeleteTextures(1, &p.tex);
    p = Picture();
}

ImTextureID TextureOf(const Picture& p) { return (ImTextureID)(intptr_t)p.tex; }

// ---- texts ------------------------------------------------------------------------------------
std::unordered_map<std::string, std::string> TextCache;

// Turns CP932 text into the UTF-8 that ImGui draws and keeps the result, as the same captions come
// back with every snapshot. The font code is told of a text when it enters the cache, not on later
// hits.
std::string Display(const std::string& cp932) {
    auto it = TextCache.find(cp932);
    if (it != TextCache.end()) return it->second;
    // The cache is emptied as a whole once it holds more than 4096 texts, which bounds the memory
    // that ever-changing texts take. Results are returned by value, so clearing it invalidates no
    // string a caller holds.
    if (TextCache.size() > 4096) TextCache.clear();
    std::string s = OSI_DisplayText(cp932.c_str());
    SDLB_FontsNoteText(s);
    TextCache[cp932] = s;
    return s;
}

// "&x" shows as "x", "&&" as "&".
std::string NoMnemonic(const std::string& s) {
    // Expects UTF-8 as Display returns it. Bytes of multi-byte characters are 0x80 or higher
    // there, so a byte equal to '&' is a real ampersand. A single one at the very end marks no
    // letter and is dropped: "Open&" gives "Open".
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] == '&') {
            if (i + 1 < s.size() && s[i + 1] == '&') out.push_back('&');
            if (i + 1 < s.size()) i++;
            else break;
        }
        out.push_back(s[i]);
    }
    return out;
}

// ---- menus as DrawMenuBar last showed them -----------------------------------------------------
struct ShownMenu {
    // Compared with the menu's own shownGeneration; a difference means the items below are out of
    // date.
    u32 shownGeneration = 0;
    std::vector<OSI_MenuItem> items;
};
// Copies of the items as shown, by menu. They differ from the model's items while the program has
// changed a menu without redrawing its bar.
std::map<OS_HMENU, ShownMenu> ShownMenus;
// The menu each window had at its last snapshot, which is how MenuOf notices that another one has
// been put on it.
std::map<OS_HWND, OS_HMENU> MenuOfWindow;

// Under the model lock.
std::vector<SDLB_MenuItem> MenuOf(OS_HWND owner, OS_HMENU h) {
    std::vector<SDLB_MenuItem> out;
    // A window without a menu, or with a handle that no longer names one, gets an empty list.
    OSI_Menu* m = OSI_GetMenu(h);
    if (!m) return out;
    auto& seenMenu = MenuOfWindow[owner];
    auto it = ShownMenus.find(h);
    // A menu is drawn as its last DrawMenuBar left it; a menu that has just
    // been put on a window shows as it is.
    if (it == ShownMenus.end() || it->second.shownGeneration != m->shownGeneration || seenMenu != h) {
        // Replaces the shown copy. The three conditions are a menu not met before, a redraw of the
        // bar since the copy was made, and a menu that is new on this window; otherwise pending
        // item changes stay invisible.
        ShownMenus[h] = ShownMenu{m->shownGeneration, m->items};
        it = ShownMenus.find(h);
    }
    seenMenu = h;
    // Text is still CP932 here and the mnemonic parts are empty. ConvertMenu fills them in after
    // the model lock is released.
    for (const OSI_MenuItem& mi : it->second.items) out.push_back(SDLB_MenuItem{mi.id, mi.state, mi.text, {}, {}});
    return out;
}

// Copies one control out of the model, with the lock held. origin is the canvas position of the
// parent's client area: with an origin of (103, 122), a control whose rectangle starts at (10, 5)
// gets p0 at (113, 127). Texts stay CP932 until ConvertCtrl runs.
SDLB_Ctrl CtrlFrom(const OSI_Window& w, ImVec2 origin, bool parentEnabled, OS_HFONT parentFont) {
    SDLB_Ctrl c;
    c.h = w.handle;
    c.kind = w.ctrlKind;
    c.style = w.style;
    c.id = w.id;
    c.text = w.text;
    c.p0 = ImVec2(origin.x + (float)w.rect.left, origin.y + (float)w.rect.top);
    c.p1 = ImVec2(origin.x + (float)w.rect.right, origin.y + (float)w.rect.bottom);
    // A control in a disabled parent counts as disabled, whatever its own flag says.
    c.enabled = w.enabled && parentEnabled;
    c.imeOpen = w.imeOpen;
    c.check = w.check;
    c.trackMin = w.trackMin;
    c.trackMax = w.trackMax;
    c.trackPos = w.trackPos;
    c.items = w.items;
    c.curSel = w.curSel;
    c.editLimit = w.editLimit;
    // A control without a font of its own uses its dialog's. Controls over the game area pass 0 as
    // the parent font.
    c.font = SDLB_FontKeyFor(w.font ? w.font : parentFont);
    c.gdiFont = w.font ? w.font : parentFont;
    if (w.ctrlKind == OS_CTRL_TRACKBAR) c.ticks = OSI_TrackbarTicks(w);
    if (w.ctrlKind == OS_CTRL_PICTURE || w.ctrlKind == OS_CTRL_BUTTON || w.ctrlKind == OS_CTRL_DEFBUTTON)
        c.bitmap = (OS_HBITMAP)w.userData;
    return c;
}

// Second half of CtrlFrom, run without the model lock. Ampersands are kept in an edit because
// there they are text the user may have typed, while elsewhere they mark the keyboard letter.
void ConvertCtrl(SDLB_Ctrl& c) {
    c.text = Display(c.text);
    if (c.kind != OS_CTRL_EDIT) c.text = NoMnemonic(c.text);
    for (std::string& i : c.items) i = Display(i);
    SDLB_Font(c.font);
}

void ConvertMenu(std::vector<SDLB_MenuItem>& m) {
    for (SDLB_MenuItem& i : m) {
        // The marked letter, for its underline while the bar has the keyboard.
        const std::string& cp = i.text;
        // Scans the CP932 text, not the display text. For "File(&F)" the marker is found at index
        // 5, which gives "File(" as the part before the letter and "F" as the letter. A last byte
        // is not examined, as no letter could follow it.
        for (size_t k = 0; k + 1 < cp.size(); k++) {
            // Both bytes of a two-byte character are passed over together, so the second one is
            // not examined by itself.
            if (OS_IsLeadByte((u8)cp[k])) {
                k++;
                continue;
            }
            if (cp[k] == '&' && cp[k + 1] != '&') {
                i.beforeMnemonic = NoMnemonic(Display(cp.substr(0, k)));
                i.mnemonic = Display(cp.substr(k + 1, 1));
                break;
            }
            // A doubled ampersand marks no letter; stepping over its second half keeps that half
            // from being taken for a marker.
            if (cp[k] == '&') k++;
        }
        // Must come after the scan, because cp refers to this same string.
        i.text = NoMnemonic(Display(i.text));
    }
}

}  // namespace

// ---- the snapshot ---------------------------------------------------------------------------------

void SDLB_TakeSnapshot(void) {
    // Built in a local variable and moved into SDLB_Snap at the end, so the shared snapshot is
    // replaced in one step. The lock covers the copying, and the conversion of texts follows
    // outside it, which keeps other threads' waits short.
    SDLB_Snapshot s;
    {
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        s.generation = OSI_ModelGeneration;
        OS_HWND mh = OSI_MainWindow();
        OSI_Window* m = OSI_GetWindow(mh);
        // Without a main window the snapshot keeps its defaults and holds no dialogs either.
        if (m) {
            s.main = mh;
            s.title = m->text;
            s.style = m->style;
            s.visible = m->visible;
            s.minimized = m->minimized;
            s.enabled = m->enabled;
            s.icon = m->icon;
            OS_RECT cl = OSI_ClientRectScreen(*m);
            s.menuH = m->menu ? OSI_MENU : 0;
            // The canvas is the client area plus the menu bar above it. A 640 by 480 client area
            // at screen position (100, 150) under a 20-pixel bar gives a canvas of 640 by 500 with
            // its origin at (100, 130). The minimum of 1 keeps the later scale calculations from
            // dividing by zero.
            s.lw = std::max(1, cl.right - cl.left);
            s.lh = std::max(1, cl.bottom - cl.top + s.menuH);
            s.originX = cl.left;
            s.originY = cl.top - s.menuH;
            s.menu = MenuOf(mh, m->menu);
            // -1 means that the keyboard highlights no item of this bar.
            s.menuKeyItem = OSI_MenuKeyWindow == mh ? OSI_MenuKeyItem.load() : -1;
            s.hasImage = m->image.width > 0 && m->image.height > 0;
            s.clipped = OSI_CursorClipped != 0;
            s.clip = OSI_CursorClip;

            // Visible children by parent, gathered once so that each dialog need not search all
            // windows. The pointers lead into the model and must not outlive the lock.
            std::map<OS_HWND, std::vector<const OSI_Window*>> children;
            for (auto& [h, w] : OSI_Windows)
                if (!w.destroyed && w.parent && w.visible) children[w.parent].push_back(&w);
            // Two kinds of child are kept for the main window: controls become text boxes above
            // the game image, and child windows with an image become pictures drawn over it.
            for (const OSI_Window* w : children[mh]) {
                if (w->kind == OSI_WK_CONTROL) {
                    SDLB_Ctrl c = CtrlFrom(*w, ImVec2(0, (float)s.menuH), m->enabled, 0);
                    c.inDialog = false;
                    s.boxes.push_back(c);
                } else if (w->kind == OSI_WK_CHILD && w->image.width > 0) {
                    s.pictures.push_back({w->handle, ImVec2((float)w->rect.left, (float)(w->rect.top + s.menuH))});
                }
            }
            // Dialogs in the order they were made; a child dialog lies in its
            // parent's client area, a popup at its screen position, kept on
            // the canvas.
            std::map<OS_HWND, std::pair<ImVec2, bool>> clientOf;  // client origin, enabled
            // Dialogs add their own entry as they are passed, so a child dialog finds its parent
            // if that one came earlier and was kept. A missing entry drops the child along with
            // its parent.
            clientOf[mh] = {ImVec2(0, (float)s.menuH), m->enabled};
            for (auto& [h, w] : OSI_Windows) {
                if (w.destroyed || w.kind != OSI_WK_DIALOG || !w.visible) continue;
                SDLB_Dialog d;
                d.h = h;
                d.style = w.style;
                d.caption = w.text;
                i32 l, t, r, b;
                OSI_ClientInsets(w, &l, &t, &r, &b);
                float ow = (float)(w.rect.right - w.rect.left), oh = (float)(w.rect.bottom - w.rect.top);
                if (ow <= 0 || oh <= 0) continue;
                ImVec2 o0;
                bool parentEnabled = true;
                if (w.style & WS_CHILD) {
                    auto it = clientOf.find(w.parent);
                    if (it == clientOf.end()) continue;  // its parent is hidden
                    o0 = ImVec2(it->second.first.x + (float)w.rect.left, it->second.first.y + (float)w.rect.top);
                    parentEnabled = it->second.second;
                } else {
                    o0 = ImVec2((float)(w.rect.left - s.originX), (float)(w.rect.top - s.originY));
                    // Pulls a popup dialog back onto the canvas: one 200 pixels wide that asks for
                    // x = 500 on a 640-pixel canvas is placed at 440. If it is wider than the
                    // canvas the upper limit becomes 0, which keeps the clamp's bounds in order
                    // and shows its left edge.
                    o0.x = std::clamp(o0.x, 0.0f, std::max(0.0f, (float)s.lw - ow));
                    o0.y = std::clamp(o0.y, 0.0f, std::max(0.0f, (float)s.lh - oh));
                }
                d.o0 = o0;
                d.o1 = ImVec2(o0.x + ow, o0.y + oh);
                d.c0 = ImVec2(o0.x + (float)l, o0.y + (float)t);
                d.c1 = ImVec2(d.o1.x - (float)r, d.o1.y - (float)b);
                d.framed = l > 0;
                // WS_CAPTION is made of the WS_BORDER and WS_DLGFRAME bits, so both must be set;
                // testing for a non-zero result would give a caption to a window that merely has a
                // border.
                d.captioned = (w.style & WS_CAPTION) == WS_CAPTION && !(w.style & WS_CHILD);
                d.sysMenu = d.captioned && (w.style & WS_SYSMENU);
                d.enabled = w.enabled && parentEnabled;
                d.hasImage = w.image.width > 0 && w.image.height > 0;
                if (w.menu) {
                    d.menu = MenuOf(h, w.menu);
                    d.menuKeyItem = OSI_MenuKeyWindow == h ? OSI_MenuKeyItem.load() : -1;
                    // The menu strip lies directly above the client area, inside the outer
                    // rectangle. For a dialog without a menu, m0 and m1 stay equal, which
                    // DrawDialog reads as no strip.
                    d.m0 = ImVec2(d.c0.x, d.c0.y - OSI_MENU);
                    d.m1 = ImVec2(d.c1.x, d.c0.y);
                }
                clientOf[h] = {d.c0, d.enabled};
                // Controls are placed from the dialog's client origin and inherit its enabled
                // state and font.
                for (const OSI_Window* c : children[h])
                    if (c->kind == OSI_WK_CONTROL) {
                        SDLB_Ctrl sc = CtrlFrom(*c, d.c0, d.enabled, w.font);
                        // A defId of 0 means no default button; without that test every control
                        // with id 0 would be drawn as the default.
                        sc.isDefault = w.defId && c->id == w.defId;
                        d.ctrls.push_back(sc);
                    }
                s.dialogs.push_back(std::move(d));
            }
        }
    }
    // From here on the work is on the local copy alone, so no lock is held while texts are
    // converted and fonts are looked up.
    s.title = Display(s.title);
    ConvertMenu(s.menu);
    for (SDLB_Ctrl& c : s.boxes) ConvertCtrl(c);
    for (SDLB_Dialog& d : s.dialogs) {
        d.caption = Display(d.caption);
        ConvertMenu(d.menu);
        for (SDLB_Ctrl& c : d.ctrls) ConvertCtrl(c);
    }
    SDLB_Snap = std::move(s);
}

// Tells whether some picture in the snapshot has a newer generation in the model than the one last
// staged. It stages nothing itself, so the answer stays true until a frame has been prepared.
// Windows absent from the snapshot are not considered.
bool SDLB_PicturesChanged(void) {
    std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
    auto changed = [](OS_HWND h) {
        OSI_Window* w = OSI_GetWindow(h);
        if (!w || w->image.width <= 0) return false;
        auto it = Pictures.find(h);
        // A picture that has not been staged yet counts as changed.
        return it == Pictures.end() || it->second.gen != w->image.generation;
    };
    if (SDLB_Snap.hasImage && changed(SDLB_Snap.main)) return true;
    for (const SDLB_Dialog& d : SDLB_Snap.dialogs)
        if (d.hasImage && changed(d.h)) return true;
    for (auto& p : SDLB_Snap.pictures)
        if (changed(p.first)) return true;
    return false;
}

namespace {

// The part of the canvas whose pictures changed since the last frame.
ImVec4 Damage;
// Damage has a meaning just while this is true. SDLB_RenderFrame clears it before staging.
bool Damaged = false;

// Grows one bounding rectangle instead of keeping a list: (10, 10)-(20, 20) and (100, 50)-(110,
// 60) together give (10, 10)-(110, 60). Empty rectangles are ignored, as they would stretch the
// box for nothing.
void AddDamage(ImVec2 a, ImVec2 b) {
    if (b.x <= a.x || b.y <= a.y) return;
    if (!Damaged)
        Damage = ImVec4(a.x, a.y, b.x, b.y);
    else
        Damage = ImVec4(std::min(Damage.x, a.x), std::min(Damage.y, a.y), std::max(Damage.z, b.x), std::max(Damage.w, b.y));
    Damaged = true;
}

// Brings the textures in line with the snapshot in two phases: changed pixels are copied under the
// model lock, then uploaded without it. The rectangles copied also become the damage of this
// frame.
void StageAndUpload() {
    for (auto& [h, p] : Pictures) p.seen = false;
    {
        std::lock_guard<std::recursive_mutex> g(OSI_ModelLock);
        // Stages a window's picture drawn at `at`; notes the rows it changes.
        auto stage = [](OS_HWND h, ImVec2 at) {
            OSI_Window* w = OSI_GetWindow(h);
            if (!w) return;
            Picture& p = Pictures[h];
            Stage(p, w->image);
            // Stage leaves pending false when there was nothing new, so an unchanged picture adds
            // no damage. The staged rectangle is relative to the image and is moved to where the
            // image lies on the canvas.
            if (p.pending)
                AddDamage(ImVec2(at.x + (float)p.stageLeft, at.y + (float)p.stageTop),
                          ImVec2(at.x + (float)(p.stageLeft + p.stageCols), at.y + (float)(p.stageTop + p.stageRows)));
        };
        if (SDLB_Snap.hasImage) stage(SDLB_Snap.main, ImVec2(0, (float)SDLB_Snap.menuH));
        for (const SDLB_Dialog& d : SDLB_Snap.dialogs)
            if (d.hasImage) stage(d.h, d.c0);
        for (auto& p : SDLB_Snap.pictures) stage(p.first, p.second);
    }
    for (auto it = Pictures.begin(); it != Pictures.end();) {
        // This window is gone or no longer shows a picture. Its texture is deleted before the map
        // entry, which holds the only record of its name.
        if (!it->second.seen) {
            DropTexture(it->second);
            it = Pictures.erase(it);
        } else {
            Upload(it->second);
            ++it;
        }
    }
    // Bitmaps of picture statics: loaded once per handle.
    auto want = [](OS_HBITMAP b) {
        if (!b || Bitmaps.count(b)) return;
        // The entry is created before the pixels are read. If reading fails it stays behind
        // without a valid texture, so the same handle is not tried again in each frame and the
        // control is drawn without a picture.
        Picture& p = Bitmaps[b];
        std::vector<u32> px;
        i32 w, h;
        if (!OSI_BitmapPixels(b, &w, &h, &px)) return;
        OSI_Image img;
        img.width = w;
        img.height = h;
        // Hands the pixels over without a copy. The temporary image has a size the new Picture
        // lacks, so Stage takes all of it.
        img.pixels.swap(px);
        img.generation = 1;
        Stage(p, img);
        Upload(p);
    };
    for (const SDLB_Dialog& d : SDLB_Snap.dialogs)
        for (const SDLB_Ctrl& c : d.ctrls)
            if (c.bitmap) want(c.bitmap);
}

// ---- what the user did in a frame ------------------------------------------------------------------
enum ActKind { ACT_COMMAND, ACT_TRACK, ACT_SELECT, ACT_EDIT, ACT_MENUCMD, ACT_MENUSEL, ACT_CLOSE, ACT_FOCUS };
// One user action, with fields used according to kind: a holds the notification code, the menu id,
// or 1 for the end of a trackbar drag; b holds a trackbar position or a list index; text is an
// edit's new contents in CP932.
struct Act {
    ActKind kind;
    OS_HWND h;
    u32 a;
    i32 b;
    std::string text;
};
// Filled by Do while the frame is being built and emptied by ApplyActs after it has been
// presented.
std::vector<Act> Acts;

void Do(ActKind k, OS_HWND h, u32 a = 0, i32 b = 0, std::string text = std::string()) {
    Acts.push_back(Act{k, h, a, b, std::move(text)});
}

// Hands the actions to the model in the order they were made. They wait until now because the
// routines called can change the model and run window procedures, which must not happen in the
// middle of an ImGui frame.
void ApplyActs() {
    std::vector<Act> acts;
    // The list is taken out first, so that a frame drawn from inside one of these calls starts
    // with an empty list and repeats nothing.
    acts.swap(Acts);
    for (const Act& a : acts) switch (a.kind) {
            case ACT_COMMAND: OSI_InputCommand(a.h, a.a); break;
            case ACT_TRACK: OSI_InputTrackbar(a.h, a.b, (int)a.a); break;
            case ACT_SELECT: OSI_InputSelect(a.h, a.b); break;
            case ACT_EDIT: OSI_InputEditText(a.h, a.text.c_str()); break;
            case ACT_MENUCMD: OSI_InputMenuCommand(a.h, a.a); break;
            case ACT_MENUSEL: OSI_InputMenuSelect(a.h, a.a); break;
            case ACT_CLOSE: OSI_InputCloseBox(a.h); break;
            case ACT_FOCUS: OSI_InputFocusControl(a.h); break;
        }
}

// ---- drawing helpers -----------------------------------------------------------------------------------
ImDrawList* DL = nullptr;
// The focused window for this frame, read once at its start so that all controls agree on who has
// the focus.
OS_HWND FrameFocus = 0;
// Owner and command id of the menu item under the pointer, now and in the previous frame. An id of
// 0 stands for none.
std::pair<OS_HWND, u32> MenuHover{0, 0}, LastMenuHover{0, 0};

ImVec2 TextSize(ImFont* f, const std::string& s) {
    return f->CalcTextSizeA(f->FontSize, FLT_MAX, 0, s.c_str(), s.c_str() + s.size());
}

// Positions are rounded down to whole pixels to keep the glyphs sharp. The optional clip rectangle
// cuts glyphs while their vertices are made, so it adds no draw command of its own.
void Text(ImFont* f, ImVec2 pos, ImU32 col, const std::string& s, const ImVec4* clip = nullptr) {
    DL->AddText(f, f->FontSize, ImVec2(std::floor(pos.x), std::floor(pos.y)), col, s.c_str(), s.c_str() + s.size(),
                0.0f, clip);
}

ImVec4 Clip(ImVec2 a, ImVec2 b) { return ImVec4(a.x, a.y, b.x, b.y); }

void FocusRect(ImVec2 a, ImVec2 b) {
    // A dotted rectangle, as keyboard focus is shown.
    for (float x = a.x; x < b.x; x += 2) {
        DL->AddRectFilled(ImVec2(x, a.y), ImVec2(x + 1, a.y + 1), ColText);
        DL->AddRectFilled(ImVec2(x, b.y - 1), ImVec2(x + 1, b.y), ColText);
    }
    for (float y = a.y; y < b.y; y += 2) {
        DL->AddRectFilled(ImVec2(a.x, y), ImVec2(a.x + 1, y + 1), ColText);
        DL->AddRectFilled(ImVec2(b.x - 1, y), ImVec2(b.x, y + 1), ColText);
    }
}

// An interactive area for a control; returns 1 when it was clicked.
bool Hit(const char* id, ImVec2 p0, ImVec2 p1) {
    // ImGui refuses an invisible button without an area, hence the minimum of one pixel in each
    // direction. The hover and active queries that follow a call refer to this button, so callers
    // make them before adding another item.
    ImGui::SetCursorScreenPos(p0);
    ImVec2 size(std::max(1.0f, p1.x - p0.x), std::max(1.0f, p1.y - p0.y));
    return ImGui::InvisibleButton(id, size);
}

// ---- controls --------------------------------------------------------------------------------------------
void DrawStatic(const SDLB_Ctrl& c) {
    ImFont* f = SDLB_Font(c.font);
    ImVec4 clip = Clip(c.p0, c.p1);
    float width = c.p1.x - c.p0.x;
    ImU32 col = c.enabled ? ColText : ColGrayText;
    // Line breaking is left to OSI_StaticLines, which gets each character's width from the font
    // that draws the text; the breaks therefore match what is seen.
    auto advance = [f](u32 code) { return f->GetCharAdvance((ImWchar)code); };
    for (const OSI_TextLine& line :
         OSI_StaticLines(c.text, (i32)width, (i32)(c.p1.y - c.p0.y), c.gdiFont, advance)) {
        float w = TextSize(f, line.text).x, x = c.p0.x;
        // A 40-pixel line in a control 100 pixels wide starts 30 pixels in when centred and 60
        // pixels in when aligned right.
        if (c.style & SS_CENTER)
            x = c.p0.x + (width - w) / 2;
        else if (c.style & SS_RIGHT)
            x = c.p1.x - w;
        Text(f, ImVec2(x, c.p0.y + (float)line.top), col, line.text, &clip);
    }
}

void DrawButton(const SDLB_Ctrl& c) {
    ImFont* f = SDLB_Font(c.font);
    bool clicked = Hit("b", c.p0, c.p1);
    bool hot = ImGui::IsItemHovered() && c.enabled;
    // Pressed looks need the pointer to be over the button as well, so dragging off it while
    // holding the mouse button shows it released.
    bool held = ImGui::IsItemActive() && hot;
    bool isDefault = c.isDefault || c.kind == OS_CTRL_DEFBUTTON;
    DL->AddRectFilled(c.p0, c.p1, !c.enabled ? ColFace : held ? ColPressed : hot ? ColHot : ColButton);
    ImU32 border = !c.enabled ? ColLightBorder : (hot || isDefault || FrameFocus == c.h) ? ColHotBorder : ColButtonBorder;
    DL->AddRect(c.p0, c.p1, border);
    if (isDefault && c.enabled) DL->AddRect(ImVec2(c.p0.x + 1, c.p0.y + 1), ImVec2(c.p1.x - 1, c.p1.y - 1), border);
    // A button with a picture (BM_SETIMAGE) shows it centred.
    auto pic = c.bitmap ? Bitmaps.find(c.bitmap) : Bitmaps.end();
    // The entry may exist without a usable texture; then just the text is shown.
    if (pic != Bitmaps.end() && pic->second.valid) {
        const Picture& p = pic->second;
        ImVec2 q0(std::floor(c.p0.x + (c.p1.x - c.p0.x - (float)p.w) / 2),
                  std::floor(c.p0.y + (c.p1.y - c.p0.y - (float)p.h) / 2));
        DL->PushClipRect(c.p0, c.p1, true);
        DL->AddImage(TextureOf(p), q0, ImVec2(q0.x + (float)p.w, q0.y + (float)p.h));
        DL->PopClipRect();
    }
    ImVec2 ts = TextSize(f, c.text);
    ImVec4 clip = Clip(c.p0, c.p1);
    Text(f, ImVec2(c.p0.x + (c.p1.x - c.p0.x - ts.x) / 2, c.p0.y + (c.p1.y - c.p0.y - f->FontSize) / 2),
         c.enabled ? ColText : ColGrayText, c.text, &clip);
    if (FrameFocus == c.h && c.enabled) FocusRect(ImVec2(c.p0.x + 3, c.p0.y + 3), ImVec2(c.p1.x - 3, c.p1.y - 3));
    // The click is noted, not carried out: the window procedure hears of it from ApplyActs after
    // the frame.
    if (clicked && c.enabled) Do(ACT_COMMAND, c.h, BN_CLICKED);
}

void DrawCheck(const SDLB_Ctrl& c) {
    ImFont* f = SDLB_Font(c.font);
    // The whole control is the click area, its text included. The mark itself is not toggled here:
    // it is drawn from the snapshot and changes when the program has changed the model.
    bool clicked = Hit("c", c.p0, c.p1);
    bool hot = ImGui::IsItemHovered() && c.enabled;
    // The box is 13 pixels at most and shrinks with a lower control, so that it does not stick out
    // of it.
    float box = std::min(13.0f, c.p1.y - c.p0.y);
    float cy = std::floor((c.p0.y + c.p1.y) / 2);
    ImVec2 b0(c.p0.x, cy - std::floor(box / 2)), b1(c.p0.x + box, cy - std::floor(box / 2) + box);
    ImU32 ink = c.enabled ? ColText : ColGrayText;
    if (c.kind == OS_CTRL_RADIO) {
        ImVec2 centre((b0.x + b1.x) / 2, (b0.y + b1.y) / 2);
        DL->AddCircleFilled(centre, box / 2, c.enabled ? ColWindow : ColFace, 16);
        DL->AddCircle(centre, box / 2 - 0.5f, hot ? ColHotBorder : ColBorder, 16);
        if (c.check) DL->AddCircleFilled(centre, box / 2 - 3.5f, ink, 12);
    } else {
        DL->AddRectFilled(b0, b1, c.enabled ? ColWindow : ColFace);
        DL->AddRect(b0, b1, hot ? ColHotBorder : ColBorder);
        if (c.check) {
            ImVec2 pts[3] = {ImVec2(b0.x + 3, b0.y + box * 0.5f), ImVec2(b0.x + box * 0.42f, b1.y - 3.5f),
                             ImVec2(b1.x - 2.5f, b0.y + 3)};
            DL->AddPolyline(pts, 3, ink, 0, 1.6f);
        }
    }
    ImVec4 clip = Clip(c.p0, c.p1);
    float tx = b1.x + 4;
    Text(f, ImVec2(tx, cy - f->FontSize / 2), ink, c.text, &clip);
    if (FrameFocus == c.h && c.enabled && !c.text.empty()) {
        ImVec2 ts = TextSize(f, c.text);
        FocusRect(ImVec2(tx - 1, cy - f->FontSize / 2 - 1), ImVec2(tx + ts.x + 1, cy + f->FontSize / 2 + 1));
    }
    if (clicked && c.enabled) Do(ACT_COMMAND, c.h, BN_CLICKED);
}

void DrawGroup(const SDLB_Ctrl& c) {
    ImFont* f = SDLB_Font(c.font);
    // The frame's top edge runs through the middle of the caption line, so the caption sits on the
    // line.
    float top = std::floor(c.p0.y + f->FontSize / 2);
    DL->AddRect(ImVec2(c.p0.x, top), c.p1, ColLightBorder);
    if (c.text.empty()) return;
    ImVec2 ts = TextSize(f, c.text);
    float x = c.p0.x + OSI_GroupCaptionLeft(c.style, c.p1.x - c.p0.x, ts.x);
    // Covers the frame behind the caption with the face colour, two pixels wider on either side,
    // which leaves the gap in the line.
    DL->AddRectFilled(ImVec2(x - 2, c.p0.y), ImVec2(x + 2 + ts.x, c.p0.y + f->FontSize), ColFace);
    Text(f, ImVec2(x, c.p0.y), c.enabled ? ColText : ColGrayText, c.text);
}

void DrawPicture(const SDLB_Ctrl& c, const SDLB_Dialog& d) {
    auto it = Bitmaps.find(c.bitmap);
    if (it == Bitmaps.end() || !it->second.valid) return;
    const Picture& p = it->second;
    // The picture keeps its own size and is cut at the dialog's client area, not at the control's
    // rectangle.
    DL->PushClipRect(d.c0, d.c1, true);
    DL->AddImage(TextureOf(p), c.p0, ImVec2(c.p0.x + (float)p.w, c.p0.y + (float)p.h));
    DL->PopClipRect();
}

// Trackbar drags in progress: the position last sent.
std::map<OS_HWND, i32> Drags;

void DrawTrackbar(const SDLB_Ctrl& c) {
    // Ticks take the bottom rows; the channel and thumb sit above them.
    float tickH = c.ticks.empty() ? 0.0f : 3.0f;
    float h = c.p1.y - c.p0.y - tickH;
    float thumbW = 11, thumbH = std::max(8.0f, std::min(21.0f, h - 4));
    // x0 and x1 are where the middle of the thumb stands at either end. For a control from x = 0
    // to 200 they are 7.5 and 192.5, so the 11-pixel thumb stays inside it.
    float x0 = c.p0.x + thumbW / 2 + 2, x1 = c.p1.x - thumbW / 2 - 2;
    float cy = std::floor(c.p0.y + h / 2);
    Hit("t", c.p0, c.p1);
    bool hot = ImGui::IsItemHovered() && c.enabled;
    // A maximum below the minimum is treated as an empty range, which the divisions below check
    // for.
    i32 lo = c.trackMin, hi = std::max(c.trackMin, c.trackMax);
    i32 pos = c.trackPos;
    if (c.enabled && ImGui::IsItemActive() && x1 > x0) {
        // Turns the pointer into a position and stops at the ends when it leaves the channel. With
        // x0 = 7.5, x1 = 192.5 and a range of 0 to 10, a pointer at 100 gives t = 0.5 and position
        // 5.
        float t = std::clamp((ImGui::GetIO().MousePos.x - x0) / (x1 - x0), 0.0f, 1.0f);
        pos = lo + (i32)std::lround(t * (float)(hi - lo));
        auto it = Drags.find(c.h);
        // A new drag starts from the position the model has, so pressing without changing the
        // position sends nothing at first.
        if (it == Drags.end()) it = Drags.emplace(c.h, c.trackPos).first;
        // Sends a position when it differs from the last one sent, not once per frame.
        if (it->second != pos) {
            it->second = pos;
            Do(ACT_TRACK, c.h, 0, pos);
        }
    } else if (Drags.count(c.h)) {
        // The drag ended: the last position once more, then the end.
        Do(ACT_TRACK, c.h, 1, Drags[c.h]);
        // The thumb is drawn at the position just sent, as the snapshot may still hold an older
        // one.
        pos = Drags[c.h];
        Drags.erase(c.h);
    }
    for (i32 tick : c.ticks) {
        float tt = hi > lo ? (float)(tick - lo) / (float)(hi - lo) : 0.0f;
        float x = std::floor(x0 + tt * (x1 - x0));
        DL->AddRectFilled(ImVec2(x, c.p1.y - tickH), ImVec2(x + 1, c.p1.y - 1), c.enabled ? ColText : ColGrayText);
    }
    DL->AddRectFilled(ImVec2(x0, cy - 2), ImVec2(x1, cy + 2), IM_COL32(231, 234, 234, 255));
    DL->AddRect(ImVec2(x0, cy - 2), ImVec2(x1, cy + 2), IM_COL32(214, 214, 214, 255));
    float t = hi > lo ? (float)(pos - lo) / (float)(hi - lo) : 0.0f;
    float tx = std::floor(x0 + t * (x1 - x0));
    ImVec2 a(tx - thumbW / 2, cy - thumbH / 2), b(tx + thumbW / 2, cy + thumbH / 2);
    DL->AddRectFilled(a, b, !c.enabled ? ColFace : ImGui::IsItemActive() ? ColPressed : hot ? ColHot : ColButton);
    DL->AddRect(a, b, c.enabled ? (hot ? ColHotBorder : ColButtonBorder) : ColLightBorder);
    if (FrameFocus == c.h && c.enabled) FocusRect(c.p0, c.p1);
}

void DrawCombo(const SDLB_Ctrl& c) {
    ImFont* f = SDLB_Font(c.font);
    // The control's rectangle can be taller than the closed box, so the height is capped at one
    // text line plus 8 pixels.
    float h = std::min(c.p1.y - c.p0.y, f->FontSize + 8);
    ImGui::PushFont(f);
    // ImGui makes the box as high as the font plus twice this padding: a 12-pixel font in a height
    // of 20 gets a padding of 4.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4, std::floor((h - f->FontSize) / 2)));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
    ImGui::SetCursorScreenPos(c.p0);
    ImGui::SetNextItemWidth(c.p1.x - c.p0.x);
    // A selection of -1 or one past the list shows an empty box.
    const char* preview = c.curSel >= 0 && c.curSel < (i32)c.items.size() ? c.items[(size_t)c.curSel].c_str() : "";
    // Meant for the list window that BeginCombo may open, and taken back right after the call so
    // the list's contents and later windows are not affected.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(1, 1));
    bool open = ImGui::BeginCombo("##combo", preview);
    ImGui::PopStyleVar();
    if (open) {
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 4));
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4, 2));
        ImVec2 wp = ImGui::GetWindowPos(), ws = ImGui::GetWindowSize();
        SDLB_UiPopups.push_back(ImVec4(wp.x, wp.y, wp.x + ws.x, wp.y + ws.y));
        for (size_t i = 0; i < c.items.size(); i++) {
            ImGui::PushID((int)i);
            // Choosing the item that is already selected closes the list without a message.
            if (ImGui::Selectable(c.items[i].c_str(), (i32)i == c.curSel) && (i32)i != c.curSel)
                Do(ACT_SELECT, c.h, 0, (i32)i);
            ImGui::PopID();
        }
        ImGui::PopStyleVar(2);
        ImGui::EndCombo();
    }
    ImGui::PopStyleVar(2);
    ImGui::PopFont();
}

void DrawTab(const SDLB_Ctrl& c) {
    ImFont* f = SDLB_Font(c.font);
    float th = f->FontSize + 8;
    DL->AddRect(ImVec2(c.p0.x, c.p0.y + th), c.p1, ColBorder);
    float x = c.p0.x + 2;
    for (size_t i = 0; i < c.items.size(); i++) {
        float w = TextSize(f, c.items[i]).x + 16;
        bool sel = (i32)i == c.curSel;
        // The selected tab reaches two pixels further to the left, right and top than its
        // neighbours, and one pixel down over the frame's top line, so it appears joined to the
        // page.
        ImVec2 a(x - (sel ? 2 : 0), c.p0.y + (sel ? 0 : 2)), b(x + w + (sel ? 2 : 0), c.p0.y + th + (sel ? 1 : 0));
        // All tabs use the same button name; the index keeps their ids apart.
        ImGui::PushID((int)i);
        bool clicked = Hit("tab", a, b);
        bool hot = ImGui::IsItemHovered() && c.enabled;
        ImGui::PopID();
        DL->AddRectFilled(a, b, sel ? ColWindow : hot ? ColHot : ColFace);
        DL->AddLine(a, ImVec2(a.x, b.y), ColBorder);
        DL->AddLine(a, ImVec2(b.x, a.y), ColBorder);
        DL->AddLine(ImVec2(b.x - 1, a.y), ImVec2(b.x - 1, b.y), ColBorder);
        Text(f, ImVec2(x + 8, a.y + (th - 2 - f->FontSize) / 2 + (sel ? 1 : 0)), c.enabled ? ColText : ColGrayText,
             c.items[i]);
        if (clicked && c.enabled && !sel) Do(ACT_SELECT, c.h, 0, (i32)i);
        x += w;
    }
}

// ---- edits -------------------------------------------------------------------------------------------------
struct EditState {
    // UTF-8 text that ImGui edits in place, kept between frames for as long as the control is
    // drawn.
    char buf[1024] = {0};
    std::string model;  // the model's text when last seen
    bool seen = false;
    bool caretToEnd = false;  // a text box given the focus: caret after its text
};
std::map<OS_HWND, EditState> Edits;

struct EditLimits {
    // Largest length in CP932 bytes, with 0 or less for no limit.
    i32 limit;
    bool widthLimited;
    float width;
    EditState* state;
};

// Decides whether an edit may hold this text. The length is that of the CP932 form, not of the
// UTF-8 one: a kana takes three bytes in the buffer but counts as two. Widths are measured with
// ImGui's current font, so it has to run while DrawEdit has the control's font pushed.
bool Fits(const char* utf8, const EditLimits* l) {
    char cp[2048];
    int n = OS_Utf8ToCp932(utf8, cp, sizeof cp);
    if (n < 0) return false;  // a character CP932 does not have
    if (l->limit > 0 && n > l->limit) return false;
    if (l->widthLimited && ImGui::CalcTextSize(utf8).x > l->width) return false;
    return true;
}

// Typing stops at the box: what does not fit is taken out again.
int EditCallback(ImGuiInputTextCallbackData* d) {
    // ImGui calls this for two events: in every frame while the edit is active, which serves to
    // place the caret once, and after a change to the text, which is then cut back until it fits.
    const EditLimits* l = (const EditLimits*)d->UserData;
    if (d->EventFlag == ImGuiInputTextFlags_CallbackAlways) {
        if (l->state->caretToEnd) {
            d->CursorPos = d->SelectionStart = d->SelectionEnd = d->BufTextLen;
            l->state->caretToEnd = false;
        }
        return 0;
    }
    // Removes characters before the caret one at a time, so what was just typed or pasted goes
    // first, and the text around it stays. With a limit of 4, typing "5" at the end of "1234"
    // takes the "5" out again. The guard covers the 1024-byte buffer even if each pass removes one
    // byte.
    for (int guard = 0; guard < 1024 && !Fits(d->Buf, l); guard++) {
        // With the caret at the very start there is nothing before it, so characters are taken
        // from the end of the text.
        int at = d->CursorPos > 0 ? d->CursorPos : d->BufTextLen;
        if (at <= 0) break;
        int start = at - 1;
        while (start > 0 && ((u8)d->Buf[start] & 0xC0) == 0x80) start--;
        // Deletes from the first byte of a character to the caret. The search above steps back
        // over UTF-8 continuation bytes, so no character is cut in half. DeleteChars also moves
        // the caret.
        d->DeleteChars(start, at - start);
    }
    return 0;
}

void DrawEdit(const SDLB_Ctrl& c) {
    ImFont* f = SDLB_Font(c.font);
    bool readOnly = (c.style & ES_READONLY) != 0;
    bool border = c.inDialog || (c.style & WS_BORDER);
    float inset = border ? 2.0f : 1.0f;
    DL->AddRectFilled(c.p0, c.p1, (!c.enabled || readOnly) ? ColFace : ColWindow);
    if (border) DL->AddRect(c.p0, c.p1, c.enabled ? ColBorder : ColLightBorder);
    float h = c.p1.y - c.p0.y;
    float padY = std::max(0.0f, std::floor((h - f->FontSize) / 2));
    // Marks the state as in use; DrawFrame forgets the state of edits that were not drawn.
    EditState& es = Edits[c.h];
    es.seen = true;
    if (!c.enabled) {
        // A disabled edit shows its text and takes nothing.
        ImVec4 clip = Clip(c.p0, c.p1);
        Text(f, ImVec2(c.p0.x + inset + 1, c.p0.y + padY), ColGrayText, c.text, &clip);
        es.model = c.text;
        snprintf(es.buf, sizeof es.buf, "%s", c.text.c_str());
        return;
    }
    ImGui::PushFont(f);
    // Has to be the id that InputText computes below, so both calls need the same label and the
    // same id stack.
    ImGuiID id = ImGui::GetID("##edit");
    bool active = ImGui::GetActiveID() == id;
    // es.model also takes over what the user types, so a snapshot that returns the typed text is
    // not mistaken for a change made by the program.
    if (c.text != es.model) {
        // Text set by the program replaces what is shown, also while typing.
        if (active && strcmp(es.buf, c.text.c_str()) != 0) {
            // While an edit is active ImGui works on a copy of its own and would ignore a change
            // to buf. Ending the activity makes it read the buffer anew; a focused edit is
            // activated again just below.
            ImGui::ClearActiveID();
            active = false;
        }
        es.model = c.text;
        snprintf(es.buf, sizeof es.buf, "%s", c.text.c_str());
    }
    bool focused = FrameFocus == c.h;
    if (focused && !active) {
        ImGui::SetKeyboardFocusHere();
        // A dialog selects an edit's text when it takes the focus; a text
        // box over the game area starts with the caret after its text.
        es.caretToEnd = !c.inDialog;
    }
    // The model decides who has the focus. An edit that is still active after losing it would go
    // on taking keys.
    if (!focused && active) ImGui::ClearActiveID();
    // An edit without ES_AUTOHSCROLL cannot scroll, so its text is limited to the visible width:
    // 92 pixels for a dialog edit that is 100 wide, after 2 pixels of inset on both sides and 4
    // more. The pointer to the state lives as long as the InputText call.
    EditLimits limits{c.editLimit, !(c.style & ES_AUTOHSCROLL), c.p1.x - c.p0.x - 2 * inset - 4, &es};
    ImGuiInputTextFlags flags = ImGuiInputTextFlags_CallbackEdit | ImGuiInputTextFlags_CallbackAlways;
    if (readOnly) flags |= ImGuiInputTextFlags_ReadOnly;
    if (c.style & ES_NUMBER) flags |= ImGuiInputTextFlags_CharsDecimal;
    if (limits.widthLimited) flags |= ImGuiInputTextFlags_NoHorizontalScroll;
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(inset + 1, padY));
    // The background was painted above, with the colour for read-only or normal edits; ImGui's own
    // frame is made transparent so that it does not cover it.
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, IM_COL32(0, 0, 0, 0));
    ImGui::SetCursorScreenPos(c.p0);
    ImGui::SetNextItemWidth(c.p1.x - c.p0.x);
    ImGui::PushClipRect(c.p0, c.p1, true);
    if (ImGui::InputText("##edit", es.buf, sizeof es.buf, flags, EditCallback, &limits)) {
        char cp[2048];
        if (OS_Utf8ToCp932(es.buf, cp, sizeof cp) >= 0) {
            // Recorded before the model hears of it, so that the same text coming back in a
            // snapshot leaves the edit alone.
            es.model = es.buf;
            Do(ACT_EDIT, c.h, 0, 0, cp);
        }
    }
    ImGui::PopClipRect();
    if (ImGui::IsItemActive()) {
        // Publishes where the active edit lies, in canvas coordinates.
        SDLB_TextRectValid = true;
        SDLB_TextRect = ImVec4(c.p0.x, c.p0.y, c.p1.x, c.p1.y);
    }
    ImGui::PopStyleColor(3);
    ImGui::PopStyleVar();
    ImGui::PopFont();
}

// Draws one control inside the current window. Its handle goes on ImGui's id stack, because the
// controls of one kind share their button names. d is null for boxes over the game area, where
// picture controls are not drawn.
void DrawControl(const SDLB_Ctrl& c, const SDLB_Dialog* d) {
    ImGui::PushID((int)c.h);
    // Keeps ImGui from reacting to the control at all; its grey look comes from the drawing
    // routines.
    if (!c.enabled) ImGui::BeginDisabled();
    switch (c.kind) {
        case OS_CTRL_STATIC: DrawStatic(c); break;
        case OS_CTRL_BUTTON:
        case OS_CTRL_DEFBUTTON: DrawButton(c); break;
        case OS_CTRL_CHECKBOX:
        case OS_CTRL_RADIO: DrawCheck(c); break;
        case OS_CTRL_GROUPBOX: DrawGroup(c); break;
        case OS_CTRL_EDIT: DrawEdit(c); break;
        case OS_CTRL_TRACKBAR: DrawTrackbar(c); break;
        case OS_CTRL_COMBOBOX: DrawCombo(c); break;
        case OS_CTRL_TAB: DrawTab(c); break;
        case OS_CTRL_PICTURE:
            if (d) DrawPicture(c, *d);
            break;
    }
    if (!c.enabled) ImGui::EndDisabled();
    ImGui::PopID();
}

// ---- menus, dialogs, windows ---------------------------------------------------------------------------------
// keyItem: the item the keyboard highlights (-1 none); keys: the bar has
// the keyboard, so the marked letters are underlined.
void DrawMenuStrip(OS_HWND owner, const std::vector<SDLB_MenuItem>& items, ImVec2 p0, ImVec2 p1, bool enabled,
                   i32 keyItem = -1, bool keys = false) {
    ImFont* f = SDLB_Font(SDLB_FontKey());
    DL->AddRectFilled(p0, p1, ColFace);
    float x = p0.x + 1;
    for (size_t i = 0; i < items.size(); i++) {
        const SDLB_MenuItem& it = items[i];
        // Either flag makes an item unusable and grey.
        bool greyed = (it.state & (MF_GRAYED | MF_DISABLED)) != 0;
        float w = TextSize(f, it.text).x + 14;
        ImVec2 a(x, p0.y + 1), b(x + w, p1.y - 1);
        ImGui::PushID((int)i);
        if (greyed || !enabled) ImGui::BeginDisabled();
        bool clicked = Hit("menu", a, b);
        // A greyed item still lights up and reports its selection while the pointer is on it,
        // hence the flag. Nothing lights up when the owning window is disabled.
        bool hot = enabled && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
        if (greyed || !enabled) ImGui::EndDisabled();
        ImGui::PopID();
        if (hot || (i32)i == keyItem) {
            DL->AddRectFilled(a, b, ColMenuHot);
            DL->AddRect(a, b, ColMenuHotBorder);
        }
        // DrawFrame compares this with the previous frame and reports a change.
        if (hot) MenuHover = {owner, it.id};
        float ty = p0.y + (p1.y - p0.y - f->FontSize) / 2;
        Text(f, ImVec2(x + 7, ty), greyed ? ColGrayText : ColText, it.text);
        if (keys && !it.mnemonic.empty()) {
            // The underline starts where the text before the letter ends: for "File(F)" that is
            // the width of "File(" to the right of the item's text start.
            float ux = std::floor(x + 7 + TextSize(f, it.beforeMnemonic).x);
            float uy = std::floor(ty + f->FontSize);
            DL->AddLine(ImVec2(ux, uy), ImVec2(ux + TextSize(f, it.mnemonic).x, uy), greyed ? ColGrayText : ColText);
        }
        if (clicked && !greyed && enabled) Do(ACT_MENUCMD, owner, it.id);
        x += w;
    }
}

// ImGui windows serve as bare drawing and input areas here. Frames, captions, stacking and
// keyboard focus follow the model, so ImGui's own handling of them is turned off.
const ImGuiWindowFlags PlainWindow = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                     ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoCollapse |
                                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                     ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoBackground;

// Opens an ImGui window over the given canvas rectangle and points DL at its draw list. The caller
// must call ImGui::End whatever the result is. Kind and handle make up the name, for example
// "##dlg12", so ImGui recognises the window in each frame.
bool BeginPlain(const char* kind, OS_HWND h, ImVec2 p0, ImVec2 p1) {
    char name[32];
    snprintf(name, sizeof name, "##%s%u", kind, h);
    ImGui::SetNextWindowPos(p0);
    ImGui::SetNextWindowSize(ImVec2(std::max(1.0f, p1.x - p0.x), std::max(1.0f, p1.y - p0.y)));
    bool open = ImGui::Begin(name, nullptr, PlainWindow);
    // Windows stack in the model's order, not in the order they were clicked.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    DL = ImGui::GetWindowDrawList();
    return open;
}

void DrawDialog(const SDLB_Dialog& d) {
    // Nothing to draw, but the window has been begun and has to be ended.
    if (!BeginPlain("dlg", d.h, d.o0, d.o1)) {
        ImGui::End();
        return;
    }
    DL->AddRectFilled(d.o0, d.o1, ColFace);
    if (d.hasImage) {
        auto it = Pictures.find(d.h);
        if (it != Pictures.end() && it->second.valid) {
            DL->PushClipRect(d.c0, d.c1, true);
            DL->AddImage(TextureOf(it->second), d.c0,
                         ImVec2(d.c0.x + (float)it->second.w, d.c0.y + (float)it->second.h));
            DL->PopClipRect();
        }
    }
    if (d.framed) DL->AddRect(d.o0, d.o1, ColFrame);
    if (!d.enabled) ImGui::BeginDisabled();
    if (d.captioned) {
        ImVec2 a(d.o0.x + OSI_FRAME, d.o0.y + OSI_FRAME), b(d.o1.x - OSI_FRAME, d.o0.y + OSI_FRAME + OSI_CAPTION);
        DL->AddRectFilled(a, b, d.enabled ? ColCaption : ColCaptionOff);
        ImFont* f = SDLB_Font(SDLB_FontKey());
        // The caption text may run up to here; a close box moves the limit to its left edge.
        float right = b.x;
        if (d.sysMenu) {
            ImVec2 ca(b.x - OSI_CAPTION - 8, a.y), cb(b.x, b.y);
            bool clicked = Hit("close", ca, cb);
            bool hot = ImGui::IsItemHovered() && d.enabled;
            if (hot) DL->AddRectFilled(ca, cb, ColClose);
            ImVec2 m((ca.x + cb.x) / 2, (ca.y + cb.y) / 2);
            ImU32 ink = hot ? ColWindow : ColText;
            DL->AddLine(ImVec2(m.x - 4, m.y - 4), ImVec2(m.x + 4.5f, m.y + 4.5f), ink, 1.2f);
            DL->AddLine(ImVec2(m.x + 4, m.y - 4), ImVec2(m.x - 4.5f, m.y + 4.5f), ink, 1.2f);
            if (clicked && d.enabled) Do(ACT_CLOSE, d.h);
            right = ca.x;
        }
        ImVec4 clip = Clip(a, ImVec2(right, b.y));
        Text(f, ImVec2(a.x + 5, a.y + (OSI_CAPTION - f->FontSize) / 2), ColText, d.caption, &clip);
    }
    // The strip is drawn for a menu without items too, as its space belongs to the dialog's frame.
    if (!d.menu.empty() || d.m1.y > d.m0.y) {
        DL->PushClipRect(d.o0, d.o1, true);
        DrawMenuStrip(d.h, d.menu, d.m0, d.m1, d.enabled, d.menuKeyItem, OSI_MenuKeyWindow == d.h);
        DL->PopClipRect();
    }
    // Frames (tabs, group boxes) under the controls they hold.
    ImGui::PushClipRect(d.c0, d.c1, true);
    for (const SDLB_Ctrl& c : d.ctrls)
        if (c.kind == OS_CTRL_TAB || c.kind == OS_CTRL_GROUPBOX) DrawControl(c, &d);
    // Second pass over the same list, for everything that is neither a tab nor a group box. Drawn
    // in one pass, a frame listed after its contents would be painted over them.
    for (const SDLB_Ctrl& c : d.ctrls)
        if (c.kind != OS_CTRL_TAB && c.kind != OS_CTRL_GROUPBOX) DrawControl(c, &d);
    ImGui::PopClipRect();
    if (!d.enabled) ImGui::EndDisabled();
    ImGui::End();
}

// Runs while the renderer works through the draw list, not when it is added. The reset callback
// that follows the image restores blending for the rest.
void NoBlend(const ImDrawList*, const ImDrawCmd*) { glDisable(GL_BLEND); }

void DrawFrame() {
    // Builds the ImGui frame from the snapshot, back to front: main image, child pictures, text
    // boxes, menu bar, dialogs, open lists. User actions are collected on the way, and per-control
    // state of vanished controls is dropped at the end.
    const SDLB_Snapshot& s = SDLB_Snap;
    FrameFocus = SDLB_EffectiveFocus();
    MenuHover = {0, 0};
    SDLB_UiPopups.clear();
    SDLB_TextRectValid = false;
    // DrawEdit sets the mark again for each edit it draws.
    for (auto& [h, e] : Edits) e.seen = false;

    // The front image under everything, drawn without blending: it is
    // opaque, and a software renderer pays for every blended pixel.  The
    // cleared (black) frame shows where it does not reach.
    ImDrawList* bg = ImGui::GetBackgroundDrawList();
    ImVec2 g0(0, (float)s.menuH);
    auto it = s.hasImage ? Pictures.find(s.main) : Pictures.end();
    if (it != Pictures.end() && it->second.valid) {
        bg->AddCallback(NoBlend, nullptr);
        bg->AddImage(TextureOf(it->second), g0, ImVec2((float)it->second.w, (float)(s.menuH + it->second.h)));
        bg->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
    }
    for (auto& [h, at] : s.pictures) {
        auto p = Pictures.find(h);
        if (p != Pictures.end() && p->second.valid)
            bg->AddImage(TextureOf(p->second), at, ImVec2(at.x + (float)p->second.w, at.y + (float)p->second.h));
    }
    // Each box gets a window of its own, which lets it take input above the background image.
    for (const SDLB_Ctrl& c : s.boxes) {
        BeginPlain("box", c.h, c.p0, c.p1);
        DrawControl(c, nullptr);
        ImGui::End();
    }
    if (s.menuH) {
        BeginPlain("menu", s.main, ImVec2(0, 0), ImVec2((float)s.lw, (float)s.menuH));
        DrawMenuStrip(s.main, s.menu, ImVec2(0, 0), ImVec2((float)s.lw, (float)s.menuH), s.enabled, s.menuKeyItem,
                      OSI_MenuKeyWindow == s.main);
        DL->AddLine(ImVec2(0, (float)s.menuH - 1), ImVec2((float)s.lw, (float)s.menuH - 1), ColLightBorder);
        ImGui::End();
    }
    for (const SDLB_Dialog& d : s.dialogs) DrawDialog(d);
    // Open lists (combo boxes) stay above the windows that opened them.
    for (ImGuiPopupData& p : ImGui::GetCurrentContext()->OpenPopupStack)
        if (p.Window) ImGui::BringWindowToDisplayFront(p.Window);

    // Reports a newly highlighted item once. Moving off the menu sends nothing, because the id is
    // then 0.
    if (MenuHover != LastMenuHover && MenuHover.second) Do(ACT_MENUSEL, MenuHover.first, MenuHover.second);
    LastMenuHover = MenuHover;
    for (auto e = Edits.begin(); e != Edits.end();) e = e->second.seen ? std::next(e) : Edits.erase(e);
    // Forgets drags whose control is no longer in a dialog of the snapshot; they would otherwise
    // wait for an end that is not drawn any more.
    for (auto d = Drags.begin(); d != Drags.end();) {
        bool alive = false;
        for (const SDLB_Dialog& dl : s.dialogs)
            for (const SDLB_Ctrl& c : dl.ctrls) alive |= c.h == d->first;
        d = alive ? std::next(d) : Drags.erase(d);
    }
}

// ---- input to ImGui -------------------------------------------------------------------------------------------
bool CountsAsTransition(const SDLB_UiEvent& e) {
    // Tells which events must be the last in their frame. ImGui sees the state of keys and buttons
    // once per frame, so a press and release fed together would go unnoticed. Plain letters arrive
    // as text events and need no such care, which lets fast typing pass in one frame; with Ctrl
    // held they are shortcuts and count.
    if (e.kind == SDLB_UI_BUTTON) return true;
    if (e.kind != SDLB_UI_KEY) return false;
    ImGuiIO& io = ImGui::GetIO();
    if (e.code >= SDL_SCANCODE_A && e.code <= SDL_SCANCODE_Z) return io.KeyCtrl;  // shortcuts only
    return true;
}

// Feeds queued input up to and including one press or release, so that a
// press and its release never fall into the same frame.
void FeedInput() {
    // For a queue of move, button down, button up, this frame takes the first two and leaves the
    // release for the next one.
    ImGuiIO& io = ImGui::GetIO();
    size_t i = 0;
    bool transition = false;
    for (; i < SDLB_UiQueue.size(); i++) {
        const SDLB_UiEvent& e = SDLB_UiQueue[i];
        if (transition) break;
        switch (e.kind) {
            case SDLB_UI_POS: io.MousePos = ImVec2(e.x, e.y); break;
            case SDLB_UI_BUTTON:
                // The range tests protect ImGui's fixed arrays from codes they have no place for.
                if (e.code >= 0 && e.code < 5) io.MouseDown[e.code] = e.down;
                break;
            case SDLB_UI_WHEEL: io.MouseWheel += e.y; break;
            case SDLB_UI_KEY:
                if (e.code >= 0 && e.code < 512) io.KeysDown[e.code] = e.down;
                // Modifiers are worked out again from both keys of each pair, so releasing one
                // Shift while the other is held keeps Shift on.
                io.KeyShift = io.KeysDown[SDL_SCANCODE_LSHIFT] || io.KeysDown[SDL_SCANCODE_RSHIFT];
                io.KeyCtrl = io.KeysDown[SDL_SCANCODE_LCTRL] || io.KeysDown[SDL_SCANCODE_RCTRL];
                io.KeyAlt = io.KeysDown[SDL_SCANCODE_LALT] || io.KeysDown[SDL_SCANCODE_RALT];
                break;
            case SDLB_UI_TEXT: io.AddInputCharactersUTF8(e.text.c_str()); break;
            case SDLB_UI_FOCUS: io.AddFocusEvent(e.down); break;
        }
        if (CountsAsTransition(e)) transition = true;
    }
    // Removes what was fed; events after the press or release stay at the front for the next
    // frame.
    SDLB_UiQueue.erase(SDLB_UiQueue.begin(), SDLB_UiQueue.begin() + (long)i);
}

const char* GetClipboard(void*) {
    // SDL hands over a string the caller must free, while ImGui reads the returned pointer and
    // does not free it. It is therefore kept until the next call.
    static char* last = nullptr;
    if (last) SDL_free(last);
    last = SDL_GetClipboardText();
    return last ? last : "";
}

void SetClipboard(void*, const char* text) { SDL_SetClipboardText(text); }

SDL_GLContext Context = nullptr;
// Time of the last drawn frame, with 0 for none yet.
u32 LastFrameMs = 0;

// ImGui's OpenGL 3 renderer (GL 3.x contexts, GLSL 150 or 130), or its
// OpenGL 2 renderer where only GL 2.1 is there.
struct Renderer {
    // Function table that lets the rest of the code use either renderer in the same way.
    bool (*init)(const char* glsl);
    void (*shutdown)();
    void (*newFrame)();
    void (*render)(ImDrawData*);
    bool (*createFonts)();
    void (*destroyFonts)();
};
const Renderer Gl3 = {[](const char* glsl) { return ImGui_ImplOpenGL3_Init(glsl); }, ImGui_ImplOpenGL3_Shutdown,
                      ImGui_ImplOpenGL3_NewFrame, ImGui_ImplOpenGL3_RenderDrawData,
                      ImGui_ImplOpenGL3_CreateFontsTexture, ImGui_ImplOpenGL3_DestroyFontsTexture};
const Renderer Gl2 = {[](const char*) { return ImGui_ImplOpenGL2_Init(); }, ImGui_ImplOpenGL2_Shutdown,
                      ImGui_ImplOpenGL2_NewFrame, ImGui_ImplOpenGL2_RenderDrawData,
                      ImGui_ImplOpenGL2_CreateFontsTexture, ImGui_ImplOpenGL2_DestroyFontsTexture};
// The renderer in use, set by SDLB_GraphicsInit. It is null before that and after a failed
// attempt.
const Renderer* R = nullptr;

// The canvas: the whole composition at its own size in a framebuffer of its
// own, which keeps its pixels between frames.  A frame in which only
// pictures changed redraws just their rectangle; every frame is then copied
// (scaled in full screen) into the window.
PFNGLGENFRAMEBUFFERSPROC pGenFramebuffers;
PFNGLDELETEFRAMEBUFFERSPROC pDeleteFramebuffers;
PFNGLBINDFRAMEBUFFERPROC pBindFramebuffer;
PFNGLFRAMEBUFFERTEXTURE2DPROC pFramebufferTexture2D;
PFNGLCHECKFRAMEBUFFERSTATUSPROC pCheckFramebufferStatus;
PFNGLBLITFRAMEBUFFERPROC pBlitFramebuffer;
struct Canvas {
    // Both names are 0 while there is no canvas.
    GLuint fbo = 0, tex = 0;
    int w = 0, h = 0;
    bool valid = false;  // holds a complete frame
};
Canvas Cv;
// Once set, frames are drawn straight into the window and no canvas is tried again.
bool CanvasBroken = false;

// Framebuffer objects: core in GL 3, an extension before.
bool HaveFramebuffers() {
    // The version string begins with the major number. From GL 3 on the function returns before
    // asking for the extension string, which core contexts no longer provide in this form.
    const char* v = (const char*)glGetString(GL_VERSION);
    if (v && v[0] >= '3' && v[0] <= '9') return true;
    const char* ext = (const char*)glGetString(GL_EXTENSIONS);
    return ext && strstr(ext, "GL_ARB_framebuffer_object");
}

void LoadCanvasFunctions() {
    // Checked first because SDL can return an address for a function that the context does not
    // support; a non-null pointer alone proves nothing.
    if (!HaveFramebuffers()) {
        CanvasBroken = true;
        return;
    }
    pGenFramebuffers = (PFNGLGENFRAMEBUFFERSPROC)SDL_GL_GetProcAddress("glGenFramebuffers");
    pDeleteFramebuffers = (PFNGLDELETEFRAMEBUFFERSPROC)SDL_GL_GetProcAddress("glDeleteFramebuffers");
    pBindFramebuffer = (PFNGLBINDFRAMEBUFFERPROC)SDL_GL_GetProcAddress("glBindFramebuffer");
    pFramebufferTexture2D = (PFNGLFRAMEBUFFERTEXTURE2DPROC)SDL_GL_GetProcAddress("glFramebufferTexture2D");
    pCheckFramebufferStatus = (PFNGLCHECKFRAMEBUFFERSTATUSPROC)SDL_GL_GetProcAddress("glCheckFramebufferStatus");
    pBlitFramebuffer = (PFNGLBLITFRAMEBUFFERPROC)SDL_GL_GetProcAddress("glBlitFramebuffer");
    CanvasBroken = !(pGenFramebuffers && pDeleteFramebuffers && pBindFramebuffer && pFramebufferTexture2D &&
                     pCheckFramebufferStatus && pBlitFramebuffer);
}

// Also clears valid, so the next frame on a new canvas is drawn whole.
void DropCanvas() {
    if (Cv.fbo) pDeleteFramebuffers(1, &Cv.fbo);
    if (Cv.tex) glDeleteTextures(1, &Cv.tex);
    Cv = Canvas();
}

// Makes a canvas of exactly this size current for use, and returns false when frames must go
// directly to the window. A change of size replaces texture and framebuffer, and with them the
// kept pixels.
bool EnsureCanvas(int w, int h) {
    if (CanvasBroken) return false;
    if (Cv.fbo && Cv.w == w && Cv.h == h) return true;
    DropCanvas();
    glGenTextures(1, &Cv.tex);
    glBindTexture(GL_TEXTURE_2D, Cv.tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    pGenFramebuffers(1, &Cv.fbo);
    pBindFramebuffer(GL_FRAMEBUFFER, Cv.fbo);
    pFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, Cv.tex, 0);
    bool ok = pCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    pBindFramebuffer(GL_FRAMEBUFFER, 0);
    // An incomplete framebuffer is not retried: what was made is removed and direct drawing takes
    // over for good.
    if (!ok) {
        DropCanvas();
        CanvasBroken = true;
        return false;
    }
    Cv.w = w;
    Cv.h = h;
    return true;
}

// Limits every draw command to the damaged rectangle.
void ClipDrawData(ImDrawData* dd, ImVec4 r) {
    // ImGui still describes the complete frame; intersecting each clip rectangle with r keeps the
    // pixels outside it as the canvas has them. Those were not cleared and must not be blended
    // over a second time.
    for (int i = 0; i < dd->CmdListsCount; i++)
        for (ImDrawCmd& c : dd->CmdLists[i]->CmdBuffer) {
            c.ClipRect.x = std::max(c.ClipRect.x, r.x);
            c.ClipRect.y = std::max(c.ClipRect.y, r.y);
            c.ClipRect.z = std::min(c.ClipRect.z, r.z);
            c.ClipRect.w = std::min(c.ClipRect.w, r.w);
        }
}

// Removes ImGui's spacing and rounding, so that windows match the model's rectangles to the pixel.
// Without the small minimum size ImGui would enlarge narrow text boxes.
void Style() {
    ImGui::StyleColorsLight();
    ImGuiStyle& st = ImGui::GetStyle();
    st.WindowPadding = ImVec2(0, 0);
    st.WindowRounding = 0;
    st.WindowBorderSize = 0;
    st.WindowMinSize = ImVec2(1, 1);
    st.ChildRounding = 0;
    st.FrameRounding = 0;
    st.PopupRounding = 0;
    st.PopupBorderSize = 1;
    st.FrameBorderSize = 0;
    st.ItemSpacing = ImVec2(0, 0);
    st.ItemInnerSpacing = ImVec2(4, 0);
    st.ScrollbarRounding = 0;
    st.GrabRounding = 0;
    st.DisabledAlpha = 1.0f;  // disabled controls draw their own grey
    ImVec4* c = st.Colors;
    c[ImGuiCol_Text] = ImVec4(0, 0, 0, 1);
    c[ImGuiCol_TextDisabled] = ImVec4(0.43f, 0.43f, 0.43f, 1);
    c[ImGuiCol_PopupBg] = ImVec4(1, 1, 1, 1);
    c[ImGuiCol_Border] = ImVec4(0.48f, 0.48f, 0.48f, 1);
    c[ImGuiCol_FrameBg] = ImVec4(1, 1, 1, 1);
    c[ImGuiCol_FrameBgHovered] = ImVec4(0.9f, 0.95f, 0.98f, 1);
    c[ImGuiCol_FrameBgActive] = ImVec4(0.8f, 0.89f, 0.97f, 1);
    c[ImGuiCol_Button] = ImVec4(0.88f, 0.88f, 0.88f, 1);
    c[ImGuiCol_ButtonHovered] = ImVec4(0.9f, 0.95f, 0.98f, 1);
    c[ImGuiCol_ButtonActive] = ImVec4(0.8f, 0.89f, 0.97f, 1);
    c[ImGuiCol_Header] = ImVec4(0.2f, 0.6f, 1.0f, 1);
    c[ImGuiCol_HeaderHovered] = ImVec4(0.2f, 0.6f, 1.0f, 0.6f);
    c[ImGuiCol_HeaderActive] = ImVec4(0.2f, 0.6f, 1.0f, 1);
    c[ImGuiCol_TextSelectedBg] = ImVec4(0.2f, 0.6f, 1.0f, 0.35f);
}

}  // namespace

SDLB_Placement SDLB_Place(void) {
    // Says how the canvas lies in the window: one scale for both directions, centred. A 640 by 500
    // canvas in a 1920 by 1080 window gets scale 2.16, offX 268 and offY 0. These are window
    // units, whereas SDLB_RenderFrame works the same out in drawable pixels, which can differ on
    // dense displays.
    SDLB_Placement p;
    if (!SDLB_Window) return p;
    int ww, wh;
    SDL_GetWindowSize(SDLB_Window, &ww, &wh);
    float lw = (float)SDLB_Snap.lw, lh = (float)SDLB_Snap.lh;
    if (ww <= 0 || wh <= 0 || lw <= 0 || lh <= 0) return p;
    // An exact fit, and the early returns above, give the default placement.
    if ((float)ww == lw && (float)wh == lh) return p;
    p.scale = std::min((float)ww / lw, (float)wh / lh);
    p.offX = std::floor(((float)ww - lw * p.scale) / 2);
    p.offY = std::floor(((float)wh - lh * p.scale) / 2);
    return p;
}

bool SDLB_GraphicsInit(void) {
    // Tries contexts from the newest to the oldest. On success the window, the context, ImGui, the
    // renderer and the fonts are ready; a failed attempt undoes all its steps before the next.
    struct Try {
        int major, minor, profile;
        const char* glsl;
        const Renderer* renderer;
    };
    const Try tries[] = {{3, 2, SDL_GL_CONTEXT_PROFILE_CORE, "#version 150", &Gl3},
                         {3, 0, 0, "#version 130", &Gl3},
                         {2, 1, 0, nullptr, &Gl2}};
    for (const Try& t : tries) {
        // Attributes from the previous attempt, such as the core profile, would otherwise carry
        // over.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, t.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, t.minor);
        if (t.profile) SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, t.profile);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        // The window is made anew for each attempt, because the attributes set above take effect
        // when it is created. It stays hidden here.
        SDLB_Window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640, 480,
                                       SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!SDLB_Window) return false;
        Context = SDL_GL_CreateContext(SDLB_Window);
        if (Context) {
            SDL_GL_MakeCurrent(SDLB_Window, Context);
            SDL_GL_SetSwapInterval(0);  // the UI thread never waits for the display
            IMGUI_CHECKVERSION();
            ImGui::CreateContext();
            ImGuiIO& io = ImGui::GetIO();
            // Without these names ImGui writes no settings or log file.
            io.IniFilename = nullptr;
            io.LogFilename = nullptr;
            io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
            io.ConfigInputTextCursorBlink = true;
            io.BackendPlatformName = "talvek_sdl";
            io.SetClipboardTextFn = SetClipboard;
            io.GetClipboardTextFn = GetClipboard;
            const int keys[][2] = {{ImGuiKey_Tab, SDL_SCANCODE_TAB},
                                   {ImGuiKey_LeftArrow, SDL_SCANCODE_LEFT},
                                   {ImGuiKey_RightArrow, SDL_SCANCODE_RIGHT},
                                   {ImGuiKey_UpArrow, SDL_SCANCODE_UP},
                                   {ImGuiKey_DownArrow, SDL_SCANCODE_DOWN},
                                   {ImGuiKey_PageUp, SDL_SCANCODE_PAGEUP},
                                   {ImGuiKey_PageDown, SDL_SCANCODE_PAGEDOWN},
                                   {ImGuiKey_Home, SDL_SCANCODE_HOME},
                                   {ImGuiKey_End, SDL_SCANCODE_END},
                                   {ImGuiKey_Insert, SDL_SCANCODE_INSERT},
                                   {ImGuiKey_Delete, SDL_SCANCODE_DELETE},
                                   {ImGuiKey_Backspace, SDL_SCANCODE_BACKSPACE},
                                   {ImGuiKey_Space, SDL_SCANCODE_SPACE},
                                   {ImGuiKey_Enter, SDL_SCANCODE_RETURN},
                                   {ImGuiKey_Escape, SDL_SCANCODE_ESCAPE},
                                   {ImGuiKey_KeyPadEnter, SDL_SCANCODE_KP_ENTER},
                                   {ImGuiKey_A, SDL_SCANCODE_A},
                                   {ImGuiKey_C, SDL_SCANCODE_C},
                                   {ImGuiKey_V, SDL_SCANCODE_V},
                                   {ImGuiKey_X, SDL_SCANCODE_X},
                                   {ImGuiKey_Y, SDL_SCANCODE_Y},
                                   {ImGuiKey_Z, SDL_SCANCODE_Z}};
            // ImGui looks its keys up in KeysDown through this map, and FeedInput fills that array
            // by SDL scancode.
            for (auto& k : keys) io.KeyMap[k[0]] = k[1];
            Style();
            // Needs the current context: the version and the function addresses are asked of it.
            LoadCanvasFunctions();
            R = t.renderer;
            if (R->init(t.glsl)) {
                if (SDLB_FontsInit()) return true;
                R->shutdown();
            }
            // Undone in reverse order, with the context last, since the steps before it depend on
            // it.
            R = nullptr;
            ImGui::DestroyContext();
            SDL_GL_DeleteContext(Context);
            Context = nullptr;
        }
        SDL_DestroyWindow(SDLB_Window);
        SDLB_Window = nullptr;
    }
    return false;
}

void SDLB_GraphicsShutdown(void) {
    // Nothing was set up, or it has been shut down already. Textures, canvas, fonts and renderer
    // go first, while the context is still current; the window itself is left as it is.
    if (!Context) return;
    for (auto& [h, p] : Pictures) DropTexture(p);
    for (auto& [h, p] : Bitmaps) DropTexture(p);
    Pictures.clear();
    Bitmaps.clear();
    DropCanvas();
    SDLB_FontsShutdown();
    R->shutdown();
    ImGui::DestroyContext();
    SDL_GL_DeleteContext(Context);
    Context = nullptr;
}

// Draws and presents one frame and returns true, or returns false when nothing on the canvas
// changed. all asks for a complete redraw, which is needed whenever something other than a
// picture's pixels has changed. In the false case queued input stays queued.
bool SDLB_RenderFrame(u32 now, bool all) {
    // Comes before ImGui::NewFrame, as the font atlas must not change while a frame is being
    // built.
    SDLB_FontsUpdate();
    Damaged = false;
    StageAndUpload();
    const SDLB_Snapshot& s = SDLB_Snap;
    bool canvas = EnsureCanvas(s.lw, s.lh);
    // A partial redraw relies on the canvas holding a complete earlier frame.
    bool whole = all || !canvas || !Cv.valid;
    if (!whole && !Damaged) return false;  // nothing visible changed
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2((float)s.lw, (float)s.lh);
    io.DisplayFramebufferScale = ImVec2(1, 1);
    // The unsigned difference stays right when the clock wraps: from 0xFFFFFFFB to 5 are 10 ms.
    float dt = (float)(u32)(now - LastFrameMs) / 1000.0f;
    // ImGui needs a time step above zero, and the upper limit keeps a long pause from counting as
    // one huge step.
    io.DeltaTime = LastFrameMs == 0 ? 1.0f / 60 : std::clamp(dt, 0.001f, 1.0f);
    // 0 is reserved for "no frame yet", so a clock reading of 0 is stored as 1.
    LastFrameMs = now ? now : 1;
    // NewFrame reads the input state, so the events have to be in place before it.
    FeedInput();
    R->newFrame();
    ImGui::NewFrame();
    DrawFrame();
    ImGui::Render();

    ImDrawData* dd = ImGui::GetDrawData();
    int fbw = 1, fbh = 1;
    SDL_GL_GetDrawableSize(SDLB_Window, &fbw, &fbh);
    float sc = std::min((float)fbw / (float)s.lw, (float)fbh / (float)s.lh);
    if (fbw == s.lw && fbh == s.lh) sc = 1;
    float ox = std::floor(((float)fbw - (float)s.lw * sc) / 2), oy = std::floor(((float)fbh - (float)s.lh * sc) / 2);
    glClearColor(0, 0, 0, 1);
    if (canvas) {
        pBindFramebuffer(GL_FRAMEBUFFER, Cv.fbo);
        glViewport(0, 0, s.lw, s.lh);
        ImVec4 r = whole ? ImVec4(0, 0, (float)s.lw, (float)s.lh) : Damage;
        glEnable(GL_SCISSOR_TEST);
        // OpenGL counts rows from the bottom: damage in rows 100 to 110 of a 500-row canvas
        // becomes a scissor box at y = 390 with height 10. The clear is confined to it, and the
        // rest of the canvas keeps its pixels.
        glScissor((int)r.x, s.lh - (int)r.w, (int)(r.z - r.x), (int)(r.w - r.y));
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        if (!whole) ClipDrawData(dd, r);
        dd->DisplayPos = ImVec2(0, 0);
        dd->DisplaySize = ImVec2((float)s.lw, (float)s.lh);
        dd->FramebufferScale = ImVec2(1, 1);
        R->render(dd);
        // From now on, frames in which just pictures change may redraw part of the canvas.
        Cv.valid = true;
        pBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, fbw, fbh);
        // Blackens the borders beside a scaled canvas. When the canvas fills the window exactly,
        // the copy below overwrites every pixel anyway.
        if (sc != 1 || ox != 0 || oy != 0) glClear(GL_COLOR_BUFFER_BIT);
        pBindFramebuffer(GL_READ_FRAMEBUFFER, Cv.fbo);
        int x0 = (int)ox, x1 = (int)std::lround(ox + (float)s.lw * sc);
        // The vertical offset is measured from the top and turned round for OpenGL's bottom-up
        // rows.
        int y1 = fbh - (int)oy, y0 = y1 - (int)std::lround((float)s.lh * sc);
        // At equal size the pixels are copied exactly; scaled copies are smoothed.
        pBlitFramebuffer(0, 0, s.lw, s.lh, x0, y0, x1, y1, GL_COLOR_BUFFER_BIT, sc == 1 ? GL_NEAREST : GL_LINEAR);
        pBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    } else {
        // Without a canvas the renderer does the scaling. Starting the display area at a negative
        // position moves the canvas origin to (ox, oy): an offset of 268 at scale 2 gives -134.
        dd->DisplayPos = ImVec2(-ox / sc, -oy / sc);
        // The small extra keeps the back end's whole-pixel framebuffer size exact.
        float extra = sc == 1 ? 0.0f : 0.01f;
        dd->DisplaySize = ImVec2(((float)fbw + extra) / sc, ((float)fbh + extra) / sc);
        dd->FramebufferScale = ImVec2(sc, sc);
        // The pictures are scaled directly in this case, so their textures take over the filter
        // that the copy uses otherwise.
        for (auto& [h, p] : Pictures)
            if (p.tex) {
                glBindTexture(GL_TEXTURE_2D, p.tex);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, sc == 1 ? GL_NEAREST : GL_LINEAR);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, sc == 1 ? GL_NEAREST : GL_LINEAR);
            }
        glBindTexture(GL_TEXTURE_2D, 0);
        glViewport(0, 0, fbw, fbh);
        glClear(GL_COLOR_BUFFER_BIT);
        R->render(dd);
    }
    SDL_GL_SwapWindow(SDLB_Window);
    // Whether ImGui wants typed text after this frame, kept for use outside it.
    SDLB_UiTextActive = io.WantTextInput;
    // Last, with the frame presented and no lock held, because the program's window procedures may
    // run in here.
    ApplyActs();
    return true;
}

// Waits until OpenGL has carried out everything issued so far.
void SDLB_FinishFrame(void) { glFinish(); }

// Rebuilds the font atlas between frames: the old texture is removed, build changes the atlas, and
// the new texture is made from the result. It needs a renderer, so it can be used after
// SDLB_GraphicsInit has chosen one.
void SDLB_FontTextureRebuild(void (*build)(void)) {
    R->destroyFonts();
    build();
    R->createFonts();
}
