// The benchmarks' own clock: monotonic nanoseconds (<chrono> does not build
// with the system's CP932 literals).
#pragma once

#include <time.h>

inline double NowNs(void) {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e9 + (double)t.tv_nsec;
}
