// Buffered RIFF reading over the layer's files (or over bytes in memory).
#include "platform/os_mmio.h"

#include <cstring>
#include <new>

#include "platform/common/os_internal.h"
#include "platform/os_file.h"

// Serves RIFF chunk walking and plain byte reads from one fixed buffer per handle, filled from an
// open file or from memory the caller keeps. The current position is never stored: it is BufStart
// + Pos, so refills, seeks and pointer moves all work by changing those two. Descend reads chunk
// headers and hops over siblings that don't match, and Ascend jumps past a chunk. GetInfo, SetInfo
// and Advance let a caller consume the buffer through raw pointers instead. A handle has no lock
// of its own.
#define MMIO_BUFFER_BYTES 8192u

// Pos <= BufLen <= MMIO_BUFFER_BYTES holds between calls. Pos == BufLen means nothing is left in
// the buffer, and the next read refills it.
struct OS_MmioRec {
    OS_HFILE File;
    // Borrowed, neither copied nor freed here, so it must outlive the handle.
    const u8* Memory;
    u64 Size;        // bytes of the file
    u64 BufStart;    // file offset of Buf[0]
    u32 BufLen;      // bytes in Buf
    u32 Pos;         // next byte in Buf
    u8 Buf[MMIO_BUFFER_BYTES];
};

namespace {

u64 Position(const OS_MmioRec* h) { return h->BufStart + h->Pos; }

// Reads the buffer again from file offset at; an empty buffer at the end.
bool Fill(OS_MmioRec* h, u64 at) {
    // Set before anything can fail: after a failed read the handle still stands at this offset
    // with an empty buffer.
    h->BufStart = at;
    h->Pos = 0;
    h->BufLen = 0;
    // The end counts as success, so callers tell it from a failed read by BufLen == 0.
    if (at >= h->Size) return true;
    u64 n = h->Size - at;
    if (n > MMIO_BUFFER_BYTES) n = MMIO_BUFFER_BYTES;
    if (h->Memory) {
        memcpy(h->Buf, h->Memory + at, (size_t)n);
        h->BufLen = (u32)n;
        return true;
    }
    // The file pointer is set on every refill, so nothing depends on where the last read left it.
    if (OS_SetFilePointer(h->File, (i32)at, FILE_BEGIN) != (u32)at) return false;
    u32 done = 0;
    if (!OS_ReadFile(h->File, h->Buf, (u32)n, &done)) return false;
    h->BufLen = done;
    return true;
}

bool SeekTo(OS_MmioRec* h, u64 at) {
    if (at > 0x7FFFFFFFu) return false;
    // The upper bound is inclusive. With 8192 bytes buffered from offset 0, a seek to 8192 sets
    // Pos to 8192 and the next read fills from there.
    if (at >= h->BufStart && at <= h->BufStart + h->BufLen) {
        h->Pos = (u32)(at - h->BufStart);
        return true;
    }
    // Read lazily from there.
    h->BufStart = at;
    // A position past the end is accepted here; the next Fill then yields an empty buffer.
    h->BufLen = 0;
    h->Pos = 0;
    return true;
}

// Reads exactly n bytes; false at the end of the file or on failure.
bool ReadExact(OS_MmioRec* h, void* out, u32 n) {
    u8* d = (u8*)out;
    while (n) {
        // A read may straddle refills: 8 bytes at offset 8188 take 4 from the first buffer, then 4
        // from the one filled at 8192.
        if (h->Pos >= h->BufLen) {
            if (!Fill(h, Position(h)) || h->BufLen == 0) return false;
        }
        u32 k = h->BufLen - h->Pos;
        if (k > n) k = n;
        memcpy(d, h->Buf + h->Pos, k);
        h->Pos += k;
        d += k;
        n -= k;
    }
    return true;
}

u32 Le32(const u8* p) { return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24; }

// The chunk header at the current position.
bool ReadHeader(OS_MmioRec* h, OS_MMCKINFO* ck) {
    u8 b[8];
    if (!ReadExact(h, b, 8)) return false;
    ck->ckid = Le32(b);
    ck->cksize = Le32(b + 4);
    ck->fccType = 0;
    ck->dwFlags = 0;
    // Taken before the form type is read, because cksize counts those four bytes. For a RIFF chunk
    // at offset 0 this is 8, while reading goes on at 12, where the first child starts.
    ck->dwDataOffset = (u32)Position(h);
    if (ck->ckid == FOURCC_RIFF || ck->ckid == FOURCC_LIST) {
        u8 t[4];
        if (!ReadExact(h, t, 4)) return false;
        ck->fccType = Le32(t);
    }
    return true;
}

OS_MmioRec* NewRec(OS_HFILE file, const u8* memory, u64 size) {
    OS_MmioRec* h = new (std::nothrow) OS_MmioRec;
    if (!h) return nullptr;
    h->File = file;
    h->Memory = memory;
    h->Size = size;
    h->BufStart = 0;
    h->BufLen = 0;
    h->Pos = 0;
    return h;
}

}  // namespace

OS_HMMIO OS_mmioOpen(const char* path) {
    OS_HFILE f = OS_CreateFile(path, GENERIC_READ, OPEN_EXISTING);
    if (!f) return nullptr;
    u32 size = OS_GetFileSize(f);
    if (size == 0xFFFFFFFFu) {
        OS_CloseFile(f);
        return nullptr;
    }
    OS_MmioRec* h = NewRec(f, nullptr, size);
    if (!h) {
        OS_CloseFile(f);
        return nullptr;
    }
    OSI_Log("mmioOpen(%s)", path);
    return h;
}

// Null data is accepted with size 0, since Fill returns before it touches Memory.
OS_HMMIO OS_mmioOpenMemory(const u8* data, u32 size) {
    if (!data && size) return nullptr;
    return NewRec(nullptr, data, size);
}

u32 OS_mmioClose(OS_HMMIO h) {
    if (!h) return MMIOERR_INVALIDFILE;
    if (h->File) OS_CloseFile(h->File);
    delete h;
    return OS_MMIO_NOERROR;
}

// On success ck is overwritten and the position is at the chunk's data, or behind the form type
// for RIFF and LIST. On failure the position stays where the search stopped.
u32 OS_mmioDescend(OS_HMMIO h, OS_MMCKINFO* ck, const OS_MMCKINFO* parent, u32 flags) {
    if (!h || !ck) return MMIOERR_INVALIDFILE;
    u64 end = h->Size;
    if (parent) {
        u64 pe = (u64)parent->dwDataOffset + parent->cksize;
        if (pe < end) end = pe;
    }
    // ck is both the request and the result, so the wanted values are saved first. The form type
    // is compared only for FINDRIFF and FINDLIST; flags of 0 take the next chunk whatever it is.
    u32 wantId = ck->ckid, wantType = ck->fccType;
    if (flags & MMIO_FINDRIFF) wantId = FOURCC_RIFF;
    if (flags & MMIO_FINDLIST) wantId = FOURCC_LIST;
    for (;;) {
        u64 at = Position(h);
        if (at + 8 > end) return MMIOERR_CHUNKNOTFOUND;
        OS_MMCKINFO c;
        if (!ReadHeader(h, &c)) return MMIOERR_CHUNKNOTFOUND;
        bool match = flags == 0 || (c.ckid == wantId && (!(flags & (MMIO_FINDRIFF | MMIO_FINDLIST)) || c.fccType == wantType));
        if (match) {
            *ck = c;
            return OS_MMIO_NOERROR;
        }
        // Chunks are padded to even length: data at 20 with size 5 puts the next header at 26.
        u64 next = (u64)c.dwDataOffset + c.cksize + (c.cksize & 1);
        if (next > end || !SeekTo(h, next)) return MMIOERR_CHUNKNOTFOUND;
    }
}

// Works from ck alone, so it doesn't matter how much of the chunk was read.
u32 OS_mmioAscend(OS_HMMIO h, OS_MMCKINFO* ck) {
    if (!h || !ck) return MMIOERR_INVALIDFILE;
    u64 next = (u64)ck->dwDataOffset + ck->cksize + (ck->cksize & 1);
    return SeekTo(h, next) ? OS_MMIO_NOERROR : MMIOERR_CANNOTSEEK;
}

// Returns fewer than n bytes at the end of the file, and -1 if a refill fails, even after some
// bytes were copied.
i32 OS_mmioRead(OS_HMMIO h, void* buf, i32 n) {
    if (!h || n < 0 || (!buf && n)) return -1;
    u8* d = (u8*)buf;
    i32 got = 0;
    while (got < n) {
        if (h->Pos >= h->BufLen) {
            if (!Fill(h, Position(h))) return -1;
            if (h->BufLen == 0) break;
        }
        u32 k = h->BufLen - h->Pos;
        if (k > (u32)(n - got)) k = (u32)(n - got);
        memcpy(d + got, h->Buf + h->Pos, k);
        h->Pos += k;
        got += (i32)k;
    }
    return got;
}

i32 OS_mmioSeek(OS_HMMIO h, i32 offset, int origin) {
    if (!h) return -1;
    i64 base = origin == SEEK_CUR_MMIO ? (i64)Position(h) : 0;
    i64 at = base + offset;
    if (at < 0 || !SeekTo(h, (u64)at)) return -1;
    return (i32)at;
}

// The pointers lead into the handle's own buffer and go stale with the next refill. The handle
// learns what was consumed only through SetInfo or Advance.
u32 OS_mmioGetInfo(OS_HMMIO h, OS_MMIOINFO* info) {
    if (!h || !info) return MMIOERR_INVALIDFILE;
    info->pchNext = h->Buf + h->Pos;
    info->pchEndRead = h->Buf + h->BufLen;
    return OS_MMIO_NOERROR;
}

u32 OS_mmioSetInfo(OS_HMMIO h, const OS_MMIOINFO* info) {
    if (!h || !info) return MMIOERR_INVALIDFILE;
    if (info->pchNext < h->Buf || info->pchNext > h->Buf + h->BufLen) return MMIOERR_INVALIDFILE;
    h->Pos = (u32)(info->pchNext - h->Buf);
    return OS_MMIO_NOERROR;
}

// Takes over the caller's pointer first, so the refill starts at the first unread byte: stopping
// at Buf + 8190 of the first buffer brings those last 2 bytes back at the front. At the end both
// pointers come back equal, without an error.
u32 OS_mmioAdvance(OS_HMMIO h, OS_MMIOINFO* info, u32) {
    if (!h || !info) return MMIOERR_INVALIDFILE;
    if (OS_mmioSetInfo(h, info) != OS_MMIO_NOERROR) return MMIOERR_INVALIDFILE;
    if (!Fill(h, Position(h))) return MMIOERR_CANNOTREAD;
    return OS_mmioGetInfo(h, info);
}
