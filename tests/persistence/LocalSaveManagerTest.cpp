/*
 * Runs LocalSaveManager on real files in a temporary folder of its own, with a fixed clock and
 * with log lines, console text and cloud uploads captured for checking. The tests put a save file,
 * a backup or both in place, call initialise, load, save or reset, and then compare the live
 * record with what is on disk. Together they describe the recovery order: the save file first,
 * then its backup, then a new player, with unreadable files renamed and kept.
 */
#include "game/persistence/LocalSaveManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RecordFixtures.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/storage/AtomicFile.h"
#include "engine/storage/Paths.h"
#include "engine/ui/UI.h"
#include "game/shared/DataToSaveBinary.h"

using namespace engine;
using VornBase::DataToSave;
using VornBase::DataToSaveBinary;
using VornBase::LocalSaveManager;
namespace fs = std::filesystem;

namespace {

// The fixed time makes two things predictable: a new player's lastDailyReward and the number at
// the end of a damaged file's new name.
constexpr int64_t NOW = 1750000000;

class LocalSaveManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep test programs that run at the same time out of
        // each other's folders.
        dir = fs::temp_directory_path() /
              ("trinket-save-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        Paths::SetPersistentDataPath(dir.string());
        file = dir / "dadesLocals.dat";
        backup = AtomicFile::BackupPath(file);
        WallClock::Set(NOW);
        logToken = Log::AddListener([this](LogLevel level, const std::string& m) {
            logs.push_back(std::string(Log::LevelName(level)) + ": " + m);
        });
        Log::SetEchoToStderr(false);
        // cloudUpload is static and this function holds a pointer to the fixture, so TearDown must
        // clear it before the fixture is destroyed. The same goes for the log listener.
        LocalSaveManager::cloudUpload = [this](const DataToSave& copy) { uploads.push_back(copy); };
        manager = NewManager();
    }
    void TearDown() override {
        LocalSaveManager::cloudUpload = nullptr;
        Log::SetEchoToStderr(true);
        Log::RemoveListener(logToken);
        WallClock::UseSystemClock();
        Paths::ResetOverrides();
        fs::remove_all(dir);
    }

    // A manager as the loading scene makes it, with its console text.
    LocalSaveManager* NewManager() {
        auto* m = GameObject::Create("LocalSaveManager")->AddComponent<LocalSaveManager>();
        // Each call points consoleText at the newest manager's console, so expectations on the
        // text concern the manager made last.
        consoleText = GameObject::Create("console")->AddComponent<Text>();
        m->console = consoleText;
        return m;
    }

    // Writes directly, not through AtomicFile, so putting a file in place replaces its content
    // without creating a backup. An empty vector gives a file of zero length.
    void WriteFile(const fs::path& p, const std::vector<uint8_t>& bytes) {
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    }
    // A file that cannot be read gives an empty vector, the same result as an empty file; use
    // fs::exists where the difference matters.
    std::vector<uint8_t> FileBytes(const fs::path& p) {
        auto read = AtomicFile::Read(p);
        return read ? *read.bytes : std::vector<uint8_t>{};
    }
    // If the bytes are not a valid record, the test is marked as failed and a default record is
    // returned, so the caller can carry on.
    DataToSave FileRecord(const fs::path& p) {
        auto read = DataToSaveBinary::Read(FileBytes(p));
        EXPECT_TRUE(read) << read.error;
        return read ? *read.record : DataToSave{};
    }
    std::vector<fs::path> DamagedCopies() {
        std::vector<fs::path> out;
        // rfind with position 0 matches only at the start of the name. A backup put aside is
        // called dadesLocals.dat.bak.damaged-..., so it is not counted here.
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind("dadesLocals.dat.damaged-", 0) == 0) out.push_back(e.path());
        return out;
    }
    bool Logged(const std::string& start) {
        for (const auto& l : logs)
            if (l.rfind(start, 0) == 0) return true;
        return false;
    }

    static DataToSave Progress(int level) {
        // The time is 1000 seconds before NOW, so a loaded record can be told from a new player
        // created during the test. Each call allocates its own room array, so changing one record
        // leaves the others alone.
        DataToSave r = recordtest::NewPlayer(NOW - 1000);
        r.actualLevel = level;
        r.goldCoins = 480;
        r.roomObjectsUnlocked = std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{1, 1, 0, 0, 1});
        return r;
    }

    // As a member it exists before SetUp creates game objects and is destroyed only after
    // TearDown.
    Engine eng;
    fs::path dir, file, backup;
    std::vector<std::string> logs;
    // The records are copies, but their room arrays are shared pointers: a later change to the
    // live array shows in an upload already noted here.
    std::vector<DataToSave> uploads;
    int logToken = 0;
    Text* consoleText = nullptr;
    LocalSaveManager* manager = nullptr;
};

}  // namespace

TEST_F(LocalSaveManagerTest, FirstStartCreatesAndSavesTheNewPlayer) {
    // The flag is set before initialising to show that it belongs to the running game: it survives
    // in the live record, while the file and the upload hold false.
    manager->dadesLocals.starterPackBuyed = true;
    manager->InitialiseLocally();

    DataToSave expected = recordtest::NewPlayer(NOW);
    expected.starterPackBuyed = true;  // kept from the live record
    EXPECT_EQ(manager->dadesLocals, expected);
    expected.starterPackBuyed = false;  // the file never holds true
    EXPECT_EQ(FileRecord(file), expected);
    EXPECT_EQ(consoleText->text, "\nINITIALIZING LOCALLY\nCALLING saveCloudData from saveLocally");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0], expected);
}

TEST_F(LocalSaveManagerTest, InitialiseLoadsAnExistingFileWithoutRewritingIt) {
    std::vector<uint8_t> saved = DataToSaveBinary::Write(Progress(37));
    WriteFile(file, saved);
    manager->dadesLocals.starterPackBuyed = true;
    manager->InitialiseLocally();

    DataToSave expected = Progress(37);
    // Everything comes from the file except this flag, where the file's false must not replace the
    // live true.
    expected.starterPackBuyed = true;
    EXPECT_EQ(manager->dadesLocals, expected);
    EXPECT_EQ(FileBytes(file), saved);
    EXPECT_EQ(consoleText->text, "\nINITIALIZING LOCALLY\nloadingLocally LEVEL = 37");
    EXPECT_TRUE(uploads.empty());
}

TEST_F(LocalSaveManagerTest, LoadWithoutAFileGivesNone) {
    manager->dadesLocals.goldCoins = 9;
    EXPECT_EQ(manager->LoadGameLocally(), nullptr);
    EXPECT_EQ(consoleText->text, "\nloadingLocally NOLOCALDATA");
    EXPECT_EQ(manager->dadesLocals.goldCoins, 9);
}

TEST_F(LocalSaveManagerTest, SavedArrayIsTheLiveOneAndStarterPackIsNotStored) {
    WriteFile(file, DataToSaveBinary::Write(Progress(4)));
    // Loading returns the address of the live record itself, not of a copy, so changes made
    // through either one are the same change.
    ASSERT_EQ(manager->LoadGameLocally(), &manager->dadesLocals);

    (*manager->dadesLocals.roomObjectsUnlocked)[2] = 1;
    manager->dadesLocals.starterPackBuyed = true;
    manager->SaveGameLocally();

    EXPECT_EQ(FileRecord(file).roomObjectsUnlocked->at(2), 1);
    EXPECT_FALSE(FileRecord(file).starterPackBuyed);
    ASSERT_EQ(uploads.size(), 1u);
    // Comparing shared pointers compares addresses, so this requires the very same array and not
    // just equal contents.
    EXPECT_EQ(uploads[0].roomObjectsUnlocked, manager->dadesLocals.roomObjectsUnlocked);  // shared
    EXPECT_FALSE(uploads[0].starterPackBuyed);
    // The previous content stays beside the file.
    EXPECT_EQ(FileRecord(backup), Progress(4));
}

TEST_F(LocalSaveManagerTest, ResetWithoutAFileChangesNothing) {
    manager->dadesLocals = Progress(12);
    manager->ResetData();
    EXPECT_TRUE(Logged("info: No save data to delete."));
    EXPECT_EQ(manager->dadesLocals, Progress(12));
}

TEST_F(LocalSaveManagerTest, ResetDeletesTheFileAndARestartMakesANewPlayer) {
    manager->dadesLocals = Progress(12);
    manager->dadesLocals.starterPackBuyed = true;
    manager->SaveGameLocally();
    // The first save finds no earlier file to keep; the second one turns the first into the
    // backup.
    manager->SaveGameLocally();  // a backup exists too
    ASSERT_TRUE(fs::exists(backup));

    manager->ResetData();
    EXPECT_TRUE(Logged("info: Data reset complete!"));
    EXPECT_FALSE(fs::exists(file));
    // The backup has to go too: with the save file missing, initialising falls back to a good
    // backup and would bring the old progress back.
    EXPECT_FALSE(fs::exists(backup));
    const DataToSave& r = manager->dadesLocals;
    EXPECT_EQ(r.actualLevel, 0);
    EXPECT_EQ(r.goldCoins, 0);
    EXPECT_EQ(r.roomNumber, 0);
    // A reset record is not a new player: level, coins, room and boosters are 0, where a new
    // player has 1, 200, 1 and 3. Hammers go to 5, and the daily reward time and the starter pack
    // flag keep their values.
    EXPECT_EQ(r.totalHammers, 5);
    EXPECT_EQ(*r.roomObjectsUnlocked, std::vector<int32_t>(5, 0));
    EXPECT_EQ(r.boosterIman + r.boosterBorrador + r.boosterRemoli + r.boosterGel, 0);
    EXPECT_EQ(r.lastDailyReward, NOW - 1000);
    EXPECT_TRUE(r.starterPackBuyed);

    // A second manager stands for the next start of the game. Its own record starts with the
    // default flag, so the true held by the first manager does not carry over.
    LocalSaveManager* restarted = NewManager();
    restarted->InitialiseLocally();
    EXPECT_EQ(restarted->dadesLocals, recordtest::NewPlayer(NOW));
}

TEST_F(LocalSaveManagerTest, SaveAfterResetWritesLevelZero) {
    manager->dadesLocals = Progress(12);
    manager->SaveGameLocally();
    manager->ResetData();
    manager->SaveGameLocally();
    EXPECT_EQ(FileRecord(file).actualLevel, 0);
    EXPECT_EQ(FileRecord(file).goldCoins, 0);
}

// A file that is not a player record is kept under another name and the backup takes its place;
// without a good backup a new player starts. Nothing is ever half-loaded.
TEST_F(LocalSaveManagerTest, DamagedFileIsMovedAsideAndTheBackupLoaded) {
    std::vector<uint8_t> good = DataToSaveBinary::Write(Progress(23));
    const std::vector<std::vector<uint8_t>> damaged = {
        {},                                                          // empty
        std::vector<uint8_t>(good.begin(), good.begin() + 200),      // truncated in the values
        recordtest::Ascii("{\"actualLevel\":23,\"goldCoins\":480}"),  // another format
        [&] { auto b = good; b[b.size() - 1] = 0x0a; return b; }(),  // no message end
    };
    for (size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        // The clock stands still, so a copy left by the previous case would hold the same name;
        // the new one would get a numbered name and the checks for one copy and its exact name
        // would fail.
        for (const auto& p : DamagedCopies()) fs::remove(p);
        WriteFile(file, damaged[i]);
        WriteFile(backup, good);
        logs.clear();

        LocalSaveManager* m = NewManager();
        m->InitialiseLocally();
        EXPECT_EQ(m->dadesLocals, Progress(23));
        EXPECT_EQ(consoleText->text, "\nINITIALIZING LOCALLY\nloadingLocally LEVEL = 23");
        EXPECT_TRUE(Logged("error: The save file " + file.string() + " cannot be read as a player record"));
        EXPECT_TRUE(Logged("warning: Loaded the previous save from the backup"));
        auto aside = DamagedCopies();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(aside[0].filename(), "dadesLocals.dat.damaged-" + std::to_string(NOW));
        EXPECT_EQ(FileBytes(aside[0]), damaged[i]);
        // Loading from the backup does not write the save file again.
        EXPECT_FALSE(fs::exists(file));  // until the next save
    }
}

TEST_F(LocalSaveManagerTest, DamagedFileWithoutAGoodBackupStartsANewPlayer) {
    std::vector<uint8_t> good = DataToSaveBinary::Write(Progress(23));
    // The array record and MessageEnd take 31 bytes together, so cutting 30 leaves just the array
    // record's type byte: all the members are readable, yet the file must still be rejected.
    std::vector<uint8_t> bad(good.begin(), good.end() - 30);
    WriteFile(file, bad);
    WriteFile(backup, recordtest::Ascii("not a save"));
    std::vector<uint8_t> olderAside = recordtest::Ascii("an earlier damaged save");
    // Takes the name that the damaged file would get at this second, which forces the numbered
    // form ending in -2.
    WriteFile(dir / ("dadesLocals.dat.damaged-" + std::to_string(NOW)), olderAside);

    manager->dadesLocals.goldCoins = 77;  // nothing of the damaged file leaks in
    manager->InitialiseLocally();
    EXPECT_EQ(manager->dadesLocals, recordtest::NewPlayer(NOW));
    EXPECT_EQ(FileRecord(file), recordtest::NewPlayer(NOW));
    EXPECT_TRUE(Logged("error: The backup save " + backup.string() + " cannot be read either"));
    // Both damaged files are kept: the new one under a numbered name.
    EXPECT_EQ(FileBytes(dir / ("dadesLocals.dat.damaged-" + std::to_string(NOW))), olderAside);
    EXPECT_EQ(FileBytes(dir / ("dadesLocals.dat.damaged-" + std::to_string(NOW) + "-2")), bad);
    // The unreadable backup is kept aside too, not replaced by the saves that follow.
    manager->SaveGameLocally();
    // Initialising has already written the save file, so both of these saves replace the backup;
    // the unreadable text survives only because it was renamed first.
    manager->SaveGameLocally();
    EXPECT_EQ(FileBytes(dir / ("dadesLocals.dat.bak.damaged-" + std::to_string(NOW))), recordtest::Ascii("not a save"));
}

TEST_F(LocalSaveManagerTest, MissingFileFallsBackToAGoodBackup) {
    WriteFile(backup, DataToSaveBinary::Write(Progress(8)));
    manager->InitialiseLocally();
    EXPECT_EQ(manager->dadesLocals, Progress(8));
    // A missing file is not a damaged one, so nothing is put aside.
    EXPECT_TRUE(DamagedCopies().empty());
}

TEST_F(LocalSaveManagerTest, UnwritableFileIsLoggedAndPlayGoesOn) {
    manager->dadesLocals = Progress(5);
    manager->SaveGameLocally();
    fs::remove(file);
    // A regular file cannot be renamed over a folder, so this makes the final step of the save
    // fail whatever rights the user has.
    fs::create_directories(file);  // the name is taken by a folder: the file cannot be replaced

    manager->dadesLocals.goldCoins = 999;
    manager->SaveGameLocally();
    EXPECT_TRUE(Logged("error: Could not save the game to " + file.string()));
    EXPECT_EQ(manager->dadesLocals.goldCoins, 999);
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_FALSE(fs::exists(AtomicFile::TempPath(file)));
    // One upload comes from the successful save and one from the failed save, so an upload does
    // not depend on the local write succeeding.
    ASSERT_EQ(uploads.size(), 2u);  // the cloud copy still carries the progress
    EXPECT_EQ(uploads[1].goldCoins, 999);
}
