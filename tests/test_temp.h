// Temporary folders of the tests: under $TMPDIR when it is set (else /tmp),
// each one of its own, and removed again.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

// The folder temporary folders go in.
inline std::string TEST_TempBase() {
    const char* t = getenv("TMPDIR");
    return t && *t ? t : "/tmp";
}

// A new folder "<base>/<prefix>-XXXXXX"; empty when it cannot be made.
inline std::string TEST_MakeTempDir(const char* prefix) {
    std::string tmpl = TEST_TempBase() + "/" + prefix + "-XXXXXX";
    return mkdtemp(tmpl.data()) ? tmpl : std::string();
}

// A new folder that lives as long as the process: removed when the process
// that made it ends normally (a forked child leaves it alone).
inline std::string TEST_MakeProcessTempDir(const char* prefix) {
    static std::mutex lock;
    static std::vector<std::string> dirs;
    static pid_t owner = getpid();
    std::string dir = TEST_MakeTempDir(prefix);
    std::lock_guard<std::mutex> g(lock);
    if (dirs.empty())
        atexit([] {
            if (getpid() != owner) return;
            std::error_code ec;
            for (const std::string& d : dirs) std::filesystem::remove_all(d, ec);
        });
    if (!dir.empty()) dirs.push_back(dir);
    return dir;
}
