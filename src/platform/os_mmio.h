// Buffered reading of RIFF files, as the system once used the multimedia
// library's file calls: open with a buffer of the library's own (8 KB),
// descend into the RIFF chunk or into a named chunk of a parent, ascend out
// of a chunk (past its pad byte), read exact counts, seek, and read straight
// from the library's buffer (get the buffer state, advance it, give it back).
//
// Chunk sizes are trusted only as far as the parent (or the file) reaches: a
// search never looks past its parent's end.  Every call returns
// MMSYSERR_NOERROR (0) or an error code, except reads and seeks, which
// return a count or a position, -1 on failure.
#pragma once

#include "platform/os_types.h"

typedef struct OS_MmioRec* OS_HMMIO;

#define OS_MMIO_NOERROR 0u
#define MMIOERR_CHUNKNOTFOUND 265u
#define MMIOERR_CANNOTREAD 259u
#define MMIOERR_CANNOTSEEK 261u
#define MMIOERR_INVALIDFILE 268u

#define OS_FOURCC(a, b, c, d) ((u32)(u8)(a) | ((u32)(u8)(b) << 8) | ((u32)(u8)(c) << 16) | ((u32)(u8)(d) << 24))
#define FOURCC_RIFF OS_FOURCC('R', 'I', 'F', 'F')
#define FOURCC_LIST OS_FOURCC('L', 'I', 'S', 'T')

// A chunk: its id, the size of its data, the form type (RIFF and LIST),
// the file offset of its data (for RIFF and LIST, of the form type), flags.
struct OS_MMCKINFO {
    u32 ckid;
    u32 cksize;
    u32 fccType;
    u32 dwDataOffset;
    u32 dwFlags;
};

// The library's buffer: bytes from pchNext to pchEndRead are read and not
// yet taken.  After taking bytes the caller moves pchNext and gives the
// state back with OS_mmioSetInfo.
struct OS_MMIOINFO {
    u8* pchNext;
    u8* pchEndRead;
};

#define MMIO_FINDRIFF 0x0020u
#define MMIO_FINDCHUNK 0x0010u
#define MMIO_FINDLIST 0x0040u
#define MMIO_READ 0x0000u
#define SEEK_SET_MMIO 0
#define SEEK_CUR_MMIO 1

// Opens a CP932 path (resolved like every path of the layer) for reading;
// null when it cannot be opened.
OS_HMMIO OS_mmioOpen(const char* path);
// The same over bytes in memory, which the caller keeps while it is open.
OS_HMMIO OS_mmioOpenMemory(const u8* data, u32 size);
u32 OS_mmioClose(OS_HMMIO h);
// flags 0: the chunk at the current position; MMIO_FINDRIFF, MMIO_FINDLIST:
// the first RIFF or LIST chunk of ck->fccType; MMIO_FINDCHUNK: the first
// chunk of id ck->ckid, searched from the current position to the end of
// the parent (or of the file).  The file is then at the chunk's data (for
// RIFF and LIST, after the form type).
u32 OS_mmioDescend(OS_HMMIO h, OS_MMCKINFO* ck, const OS_MMCKINFO* parent, u32 flags);
// Moves past the end of the chunk and its pad byte.
u32 OS_mmioAscend(OS_HMMIO h, OS_MMCKINFO* ck);
// Reads up to n bytes; the count read (less at the end of the file), -1 on failure.
i32 OS_mmioRead(OS_HMMIO h, void* buf, i32 n);
// origin SEEK_SET_MMIO or SEEK_CUR_MMIO; the new position, -1 on failure.
i32 OS_mmioSeek(OS_HMMIO h, i32 offset, int origin);
u32 OS_mmioGetInfo(OS_HMMIO h, OS_MMIOINFO* info);
u32 OS_mmioSetInfo(OS_HMMIO h, const OS_MMIOINFO* info);
// Refills the buffer from the file position that pchNext stands for; at the
// end of the file the buffer is left empty (pchNext == pchEndRead).
u32 OS_mmioAdvance(OS_HMMIO h, OS_MMIOINFO* info, u32 flags);
