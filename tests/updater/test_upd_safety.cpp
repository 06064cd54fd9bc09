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
    bool unrecorded = false;  // the new file's log is not written (the run goes on)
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
     nullptr, false, true},
    {"linked log in a folder",
     [](UpdSafety* t) {
         fs::remove(t->install / "install.log");
         fs::create_symlink(t->outside / "log", t->install / "TXT" / "install.log");
     },
     nullptr, false, true},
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
     "SAV", true},  // a link is never moved, so the saves cannot be
    // The run keeps the originals in a folder of its own, which no entry reaches.
    {"an entry in the run's own folder",
     [](UpdSafety* t) { t->pkg.entries.push_back({".sorvic-run\\TALVEK35.EXE", "x"}); },
     ".sorvic-run\\TALVEK35.EXE", false},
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
        if (!c.unrecorded) {
            EXPECT_EQ(Get(install / "install.log"), Le(1) + std::string("TXT\\SEEN0002.TXT\0", 17));
        }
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
    const char* matches;  // part of the native path that fails ('|' between alternatives)
    int nth;              // the nth matching change fails (0: every one)
    int error;
    const char* failing;  // the entry the box names
    bool putBackFails;    // from the first failure on, nothing under the install folder can change
    bool savesOnly;       // only with the saves moved away
};

constexpr u32 Op(HL_FileOp op) { return 1u << op; }

const u32 Writes = Op(HL_FOP_WRITE), Renames = Op(HL_FOP_RENAME), Makes = Op(HL_FOP_CREATE);

const FaultCase FaultCases[] = {
    {"the backup copy", Op(HL_FOP_LINK) | Makes, "_old(1.0)/TALVEK35.EXE|.sorvic-run/TALVEK35.EXE", 0, EIO,
     "TALVEK35.EXE", false, false},
    {"the write of the first entry", Writes, "Game/TALVEK35.EXE.tmp-", 1, EIO, "TALVEK35.EXE", false, false},
    {"the write of a middle entry", Writes, "Game/TXT/SEEN0001.TXT.tmp-", 1, EIO, "TXT\\SEEN0001.TXT", false, false},
    {"the write of the last entry", Writes, "Game/TXT/SEEN0002.TXT.tmp-", 1, EIO, "TXT\\SEEN0002.TXT", false, false},
    {"a full disk at a middle entry", Writes, "Game/README.TXT.tmp-", 1, ENOSPC, "README.TXT", false, false},
    {"the flush of a middle entry", Op(HL_FOP_SYNC), "Game/TXT/SEEN0001.TXT.tmp-", 1, EIO, "TXT\\SEEN0001.TXT", false,
     false},
    {"a read-only folder", Makes | Renames, "Game/TXT/", 0, EROFS, "TXT\\SEEN0001.TXT", false, false},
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

// Whether a path holds one of the '|'-separated parts.
bool PathMatches(const std::string& path, const std::string& parts) {
    for (size_t at = 0;;) {
        size_t bar = parts.find('|', at);
        if (path.find(parts.substr(at, bar == std::string::npos ? bar : bar - at)) != std::string::npos) return true;
        if (bar == std::string::npos) return false;
        at = bar + 1;
    }
}

int InjectFault(void* context, HL_FileOp op, const char* path) {
    FaultState* s = (FaultState*)context;
    std::string p = path;
    if (s->fired && s->c->putBackFails && p.rfind(s->install, 0) == 0 &&
        (op == HL_FOP_RENAME || op == HL_FOP_CREATE || op == HL_FOP_DELETE || op == HL_FOP_LINK))
        return EIO;
    if (!(s->c->ops & Op(op)) || !PathMatches(p, s->c->matches)) return 0;
    if (s->c->nth && ++s->seen != s->c->nth) return 0;
    s->fired = true;
    return s->c->error;
}

// A case of a fault table, run once without saves and once with them.
template <typename Case>
struct WithSaves {
    Case fault;
    bool saves;
    std::string label;
};

template <typename Case>
void PrintTo(const WithSaves<Case>& p, std::ostream* os) {
    *os << p.label;
}

template <typename Case, size_t N, typename Use>
std::vector<WithSaves<Case>> BothWays(const Case (&cases)[N], const char* withSaves, Use use) {
    std::vector<WithSaves<Case>> out;
    for (const Case& c : cases)
        for (bool saves : {false, true})
            if (use(c, saves)) out.push_back({c, saves, std::string(c.label) + (saves ? withSaves : "")});
    return out;
}

using FaultParam = WithSaves<FaultCase>;

std::vector<FaultParam> FaultParams() {
    return BothWays(FaultCases, ", saves moved", [](const FaultCase& c, bool saves) { return saves || !c.savesOnly; });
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
    // A run without saves keeps them in its own folder inside the install folder.
    fs::path kept = GetParam().saves ? games / "TestGame_old(1.0)" : install / ".sorvic-run";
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

// ---- a parent folder that takes nothing new ------------------------------------------------------

// The install folder's parent refuses every new entry (a game under a folder
// that belongs to another user): a run that needs no backup folder neither
// makes nor needs anything beside the install folder.
struct ParentCase {
    const char* label;
    void (*make)(UpdSafety* t);
    const char* failing;  // the entry the box names; null: the run succeeds
};
void PrintTo(const ParentCase& c, std::ostream* os) { *os << c.label; }

const ParentCase ParentCases[] = {
    {"no saves", [](UpdSafety*) {}, nullptr},
    {"no saves, a failure midway", [](UpdSafety* t) { t->pkg.entries.push_back({"NOFOLDER\\X.DAT", "x"}); },
     "NOFOLDER\\X.DAT"},
    {"saves kept, the backup folder left from before",
     [](UpdSafety* t) {
         t->AddSaves();
         UpdTest::Put(t->games / "TestGame_old(1.0)" / "TALVEK35.EXE", "older exe");
     },
     nullptr},
};

struct ParentGuard {
    std::string games, install;  // native, with a final '/'
    bool refused = false;
};

int RefuseBeside(void* context, HL_FileOp op, const char* path) {
    ParentGuard* g = (ParentGuard*)context;
    std::string p = path;
    if (op == HL_FOP_DELETE || op == HL_FOP_RMDIR || p.rfind(g->games, 0) != 0 || p.rfind(g->install, 0) == 0 ||
        p + "/" == g->install)
        return 0;
    g->refused = true;
    return EACCES;
}

class UpdParentTakesNothing : public UpdSafety, public ::testing::WithParamInterface<ParentCase> {};

TEST_P(UpdParentTakesNothing, TheRunNeedsNothingBeside) {
    const ParentCase& c = GetParam();
    c.make(this);
    ASSERT_EQ(Start(WriteUpdate(pkg.Bytes())), 1);
    auto before = Snapshot(games);
    ParentGuard guard;
    guard.games = fs::canonical(games).string() + "/";
    guard.install = fs::canonical(install).string() + "/";
    HL_SetFileFault(RefuseBeside, &guard);
    EXPECT_EQ(PressRun(), 0);
    HL_SetFileFault(nullptr, nullptr);
    EXPECT_FALSE(guard.refused);  // nothing was even tried beside the install folder
    if (c.failing) {
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{CannotCreate(c.failing)});
        EXPECT_EQ(Snapshot(games), before);
        return;
    }
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Done});
    EXPECT_EQ(Get(install / "TALVEK35.EXE"), "new exe");
    EXPECT_EQ(Get(install / "TXT" / "SEEN0002.TXT"), "scene 2");
    EXPECT_EQ(Get(install / "install.log"), Le(1) + std::string("TXT\\SEEN0002.TXT\0", 17));
    EXPECT_FALSE(fs::exists(install / ".sorvic-run"));
    // Beside the install folder nothing changed.
    auto beside = [](std::map<std::string, std::string> m) {
        for (auto it = m.begin(); it != m.end();)
            it = it->first == "Game" || it->first.rfind("Game/", 0) == 0 ? m.erase(it) : std::next(it);
        return m;
    };
    EXPECT_EQ(beside(Snapshot(games)), beside(before));
}

INSTANTIATE_TEST_SUITE_P(Runs, UpdParentTakesNothing, ::testing::ValuesIn(ParentCases), UpdCaseName());

// ---- an install log that cannot be written ------------------------------------------------------

// The log is a record: when a new file's name cannot go into it, that name is
// not recorded and the update goes on and completes.  The log stays as it
// was, and no temporary file of it is left.
struct LogFault {
    const char* label;
    u32 ops;
    const char* matches;  // part of the native path that fails ('|' between alternatives)
    int error;
};

const LogFault LogFaults[] = {
    {"its copy cannot be made", Makes, "Game/install.log.tmp-", EIO},
    {"a full disk", Writes, "Game/install.log", ENOSPC},
    {"its flush", Op(HL_FOP_SYNC), "Game/install.log", EIO},
    {"its rename", Renames, "Game/install.log", EIO},
    {"its original cannot be kept", Op(HL_FOP_LINK) | Makes, "_old(1.0)/install.log|.sorvic-run/install.log", EIO},
};

int FailTheLog(void* context, HL_FileOp op, const char* path) {
    const LogFault* c = (const LogFault*)context;
    return (c->ops & Op(op)) && PathMatches(path, c->matches) ? c->error : 0;
}

using LogFaultParam = WithSaves<LogFault>;

std::vector<LogFaultParam> LogFaultParams() {
    return BothWays(LogFaults, ", saves kept", [](const LogFault&, bool) { return true; });
}

class UpdLogFaults : public UpdSafety, public ::testing::WithParamInterface<LogFaultParam> {};

TEST_P(UpdLogFaults, TheUpdateGoesOn) {
    if (GetParam().saves) AddSaves();
    pkg.entries.push_back({"NEW.DAT", "new data"});
    ASSERT_EQ(Start(WriteUpdate(pkg.Bytes())), 1);
    HL_SetFileFault(FailTheLog, (void*)&GetParam().fault);
    EXPECT_EQ(PressRun(), 0);
    HL_SetFileFault(nullptr, nullptr);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Done});
    EXPECT_EQ(Get(install / "TALVEK35.EXE"), "new exe");
    EXPECT_EQ(Get(install / "TXT" / "SEEN0002.TXT"), "scene 2");
    EXPECT_EQ(Get(install / "NEW.DAT"), "new data");
    EXPECT_EQ(Get(install / "install.log"), Le(0));
    for (const auto& [name, content] : Snapshot(games)) EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(Logs, UpdLogFaults, ::testing::ValuesIn(LogFaultParams()), UpdCaseName());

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
