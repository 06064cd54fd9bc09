// The engine configuration file: a fixed sequence of big-endian numbers and
// NUL-terminated strings with no sizes of its own.  It is parsed against the
// bytes really read into a staging copy of every value it sets; the copy is
// taken over only when the whole file was valid, so a bad file (at start-up
// or at a data-set switch) leaves the values in force untouched.
#include "shell/sys_config.h"

#include <cstring>

#include "platform/os_dialog.h"
#include "platform/os_file.h"
#include "platform/os_misc.h"
#include "script/sub_globals.h"
#include "shell/sys_globals.h"

// Every global the file sets or derives.
#define CONFIG_STAGED(X)                                                                                   \
    X(GameTitle) X(ShortTitle) X(RegistryKey) X(EngineConfig) X(DefaultFontFace) X(ConfigReserved3)         \
    X(ConfigReserved6) X(ConfigReserved7) X(MsgLinesPerPage) X(MsgCharsPerLine) X(FontSize) X(SampleRate44k) \
    X(HasVoice) X(ReadFlagBytes) X(TitleSceneNumber) X(TitleOverlayName) X(TitleTransition) X(NoTitleScenes) \
    X(SaveFilePrefix) X(ThumbnailCode) X(ThumbnailWidth) X(ThumbnailHeight) X(ThumbnailBytes)               \
    X(SaveSceneNumber) X(LoadSceneNumber) X(UiGeometry) X(ChoiceHoverSe) X(ChoiceClickSe) X(NameTable)       \
    X(NameColorTable) X(TransitionPreset) X(HasSnowOption) X(SnowPreset) X(BgmTable) X(MsgLastLine)          \
    X(MsgLineCells) X(MsgLineCellsM1) X(MsgLineCellsM2) X(MsgLineCellsX2) X(MsgLineCellsX2M1)               \
    X(MsgLineCellsX2M2) X(CellsPerPage) X(MessageFontHeight) X(HalfCellWidth) X(LinePitch) X(FontSize4)     \
    X(FontSize7) X(FontSize19) X(FontSize19Half) X(MsgLineWidth) X(TextCoverageRowBytes) X(MsgLastCellX)    \
    X(MsgLineHalfWidth) X(ScreenBottomLessFont) X(ScreenRightLessFont) X(ScreenRightLessHalfCell)           \
    X(WaitIconSaveBytes) X(NameCoverageBytes) X(TextCoverageBytes) X(UiPieceSize) X(NamePlateLeftUsed)      \
    X(WaitIconSheetRow) X(ChoiceBarSize) X(ChoiceHiShift) X(ChoiceHiShiftRows) X(ChoiceSaveRows)

#define CONFIG_STAGE_MEMBER(name) decltype(::name) name;
#define CONFIG_STAGE_TAKE(name) memcpy((void*)&S.name, (const void*)&name, sizeof(name));
#define CONFIG_STAGE_COMMIT(name) memcpy((void*)&name, (const void*)&S.name, sizeof(name));

namespace {

struct ConfigStage {
    CONFIG_STAGED(CONFIG_STAGE_MEMBER)
};
ConfigStage S;

const char RegistryKeyPrefix[] = "Software\\Studio Talvek\\";  // 23 bytes

// ---- readers over ConfigBase + ConfigPc, bounded by ConfigSize ----------------------

bool ReadU8(u8* v) {
    if (ConfigPc >= ConfigSize) return false;
    *v = ConfigBase[ConfigPc++];
    return true;
}

bool ReadU8As32(u32* v) {
    u8 b;
    if (!ReadU8(&b)) return false;
    *v = b;
    return true;
}

bool ReadBE16(u16* v) {
    if (ConfigPc > ConfigSize || ConfigSize - ConfigPc < 2) return false;
    *v = (u16)((ConfigBase[ConfigPc] << 8) | ConfigBase[ConfigPc + 1]);
    ConfigPc += 2;
    return true;
}

bool ReadBE32(u32* v) {
    if (ConfigPc > ConfigSize || ConfigSize - ConfigPc < 4) return false;
    const u8* p = ConfigBase + ConfigPc;
    *v = ((u32)p[0] << 24) | ((u32)p[1] << 16) | ((u32)p[2] << 8) | p[3];
    ConfigPc += 4;
    return true;
}

bool ReadRGB(u32* color) {
    u8 r, g, b;
    if (!ReadU8(&r) || !ReadU8(&g) || !ReadU8(&b)) return false;
    *color = (u32)r << 16 | (u32)g << 8 | b;
    return true;
}

// A stored string of at most maxLen bytes, copied with its terminator into
// out; ConfigPc moves past the terminator.  The bytes after the terminator
// in out are left as they were.
bool ReadRaw(char* out, u32 maxLen) {
    if (ConfigPc >= ConfigSize) return false;
    const u8* start = ConfigBase + ConfigPc;
    const void* nul = memchr(start, 0, ConfigSize - ConfigPc);
    if (!nul) return false;
    u32 len = (u32)((const u8*)nul - start);
    if (len > maxLen) return false;
    memcpy(out, start, len + 1);
    ConfigPc += len + 1;
    return true;
}

// The reader of every string but the name tables' ones: at most 127 bytes
// (the size of the string argument buffer the original shares with it).
char ConfigString[128];
bool SUB_ConfigString(void) { return ReadRaw(ConfigString, sizeof ConfigString - 1); }

// A string through the reader and a copy rule into a destination of size bytes.
enum CopyRule { RULE_PLAIN, RULE_TEXT, RULE_KEY };
bool ReadString(char* dst, u32 size, CopyRule rule) {
    if (!SUB_ConfigString()) return false;
    char conv[sizeof ConfigString];
    u32 len = rule == RULE_TEXT  ? SYS_CopyText(conv, ConfigString)
              : rule == RULE_KEY ? SYS_CopyKey(conv, ConfigString)
                                 : (u32)strlen(strcpy(conv, ConfigString));
    if (len + 1 > size) return false;
    memcpy(dst, conv, len + 1);
    return true;
}

// ---- derived values ----------------------------------------------------------------

// Each derived value must hold its exact result in its width.
bool Fit8(i64 v, u8* out) {
    if (v < 0 || v > 0xFF) return false;
    *out = (u8)v;
    return true;
}
bool Fit16(i64 v, u16* out) {
    if (v < 0 || v > 0xFFFF) return false;
    *out = (u16)v;
    return true;
}
bool Fit32(i64 v, u32* out) {
    if (v < 0 || v > 0xFFFFFFFFll) return false;
    *out = (u32)v;
    return true;
}

bool PieceSize(const UiRect& r, UiPieceSizeRec* out) {
    u32 bytes;
    if (!Fit16((i64)r.Right - r.Left, &out->Width) || !Fit16((i64)r.Bottom - r.Top, &out->Height) ||
        !Fit32((i64)out->Width * 4, &bytes))
        return false;
    out->RowBytes = bytes;
    return true;
}

bool BarSize(const UiChoiceBar& b, i64 f, ChoiceBarSizeRec* out) {
    return Fit16((i64)b.LeftEndRight - b.LeftEndLeft, &out->LeftWidth) &&
           Fit16((i64)b.MidRight - b.MidLeft, &out->MidWidth) &&
           Fit16((i64)b.RightEndRight - b.RightEndLeft, &out->RightWidth) &&
           Fit16((i64)out->LeftWidth * 4, &out->LeftRowBytes) && Fit16((i64)out->MidWidth * 4, &out->MidRowBytes) &&
           Fit16((i64)out->RightWidth * 4, &out->RightRowBytes) && Fit16((i64)b.Bottom - b.Top, &out->Height) &&
           Fit16((i64)b.LeftEndRight - b.InnerLeft, &out->InnerLeftSpan) &&
           Fit16((i64)b.InnerRight - b.RightEndLeft, &out->InnerRightSpan) &&
           Fit16((i64)b.InnerBottom - b.InnerTop, &out->InnerHeight) &&
           Fit16((i64)b.Bottom - b.TextTop - f, &out->TextBottomGap) &&
           Fit16(((i64)b.Bottom - b.InnerBottom) * 640 - b.LeftEndLeft + b.InnerLeft, &out->InnerOffset);
}

bool Derive(void) {
    const i64 c = S.MsgCharsPerLine, l = S.MsgLinesPerPage, f = S.FontSize;
    const i64 h = f / 2;
    if (!Fit8(l - 1, &S.MsgLastLine) || !Fit8(2 * (c + 1), &S.MsgLineCells) ||
        !Fit8(2 * (c + 1) - 1, &S.MsgLineCellsM1) || !Fit8(2 * (c + 1) - 2, &S.MsgLineCellsM2) ||
        !Fit8(4 * (c + 1), &S.MsgLineCellsX2) || !Fit8(4 * (c + 1) - 1, &S.MsgLineCellsX2M1) ||
        !Fit8(4 * (c + 1) - 2, &S.MsgLineCellsX2M2) || !Fit16(2 * l * c, &S.CellsPerPage) ||
        !Fit8(2 * f, &S.MessageFontHeight) || !Fit8(h, &S.HalfCellWidth) || !Fit8(f + 1, &S.LinePitch) ||
        !Fit8(4 * f, &S.FontSize4) || !Fit8(7 * f, &S.FontSize7) || !Fit16(19 * f, &S.FontSize19) ||
        !Fit16(19 * f + h, &S.FontSize19Half) || !Fit16(c * f, &S.MsgLineWidth) ||
        !Fit16((c + 1) * f, &S.TextCoverageRowBytes) || !Fit16((2 * (c + 1) - 1) * h, &S.MsgLastCellX) ||
        !Fit16(2 * (c + 1) * h, &S.MsgLineHalfWidth) || !Fit16(480 - f, &S.ScreenBottomLessFont) ||
        !Fit16(640 - f, &S.ScreenRightLessFont) || !Fit16(640 - h, &S.ScreenRightLessHalfCell) ||
        !Fit16(4 * f * f, &S.WaitIconSaveBytes) || !Fit32(20 * f * f, &S.NameCoverageBytes) ||
        !Fit32((c + 1) * l * f * f, &S.TextCoverageBytes))
        return false;

    const UiGeometryRec& g = S.UiGeometry;
    const UiRect* rects[UIPIECE_COUNT] = {&g.NamePlateLeftSrc, &g.NamePlateMidSrc, &g.NamePlateExtraSrc,
                                          &g.NamePlateRightSrc, &g.MsgFrameSrc,      &g.MsgButtonASrc,
                                          &g.MsgButtonAHotSrc,  &g.MsgButtonBSrc,    &g.MsgButtonBHotSrc};
    for (u32 i = 0; i < UIPIECE_COUNT; i++)
        if (!PieceSize(*rects[i], &S.UiPieceSize[i])) return false;
    S.NamePlateLeftUsed = g.NamePlateLeftSrc.Left != (u16)(g.NamePlateLeftSrc.Right - 1) ? 1 : 0;
    if (!Fit16(480 - f - g.WaitIconTop, &S.WaitIconSheetRow)) return false;

    if (!BarSize(g.ChoiceBarSrc, f, &S.ChoiceBarSize[0]) || !BarSize(g.ChoiceHiBarSrc, f, &S.ChoiceBarSize[1]))
        return false;
    i64 hb = S.ChoiceBarSize[0].Height, hh = S.ChoiceBarSize[1].Height;
    if (!Fit16((hh - hb) >> 1, &S.ChoiceHiShift) || !Fit16((i64)S.ChoiceHiShift * 640, &S.ChoiceHiShiftRows))
        return false;
    S.ChoiceSaveRows = (u16)hh;
    return true;
}

void SetThumbnail(u8 code) {
    static const u32 Sizes[6][2] = {{640, 480}, {320, 240}, {160, 120}, {80, 60}, {40, 30}, {220, 165}};
    u32 k = code >= 1 && code <= 5 ? code : 0;
    S.ThumbnailWidth = Sizes[k][0];
    S.ThumbnailHeight = Sizes[k][1];
    S.ThumbnailBytes = S.ThumbnailWidth * S.ThumbnailHeight * 4;
}

// ---- the fields, in file order -------------------------------------------------------

bool ParseFields(void) {
    EngineConfigRec& e = S.EngineConfig;
    memcpy(S.RegistryKey, RegistryKeyPrefix, 23);
    if (!ReadU8(&S.ConfigReserved3) || !ReadString(S.GameTitle, sizeof S.GameTitle, RULE_TEXT) ||
        !ReadString(S.ShortTitle, sizeof S.ShortTitle, RULE_TEXT) ||
        !ReadString(S.RegistryKey + 23, sizeof S.RegistryKey - 23, RULE_KEY) || !ReadU8(&S.ConfigReserved6) ||
        !ReadBE16(&S.ConfigReserved7) || !ReadU8As32(&e.DefaultSkipUnreadAllowed) ||
        !ReadU8As32(&e.DefaultSkipThroughChoices) || !ReadU8(&e.DefaultStartupScreenMode) ||
        !ReadU8(&e.DefaultTextSpeed) || !ReadU8(&e.DefaultAutoSpeed) || !ReadU8(&e.DefaultWindowColor[0]) ||
        !ReadU8(&e.DefaultWindowColor[1]) || !ReadU8(&e.DefaultWindowColor[2]) ||
        !ReadU8(&e.DefaultWindowOpacity) || !ReadString(S.DefaultFontFace, sizeof S.DefaultFontFace, RULE_TEXT) ||
        !ReadU8(&S.MsgLinesPerPage) || !ReadU8(&S.MsgCharsPerLine) || !ReadU8(&S.FontSize) ||
        !ReadU8As32(&S.SampleRate44k) || !ReadU8As32(&S.HasVoice) || !ReadU8As32(&e.DefaultVoiceDucking) ||
        !ReadBE16(&S.ReadFlagBytes) || !ReadBE16(&S.TitleSceneNumber) ||
        !ReadString(S.TitleOverlayName, sizeof S.TitleOverlayName, RULE_PLAIN) || !ReadU8(&S.TitleTransition))
        return false;
    for (u16& scene : S.NoTitleScenes)
        if (!ReadBE16(&scene)) return false;
    if (!ReadString(S.SaveFilePrefix, sizeof S.SaveFilePrefix, RULE_PLAIN) || !ReadU8(&S.ThumbnailCode) ||
        !ReadBE16(&S.SaveSceneNumber) || !ReadBE16(&S.LoadSceneNumber))
        return false;
    SetThumbnail(S.ThumbnailCode);

    u16 geometry[100];
    for (u16& v : geometry)
        if (!ReadBE16(&v)) return false;
    memcpy(&S.UiGeometry, geometry, sizeof geometry);

    if (!ReadString(S.ChoiceHoverSe, sizeof S.ChoiceHoverSe, RULE_TEXT) ||
        !ReadString(S.ChoiceClickSe, sizeof S.ChoiceClickSe, RULE_TEXT))
        return false;

    // The name tables' strings are taken straight from the file.
    for (NameRecord& n : S.NameTable) {
        if (!ReadRaw(n.Name, sizeof n.Name - 1)) return false;
        memcpy(n.DefaultName, n.Name, strlen(n.Name) + 1);
        if (!ReadRGB(&n.Color)) return false;
    }
    for (NameColorRec& n : S.NameColorTable)
        if (!ReadRaw(n.Text, sizeof n.Text - 1) || !ReadRGB(&n.Color)) return false;

    for (TransitionPresetRec& p : S.TransitionPreset) {
        if (!ReadU8(&p.Type)) return false;
        // Only a mask wipe stores a name; the others keep the one they had.
        if (p.Type == 4 && !ReadString(p.MaskName, sizeof p.MaskName, RULE_PLAIN)) return false;
        if (!ReadBE32(&p.Duration) || !ReadU8(&p.Soft)) return false;
    }

    if (!ReadU8As32(&S.HasSnowOption) || !ReadU8As32(&e.DefaultSnowAnimation)) return false;

    for (SnowPresetRec& p : S.SnowPreset) {
        for (u32 g = 0; g < 3; g++)
            if (!ReadString(p.SpriteName[g], sizeof p.SpriteName[g], RULE_PLAIN)) return false;
        for (u32 g = 0; g < 3; g++)
            if (!ReadBE16(&p.Layer[g])) return false;
        for (u32 g = 0; g < 3; g++)
            if (!ReadBE16(&p.Density[g])) return false;
        // Bounds are stored min, max side by side per group.
        for (u32 g = 0; g < 3; g++)
            if (!ReadBE16(&p.FallMin[g]) || !ReadBE16(&p.FallMax[g])) return false;
        for (u32 g = 0; g < 3; g++)
            if (!ReadBE16(&p.SwayMin[g]) || !ReadBE16(&p.SwayMax[g])) return false;
        for (u32 g = 0; g < 3; g++) {
            u8 reverse;
            u16 degrees;
            if (!ReadU8(&reverse) || !ReadBE16(&degrees)) return false;
            p.Angle[g] = (reverse != 0 ? 360 - (i32)degrees : (i32)degrees) * 100;
        }
        for (u32 g = 0; g < 3; g++) {
            u16 ms;
            if (!ReadBE16(&ms)) return false;
            p.Interval[g] = ms;
        }
    }

    for (BgmEntry& b : S.BgmTable)
        if (!ReadString(b.Name, sizeof b.Name, RULE_PLAIN) || !ReadBE32(&b.LoopStart)) return false;

    // Nothing after the music table is read.
    return Derive();
}

}  // namespace

// ---- copy rules ----------------------------------------------------------------------

static int IsTrailByte(u8 b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

static u32 ApplyCopyRule(char* dst, const char* src, int key) {
    const u8* s = (const u8*)src;
    u32 n = 0;
    while (*s) {
        if (OS_IsLeadByte(s[0]) && IsTrailByte(s[1])) {
            dst[n++] = (char)s[0];
            dst[n++] = (char)s[1];
            s += 2;
        } else if (s[0] == '\\' && (s[1] == 'S' || s[1] == 's')) {
            dst[n++] = ' ';
            s += 2;
        } else if (key && s[0] == '\\' && s[1] == '\\') {
            dst[n++] = '\\';
            s += 2;
        } else {
            dst[n++] = (char)*s++;
        }
    }
    dst[n] = 0;
    return n;
}

u32 SYS_CopyText(char* dst, const char* src) { return ApplyCopyRule(dst, src, 0); }
u32 SYS_CopyKey(char* dst, const char* src) { return ApplyCopyRule(dst, src, 1); }

// ---- the shared file buffer -----------------------------------------------------------

int SYS_GrowFileBuffer(u32 size) {
    if (FileBuffer && FileBufferSize >= size) return 1;
    OS_VirtualFree(FileBuffer);
    FileBuffer = (u8*)OS_VirtualAlloc(size ? size : 1);
    FileBufferSize = FileBuffer ? size : 0;
    return FileBuffer ? 1 : 0;
}

void SYS_FreeConfigBuffers(void) {
    OS_VirtualFree(FileBuffer);
    FileBuffer = nullptr;
    FileBufferSize = 0;
}

// ---- the loader ----------------------------------------------------------------------

int SYS_ParseConfig(const u8* data, u32 size) {
    ConfigBase = data;
    ConfigSize = data ? size : 0;
    ConfigPc = 3;
    // Start from the values in force: the bytes after a string's terminator
    // and the mask names of presets that store none keep what they held.
    CONFIG_STAGED(CONFIG_STAGE_TAKE)
    if (!ParseFields()) return 0;
    CONFIG_STAGED(CONFIG_STAGE_COMMIT)
    return 1;
}

static int ReadConfigFile(void) {
    OS_HFILE f = OS_CreateFile(PathBuffer, GENERIC_READ, OPEN_EXISTING);
    if (!f) return 0;
    u32 size = OS_GetFileSize(f);
    if (size == 0xFFFFFFFFu) {
        OS_CloseFile(f);
        return 0;
    }
    if (size > CONFIG_READ_LIMIT) size = CONFIG_READ_LIMIT;
    u32 done = 0;
    int ok = SYS_GrowFileBuffer(size) && OS_SetFilePointer(f, 0, FILE_BEGIN) == 0 &&
             OS_ReadFile(f, FileBuffer, size, &done) && done == size;
    OS_CloseFile(f);
    if (!ok) return 0;
    return SYS_ParseConfig(FileBuffer, size);
}

void SYS_ShowConfigError(void) {
    OS_MessageBox(0,
                  "ＴＡＬＶＥＫ３４.ＤＡＴの読み込みに失敗しました。\n\n"
                  "正しくインストールできなかったか､インストール後にファイルが壊れてしまったようです｡\n"
                  "スキャンディスクなどでインストールするドライブをチェックした後､再インストールしてください｡",
                  "ERROR - TALVEK35.DAT", MB_OK);
}

int SYS_LoadConfig(void) {
    ConfigPc = 3;
    if (ReadConfigFile()) return 1;
    SYS_ShowConfigError();
    return 0;
}
