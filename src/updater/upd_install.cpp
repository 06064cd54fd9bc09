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

// ---- the run's state ----------------------------------------------------------------------------

// What a path names.
enum {
    UPD_PATH_REFUSED = -1,  // a link below the install folder, or it cannot be looked at
    UPD_PATH_MISSING = 0,
    UPD_PATH_FILE = 1,
    UPD_PATH_FOLDER = 2,
};

static int PathKind(const char* path) {
    u32 attributes = OS_GetFileAttributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        u32 error = OS_GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? UPD_PATH_MISSING : UPD_PATH_REFUSED;
    }
    return attributes == FILE_ATTRIBUTE_DIRECTORY ? UPD_PATH_FOLDER : UPD_PATH_FILE;
}

// One change the run made to the install folder, undone when the run fails.
enum {
    UPD_CHANGE_CREATED = 1,  // a new file
    UPD_CHANGE_REPLACED,     // a file replaced; its original is kept
    UPD_CHANGE_LOG,          // an install log appended to; its original is kept
};
struct UPD_Change {
    u8 Kind;
    u32 Hash;      // of Native
    char* Native;  // the file's own path, which tells two names of one file apart
    char* Name;    // relative to the install folder
    u64 Size, Sum;  // the original's length and checksum
};

struct UPD_Run {
    int State;       // 0 no saves, 1 saves moved away, 3 saves kept
    char Keep[UPD_PATH_SIZE];  // the folder that keeps the originals
    int KeepMade;
    int SavesMoved;  // the install folder's SAV is in the keep folder
    UPD_Change* Changes;
    u32 Count, Capacity;
    u8* Buffer;      // one chunk of an entry's data
    char Failure[UPD_PATH_SIZE + 256];  // what the box says when the run fails
};

// A run writes the data of an entry this much at a time.
#define UPD_CHUNK (1u << 20)

static const char TextNotRestored[] =
    "元のファイルに戻せませんでした。元のファイルは次のフォルダにあります。\n%s";

static u32 HashText(const char* s) {
    u32 h = 2166136261u;
    for (; *s; s++) h = (h ^ (u8)*s) * 16777619u;
    return h;
}

static UPD_Change* FindChange(UPD_Run* run, const char* native) {
    u32 h = HashText(native);
    for (u32 i = 0; i < run->Count; i++)
        if (run->Changes[i].Hash == h && !strcmp(run->Changes[i].Native, native)) return &run->Changes[i];
    return nullptr;
}

static UPD_Change* AddChange(UPD_Run* run, u8 kind, const char* native, const char* name) {
    if (run->Count == run->Capacity) {
        u32 capacity = run->Capacity ? run->Capacity * 2 : 64;
        UPD_Change* grown = (UPD_Change*)realloc(run->Changes, capacity * sizeof *grown);
        if (!grown) return nullptr;
        run->Changes = grown;
        run->Capacity = capacity;
    }
    size_t nativeBytes = strlen(native) + 1, nameBytes = strlen(name) + 1;
    char* text = (char*)malloc(nativeBytes + nameBytes);
    if (!text) return nullptr;
    UPD_Change* c = &run->Changes[run->Count++];
    memset(c, 0, sizeof *c);
    c->Kind = kind;
    c->Native = text;
    c->Name = text + nativeBytes;
    memcpy(c->Native, native, nativeBytes);
    memcpy(c->Name, name, nameBytes);
    c->Hash = HashText(native);
    return c;
}

static void FreeRun(UPD_Run* run) {
    for (u32 i = 0; i < run->Count; i++) free(run->Changes[i].Native);
    free(run->Changes);
    run->Changes = nullptr;
    run->Count = run->Capacity = 0;
    if (run->Buffer) OS_VirtualFree(run->Buffer);
    run->Buffer = nullptr;
}

// The window keeps answering while the run works: what the window system
// and the player sent is handled (the dialog takes no command meanwhile)
// and the dialog is drawn in its running state.
static void PumpWhileRunning(void) {
    OS_MSG msg;
    while (OS_PeekMessage(&msg, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            OS_PostQuitMessage((int)msg.wParam);  // for the message loop after the run
            break;
        }
        OS_TranslateMessage(&msg);
        OS_DispatchMessage(&msg);
    }
}

// The length and checksum of a file's bytes.
static int FileSum(const char* path, u64* size, u64* sum) {
    OS_HFILE f = OS_CreateFile(path, GENERIC_READ, OPEN_EXISTING);
    if (!f) return 0;
    static u8 Chunk[65536];
    u64 h = 14695981039346656037ull, n = 0;
    int ok = 1;
    for (;;) {
        u32 got = 0;
        if (!OS_ReadFile(f, Chunk, sizeof Chunk, &got)) {
            ok = 0;
            break;
        }
        if (got == 0) break;
        for (u32 i = 0; i < got; i++) h = (h ^ Chunk[i]) * 1099511628211ull;
        n += got;
        PumpWhileRunning();
    }
    OS_CloseFile(f);
    *size = n;
    *sum = h;
    return ok;
}

static void SetFailure(UPD_Run* run, const char* text, const char* name) {
    if (run->Failure[0]) return;  // the first failure is the one told
    if (!UPD_Format(run->Failure, sizeof run->Failure, text, name))
        UPD_Format(run->Failure, sizeof run->Failure, text, "");
}

static int CannotCreate(UPD_Run* run, const char* name) {
    SetFailure(run, TextCannotCreate, name);
    return 0;
}

// Makes the folders of a relative name inside a folder that exists.
static int MakeFoldersOf(const char* root, const char* name) {
    for (u32 i = 0; name[i]; i++) {
        if (OS_IsLeadByte((u8)name[i]) && name[i + 1]) {
            i++;
            continue;
        }
        if (name[i] != '\\') continue;
        char folder[UPD_PATH_SIZE];
        if (!UPD_Format(folder, sizeof folder, "%s\\%.*s", root, (int)i, name)) return 0;
        if (PathKind(folder) == UPD_PATH_MISSING) OS_CreateDirectory(folder);
        if (PathKind(folder) != UPD_PATH_FOLDER) return 0;
    }
    return 1;
}

// The keep folder for the box, as the system spells it.
static void FolderForTheBox(const char* folder, char* out, u32 size) {
    char native[UPD_PATH_SIZE];
    if (!OS_NativePath(folder, native, sizeof native) || OS_Utf8ToCp932(native, out, size) < 0)
        UPD_Format(out, size, "%s", folder);
}

// The backup folder of this run beside the install folder: "%s\%s_old(%s)"
// (or "%s\%s_old" without a version), numbered "_2", "_3", ... when that
// name is taken, so no earlier backup is ever mixed with this one.  An
// install folder without a parent folder in its path lies in the current
// folder.  Returns 1 with the path, 0 when no name is free.
static int ChooseBackupFolder(char* out, u32 size) {
    i32 sep = LastSeparator(UpdInstallPath);
    const char* parent = sep >= 0 ? UpdInstallPath : ".";
    i32 parentLength = sep >= 0 ? sep : 1;
    char base[UPD_PATH_SIZE];
    int fits = UpdVersion[0] ? UPD_Format(base, sizeof base, "%.*s\\%s_old(%s)", (int)parentLength, parent,
                                          UpdProduct, UpdVersion)
                             : UPD_Format(base, sizeof base, "%.*s\\%s_old", (int)parentLength, parent, UpdProduct);
    if (!fits) return 0;
    if (PathKind(base) == UPD_PATH_MISSING) return UPD_Format(out, size, "%s", base);
    for (u32 n = 2; n < 10000; n++) {
        if (!UPD_Format(out, size, "%s_%u", base, n)) return 0;
        if (PathKind(out) == UPD_PATH_MISSING) return 1;
    }
    return 0;
}

// The folder that keeps the originals of the run, made when the run first
// needs it: the backup folder of the run (a temporary one when the run
// keeps no backup).
static int EnsureKeepFolder(UPD_Run* run) {
    if (run->KeepMade) return 1;
    if (!ChooseBackupFolder(run->Keep, sizeof run->Keep) || !OS_CreateDirectory(run->Keep)) {
        char folder[UPD_PATH_SIZE];
        FolderForTheBox(run->Keep[0] ? run->Keep : UpdProduct, folder, sizeof folder);
        return CannotCreate(run, folder);
    }
    run->KeepMade = 1;
    OS_AddLinkFreeFolder(run->Keep);
    return 1;
}

// Keeps the original of a file the run is about to change under its name
// in the keep folder, and notes the change.
static UPD_Change* KeepOriginal(UPD_Run* run, u8 kind, const char* path, const char* native, const char* name) {
    char kept[UPD_PATH_SIZE];
    if (!EnsureKeepFolder(run)) return nullptr;
    if (!UPD_Format(kept, sizeof kept, "%s\\%s", run->Keep, name) || !MakeFoldersOf(run->Keep, name) ||
        PathKind(kept) != UPD_PATH_MISSING || !OS_LinkOrCopyFile(path, kept)) {
        CannotCreate(run, name);
        return nullptr;
    }
    // The kept bytes are what a file put back after a failure is checked against.
    u64 size = 0, sum = 0;
    if (!FileSum(kept, &size, &sum)) {
        OS_DeleteFile(kept);
        CannotCreate(run, name);
        return nullptr;
    }
    UPD_Change* c = AddChange(run, kind, native, name);
    if (!c) {
        OS_DeleteFile(kept);
        SetFailure(run, TextNoMemory, "");
        return nullptr;
    }
    c->Size = size;
    c->Sum = sum;
    return c;
}

// A new file (its name relative to the install folder) goes into the install
// log of the install folder, else of the first folder on the name's way
// that has one.  Before its first change in a run the log's original is
// kept and the log becomes a copy of its own (so a second name of it is
// never written through); the count and the name are then written in place.
// Returns 1 when recorded, 0 when there is no log, -1 when a log is there
// but cannot be written.
static int RecordInstallLog(UPD_Run* run, const char* name) {
    char logName[UPD_PATH_SIZE] = "install.log", logPath[UPD_PATH_SIZE];
    if (!UPD_Format(logPath, sizeof logPath, "%s\\%s", UpdInstallPath, logName)) return -1;
    int kind = PathKind(logPath);
    for (u32 i = 0; kind == UPD_PATH_MISSING && name[i]; i++) {
        if (OS_IsLeadByte((u8)name[i]) && name[i + 1]) {
            i++;
            continue;
        }
        if (name[i] != '\\') continue;
        if (!UPD_Format(logName, sizeof logName, "%.*s\\install.log", (int)i, name) ||
            !UPD_Format(logPath, sizeof logPath, "%s\\%s", UpdInstallPath, logName))
            return -1;
        kind = PathKind(logPath);
    }
    if (kind == UPD_PATH_MISSING) return 0;
    char native[UPD_PATH_SIZE], kept[UPD_PATH_SIZE];
    if (kind != UPD_PATH_FILE || !OS_NativePath(logPath, native, sizeof native)) return -1;
    if (!FindChange(run, native)) {
        // Logs and files the run wrote itself are its own already.
        if (!KeepOriginal(run, UPD_CHANGE_LOG, logPath, native, logName) ||
            !UPD_Format(kept, sizeof kept, "%s\\%s", run->Keep, logName) || !OS_CopyFile(kept, logPath, 0))
            return -1;
    }
    OS_HFILE log = OS_CreateFile(logPath, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    if (!log) return -1;
    // A log too short to hold its count counts 0; a full count stays full.
    u8 raw[4] = {0, 0, 0, 0};
    u32 got = 0;
    u32 count = OS_ReadFile(log, raw, 4, &got) && got == 4 ? Le32(raw) : 0;
    if (count != 0xFFFFFFFFu) count++;
    u8 out[4] = {(u8)count, (u8)(count >> 8), (u8)(count >> 16), (u8)(count >> 24)};
    int ok = OS_SetFilePointer(log, 0, FILE_BEGIN) == 0 && WriteExact(log, out, 4) &&
             OS_SetFilePointer(log, 0, FILE_END) != OS_INVALID_SET_FILE_POINTER &&
             WriteExact(log, name, (u32)strlen(name) + 1) && OS_FlushFileBuffers(log);
    OS_CloseFile(log);
    return ok ? 1 : -1;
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

// Writes one entry; the package file stands at its name.  Returns 1 to go
// on with the next entry, 0 when the run stops (*done set when the entries
// ended, else run->Failure says why).
static int WriteEntry(UPD_Run* run, int* done) {
    char raw[UPD_FIELD_SIZE], name[UPD_FIELD_SIZE], target[UPD_PATH_SIZE], native[UPD_PATH_SIZE];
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
        !ReadExact(UpdPackageFile, sizeBytes, 4))
        return CannotCreate(run, raw);
    u32 size = Le32(sizeBytes);

    // A link, a folder or anything that cannot be looked at is never written.
    int kind = PathKind(target);
    if ((kind != UPD_PATH_MISSING && kind != UPD_PATH_FILE) || !OS_NativePath(target, native, sizeof native))
        return CannotCreate(run, name);
    UPD_Change* earlier = FindChange(run, native);
    if (kind == UPD_PATH_FILE) {
        // The original is kept once: a second entry of the same name, or the
        // log this run appended to, already has its original kept.
        if (!earlier && !KeepOriginal(run, UPD_CHANGE_REPLACED, target, native, name)) return 0;
        if (earlier && earlier->Kind == UPD_CHANGE_LOG) earlier->Kind = UPD_CHANGE_REPLACED;
    }

    // The data goes into a file of its own beside the target, which replaces
    // the target only when it is whole.
    char tmp[UPD_PATH_SIZE];
    OS_HFILE out = OS_CreateTempFile(target, tmp, sizeof tmp);
    if (!out) return CannotCreate(run, name);
    if (kind == UPD_PATH_MISSING && !earlier && !AddChange(run, UPD_CHANGE_CREATED, native, name)) {
        OS_CloseFile(out);
        OS_DeleteFile(tmp);
        SetFailure(run, TextNoMemory, "");
        return 0;
    }
    if (size && !run->Buffer) run->Buffer = (u8*)OS_VirtualAlloc(UPD_CHUNK);
    if (size && !run->Buffer) {
        OS_CloseFile(out);
        OS_DeleteFile(tmp);
        SetFailure(run, TextNoMemory, "");
        return 0;
    }
    int ok = 1;
    for (u32 left = size; ok && left;) {
        u32 n = left < UPD_CHUNK ? left : UPD_CHUNK;
        ok = ReadExact(UpdPackageFile, run->Buffer, n) && WriteExact(out, run->Buffer, n);
        left -= n;
        PumpWhileRunning();
    }
    if (!OS_FlushFileBuffers(out)) ok = 0;
    OS_CloseFile(out);
    if (!ok || !OS_MoveFile(tmp, target, 1)) {
        OS_DeleteFile(tmp);
        return CannotCreate(run, name);
    }
    if (kind == UPD_PATH_MISSING && RecordInstallLog(run, name) < 0) return CannotCreate(run, name);
    OS_Sleep(1);
    PumpWhileRunning();
    return 1;
}

// The install folder's saves move into the keep folder (a rename, else file
// by file), and an empty SAV folder takes their place.
static int MoveSaves(UPD_Run* run) {
    char installSav[UPD_PATH_SIZE], keptSav[UPD_PATH_SIZE];
    if (!EnsureKeepFolder(run)) return 0;
    if (!UPD_Format(installSav, sizeof installSav, "%s\\SAV", UpdInstallPath) ||
        !UPD_Format(keptSav, sizeof keptSav, "%s\\SAV", run->Keep))
        return CannotCreate(run, "SAV");
    run->SavesMoved = 1;
    if (!OS_MoveFile(installSav, keptSav, 0)) {
        UPD_CopyTree(installSav, keptSav, "", 0);
        if (PathKind(installSav) != UPD_PATH_MISSING) return CannotCreate(run, "SAV");
    }
    OS_CreateDirectory(installSav);
    if (PathKind(installSav) != UPD_PATH_FOLDER) return CannotCreate(run, "SAV");
    return 1;
}

// Undoes every change of a failed run, the last first, and checks each file
// put back against its kept original.  Returns 1 when the install folder is
// as it was before the run.
static int PutBack(UPD_Run* run) {
    int ok = 1;
    for (u32 i = run->Count; i-- > 0;) {
        const UPD_Change* c = &run->Changes[i];
        char target[UPD_PATH_SIZE], kept[UPD_PATH_SIZE];
        if (!UPD_Format(target, sizeof target, "%s\\%s", UpdInstallPath, c->Name) ||
            !UPD_Format(kept, sizeof kept, "%s\\%s", run->Keep, c->Name)) {
            ok = 0;
            continue;
        }
        if (c->Kind == UPD_CHANGE_CREATED) {
            if (PathKind(target) == UPD_PATH_FILE) OS_DeleteFile(target);
            if (PathKind(target) != UPD_PATH_MISSING) ok = 0;
        } else {
            u64 size = 0, sum = 0;
            if (PathKind(kept) == UPD_PATH_FILE && !OS_MoveFile(kept, target, 1)) OS_CopyFile(kept, target, 0);
            if (!FileSum(target, &size, &sum) || size != c->Size || sum != c->Sum) ok = 0;
        }
        PumpWhileRunning();
    }
    if (run->SavesMoved) {
        char installSav[UPD_PATH_SIZE], keptSav[UPD_PATH_SIZE];
        if (UPD_Format(installSav, sizeof installSav, "%s\\SAV", UpdInstallPath) &&
            UPD_Format(keptSav, sizeof keptSav, "%s\\SAV", run->Keep)) {
            if (PathKind(keptSav) == UPD_PATH_FOLDER) {
                OS_RemoveDirectory(installSav);  // the empty one the run made
                if (!OS_MoveFile(keptSav, installSav, 0)) UPD_CopyTree(keptSav, installSav, "", 0);
            }
            if (PathKind(keptSav) != UPD_PATH_MISSING || PathKind(installSav) != UPD_PATH_FOLDER) ok = 0;
        } else {
            ok = 0;
        }
    }
    return ok;
}

// A run that succeeded: the backup folder keeps the replaced files and the
// saves as before; a run without one drops its keep folder.
static void Commit(UPD_Run* run) {
    if (!run->KeepMade) return;
    if (run->State == 0) {
        UPD_DeleteTree(run->Keep, "");
        return;
    }
    for (u32 i = 0; i < run->Count; i++) {
        const UPD_Change* c = &run->Changes[i];
        if (c->Kind != UPD_CHANGE_LOG) continue;
        char kept[UPD_PATH_SIZE];
        if (!UPD_Format(kept, sizeof kept, "%s\\%s", run->Keep, c->Name)) continue;
        OS_DeleteFile(kept);
        i32 sep = LastSeparator(c->Name);
        if (sep > 0 && UPD_Format(kept, sizeof kept, "%s\\%.*s", run->Keep, (int)sep, c->Name))
            OS_RemoveDirectory(kept);  // only when nothing else was kept there
    }
    OS_RemoveDirectory(run->Keep);  // only when the run kept nothing
}

void UPD_InstallRun(OS_HWND dlg) {
    // Never without an install folder (the run button is disabled then).
    if (!UpdInstallPath[0] || !UpdPackageFile || UpdRunning) return;
    static UPD_Run run;
    memset(&run, 0, sizeof run);
    // Below the install folder nothing is reached through a link.
    OS_ClearLinkFreeFolders();
    OS_AddLinkFreeFolder(UpdInstallPath);

    char installSav[UPD_PATH_SIZE];
    int savKind = UPD_Format(installSav, sizeof installSav, "%s\\SAV", UpdInstallPath) ? PathKind(installSav)
                                                                                       : UPD_PATH_REFUSED;
    if (savKind == UPD_PATH_REFUSED) {
        // A linked save folder is neither looked into nor moved.
        CannotCreate(&run, "SAV");
    } else if (savKind == UPD_PATH_FOLDER && HasSaveFiles(UpdInstallPath)) {
        if (UpdSavesBreak) {
            int answer = OS_MessageBox(UpdMainWnd, TextSavesQuestion, UPD_CAPTION, MB_YESNO | MB_ICONINFORMATION);
            if (answer != IDYES) {
                OS_ClearLinkFreeFolders();
                return;  // nothing has changed
            }
            run.State = 1;
        } else {
            run.State = 3;
        }
    }
    UpdRunning = 1;

    // The originals of the files the run replaces are kept until it is done.
    if (!run.Failure[0] && run.State == 1) MoveSaves(&run);

    int done = 0;
    if (!run.Failure[0]) {
        OS_EnableWindow(OS_GetDlgItem(dlg, UPD_IDC_RUN), 0);
        OS_EnableWindow(OS_GetDlgItem(dlg, UPD_IDC_CANCEL), 0);
        OS_SetDlgItemText(dlg, UPD_IDC_TEXT, TextPleaseWait);
        OS_UpdateWindow(UpdMainWnd);
        while (WriteEntry(&run, &done)) {
        }
    }

    char text[sizeof run.Failure + UPD_PATH_SIZE + 256];
    text[0] = 0;
    if (done) {
        Commit(&run);
    } else {
        // Everything goes back as it was; what cannot is left in the keep folder.
        if (PutBack(&run)) {
            if (run.KeepMade) UPD_DeleteTree(run.Keep, "");
            UPD_Format(text, sizeof text, "%s", run.Failure);
        } else {
            char folder[UPD_PATH_SIZE], notRestored[UPD_PATH_SIZE + 256];
            // Without a keep folder nothing was replaced: the originals are where they were.
            FolderForTheBox(run.KeepMade ? run.Keep : UpdInstallPath, folder, sizeof folder);
            UPD_Format(notRestored, sizeof notRestored, TextNotRestored, folder);
            UPD_Format(text, sizeof text, "%s\n%s", run.Failure, notRestored);
        }
    }
    FreeRun(&run);
    OS_ClearLinkFreeFolders();

    OS_SetDlgItemText(dlg, UPD_IDC_TEXT, "");
    OS_UpdateWindow(UpdMainWnd);
    if (done)
        OS_MessageBox(UpdMainWnd, TextDone, UPD_CAPTION, MB_OK | MB_ICONINFORMATION);
    else
        OS_MessageBox(UpdMainWnd, text, UPD_CAPTION, MB_OK | MB_ICONWARNING);
    UpdRunning = 0;
    OS_DestroyWindow(UpdMainWnd);
}
