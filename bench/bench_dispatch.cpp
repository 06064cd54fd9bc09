// The dispatcher on a long loop of variable commands, beside a plain C++ loop
// doing the same arithmetic; reported as commands per second and as the
// ratio of the two.
#include <benchmark/benchmark.h>

#include <time.h>

#include <vector>

#include "script/sub_globals.h"
#include "script/sub_script.h"
#include "bench_clock.h"

namespace {

// The loop: ten commands, nine of them arithmetic on scratch variables.
std::vector<u8> LoopFile() {
    std::vector<u8> f = {0, 0};
    auto op = [&](u16 o) {
        f.push_back((u8)(o >> 8));
        f.push_back((u8)o);
    };
    auto r16 = [&](u16 v) {
        f.push_back((u8)(v >> 8));
        f.push_back((u8)v);
    };
    auto r32 = [&](u32 v) {
        r16((u16)(v >> 16));
        r16((u16)v);
    };
    op(0x10), r16(20000);  // SETVAR 20000
    op(0x14), r32(3);      // ADDI 3
    op(0x18), r32(7);      // MULI 7
    op(0x22), r32(0x55);   // XORI 0x55
    op(0x16), r32(1);      // SUBI 1
    op(0x20), r32(0xFFFF); // ANDI 0xFFFF
    op(0x10), r16(20001);  // SETVAR 20001
    op(0x13), r16(20000);  // ADDV 20000
    op(0x1c), r32(1000003);// MODI 1000003
    op(0x30), r32(2);      // JUMP 2
    return f;
}

const u32 CommandsPerLoop = 10;
const u32 Loops = 10000;

void SetUpMachine(std::vector<u8>* file) {
    SUB_ResetGlobals();
    SUB_FillOpcodeTable();
    ScriptBase = file->data();
    ScriptLength = (u32)file->size();
    ScriptPc = 2;
}

void RunDispatch(void) {
    for (u32 k = 0; k < Loops * CommandsPerLoop; k++) SUB_StepContext(0);
}

// The same arithmetic written in C++ (wrapping like the script's).
i32 RunPlain(i32 a, i32 b) {
    for (u32 k = 0; k < Loops; k++) {
        u32 x = (u32)a + 3u;
        x *= 7u;
        x ^= 0x55u;
        x -= 1u;
        x &= 0xFFFFu;
        a = (i32)x;
        b = (i32)((u32)b + x) % 1000003;
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
    }
    return b;
}

void BM_DispatchVariableLoop(benchmark::State& state) {
    std::vector<u8> file = LoopFile();
    SetUpMachine(&file);
    for (auto _ : state) RunDispatch();
    state.counters["cmds_per_s"] =
        benchmark::Counter((double)Loops * CommandsPerLoop * (double)state.iterations(), benchmark::Counter::kIsRate);
    ScriptBase = nullptr;
}
BENCHMARK(BM_DispatchVariableLoop);

void BM_PlainVariableLoop(benchmark::State& state) {
    i32 b = 0;
    for (auto _ : state) b = RunPlain(b, b);
    state.counters["cmds_per_s"] =
        benchmark::Counter((double)Loops * CommandsPerLoop * (double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainVariableLoop);

// Both in the same run, with their ratio.
void BM_DispatchVsPlain(benchmark::State& state) {
    std::vector<u8> file = LoopFile();
    SetUpMachine(&file);
    double dispatchNs = 0, plainNs = 0;
    i32 b = 0;
    for (auto _ : state) {
        double t0 = NowNs();
        RunDispatch();
        double t1 = NowNs();
        b = RunPlain(b, b);
        double t2 = NowNs();
        dispatchNs += t1 - t0;
        plainNs += t2 - t1;
    }
    double cmds = (double)Loops * CommandsPerLoop * (double)state.iterations();
    state.counters["dispatch_cmds_per_s"] = cmds / (dispatchNs * 1e-9);
    state.counters["plain_cmds_per_s"] = cmds / (plainNs * 1e-9);
    state.counters["dispatch_over_plain"] = dispatchNs / plainNs;
    ScriptBase = nullptr;
}
BENCHMARK(BM_DispatchVsPlain);

}  // namespace
