// The install run killed before each of its changes to a file, in a child
// process: what any prefix of the run leaves, and what the next run makes
// of it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "updater/upd_fixture.h"

namespace {

const char Done[] = "アップデート完了しました。";

std::string Le(u32 v) { return std::string{(char)v, (char)(v >> 8), (char)(v >> 16), (char)(v >> 24)}; }

struct KillPoint {
    int at, seen = 0;
};

int KillBefore(void* context, HL_FileOp, const char*) {
    KillPoint* k = (KillPoint*)context;
    if (++k->seen == k->at) raise(SIGKILL);
    return 0;
}

// The count of an install log and the names after it (-1 when a name has no
// terminator).
std::pair<long, long> CountAndNames(const std::string& log) {
    if (log.size() < 4) return {-2, 0};
    long count = (long)((u8)log[0] | (u8)log[1] << 8 | (u8)log[2] << 16 | (u32)(u8)log[3] << 24);
    long names = 0;
    for (size_t i = 4; i < log.size(); i++) names += log[i] == 0;
    if (log.size() > 4 && log.back() != 0) names = -1;
    return {count, names};
}

class UpdKill : public UpdTest, public ::testing::WithParamInterface<bool> {
protected:
    TestPackage pkg;
    std::string update;

    // A fresh install folder; with saves that the update moves aside.
    void MakeInstall() {
        std::error_code ec;
        fs::remove_all(games, ec);
        Put(install / "TALVEK35.EXE", "old exe");
        fs::create_directories(install / "TXT");
        Put(install / "install.log", Le(1) + std::string("OLD.DAT\0", 8));
        fs::create_directories(install / "SAV");
        if (GetParam()) {
            Put(install / "SAV" / "SAVE0001.SAV", "slot 1");
        }
        pkg.savesBreak = 1;
        pkg.entries = {{"TALVEK35.EXE", "new exe"}, {"NEW1.DAT", "new 1"}, {"TXT\\SEEN0002.TXT", "scene 2"}};
        update = WriteUpdate(pkg.Bytes());
    }
    void Fresh() {
        UPD_ResetGlobals();
        HL_Reset();
        RegisterInstall();
    }
    // Runs the installer in a child process killed before its nth change to
    // a file.  Returns false when the run ended before that.
    bool RunKilledBefore(int n) {
        Fresh();
        pid_t pid = fork();
        if (pid == 0) {
            HL_PushMessageBoxAnswer(IDYES);
            if (Start(update) != 1) _exit(2);
            KillPoint k;
            k.at = n;
            HL_SetFileFault(KillBefore, &k);
            PressRun();
            _exit(0);
        }
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return true;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run ended with " << status;
        return false;
    }
    // Calls check(n) after a fresh run killed before its nth change, for
    // every n until the run ends before it.
    template <typename Check>
    void ForEachKillPoint(Check check) {
        int points = 0;
        for (int n = 1; n < 1000; n++) {
            MakeInstall();
            if (!RunKilledBefore(n)) break;
            points++;
            SCOPED_TRACE("killed before change " + std::to_string(n));
            check();
        }
        EXPECT_GT(points, 15);
    }
};

// Wherever the run stops, the log's count equals the names written after it.
TEST_P(UpdKill, TheLogCountsItsNames) {
    ForEachKillPoint([&] {
        auto [count, names] = CountAndNames(Get(install / "install.log"));
        EXPECT_EQ(count, names);
    });
}

// After a run stopped anywhere the game has its SAV folder, and the next run
// completes the update and leaves nothing of either run behind.
TEST_P(UpdKill, TheNextRunLeavesNoLeftovers) {
    ForEachKillPoint([&] {
        EXPECT_TRUE(fs::is_directory(install / "SAV"));

        Fresh();
        HL_PushMessageBoxAnswer(IDYES);  // the saves that are still there go too
        ASSERT_EQ(Start(update), 1);
        EXPECT_EQ(PressRun(), 0);
        std::vector<std::string> boxes = BoxTexts();
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back(), Done);
        for (const TestEntry& e : pkg.entries) {
            std::string rel = e.name;
            std::replace(rel.begin(), rel.end(), '\\', '/');
            EXPECT_EQ(Get(install / rel), e.data) << rel;
        }
        std::string log = Get(install / "install.log");
        auto [count, names] = CountAndNames(log);
        EXPECT_EQ(count, names);
        for (const char* name : {"NEW1.DAT", "TXT\\SEEN0002.TXT"})
            EXPECT_NE(log.find(std::string(name) + '\0'), std::string::npos) << name;
        EXPECT_TRUE(fs::is_directory(install / "SAV"));
        auto left = Snapshot(games);
        for (const auto& [name, content] : left) {
            EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
            EXPECT_EQ(name.find(".sorvic-run"), std::string::npos) << name;
        }
        if (GetParam()) {
            // The save is kept beside the install folder.
            int saves = 0;
            for (const auto& [name, content] : left) saves += content == "slot 1";
            EXPECT_EQ(saves, 1);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Runs, UpdKill, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "SavesMoved" : "NoSaves");
                         });

}  // namespace
