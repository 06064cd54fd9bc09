// Threads and recursive locks over the standard library; the clock and sleep
// go to the back end (the headless one steps its clock by hand).
#include <time.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/common/os_internal.h"

struct OS_ThreadRec {
    std::thread thread;
    std::atomic<u32> exitCode{0};
    std::atomic<int> done{0};
    std::mutex m;
    std::condition_variable cv;
    u32 id = 0;
};

static std::atomic<u32> NextThreadId{1};
static thread_local u32 CurrentThreadId = 0;
static thread_local u32 LastError = 0;

u32 OS_GetLastError(void) { return LastError; }
void OS_SetLastError(u32 code) { LastError = code; }

u32 OS_GetCurrentThreadId(void) {
    if (CurrentThreadId == 0) CurrentThreadId = NextThreadId.fetch_add(1);
    return CurrentThreadId;
}

OS_HTHREAD OS_CreateThread(OS_THREADPROC proc, void* parameter, u32* threadId) {
    if (!proc) return nullptr;
    OS_ThreadRec* t = new OS_ThreadRec;
    t->id = NextThreadId.fetch_add(1);
    if (threadId) *threadId = t->id;
    try {
        t->thread = std::thread([t, proc, parameter] {
            CurrentThreadId = t->id;
            u32 code = proc(parameter);
            t->exitCode.store(code);
            std::lock_guard<std::mutex> g(t->m);
            t->done.store(1);
            t->cv.notify_all();
        });
    } catch (...) {
        delete t;
        return nullptr;
    }
    OSI_Log("CreateThread(%u)", t->id);
    return t;
}

u32 OS_WaitForThread(OS_HTHREAD t, u32 timeoutMs) {
    if (!t) return WAIT_OBJECT_0;
    std::unique_lock<std::mutex> g(t->m);
    if (timeoutMs == OS_INFINITE) {
        t->cv.wait(g, [t] { return t->done.load() != 0; });
    } else if (!t->cv.wait_for(g, std::chrono::milliseconds(timeoutMs), [t] { return t->done.load() != 0; })) {
        return WAIT_TIMEOUT;
    }
    OSI_Log("WaitForThread(%u)", t->id);
    return WAIT_OBJECT_0;
}

u32 OS_GetExitCodeThread(OS_HTHREAD t) { return t ? t->exitCode.load() : 0; }

void OS_CloseThread(OS_HTHREAD t) {
    if (!t) return;
    if (t->thread.joinable()) {
        if (t->thread.get_id() == std::this_thread::get_id())
            t->thread.detach();
        else
            t->thread.join();
    }
    delete t;
}

// Critical sections are recursive and fair: a thread queues by taking a
// ticket (without any lock, so a busy holder cannot keep it from queueing)
// and enters when its ticket is served.  A thread that leaves and enters
// again at once therefore queues behind the threads already waiting, and a
// loop that holds the lock for each of its iterations cannot starve them.
namespace {
struct FairLock {
    std::atomic<u32> next{0};
    std::atomic<u32> serving{0};
    std::atomic<std::thread::id> owner{};
    u32 depth = 0;  // touched by the owner only
};
}  // namespace

void OS_InitializeCriticalSection(OS_CRITICAL_SECTION* cs) {
    if (cs && !cs->impl) cs->impl = new FairLock;
}

void OS_DeleteCriticalSection(OS_CRITICAL_SECTION* cs) {
    if (!cs || !cs->impl) return;
    delete static_cast<FairLock*>(cs->impl);
    cs->impl = nullptr;
}

void OS_EnterCriticalSection(OS_CRITICAL_SECTION* cs) {
    if (!cs || !cs->impl) return;
    FairLock* l = static_cast<FairLock*>(cs->impl);
    std::thread::id me = std::this_thread::get_id();
    if (l->owner.load(std::memory_order_relaxed) == me) {
        l->depth++;
        return;
    }
    u32 ticket = l->next.fetch_add(1, std::memory_order_relaxed);
    for (;;) {
        u32 now = l->serving.load(std::memory_order_acquire);
        if (now == ticket) break;
        l->serving.wait(now, std::memory_order_acquire);
    }
    l->owner.store(me, std::memory_order_relaxed);
    l->depth = 1;
}

int OS_TryEnterCriticalSection(OS_CRITICAL_SECTION* cs) {
    if (!cs || !cs->impl) return 1;
    FairLock* l = static_cast<FairLock*>(cs->impl);
    std::thread::id me = std::this_thread::get_id();
    if (l->owner.load(std::memory_order_relaxed) == me) {
        l->depth++;
        return 1;
    }
    // Only when nobody holds it and nobody queues: take the ticket being served.
    u32 now = l->serving.load(std::memory_order_acquire);
    u32 expected = now;
    if (!l->next.compare_exchange_strong(expected, now + 1, std::memory_order_acquire)) return 0;
    l->owner.store(me, std::memory_order_relaxed);
    l->depth = 1;
    return 1;
}

void OS_LeaveCriticalSection(OS_CRITICAL_SECTION* cs) {
    if (!cs || !cs->impl) return;
    FairLock* l = static_cast<FairLock*>(cs->impl);
    if (l->owner.load(std::memory_order_relaxed) != std::this_thread::get_id() || l->depth == 0) return;
    if (--l->depth == 0) {
        l->owner.store(std::thread::id(), std::memory_order_relaxed);
        l->serving.fetch_add(1, std::memory_order_release);
        l->serving.notify_all();
    }
}

u32 OS_timeGetTime(void) { return OSB_Time(); }
void OS_timeBeginPeriod(u32) {}
void OS_timeEndPeriod(u32) {}
void OS_Sleep(u32 ms) { OSB_Sleep(ms); }

void OSI_SystemLocalTime(OS_SYSTEMTIME* t) {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm tm;
    localtime_r(&ts.tv_sec, &tm);
    t->wYear = (u16)(tm.tm_year + 1900);
    t->wMonth = (u16)(tm.tm_mon + 1);
    t->wDayOfWeek = (u16)tm.tm_wday;
    t->wDay = (u16)tm.tm_mday;
    t->wHour = (u16)tm.tm_hour;
    t->wMinute = (u16)tm.tm_min;
    t->wSecond = (u16)(tm.tm_sec > 59 ? 59 : tm.tm_sec);
    t->wMilliseconds = (u16)(ts.tv_nsec / 1000000);
}

void OS_GetLocalTime(OS_SYSTEMTIME* t) { OSB_LocalTime(t); }
