// The program folder is the program's own path without its file name
// "TALVEK35.EXE"; the sibling data-set folders share its name without the
// final digit.  The disc path and the voice install flag come from the
// registry key of the product.
#include "shell/sys_paths.h"

#include <cstdio>
#include <cstring>

#include "graphics/disp.h"
#include "platform/os_dialog.h"
#include "platform/os_file.h"
#include "platform/os_misc.h"
#include "platform/os_registry.h"
#include "script/sub_globals.h"
#include "script/sub_syssave.h"
#include "shell/sys_config.h"
#include "shell/sys_globals.h"

#define MODULE_PATH_SIZE 261
#define PROGRAM_NAME_LENGTH 12  // "TALVEK35.EXE"

// Formats into a folder global; a result that does not fit leaves it empty,
// which no file resolves in.
#define FOLDER_PRINTF(dst, ...)                                                     \
    do {                                                                            \
        int n_ = snprintf(dst, sizeof dst, __VA_ARGS__);                            \
        if (n_ < 0 || (size_t)n_ >= sizeof dst) dst[0] = 0;                         \
    } while (0)

int SYS_FindProgramFolder(void) {
    char path[MODULE_PATH_SIZE];
    u32 len = OS_GetModuleFileName(path, sizeof path);
    // A path cut to the buffer, or one without a folder before the name,
    // names no program folder.
    if (len < PROGRAM_NAME_LENGTH + 2 || len >= sizeof path - 1 || strlen(path) != len) {
        ProgramFolder[0] = GameSetFolder[0] = 0;
        OS_TerminalLine("the path of the game folder is longer than %u bytes",
                        (unsigned)(sizeof path - PROGRAM_NAME_LENGTH - 2));
        SYS_ShowConfigError();
        return 0;
    }
    memcpy(ProgramFolder, path, len - PROGRAM_NAME_LENGTH);
    ProgramFolder[len - PROGRAM_NAME_LENGTH] = 0;
    memcpy(GameSetFolder, path, len - PROGRAM_NAME_LENGTH - 2);
    GameSetFolder[len - PROGRAM_NAME_LENGTH - 2] = 0;
    return 1;
}

void SYS_BuildFolders(void) {
    FOLDER_PRINTF(CurFolder, "%sCUR\\", ProgramFolder);
    FOLDER_PRINTF(TxtFolder, "%sTXT\\", ProgramFolder);
    FOLDER_PRINTF(BpxFolder, "%sBPX\\", ProgramFolder);
    FOLDER_PRINTF(MskFolder, "%sMSK\\", ProgramFolder);
    FOLDER_PRINTF(QsnFolder, "%sQSN\\", ProgramFolder);
    FOLDER_PRINTF(SaveFolder, "%sSAV\\", ProgramFolder);
    FOLDER_PRINTF(MovFolder, "%sMov\\", ProgramFolder);
}

int SYS_InitPaths(void) {
    GameNumber = 0;
    if (!SYS_FindProgramFolder()) return 0;
    SYS_BuildFolders();
    FOLDER_PRINTF(PathBuffer, "%sTALVEK35.DAT", ProgramFolder);
    if (!SYS_LoadConfig()) return 0;
    if (!SYS_ReadInstallPaths()) return 0;
    SUB_LoadSystemSave(1);
    if (!SYS_LoadSystemSheet()) return 0;
    memset(&IntVars[0], 0, 10000 * sizeof IntVars[0]);
    memset(&IntVars[20000], 0, 10000 * sizeof IntVars[0]);
    return 1;
}

// The line for the terminal after a registry failure: the file, the key and
// what is wrong with them.
static void ReportRegistry(const char* what) {
    const char* file = OS_RegistryFilePath();
    char key[sizeof RegistryKey * 3];
    if (OS_Cp932ToUtf8(RegistryKey, key, sizeof key) < 0) snprintf(key, sizeof key, "%s", "(not CP932 text)");
    if (const char* reason = OS_FileReason(file))
        OS_TerminalLine("cannot read the registry file %s: %s (the game reads [HKEY_CURRENT_USER\\%s])", file, reason,
                        key);
    else
        OS_TerminalLine("the registry file %s: [HKEY_CURRENT_USER\\%s] %s", file, key, what);
}

int SYS_ReadInstallPaths(void) {
    OS_HKEY key = 0;
    int ok = 0;
    const char* what = "does not exist";
    if (OS_RegOpenKeyEx(HKEY_CURRENT_USER, RegistryKey, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
        // The value is read into a bounded buffer; one that does not fit
        // (with the backslash added) fails like a missing one.
        char cd[MODULE_PATH_SIZE];
        u32 type = 0, size = sizeof cd;
        u32 r = OS_RegQueryValueEx(key, "CDPath", &type, cd, &size);
        what = r == ERROR_MORE_DATA ? "has a \"CDPath\" that is too long" : "has no string value \"CDPath\"";
        if (r == ERROR_SUCCESS && type == REG_SZ && size >= 1 && size <= sizeof cd) {
            what = "has a \"CDPath\" that is too long";
            cd[size - 1] = 0;
            int n = snprintf(CdPath, sizeof CdPath, "%s\\", cd);
            ok = n > 0 && (size_t)n < sizeof CdPath;
            if (ok) FOLDER_PRINTF(BgmFolder, "%sBGM\\", CdPath);
        }
        if (ok && HasVoice == 1) {
            u32 installed = 0;
            type = 0;
            size = sizeof installed;
            ok = OS_RegQueryValueEx(key, "Install KOE", &type, &installed, &size) == ERROR_SUCCESS &&
                 type == REG_DWORD && size == 4;
            what = "has no dword value \"Install KOE\" (the game has voices)";
            if (ok) {
                VoiceInstalled = installed != 0 ? 1 : 0;
                FOLDER_PRINTF(VoiceFolder, "%sKOE\\", VoiceInstalled ? ProgramFolder : CdPath);
            }
        }
        OS_RegCloseKey(key);
    }
    if (ok) return 1;
    ReportRegistry(what);
    SYS_ShowInstallError();
    return 0;
}

void SYS_ShowInstallError(void) {
    char text[512];
    snprintf(text, sizeof text,
             "このパソコンでは%sを実行できません｡\n\n"
             "正しい方法でインストールしていないか､インストールに失敗している恐れがあります｡\n"
             "マニュアルをよく見て､再インストールしてみてください｡",
             GameTitle);
    OS_MessageBox(0, text, "ERROR - TALVEK35.EXE", MB_OK);
}

void SYS_DataSetFolders(u8 n) {
    FOLDER_PRINTF(ProgramFolder, "%s%d\\", GameSetFolder, (int)n);
    SYS_BuildFolders();
    FOLDER_PRINTF(PathBuffer, "%sTALVEK35.DAT", ProgramFolder);
}
