// A runtime folder of its own for each test process (test_runtime.h).
#include "test_runtime.h"

#include <sys/stat.h>

#include <cstdlib>

#include "test_temp.h"

namespace {

// Built on first call, so the static object below can fill it during static initialisation.
std::string& Outer() {
    static std::string outer;
    return outer;
}

struct PrivateRuntimeDir {
    PrivateRuntimeDir() {
        const char* outer = getenv("XDG_RUNTIME_DIR");
        // Copied before setenv replaces the variable; an empty value counts as unset.
        Outer() = outer && *outer ? outer : "/tmp";
        std::string dir = TEST_MakeProcessTempDir("talvek-runtime");
        // Without a new folder, the process keeps the inherited setting.
        if (dir.empty()) return;
        chmod(dir.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
} ThePrivateRuntimeDir;

}  // namespace

const std::string& TEST_OuterRuntimeDir() { return Outer(); }
