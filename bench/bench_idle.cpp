// Processor time of the running program while the game waits with nothing
// to do, beside a reference process that only sleeps on the same schedule
// (a 2 ms loop and a 1 ms loop, the two threads' idle sleeps).
//
// Runs the real talvek35 on the demo game; needs a display (run it under
// xvfb-run).  Reports both processes' share of one core and their ratio.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

const double kSeconds = 10.0;

double CpuSecondsOf(pid_t pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    FILE* f = fopen(path, "r");
    if (!f) return -1;
    char buf[1024];
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[n] = 0;
    // Fields after the command name (which is in parentheses).
    const char* p = strrchr(buf, ')');
    if (!p) return -1;
    unsigned long utime = 0, stime = 0;
    int field = 2;
    for (const char* q = p + 2; *q && field < 15; q++) {
        if (*q == ' ') {
            field++;
            if (field == 14) utime = strtoul(q + 1, nullptr, 10);
            if (field == 15) stime = strtoul(q + 1, nullptr, 10);
        }
    }
    return (double)(utime + stime) / (double)sysconf(_SC_CLK_TCK);
}

void SleepSeconds(double s) {
    timespec ts{(time_t)s, (long)((s - (time_t)s) * 1e9)};
    nanosleep(&ts, nullptr);
}

void SleepMs(long ms) {
    timespec ts{0, ms * 1000000L};
    nanosleep(&ts, nullptr);
}

// The share of one core a process uses over kSeconds, after a warm-up.
double MeasureShare(pid_t pid, double warmup) {
    SleepSeconds(warmup);
    double a = CpuSecondsOf(pid);
    SleepSeconds(kSeconds);
    double b = CpuSecondsOf(pid);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    if (a < 0 || b < 0) return -1;
    return (b - a) / kSeconds * 100.0;
}

// The program's own runtime folder (its single-instance lock), made by the
// child and removed by the parent once the child has ended.
std::string RuntimeDir(pid_t pid) {
    const char* t = getenv("TMPDIR");
    std::string dir = std::string(t && *t ? t : "/tmp") + "/talvek-bench-" + std::to_string(pid);
    mkdir(dir.c_str(), 0700);
    return dir;
}

pid_t StartProgram(const std::string& dir) {
    pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_RUNTIME_DIR", RuntimeDir(getpid()).c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir + "/demo/config").c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string exe = dir + "/talvek35", game = dir + "/demo/DEMO0";
        execl(exe.c_str(), exe.c_str(), game.c_str(), (char*)nullptr);
        _exit(127);
    }
    return pid;
}

pid_t StartReference() {
    pid_t pid = fork();
    if (pid == 0) {
        std::thread ui([] {
            for (;;) SleepMs(2);
        });
        for (;;) SleepMs(1);
    }
    return pid;
}

void BM_IdleProcessorShare(benchmark::State& state) {
    if (!getenv("DISPLAY")) {
        state.SkipWithError("needs a display: run under xvfb-run");
        return;
    }
    for (auto _ : state) {
        pid_t program = StartProgram(TALVEK_BUILD_DIR);
        double ours = MeasureShare(program, 3.0);
        std::string lock = RuntimeDir(program);
        unlink((lock + "/StudioTalvekTalvek35.lock").c_str());
        rmdir(lock.c_str());
        pid_t reference = StartReference();
        double ref = MeasureShare(reference, 0.5);
        state.counters["program_percent_of_core"] = ours;
        state.counters["reference_percent_of_core"] = ref;
        state.counters["ratio"] = ref > 0 ? ours / ref : 0;
        if (ours < 0) state.SkipWithError("the program did not run");
    }
}

BENCHMARK(BM_IdleProcessorShare)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

