// The installer's registry keys, its picture and the folder-tree routines.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "updater/upd_main.h"

// These routines keep the installer's registry keys, its picture and its folder trees, and they
// share one formatter for nearly every path they build. A registry holder is initialised, opened
// for a company and then read; a key of 0 makes reads fall back to the caller's default. The
// picture is checked and copied into one heap block that painting later borrows. The tree walks
// call themselves with an unchanged root and a growing relative path, and finish a folder's
// contents before removing the folder.
int UPD_Format(char* out, u32 size, const char* fmt, ...) {
    if (!out || size == 0) return 0;
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(out, size, fmt, ap);
    va_end(ap);
    // vsnprintf returns the length the full text needs, without the terminator. With size 4, "abc"
    // gives 3 and fits, while "abcd" gives 4 and is emptied, so a cut path is never used.
    if (n < 0 || (u32)n >= size) {
        out[0] = 0;
        return 0;
    }
    return 1;
}

// ---- registry ------------------------------------------------------------------------------

void UPD_RegKeyInit(UPD_RegKey* holder) {
    holder->Path[0] = 0;
    holder->Key = 0;
}

void UPD_RegKeyClose(UPD_RegKey* holder) {
    if (holder->Key) OS_RegCloseKey(holder->Key);
    holder->Key = 0;
}

// Overwrites Path but leaves Key as it was. A key that exists but can't be opened with full access
// also counts as absent.
int UPD_RegKeyExists(UPD_RegKey* holder, OS_HKEY root, const char* text) {
    if (!UPD_Format(holder->Path, sizeof holder->Path, "Software\\%s", text)) return 0;
    OS_HKEY key = 0;
    if (OS_RegOpenKeyEx(root, holder->Path, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return 0;
    OS_RegCloseKey(key);
    return 1;
}

OS_HKEY UPD_RegCreateKey(OS_HKEY parent, const char* subkey) {
    OS_HKEY key = 0;
    u32 disposition = 0;
    if (OS_RegCreateKeyEx(parent, subkey, KEY_ALL_ACCESS, &key, &disposition) != ERROR_SUCCESS) return 0;
    return key;
}

int UPD_RegQueryValue(OS_HKEY key, const char* valueName, char* buffer, u32 size) {
    u32 type = REG_NONE, got = size;
    if (OS_RegQueryValueEx(key, valueName, &type, buffer, &got) != ERROR_SUCCESS) return 0;
    // A got of 0 would make the index below wrap, so it is refused along with other value types.
    // The last byte returned is then forced to be the terminator.
    if (type != REG_SZ || got == 0 || got > size) return 0;
    buffer[got - 1] = 0;
    return 1;
}

// Doesn't close a key the holder already has, so call UPD_RegKeyClose first. On failure Key stays
// 0, which UPD_RegReadString accepts.
void UPD_RegOpenCompany(UPD_RegKey* holder, OS_HKEY root, const char* company) {
    holder->Key = 0;
    if (!UPD_Format(holder->Path, sizeof holder->Path, "Software\\%s", company)) return;
    holder->Key = UPD_RegCreateKey(root, holder->Path);
}

void UPD_RegReadString(UPD_RegKey* holder, const char* subkey, const char* valueName, const char* defaultText,
                       char* buffer, u32 size) {
    if (holder->Key) {
        // Opening goes through the create call, so reading a missing subkey also creates it.
        OS_HKEY sub = UPD_RegCreateKey(holder->Key, subkey);
        if (sub) {
            int ok = UPD_RegQueryValue(sub, valueName, buffer, size);
            OS_RegCloseKey(sub);
            if (ok) return;
        }
    }
    // Reached on any failure, and replaces whatever the query left in the buffer. A default that
    // doesn't fit leaves an empty string.
    UPD_Format(buffer, size, "%s", defaultText);
}

// ---- picture ---------------------------------------------------------------------------------

void UPD_PictureLoad(UPD_Picture* holder, const u8* bytes, u32 length) {
    // The old block is freed first, so the holder must be zeroed or loaded before, and bytes must
    // not point into its own picture.
    UPD_PictureFree(holder);
    u32 bitsOffset = 0;
    if (!length || OS_CheckPackedDib(bytes, length, &bitsOffset)) return;  // no picture
    u8* block = (u8*)malloc(length);
    if (!block) return;
    memcpy(block, bytes, length);
    holder->Header = (OS_BITMAPINFOHEADER*)block;
    // Bits points inside the block that Header owns, so only Header is ever freed.
    holder->Bits = block + bitsOffset;
    holder->Size = length;
}

void UPD_PictureFree(UPD_Picture* holder) {
    free(holder->Header);
    holder->Header = nullptr;
    holder->Bits = nullptr;
    holder->Size = 0;
}

void UPD_PicturePaint(OS_HDC dc, const OS_BITMAPINFOHEADER* header, const u8* bits, const OS_RECT* dest,
                      const OS_RECT* source) {
    i32 height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    // The source rectangle counts from the top; the rows from the bottom.
    i32 sy = height - source->bottom;
    OS_StretchDIBits(dc, dest->left, dest->top, dest->right - dest->left, dest->bottom - dest->top, source->left, sy,
                     source->right - source->left, source->bottom - source->top, bits, header, DIB_RGB_COLORS,
                     SRCCOPY);
}

// ---- folder trees -----------------------------------------------------------------------------

int UPD_IsDotEntry(const char* name) {
    return (name[0] == '.' && name[1] == 0) || (name[0] == '.' && name[1] == '.' && name[2] == 0);
}

// With subPath "data", an entry "a.bin" gives rel "data\a.bin", which is joined to both roots.
// Each level holds five UPD_PATH_SIZE buffers, 25,600 bytes of stack, so depth is costly.
int UPD_CopyTree(const char* sourceRoot, const char* destRoot, const char* subPath, int keep) {
    char pattern[UPD_PATH_SIZE], listed[UPD_PATH_SIZE];
    int fits = subPath[0] ? UPD_Format(listed, sizeof listed, "%s\\%s", sourceRoot, subPath)
                          : UPD_Format(listed, sizeof listed, "%s", sourceRoot);
    if (!fits || !UPD_Format(pattern, sizeof pattern, "%s\\*.*", listed)) return 0;
    // A walk never starts in a link: its root must be a folder itself.
    if (OS_GetFileAttributes(listed) != FILE_ATTRIBUTE_DIRECTORY) return 0;
    OS_FIND_DATA fd;
    OS_HFIND find = OS_FindFirstFile(pattern, &fd);
    if (!find) return 0;
    // Only the top call makes destRoot; deeper folders are made just before the walk enters them.
    if (!subPath[0]) OS_CreateDirectory(destRoot);
    do {
        // Following "." or ".." would walk the same folder again or climb out of the root.
        if (UPD_IsDotEntry(fd.name)) continue;
        char rel[UPD_PATH_SIZE], dst[UPD_PATH_SIZE], src[UPD_PATH_SIZE];
        fits = subPath[0] ? UPD_Format(rel, sizeof rel, "%s\\%s", subPath, fd.name)
                          : UPD_Format(rel, sizeof rel, "%s", fd.name);
        // An entry whose path is too long is passed over and stays in the source.
        if (!fits || !UPD_Format(dst, sizeof dst, "%s\\%s", destRoot, rel) ||
            !UPD_Format(src, sizeof src, "%s\\%s", sourceRoot, rel))
            continue;
        if (fd.attributes == FILE_ATTRIBUTE_DIRECTORY) {
            OS_CreateDirectory(dst);
            if (!UPD_CopyTree(sourceRoot, destRoot, rel, keep)) break;
        } else {
            // A move deletes the source only once its copy is made.
            if (OS_CopyFile(src, dst, 0) && !keep) OS_DeleteFile(src);
        }
    } while (OS_FindNextFile(find, &fd));
    OS_FindClose(find);
    // Anything that could not be moved keeps its folder in place.
    if (!keep) OS_RemoveDirectory(listed);
    return 1;
}

// Same walk as UPD_CopyTree, deleting children first because a folder can only be removed once
// empty.
int UPD_DeleteTree(const char* root, const char* subPath) {
    char pattern[UPD_PATH_SIZE], listed[UPD_PATH_SIZE];
    int fits = subPath[0] ? UPD_Format(listed, sizeof listed, "%s\\%s", root, subPath)
                          : UPD_Format(listed, sizeof listed, "%s", root);
    if (!fits || !UPD_Format(pattern, sizeof pattern, "%s\\*.*", listed)) return 0;
    if (OS_GetFileAttributes(listed) != FILE_ATTRIBUTE_DIRECTORY) return 0;
    OS_FIND_DATA fd;
    OS_HFIND find = OS_FindFirstFile(pattern, &fd);
    if (!find) return 0;
    do {
        if (UPD_IsDotEntry(fd.name)) continue;
        char rel[UPD_PATH_SIZE], path[UPD_PATH_SIZE];
        fits = subPath[0] ? UPD_Format(rel, sizeof rel, "%s\\%s", subPath, fd.name)
                          : UPD_Format(rel, sizeof rel, "%s", fd.name);
        if (!fits || !UPD_Format(path, sizeof path, "%s\\%s", root, rel)) continue;
        if (fd.attributes == FILE_ATTRIBUTE_DIRECTORY) {
            if (!UPD_DeleteTree(root, rel)) break;
        } else {
            OS_DeleteFile(path);  // a link goes, never what it points at
        }
    } while (OS_FindNextFile(find, &fd));
    // The search is closed before the removal, since an open listing can keep the folder in use.
    OS_FindClose(find);
    OS_RemoveDirectory(listed);
    return 1;
}
