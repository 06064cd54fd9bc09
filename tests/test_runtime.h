// Each test process runs with a runtime folder of its own (XDG_RUNTIME_DIR,
// where the named mutexes live), made before the first test and removed at
// the end, so tests and test runs that go on side by side never share the
// program's single-instance lock.
#pragma once

#include <string>

// The runtime folder the process was started with ("/tmp" when none was set):
// the one every other process of the machine would share.
const std::string& TEST_OuterRuntimeDir();
