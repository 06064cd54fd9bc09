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
    int State;          // 0 no saves, 1 saves moved away, 3 saves kept
    int BackupExisted;  // the backup folder was there before the run
    char Backup[UPD_PATH_SIZE];  // the backup folder beside the install folder (states 1 and 3)
    char Keep[UPD_PATH_SIZE];    // the folder that keeps the originals until the run is done
    int KeepIsBackup;            // Keep is the backup folder, which stays; else the run's own folder
    int KeepMade;
    char Saves[UPD_PATH_SIZE];  // the folder whose SAV takes the saves moved away
    int SavesMade;              // the run made Saves only for the saves (a numbered one)
    int SavesMoved;             // saves were moved out of the install folder's SAV
    UPD_Change* Changes;
    u32 Count, Capacity;
    u8* Buffer;      // one chunk of an entry's data
    char Failure[UPD_PATH_SIZE + 256];  // what the box says when the run fails
};

// A run writes the data of an entry this much at a time.
#define UPD_CHUNK (1u << 20)
// The run's own hidden folder inside the install folder: the originals of a
// run without a backup folder are kept there until the run is done.
#define UPD_RUN_FOLDER ".sorvic-run"
// An install log larger than this is not appended to.
#define UPD_LOG_MAX (64u << 20)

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

// Calls fn(i) with the offset of every separator of a relative name ('\'
// only, never a trail byte) until fn returns 0; returns 0 when it did.
template <typename Fn>
static int ForEachSeparator(const char* name, Fn fn) {
    for (u32 i = 0; name[i]; i++) {
        if (OS_IsLeadByte((u8)name[i]) && name[i + 1]) {
            i++;
            continue;
        }
        if (name[i] == '\\' && !fn(i)) return 0;
    }
    return 1;
}

// Makes the folders of a relative name inside a folder that exists.
static int MakeFoldersOf(const char* root, const char* name) {
    return ForEachSeparator(name, [&](u32 i) {
        char folder[UPD_PATH_SIZE];
        if (!UPD_Format(folder, sizeof folder, "%s\\%.*s", root, (int)i, name)) return 0;
        if (PathKind(folder) == UPD_PATH_MISSING) OS_CreateDirectory(folder);
        return PathKind(folder) == UPD_PATH_FOLDER ? 1 : 0;
    });
}

// The keep folder for the box, as the system spells it.
static void FolderForTheBox(const char* folder, char* out, u32 size) {
    char native[UPD_PATH_SIZE];
    if (!OS_NativePath(folder, native, sizeof native) || OS_Utf8ToCp932(native, out, size) < 0)
        UPD_Format(out, size, "%s", folder);
}

// Compares texts with ASCII letters of either case alike (never the second
// byte of a double-byte character).
static u8 FoldAt(const char* s, u32 i, int* trail) {
    u8 c = (u8)s[i];
    if (*trail) {
        *trail = 0;
        return c;
    }
    if (OS_IsLeadByte(c) && s[i + 1]) *trail = 1;
    return c >= 'A' && c <= 'Z' ? (u8)(c | 0x20) : c;
}

static int SameName(const char* a, const char* b) {
    int ta = 0, tb = 0;
    for (u32 i = 0;; i++) {
        u8 x = FoldAt(a, i, &ta), y = FoldAt(b, i, &tb);
        if (x != y) return 0;
        if (!x) return 1;
    }
}

static u32 HashName(const char* s) {
    u32 h = 2166136261u;
    int trail = 0;
    for (u32 i = 0; s[i]; i++) h = (h ^ FoldAt(s, i, &trail)) * 16777619u;
    return h;
}

// ---- leftovers of an earlier run -------------------------------------------------------------

// A set of relative names, compared as SameName does.
struct UPD_NameSet {
    char** Slots;
    u32 Capacity, Count;
};

static int NameSetHas(const UPD_NameSet* set, const char* name) {
    if (!set->Capacity) return 0;
    for (u32 i = HashName(name) & (set->Capacity - 1);; i = (i + 1) & (set->Capacity - 1)) {
        if (!set->Slots[i]) return 0;
        if (SameName(set->Slots[i], name)) return 1;
    }
}

static int NameSetAdd(UPD_NameSet* set, const char* name, u32 length) {
    char* copy = (char*)malloc(length + 1);
    if (!copy) return 0;
    memcpy(copy, name, length);
    copy[length] = 0;
    if (NameSetHas(set, copy)) {
        free(copy);
        return 1;
    }
    if ((set->Count + 1) * 2 > set->Capacity) {
        u32 capacity = set->Capacity ? set->Capacity * 2 : 64;
        char** slots = (char**)calloc(capacity, sizeof *slots);
        if (!slots) {
            free(copy);
            return 0;
        }
        for (u32 i = 0; i < set->Capacity; i++) {
            if (!set->Slots[i]) continue;
            u32 j = HashName(set->Slots[i]) & (capacity - 1);
            while (slots[j]) j = (j + 1) & (capacity - 1);
            slots[j] = set->Slots[i];
        }
        free(set->Slots);
        set->Slots = slots;
        set->Capacity = capacity;
    }
    u32 j = HashName(copy) & (set->Capacity - 1);
    while (set->Slots[j]) j = (j + 1) & (set->Capacity - 1);
    set->Slots[j] = copy;
    set->Count++;
    return 1;
}

static void NameSetFree(UPD_NameSet* set) {
    for (u32 i = 0; i < set->Capacity; i++) free(set->Slots[i]);
    free(set->Slots);
    set->Slots = nullptr;
    set->Capacity = set->Count = 0;
}

// The package's names, and every folder on their way (the install folder
// itself as the empty name).
struct UPD_Leftovers {
    UPD_NameSet Names, Folders;
    int Ok;
};

static void CollectName(void* context, const char* name, u32, u64) {
    UPD_Leftovers* l = (UPD_Leftovers*)context;
    if (!NameSetAdd(&l->Names, name, (u32)strlen(name))) l->Ok = 0;
    ForEachSeparator(name, [&](u32 i) {
        if (!NameSetAdd(&l->Folders, name, i)) l->Ok = 0;
        return 1;
    });
}

// Removes what an earlier run that was stopped left behind: its own folder in
// the install folder, and the temporary files beside the package's entries
// and beside the install logs on their way.  The package file stays where it
// stands.
static void RemoveLeftovers(void) {
    char path[UPD_PATH_SIZE];
    if (UPD_Format(path, sizeof path, "%s\\%s", UpdInstallPath, UPD_RUN_FOLDER)) {
        int kind = PathKind(path);
        if (kind == UPD_PATH_FOLDER) UPD_DeleteTree(path, "");
        if (kind == UPD_PATH_FILE) OS_DeleteFile(path);
    }

    u32 at = OS_SetFilePointer(UpdPackageFile, 0, FILE_CURRENT);
    if (at == OS_INVALID_SET_FILE_POINTER) return;
    static UPD_PackageInfo info;
    UPD_Leftovers l;
    memset(&l, 0, sizeof l);
    l.Ok = NameSetAdd(&l.Folders, "", 0);
    int checked = UPD_CheckPackage(UpdPackageFile, &info, CollectName, &l);
    OS_SetFilePointer(UpdPackageFile, (i32)at, FILE_BEGIN);
    for (u32 s = 0; checked && l.Ok && s < l.Folders.Capacity; s++) {
        const char* folder = l.Folders.Slots[s];
        if (!folder) continue;
        char pattern[UPD_PATH_SIZE];
        int fits = folder[0] ? UPD_Format(pattern, sizeof pattern, "%s\\%s\\*.*", UpdInstallPath, folder)
                             : UPD_Format(pattern, sizeof pattern, "%s\\*.*", UpdInstallPath);
        if (!fits) continue;
        OS_FIND_DATA fd;
        OS_HFIND find = OS_FindFirstFile(pattern, &fd);
        if (!find) continue;
        do {
            u32 stem = fd.attributes == FILE_ATTRIBUTE_DIRECTORY ? 0 : OS_TempFileStem(fd.name);
            if (!stem) continue;
            char rel[UPD_PATH_SIZE], base[UPD_FIELD_SIZE];
            memcpy(base, fd.name, stem);
            base[stem] = 0;
            fits = folder[0] ? UPD_Format(rel, sizeof rel, "%s\\%s", folder, base)
                             : UPD_Format(rel, sizeof rel, "%s", base);
            if (!fits || !(NameSetHas(&l.Names, rel) || SameName(base, "install.log"))) continue;
            fits = folder[0] ? UPD_Format(path, sizeof path, "%s\\%s\\%s", UpdInstallPath, folder, fd.name)
                             : UPD_Format(path, sizeof path, "%s\\%s", UpdInstallPath, fd.name);
            if (fits) OS_DeleteFile(path);
        } while (OS_FindNextFile(find, &fd));
        OS_FindClose(find);
        PumpWhileRunning();
    }
    NameSetFree(&l.Names);
    NameSetFree(&l.Folders);
}

// ---- the folders of the run ---------------------------------------------------------------------

// The backup folder beside the install folder: "%s\%s_old(%s)" (or
// "%s\%s_old" without a version).  An install folder without a parent
// folder in its path lies in the current folder.
static int BackupFolderName(char* out, u32 size) {
    i32 sep = LastSeparator(UpdInstallPath);
    const char* parent = sep >= 0 ? UpdInstallPath : ".";
    i32 parentLength = sep >= 0 ? sep : 1;
    return UpdVersion[0]
               ? UPD_Format(out, size, "%.*s\\%s_old(%s)", (int)parentLength, parent, UpdProduct, UpdVersion)
               : UPD_Format(out, size, "%.*s\\%s_old", (int)parentLength, parent, UpdProduct);
}

// Makes a folder the run needs; the box names it when it cannot be made.
static int MakeRunFolder(UPD_Run* run, const char* folder) {
    if (OS_CreateDirectory(folder)) return 1;
    char shown[UPD_PATH_SIZE];
    FolderForTheBox(folder, shown, sizeof shown);
    return CannotCreate(run, shown);
}

// The folder that keeps the originals of the run, made when the run first
// needs it.
static int EnsureKeepFolder(UPD_Run* run) {
    if (run->KeepMade) return 1;
    if (!MakeRunFolder(run, run->Keep)) return 0;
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

// ---- the install log ------------------------------------------------------------------------------

// The log with one more name: its count, its names and the new one.
static int WriteLogCopy(const char* logPath, const char* name) {
    OS_HFILE log = OS_CreateFile(logPath, GENERIC_READ, OPEN_EXISTING);
    if (!log) return 0;
    u32 size = OS_GetFileSize(log);
    u32 nameBytes = (u32)strlen(name) + 1;
    u8* bytes = size <= UPD_LOG_MAX ? (u8*)malloc((size < 4 ? 4 : size) + nameBytes) : nullptr;
    int ok = bytes && ReadExact(log, bytes, size);
    OS_CloseFile(log);
    if (!ok) {
        free(bytes);
        return 0;
    }
    // A log too short to hold its count counts 0; a full count stays full.
    u32 count = size >= 4 ? Le32(bytes) : 0;
    if (count != 0xFFFFFFFFu) count++;
    u32 length = size < 4 ? 4 : size;
    bytes[0] = (u8)count, bytes[1] = (u8)(count >> 8), bytes[2] = (u8)(count >> 16), bytes[3] = (u8)(count >> 24);
    memcpy(bytes + length, name, nameBytes);
    length += nameBytes;
    // The new log replaces the old one whole, so a log is always its count
    // and as many names.
    char tmp[UPD_PATH_SIZE];
    OS_HFILE out = OS_CreateTempFile(logPath, tmp, sizeof tmp);
    ok = out && WriteExact(out, bytes, length) && OS_FlushFileBuffers(out);
    if (out) OS_CloseFile(out);
    free(bytes);
    if (ok && OS_MoveFile(tmp, logPath, 1)) return 1;
    if (out) OS_DeleteFile(tmp);
    return 0;
}

// A new file (its name relative to the install folder) goes into the install
// log of the install folder, else of the first folder on the name's way
// that has one.  Before its first change in a run the log's original is
// kept.  A log that is missing or cannot be written records nothing: the log
// is a record, and the run goes on without it.
static void RecordInstallLog(UPD_Run* run, const char* name) {
    char logName[UPD_PATH_SIZE] = "install.log", logPath[UPD_PATH_SIZE];
    if (!UPD_Format(logPath, sizeof logPath, "%s\\%s", UpdInstallPath, logName)) return;
    int kind = PathKind(logPath);
    ForEachSeparator(name, [&](u32 i) {
        if (kind != UPD_PATH_MISSING) return 0;
        if (!UPD_Format(logName, sizeof logName, "%.*s\\install.log", (int)i, name) ||
            !UPD_Format(logPath, sizeof logPath, "%s\\%s", UpdInstallPath, logName))
            kind = UPD_PATH_REFUSED;
        else
            kind = PathKind(logPath);
        return 1;
    });
    char native[UPD_PATH_SIZE];
    if (kind != UPD_PATH_FILE || !OS_NativePath(logPath, native, sizeof native)) return;
    // Logs and files the run wrote itself are its own already.
    if (!FindChange(run, native) && !KeepOriginal(run, UPD_CHANGE_LOG, logPath, native, logName)) {
        run->Failure[0] = 0;  // not the run's failure: only this name goes unrecorded
        return;
    }
    WriteLogCopy(logPath, name);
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

    // The run's own folder is no place for the package's files.
    u32 first = (u32)strlen(name);
    ForEachSeparator(name, [&](u32 i) {
        first = i;
        return 0;
    });
    char top[UPD_FIELD_SIZE];
    UPD_Format(top, sizeof top, "%.*s", (int)first, name);
    if (SameName(top, UPD_RUN_FOLDER)) return CannotCreate(run, name);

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
    if (!ok) {
        OS_DeleteFile(tmp);
        return CannotCreate(run, name);
    }
    // A new file is logged before it is in place: a run stopped in between
    // leaves a name that the next run writes again, never a file no log names.
    if (kind == UPD_PATH_MISSING) RecordInstallLog(run, name);
    if (!OS_MoveFile(tmp, target, 1)) {
        OS_DeleteFile(tmp);
        return CannotCreate(run, name);
    }
    OS_Sleep(1);
    PumpWhileRunning();
    return 1;
}

// Moves everything in the folder `from` into the folder `to` (made when
// missing), entry by entry, so that `from` itself stays in place.  Returns 1
// when `from` is left empty.
static int MoveContents(const char* from, const char* to) {
    char pattern[UPD_PATH_SIZE];
    if (PathKind(to) == UPD_PATH_MISSING) OS_CreateDirectory(to);
    if (PathKind(from) != UPD_PATH_FOLDER || PathKind(to) != UPD_PATH_FOLDER ||
        !UPD_Format(pattern, sizeof pattern, "%s\\*.*", from))
        return 0;
    for (int pass = 0; pass < 2; pass++) {
        // The second pass only looks whether anything stayed.
        OS_FIND_DATA fd;
        OS_HFIND find = OS_FindFirstFile(pattern, &fd);
        if (!find) return 0;
        int left = 0;
        do {
            if (UPD_IsDotEntry(fd.name)) continue;
            char src[UPD_PATH_SIZE], dst[UPD_PATH_SIZE];
            left = 1;
            if (pass || !UPD_Format(src, sizeof src, "%s\\%s", from, fd.name) ||
                !UPD_Format(dst, sizeof dst, "%s\\%s", to, fd.name) || OS_MoveFile(src, dst, 0))
                continue;
            // Another file system: copied, and the source goes once its copy is made.
            if (fd.attributes == FILE_ATTRIBUTE_DIRECTORY) {
                OS_CreateDirectory(dst);
                UPD_CopyTree(from, to, fd.name, 0);
            } else if (OS_CopyFile(src, dst, 1)) {
                OS_DeleteFile(src);
            }
            PumpWhileRunning();
        } while (OS_FindNextFile(find, &fd));
        OS_FindClose(find);
        if (pass && !left) return 1;
    }
    return 0;
}

// The install folder's saves move into the SAV folder of the backup folder,
// or of a numbered folder beside it when the backup folder was there before
// the run.  The install folder's SAV stays in place throughout, emptied.
static int MoveSaves(UPD_Run* run) {
    if (!run->BackupExisted) {
        if (!EnsureKeepFolder(run)) return 0;
        UPD_Format(run->Saves, sizeof run->Saves, "%s", run->Backup);
    } else {
        int found = 0;
        for (u32 n = 2; !found && n < 10000; n++)
            found = UPD_Format(run->Saves, sizeof run->Saves, "%s_%u", run->Backup, n) &&
                    PathKind(run->Saves) == UPD_PATH_MISSING;
        if (!found) return CannotCreate(run, "SAV");
        if (!MakeRunFolder(run, run->Saves)) return 0;
        run->SavesMade = 1;
        OS_AddLinkFreeFolder(run->Saves);
    }
    char installSav[UPD_PATH_SIZE], keptSav[UPD_PATH_SIZE];
    if (!UPD_Format(installSav, sizeof installSav, "%s\\SAV", UpdInstallPath) ||
        !UPD_Format(keptSav, sizeof keptSav, "%s\\SAV", run->Saves))
        return CannotCreate(run, "SAV");
    run->SavesMoved = 1;
    return MoveContents(installSav, keptSav) ? 1 : CannotCreate(run, "SAV");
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
            UPD_Format(keptSav, sizeof keptSav, "%s\\SAV", run->Saves)) {
            if (PathKind(keptSav) == UPD_PATH_FOLDER && MoveContents(keptSav, installSav)) OS_RemoveDirectory(keptSav);
            if (PathKind(keptSav) != UPD_PATH_MISSING || PathKind(installSav) != UPD_PATH_FOLDER) ok = 0;
        } else {
            ok = 0;
        }
    }
    if (run->SavesMade && ok) OS_RemoveDirectory(run->Saves);
    return ok;
}

// A run that succeeded: the backup folder keeps the replaced files and the
// saves as before; the run's own folder goes.
static void Commit(UPD_Run* run) {
    if (!run->KeepMade) return;
    if (!run->KeepIsBackup) {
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

    // The originals of the files the run replaces are kept until it is done:
    // in the backup folder where the run makes one, else in the run's own
    // folder inside the install folder, which needs nothing of its parent.
    if (run.State && !BackupFolderName(run.Backup, sizeof run.Backup)) CannotCreate(&run, UpdProduct);
    run.BackupExisted = run.State && PathKind(run.Backup) != UPD_PATH_MISSING;
    run.KeepIsBackup = run.State && !run.BackupExisted;
    if (run.KeepIsBackup)
        UPD_Format(run.Keep, sizeof run.Keep, "%s", run.Backup);
    else if (!UPD_Format(run.Keep, sizeof run.Keep, "%s\\%s", UpdInstallPath, UPD_RUN_FOLDER))
        CannotCreate(&run, UPD_RUN_FOLDER);

    if (!run.Failure[0]) RemoveLeftovers();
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
        // The game cannot save without its SAV folder (one an earlier,
        // stopped run left missing comes back).
        if (savKind == UPD_PATH_MISSING) OS_CreateDirectory(installSav);
    } else {
        // Everything goes back as it was; what cannot is left in the keep folder.
        if (PutBack(&run)) {
            if (run.KeepMade) UPD_DeleteTree(run.Keep, "");
            UPD_Format(text, sizeof text, "%s", run.Failure);
        } else {
            char folder[UPD_PATH_SIZE], notRestored[UPD_PATH_SIZE + 256];
            // Without a keep folder nothing was replaced: the originals are where they were.
            const char* holder = run.KeepMade ? run.Keep : run.SavesMade ? run.Saves : UpdInstallPath;
            FolderForTheBox(holder, folder, sizeof folder);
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
