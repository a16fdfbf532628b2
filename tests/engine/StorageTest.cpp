/*
 * Checks preferences, the data and content folders, random ranges and the wall clock. All of these
 * are reached through static calls whose state outlasts a test. A preferences test therefore
 * points Paths at its own TempDir first and then calls PlayerPrefs::Reload, which drops the values
 * in memory and reads the file in that folder, so that a Reload also stands for a restart.
 * DeleteAll and Paths::ResetOverrides take that state back at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/storage/Paths.h"
#include "engine/storage/Prefs.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
// A fresh folder for one test, deleted with its contents at the end of the scope. The process id
// keeps test programs running side by side apart, and the counter does so for folders within one
// program.
class TempDir {
public:
    TempDir() {
        path = fs::temp_directory_path() / ("trinket-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // An earlier process with the same id may have left a folder behind; its files would be
        // read as this test's own.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    fs::path path;
    static inline int counter = 0;
};
}  // namespace

TEST(PrefsTest, ValuesSurviveARestartOnlyOnceFlushed) {
    TempDir dir;
    Paths::SetPersistentDataPath(dir.path.string());
    PlayerPrefs::Reload();
    PlayerPrefs::SetInt("CurrentLives", 4);
    PlayerPrefs::SetFloat("volume", 0.5f);
    PlayerPrefs::SetString("name", "Ana");
    PlayerPrefs::Reload();  // a restart before any flush
    EXPECT_FALSE(PlayerPrefs::HasKey("CurrentLives"));

    // Reload threw the unsaved values away, so they are set again before the flush.
    PlayerPrefs::SetInt("CurrentLives", 4);
    PlayerPrefs::SetFloat("volume", 0.5f);
    PlayerPrefs::SetString("name", "Ana");
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::Reload();
    EXPECT_EQ(PlayerPrefs::GetInt("CurrentLives"), 4);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("volume"), 0.5f);
    EXPECT_EQ(PlayerPrefs::GetString("name"), "Ana");
    // A key holds one kind; asking for another kind gives the default.
    EXPECT_EQ(PlayerPrefs::GetInt("name", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetInt("missing", 9), 9);
    PlayerPrefs::DeleteAll();
    Paths::ResetOverrides();
}

TEST(PrefsTest, DamagedFileStartsEmptyWithoutCrashing) {
    TempDir dir;
    Paths::SetPersistentDataPath(dir.path.string());
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before Reload reads it.
    std::ofstream(dir.path / "prefs.json") << "{not json";
    PlayerPrefs::Reload();
    EXPECT_FALSE(PlayerPrefs::HasKey("music"));
    PlayerPrefs::SetInt("music", 1);
    EXPECT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::Reload();
    EXPECT_EQ(PlayerPrefs::GetInt("music"), 1);
    PlayerPrefs::DeleteAll();
    Paths::ResetOverrides();
}

namespace {
// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
// Matches the start of the name only, as the ending varies; the order of the result is
// unspecified.
std::vector<fs::path> DamagedCopies(const fs::path& dir) {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("prefs.json.damaged-", 0) == 0) out.push_back(e.path());
    return out;
}
}  // namespace

// A damaged file: every entry that can still be read is kept, the rest is named in the log, and
// the damaged file is kept beside as it was.
TEST(PrefsTest, DamagedFileKeepsWhatCanBeReadAndACopy) {
    // The cases differ in how much is wrong: text that stops inside an entry, valid JSON whose
    // entries have the wrong form, and a number beyond the range of a double (1e400, where the
    // limit is about 1.8e308).
    struct Case {
        const char* name;
        std::string text;
        // Keys that must still be there after loading, and keys that must be absent and named in
        // the log.
        std::vector<std::string> kept, lost;
    } cases[] = {
        {"cut off in an entry",
         R"({"CurrentLives": {"t": "i", "v": 2}, "music": {"t": "i", "v": 0}, "sound": {"t": "i")",
         {"CurrentLives", "music"}, {"sound"}},
        {"entries of the wrong shape",
         R"({"CurrentLives": {"t": "i", "v": 2}, "music": 5, "sound": {"t": "i", "v": "on"}})",
         {"CurrentLives"}, {"music", "sound"}},
        {"a number too large",
         R"({"CurrentLives": {"t": "i", "v": 2}, "music": {"t": "i", "v": 1e400}})", {"CurrentLives"}, {"music"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Paths::SetPersistentDataPath(dir.path.string());
        std::ofstream(dir.path / "prefs.json") << c.text;
        std::vector<std::string> logged;
        // Listens during Reload only, as the messages about dropped entries are expected from
        // there.
        const int token = Log::AddListener([&](LogLevel, const std::string& m) { logged.push_back(m); });
        PlayerPrefs::Reload();
        Log::RemoveListener(token);
        for (const auto& k : c.kept) EXPECT_TRUE(PlayerPrefs::HasKey(k)) << k;
        EXPECT_EQ(PlayerPrefs::GetInt("CurrentLives"), 2);
        for (const auto& k : c.lost) {
            EXPECT_FALSE(PlayerPrefs::HasKey(k)) << k;
            // One message must hold both the word and the key in its quotes; the quotes keep a key
            // from matching inside a longer word.
            EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [&](const std::string& m) {
                return m.find("dropped") != std::string::npos && m.find("\"" + k + "\"") != std::string::npos;
            })) << k;
        }
        const auto copies = DamagedCopies(dir.path);
        ASSERT_EQ(copies.size(), 1u);
        // The copy must equal the damaged text exactly, including the parts that could not be
        // read.
        EXPECT_EQ(ReadText(copies[0]), c.text);
        ASSERT_TRUE(PlayerPrefs::Save());
        // The save replaced the damaged file, so this load finds a sound one and the number of
        // copies stays at 1.
        PlayerPrefs::Reload();
        EXPECT_EQ(PlayerPrefs::GetInt("CurrentLives"), 2) << "the next save keeps what was read";
        EXPECT_EQ(DamagedCopies(dir.path).size(), 1u) << "a sound file makes no copy";
        PlayerPrefs::DeleteAll();
    }
    Paths::ResetOverrides();
}

// A file lost to a power cut between two saves: the copy from before the last save stands in.
TEST(PrefsTest, AnEmptiedFileFallsBackOnThePreviousSave) {
    TempDir dir;
    Paths::SetPersistentDataPath(dir.path.string());
    PlayerPrefs::Reload();
    PlayerPrefs::SetInt("CurrentLives", 3);
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::SetInt("CurrentLives", 2);
    // The second save turns the file holding 3 into the backup and writes 2 as the current one.
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_FALSE(fs::exists(dir.path / "prefs.json.tmp"));
    // Opening with trunc leaves a file of zero bytes. The 3 read next can only come from the
    // backup, as the lost file held 2.
    std::ofstream(dir.path / "prefs.json", std::ios::trunc).flush();
    PlayerPrefs::Reload();
    EXPECT_EQ(PlayerPrefs::GetInt("CurrentLives"), 3);
    PlayerPrefs::DeleteAll();
    Paths::ResetOverrides();
}

// A save of what the file already holds writes nothing, so the backup stays the save before;
// a file changed or gone on the disk is written again.
TEST(PrefsTest, AnUnchangedSaveLeavesTheFileAndItsBackup) {
    TempDir dir;
    Paths::SetPersistentDataPath(dir.path.string());
    PlayerPrefs::Reload();
    PlayerPrefs::SetInt("CurrentLives", 3);
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::SetInt("CurrentLives", 2);
    ASSERT_TRUE(PlayerPrefs::Save());
    // Nothing has changed since the last save. Were the file written again here, the backup would
    // hold 2 as well, and the fallback below would give 2 instead of 3.
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::Reload();
    EXPECT_EQ(PlayerPrefs::GetInt("CurrentLives"), 2);
    std::ofstream(dir.path / "prefs.json", std::ios::trunc).flush();
    PlayerPrefs::Reload();
    EXPECT_EQ(PlayerPrefs::GetInt("CurrentLives"), 3) << "the backup is the save before the last change";
    // The 3 in memory came from the backup while the main file is still empty, so this save has
    // something to write.
    ASSERT_TRUE(PlayerPrefs::Save());  // the emptied file is written again
    PlayerPrefs::Reload();
    EXPECT_EQ(PlayerPrefs::GetInt("CurrentLives"), 3);
    EXPECT_TRUE(fs::exists(dir.path / "prefs.json"));
    PlayerPrefs::DeleteAll();
    Paths::ResetOverrides();
}

// Values this build cannot hold read as absent and stay in the file as written until set.
TEST(PrefsTest, OutOfRangeValuesStayAsWritten) {
    TempDir dir;
    Paths::SetPersistentDataPath(dir.path.string());
    // 1e39 fits a double but not a float, whose limit is about 3.4e38, and 5000000000 is above the
    // largest 32-bit int, 2147483647. Both are valid JSON, unlike a damaged entry.
    std::ofstream(dir.path / "prefs.json")
        << R"({"volume": {"t": "f", "v": 1e39}, "big": {"t": "i", "v": 5000000000}, "music": {"t": "i", "v": 1}})";
    PlayerPrefs::Reload();
    EXPECT_FALSE(PlayerPrefs::HasKey("volume"));
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("volume", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetInt("big", -1), -1);
    EXPECT_TRUE(DamagedCopies(dir.path).empty()) << "well-formed: nothing is damaged";
    // Changing another key makes the save write the file, which shows whether the two unreadable
    // values are carried over.
    PlayerPrefs::SetInt("music", 0);
    ASSERT_TRUE(PlayerPrefs::Save());
    // Parsed directly, because PlayerPrefs reports these two entries as absent.
    auto saved = nlohmann::json::parse(ReadText(dir.path / "prefs.json"));
    EXPECT_EQ(saved["volume"]["v"].get<double>(), 1e39);
    EXPECT_EQ(saved["big"]["v"].get<int64_t>(), 5000000000);
    PlayerPrefs::SetFloat("volume", 0.5f);
    // Deleting works on the stored entry even though the key reads as absent.
    PlayerPrefs::DeleteKey("big");
    ASSERT_TRUE(PlayerPrefs::Save());
    saved = nlohmann::json::parse(ReadText(dir.path / "prefs.json"));
    EXPECT_EQ(saved["volume"]["v"].get<double>(), 0.5);
    EXPECT_FALSE(saved.contains("big"));
    PlayerPrefs::DeleteAll();
    Paths::ResetOverrides();
}

// A clean exit flushes the preferences after every component's OnApplicationQuit, so what a
// component stores on its way out is kept.
TEST(PrefsTest, ACleanExitWritesWhatComponentsStoreOnQuit) {
    TempDir dir;
    Paths::SetPersistentDataPath(dir.path.string());
    PlayerPrefs::Reload();
    struct StoresOnQuit : Component {
        void OnApplicationQuit() override { PlayerPrefs::SetInt("quitStored", 7); }
    };
    {
        Engine eng;
        GameObject::Create("quitter")->AddComponent<StoresOnQuit>();
        eng.Step();
        static int seenByHook = 0;  // hooks stay for the process: nothing of this scope in it
        // The hook can run without captures because seenByHook is static; it copies the value out
        // so that the test can check it after Shutdown.
        Engine::AddShutdownHook([] { seenByHook = PlayerPrefs::GetInt("quitStored"); });
        eng.Shutdown();
        EXPECT_EQ(seenByHook, 7);  // hooks run after OnApplicationQuit
    }
    // Drops the values in memory, so the 7 must come from the file written during Shutdown.
    PlayerPrefs::Reload();
    EXPECT_EQ(PlayerPrefs::GetInt("quitStored"), 7);
    PlayerPrefs::DeleteAll();
}

TEST(PathsTest, DataFolderFollowsOverrideThenEnvironmentThenXdg) {
    TempDir dir;
    Paths::ResetOverrides();
    const char* oldEnv = std::getenv("TRINKET_DATA_DIR");
    // Copied at once, since changing the environment may invalidate the pointer from getenv.
    // Afterwards oldEnv only tells whether the variable was set.
    std::string saved = oldEnv ? oldEnv : "";
    ::unsetenv("TRINKET_DATA_DIR");
    ::setenv("XDG_DATA_HOME", dir.path.string().c_str(), 1);
    // The application's folder name is added under XDG_DATA_HOME, while TRINKET_DATA_DIR and the
    // override are used exactly as given.
    EXPECT_EQ(Paths::PersistentDataPath(), (dir.path / "trinket-trio").string());
    ::setenv("TRINKET_DATA_DIR", (dir.path / "env").string().c_str(), 1);
    EXPECT_EQ(Paths::PersistentDataPath(), (dir.path / "env").string());
    Paths::SetPersistentDataPath((dir.path / "flag").string());
    EXPECT_EQ(Paths::PersistentDataPath(), (dir.path / "flag").string());
    EXPECT_TRUE(fs::is_directory(dir.path / "flag"));
    Paths::ResetOverrides();
    if (oldEnv) ::setenv("TRINKET_DATA_DIR", saved.c_str(), 1);
    else ::unsetenv("TRINKET_DATA_DIR");
}

TEST(ResourcesTest, LoadsByPathWithoutExtensionAndRefusesEscapes) {
    TempDir dir;
    fs::create_directories(dir.path / "LootInfo");
    std::ofstream(dir.path / "LootInfo" / "StarsChestLoot.csv") << "a,b\n1,2\n";
    // Puts a real file just outside the content folder, so that the path with .. has something to
    // reach.
    std::ofstream(dir.path.parent_path() / "secret.txt") << "x";
    Paths::SetContentPath(dir.path.string());
    EXPECT_EQ(Resources::LoadText("LootInfo/StarsChestLoot").value_or(""), "a,b\n1,2\n");
    EXPECT_FALSE(Resources::LoadText("LootInfo/Missing"));
    EXPECT_FALSE(Resources::LoadText("../secret"));
    EXPECT_FALSE(Resources::LoadText("/etc/passwd"));
    // This file lies beside the temporary folder, so TempDir does not remove it.
    fs::remove(dir.path.parent_path() / "secret.txt");
    Paths::ResetOverrides();
}

TEST(RandomTest, IntegerRangesAreHalfOpenAndFloatRangesClosed) {
    Random::InitState(7);
    bool sawMin = false;
    for (int i = 0; i < 2000; ++i) {
        int v = Random::Range(-2, 2);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 2);
        // The possible values are -2, -1, 0 and 1, so 2000 draws are ample to meet the lower
        // bound. The fixed seed makes each run draw the same numbers.
        sawMin |= v == -2;
        float f = Random::Range(-2.0f, 2.0f);
        ASSERT_GE(f, -2.0f);
        ASSERT_LE(f, 2.0f);
    }
    EXPECT_TRUE(sawMin);
    // An empty range gives its lower bound.
    EXPECT_EQ(Random::Range(5, 5), 5);
    Random::InitState(42);
    int a = Random::Range(0, 1000);
    Random::InitState(42);
    EXPECT_EQ(Random::Range(0, 1000), a);
}

TEST(WallClockTest, FakeClockAdvancesAndSystemClockReturns) {
    WallClock::Set(1'700'000'000);
    WallClock::Advance(65 * 60);
    // 65 * 60 adds 3900 seconds, so the clock must read 1'700'003'900.
    EXPECT_EQ(WallClock::Now(), 1'700'000'000 + 65 * 60);
    EXPECT_EQ(WallClock::LocalNow(), WallClock::Now());
    // The fake time is shared by the whole process and would otherwise reach later tests.
    WallClock::UseSystemClock();
    EXPECT_FALSE(WallClock::IsFake());
    EXPECT_GT(WallClock::Now(), 1'700'000'000);
}
