// The engine configuration file: a fixed sequence of big-endian numbers and
// NUL-terminated strings with no sizes of its own.  It is parsed against the
// bytes really read into a staging copy of every value it sets; the copy is
// taken over only when the whole file was valid, so a bad file (at start-up
// or at a data-set switch) leaves the values in force untouched.
#include "shell/sys_config.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/os_dialog.h"
#include "platform/os_file.h"
#include "platform/os_misc.h"
#include "script/sub_globals.h"
#include "script/sub_save.h"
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

// Why the last parse failed, for the line on standard error.
char Problem[200];
void SetProblem(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void SetProblem(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(Problem, sizeof Problem, fmt, ap);
    va_end(ap);
}
bool Short(void) {
    SetProblem("the file ends before its last field (after %u bytes)", ConfigSize);
    return false;
}

const char RegistryKeyPrefix[] = "Software\\Studio Talvek\\";  // 23 bytes

// ---- readers over ConfigBase + ConfigPc, bounded by ConfigSize ----------------------

bool ReadU8(u8* v) {
    if (ConfigPc >= ConfigSize) return Short();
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
    if (ConfigPc > ConfigSize || ConfigSize - ConfigPc < 2) return Short();
    *v = (u16)((ConfigBase[ConfigPc] << 8) | ConfigBase[ConfigPc + 1]);
    ConfigPc += 2;
    return true;
}

bool ReadBE32(u32* v) {
    if (ConfigPc > ConfigSize || ConfigSize - ConfigPc < 4) return Short();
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

bool TooLong(u32 at, u32 max) {
    SetProblem("the string at byte %u is longer than its field (%u bytes)", at, max);
    return false;
}

// A stored string of at most maxLen bytes, copied with its terminator into
// out; ConfigPc moves past the terminator.  The bytes after the terminator
// in out are left as they were.
bool ReadRaw(char* out, u32 maxLen) {
    if (ConfigPc >= ConfigSize) return Short();
    const u8* start = ConfigBase + ConfigPc;
    const void* nul = memchr(start, 0, ConfigSize - ConfigPc);
    if (!nul) return Short();
    u32 len = (u32)((const u8*)nul - start);
    if (len > maxLen) return TooLong(ConfigPc, maxLen);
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
    u32 at = ConfigPc;
    if (!SUB_ConfigString()) return false;
    char conv[sizeof ConfigString];
    u32 len = rule == RULE_TEXT  ? SYS_CopyText(conv, ConfigString)
              : rule == RULE_KEY ? SYS_CopyKey(conv, ConfigString)
                                 : (u32)strlen(strcpy(conv, ConfigString));
    if (len + 1 > size) return TooLong(at, size - 1);
    memcpy(dst, conv, len + 1);
    return true;
}

// ---- derived values ----------------------------------------------------------------

// Values derived from the sheet rectangles and the choice bars are kept
// truncated to their widths, as stored; the routines that draw with them
// clip to their buffers and the screen.
void PieceSize(const UiRect& r, UiPieceSizeRec* out) {
    out->Width = (u16)(r.Right - r.Left);
    out->Height = (u16)(r.Bottom - r.Top);
    out->RowBytes = (u32)out->Width * 4;
}

void BarSize(const UiChoiceBar& b, u32 f, ChoiceBarSizeRec* out) {
    out->LeftWidth = (u16)(b.LeftEndRight - b.LeftEndLeft);
    out->MidWidth = (u16)(b.MidRight - b.MidLeft);
    out->RightWidth = (u16)(b.RightEndRight - b.RightEndLeft);
    out->LeftRowBytes = (u16)(out->LeftWidth * 4);
    out->MidRowBytes = (u16)(out->MidWidth * 4);
    out->RightRowBytes = (u16)(out->RightWidth * 4);
    out->Height = (u16)(b.Bottom - b.Top);
    out->InnerLeftSpan = (u16)(b.LeftEndRight - b.InnerLeft);
    out->InnerRightSpan = (u16)(b.InnerRight - b.RightEndLeft);
    out->InnerHeight = (u16)(b.InnerBottom - b.InnerTop);
    out->TextBottomGap = (u16)(b.Bottom - b.TextTop - f);
    out->InnerOffset = (u16)((u32)(b.Bottom - b.InnerBottom) * 640 - b.LeftEndLeft + b.InnerLeft);
}

bool Derive(void) {
    const u32 c = S.MsgCharsPerLine, l = S.MsgLinesPerPage, f = S.FontSize;
    const u32 h = f / 2;
    // The message geometry must hold its exact values (the shared rule).
    if (const char* why = SYS_ConfigRefusal(l, c, f)) {
        SetProblem("%s", why);
        return false;
    }
    S.MsgLastLine = (u8)(l - 1);
    S.MsgLineCells = (u8)(2 * (c + 1));
    S.MsgLineCellsM1 = (u8)(2 * (c + 1) - 1);
    S.MsgLineCellsM2 = (u8)(2 * (c + 1) - 2);
    S.MsgLineCellsX2 = (u8)(4 * (c + 1));
    S.MsgLineCellsX2M1 = (u8)(4 * (c + 1) - 1);
    S.MsgLineCellsX2M2 = (u8)(4 * (c + 1) - 2);
    S.CellsPerPage = (u16)(2 * l * c);
    S.MessageFontHeight = (u8)(2 * f);
    S.HalfCellWidth = (u8)h;
    S.LinePitch = (u8)(f + 1);
    S.FontSize4 = (u8)(4 * f);
    S.FontSize7 = (u8)(7 * f);
    S.FontSize19 = (u16)(19 * f);
    S.FontSize19Half = (u16)(19 * f + h);
    S.MsgLineWidth = (u16)(c * f);
    S.TextCoverageRowBytes = (u16)((c + 1) * f);
    S.MsgLastCellX = (u16)((2 * (c + 1) - 1) * h);
    S.MsgLineHalfWidth = (u16)(2 * (c + 1) * h);
    S.ScreenBottomLessFont = (u16)(480 - f);
    S.ScreenRightLessFont = (u16)(640 - f);
    S.ScreenRightLessHalfCell = (u16)(640 - h);
    S.WaitIconSaveBytes = (u16)(4 * f * f);
    S.NameCoverageBytes = 20 * f * f;
    S.TextCoverageBytes = (c + 1) * l * f * f;

    const UiGeometryRec& g = S.UiGeometry;
    const UiRect* rects[UIPIECE_COUNT] = {&g.NamePlateLeftSrc, &g.NamePlateMidSrc, &g.NamePlateExtraSrc,
                                          &g.NamePlateRightSrc, &g.MsgFrameSrc,      &g.MsgButtonASrc,
                                          &g.MsgButtonAHotSrc,  &g.MsgButtonBSrc,    &g.MsgButtonBHotSrc};
    for (u32 i = 0; i < UIPIECE_COUNT; i++) PieceSize(*rects[i], &S.UiPieceSize[i]);
    S.NamePlateLeftUsed = g.NamePlateLeftSrc.Left != (u16)(g.NamePlateLeftSrc.Right - 1) ? 1 : 0;
    S.WaitIconSheetRow = (u16)(480 - f - g.WaitIconTop);
    BarSize(g.ChoiceBarSrc, f, &S.ChoiceBarSize[0]);
    BarSize(g.ChoiceHiBarSrc, f, &S.ChoiceBarSize[1]);
    // Half the difference of the two heights, as an unsigned 16-bit shift.
    S.ChoiceHiShift = (u16)(S.ChoiceBarSize[1].Height - S.ChoiceBarSize[0].Height) >> 1;
    S.ChoiceHiShiftRows = (u16)(S.ChoiceHiShift * 640);
    S.ChoiceSaveRows = S.ChoiceBarSize[1].Height;
    return true;
}

void SetThumbnail(u8 code) {
    SUB_ThumbnailSize(SUB_ThumbnailKind(code), &S.ThumbnailWidth, &S.ThumbnailHeight);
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

// ---- the rule shared with the tool that builds configuration files --------------------

const char* SYS_ConfigRefusal(u32 lines, u32 chars, u32 font) {
    static char why[160];
    const i64 l = lines, c = chars, f = font, h = font / 2;
    // The message geometry: each value derived from the three bytes must
    // hold its exact value in its width, or the text, the glyph bitmap and
    // the coverage buffers would be laid out over each other.
    struct Derived {
        const char* what;
        i64 value;
        u32 bits;
    };
    const Derived values[] = {
        {"MsgLinesPerPage - 1", l - 1, 8},
        {"4 x (MsgCharsPerLine + 1)", 4 * (c + 1), 8},
        {"2 x (MsgCharsPerLine + 1)", 2 * (c + 1), 8},
        {"7 x FontSize", 7 * f, 8},
        {"4 x FontSize", 4 * f, 8},
        {"2 x FontSize", 2 * f, 8},
        {"FontSize + 1", f + 1, 8},
        {"19 x FontSize + FontSize / 2", 19 * f + h, 16},
        {"(MsgCharsPerLine + 1) x FontSize", (c + 1) * f, 16},
        {"2 x (MsgCharsPerLine + 1) x (FontSize / 2)", 2 * (c + 1) * h, 16},
        {"4 x FontSize x FontSize", 4 * f * f, 16},
    };
    for (const Derived& d : values)
        if (d.value < 0 || d.value >= ((i64)1 << d.bits)) {
            snprintf(why, sizeof why, "%s is %lld, which does not fit in %u bits", d.what, (long long)d.value, d.bits);
            return why;
        }
    // A page of the backlog ring holds 186 cells.
    if (2 * l * c > SYS_MAX_CELLS_PER_PAGE) {
        snprintf(why, sizeof why, "a page of %u lines of %u characters holds %lld cells, more than %u", lines, chars,
                 (long long)(2 * l * c), SYS_MAX_CELLS_PER_PAGE);
        return why;
    }
    return nullptr;
}

const char* SYS_ConfigProblem(void) { return Problem; }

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

// Returns 1 when the file was read and parsed; otherwise *why says why.
static int ReadConfigFile(const char** why) {
    *why = "it cannot be opened";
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
    *why = "it cannot be read whole";
    if (!ok) return 0;
    *why = SYS_ConfigProblem();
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
    const char* why = nullptr;
    if (ReadConfigFile(&why)) return 1;
    // The player at a terminal learns the file and the cause; the box keeps
    // its own text.
    char path[PATH_BUFFER_SIZE * 3];
    if (!OS_NativePath(PathBuffer, path, sizeof path) && OS_Cp932ToUtf8(PathBuffer, path, sizeof path) < 0) path[0] = 0;
    const char* reason = OS_FileReason(path);
    OS_TerminalLine("cannot read the engine configuration %s: %s", path, reason ? reason : why);
    SYS_ShowConfigError();
    return 0;
}
