#include "shared/crt_rand.h"

#include <atomic>

// One sequence for the whole process, as in the C runtime.
static std::atomic<u32> RandState{1};

void CRT_Srand(u32 seed) { RandState.store(seed, std::memory_order_relaxed); }

int CRT_Rand(void) {
    u32 x = RandState.load(std::memory_order_relaxed);
    x = x * 214013u + 2531011u;
    RandState.store(x, std::memory_order_relaxed);
    return (int)((x >> 16) & 0x7FFF);
}
