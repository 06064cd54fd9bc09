// Files and folders by CP932 path.
//
// Paths come in the form the system builds them: folders end in '\', names
// come from scripts and game files.  The layer turns each real '\' into '/'
// (never the second byte of a double-byte character), converts the name to
// UTF-8 and, when a component does not exist with its exact spelling, takes
// the first entry of its folder that matches it without regard to case.
// A path whose CP932 bytes cannot be converted fails like a missing file.
#pragma once

#include "platform/os_types.h"

typedef struct OS_FileRec* OS_HFILE;  // null means "could not be opened"

// Access rights (may be ORed).
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
// Creation dispositions.
#define CREATE_NEW 1u         // fail when the file exists
#define CREATE_ALWAYS 2u      // create or truncate
#define OPEN_EXISTING 3u      // fail when the file is missing
#define OPEN_ALWAYS 4u        // open, or create empty
#define TRUNCATE_EXISTING 5u  // open an existing file and truncate it

OS_HFILE OS_CreateFile(const char* path, u32 access, u32 disposition);
// Reads up to n bytes; *done gets the count read.  Returns 1 unless an I/O
// error happened (a read at the end of the file gives 1 with *done = 0).
int OS_ReadFile(OS_HFILE f, void* buf, u32 n, u32* done);
int OS_WriteFile(OS_HFILE f, const void* buf, u32 n, u32* done);
#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u
#define OS_INVALID_SET_FILE_POINTER 0xFFFFFFFFu
// Returns the new position, or OS_INVALID_SET_FILE_POINTER.
u32 OS_SetFilePointer(OS_HFILE f, i32 distance, u32 method);
// Size in bytes, or 0xFFFFFFFF on failure.
u32 OS_GetFileSize(OS_HFILE f);
int OS_FlushFileBuffers(OS_HFILE f);
void OS_CloseFile(OS_HFILE f);

// Whole-file helper for the common case: fills *size with the file's length
// and returns 1 when the file exists and is a regular file.
int OS_QueryFileSize(const char* path, u64* size);

// ---- folders and names -----------------------------------------------------
#define FILE_ATTRIBUTE_READONLY 0x01u
#define FILE_ATTRIBUTE_HIDDEN 0x02u
#define FILE_ATTRIBUTE_DIRECTORY 0x10u
#define FILE_ATTRIBUTE_ARCHIVE 0x20u
#define FILE_ATTRIBUTE_NORMAL 0x80u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu

// Attributes of an existing entry.  Symbolic links are reported as plain
// files (never followed), so folder walks do not leave their tree.  On
// failure the last error tells a missing entry (ERROR_FILE_NOT_FOUND,
// ERROR_PATH_NOT_FOUND) from a refused one.
u32 OS_GetFileAttributes(const char* path);
int OS_CreateDirectory(const char* path);  // 1 when made (0 when it exists)
int OS_RemoveDirectory(const char* path);  // empty folders only
int OS_DeleteFile(const char* path);       // files and links, not folders
// Copies a regular file (its bytes) through a temporary file renamed over the
// target, so a failed copy leaves the target as it was; 1 on success.
// failIfExists: 0 replaces an existing file (never writing through it).
int OS_CopyFile(const char* from, const char* to, int failIfExists);
// Renames within one file system (files and folders); replaces an existing
// file when replace is 1.
int OS_MoveFile(const char* from, const char* to, int replace);
// Gives the regular file `from` the second name `to`, which must not exist:
// a hard link (the same file, which a rename can put back as it was) where
// the file system allows one, else a copy.  1 on success.
int OS_LinkOrCopyFile(const char* from, const char* to);
// Creates a new empty file beside `path` (in its folder, named after it with
// a random suffix) for reading and writing, exclusively and without
// following links, with the permission bits of `path` when that is a file.
// Its CP932 path goes to out.  Null on failure.  Write it, flush it, close
// it and OS_MoveFile it over `path` to replace that file whole.
OS_HFILE OS_CreateTempFile(const char* path, char* out, u32 outSize);

// ---- folders without links ---------------------------------------------------
// Below a folder named here no path goes through a symbolic link: a path
// whose component below the folder (the last one included) is a link fails
// in every call with ERROR_ACCESS_DENIED, files below it are opened without
// following links.  The folder's own path may hold links.  At most 8
// folders; 1 when the folder was added.
int OS_AddLinkFreeFolder(const char* folder);
void OS_ClearLinkFreeFolders(void);

// Folder listing with a final "*.*" (or "*") pattern component.
struct OS_FIND_DATA {
    u32 attributes;
    u64 size;
    char name[260];  // CP932; entries that cannot be converted are skipped
};
typedef struct OS_FindRec* OS_HFIND;  // null when the folder cannot be listed
OS_HFIND OS_FindFirstFile(const char* pattern, OS_FIND_DATA* data);
int OS_FindNextFile(OS_HFIND h, OS_FIND_DATA* data);
void OS_FindClose(OS_HFIND h);

// The program's own path in CP932: the game folder named on the command line
// (else the current folder), with '\' separators, followed by the given
// program file name ("TALVEK35.EXE").  Returns the length, 0 on failure.
u32 OS_GetModuleFileName(char* buf, u32 size);
// Sets what OS_GetModuleFileName reports (the entry point does this).
// folderUtf8 is a native path; exeName is appended after a separator.
int OS_SetProgramFolder(const char* folderUtf8, const char* exeName);

// A name from a script, a game file or a package that is to be joined to a
// folder: 1 when it is relative, has no drive, no control bytes, is valid
// CP932, and no ".." component climbs above its start.  '\' (a real one, not
// a trail byte) and '/' both separate.
int OS_IsSafeRelativeName(const char* name);

// Converts a CP932 path to the native UTF-8 path the layer would use,
// resolving case.  Returns 1 on success.  For tools and tests.
int OS_NativePath(const char* path, char* out, u32 outSize);
// Writes a whole file at a native (UTF-8) path: into a temporary file of its
// own beside it, made exclusively, written all, synced, and renamed over the
// path when whole; removed on failure, so the path holds the old file or the
// whole new one.  The new file keeps the old one's permission bits; a
// read-only file is not replaced.  1 on success (else errno tells why).  For
// tools and the layer's own files.
int OS_WriteWholeFileNative(const char* nativePath, const void* data, size_t size);
// The same at a CP932 path, the size bytes of data followed by zeros up to
// total bytes.  1 on success.
int OS_WriteWholeFile(const char* path, const void* data, u32 size, u32 total);
// The length of the name that a temporary file of OS_CreateTempFile or of
// the whole-file writers was made for ("<name>.tmp-" and six letters or
// digits); 0 when file is not one.
u32 OS_TempFileStem(const char* file);
// Removes the temporary files that OS_CreateTempFile and the whole-file
// writers leave beside a file when a run stops while writing: in folder,
// every "<name>.tmp-XXXXXX" whose <name> ends in suffix (without regard to
// ASCII case).  Returns the number removed.
u32 OS_DeleteTempFilesIn(const char* folder, const char* suffix);
// A handle on a descriptor the caller opened (it is closed with the handle),
// for tools that open native paths themselves.  nativePath is only a label.
OS_HFILE OS_FileFromDescriptor(int fd, const char* nativePath);
// 1 when two native (UTF-8) names are the same name to the case-insensitive
// lookup of every path: equal but for the case of ASCII letters.
int OS_SameNameAnyCase(const char* a, const char* b);

// ---- text conversion at the edges --------------------------------------------
// CP932 to UTF-8 and back.  Return the length written (without the
// terminator), or -1 when the text cannot be converted or does not fit.
int OS_Cp932ToUtf8(const char* in, char* out, u32 outSize);
int OS_Utf8ToCp932(const char* in, char* out, u32 outSize);
// 1 when b is a CP932 lead byte.
int OS_IsLeadByte(u8 b);
