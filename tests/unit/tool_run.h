// Runs talvek-tool with arguments (a shell command line) and gives its exit
// code, with its standard output and error in *out.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

inline int RunTalvekTool(const std::string& args, std::string* out) {
    std::string cmd = std::string("'") + TALVEK_TOOL + "' " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    out->clear();
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
