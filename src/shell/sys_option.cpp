// The settings dialog: four pages of controls that change the live settings
// at once, with Apply, Cancel and Initialise working on a copy taken when the
// dialog opens.
#include <cstdio>
#include <cstring>

#include "graphics/disp_globals.h"
#include "graphics/disp_message.h"
#include "platform/os_dialog.h"
#include "platform/os_misc.h"
#include "script/sub_globals.h"
#include "shell/sys_globals.h"
#include "shell/sys_input.h"
#include "shell/sys_main.h"
#include "sound/snd_globals.h"
#include "sound/snd_mixer.h"
#include "sound/snd_sound.h"

#define OPT_OK 100
#define OPT_CANCEL 101
#define OPT_APPLY 102
#define OPT_DEFAULTS 103
#define OPT_TAB 104
#define OPT_TIMER 400
#define OPT_FONT_COMBO 183
#define OPT_WEB_PAGE 351
#define OPT_BANNER 352

// ---- the control table ------------------------------------------------------------------
// Every control of the dialog with its rectangle in client pixels; the
// window handles are filled in when the dialog opens.
struct OptionRow {
    u32 Id;
    i32 X, Y, W, H;
    // 0 in the table itself; InitDialog stores the handle, and Row and OnTrackbar depend on it
    // afterwards. Opening the dialog again overwrites it.
    OS_HWND Wnd;
};
// Expands to five consecutive rows that share one line of a page. L + 2 is the trackbar and L + 4
// its edit: SLIDER_ROW(151, 53) places trackbar 153 at y 53 and edit 155 at y 52.
#define SLIDER_ROW(L, T)                                                                                     \
    {L, 36, (T) + 3, 60, 18, 0}, {(L) + 1, 92, (T) + 3, 18, 18, 0}, {(L) + 2, 105, T, 125, 18, 0},           \
        {(L) + 3, 232, (T) + 3, 18, 18, 0}, {                                                                \
        (L) + 4, 253, (T) - 1, 42, 18, 0                                                                     \
    }
// PageRows addresses the table by row number, so a row added, removed or moved means new bounds
// there too. The counts are 5 common rows, 13 for page 0, 34 for page 1, 22 and 30 for the two
// forms of page 2, and 3 for page 3.
#define OPTION_ROWS 107
static OptionRow OptionLayout[OPTION_ROWS] = {
    {100, 103, 295, 68, 24, 0}, {101, 179, 295, 68, 24, 0}, {102, 255, 295, 68, 24, 0}, {103, 8, 295, 68, 24, 0},
    {104, 8, 8, 315, 279, 0},
    // Page 0
    {105, 18, 37, 295, 67, 0}, {106, 36, 56, 259, 18, 0}, {107, 36, 78, 259, 18, 0}, {108, 18, 112, 295, 67, 0},
    {109, 36, 131, 259, 18, 0}, {110, 36, 153, 259, 18, 0}, {111, 18, 187, 158, 89, 0}, {112, 36, 206, 122, 18, 0},
    {113, 36, 228, 122, 18, 0}, {114, 36, 250, 122, 18, 0}, {115, 185, 187, 128, 89, 0}, {116, 203, 214, 92, 18, 0},
    {117, 203, 243, 92, 18, 0},
    // Page 1
    {150, 18, 37, 295, 67, 0}, SLIDER_ROW(151, 53), SLIDER_ROW(156, 76), {161, 18, 110, 295, 113, 0},
    SLIDER_ROW(162, 126), SLIDER_ROW(167, 149), SLIDER_ROW(172, 172), SLIDER_ROW(177, 195),
    {182, 18, 229, 295, 47, 0}, {183, 36, 246, 259, 126, 0},
    // Page 2 without voices
    {250, 18, 37, 295, 115, 0}, SLIDER_ROW(251, 69), SLIDER_ROW(256, 108), {261, 18, 161, 295, 115, 0},
    SLIDER_ROW(262, 193), SLIDER_ROW(267, 232),
    // Page 2 with voices
    {300, 18, 37, 295, 69, 0}, SLIDER_ROW(301, 54), SLIDER_ROW(306, 78), {311, 18, 114, 295, 93, 0},
    SLIDER_ROW(312, 131), SLIDER_ROW(317, 155), SLIDER_ROW(322, 179), {327, 18, 215, 295, 59, 0},
    {328, 36, 232, 259, 18, 0}, {329, 36, 251, 259, 18, 0},
    // Page 3
    {350, 23, 42, 284, 144, 0}, {351, 23, 195, 284, 78, 0}, {352, 64, 213, 208, 48, 0},
};

// Looks the id up in the table, so it gives useful handles only after InitDialog has filled them
// in. An id that is not in the table gives 0.
static OS_HWND Row(u32 id) {
    for (const OptionRow& r : OptionLayout)
        if (r.Id == id) return r.Wnd;
    return 0;
}

// ---- small steps ----------------------------------------------------------------------------

static void Check(u32 id, int on) { OS_SendMessage(Row(id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); }
static void EnableApply(void) { OS_EnableWindow(Row(OPT_APPLY), TRUE); }

// The limits travel as two 16-bit halves of one message parameter, so 65535, the top of the system
// volumes, is the largest limit that fits.
static void SetRange(u32 id, u32 lo, u32 hi, u32 tick, u32 pos) {
    OS_HWND t = Row(id);
    OS_SendMessage(t, TBM_SETRANGE, TRUE, OS_MAKELONG(lo, hi));
    OS_SendMessage(t, TBM_SETTICFREQ, tick, 0);
    OS_SendMessage(t, TBM_SETPOS, TRUE, (OS_LPARAM)pos);
}
static void MoveTrackbar(u32 id, u32 pos) { OS_SendMessage(Row(id), TBM_SETPOS, TRUE, (OS_LPARAM)pos); }
static u32 TrackbarPos(u32 id) { return (u32)OS_SendMessage(Row(id), TBM_GETPOS, 0, 0); }

// Writing an edit's text runs its change handler at once.
static void WriteEdit(u32 id, i32 value) {
    // Room for the longest 32-bit value, "-2147483648", with its terminator.
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    OS_SetWindowText(Row(id), text);
}

// An edit read as at most `chars` characters, as a decimal integer with
// leading blanks and a sign allowed and the rest ignored (no digits: 0).
static i32 ReadEdit(u32 id, int chars) {
    // Holds at most 7 characters and the terminator, so chars must not exceed 7; the callers pass
    // 3 or 5.
    char text[8] = {};
    // The count given to the call includes the terminator, hence the one extra.
    OS_GetWindowText(Row(id), text, chars + 1);
    const char* p = text;
    while (*p == ' ' || *p == '\t') p++;
    int sign = 1;
    if (*p == '+' || *p == '-') sign = *p++ == '-' ? -1 : 1;
    // With at most five characters the value stays below 100000, so neither this sum nor the later
    // multiplication by 655 can overflow. As an example, " -12x" gives -12.
    i32 v = 0;
    while (*p >= '0' && *p <= '9') v = v * 10 + (*p++ - '0');
    return sign * v;
}

static i32 Clamp(i32 v, i32 lo, i32 hi) { return v < lo ? lo : v > hi ? hi : v; }
// The percentages the volume edits show and the levels they give back.
static i32 SystemPercent(u32 r) { return Clamp((i32)(r / 655), 0, 100); }
// Volumes of the game run from 0 to 10000, so a percent is 100 steps and the remainder is dropped:
// 4567 shows as 45.
static i32 GamePercent(u32 v) { return Clamp((i32)(v / 100), 0, 100); }
// The inverse of SystemPercent for whole percentages: 50 gives 32750, which reads back as 50. 100
// percent would give just 65500, so from there on the full 65535 is returned; otherwise the edit
// could not reach the top level. Negative input gives 0.
static u32 SystemFromPercent(i32 p) {
    i32 r = 655 * p;
    return r >= 65500 ? 65535u : r <= 0 ? 0u : (u32)r;
}
static u32 GameFromPercent(i32 p) {
    i32 v = 100 * p;
    return v >= 10000 ? 10000u : v <= 0 ? 0u : (u32)v;
}

// The choices shown are drawn again (after a change of the window's look).
static void RedrawChoices(void) {
    if (!ChoiceActive) return;
    // What was drawn before is restored first, and only from a valid cache, as in the choice steps
    // of the render pass.
    if (LayerCacheValid) DISP_RestoreChoices();
    DISP_SelectMake();
}

// Called after WindowColor or WindowOpacity has changed. SUB_WindowColor comes first, so that the
// redraws requested below show the new look.
static void Recolour(void) {
    SUB_WindowColor();
    if (PageHasText) {
        TextRedraw = 1;
        WindowRedraw = 1;
        // The mark is dropped because the window behind the icon changes. SYS_PresentParts
        // presents the icon's square alone only while this is set.
        WaitIconSaved = 0;
    }
    RedrawChoices();
}

// The page drawn again in the message font.
static void RedrawPageText(void) {
    if (PageHasText) {
        if (PageHasName) DISP_TextRedrawLine();
        // Both counters are set to 0 for the redraw of the grid and put back afterwards. A page
        // that is still being written out therefore keeps its progress: with 40 cells drawn before
        // the call, the counter is 40 again after it.
        u32 drawn = TextCellsDrawn;
        u16 shown = TextCellsShown;
        TextCellsDrawn = 0;
        TextCellsShown = 0;
        DISP_TextRedrawGrid();
        TextCellsDrawn = drawn;
        TextCellsShown = shown;
        WindowRedraw = 1;
        TextRedraw = 1;
    }
    RedrawChoices();
}

// Owns the MessageFont handle: the old font is deleted before the new one replaces it. In between,
// the global names a deleted object, so callers hold GameLock to keep the game thread from drawing
// with it.
static void MakeMessageFont(void) {
    if (MessageFont) OS_DeleteObject(MessageFont);
    MessageFont = OS_CreateFont(MessageFontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0x10,
                                MessageFontFace);
}

static void Refont(void) {
    MakeMessageFont();
    RedrawPageText();
}

// Effects, voices and music as channel ranges.
#define CLASS_SE 0, SND_VOICE_FIRST
// Each of the three macros stands for two values, the first channel and the first channel of the
// next class. That lets one word fill both range arguments of SND_ApplyClassLevel or the First and
// End fields of a GameSlider.
#define CLASS_VOICE SND_VOICE_FIRST, SND_BGM_FIRST
#define CLASS_BGM SND_BGM_FIRST, SND_CHANNEL_COUNT

// The level an effect or music volume is heard at: three quarters while a
// voice ducks them (and the ducked level is kept).
static u32 DuckedOrPlain(u16 v, u16* ducked) {
    // Without a duck in progress the ducked level is not written and keeps its old value.
    if (!VoiceDuckActive) return v;
    *ducked = (u16)((v >> 2) * 3);
    // The division comes before the multiplication, so the two lowest bits are lost: 10000 gives
    // 7500, and 103 gives 75 rather than 77.
    return *ducked;
}

// The master and WAVE volumes: the controls of the layout in use and the
// dialog's tracking flags.
struct SystemVolume {
    u32 Trackbar, Edit;
    // The level that Set puts into effect. Set takes no argument, so SetSystemLevel stores the
    // level here before calling it.
    u32* Level;
    MixerReading *Current, *AtStart;
    // Cancel returns to this reading, and Defaults ends on it as well.
    u32* Saved;  // the reading of the last opening or Apply
    void (*Set)(void);
    void (*Get)(void);
    // The two guards make the next trackbar or edit notification do nothing. SetByDialog marks a
    // change made here that FollowMixer has not seen yet, and LastReading is what FollowMixer
    // compares the mixer with.
    u32 *TrackbarGuard, *EditGuard, *SetByDialog, *LastReading;
};
// Built afresh on each call because HasVoice decides which controls are in use. The state lies in
// globals behind the pointers, so the temporary copies share it.
static SystemVolume MasterVolume(void) {
    return {HasVoice ? 303u : 253u,
            HasVoice ? 305u : 255u,
            &MasterVolumeLevel,
            &MasterVolumeCurrent,
            &MasterVolumeAtStart,
            &OptionSavedSettings.MasterReading,
            SND_MixerSetMaster,
            SND_MixerGetMaster,
            &OptionMasterTrackbarGuard,
            &OptionMasterEditGuard,
            &OptionMasterSetByDialog,
            &OptionLastMasterReading};
}
static SystemVolume WaveVolume(void) {
    return {HasVoice ? 308u : 258u,
            HasVoice ? 310u : 260u,
            &WaveVolumeLevel,
            &WaveVolumeCurrent,
            &WaveVolumeAtStart,
            &OptionSavedSettings.WaveReading,
            SND_MixerSetWave,
            SND_MixerGetWave,
            &OptionWaveTrackbarGuard,
            &OptionWaveEditGuard,
            &OptionWaveSetByDialog,
            &OptionLastWaveReading};
}

static void SetSystemLevel(const SystemVolume& v, u32 level) {
    *v.Level = level;
    v.Set();
    // The reading is brought up to date at once, so an Apply pressed before the next timer tick
    // saves the new level and not the previous one.
    v.Current->Largest = *v.Level;
}

// After the dialog set a system volume: Apply, unless a fade runs, and the
// echo flag, which the timer's next reading clears.  A set that left the
// level where the last reading was makes no change the timer could see, so
// the flag then says nothing is to come.
static void SystemVolumeChanged(const SystemVolume& v) {
    // During a fade neither the Apply button nor the echo flag is touched.
    if (SND_AnyChannelFading()) return;
    EnableApply();
    *v.SetByDialog = *v.Level != *v.LastReading;
}

// ---- pages ------------------------------------------------------------------------------------

// First and end row of the controls each page shows.
static void PageRows(u32 page, int* first, int* end) {
    // The bounds are row numbers of OptionLayout, with the end row excluded.
    switch (page) {
        // Rows 15 to 17 are controls 115 to 117, the snow group, which stays hidden when the game
        // has no such option.
        case 0: *first = 5, *end = HasSnowOption ? 18 : 15; return;
        case 1: *first = 18, *end = 52; return;
        // The two forms of the sound page are separate blocks of rows with their own ids, and
        // HasVoice picks one of them.
        case 2: *first = HasVoice ? 74 : 52, *end = HasVoice ? 104 : 74; return;
        case 3: *first = 104, *end = 107; return;
        // An unknown page gives -1, on which ShowPage leaves the controls as they are.
        default: *first = *end = -1; return;
    }
}

static void ShowPage(u32 page) {
    int first, end;
    PageRows(page, &first, &end);
    if (first < 0) return;
    // Starts at row 5 because the first five rows, the four buttons and the tab control, belong to
    // no single page. The rest is shown or hidden in one sweep, which also hides the sound layout
    // that is not in use.
    for (int i = 5; i < OPTION_ROWS; i++) OS_ShowWindow(OptionLayout[i].Wnd, i >= first && i < end ? SW_SHOW : SW_HIDE);
}

// Called once for each font the enumeration finds; param carries the dialog's handle. The face
// goes into the list if it is a TrueType font of fixed pitch and its name does not begin with '@',
// which marks the rotated faces for vertical writing, or with '$'.
int SYS_AddFontFaceProc(const OS_LOGFONT* font, u32 fontType, OS_LPARAM param) {
    if ((fontType & TRUETYPE_FONTTYPE) && (font->lfPitchAndFamily & 3) == FIXED_PITCH && font->lfFaceName[0] != '@' &&
        font->lfFaceName[0] != '$')
        OS_SendMessage(OS_GetDlgItem((OS_HWND)param, OPT_FONT_COMBO), CB_ADDSTRING, 0, (OS_LPARAM)font->lfFaceName);
    // A nonzero result keeps the enumeration going, also after a font that was passed over.
    return 1;
}

static void SelectFontFace(void) {
    OS_HWND combo = Row(OPT_FONT_COMBO);
    OS_LRESULT i = OS_SendMessage(combo, CB_FINDSTRINGEXACT, 0, (OS_LPARAM)MessageFontFace);
    // A face that is not in the list clears the selection, so the combo does not show a font that
    // is not the current one.
    OS_SendMessage(combo, CB_SETCURSEL, (OS_WPARAM)(i == CB_ERR ? -1 : i), 0);
}

// Copies the live settings that Cancel puts back. A new setting has to be added both here and in
// Cancel, or cancelling leaves it changed. The mixer readings come in as parameters because
// opening and Apply take them from different variables.
static void TakeSavedSettings(u32 masterReading, u32 waveReading) {
    OptionSettingsRec& s = OptionSavedSettings;
    s.SkipUnreadAllowed = SkipUnreadAllowed;
    s.SkipThroughChoices = SkipThroughChoices;
    s.StartupScreenMode = StartupScreenMode;
    s.SnowAnimation = SnowAnimation;
    s.TextSpeed = TextSpeed;
    s.AutoSpeed = AutoSpeed;
    memcpy(s.WindowColor, WindowColor, sizeof s.WindowColor);
    s.WindowOpacity = WindowOpacity;
    memcpy(s.MessageFontFace, MessageFontFace, sizeof s.MessageFontFace);
    // The terminator is forced because Cancel compares this copy with strcmp.
    s.MessageFontFace[sizeof s.MessageFontFace - 1] = 0;
    s.MasterReading = masterReading;
    s.WaveReading = waveReading;
    s.SeVolume = SeVolume;
    s.BgmVolume = BgmVolume;
    s.VoiceVolume = VoiceVolume;
    s.VoiceDucking = VoiceDucking;
}

// The radios of page 0 (and the ducking pair) as the settings stand.
static void CheckSettingRadios(void) {
    // Each pair is set from opposite tests of one value, so exactly one of its radios is checked.
    // The pairs 116/117 and 328/329 are set by InitDialog and Defaults themselves.
    Check(107, SkipUnreadAllowed != 0);
    Check(106, SkipUnreadAllowed == 0);
    Check(110, SkipThroughChoices != 0);
    Check(109, SkipThroughChoices == 0);
    Check(112, StartupScreenMode == 0);
    Check(113, StartupScreenMode == 1);
    // Any value other than 0 or 1 counts as the third mode, so one radio of the group is checked
    // whatever the setting holds.
    Check(114, StartupScreenMode != 0 && StartupScreenMode != 1);
}

static void WriteMessageEdits(void) {
    // Each write runs OnEditChange, which reads the number back, stores it, moves the trackbar and
    // enables Apply; the colour and opacity edits also call Recolour. The settings must be final
    // before this is called. The handler takes GameLock again while the callers hold it, so the
    // lock has to allow a second entry by the same thread.
    WriteEdit(155, (i32)TextSpeed);
    WriteEdit(160, (i32)AutoSpeed);
    WriteEdit(166, WindowColor[0]);
    WriteEdit(171, WindowColor[1]);
    WriteEdit(176, WindowColor[2]);
    WriteEdit(181, WindowOpacity);
}

// Controls that show the game's cursor, and the edits that show the I-beam.
static const u16 CursorControls[] = {100, 101, 102, 103, 104, 106, 107, 109, 110, 112, 113,
                                     114, 116, 117, 153, 158, 164, 169, 174, 179, 183, 352};
static const u16 EditControls[] = {155, 160, 166, 171, 176, 181};
static const u16 CursorControlsNoVoice[] = {253, 258, 264, 269};
static const u16 EditControlsNoVoice[] = {255, 260, 266, 271};
static const u16 CursorControlsVoice[] = {303, 308, 314, 319, 324, 328, 329};
static const u16 EditControlsVoice[] = {305, 310, 316, 321, 326};

template <size_t N>
static void SubclassAll(OS_HWND dlg, const u16 (&ids)[N], OS_WNDPROC proc, bool on) {
    for (u16 id : ids) {
        if (on)
            SYS_SubclassControl(dlg, id, proc);
        else
            SYS_UnsubclassControl(dlg, id);
    }
}

// Close has to undo exactly what InitDialog did, so both go through here and get the same id lists
// from HasVoice.
static void Subclass(OS_HWND dlg, bool on) {
    SubclassAll(dlg, CursorControls, SYS_CursorSubclassProc, on);
    SubclassAll(dlg, EditControls, SYS_EditCursorSubclassProc, on);
    if (HasVoice) {
        SubclassAll(dlg, CursorControlsVoice, SYS_CursorSubclassProc, on);
        SubclassAll(dlg, EditControlsVoice, SYS_EditCursorSubclassProc, on);
    } else {
        SubclassAll(dlg, CursorControlsNoVoice, SYS_CursorSubclassProc, on);
        SubclassAll(dlg, EditControlsNoVoice, SYS_EditCursorSubclassProc, on);
    }
}

// ---- opening ------------------------------------------------------------------------------------

static void InitDialog(OS_HWND dlg) {
    // The theme's tab-page texture (OsAlphaCursor systems) has no counterpart
    // here: the pages are drawn with the dialog's own background.
    for (OptionRow& r : OptionLayout) {
        // Comes before everything else in the opening, since Row answers from these handles.
        r.Wnd = OS_GetDlgItem(dlg, (int)r.Id);
        OS_SendMessage(r.Wnd, WM_SETFONT, (OS_WPARAM)DialogFont, TRUE);
        OS_MoveWindow(r.Wnd, r.X, r.Y, r.W, r.H, FALSE);
    }
    // Without the snow group beside it, the start-up group is widened from 158 to 295 pixels, up
    // to the right edge at 313 where the snow group would have ended.
    if (!HasSnowOption) OS_MoveWindow(Row(111), 18, 187, 295, 89, FALSE);

    char caption[300];
    snprintf(caption, sizeof caption, "%s - 設定", ShortTitle);
    OS_SetWindowText(dlg, caption);

    i32 frameX = OS_GetSystemMetrics(SM_CXFIXEDFRAME), frameY = OS_GetSystemMetrics(SM_CYFIXEDFRAME);
    // The table's coordinates assume a client area of 330 by 327, so the frame and caption are
    // added around it. With a frame of 3 the width is 336, and the dialog is centred in the
    // 640-pixel picture at x = 152.
    i32 width = 2 * frameX + 330;
    i32 height = OS_GetSystemMetrics(SM_CYCAPTION) + 2 * frameY + 327;
    i32 x = (640 - width) / 2, y = (480 - height) / 2;
    // In a window the picture starts below the caption and the menu bar and inside the frame, so
    // these are added to the window's position. In full screen it starts at 0, 0.
    if (!FullScreen) {
        x += WindowX + frameX;
        y += WindowY + OS_GetSystemMetrics(SM_CYCAPTION) + OS_GetSystemMetrics(SM_CYMENU) + frameY;
    }
    OS_MoveWindow(dlg, x, y, width, height, FALSE);

    // The order is the page number that PageRows expects.
    static const char* const Tabs[] = {"システム", "メッセージウィンドウ", "サウンド", "バージョン情報"};
    for (u32 i = 0; i < 4; i++) {
        OS_TCITEM item{1, Tabs[i]};
        OS_SendMessage(Row(OPT_TAB), TCM_INSERTITEMA, i, (OS_LPARAM)&item);
    }
    // OptionDlgPage keeps its value between openings, so the dialog comes back on the page last
    // shown. Selecting a tab by message sends no change notification, hence the separate ShowPage
    // call further down.
    OS_SendMessage(Row(OPT_TAB), TCM_SETCURSEL, OptionDlgPage, 0);

    {
        // The mixer as it stands now: it may have been changed outside the
        // game since start-up or since the dialog last closed.
        SYS_GameLocked lock;
        SND_MixerGetMaster();
        SND_MixerGetWave();
        // The starting point for FollowMixer: a later reading that differs from this one counts as
        // a change.
        OptionLastMasterReading = MasterVolumeCurrent.Largest;
        OptionLastWaveReading = WaveVolumeCurrent.Largest;
    }
    // The copy is taken before any edit is written. Writing the volume edits runs their handler,
    // which rounds the levels to whole percentages, and Cancel should return to the exact
    // readings.
    TakeSavedSettings(OptionLastMasterReading, OptionLastWaveReading);

    CheckSettingRadios();
    if (HasSnowOption) {
        Check(116, SnowAnimation != 0);
        Check(117, SnowAnimation == 0);
    }

    SetRange(153, 0, 100, 10, TextSpeed);
    SetRange(158, 0, 100, 10, AutoSpeed);
    SetRange(164, 0, 255, 32, WindowColor[0]);
    SetRange(169, 0, 255, 32, WindowColor[1]);
    SetRange(174, 0, 255, 32, WindowColor[2]);
    SetRange(179, 0, 100, 10, WindowOpacity);

    OS_LOGFONT lf{};
    lf.lfCharSet = SHIFTJIS_CHARSET;
    OS_HDC dc = OS_GetDC(dlg);
    // The dialog's handle is passed along so that the callback can find the combo box.
    OS_EnumFontFamiliesEx(dc, &lf, SYS_AddFontFaceProc, (OS_LPARAM)dlg, 0);
    OS_ReleaseDC(dlg, dc);
    // Has to follow the enumeration, since the face is searched for in the list just filled.
    SelectFontFace();

    if (HasVoice) {
        // The master and WAVE trackbars use the mixer's own scale of 0 to 65535, the game's
        // volumes 0 to 10000; both get ten tick steps.
        SetRange(303, 0, 65535, 6553, MasterVolumeCurrent.Largest);
        SetRange(308, 0, 65535, 6553, WaveVolumeCurrent.Largest);
        SetRange(314, 0, 10000, 1000, BgmVolume);
        SetRange(319, 0, 10000, 1000, SeVolume);
        SetRange(324, 0, 10000, 1000, VoiceVolume);
    } else {
        SetRange(253, 0, 65535, 6553, MasterVolumeCurrent.Largest);
        SetRange(258, 0, 65535, 6553, WaveVolumeCurrent.Largest);
        SetRange(264, 0, 10000, 1000, BgmVolume);
        SetRange(269, 0, 10000, 1000, SeVolume);
    }
    Check(328, VoiceDucking != 0);
    Check(329, VoiceDucking == 0);

    OS_SendMessage(Row(OPT_BANNER), BM_SETIMAGE, IMAGE_BITMAP, (OS_LPARAM)BannerBitmap);
    // Loaded at the first opening and kept in the global for later ones.
    if (!OptionInfoBitmap) OptionInfoBitmap = OS_LoadBitmap("BMP_DLGINF");
    OS_SendMessage(Row(350), STM_SETIMAGE, IMAGE_BITMAP, (OS_LPARAM)OptionInfoBitmap);

    {
        SYS_GameLocked lock;
        WriteMessageEdits();
        // The handler that this write runs sets the level from the percentage shown: a reading of
        // 40000 shows 61 and becomes 39955.
        WriteEdit(MasterVolume().Edit, SystemPercent(MasterVolumeCurrent.Largest));
        WriteEdit(WaveVolume().Edit, SystemPercent(WaveVolumeCurrent.Largest));
        WriteEdit(HasVoice ? 316 : 266, GamePercent(BgmVolume));
        WriteEdit(HasVoice ? 321 : 271, GamePercent(SeVolume));
        if (HasVoice) WriteEdit(326, GamePercent(VoiceVolume));
    }

    ShowPage(OptionDlgPage);
    Subclass(dlg, true);

    // Must come after the edits are filled, because their handlers have enabled the button by now
    // although the player has changed nothing.
    OS_EnableWindow(Row(OPT_APPLY), FALSE);
    OS_SetFocus(Row(OPT_OK));
    // The timer polls the mixer ten times a second through FollowMixer; Close stops it.
    OS_SetTimer(dlg, OPT_TIMER, 100);
}

// ---- the controls ----------------------------------------------------------------------------------

struct RadioAction {
    u16 Id;
    u32* Setting;
    u32 Value;
    u16 Group[3];  // the radios of its group, 0 for none
};
static const RadioAction Radios[] = {
    {106, &SkipUnreadAllowed, 0, {106, 107, 0}},      {107, &SkipUnreadAllowed, 1, {106, 107, 0}},
    {109, &SkipThroughChoices, 0, {109, 110, 0}},     {110, &SkipThroughChoices, 1, {109, 110, 0}},
    {112, &StartupScreenMode, 0, {112, 113, 114}},    {113, &StartupScreenMode, 1, {112, 113, 114}},
    {114, &StartupScreenMode, 2, {112, 113, 114}},    {116, &SnowAnimation, 1, {116, 117, 0}},
    {117, &SnowAnimation, 0, {116, 117, 0}},          {328, &VoiceDucking, 1, {328, 329, 0}},
    {329, &VoiceDucking, 0, {328, 329, 0}},
};

// Returns true when the id is a radio of the table, even if nothing changed, so that the dialog
// procedure looks no further.
static bool OnRadio(u32 id) {
    for (const RadioAction& r : Radios) {
        if (r.Id != id) continue;
        // The radio already set does nothing.
        if (*r.Setting == r.Value) return true;
        // The whole group is set here, the chosen radio on and the others off; a 0 fills the
        // unused place of a pair.
        for (u16 g : r.Group)
            if (g) Check(g, g == id);
        {
            SYS_GameLocked lock;
            *r.Setting = r.Value;
            // Going on through choices ends a running skip at once.
            if (id == 110) SkipMode = 0;
        }
        EnableApply();
        return true;
    }
    return false;
}

// The message settings of page 1: the trackbar, its edit, the setting and
// its largest value.
struct MessageSlider {
    u16 Trackbar, Edit;
    i32 Max;
    int Colour;  // 1: the window's look changes
};
// The index of a row selects the case in SetMessageSetting, so the order here and the switch there
// must stay in step.
static const MessageSlider MessageSliders[] = {
    {153, 155, 100, 0}, {158, 160, 100, 0}, {164, 166, 255, 1}, {169, 171, 255, 1}, {174, 176, 255, 1}, {179, 181, 100, 1},
};

// The value must already lie within the row's Max, since the casts to u8 would wrap a larger one.
// The edit path clamps it and the trackbar's range limits it.
static void SetMessageSetting(u32 index, u32 value) {
    switch (index) {
        case 0: TextSpeed = value; break;
        case 1:
            AutoSpeed = value;
            // Derived from AutoSpeed and not kept in the saved copy, so Cancel and Defaults
            // recompute it in the same way: a speed of 100 gives 500.
            AutoWait = (u16)(value * 5);
            break;
        case 2:
        case 3:
        case 4: WindowColor[index - 2] = (u8)value; break;
        default: WindowOpacity = (u8)value; break;
    }
    if (MessageSliders[index].Colour) Recolour();
}

// The game volumes: the trackbar, its edit, the setting, the channel class,
// whether the level is ducked, and whether trackbar and edit record the
// level as the channels' target.
struct GameSlider {
    u16 Trackbar, Edit;
    u16* Volume;
    u16* Ducked;  // null: never ducked
    u32 First, End;
    int TrackbarRecords, EditRecords;
};
// Holds the rows of both sound layouts. Their ids differ, so a notification matches only the row
// of the control that sent it.
static const GameSlider GameSliders[] = {
    {264, 266, &BgmVolume, nullptr, CLASS_BGM, 0, 1},
    {269, 271, &SeVolume, nullptr, CLASS_SE, 0, 1},
    {314, 316, &BgmVolume, &DuckedBgmVolume, CLASS_BGM, 1, 1},
    {319, 321, &SeVolume, &DuckedSeVolume, CLASS_SE, 1, 1},
    {324, 326, &VoiceVolume, nullptr, CLASS_VOICE, 0, 0},
};

static void SetGameVolume(const GameSlider& s, u32 level, int record) {
    *s.Volume = (u16)level;
    // The setting keeps the full volume while the channels get the ducked one: with a voice
    // ducking the music, 8000 is stored and 6000 is heard.
    u32 heard = s.Ducked ? DuckedOrPlain(*s.Volume, s.Ducked) : *s.Volume;
    SND_ApplyClassLevel(s.First, s.End, heard, record);
}

// Runs for typed text and for text written by the dialog. It stores the value and moves the
// trackbar but does not rewrite the edit, which would call it again.
static bool OnEditChange(u32 id) {
    for (u32 i = 0; i < sizeof MessageSliders / sizeof MessageSliders[0]; i++) {
        const MessageSlider& s = MessageSliders[i];
        if (s.Edit != id) continue;
        SYS_GameLocked lock;
        // The setting is clamped while the text stays as typed: "300" in a colour edit stores 255.
        // An empty edit counts as 0.
        u32 v = (u32)Clamp(ReadEdit(id, 3), 0, s.Max);
        MoveTrackbar(s.Trackbar, v);
        SetMessageSetting(i, v);
        EnableApply();
        return true;
    }
    for (const SystemVolume& v : {MasterVolume(), WaveVolume()}) {
        if (v.Edit != id) continue;
        {
            SYS_GameLocked lock;
            // FollowMixer has just written this text to show a change made elsewhere, so the level
            // must not be set from it.
            if (*v.EditGuard) {
                *v.EditGuard = 0;
                return true;
            }
            SetSystemLevel(v, SystemFromPercent(ReadEdit(id, 5)));
            MoveTrackbar(v.Trackbar, *v.Level);
        }
        SystemVolumeChanged(v);
        return true;
    }
    for (const GameSlider& s : GameSliders) {
        if (s.Edit != id) continue;
        SYS_GameLocked lock;
        u32 level = GameFromPercent(ReadEdit(id, 5));
        MoveTrackbar(s.Trackbar, level);
        SetGameVolume(s, level, s.EditRecords);
        EnableApply();
        return true;
    }
    return false;
}

// The notification carries the trackbar's handle and not its id, so the id is looked up in the
// table first. A handle found in no row is ignored.
static void OnTrackbar(OS_HWND ctrl) {
    u32 id = 0;
    for (const OptionRow& r : OptionLayout)
        if (r.Wnd == ctrl) id = r.Id;
    if (!id) return;
    u32 pos = TrackbarPos(id);
    for (u32 i = 0; i < sizeof MessageSliders / sizeof MessageSliders[0]; i++) {
        const MessageSlider& s = MessageSliders[i];
        if (s.Trackbar != id) continue;
        SYS_GameLocked lock;
        SetMessageSetting(i, pos);
        // The edit's handler runs inside this call and stores the same number again, which changes
        // nothing.
        WriteEdit(s.Edit, (i32)pos);
        EnableApply();
        return;
    }
    for (const SystemVolume& v : {MasterVolume(), WaveVolume()}) {
        if (v.Trackbar != id) continue;
        {
            SYS_GameLocked lock;
            // The dialog moved this trackbar itself after a change outside
            // the game: the next notification is swallowed.
            if (*v.TrackbarGuard) {
                *v.TrackbarGuard = 0;
                return;
            }
            SetSystemLevel(v, pos);
            // The edit's handler then sets the level once more from the percentage, so the
            // trackbar settles on whole percentages: a position of 40000 shows 61 and ends at
            // 39955.
            WriteEdit(v.Edit, SystemPercent(*v.Level));
        }
        SystemVolumeChanged(v);
        return;
    }
    for (const GameSlider& s : GameSliders) {
        if (s.Trackbar != id) continue;
        SYS_GameLocked lock;
        SetGameVolume(s, pos, s.TrackbarRecords);
        // Here too the edit's handler has the last word: position 4567 shows 45, and volume and
        // trackbar end at 4500. Its EditRecords value also decides whether that final level is
        // recorded.
        WriteEdit(s.Edit, GamePercent(*s.Volume));
        EnableApply();
        return;
    }
}

// A change of a system volume outside the game is shown; the dialog's own
// changes are not echoed back.
static void FollowMixer(const SystemVolume& v) {
    // Refreshes the reading that v.Current points to; the comparison below uses nothing older.
    v.Get();
    u32 r = v.Current->Largest;
    if (r != *v.LastReading) {
        // The difference comes from the dialog's own set, and the controls already show it, so
        // only the flag is cleared.
        if (*v.SetByDialog) {
            *v.SetByDialog = 0;
        } else {
            *v.TrackbarGuard = 1;
            *v.EditGuard = 1;
            // The guards are raised before this because WriteEdit runs the edit's handler at once.
            // Unguarded, an outside level of 40000 would be shown as 61 percent and set back to
            // 39955.
            MoveTrackbar(v.Trackbar, r);
            WriteEdit(v.Edit, SystemPercent(r));
        }
    }
    *v.LastReading = r;
}

// ---- the buttons ----------------------------------------------------------------------------------

static intptr_t Close(OS_HWND dlg) {
    // Done while the controls still exist. OK comes straight here: the settings are live already,
    // so there is nothing left to store.
    Subclass(dlg, false);
    FocusMainRequest = 1;
    OS_KillTimer(dlg, OPT_TIMER);
    // The dialog is not destroyed here, inside its own procedure; only a request is left.
    OptionDlgCloseRequest = 1;
    // The main window stays disabled while another of the game's dialogs is open.
    if (!SYS_OtherGameDialogOpen(dlg)) OS_EnableWindow(MainWnd, TRUE);
    return TRUE;
}

// Puts back the copy from the opening or the last Apply, whichever came later. The controls are
// not updated, since the dialog closes straight afterwards.
static intptr_t Cancel(OS_HWND dlg) {
    {
        SYS_GameLocked lock;
        const OptionSettingsRec& s = OptionSavedSettings;
        SkipThroughChoices = s.SkipThroughChoices;
        TextSpeed = s.TextSpeed;
        AutoSpeed = s.AutoSpeed;
        AutoWait = (u16)(s.AutoSpeed * 5);
        SkipUnreadAllowed = s.SkipUnreadAllowed;
        SnowAnimation = s.SnowAnimation;
        StartupScreenMode = s.StartupScreenMode;
        memcpy(WindowColor, s.WindowColor, sizeof s.WindowColor);
        WindowOpacity = s.WindowOpacity;
        SUB_WindowColor();

        // Sets the exact saved reading; no edit is written, so it is not rounded to a percentage.
        SetSystemLevel(MasterVolume(), s.MasterReading);
        SetSystemLevel(WaveVolume(), s.WaveReading);

        SeVolume = s.SeVolume;
        BgmVolume = s.BgmVolume;
        if (HasVoice) {
            // The saved volume is put through the ducking again, so cancelling while a voice plays
            // does not bring effects and music back to full level under it.
            SND_ApplyClassLevel(CLASS_SE, DuckedOrPlain(SeVolume, &DuckedSeVolume), 1);
            SND_ApplyClassLevel(CLASS_BGM, DuckedOrPlain(BgmVolume, &DuckedBgmVolume), 1);
            VoiceVolume = s.VoiceVolume;
            SND_ApplyClassLevel(CLASS_VOICE, VoiceVolume, 1);
            VoiceDucking = s.VoiceDucking;
        } else {
            SND_ApplyClassLevel(CLASS_SE, SeVolume, 1);
            SND_ApplyClassLevel(CLASS_BGM, BgmVolume, 1);
        }

        if (strcmp(MessageFontFace, s.MessageFontFace) != 0) {
            memcpy(MessageFontFace, s.MessageFontFace, sizeof s.MessageFontFace);
            MakeMessageFont();
        }
        if (PageHasText) WaitIconSaved = 0;
        // One redraw at the end serves the restored colours, opacity and font together, and the
        // choices as well. It runs even if the font is unchanged.
        RedrawPageText();
    }
    return Close(dlg);
}

static intptr_t Apply(void) {
    // From here on Cancel returns to the settings as they are now.
    TakeSavedSettings(MasterVolumeCurrent.Largest, WaveVolumeCurrent.Largest);
    OS_HWND dlg = OS_GetParent(Row(OPT_OK));
    // The click made Apply the default button. The role goes back to OK, both as the id the dialog
    // uses for Enter and as the look of the two buttons.
    OS_SendMessage(dlg, DM_SETDEFID, OPT_OK, 0);
    OS_SendMessage(Row(OPT_OK), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    OS_SendMessage(Row(OPT_APPLY), BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    OS_EnableWindow(Row(OPT_APPLY), FALSE);
    // The button just disabled had the focus; left there, the keyboard would no longer reach a
    // usable control.
    OS_SetFocus(Row(OPT_OK));
    return TRUE;
}

static void DefaultGameVolume(u16* volume, u16* ducked, u32 first, u32 end, u32 edit, u32 trackbar) {
    *volume = 10000;
    if (HasVoice) {
        SND_ApplyClassLevel(first, end, DuckedOrPlain(*volume, ducked), 1);
    } else {
        // Not recorded here, but the WriteEdit below runs the edit's handler, which applies the
        // same 10000 with recording on.
        SND_ApplyClassLevel(first, end, *volume, 0);
    }
    WriteEdit(edit, GamePercent(*volume));
    MoveTrackbar(trackbar, *volume);
}

// Changes the live settings and the controls but not the saved copy, so Cancel can still undo it.
static intptr_t Defaults(void) {
    {
        SYS_GameLocked lock;
        const EngineConfigRec& c = EngineConfig;
        SkipThroughChoices = c.DefaultSkipThroughChoices;
        SkipUnreadAllowed = c.DefaultSkipUnreadAllowed;
        StartupScreenMode = c.DefaultStartupScreenMode;
        SnowAnimation = c.DefaultSnowAnimation;
        CheckSettingRadios();
        Check(116, SnowAnimation != 0);
        Check(117, SnowAnimation == 0);

        AutoSpeed = c.DefaultAutoSpeed;
        AutoWait = (u16)(AutoSpeed * 5);
        TextSpeed = c.DefaultTextSpeed;
        memcpy(WindowColor, c.DefaultWindowColor, sizeof WindowColor);
        WindowOpacity = c.DefaultWindowOpacity;

        if (strcmp(MessageFontFace, DefaultFontFace) != 0) {
            memcpy(MessageFontFace, DefaultFontFace, sizeof MessageFontFace - 1);
            MessageFontFace[sizeof MessageFontFace - 1] = 0;
            if (PageHasText) WaitIconSaved = 0;
            Refont();
        }

        // Also brings the new colours to the window, because the handlers of the colour and
        // opacity edits call Recolour.
        WriteMessageEdits();
        MoveTrackbar(153, TextSpeed);
        MoveTrackbar(158, AutoSpeed);
        MoveTrackbar(164, WindowColor[0]);
        MoveTrackbar(169, WindowColor[1]);
        MoveTrackbar(174, WindowColor[2]);
        MoveTrackbar(179, WindowOpacity);
        SelectFontFace();

        for (const SystemVolume& v : {MasterVolume(), WaveVolume()}) {
            // The start-up value is set and then the value of the last opening
            // or Apply, which is where the system volume ends.
            SetSystemLevel(v, v.AtStart->Largest);
            SetSystemLevel(v, *v.Saved);
            WriteEdit(v.Edit, SystemPercent(*v.Level));
            // Read after the edit's handler has run, so the trackbar gets the level rounded to a
            // whole percentage.
            MoveTrackbar(v.Trackbar, *v.Level);
        }

        DefaultGameVolume(&BgmVolume, &DuckedBgmVolume, CLASS_BGM, HasVoice ? 316 : 266, HasVoice ? 314 : 264);
        DefaultGameVolume(&SeVolume, &DuckedSeVolume, CLASS_SE, HasVoice ? 321 : 271, HasVoice ? 319 : 269);
        if (HasVoice) {
            VoiceVolume = 10000;
            SND_ApplyClassLevel(CLASS_VOICE, VoiceVolume, 1);
            WriteEdit(326, GamePercent(VoiceVolume));
            MoveTrackbar(324, VoiceVolume);
            VoiceDucking = c.DefaultVoiceDucking;
            Check(328, VoiceDucking != 0);
            Check(329, VoiceDucking == 0);
        }

        if (ChoiceActive) DISP_SelectMake();
    }
    EnableApply();
    return TRUE;
}

// ---- the procedure ------------------------------------------------------------------------------------

intptr_t SYS_OptionDlgProc(OS_HWND dlg, u32 msg, OS_WPARAM wParam, OS_LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG: InitDialog(dlg); return TRUE;
        case WM_SETCURSOR: OS_SetCursor(GameCursor); return TRUE;
        case WM_NOTIFY: {
            const OS_NMHDR* n = (const OS_NMHDR*)lParam;
            if (!n || n->code != TCN_SELCHANGE) return FALSE;
            // Kept in a global, which is how the next opening finds the page.
            OptionDlgPage = (u32)OS_SendMessage(Row(OPT_TAB), TCM_GETCURSEL, 0, 0);
            ShowPage(OptionDlgPage);
            return TRUE;
        }
        case WM_HSCROLL: OnTrackbar((OS_HWND)lParam); return TRUE;
        case WM_TIMER: {
            if (wParam != OPT_TIMER) return FALSE;
            SYS_GameLocked lock;
            FollowMixer(MasterVolume());
            FollowMixer(WaveVolume());
            return TRUE;
        }
        case WM_COMMAND: {
            u32 id = OS_LOWORD(wParam), code = OS_HIWORD(wParam);
            switch (id) {
                case OPT_OK: return Close(dlg);
                case OPT_CANCEL:
                // Windows sends this id for the Esc key and the close box, so both discard the
                // changes as the Cancel button does.
                case IDCANCEL: return Cancel(dlg);
                case OPT_APPLY: return Apply();
                case OPT_DEFAULTS: return Defaults();
                case OPT_FONT_COMBO: {
                    // Only a choice from the list changes the face; text typed
                    // into the field does nothing.
                    if (code != CBN_SELCHANGE) return FALSE;
                    OS_HWND combo = Row(OPT_FONT_COMBO);
                    OS_LRESULT i = OS_SendMessage(combo, CB_GETCURSEL, 0, 0);
                    if (i == CB_ERR) return TRUE;
                    char face[300] = {};
                    OS_SendMessage(combo, CB_GETLBTEXT, (OS_WPARAM)i, (OS_LPARAM)face);
                    SYS_GameLocked lock;
                    // The global is written under GameLock and cut to its size if the face name is
                    // longer.
                    snprintf(MessageFontFace, sizeof MessageFontFace, "%s", face);
                    Refont();
                    EnableApply();
                    return TRUE;
                }
                case OPT_BANNER: {
                    // The address is the text of the control above the banner, read at the moment
                    // of the click.
                    char url[300] = {};
                    OS_GetWindowText(Row(OPT_WEB_PAGE), url, sizeof url);
                    OS_ShellOpenUrl(url);
                    return TRUE;
                }
                default:
                    // Radios are tried first and without regard to the notification code; edits
                    // react to a text change alone.
                    if (OnRadio(id)) return TRUE;
                    if (code == EN_CHANGE && OnEditChange(id)) return TRUE;
                    return FALSE;
            }
        }
        default: return FALSE;
    }
}

void SYS_OpenOptionDialog(void) {
    // InitDialog runs inside this call, before OptionDlgWnd is assigned, so it works with the
    // handle passed to it.
    OptionDlgWnd = OS_CreateDialogParam("OPTION", MainWnd, SYS_OptionDlgProc, 0);
    OS_ShowWindow(OptionDlgWnd, SW_SHOW);
    // The dialog is modeless, so the main window has to be disabled by hand; Close enables it
    // again.
    OS_EnableWindow(MainWnd, FALSE);
}
