// The system save file.  A new file is written whole to a temporary file in
// the same folder that is then renamed over the old one, so a failed write
// never destroys a good file; the settings at exit and the write-throughs of
// variables and marks change their bytes in place.  A file the user made
// read-only is left as it is.  No routine here shows a message: a file that
// cannot be written changes memory only.
#include "script/sub_syssave.h"

#include <cstdio>
#include <cstring>

#include "platform/os_file.h"
#include "platform/os_window.h"
#include "script/sub_bytes.h"
#include "script/sub_globals.h"
#include "shell/sys_config.h"
#include "shell/sys_globals.h"
#include "sound/snd_mixer.h"

#define SYSSAVE_HEADER_BYTES (SYSSAVE_VARS_OFFSET + GLOBAL_VAR_IMAGE_BYTES)  // 44000

u32 SUB_SystemSaveSize(void) { return (u32)ReadFlagBytes * SYSSAVE_SCENE_COUNT + 43999u; }

// "<folder>TALVEK35.SAV" and its neighbours; 0 when the path does not fit.
static int SavePath(char* out, size_t size, const char* folder, const char* suffix) {
    int n = snprintf(out, size, "%sTALVEK35.SAV%s", folder, suffix);
    return n > 0 && (size_t)n < size;
}

// ---- settings and names --------------------------------------------------------------

static u16 AlphaOf(u8 opacity) {
    u32 a = (u32)opacity * 255 / 100;
    return (u16)(a > 255 ? 255 : a);
}

// block[0] is file offset 3.
void SUB_PutSettingsBlock(u8* block) {
    u8* b = block - SYSSAVE_SETTINGS_OFFSET;
    memset(block, 0, SYSSAVE_SETTINGS_BYTES);
    b[3] = FullScreen ? 1 : 0;
    SUB_PutBE32(b + 4, (u32)WindowX);
    SUB_PutBE32(b + 8, (u32)WindowY);
    b[12] = (u8)SkipUnreadAllowed;
    b[13] = (u8)SkipThroughChoices;
    b[14] = (u8)StartupScreenMode;
    b[15] = (u8)SnowAnimation;
    b[16] = (u8)TextSpeed;
    b[17] = (u8)AutoSpeed;
    memcpy(b + 18, WindowColor, 3);
    b[21] = WindowOpacity;
    memcpy(b + 22, MessageFontFace, 128);
    b[22 + 127] = 0;
    SUB_PutBE32(b + 150, MasterVolumeLevel);
    SUB_PutBE32(b + 154, WaveVolumeLevel);
    SUB_PutBE16(b + 158, BgmVolume);
    SUB_PutBE16(b + 160, SeVolume);
    SUB_PutBE16(b + 162, VoiceVolume);
    b[164] = (u8)VoiceDucking;
}

static void TakeSettingsBlock(const u8* block) {
    const u8* b = block - SYSSAVE_SETTINGS_OFFSET;
    FullScreen = b[3];
    WindowX = (i32)SUB_GetBE32(b + 4);
    WindowY = (i32)SUB_GetBE32(b + 8);
    LoadedWindowX = WindowX;
    LoadedWindowY = WindowY;
    SkipUnreadAllowed = b[12];
    SkipThroughChoices = b[13];
    StartupScreenMode = b[14];
    SnowAnimation = b[15];
    TextSpeed = b[16];
    AutoSpeed = b[17];
    AutoWait = AutoSpeed * 5;
    memcpy(WindowColor, b + 18, 3);
    WindowOpacity = b[21];
    WindowAlpha = AlphaOf(WindowOpacity);
    memcpy(MessageFontFace, b + 22, 128);
    MessageFontFace[127] = 0;
    MasterVolumeLevel = SUB_GetBE32(b + 150);
    WaveVolumeLevel = SUB_GetBE32(b + 154);
    BgmVolume = SUB_GetBE16(b + 158);
    SeVolume = SUB_GetBE16(b + 160);
    VoiceVolume = SUB_GetBE16(b + 162);
    VoiceDucking = b[164];
}

// Each stored name is the record's Name (80 bytes) and the first 48 bytes of
// its DefaultName, as the record lay in memory.
static void PutNames(u8* names) {
    for (u32 k = 0; k < SYSSAVE_NAME_COUNT; k++) {
        u8* p = names + k * SYSSAVE_NAME_BYTES;
        memcpy(p, NameTable[k].Name, 80);
        memcpy(p + 80, NameTable[k].DefaultName, 48);
    }
}

static void TakeNames(const u8* names) {
    for (u32 k = 0; k < SYSSAVE_NAME_COUNT; k++) {
        const u8* p = names + k * SYSSAVE_NAME_BYTES;
        memcpy(NameTable[k].Name, p, 80);
        memcpy(NameTable[k].DefaultName, p + 80, 48);
        NameTable[k].Name[79] = 0;
        NameTable[k].DefaultName[79] = 0;
    }
}

static void DefaultSettings(void) {
    StartupScreenMode = EngineConfig.DefaultStartupScreenMode;
    SkipUnreadAllowed = EngineConfig.DefaultSkipUnreadAllowed;
    SnowAnimation = EngineConfig.DefaultSnowAnimation;
    AutoSpeed = EngineConfig.DefaultAutoSpeed;
    AutoWait = AutoSpeed * 5;
    SkipThroughChoices = EngineConfig.DefaultSkipThroughChoices;
    TextSpeed = EngineConfig.DefaultTextSpeed;
    memcpy(WindowColor, EngineConfig.DefaultWindowColor, 3);
    WindowOpacity = EngineConfig.DefaultWindowOpacity;
    WindowAlpha = AlphaOf(WindowOpacity);
    FullScreen = 0;
    WindowX = WindowY = 0;
    LoadedWindowX = LoadedWindowY = 0;
    memset(MessageFontFace, 0, sizeof MessageFontFace);
    size_t n = strnlen(DefaultFontFace, sizeof MessageFontFace - 1);
    memcpy(MessageFontFace, DefaultFontFace, n);
    BgmVolume = SeVolume = VoiceVolume = 10000;
    VoiceDucking = EngineConfig.DefaultVoiceDucking;
}

// The volumes of the system mixer become the stored levels.
static void TakeMixerLevels(void) {
    SND_MixerInitMaster();
    SND_MixerInitWave();
    if (MasterVolumeAvailable) MasterVolumeLevel = MasterVolumeAtStart.Largest;
    if (WaveVolumeAvailable) WaveVolumeLevel = WaveVolumeAtStart.Largest;
}

static void ClearGlobalVars(void) {
    memset(GlobalVarImage, 0, sizeof GlobalVarImage);
    memset(&IntVars[GLOBAL_VAR_FIRST], 0, GLOBAL_VAR_COUNT * sizeof IntVars[0]);
}

// ---- file writes -----------------------------------------------------------------------

static int WriteAll(OS_HFILE f, const void* data, u32 n) {
    u32 done = 0;
    return OS_WriteFile(f, data, n, &done) && done == n;
}

// A file the user made read-only is neither written nor replaced.
static int ReadOnly(const char* path) {
    u32 a = OS_GetFileAttributes(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY);
}

// Writes n bytes at offset of the existing file at path, in place, with one
// positioned write: no copy, no free space needed.  The file never grows.  A
// write or flush that fails puts the old bytes back, so the file is as it
// was.  1 when written.
static int WriteInPlace(const char* path, u32 offset, const void* data, u32 n) {
    if (ReadOnly(path)) return 0;
    OS_HFILE f = OS_CreateFile(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    if (!f) return 0;
    // The largest write is the whole persistent area.
    static u8 Old[GLOBAL_VAR_IMAGE_BYTES > SYSSAVE_BLOCK_BYTES ? GLOBAL_VAR_IMAGE_BYTES : SYSSAVE_BLOCK_BYTES];
    u32 size = OS_GetFileSize(f), done = 0;
    int ok = n <= sizeof Old && size != 0xFFFFFFFFu && offset <= size && n <= size - offset &&
             OS_SetFilePointer(f, (i32)offset, FILE_BEGIN) == offset && OS_ReadFile(f, Old, n, &done) && done == n;
    if (ok) {
        ok = OS_SetFilePointer(f, (i32)offset, FILE_BEGIN) == offset && WriteAll(f, data, n) && OS_FlushFileBuffers(f);
        if (!ok && OS_SetFilePointer(f, (i32)offset, FILE_BEGIN) == offset && WriteAll(f, Old, n))
            OS_FlushFileBuffers(f);
    }
    OS_CloseFile(f);
    return ok;
}

// Writes n bytes at offset of the system save file.  The file never grows
// past its size for the current ReadFlagBytes.
static void WriteThrough(u32 offset, const void* data, u32 n) {
    u32 size = SUB_SystemSaveSize();
    if (offset >= size) return;
    if (n > size - offset) n = size - offset;
    char path[PATH_BUFFER_SIZE];
    if (!SavePath(path, sizeof path, SaveFolder, "")) return;
    WriteInPlace(path, offset, data, n);
}

// ---- loading ----------------------------------------------------------------------------

static void CreateSystemSave(const char* path, u32 withSettings, int write) {
    if (withSettings) DefaultSettings();
    TakeMixerLevels();
    ClearGlobalVars();
    if (!write) return;
    static u8 Head[SYSSAVE_HEADER_BYTES];
    memset(Head, 0, sizeof Head);
    memcpy(Head, "SAV", 3);
    SUB_PutSettingsBlock(Head + SYSSAVE_SETTINGS_OFFSET);
    PutNames(Head + SYSSAVE_NAMES_OFFSET);
    // Written whole beside the old name and renamed over it.
    OS_WriteWholeFile(path, Head, sizeof Head < SUB_SystemSaveSize() ? sizeof Head : SUB_SystemSaveSize(),
                      SUB_SystemSaveSize());
}

// Reads the settings, names and persistent variables of a file of the right
// size into FileBuffer (from offset 3).  Bytes the file does not hold (only
// possible without read marks) read as zeros.
static int ReadSystemSave(OS_HFILE f, u32 size) {
    u32 want = (size < SYSSAVE_HEADER_BYTES ? size : SYSSAVE_HEADER_BYTES) - SYSSAVE_SETTINGS_OFFSET;
    if (!SYS_GrowFileBuffer(SYSSAVE_HEADER_BYTES)) return 0;
    memset(FileBuffer, 0, SYSSAVE_HEADER_BYTES);
    u32 done = 0;
    return OS_SetFilePointer(f, SYSSAVE_SETTINGS_OFFSET, FILE_BEGIN) == SYSSAVE_SETTINGS_OFFSET &&
           OS_ReadFile(f, FileBuffer, want, &done) && done == want;
}

void SUB_LoadSystemSave(u32 withSettings) {
    char path[PATH_BUFFER_SIZE];
    int havePath = SavePath(path, sizeof path, SaveFolder, "");
    // Temporary files that a run stopped while writing left behind.
    OS_DeleteTempFilesIn(SaveFolder, ".SAV");
    OS_HFILE f = havePath ? OS_CreateFile(path, GENERIC_READ, OPEN_EXISTING) : nullptr;
    u32 size = f ? OS_GetFileSize(f) : 0;
    if (!f || size != SUB_SystemSaveSize()) {
        int write = havePath;
        if (f) {
            OS_CloseFile(f);
            char bak[PATH_BUFFER_SIZE];
            if (ReadOnly(path))
                write = 0;  // kept as the user left it: the defaults in memory only
            else if (SavePath(bak, sizeof bak, SaveFolder, ".bak"))
                OS_MoveFile(path, bak, 1);  // a file of another size is kept aside, replacing an older backup
        }
        CreateSystemSave(path, withSettings, write);
    } else {
        int ok = ReadSystemSave(f, size);
        OS_CloseFile(f);
        if (!ok) {
            // The defaults in memory, the file left as it is.
            CreateSystemSave(path, withSettings, 0);
        } else {
            const u8* b = FileBuffer;  // file offset 3
            if (withSettings) TakeSettingsBlock(b);
            TakeNames(b + SYSSAVE_NAMES_OFFSET - SYSSAVE_SETTINGS_OFFSET);
            memcpy(GlobalVarImage, b + SYSSAVE_VARS_OFFSET - SYSSAVE_SETTINGS_OFFSET, sizeof GlobalVarImage);
            for (u32 i = 0; i < GLOBAL_VAR_COUNT; i++) IntVars[GLOBAL_VAR_FIRST + i] = (i32)SUB_GetBE32(GlobalVarImage + 4 * i);
            if (withSettings) {
                SND_MixerInitMaster();
                SND_MixerSetMaster();
                SND_MixerInitWave();
                SND_MixerSetWave();
            }
        }
    }
    if (withSettings) {
        // What the settings dialog shows as the mixer's readings.
        MasterVolumeCurrent.Largest = MasterVolumeLevel;
        WaveVolumeCurrent.Largest = WaveVolumeLevel;
    }
}

// ---- the settings at shutdown ----------------------------------------------------------------

void SUB_SaveSettings(void) {
    // Where the window is; while minimised, where it was at start-up; in full
    // screen the window-mode position stays.
    if (Minimized || MinimizedFromFullScreen) {
        WindowX = LoadedWindowX;
        WindowY = LoadedWindowY;
    } else if (!FullScreen) {
        OS_RECT r;
        if (MainWnd && OS_GetWindowRect(MainWnd, &r)) {
            WindowX = r.left;
            WindowY = r.top;
        }
    }
    SND_MixerGetMaster();
    SND_MixerGetWave();
    if (MasterVolumeAvailable) MasterVolumeLevel = MasterVolumeCurrent.Largest;
    if (WaveVolumeAvailable) WaveVolumeLevel = WaveVolumeCurrent.Largest;

    static u8 Block[SYSSAVE_BLOCK_BYTES];
    memset(Block, 0, sizeof Block);
    SUB_PutSettingsBlock(Block);
    PutNames(Block + SYSSAVE_NAMES_OFFSET - SYSSAVE_SETTINGS_OFFSET);
    char path[PATH_BUFFER_SIZE];
    if (SavePath(path, sizeof path, SaveFolder, "")) WriteInPlace(path, SYSSAVE_SETTINGS_OFFSET, Block, sizeof Block);

    // Set 0's file gets the settings too; its names stay.
    if (GameNumber == 0) return;
    char folder[PATH_BUFFER_SIZE];
    if (snprintf(folder, sizeof folder, "%s0\\SAV\\", GameSetFolder) >= (int)sizeof folder ||
        !SavePath(path, sizeof path, folder, ""))
        return;
    WriteInPlace(path, SYSSAVE_SETTINGS_OFFSET, Block, SYSSAVE_SETTINGS_BYTES);
}

// ---- write-through -----------------------------------------------------------------------------

static void SaveGlobal(u32 k, i32 value) {
    if (k < GLOBAL_VAR_FIRST || k >= GLOBAL_VAR_FIRST + GLOBAL_VAR_COUNT) return;
    u8* p = GlobalVarImage + 4 * (k - GLOBAL_VAR_FIRST);
    SUB_PutBE32(p, (u32)value);
    WriteThrough(SYSSAVE_VARS_OFFSET + 4 * (k - GLOBAL_VAR_FIRST), p, 4);
}

static i32 IntVarOf(u32 k) { return k < INTVAR_COUNT ? IntVars[k] : 0; }

void SUB_SaveGlobalVar(void) { SaveGlobal(DestVarIndex, IntVarOf(DestVarIndex)); }
void SUB_SaveGlobalVar2nd(void) { SaveGlobal(DestVarIndex2nd, IntVarOf(DestVarIndex2nd)); }
void SUB_SaveGlobalValue(i32 value) { SaveGlobal(DestVarIndex, value); }
void SUB_SaveGlobalValue2nd(i32 value) { SaveGlobal(DestVarIndex2nd, value); }
void SUB_SaveGlobalAt(u16 index, i32 value) { SaveGlobal(index, value); }

void SUB_SaveGlobalArea(void) { WriteThrough(SYSSAVE_VARS_OFFSET, GlobalVarImage, sizeof GlobalVarImage); }

// ---- read marks ----------------------------------------------------------------------------------

void SUB_LoadReadFlags(void) {
    memset(ReadFlags, 0, sizeof ReadFlags);
    u32 n = ReadFlagBytes;
    if (SceneNumber >= SYSSAVE_SCENE_COUNT || n == 0) return;
    char path[PATH_BUFFER_SIZE];
    if (!SavePath(path, sizeof path, SaveFolder, "")) return;
    OS_HFILE f = OS_CreateFile(path, GENERIC_READ, OPEN_EXISTING);
    if (!f) return;
    u32 offset = SYSSAVE_MARKS_OFFSET + (u32)SceneNumber * n, done = 0;
    if (OS_SetFilePointer(f, (i32)offset, FILE_BEGIN) != offset || !OS_ReadFile(f, ReadFlags, n, &done) || done != n)
        memset(ReadFlags, 0, sizeof ReadFlags);
    OS_CloseFile(f);
}

void SUB_SaveReadFlagByte(u32 byteIndex) {
    if (SceneNumber >= SYSSAVE_SCENE_COUNT || byteIndex >= ReadFlagBytes) return;
    WriteThrough(SYSSAVE_MARKS_OFFSET + (u32)SceneNumber * ReadFlagBytes + byteIndex, &ReadFlags[byteIndex], 1);
}

u32 SUB_SetReadMark(u32 m) {
    if (m >= 8u * ReadFlagBytes) return 0;
    u8 bit = (u8)(1u << (m & 7));
    if (ReadFlags[m >> 3] & bit) return 1;
    ReadFlags[m >> 3] |= bit;
    SUB_SaveReadFlagByte(m >> 3);
    return 0;
}
