// The install run on fixture install folders: the save-data states, new and
// replaced files, the install log, failures and their restore.
#include <set>

#include "updater/upd_fixture.h"

namespace {

const char ReadFailed[] = "アップデートデータの読み出しに失敗しました";
const char SavesQuestion[] = "アップデートすると現在のセーブデータは使えなくなります\nアップデートしてもよろしいですか？";
const char Done[] = "アップデート完了しました。";

class UpdInstall : public UpdTest {
protected:
    TestPackage pkg;

    void SetUp() override {
        UpdTest::SetUp();
        Put(install / "TALVEK35.EXE", "old exe");
        Put(install / "TXT" / "SEEN0001.TXT", "old scene 1");
        pkg.entries = {{"TALVEK35.EXE", "new exe"}, {"TXT\\SEEN0001.TXT", "new scene 1"}, {"TXT\\SEEN0002.TXT", "scene 2"}};
    }
    void AddSaves() {
        Put(install / "SAV" / "TALVEK35.SAV", "system save");
        Put(install / "SAV" / "SAVE0001.SAV", "slot 1");
    }
    // Starts on the package and presses run; returns what the pump said.
    int StartAndRun() {
        EXPECT_EQ(Start(WriteUpdate(pkg.Bytes())), 1);
        return PressRun();
    }
    void ExpectUpdated() {
        EXPECT_EQ(Get(install / "TALVEK35.EXE"), "new exe");
        EXPECT_EQ(Get(install / "TXT" / "SEEN0001.TXT"), "new scene 1");
        EXPECT_EQ(Get(install / "TXT" / "SEEN0002.TXT"), "scene 2");
    }
};

// The four save-data states, with and without a backup folder left from an
// earlier run.  A backup folder left from before takes no further backups;
// only saves moved aside go to a numbered folder beside it.
struct SaveCase {
    const char* label;
    bool saves;
    u8 savesBreak;
    int answer;           // pushed for the question (0: none asked)
    bool earlierBackup;   // "TestGame_old(1.0)" exists before the run
    const char* backup;   // the folder this run keeps its copies in, or null
    const char* savesTo;  // the folder whose SAV takes the saves, or null (they stay)
    bool updated;         // the files were written and completion shown
};
// The test log shows a case by its label, not by its bytes.
void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.label; }

const SaveCase SaveCases[] = {
    {"no saves", false, 0, 0, false, nullptr, nullptr, true},
    {"no saves, saves break", false, 1, 0, false, nullptr, nullptr, true},
    {"saves kept", true, 0, 0, false, "TestGame_old(1.0)", nullptr, true},
    {"saves moved", true, 1, IDYES, false, "TestGame_old(1.0)", "TestGame_old(1.0)", true},
    {"declined", true, 1, IDNO, false, nullptr, nullptr, false},
    {"saves moved, earlier backup", true, 1, IDYES, true, nullptr, "TestGame_old(1.0)_2", true},
    {"saves kept, earlier backup", true, 0, 0, true, nullptr, nullptr, true},
    {"no saves, earlier backup", false, 0, 0, true, nullptr, nullptr, true},
};

class UpdSaveStates : public UpdInstall, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(UpdSaveStates, Run) {
    const SaveCase& c = GetParam();
    RegisterInstall();
    if (c.saves) AddSaves();
    if (c.earlierBackup) Put(games / "TestGame_old(1.0)" / "SAV" / "OLD.SAV", "earlier save");
    pkg.savesBreak = c.savesBreak;
    if (c.answer) HL_PushMessageBoxAnswer(c.answer);
    auto before = Snapshot(games);

    int pumped = StartAndRun();
    std::vector<HL_MessageBoxRecord> boxes = HL_TakeMessageBoxes();
    size_t at = 0;
    if (c.answer) {
        ASSERT_GT(boxes.size(), at);
        EXPECT_EQ(boxes[at].text, SavesQuestion);
        EXPECT_EQ(boxes[at].caption, "Talvek_Update");
        EXPECT_EQ(boxes[at].type, (u32)(MB_YESNO | MB_ICONINFORMATION));
        at++;
    }

    if (!c.updated) {
        // Declined: nothing changed and the dialog waits as before.
        EXPECT_EQ(boxes.size(), at);
        EXPECT_EQ(pumped, 1);
        EXPECT_EQ(Snapshot(games), before);
        EXPECT_TRUE(HL_IsEnabled(HL_Control(UpdDialog, UPD_IDC_RUN)));
        EXPECT_TRUE(HL_IsEnabled(HL_Control(UpdDialog, UPD_IDC_CANCEL)));
        EXPECT_EQ(HL_WindowText(HL_Control(UpdDialog, UPD_IDC_TEXT)), "installed text");
        return;
    }
    EXPECT_EQ(pumped, 0);  // the program ended
    ASSERT_EQ(boxes.size(), at + 1);
    EXPECT_EQ(boxes[at].text, Done);
    EXPECT_EQ(boxes[at].type, (u32)(MB_OK | MB_ICONINFORMATION));
    ExpectUpdated();

    if (c.earlierBackup) {
        // The earlier backup is as it was: nothing of this run went into it.
        EXPECT_EQ(Snapshot(games / "TestGame_old(1.0)"),
                  (std::map<std::string, std::string>{{"SAV", "<folder>"}, {"SAV/OLD.SAV", "earlier save"}}));
    }
    std::set<std::string> folders, expected = {"Game"};
    for (auto& e : fs::directory_iterator(games))
        if (e.is_directory()) folders.insert(e.path().filename().string());
    if (c.earlierBackup) expected.insert("TestGame_old(1.0)");
    if (c.backup) expected.insert(c.backup);
    if (c.savesTo) expected.insert(c.savesTo);
    EXPECT_EQ(folders, expected);
    if (c.backup) {
        fs::path b = games / c.backup;
        // Replaced files are kept; new ones are not.
        EXPECT_EQ(Get(b / "TALVEK35.EXE"), "old exe");
        EXPECT_EQ(Get(b / "TXT" / "SEEN0001.TXT"), "old scene 1");
        EXPECT_FALSE(fs::exists(b / "TXT" / "SEEN0002.TXT"));
        if (!c.savesTo) {
            EXPECT_FALSE(fs::exists(b / "SAV"));
        }
    }
    if (c.savesTo) {
        fs::path b = games / c.savesTo;
        EXPECT_EQ(Get(b / "SAV" / "SAVE0001.SAV"), "slot 1");
        EXPECT_EQ(Get(b / "SAV" / "TALVEK35.SAV"), "system save");
        if (!c.backup) {
            EXPECT_EQ(Snapshot(b).size(), 3u);  // SAV and the two saves, nothing else
        }
        EXPECT_TRUE(fs::is_directory(install / "SAV"));
        EXPECT_TRUE(fs::is_empty(install / "SAV"));
    }
    if (c.saves && !c.savesTo) {
        EXPECT_EQ(Get(install / "SAV" / "SAVE0001.SAV"), "slot 1");
    }
    // Nothing of the run stays in the install folder.
    EXPECT_FALSE(fs::exists(install / ".sorvic-run"));
}

INSTANTIATE_TEST_SUITE_P(States, UpdSaveStates, ::testing::ValuesIn(SaveCases), UpdCaseName());

// The install log: in the install folder, in a sub-folder on the new file's
// way, nowhere, and one too short to hold its count.
struct LogCase {
    const char* label;
    const char* logAt;      // relative to the install folder, or null
    std::string before;     // the log's bytes before the run
    std::string after;      // expected bytes after the run
};
void PrintTo(const LogCase& c, std::ostream* os) { *os << c.label; }

std::string Le(u32 v) { return std::string{(char)v, (char)(v >> 8), (char)(v >> 16), (char)(v >> 24)}; }

class UpdLog : public UpdInstall, public ::testing::WithParamInterface<LogCase> {};

TEST_P(UpdLog, NewFilesAreRecorded) {
    const LogCase& c = GetParam();
    RegisterInstall();
    if (c.logAt) Put(install / c.logAt, c.before);
    pkg.entries.push_back({"NEW.DAT", "new data"});  // a new file at the root
    EXPECT_EQ(StartAndRun(), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Done});
    ExpectUpdated();
    if (c.logAt) {
        EXPECT_EQ(Get(install / c.logAt), c.after);
    }
}

const LogCase LogCases[] = {
    {"root", "install.log", Le(1) + std::string("OLD.DAT\0", 8),
     Le(3) + std::string("OLD.DAT\0TXT\\SEEN0002.TXT\0NEW.DAT\0", 33)},
    // Only the scenario file's way passes the TXT folder; NEW.DAT finds no log.
    {"sub-folder", "TXT/install.log", Le(0), Le(1) + std::string("TXT\\SEEN0002.TXT\0", 17)},
    {"none", nullptr, "", ""},
    {"short", "install.log", std::string("\x05", 1), Le(2) + std::string("TXT\\SEEN0002.TXT\0NEW.DAT\0", 25)},
    // A count at its maximum stays there.
    {"full count", "install.log", Le(0xFFFFFFFFu) + std::string("A\0", 2),
     Le(0xFFFFFFFFu) + std::string("A\0TXT\\SEEN0002.TXT\0NEW.DAT\0", 27)},
};

INSTANTIATE_TEST_SUITE_P(Logs, UpdLog, ::testing::ValuesIn(LogCases), UpdCaseName());

TEST_F(UpdInstall, NoLogNoBackupLeavesOnlyTheFiles) {
    RegisterInstall();
    auto before = Snapshot(games);
    EXPECT_EQ(StartAndRun(), 0);
    auto after = Snapshot(games);
    before["Game/TALVEK35.EXE"] = "new exe";
    before["Game/TXT/SEEN0001.TXT"] = "new scene 1";
    before["Game/TXT/SEEN0002.TXT"] = "scene 2";
    before["Game/SAV"] = "<folder>";  // the game saves into it
    EXPECT_EQ(after, before);
}

// A target that cannot be created (its folder is missing): the message names
// it, everything goes back as it was (the saves too), no completion is shown
// and the backup folder, holding nothing any more, goes.
TEST_F(UpdInstall, CreateFailurePutsEverythingBack) {
    RegisterInstall();
    AddSaves();
    pkg.savesBreak = 1;
    pkg.entries.push_back({"NOFOLDER\\X.DAT", "x"});
    pkg.entries.push_back({"AFTER.DAT", "never written"});
    HL_PushMessageBoxAnswer(IDYES);
    auto before = Snapshot(games);
    EXPECT_EQ(StartAndRun(), 0);
    std::vector<HL_MessageBoxRecord> boxes = HL_TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, SavesQuestion);
    EXPECT_EQ(boxes[1].text, "『NOFOLDER\\X.DAT』　ファイルを作成できません、アップデートに失敗しました。");
    EXPECT_EQ(boxes[1].type, (u32)(MB_OK | MB_ICONWARNING));
    EXPECT_EQ(Snapshot(games), before);
}

// The update file shrinks after the dialog opened: the short read of an
// entry's data stops the run like a file that cannot be created, with saves
// kept or without any.
TEST_F(UpdInstall, ShortReadPutsEverythingBack) {
    for (int saves = 0; saves < 2; saves++) {
        SCOPED_TRACE(saves ? "saves kept" : "no saves");
        UPD_ResetGlobals();
        HL_Reset();
        RegisterInstall();
        if (saves) Put(install / "SAV" / "SAVE0001.SAV", "slot 1");
        auto before = Snapshot(games);
        std::vector<u8> bytes = pkg.Bytes();
        std::string path = WriteUpdate(bytes);
        EXPECT_EQ(Start(path), 1);
        fs::resize_file(path, bytes.size() - 3);  // inside the last entry's data
        EXPECT_EQ(PressRun(), 0);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                                  "『TXT\\SEEN0002.TXT』　ファイルを作成できません、アップデートに失敗しました。"});
        EXPECT_EQ(Snapshot(games), before);
    }
}

TEST_F(UpdInstall, EmptyVersion) {
    RegisterInstall();
    Put(install / "SAV" / "SAVE0001.SAV", "slot 1");
    pkg.version = "";
    pkg.title = "ゲーム";
    EXPECT_EQ(Start(WriteUpdate(pkg.Bytes())), 1);
    EXPECT_EQ(HL_WindowText(UpdMainWnd), "ゲーム");
    EXPECT_EQ(PressRun(), 0);
    EXPECT_EQ(Get(games / "TestGame_old" / "TALVEK35.EXE"), "old exe");
}

TEST_F(UpdInstall, VersionInTheCaption) {
    RegisterInstall();
    // Cut to 259 bytes.
    pkg.title = std::string(255, 'T');
    EXPECT_EQ(Start(WriteUpdate(pkg.Bytes())), 1);
    EXPECT_EQ(HL_WindowText(UpdMainWnd), std::string(255, 'T') + "  Ve");
    UPD_ResetGlobals();
    HL_Reset();
    pkg.title = "ゲーム";
    pkg.version = "2.00";
    EXPECT_EQ(Start(WriteUpdate(pkg.Bytes())), 1);
    EXPECT_EQ(HL_WindowText(UpdMainWnd), "ゲーム  Ver.2.00");
}

// A second entry of the same name leaves the first backup (the original).
TEST_F(UpdInstall, RepeatedNameKeepsTheOriginalBackup) {
    RegisterInstall();
    Put(install / "SAV" / "SAVE0001.SAV", "slot 1");
    pkg.entries.push_back({"talvek35.exe", "newer exe"});
    EXPECT_EQ(StartAndRun(), 0);
    EXPECT_EQ(Get(install / "TALVEK35.EXE"), "newer exe");
    EXPECT_EQ(Get(games / "TestGame_old(1.0)" / "TALVEK35.EXE"), "old exe");
}

TEST_F(UpdInstall, EmptyFileIsWritten) {
    RegisterInstall();
    pkg.entries = {{"TALVEK35.EXE", ""}, {"EMPTY.DAT", ""}};
    EXPECT_EQ(StartAndRun(), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Done});
    EXPECT_EQ(Get(install / "TALVEK35.EXE"), "");
    EXPECT_EQ(Get(install / "EMPTY.DAT"), "");
}

// ".." and "." fold into the name; separators become '\' in the log.
TEST_F(UpdInstall, NamesAreWrittenInTheirPlainForm) {
    RegisterInstall();
    Put(install / "install.log", Le(0));
    pkg.entries = {{"TXT/./../TXT\\NEW.TXT", "n"}};
    EXPECT_EQ(StartAndRun(), 0);
    EXPECT_EQ(Get(install / "TXT" / "NEW.TXT"), "n");
    EXPECT_EQ(Get(install / "install.log"), Le(1) + std::string("TXT\\NEW.TXT\0", 12));
}

TEST_F(UpdInstall, InstallPathEndingInASeparatorKeepsTheBackupInside) {
    std::string path = install.string() + "/";
    Register(path.c_str());
    Put(install / "SAV" / "SAVE0001.SAV", "slot 1");
    EXPECT_EQ(StartAndRun(), 0);
    EXPECT_EQ(Get(install / "TestGame_old(1.0)" / "TALVEK35.EXE"), "old exe");
}

// Not installed: no key, or a key without "Path".  The run stays disabled and
// pressing it does nothing.
TEST_F(UpdInstall, NotInstalled) {
    for (int withKey = 0; withKey < 2; withKey++) {
        UPD_ResetGlobals();
        HL_Reset();
        if (withKey) Register(nullptr);
        auto before = Snapshot(games);
        EXPECT_EQ(Start(WriteUpdate(pkg.Bytes())), 1);
        EXPECT_EQ(HL_WindowText(HL_Control(UpdDialog, UPD_IDC_TEXT)), "not installed text");
        EXPECT_FALSE(HL_IsEnabled(HL_Control(UpdDialog, UPD_IDC_RUN)));
        EXPECT_EQ(PressRun(), 1);
        UPD_InstallRun(UpdDialog);  // even a run that reaches the dialog does nothing
        EXPECT_TRUE(OS_IsWindow(UpdMainWnd));
        EXPECT_EQ(Snapshot(games), before);
        EXPECT_TRUE(HL_TakeMessageBoxes().empty());
    }
}

// A package refused as a whole shows the read failure and touches nothing.
TEST_F(UpdInstall, RefusedPackageTouchesNothing) {
    RegisterInstall();
    AddSaves();
    pkg.savesBreak = 1;
    pkg.entries.push_back({"..\\OUTSIDE.DAT", "x"});
    auto before = Snapshot(root / "games");
    EXPECT_EQ(Start(WriteUpdate(pkg.Bytes())), 1);
    EXPECT_FALSE(OS_IsWindow(UpdMainWnd));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{ReadFailed});
    EXPECT_EQ(Snapshot(root / "games"), before);
}

}  // namespace
