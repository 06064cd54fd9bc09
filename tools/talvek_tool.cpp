// talvek-tool: makes and reads the game's files, one subcommand per kind.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: talvek-tool KIND COMMAND ...\n");
        return 2;
    }
    fprintf(stderr, "talvek-tool: unknown kind '%s'\n", argv[1]);
    return 2;
}
