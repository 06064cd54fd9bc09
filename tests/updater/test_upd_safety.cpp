// The install run against hostile install trees and failing file systems:
// nothing outside the install folder changes, a failed run leaves the
// install folder as it was (or names the folder holding the originals), and
// the dialog shows the run while the window keeps answering.
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>

#include "updater/upd_fixture.h"

namespace {

const char SavesQuestion[] = "アップデートすると現在のセーブデータは使えなくなります\nアップデートしてもよろしいですか？";
const char Done[] = "アップデート完了しました。";

std::string CannotCreate(const std::string& name) {
    return "『" + name + "』　ファイルを作成できません、アップデートに失敗しました。";
}

std::string Le(u32 v) { return std::string{(char)v, (char)(v >> 8), (char)(v >> 16), (char)(v >> 24)}; }

class UpdSafety : public UpdTest {
public:
    TestPackage pkg;
    fs::path outside;

    void SetUp() override {
        UpdTest::SetUp();
        outside = root / "outside";
        Put(outside / "notes.doc", "the player's notes");
        Put(outside / "readme.txt", "the player's readme");
        Put(outside / "log", "LOGB");
        MakeInstall();
        RegisterInstall();
    }
    void MakeInstall() {
        Put(install / "TALVEK35.EXE", "old exe");
        Put(install / "README.TXT", "old readme");
        Put(install / "TXT" / "SEEN0001.TXT", "old scene 1");
        Put(install / "install.log", Le(0));
        pkg.entries = {{"TALVEK35.EXE", "new exe"},
                       {"README.TXT", "new readme"},
                       {"TXT\\SEEN0001.TXT", "new scene 1"},
                       {"TXT\\SEEN0002.TXT", "scene 2"}};
    }
    void AddSaves() { Put(install / "SAV" / "SAVE0001.SAV", "slot 1"); }
    // Boxes after the save question, when one was asked.
    static std::vector<std::string> BoxesAfterQuestion() {
        std::vector<std::string> texts = BoxTexts();
        if (!texts.empty() && texts[0] == SavesQuestion) texts.erase(texts.begin());
        return texts;
    }
    // Folders beside the install folder.
    std::vector<std::string> Beside() const {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(games)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// ---- hostile trees -------------------------------------------------------------------------

struct HostileCase {
    const char* label;
    void (*make)(UpdSafety* t);
    const char* failing;  // the entry the box names; null: the run succeeds
    bool saves;           // saves kept (a backup folder with copies)
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.label; }

const HostileCase HostileCases[] = {
    {"linked target",
     [](UpdSafety* t) {
         fs::remove(t->install / "README.TXT");
         fs::create_symlink(t->outside / "readme.txt", t->install / "README.TXT");
     },
     "README.TXT", false},
    {"linked folder",
     [](UpdSafety* t) {
         fs::remove_all(t->install / "TXT");
         UpdTest::Put(t->outside / "txt" / "SEEN0001.TXT", "outside scene");
         fs::create_symlink(t->outside / "txt", t->install / "TXT");
     },
     "TXT\\SEEN0001.TXT", false},
    {"linked log at the root",
     [](UpdSafety* t) {
         fs::remove(t->install / "install.log");
         fs::create_symlink(t->outside / "log", t->install / "install.log");
     },
     "TXT\\SEEN0002.TXT", false},
    {"linked log in a folder",
     [](UpdSafety* t) {
         fs::remove(t->install / "install.log");
         fs::create_symlink(t->outside / "log", t->install / "TXT" / "install.log");
     },
     "TXT\\SEEN0002.TXT", false},
    {"linked save folder",
     [](UpdSafety* t) {
         UpdTest::Put(t->outside / "SAVE0001.SAV", "outside slot");
         fs::create_symlink(t->outside, t->install / "SAV");
         t->pkg.savesBreak = 1;
         HL_PushMessageBoxAnswer(IDYES);
     },
     "SAV", false},
    {"linked file among the saves",
     [](UpdSafety* t) {
         fs::create_symlink(t->outside / "notes.doc", t->install / "SAV" / "notes.doc");
         t->pkg.savesBreak = 1;
         HL_PushMessageBoxAnswer(IDYES);
         t->pkg.entries.push_back({"NOFOLDER\\X.DAT", "x"});
     },
     "NOFOLDER\\X.DAT", true},
    {"planted temporary file, then a failure",
     [](UpdSafety* t) {
         fs::create_symlink(t->outside / "readme.txt", t->install / "README.TXT.tmp-copy");
         t->pkg.entries.push_back({"NOFOLDER\\X.DAT", "x"});
     },
     "NOFOLDER\\X.DAT", true},
    {"hard link, then a failure",
     [](UpdSafety* t) {
         fs::remove(t->install / "README.TXT");
         fs::create_hard_link(t->outside / "readme.txt", t->install / "README.TXT");
         t->pkg.entries.push_back({"NOFOLDER\\X.DAT", "x"});
     },
     "NOFOLDER\\X.DAT", true},
    {"hard link",
     [](UpdSafety* t) {
         fs::remove(t->install / "README.TXT");
         fs::create_hard_link(t->outside / "readme.txt", t->install / "README.TXT");
     },
     nullptr, true},
    {"hard-linked log",
     [](UpdSafety* t) {
         fs::remove(t->install / "install.log");
         UpdTest::Put(t->outside / "log", Le(0));
         fs::create_hard_link(t->outside / "log", t->install / "install.log");
     },
     nullptr, false},
};

class UpdHostileTrees : public UpdSafety, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(UpdHostileTrees, NothingOutsideChanges) {
    const HostileCase& c = GetParam();
    if (c.saves) AddSaves();
    c.make(this);
    ASSERT_EQ(Start(WriteUpdate(pkg.Bytes())), 1);
    auto everything = Snapshot(root);
    auto outsideBefore = Snapshot(outside);
    EXPECT_EQ(PressRun(), 0);
    EXPECT_EQ(Snapshot(outside), outsideBefore);
    std::vector<std::string> boxes = BoxesAfterQuestion();
    if (!c.failing) {
        EXPECT_EQ(boxes, std::vector<std::string>{Done});
        EXPECT_EQ(Get(install / "README.TXT"), "new readme");
        EXPECT_FALSE(fs::equivalent(install / "README.TXT", outside / "readme.txt"));
        EXPECT_EQ(Get(install / "install.log"), Le(1) + std::string("TXT\\SEEN0002.TXT\0", 17));
        return;
    }
    EXPECT_EQ(boxes, std::vector<std::string>{CannotCreate(c.failing)});
    // The whole test folder is as it was: the install folder, what lies
    // beside it (no backup is left) and outside.
    EXPECT_EQ(Snapshot(root), everything);
    if (fs::exists(install / "README.TXT") && !fs::is_symlink(install / "README.TXT") &&
        fs::hard_link_count(outside / "readme.txt") > 1) {
        EXPECT_TRUE(fs::equivalent(install / "README.TXT", outside / "readme.txt"));  // the same file again
    }
}

INSTANTIATE_TEST_SUITE_P(Trees, UpdHostileTrees, ::testing::ValuesIn(HostileCases), UpdCaseName());

// ---- failures injected at each step ------------------------------------------------------------

struct FaultCase {
    const char* label;
    u32 ops;              // bits (1 << HL_FileOp) that fail
    const char* matches;  // part of the native path that fails
    int nth;              // the nth matching change fails (0: every one)
    int error;
    const char* failing;  // the entry the box names
    bool putBackFails;    // from the first failure on, nothing under the install folder can change
    bool savesOnly;       // only with the saves moved away
};

constexpr u32 Op(HL_FileOp op) { return 1u << op; }

const u32 Writes = Op(HL_FOP_WRITE), Renames = Op(HL_FOP_RENAME), Makes = Op(HL_FOP_CREATE);

const FaultCase FaultCases[] = {
    {"the backup copy", Op(HL_FOP_LINK) | Makes, "_old(1.0)/TALVEK35.EXE", 0, EIO, "TALVEK35.EXE", false, false},
    {"the write of the first entry", Writes, "Game/TALVEK35.EXE.tmp-", 1, EIO, "TALVEK35.EXE", false, false},
    {"the write of a middle entry", Writes, "Game/TXT/SEEN0001.TXT.tmp-", 1, EIO, "TXT\\SEEN0001.TXT", false, false},
    {"the write of the last entry", Writes, "Game/TXT/SEEN0002.TXT.tmp-", 1, EIO, "TXT\\SEEN0002.TXT", false, false},
    {"a full disk at a middle entry", Writes, "Game/README.TXT.tmp-", 1, ENOSPC, "README.TXT", false, false},
    {"the flush of a middle entry", Op(HL_FOP_SYNC), "Game/TXT/SEEN0001.TXT.tmp-", 1, EIO, "TXT\\SEEN0001.TXT", false,
     false},
    {"a read-only folder", Makes | Renames, "Game/TXT/", 0, EROFS, "TXT\\SEEN0001.TXT", false, false},
    {"the log's copy", Writes, "Game/install.log.tmp-", 1, ENOSPC, "TXT\\SEEN0002.TXT", false, false},
    {"the name written into the log", Writes, "Game/install.log", 3, ENOSPC, "TXT\\SEEN0002.TXT", false, false},
    {"the log's rename", Renames, "Game/install.log", 1, EIO, "TXT\\SEEN0002.TXT", false, false},
    {"the rename of the last entry", Renames, "Game/TXT/SEEN0002.TXT", 1, EIO, "TXT\\SEEN0002.TXT", false, false},
    {"the move of the saves", Renames | Makes, "_old(1.0)/SAV", 0, EIO, "SAV", false, true},
    {"putting back fails too", Writes, "Game/TXT/SEEN0002.TXT.tmp-", 1, EIO, "TXT\\SEEN0002.TXT", true, false},
};

struct FaultState {
    const FaultCase* c;
    int seen = 0;
    bool fired = false;
    std::string install;  // native, with a final '/'
};

int InjectFault(void* context, HL_FileOp op, const char* path) {
    FaultState* s = (FaultState*)context;
    std::string p = path;
    if (s->fired && s->c->putBackFails && p.rfind(s->install, 0) == 0 &&
        (op == HL_FOP_RENAME || op == HL_FOP_CREATE || op == HL_FOP_DELETE || op == HL_FOP_LINK))
        return EIO;
    if (!(s->c->ops & Op(op)) || p.find(s->c->matches) == std::string::npos) return 0;
    if (s->c->nth && ++s->seen != s->c->nth) return 0;
    s->fired = true;
    return s->c->error;
}

struct FaultParam {
    FaultCase fault;
    bool saves;
    std::string label;
};

void PrintTo(const FaultParam& p, std::ostream* os) { *os << p.label; }

std::vector<FaultParam> FaultParams() {
    std::vector<FaultParam> out;
    for (const FaultCase& c : FaultCases)
        for (bool saves : {false, true})
            if (saves || !c.savesOnly) out.push_back({c, saves, std::string(c.label) + (saves ? ", saves moved" : "")});
    return out;
}

class UpdFaults : public UpdSafety, public ::testing::WithParamInterface<FaultParam> {};

TEST_P(UpdFaults, TheTreeGoesBackOrTheOriginalsAreNamed) {
    const FaultCase& c = GetParam().fault;
    if (GetParam().saves) {
        AddSaves();
        pkg.savesBreak = 1;
        HL_PushMessageBoxAnswer(IDYES);
    }
    ASSERT_EQ(Start(WriteUpdate(pkg.Bytes())), 1);
    auto before = Snapshot(games);
    std::vector<std::string> beside = Beside();
    FaultState state;
    state.c = &c;
    state.install = fs::canonical(install).string() + "/";
    HL_SetFileFault(InjectFault, &state);
    EXPECT_EQ(PressRun(), 0);
    HL_SetFileFault(nullptr, nullptr);
    EXPECT_TRUE(state.fired);
    std::vector<std::string> boxes = BoxesAfterQuestion();
    ASSERT_EQ(boxes.size(), 1u);
    if (!c.putBackFails) {
        EXPECT_EQ(boxes[0], CannotCreate(c.failing));
        EXPECT_EQ(Snapshot(games), before);
        EXPECT_EQ(Beside(), beside);
        return;
    }
    // The box says that the originals could not be put back, and where they are.
    fs::path kept = games / "TestGame_old(1.0)";
    EXPECT_EQ(boxes[0], CannotCreate(c.failing) + "\n" +
                            "元のファイルに戻せませんでした。元のファイルは次のフォルダにあります。\n" + kept.string());
    EXPECT_EQ(Get(kept / "TALVEK35.EXE"), "old exe");
    EXPECT_EQ(Get(kept / "README.TXT"), "old readme");
    EXPECT_EQ(Get(kept / "TXT" / "SEEN0001.TXT"), "old scene 1");
    if (GetParam().saves) {
        EXPECT_EQ(Get(kept / "SAV" / "SAVE0001.SAV"), "slot 1");
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, UpdFaults, ::testing::ValuesIn(FaultParams()), UpdCaseName());

// ---- real file systems: a full disk and a read-only folder ------------------------------------

// The games folder on a small file system of its own, in a mount namespace
// of the test's own (skipped where the system does not allow one).
class UpdRealFs : public UpdSafety {
protected:
    std::vector<fs::path> mounts;

    void SetUp() override {
        UpdSafety::SetUp();
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            GTEST_SKIP() << "no mount namespace here: " << strerror(errno);
        ASSERT_TRUE(Mount("tmpfs", games, "tmpfs", 0, "size=256k"));
        MakeInstall();
    }
    void TearDown() override {
        for (auto it = mounts.rbegin(); it != mounts.rend(); ++it) umount2(it->c_str(), MNT_DETACH);
        mounts.clear();
        UpdSafety::TearDown();
    }
    bool Mount(const char* source, const fs::path& at, const char* type, unsigned long flags, const char* data) {
        if (mount(source, at.c_str(), type, flags, data) != 0) return false;
        mounts.push_back(at);
        return true;
    }
    // The folder refuses every change.
    bool ReadOnly(const fs::path& folder) {
        return Mount(folder.c_str(), folder, nullptr, MS_BIND, nullptr) &&
               mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    void RunAndExpectBack(const std::string& failing) {
        ASSERT_EQ(Start(WriteUpdate(pkg.Bytes())), 1);
        auto before = Snapshot(games);
        EXPECT_EQ(PressRun(), 0);
        EXPECT_EQ(BoxesAfterQuestion(), std::vector<std::string>{CannotCreate(failing)});
        EXPECT_EQ(Snapshot(games), before);
    }
};

TEST_F(UpdRealFs, FullDiskWithSavesKept) {
    AddSaves();
    Put(install / "TALVEK35.DAT", std::string(64 * 1024, 'o'));
    pkg.entries = {{"README.TXT", "new readme"}, {"TALVEK35.DAT", std::string(400 * 1024, 'n')}};
    RunAndExpectBack("TALVEK35.DAT");
}

TEST_F(UpdRealFs, FullDiskWithoutSaves) {
    pkg.entries = {{"TALVEK35.EXE", "new exe"}, {"TXT\\SEEN0003.TXT", std::string(400 * 1024, 'n')}};
    RunAndExpectBack("TXT\\SEEN0003.TXT");
}

TEST_F(UpdRealFs, ReadOnlyFolderWithSavesKept) {
    AddSaves();
    Put(install / "TXT" / "SEEN0000.TXT", "old scene 0");
    ASSERT_TRUE(ReadOnly(install / "TXT"));
    pkg.entries = {{"README.TXT", "new readme"}, {"TXT\\SEEN0000.TXT", "new scene 0"}};
    RunAndExpectBack("TXT\\SEEN0000.TXT");
}

// ---- the running state ---------------------------------------------------------------------------

struct Watch {
    bool seen = false, runEnabled = true, cancelEnabled = true, closeLeftWaiting = true;
    std::string text;
};

int WatchTheRun(void* context, HL_FileOp op, const char* path) {
    Watch* w = (Watch*)context;
    std::string p = path;
    if (op != HL_FOP_CREATE) return 0;
    if (p.find("FILE10.DAT.tmp-") != std::string::npos) {
        w->seen = true;
        w->runEnabled = HL_IsEnabled(HL_Control(UpdDialog, UPD_IDC_RUN));
        w->cancelEnabled = HL_IsEnabled(HL_Control(UpdDialog, UPD_IDC_CANCEL));
        w->text = HL_WindowText(HL_Control(UpdDialog, UPD_IDC_TEXT));
        // The player tries to leave in the middle of the run.
        HL_CloseBox(UpdMainWnd);
        HL_Click(UpdDialog, UPD_IDC_CANCEL);
    } else if (p.find("FILE20.DAT.tmp-") != std::string::npos) {
        OS_MSG m;
        w->closeLeftWaiting = OS_PeekMessage(&m, PM_NOREMOVE) && m.message == WM_CLOSE;
    }
    return 0;
}

// During the run the buttons are off and the waiting text is up; what the
// window system sends meanwhile is taken (closing does nothing) and the
// run goes on to its end.
TEST_F(UpdSafety, TheRunIsShownAndTheWindowAnswers) {
    pkg.entries.clear();
    for (int i = 0; i < 30; i++) {
        char name[16];
        snprintf(name, sizeof name, "FILE%02d.DAT", i);
        pkg.entries.push_back({name, "data"});
    }
    ASSERT_EQ(Start(WriteUpdate(pkg.Bytes())), 1);
    Watch w;
    HL_SetFileFault(WatchTheRun, &w);
    EXPECT_EQ(PressRun(), 0);
    HL_SetFileFault(nullptr, nullptr);
    ASSERT_TRUE(w.seen);
    EXPECT_FALSE(w.runEnabled);
    EXPECT_FALSE(w.cancelEnabled);
    EXPECT_EQ(w.text, "しばらくお待ちください…");
    EXPECT_FALSE(w.closeLeftWaiting);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Done});
    EXPECT_EQ(Get(install / "FILE29.DAT"), "data");
}

}  // namespace
