// The file layer and links: folders below which no path goes through a
// symbolic link, temporary files made exclusively, copies and second names
// that never write through a link, and the change seam of the headless back
// end.  Game data elsewhere still reads through links.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/headless/os_headless.h"
#include "platform/os_file.h"

namespace {

namespace fs = std::filesystem;

class FileLinks : public ::testing::Test {
protected:
    fs::path dir, game, outside;
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "talvek-links-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        game = dir / "Game";
        outside = dir / "outside";
        fs::create_directories(game / "TXT");
        fs::create_directories(outside / "folder");
        Put(outside / "secret.txt", "outside");
        Put(outside / "folder" / "SEEN0001.TXT", "outside scene");
        Put(game / "TXT" / "SEEN0002.TXT", "scene 2");
        fs::create_symlink(outside / "secret.txt", game / "README.TXT");
        fs::create_symlink(outside / "folder", game / "LINKED");
        fs::create_symlink(game / "TXT", game / "ALIAS");  // a link that stays inside
    }
    void TearDown() override {
        OS_ClearLinkFreeFolders();
        HL_Reset();
        fs::remove_all(dir);
    }
    static void Put(const fs::path& p, const std::string& content) { std::ofstream(p, std::ios::binary) << content; }
    static std::string Get(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static bool Opens(const fs::path& p) {
        OS_HFILE f = OS_CreateFile(p.c_str(), GENERIC_READ, OPEN_EXISTING);
        if (f) OS_CloseFile(f);
        return f != nullptr;
    }
};

TEST_F(FileLinks, BelowALinkFreeFolderLinksAreRefused) {
    const char* throughLinks[] = {"README.TXT", "readme.txt", "LINKED/SEEN0001.TXT", "linked/seen0001.txt",
                                  "ALIAS/SEEN0002.TXT"};
    // Game data reads through links as before.
    for (const char* rel : throughLinks) EXPECT_TRUE(Opens(game / rel)) << rel;

    ASSERT_EQ(OS_AddLinkFreeFolder(game.c_str()), 1);
    for (const char* rel : throughLinks) {
        SCOPED_TRACE(rel);
        EXPECT_FALSE(Opens(game / rel));
        EXPECT_EQ(OS_GetFileAttributes((game / rel).c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(OS_GetLastError(), (u32)ERROR_ACCESS_DENIED);
        EXPECT_EQ(OS_CreateFile((game / rel).c_str(), GENERIC_WRITE, CREATE_ALWAYS), nullptr);
    }
    EXPECT_EQ(OS_CreateFile((game / "LINKED" / "NEW.TXT").c_str(), GENERIC_WRITE, CREATE_NEW), nullptr);
    OS_FIND_DATA fd;
    EXPECT_EQ(OS_FindFirstFile((game / "LINKED" / "*.*").c_str(), &fd), nullptr);
    EXPECT_EQ(OS_CopyFile((game / "TXT" / "SEEN0002.TXT").c_str(), (game / "LINKED" / "COPY.TXT").c_str(), 0), 0);
    EXPECT_EQ(OS_MoveFile((game / "TXT" / "SEEN0002.TXT").c_str(), (game / "README.TXT").c_str(), 1), 0);
    EXPECT_FALSE(fs::exists(outside / "folder" / "NEW.TXT"));
    EXPECT_FALSE(fs::exists(outside / "folder" / "COPY.TXT"));
    EXPECT_EQ(Get(outside / "secret.txt"), "outside");
    EXPECT_TRUE(fs::is_symlink(game / "README.TXT"));

    // Real files and missing ones below the folder are as before; a missing
    // entry is told from a refused one.
    EXPECT_TRUE(Opens(game / "txt" / "seen0002.txt"));
    EXPECT_EQ(OS_GetFileAttributes((game / "TXT" / "NONE").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(OS_GetLastError(), (u32)ERROR_FILE_NOT_FOUND);
    // The folder's own path may go through a link.
    fs::create_symlink(game, dir / "GameLink");
    OS_ClearLinkFreeFolders();
    ASSERT_EQ(OS_AddLinkFreeFolder((dir / "GameLink").c_str()), 1);
    EXPECT_TRUE(Opens(dir / "GameLink" / "TXT" / "SEEN0002.TXT"));
    EXPECT_FALSE(Opens(dir / "GameLink" / "README.TXT"));
    EXPECT_TRUE(Opens(game / "README.TXT"));  // the folder by its other name is not named
    OS_ClearLinkFreeFolders();
    EXPECT_TRUE(Opens(dir / "GameLink" / "README.TXT"));
}

TEST_F(FileLinks, TemporaryFilesAreNewFilesOfTheirOwn) {
    fs::path target = game / "TXT" / "SEEN0002.TXT";
    fs::permissions(target, fs::perms(0640));
    char a[512], b[512];
    OS_HFILE fa = OS_CreateTempFile(target.c_str(), a, sizeof a);
    OS_HFILE fb = OS_CreateTempFile(target.c_str(), b, sizeof b);
    ASSERT_NE(fa, nullptr);
    ASSERT_NE(fb, nullptr);
    EXPECT_STRNE(a, b);
    EXPECT_EQ(fs::path(a).parent_path(), target.parent_path());
    EXPECT_EQ(fs::path(a).filename().string().rfind("SEEN0002.TXT.tmp-", 0), 0u);
    EXPECT_EQ(fs::status(a).permissions() & fs::perms::all, fs::perms(0640));  // the target's
    u32 done = 0;
    EXPECT_EQ(OS_WriteFile(fa, "new", 3, &done), 1);
    EXPECT_EQ(OS_FlushFileBuffers(fa), 1);
    OS_CloseFile(fa);
    OS_CloseFile(fb);
    EXPECT_EQ(OS_MoveFile(a, target.c_str(), 1), 1);
    EXPECT_EQ(Get(target), "new");
    fs::remove(b);
}

TEST_F(FileLinks, CopiesReplaceNeverWriteThrough) {
    // A target that is a second name of an outside file is replaced; a link
    // as target is refused; the name of the old temporary file is nothing special.
    fs::create_hard_link(outside / "secret.txt", game / "HARD.TXT");
    fs::create_symlink(outside / "secret.txt", game / "TXT" / "SEEN0002.TXT.tmp-copy");
    fs::path from = game / "TXT" / "SEEN0002.TXT";
    EXPECT_EQ(OS_CopyFile(from.c_str(), (game / "HARD.TXT").c_str(), 0), 1);
    EXPECT_EQ(OS_CopyFile(from.c_str(), (game / "README.TXT").c_str(), 0), 0);
    EXPECT_EQ(OS_CopyFile(from.c_str(), (game / "TXT" / "COPY.TXT").c_str(), 0), 1);
    EXPECT_EQ(Get(game / "HARD.TXT"), "scene 2");
    EXPECT_EQ(Get(outside / "secret.txt"), "outside");
    EXPECT_FALSE(fs::equivalent(game / "HARD.TXT", outside / "secret.txt"));

    // A second name is the same file where the file system allows it.
    EXPECT_EQ(OS_LinkOrCopyFile(from.c_str(), (game / "KEPT.TXT").c_str()), 1);
    EXPECT_TRUE(fs::equivalent(from, game / "KEPT.TXT"));
    EXPECT_EQ(OS_LinkOrCopyFile(from.c_str(), (game / "KEPT.TXT").c_str()), 0);  // never over a name
    EXPECT_EQ(OS_LinkOrCopyFile((game / "README.TXT").c_str(), (game / "K2.TXT").c_str()), 0);  // links are not files
    EXPECT_EQ(OS_MoveFile((game / "KEPT.TXT").c_str(), (game / "TXT" / "COPY.TXT").c_str(), 0), 0);
    EXPECT_EQ(Get(game / "TXT" / "COPY.TXT"), "scene 2");
}

struct Seen {
    int writes = 0;
};

int FailWrites(void* context, HL_FileOp op, const char*) {
    if (op != HL_FOP_WRITE) return 0;
    ((Seen*)context)->writes++;
    return ENOSPC;
}

TEST_F(FileLinks, TheChangeSeamFailsWhatItIsTold) {
    Seen seen;
    HL_SetFileFault(FailWrites, &seen);
    OS_HFILE f = OS_CreateFile((game / "NEW.DAT").c_str(), GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(f, nullptr);
    u32 done = 7;
    EXPECT_EQ(OS_WriteFile(f, "abc", 3, &done), 0);
    EXPECT_EQ(done, 0u);
    OS_CloseFile(f);
    EXPECT_EQ(OS_CopyFile((game / "TXT" / "SEEN0002.TXT").c_str(), (game / "COPY.DAT").c_str(), 0), 0);
    EXPECT_FALSE(fs::exists(game / "COPY.DAT"));
    EXPECT_EQ(seen.writes, 2);
    HL_Reset();  // clears the seam
    EXPECT_EQ(OS_CopyFile((game / "TXT" / "SEEN0002.TXT").c_str(), (game / "COPY.DAT").c_str(), 0), 1);
    EXPECT_EQ(seen.writes, 2);
    // Nothing of the failed copy is left behind.
    for (auto& e : fs::directory_iterator(game))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

}  // namespace
