// The UI thread's wait for GameLock while the game thread runs commands back
// to back (no sleeps between its iterations): how many frame-loop iterations
// finish while it waits (at most the one that holds the lock and one already
// queued), and the wait in time beside the duration of one iteration.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/headless/os_headless.h"
#include "script/sub_globals.h"
#include "script/sub_script.h"
#include "shell/sys_globals.h"
#include "shell/sys_main.h"
#include "bench_clock.h"

namespace {

// SETVAR 20000, then ADDI 1 and JUMP back for ever: none of them sleeps.
std::vector<u8> BusyLoop() {
    return {0, 0, 0x00, 0x10, 0x4E, 0x20, 0x00, 0x14, 0, 0, 0, 1, 0x00, 0x30, 0, 0, 0, 6};
}

void BM_UiThreadWaitForGameLock(benchmark::State& state) {
    HL_Reset();
    HL_SetRealTime(1);
    SYS_ResetGlobals();
    SUB_ResetGlobals();
    SYS_CreateLocks();
    SUB_FillOpcodeTable();
    std::vector<u8> file = BusyLoop();
    ScriptBase = file.data();
    ScriptLength = (u32)file.size();
    ScriptPc = 2;

    std::atomic<int> stop{0};
    std::atomic<u64> iterations{0};
    std::thread game([&] {
        while (!stop) {
            SYS_GameFrame();
            iterations++;
        }
    });

    std::vector<double> waits;
    std::vector<u64> passed;
    double start = NowNs();
    u64 startIterations = iterations;
    for (auto _ : state) {
        u64 i0 = iterations;
        double t0 = NowNs();
        OS_EnterCriticalSection(&GameLock);
        double t1 = NowNs();
        passed.push_back(iterations - i0);
        OS_LeaveCriticalSection(&GameLock);
        waits.push_back(t1 - t0);
        timespec pause{0, 200000};
        nanosleep(&pause, nullptr);
    }
    double elapsed = NowNs() - start;
    u64 frames = iterations - startIterations;
    stop = 1;
    game.join();
    HL_SetRealTime(0);

    std::sort(waits.begin(), waits.end());
    std::sort(passed.begin(), passed.end());
    state.counters["iterations_while_waiting_p50"] = (double)passed[passed.size() / 2];
    state.counters["iterations_while_waiting_p99"] = (double)passed[passed.size() * 99 / 100];
    double iteration = frames ? elapsed / (double)frames : 0;
    double p50 = waits[waits.size() / 2], p99 = waits[waits.size() * 99 / 100];
    state.counters["iteration_ns"] = iteration;
    state.counters["wait_p50_ns"] = p50;
    state.counters["wait_p99_ns"] = p99;
    state.counters["p99_over_iteration"] = iteration > 0 ? p99 / iteration : 0;
    state.counters["commands_between_sleeps"] = (double)IntVars[20000];
}

BENCHMARK(BM_UiThreadWaitForGameLock)->Iterations(5000)->UseRealTime();

}  // namespace
