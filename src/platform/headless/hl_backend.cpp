// The headless back end: a stepped clock, answered message boxes, settable
// probes and display modes.  The window model itself lives in the common
// part of the layer; the user's actions are injected in hl_input.cpp.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/common/os_internal.h"
#include "platform/headless/os_headless.h"
#include "platform/os_file.h"

namespace {
// Guards the plain settings and records below, such as Sleeps, Answers, Boxes, Modes and
// LocalTime; the atomics are read without it. Where both locks are held, as in HL_ResetBackend,
// this one is taken before ClockLock.
std::mutex HlLock;
std::atomic<u32> Clock{0};
std::atomic<int> SleepAdvances{1};
std::atomic<int> RealClock{0};
const std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
std::vector<u32> Sleeps;
std::deque<int> Answers;
std::vector<HL_MessageBoxRecord> Boxes;
std::atomic<int> Echo{0};
u32 OsMajor = 6, OsMinor = 1;
u32 DxVersion = 0x801;
std::vector<OS_DEVMODE> Modes = {{640, 480, 32, 60}, {800, 600, 32, 60}};
u32 DesktopBits = 32;
std::atomic<int> FullScreen{0};
// Sleeps that wait for the test to move the clock: the deadline of every
// thread asleep in them.
std::atomic<int> SleepWaitsForClock{0};
// Guards Deadlines and serves both condition variables: ClockMoved wakes the sleepers,
// SleepersChanged wakes HL_WaitForSleepers. Clock itself is atomic, so its writers change it first
// and then call ClockChanged.
std::mutex ClockLock;
std::condition_variable ClockMoved, SleepersChanged;
std::vector<u32> Deadlines;
void ClockChanged() {
    // A sleeper holds this lock from testing its condition until it blocks, so taking it here
    // keeps the notification from falling into that gap and being lost.
    std::lock_guard<std::mutex> g(ClockLock);
    ClockMoved.notify_all();
}
// A fixed local time, when the test has set one.
bool FixedLocalTime = false;
OS_SYSTEMTIME LocalTime = {};
HL_FileFaultHook FaultHook = nullptr;
void* FaultContext = nullptr;

// Adapts the common layer's context-free callback to the test's hook, which also takes a context.
// Without a hook it returns 0.
int CallFaultHook(u32 op, const char* nativePath) {
    HL_FileFaultHook hook = FaultHook;
    return hook ? hook(FaultContext, (HL_FileOp)op, nativePath) : 0;
}
}  // namespace

// CallFaultHook casts the operation number straight to HL_FileOp, so both enumerations must number
// their operations alike.
static_assert((int)HL_FOP_CREATE == (int)OSI_FOP_CREATE && (int)HL_FOP_RMDIR == (int)OSI_FOP_RMDIR,
              "the file operations agree");

void HL_SetFileFault(HL_FileFaultHook hook, void* context) {
    // The common layer's pointer is cleared before the hook and context change and is set again
    // only for a non-null hook, so passing null switches the faults off.
    OSI_FileFault = nullptr;
    FaultHook = hook;
    FaultContext = context;
    if (hook) OSI_FileFault = CallFaultHook;
}

void HL_ResetBackend(void) {
    std::lock_guard<std::mutex> g(HlLock);
    Clock = 0;
    SleepAdvances = 1;
    RealClock = 0;
    Sleeps.clear();
    Answers.clear();
    Boxes.clear();
    OsMajor = 6;
    OsMinor = 1;
    DxVersion = 0x801;
    Modes = {{640, 480, 32, 60}, {800, 600, 32, 60}};
    DesktopBits = 32;
    FullScreen = 0;
    SleepWaitsForClock = 0;
    // Sleepers test SleepWaitsForClock when they wake, so clearing it above and notifying here
    // releases every thread still waiting for the clock.
    ClockChanged();
    OSI_FileFault = nullptr;
    FaultHook = nullptr;
    FaultContext = nullptr;
    FixedLocalTime = false;
    OS_ClearLinkFreeFolders();
}

void HL_SetTime(u32 ms) {
    Clock = ms;
    ClockChanged();
}
void HL_AdvanceTime(u32 ms) {
    Clock += ms;
    ClockChanged();
}
void HL_SetSleepAdvancesClock(int on) { SleepAdvances = on ? 1 : 0; }

void HL_SetSleepWaitsForClock(int on) {
    SleepWaitsForClock = on ? 1 : 0;
    ClockChanged();
}

// Blocks until at least n threads are asleep in OSB_Sleep's waiting branch and none of them is
// due. A test can then move the clock knowing that the threads woken by the last step have left
// the list.
void HL_WaitForSleepers(int n) {
    std::unique_lock<std::mutex> g(ClockLock);
    SleepersChanged.wait(g, [n] {
        if ((int)Deadlines.size() < n) return false;
        // With deadlines 100 and 200 and the clock moved to 100, the first sleeper still counts as
        // due, so the wait goes on until that thread has erased its entry and notified.
        for (u32 d : Deadlines)
            if ((i32)(Clock - d) >= 0) return false;  // due: about to wake
        return true;
    });
}

// Also sets how OSB_Sleep behaves: on makes it really sleep, off makes it step the clock again.
// This overrides an earlier HL_SetSleepAdvancesClock, so call that one afterwards if both are
// needed.
void HL_SetRealTime(int on) {
    RealClock = on ? 1 : 0;
    SleepAdvances = on ? 0 : 1;
}

// Hands over the recorded durations and leaves the list empty, so each call returns only the
// sleeps since the last one. OSB_Sleep records in every clock mode.
std::vector<u32> HL_TakeSleeps(void) {
    std::lock_guard<std::mutex> g(HlLock);
    std::vector<u32> out;
    out.swap(Sleeps);
    return out;
}

void HL_PushMessageBoxAnswer(int answer) {
    std::lock_guard<std::mutex> g(HlLock);
    Answers.push_back(answer);
}

std::vector<HL_MessageBoxRecord> HL_TakeMessageBoxes(void) {
    std::lock_guard<std::mutex> g(HlLock);
    std::vector<HL_MessageBoxRecord> out;
    out.swap(Boxes);
    return out;
}

void HL_SetMessageBoxEcho(int on) { Echo = on ? 1 : 0; }

void HL_SetOsVersion(u32 major, u32 minor) {
    std::lock_guard<std::mutex> g(HlLock);
    OsMajor = major;
    OsMinor = minor;
}

void HL_SetDxVersion(u32 version) {
    std::lock_guard<std::mutex> g(HlLock);
    DxVersion = version;
}

void HL_SetDisplayModes(const std::vector<OS_DEVMODE>& modes, u32 desktopBits) {
    std::lock_guard<std::mutex> g(HlLock);
    Modes = modes;
    DesktopBits = desktopBits;
}

int HL_IsFullScreen(void) { return FullScreen; }

// The message box records keep the program's own CP932 texts; the common
// layer hands the back end UTF-8, so the record is made from that here.
static std::string ToCp932(const char* utf8) {
    std::vector<char> out(strlen(utf8) * 2 + 4);
    // If the conversion fails, the record keeps the UTF-8 text unchanged instead of losing it.
    if (OS_Utf8ToCp932(utf8, out.data(), (u32)out.size()) < 0) return utf8;
    return out.data();
}

// ---- OSB_ -------------------------------------------------------------------------

void OSB_Pump(void) {}

void OSB_WaitEvent(u32 timeoutMs) {
    // Nothing can cut this wait short, as OSB_Wake does nothing, so it is capped at 5 ms: a
    // timeout of 100 sleeps 5, one of 3 sleeps 3, and 0 returns at once. Callers must expect to
    // return before their timeout is over.
    if (timeoutMs) std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs < 5 ? timeoutMs : 5));
}

void OSB_Wake(void) {}

void OSB_DrawNow(void) {}

// Never blocks: it records the box, then returns the oldest pushed answer, or a default chosen by
// the button set when none is queued.
int OSB_MessageBox(const char* textUtf8, const char* captionUtf8, u32 type) {
    if (Echo) fprintf(stderr, "[%s] %s\n", captionUtf8, textUtf8);
    std::lock_guard<std::mutex> g(HlLock);
    HL_MessageBoxRecord r;
    r.text = ToCp932(textUtf8);
    r.caption = ToCp932(captionUtf8);
    r.type = type;
    r.threadId = OS_GetCurrentThreadId();
    Boxes.push_back(r);
    if (!Answers.empty()) {
        int a = Answers.front();
        Answers.pop_front();
        return a;
    }
    // The low four bits select the buttons and the rest are flags such as the icon. With the Win32
    // values, 0x24 masks to 4, MB_YESNO, and answers IDNO.
    switch (type & 0xF) {
        case MB_YESNO: return IDNO;
        case MB_OKCANCEL: return IDCANCEL;
        default: return IDOK;
    }
}

// Real time counts milliseconds from Start, set when the program's statics are initialised;
// otherwise the stepped clock is returned. Both are 32 bits wide and wrap after about 49.7 days,
// so compare times by difference.
u32 OSB_Time(void) {
    if (RealClock)
        return (u32)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Start)
            .count();
    return Clock;
}

// The value is copied, so the caller's structure need not outlive the call. Null returns
// OSB_LocalTime to the system's time.
void HL_SetLocalTime(const OS_SYSTEMTIME* t) {
    std::lock_guard<std::mutex> g(HlLock);
    FixedLocalTime = t != nullptr;
    if (t) LocalTime = *t;
}

void OSB_LocalTime(OS_SYSTEMTIME* t) {
    {
        std::lock_guard<std::mutex> g(HlLock);
        if (FixedLocalTime) {
            *t = LocalTime;
            return;
        }
    }
    OSI_SystemLocalTime(t);
}

void OSB_Sleep(u32 ms) {
    {
        // The lock is released before any waiting below; held through a sleep, it would block the
        // other functions that need it, HL_ResetBackend among them.
        std::lock_guard<std::mutex> g(HlLock);
        Sleeps.push_back(ms);
    }
    if (SleepWaitsForClock && !RealClock) {
        std::unique_lock<std::mutex> g(ClockLock);
        u32 deadline = Clock + ms;
        Deadlines.push_back(deadline);
        SleepersChanged.notify_all();
        // The signed difference keeps the test right when the clock wraps: a sleep of 0x20 from
        // 0xFFFFFFF0 ends at 0x10, and at 0xFFFFFFF8 the difference is -24, so it is not due yet.
        // This holds for sleeps shorter than 2^31 ms.
        ClockMoved.wait(g, [deadline] { return !SleepWaitsForClock || (i32)(Clock - deadline) >= 0; });
        // Two threads may share a deadline. Equal entries are interchangeable, so each thread
        // erases just one and the count stays right.
        for (size_t i = 0; i < Deadlines.size(); i++)
            if (Deadlines[i] == deadline) {
                Deadlines.erase(Deadlines.begin() + (long)i);
                break;
            }
        SleepersChanged.notify_all();
        return;
    }
    if (SleepAdvances)
        Clock += ms;
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Callers enumerate from index 0 until 0 comes back; past the end, mode is left untouched.
int OSB_EnumDisplayMode(u32 index, OS_DEVMODE* mode) {
    std::lock_guard<std::mutex> g(HlLock);
    if (index >= Modes.size()) return 0;
    *mode = Modes[index];
    return 1;
}

u32 OSB_DesktopBitsPerPixel(void) {
    std::lock_guard<std::mutex> g(HlLock);
    return DesktopBits;
}

void OSB_SetFullScreen(int on) { FullScreen = on ? 1 : 0; }
void OSB_SetScreenSaver(int) {}

void OSB_GetVersion(u32* major, u32* minor) {
    std::lock_guard<std::mutex> g(HlLock);
    *major = OsMajor;
    *minor = OsMinor;
}

u32 OSB_DxVersion(void) {
    std::lock_guard<std::mutex> g(HlLock);
    return DxVersion;
}

void OSB_ScreenSize(i32* w, i32* h) {
    *w = 1024;
    *h = 768;
}

// ---- modal dialogs ------------------------------------------------------------------

namespace {
std::mutex ModalLock;
std::deque<std::function<void(OS_HWND)>> ModalActions;
}  // namespace

void HL_PushModalAction(std::function<void(OS_HWND dlg)> action) {
    std::lock_guard<std::mutex> g(ModalLock);
    ModalActions.push_back(std::move(action));
}

void HL_PushModalClick(int controlId) {
    HL_PushModalAction([controlId](OS_HWND dlg) { HL_Click(dlg, controlId); });
}

void HL_ResetModal(void) {
    std::lock_guard<std::mutex> g(ModalLock);
    ModalActions.clear();
}

// Runs one queued action per call, in the order pushed. With the queue empty it sends WM_CLOSE, so
// a dialog the test did not plan for is asked to close instead of idling on.
void OSB_ModalIdle(OS_HWND dlg) {
    std::function<void(OS_HWND)> action;
    {
        std::lock_guard<std::mutex> g(ModalLock);
        if (!ModalActions.empty()) {
            // The action is moved out and the lock dropped before it runs, so it may itself push
            // further actions; ModalLock is not recursive and would deadlock otherwise.
            action = std::move(ModalActions.front());
            ModalActions.pop_front();
        }
    }
    if (action)
        action(dlg);
    else
        OS_SendMessage(dlg, WM_CLOSE, 0, 0);
}
