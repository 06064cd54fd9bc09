// Lines for the terminal that started the program, and the reasons of files
// that cannot be read.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/common/os_internal.h"
#include "platform/os_misc.h"

void OS_TerminalLine(const char* fmt, ...) {
    char line[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    fprintf(stderr, "%s: %s\n", program_invocation_short_name, line);
    OSI_Log("TerminalLine(%s)", line);
}

const char* OS_FileReason(const char* nativePath) {
    int fd = open(nativePath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return strerror(errno);
    struct stat st;
    int e = fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    close(fd);
    return e ? strerror(e) : nullptr;
}
