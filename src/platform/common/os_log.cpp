// The call log: layer calls with effects outside the program, in order, for
// the headless back end's assertions.  Off unless a back end turns it on.
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "platform/common/os_internal.h"

std::atomic<int> OSI_LogEnabled{0};
std::mutex OSI_LogLock;
std::vector<std::string> OSI_LogEntries;

void OSI_Log(const char* fmt, ...) {
    if (!OSI_LogEnabled) return;
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    std::lock_guard<std::mutex> g(OSI_LogLock);
    OSI_LogEntries.push_back(buf);
}
