// Threads, recursive locks, atomic flags, the millisecond clock and sleep.
#pragma once

#include <atomic>

#include "platform/os_types.h"

// ---- threads ---------------------------------------------------------------
typedef struct OS_ThreadRec* OS_HTHREAD;
typedef u32 (*OS_THREADPROC)(void* parameter);

// Starts the thread at once.  Returns 0 (null) when it cannot be made.
OS_HTHREAD OS_CreateThread(OS_THREADPROC proc, void* parameter, u32* threadId);
#define OS_INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0u
#define WAIT_TIMEOUT 258u
// Waits for the thread to end (OS_INFINITE: no time-out).
u32 OS_WaitForThread(OS_HTHREAD thread, u32 timeoutMs);
// Releases the handle; the thread must have ended (it is joined here).
void OS_CloseThread(OS_HTHREAD thread);
// The calling thread's id (never 0).
u32 OS_GetCurrentThreadId(void);
// Exit code of an ended thread (the value its procedure returned).
u32 OS_GetExitCodeThread(OS_HTHREAD thread);

// ---- critical sections (recursive and fair: first come, first served) -------
struct OS_CRITICAL_SECTION {
    void* impl;  // owned by the layer; null until initialised
};
void OS_InitializeCriticalSection(OS_CRITICAL_SECTION* cs);
void OS_DeleteCriticalSection(OS_CRITICAL_SECTION* cs);
void OS_EnterCriticalSection(OS_CRITICAL_SECTION* cs);
int OS_TryEnterCriticalSection(OS_CRITICAL_SECTION* cs);  // 1 when taken
void OS_LeaveCriticalSection(OS_CRITICAL_SECTION* cs);

// ---- flags that cross threads outside the locks ----------------------------
// A single aligned 32-bit word; plain loads and stores, sequentially consistent.
struct OS_AtomicFlag {
    std::atomic<u32> v;
    constexpr OS_AtomicFlag(u32 init = 0) : v(init) {}
    OS_AtomicFlag(const OS_AtomicFlag&) = delete;
    OS_AtomicFlag& operator=(const OS_AtomicFlag&) = delete;
    operator u32() const { return v.load(); }
    OS_AtomicFlag& operator=(u32 x) {
        v.store(x);
        return *this;
    }
};

// ---- clock -----------------------------------------------------------------
// Milliseconds since the process started, wrapping at 2^32.  The headless
// back end returns a clock that tests step by hand.
u32 OS_timeGetTime(void);
// The clock already has 1 ms resolution; these keep the callers' shape.
void OS_timeBeginPeriod(u32 ms);
void OS_timeEndPeriod(u32 ms);
void OS_Sleep(u32 ms);

// ---- local time --------------------------------------------------------------
struct OS_SYSTEMTIME {
    u16 wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};
// The local date and time (the headless back end can be told a fixed one).
void OS_GetLocalTime(OS_SYSTEMTIME* t);
