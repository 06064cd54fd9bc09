// The dialog's package branches: reading the package header when the dialog
// opens, and the install run when the run button is pressed.
#include <cstdlib>
#include <cstring>

#include "platform/os_thread.h"
#include "updater/upd_main.h"

static const char TextReadFailed[] = "アップデートデータの読み出しに失敗しました";
static const char TextSavesQuestion[] =
    "アップデートすると現在のセーブデータは使えなくなります\nアップデートしてもよろしいですか？";
static const char TextPleaseWait[] = "しばらくお待ちください…";
static const char TextCannotCreate[] = "『%s』　ファイルを作成できません、アップデートに失敗しました。";
static const char TextNoMemory[] = "メモリの確保に失敗しました。";
static const char TextDone[] = "アップデート完了しました。";

static u32 Le32(const u8* p) { return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24); }

static int ReadExact(OS_HFILE f, void* buf, u32 n) {
    u32 got = 0;
    return OS_ReadFile(f, buf, n, &got) && got == n;
}

static int WriteExact(OS_HFILE f, const void* buf, u32 n) {
    u32 done = 0;
    return OS_WriteFile(f, buf, n, &done) && done == n;
}

static int Exists(const char* path) { return OS_GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; }

// Cuts a CP932 text to at most max bytes without leaving half a character.
static void CutText(char* text, u32 max) {
    u32 i = 0;
    while (text[i]) {
        u32 n = OS_IsLeadByte((u8)text[i]) && text[i + 1] ? 2 : 1;
        if (i + n > max) break;
        i += n;
    }
    text[i] = 0;
}

// Offset of the last separator ('\' or '/', never a trail byte), or -1.
static i32 LastSeparator(const char* path) {
    i32 last = -1;
    for (i32 i = 0; path[i]; i++) {
        if (OS_IsLeadByte((u8)path[i]) && path[i + 1]) {
            i++;
            continue;
        }
        if (path[i] == '\\' || path[i] == '/') last = i;
    }
    return last;
}

// ---- reading the header ----------------------------------------------------------------------

static void ReadFailed(OS_HWND dlg) {
    OS_MessageBox(UpdMainWnd, TextReadFailed, UPD_CAPTION, MB_OK | MB_ICONWARNING);
    OS_SendMessage(dlg, WM_CLOSE, 0, 0);
}

void UPD_ReadHeader(OS_HWND dlg) {
    UPD_PictureFree(&UpdPicture);
    OS_SetWindowPos(dlg, OS_HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);

    UpdPackageFile = OS_CreateFile(UpdOwnPath, GENERIC_READ, OPEN_EXISTING);
    if (!UpdPackageFile) {
        ReadFailed(dlg);
        return;
    }
    // Nothing is shown or touched before the whole package has been checked.
    UPD_PackageInfo check;
    if (!UPD_CheckPackage(UpdPackageFile, &check, nullptr, nullptr) ||
        OS_SetFilePointer(UpdPackageFile, (i32)UPD_PACKAGE_OFFSET, FILE_BEGIN) != UPD_PACKAGE_OFFSET) {
        ReadFailed(dlg);
        return;
    }

    char title[UPD_FIELD_SIZE], company[UPD_FIELD_SIZE], product[UPD_FIELD_SIZE];
    char textInstalled[UPD_FIELD_SIZE], textNotInstalled[UPD_FIELD_SIZE];
    u8 sizeBytes[4];
    OS_Sleep(1);
    if (!ReadExact(UpdPackageFile, title, UPD_FIELD_SIZE) || !ReadExact(UpdPackageFile, UpdVersion, UPD_FIELD_SIZE)) {
        ReadFailed(dlg);
        return;
    }
    title[UPD_FIELD_SIZE - 1] = 0;
    UpdVersion[UPD_FIELD_SIZE - 1] = 0;
    if (UpdVersion[0]) {
        // "%s  Ver.%s", cut to 259 bytes.
        char full[UPD_FIELD_SIZE * 2 + 8];
        UPD_Format(full, sizeof full, "%s  Ver.%s", title, UpdVersion);
        CutText(full, sizeof UpdTitle - 1);
        strcpy(UpdTitle, full);
    } else {
        strcpy(UpdTitle, title);
    }
    OS_SetWindowText(UpdMainWnd, UpdTitle);

    OS_RECT client;
    OS_GetClientRect(dlg, &client);
    UpdPictureSource = OS_RECT{0, 0, 320, 240};
    i32 x = (client.right - client.left - 320) / 2;
    UpdPictureDest = OS_RECT{x, 10, x + 320, 10 + 240};

    OS_Sleep(1);
    if (!ReadExact(UpdPackageFile, sizeBytes, 4)) {
        ReadFailed(dlg);
        return;
    }
    u32 pictureSize = Le32(sizeBytes);
    u8* picture = (u8*)malloc(pictureSize ? pictureSize : 1);
    if (!picture || !ReadExact(UpdPackageFile, picture, pictureSize) || UPD_CheckPicture(picture, pictureSize)) {
        free(picture);
        ReadFailed(dlg);
        return;
    }
    UPD_PictureLoad(&UpdPicture, picture, pictureSize);
    free(picture);

    OS_Sleep(1);
    if (!ReadExact(UpdPackageFile, company, UPD_FIELD_SIZE) || !ReadExact(UpdPackageFile, product, UPD_FIELD_SIZE)) {
        ReadFailed(dlg);
        return;
    }
    company[UPD_FIELD_SIZE - 1] = 0;
    product[UPD_FIELD_SIZE - 1] = 0;
    strcpy(UpdProduct, product);

    OS_Sleep(1);
    if (!ReadExact(UpdPackageFile, textInstalled, UPD_FIELD_SIZE) ||
        !ReadExact(UpdPackageFile, textNotInstalled, UPD_FIELD_SIZE)) {
        ReadFailed(dlg);
        return;
    }
    textInstalled[UPD_FIELD_SIZE - 1] = 0;
    textNotInstalled[UPD_FIELD_SIZE - 1] = 0;

    // Installed when the game's key is there and names an install folder.
    char keyText[UPD_FIELD_SIZE * 2 + 2];
    UpdInstallPath[0] = 0;
    UPD_RegKey holder;
    UPD_RegKeyInit(&holder);
    if (UPD_Format(keyText, sizeof keyText, "%s\\%s", company, product) &&
        UPD_RegKeyExists(&holder, HKEY_CURRENT_USER, keyText)) {
        UPD_RegOpenCompany(&holder, HKEY_CURRENT_USER, company);
        UPD_RegReadString(&holder, product, "Path", "", UpdInstallPath, sizeof UpdInstallPath);
        UPD_RegKeyClose(&holder);
    }
    if (UpdInstallPath[0]) {
        OS_SetDlgItemText(dlg, UPD_IDC_TEXT, textInstalled);
    } else {
        OS_SetDlgItemText(dlg, UPD_IDC_TEXT, textNotInstalled);
        OS_EnableWindow(OS_GetDlgItem(dlg, UPD_IDC_RUN), 0);
    }

    OS_Sleep(1);
    if (!ReadExact(UpdPackageFile, &UpdSavesBreak, 1)) {
        ReadFailed(dlg);
        return;
    }
    // The file now stands at the first entry.
}

// ---- the install log ---------------------------------------------------------------------------

int UPD_RecordInstallLog(const char* installPath, const char* name) {
    char logPath[UPD_PATH_SIZE];
    if (!UPD_Format(logPath, sizeof logPath, "%s\\install.log", installPath)) return 0;
    if (!Exists(logPath) && name[0]) {
        // The log of the first folder on the name's way that has one.
        for (u32 i = 0; name[i]; i++) {
            if (OS_IsLeadByte((u8)name[i]) && name[i + 1]) {
                i++;
                continue;
            }
            if (name[i] != '\\') continue;
            char candidate[UPD_PATH_SIZE];
            if (!UPD_Format(candidate, sizeof candidate, "%s\\%.*s\\install.log", installPath, (int)i, name)) break;
            if (Exists(candidate)) {
                strcpy(logPath, candidate);
                break;
            }
        }
    }
    OS_HFILE log = OS_CreateFile(logPath, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    if (!log) return 0;
    // A log too short to hold its count counts 0.
    u8 raw[4] = {0, 0, 0, 0};
    u32 got = 0;
    u32 count = OS_ReadFile(log, raw, 4, &got) && got == 4 ? Le32(raw) : 0;
    count++;
    u8 out[4] = {(u8)count, (u8)(count >> 8), (u8)(count >> 16), (u8)(count >> 24)};
    int ok = OS_SetFilePointer(log, 0, FILE_BEGIN) == 0 && WriteExact(log, out, 4) &&
             OS_SetFilePointer(log, 0, FILE_END) != OS_INVALID_SET_FILE_POINTER &&
             WriteExact(log, name, (u32)strlen(name) + 1);
    OS_CloseFile(log);
    return ok;
}

// ---- the install run ------------------------------------------------------------------------------

// Any "*.SAV" file in the install folder's SAV folder.
static int HasSaveFiles(const char* installPath) {
    char pattern[UPD_PATH_SIZE];
    if (!UPD_Format(pattern, sizeof pattern, "%s\\SAV\\*.*", installPath)) return 0;
    OS_FIND_DATA fd;
    OS_HFIND find = OS_FindFirstFile(pattern, &fd);
    if (!find) return 0;
    int found = 0;
    do {
        if (fd.attributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        i32 dot = -1;
        for (i32 i = 0; fd.name[i]; i++) {
            if (OS_IsLeadByte((u8)fd.name[i]) && fd.name[i + 1]) {
                i++;
                continue;
            }
            if (fd.name[i] == '.') dot = i;
        }
        const char* ext = dot >= 0 ? fd.name + dot + 1 : "";
        if ((ext[0] | 0x20) == 's' && (ext[1] | 0x20) == 'a' && (ext[2] | 0x20) == 'v' && ext[3] == 0) found = 1;
    } while (!found && OS_FindNextFile(find, &fd));
    OS_FindClose(find);
    return found;
}

// The backup folder of this run beside the install folder: "%s\%s_old(%s)"
// (or "%s\%s_old" without a version), numbered "_2", "_3", ... when that
// name is taken, so no earlier backup is ever mixed with this one.  Returns
// 1 with the path, 0 when the install folder has no parent folder, -1 when
// no name is free.
static int ChooseBackupFolder(char* out, u32 size) {
    i32 sep = LastSeparator(UpdInstallPath);
    if (sep < 0) return 0;
    char base[UPD_PATH_SIZE];
    int fits = UpdVersion[0] ? UPD_Format(base, sizeof base, "%.*s\\%s_old(%s)", (int)sep, UpdInstallPath, UpdProduct,
                                          UpdVersion)
                             : UPD_Format(base, sizeof base, "%.*s\\%s_old", (int)sep, UpdInstallPath, UpdProduct);
    if (!fits) return -1;
    if (!Exists(base)) return UPD_Format(out, size, "%s", base) ? 1 : -1;
    for (u32 n = 2; n < 10000; n++) {
        if (!UPD_Format(out, size, "%s_%u", base, n)) return -1;
        if (!Exists(out)) return 1;
    }
    return -1;
}

// Makes the backup folder and the folders of a name inside it.
static int MakeBackupFolders(const char* backup, const char* name) {
    OS_CreateDirectory(backup);
    if (OS_GetFileAttributes(backup) != FILE_ATTRIBUTE_DIRECTORY) return 0;
    for (u32 i = 0; name[i]; i++) {
        if (OS_IsLeadByte((u8)name[i]) && name[i + 1]) {
            i++;
            continue;
        }
        if (name[i] != '\\') continue;
        char folder[UPD_PATH_SIZE];
        if (!UPD_Format(folder, sizeof folder, "%s\\%.*s", backup, (int)i, name)) return 0;
        OS_CreateDirectory(folder);
        if (OS_GetFileAttributes(folder) != FILE_ATTRIBUTE_DIRECTORY) return 0;
    }
    return 1;
}

struct UPD_Run {
    int HasBackup;
    char Backup[UPD_PATH_SIZE];
};

// A file cannot be written: say so and put back what the backup holds.
static void RunFailed(const UPD_Run* run, const char* name) {
    char text[UPD_PATH_SIZE + 128];
    UPD_Format(text, sizeof text, TextCannotCreate, name);
    OS_MessageBox(UpdMainWnd, text, UPD_CAPTION, MB_OK | MB_ICONWARNING);
    if (run->HasBackup && Exists(run->Backup)) UPD_CopyTree(run->Backup, UpdInstallPath, "", 1);
}

// Writes one entry; the file stands at its name.  Returns 1 to go on with
// the next entry, 0 when the run stops (*done set when the entries ended).
static int WriteEntry(UPD_Run* run, int* done) {
    char raw[UPD_FIELD_SIZE], name[UPD_FIELD_SIZE], target[UPD_PATH_SIZE];
    u32 got = 0;
    int readOk = OS_ReadFile(UpdPackageFile, raw, UPD_FIELD_SIZE, &got);
    if (readOk && got == 0) {  // the entries are done
        *done = 1;
        return 0;
    }
    raw[UPD_FIELD_SIZE - 1] = 0;
    if (!readOk) got = 0;  // a read error is a short read
    u8 sizeBytes[4];
    if (got != UPD_FIELD_SIZE || !UPD_NormalizeName(raw, name, sizeof name) ||
        !UPD_Format(target, sizeof target, "%s\\%s", UpdInstallPath, name) ||
        !ReadExact(UpdPackageFile, sizeBytes, 4)) {
        RunFailed(run, raw);
        return 0;
    }
    u32 size = Le32(sizeBytes);

    int isNew = !Exists(target);
    if (!isNew && run->HasBackup) {
        // Kept once: a second entry of the same name finds its backup made.
        char kept[UPD_PATH_SIZE];
        if (!UPD_Format(kept, sizeof kept, "%s\\%s", run->Backup, name)) {
            RunFailed(run, name);
            return 0;
        }
        if (!Exists(kept) && (!MakeBackupFolders(run->Backup, name) || !OS_CopyFile(target, kept, 0))) {
            // Never overwrite a file whose backup could not be made.
            RunFailed(run, name);
            return 0;
        }
    }

    OS_HFILE out = OS_CreateFile(target, GENERIC_WRITE, CREATE_ALWAYS);
    if (!out) {
        RunFailed(run, name);
        return 0;
    }
    int ok = 1;
    if (size) {
        u8* data = (u8*)OS_VirtualAlloc(size);
        if (!data) {
            OS_MessageBox(UpdMainWnd, TextNoMemory, UPD_CAPTION, MB_OK | MB_ICONWARNING);
            OS_FlushFileBuffers(out);
            OS_CloseFile(out);
            if (run->HasBackup && Exists(run->Backup)) UPD_CopyTree(run->Backup, UpdInstallPath, "", 1);
            return 0;
        }
        ok = ReadExact(UpdPackageFile, data, size) && WriteExact(out, data, size);
        OS_VirtualFree(data);
    }
    if (ok && isNew) UPD_RecordInstallLog(UpdInstallPath, name);
    if (!OS_FlushFileBuffers(out)) ok = 0;
    OS_CloseFile(out);
    if (!ok) {
        RunFailed(run, name);
        return 0;
    }
    OS_Sleep(1);
    return 1;
}

void UPD_InstallRun(OS_HWND dlg) {
    // Never without an install folder (the run button is disabled then).
    if (!UpdInstallPath[0] || !UpdPackageFile) return;
    UPD_Run run;
    memset(&run, 0, sizeof run);

    int state = 0;
    if (HasSaveFiles(UpdInstallPath)) {
        if (UpdSavesBreak) {
            int answer = OS_MessageBox(UpdMainWnd, TextSavesQuestion, UPD_CAPTION, MB_YESNO | MB_ICONINFORMATION);
            state = answer == IDYES ? 1 : 2;
        } else {
            state = 3;
        }
    }
    if (state == 2) return;  // nothing has changed

    int ok = 1;
    if (state == 1 || state == 3) {
        int chosen = ChooseBackupFolder(run.Backup, sizeof run.Backup);
        run.HasBackup = chosen == 1;
        if (chosen < 0) {
            RunFailed(&run, run.Backup);
            ok = 0;
        }
    }
    if (ok && state == 1 && run.HasBackup) {
        // The saves move into the backup folder; an empty SAV folder stays.
        char installSav[UPD_PATH_SIZE], backupSav[UPD_PATH_SIZE];
        OS_CreateDirectory(run.Backup);
        if (OS_GetFileAttributes(run.Backup) != FILE_ATTRIBUTE_DIRECTORY ||
            !UPD_Format(installSav, sizeof installSav, "%s\\SAV", UpdInstallPath) ||
            !UPD_Format(backupSav, sizeof backupSav, "%s\\SAV", run.Backup)) {
            RunFailed(&run, run.Backup);
            ok = 0;
        } else {
            UPD_CopyTree(installSav, backupSav, "", 0);
            OS_CreateDirectory(installSav);
        }
    }

    if (ok) {
        OS_EnableWindow(OS_GetDlgItem(dlg, UPD_IDC_RUN), 0);
        OS_EnableWindow(OS_GetDlgItem(dlg, UPD_IDC_CANCEL), 0);
        OS_SetDlgItemText(dlg, UPD_IDC_TEXT, TextPleaseWait);
        int done = 0;
        while (WriteEntry(&run, &done)) {
        }
        ok = done;
    }

    OS_SetDlgItemText(dlg, UPD_IDC_TEXT, "");
    if (ok) OS_MessageBox(UpdMainWnd, TextDone, UPD_CAPTION, MB_OK | MB_ICONINFORMATION);
    OS_DestroyWindow(UpdMainWnd);
}
