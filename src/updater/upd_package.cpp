// The update package: the check of the whole package before anything is
// touched, the picture's header and the rule for entry names.
#include <cstdlib>
#include <cstring>

#include "updater/upd_main.h"

// Checks an update package in one forward pass, from UPD_PACKAGE_OFFSET to the last byte of the
// file, and fills a UPD_PackageInfo on the way. A Reader carries the position through small read
// helpers, which report the first problem and its file offset through Fail and return 0. Numbers
// are little-endian and texts are NUL-terminated fields of fixed size. Entry names are reduced to
// a plain relative form before the visitor sees them, and entry data is passed over without being
// read.
static u32 Le32(const u8* p) { return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24); }
static u16 Le16(const u8* p) { return (u16)(p[0] | (p[1] << 8)); }

static int IsSeparator(u8 c) { return c == '\\' || c == '/'; }

// ---- names ---------------------------------------------------------------------------------

int UPD_NormalizeName(const char* name, char* out, u32 outSize) {
    // The result decides whether out may be used: a failure further down can leave a partly built
    // name in it.
    if (!name || !out || outSize == 0 || !OS_IsSafeRelativeName(name)) return 0;
    out[0] = 0;
    u32 len = 0;
    const u8* p = (const u8*)name;
    const u8* comp = p;
    int lastWasFolder = 0;  // the name ends in a separator, "." or ".."
    for (;; p++) {
        if (*p && !IsSeparator(*p)) {
            // In CP932 the second byte of a character can be 0x5C, the backslash, so pairs are
            // stepped over whole. The test of p[1] keeps a lead byte at the very end from carrying
            // p past the terminator.
            if (OS_IsLeadByte(*p) && p[1]) p++;
            continue;
        }
        // n is 0 for a doubled or trailing separator. Such a component adds nothing but still
        // leaves lastWasFolder set, so "a\b\" is refused while "a\\b" becomes "a\b".
        u32 n = (u32)(p - comp);
        lastWasFolder = 1;
        if (n == 1 && comp[0] == '.') {
            // stays where it is
        } else if (n == 2 && comp[0] == '.' && comp[1] == '.') {
            // Back to the separator before the last component kept.
            if (len == 0) return 0;
            // The scan runs forward from the start because a backslash byte found from the end
            // could be half of a character. With "a\b" kept, ".." cuts at 1 and leaves "a"; with
            // only "a" kept, cut stays 0 and nothing is left.
            u32 cut = 0;
            for (u32 i = 0; i < len; i++) {
                if (OS_IsLeadByte((u8)out[i]) && i + 1 < len) {
                    i++;
                    continue;
                }
                if (out[i] == '\\') cut = i;
            }
            len = cut;
            out[len] = 0;
        } else if (n > 0) {
            // Counts the joining separator, the component and the terminator: with 250 bytes kept
            // and outSize 260, a component of 8 bytes just fits and one of 9 does not.
            if (len + (len ? 1 : 0) + n + 1 > outSize) return 0;
            if (len) out[len++] = '\\';
            memcpy(out + len, comp, n);
            len += n;
            out[len] = 0;
            lastWasFolder = 0;
        }
        if (!*p) break;
        comp = p + 1;
    }
    // A name must end in a file's name, not in a folder.
    if (lastWasFolder || len == 0) {
        out[0] = 0;
        return 0;
    }
    return 1;
}

// A word that becomes part of the backup folder's name: one path component.
static int IsFolderWord(const char* text) {
    for (const u8* p = (const u8*)text; *p; p++) {
        if (*p < 0x20 || *p == 0x7F || *p == ':' || IsSeparator(*p)) return 0;
        if (OS_IsLeadByte(*p)) {
            // A lead byte with nothing after it is half a character.
            if (!p[1]) return 0;
            p++;
        }
    }
    // Leaves three UTF-8 bytes for each byte of a field. The converted text is thrown away; only
    // whether the conversion works matters.
    char utf8[UPD_FIELD_SIZE * 3 + 4];
    return OS_Cp932ToUtf8(text, utf8, sizeof utf8) >= 0;
}

// ---- picture ----------------------------------------------------------------------------------

const char* UPD_CheckPicture(const u8* b, u32 size) {
    // A package may come without a picture, so an empty one is no problem. Null means the picture
    // is acceptable; otherwise the result is the problem's text.
    if (size == 0) return nullptr;
    u32 bitsOffset = 0;
    return OS_CheckPackedDib(b, size, &bitsOffset);
}

// ---- the whole package ------------------------------------------------------------------------

namespace {

// pos must stay equal to the real file pointer, and never pass size, because the checks of
// remaining bytes subtract one from the other.
struct Reader {
    OS_HFILE file;
    u64 pos, size;
    UPD_PackageInfo* info;
};

// Returns 0 so that a caller can record the problem and leave in one statement.
int Fail(Reader* r, const char* problem, u64 offset) {
    r->info->Problem = problem;
    r->info->ProblemOffset = offset;
    return 0;
}

// A short read is a failure too, and pos then stays where it was.
int ReadExact(Reader* r, void* buf, u32 n) {
    u32 got = 0;
    if (!OS_ReadFile(r->file, buf, n, &got) || got != n) return 0;
    r->pos += n;
    return 1;
}

// One NUL-terminated field of UPD_FIELD_SIZE bytes.
int ReadField(Reader* r, char* out, const char* endsInside, const char* noTerminator) {
    // Taken before the read, so a problem is reported at the start of the field.
    u64 at = r->pos;
    u8 raw[UPD_FIELD_SIZE];
    if (r->size - r->pos < UPD_FIELD_SIZE || !ReadExact(r, raw, UPD_FIELD_SIZE)) return Fail(r, endsInside, at);
    if (!memchr(raw, 0, UPD_FIELD_SIZE)) return Fail(r, noTerminator, at);
    // Copies the bytes after the terminator as well, so out must hold UPD_FIELD_SIZE bytes.
    memcpy(out, raw, UPD_FIELD_SIZE);
    return 1;
}

int ReadU32(Reader* r, u32* v, const char* problem) {
    u64 at = r->pos;
    u8 raw[4];
    if (r->size - r->pos < 4 || !ReadExact(r, raw, 4)) return Fail(r, problem, at);
    *v = Le32(raw);
    return 1;
}

// Moves forward over n bytes (seeks of at most 1 GiB at a time).
int Skip(Reader* r, u32 n) {
    u32 left = n;
    while (left) {
        // The seek distance is a signed 32-bit number, which a large entry would overflow:
        // 0xC0000000 bytes are passed in three steps of 0x40000000.
        u32 step = left < 0x40000000u ? left : 0x40000000u;
        if (OS_SetFilePointer(r->file, (i32)step, FILE_CURRENT) == OS_INVALID_SET_FILE_POINTER) return 0;
        left -= step;
    }
    r->pos += n;
    return 1;
}

}  // namespace

int UPD_CheckPackage(OS_HFILE file, UPD_PackageInfo* info, UPD_EntryVisitor visit, void* context) {
    memset(info, 0, sizeof *info);
    Reader r = {file, 0, 0, info};
    u32 fileSize = OS_GetFileSize(file);
    if (fileSize == 0xFFFFFFFFu) return Fail(&r, "the update file cannot be read", 0);
    r.size = fileSize;
    if (r.size < UPD_PACKAGE_OFFSET) return Fail(&r, "the update file ends before the package", r.size);
    if (OS_SetFilePointer(file, (i32)UPD_PACKAGE_OFFSET, FILE_BEGIN) != UPD_PACKAGE_OFFSET)
        return Fail(&r, "the update file cannot be read", 0);
    r.pos = UPD_PACKAGE_OFFSET;

    if (!ReadField(&r, info->Title, "the package ends inside the title", "no terminator in the title") ||
        !ReadField(&r, info->Version, "the package ends inside the version", "no terminator in the version"))
        return 0;
    // The field has just been read, so going back 260 bytes gives its start; the number has to
    // agree with UPD_FIELD_SIZE.
    if (!IsFolderWord(info->Version)) return Fail(&r, "the version cannot be part of a folder name", r.pos - 260);

    u64 at = r.pos;
    if (!ReadU32(&r, &info->PictureSize, "the package ends inside the picture size")) return 0;
    // Compared with the bytes that remain, rather than by adding to pos. The offset reported is
    // that of the size field; later picture problems use the start of the picture itself.
    if (info->PictureSize > r.size - r.pos) return Fail(&r, "the picture runs past the end of the file", at);
    // The whole picture is checked: header, masks, colour table and rows.
    // No drawable picture is larger than this.
    at = r.pos;
    if (info->PictureSize > UPD_PICTURE_MAX) return Fail(&r, "the picture is larger than any drawable picture", at);
    // malloc(0) may return null, so at least one byte is asked for and null can only mean that
    // memory ran out.
    u8* picture = (u8*)malloc(info->PictureSize ? info->PictureSize : 1);
    if (!picture) return Fail(&r, "the picture cannot be read", at);
    // With size 0 the read is skipped and UPD_CheckPicture accepts the empty picture.
    const char* problem = info->PictureSize && !ReadExact(&r, picture, info->PictureSize)
                              ? "the picture cannot be read"
                              : UPD_CheckPicture(picture, info->PictureSize);
    if (!problem && info->PictureSize) {
        // Width, height and bit count sit at bytes 4, 8 and 14 of a BITMAPINFOHEADER. They are
        // taken only after the check has passed.
        info->PictureWidth = (i32)Le32(picture + 4);
        info->PictureHeight = (i32)Le32(picture + 8);
        info->PictureBits = Le16(picture + 14);
    }
    free(picture);
    if (problem) return Fail(&r, problem, at);

    if (!ReadField(&r, info->Company, "the package ends inside the company", "no terminator in the company") ||
        !ReadField(&r, info->Product, "the package ends inside the product", "no terminator in the product"))
        return 0;
    if (!IsFolderWord(info->Product)) return Fail(&r, "the product cannot be part of a folder name", r.pos - 260);
    if (!ReadField(&r, info->TextInstalled, "the package ends inside the installed text",
                   "no terminator in the installed text") ||
        !ReadField(&r, info->TextNotInstalled, "the package ends inside the not-installed text",
                   "no terminator in the not-installed text"))
        return 0;
    at = r.pos;
    if (r.size - r.pos < 1 || !ReadExact(&r, &info->SavesBreak, 1))
        return Fail(&r, "the package ends before the save-data flag", at);

    // Entries follow one after another up to exactly the end of the file.
    while (r.pos < r.size) {
        char raw[UPD_FIELD_SIZE], name[UPD_FIELD_SIZE];
        at = r.pos;
        if (!ReadField(&r, raw, "the package ends inside an entry name", "no terminator in an entry name")) return 0;
        if (!UPD_NormalizeName(raw, name, sizeof name))
            return Fail(&r, "an entry name is not a file inside the install folder", at);
        u32 size = 0;
        if (!ReadU32(&r, &size, "the package ends inside an entry size")) return 0;
        // Four bytes back is the start of the size field just read.
        if (size > r.size - r.pos) return Fail(&r, "an entry's data runs past the end of the file", r.pos - 4);
        u64 dataAt = r.pos;
        if (!Skip(&r, size)) return Fail(&r, "an entry's data cannot be read", dataAt);
        info->EntryCount++;
        info->EntryBytes += size;
        // Called while the pass is still running, so a later entry can still fail after earlier
        // ones were visited. name lives only for this call, and a visitor that moves the file
        // pointer must put it back, since the next field is read from there.
        if (visit) visit(context, name, size, dataAt);
    }
    return 1;
}
