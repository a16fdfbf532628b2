// `trinket levelgen`, run as a designer would: its files load as authored levels, a seed repeats
// a run, and bad arguments or files fail loudly without leaving a half-written file behind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game/content/ContentLoader.h"
#include "game/levelgen/LevelJson.h"

using namespace VornBase;
namespace fs = std::filesystem;

namespace {

// The environment variable wins over the directory fixed at build time, so the tests can run
// against another content tree.
std::string ContentDir() {
    const char* dir = std::getenv("TRINKET_CONTENT_DIR");
    return dir ? dir : TRINKET_SOURCE_CONTENT_DIR;
}

// Binary mode keeps the bytes as they are, so comparing two results compares the files exactly. A
// file that cannot be opened reads as an empty string.
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream closes at the end of the statement, so the text is on disk before a command
// is started. An existing file is replaced.
void WriteFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

class LevelGenCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name give each test its own directory, so tests running in
        // parallel do not touch each other's files.
        dir = fs::temp_directory_path() / ("trinket-levelgen-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        auto loaded = LoadItems(ContentDir() + "/items.json");
        ASSERT_TRUE(loaded.Ok()) << loaded.Error();
        // The item list is what LoadLevels and CheckLevel later compare level items with. If
        // loading fails, the assertion above keeps the test body from running.
        items = loaded.value;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Exit code; standard error goes to dir/err.
    int Run(const std::string& args) {
        // The shell splits args into words and recreates dir/err on each run, so Errors() holds
        // the messages of the latest run only.
        std::string command = std::string(TRINKET_EXE) + " levelgen " + args + " 2>" + (dir / "err").string();
        int status = std::system(command.c_str());
        // std::system returns a wait status, not the exit code itself. A command that did not exit
        // normally gives -1, which matches none of the expected codes 0, 1 and 2.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Errors() { return Read(dir / "err"); }

    fs::path dir;
    ItemList items;
};

TEST_F(LevelGenCommand, WritesLevelsTheContentLoaderAccepts) {
    fs::path out = dir / "levels.json";
    ASSERT_EQ(Run("--count 40 --seed 7 --out " + out.string()), 0) << Errors();
    auto levels = LoadLevels(out.string(), items);
    ASSERT_TRUE(levels.Ok()) << levels.Error();
    ASSERT_EQ(levels.value.size(), 40u);
    for (const auto& level : levels.value) {
        EXPECT_EQ(level.levelType, LevelData::NORMAL);
        EXPECT_GE(level.levelObjectives.size(), 1u);
        EXPECT_LE(level.levelObjectives.size(), 6u);
    }
    // The temporary file beside the output must be gone once the run has succeeded.
    EXPECT_FALSE(fs::exists(out.string() + ".tmp"));
}

TEST_F(LevelGenCommand, ASeedRepeatsTheRun) {
    ASSERT_EQ(Run("--count 5 --seed 99 --out " + (dir / "a.json").string()), 0) << Errors();
    ASSERT_EQ(Run("--count 5 --seed 99 --out " + (dir / "b.json").string()), 0) << Errors();
    ASSERT_EQ(Run("--count 5 --seed 100 --out " + (dir / "c.json").string()), 0) << Errors();
    EXPECT_EQ(Read(dir / "a.json"), Read(dir / "b.json"));
    // Without a second seed, a command that ignored --seed and always wrote the same levels would
    // pass.
    EXPECT_NE(Read(dir / "a.json"), Read(dir / "c.json"));
}

TEST_F(LevelGenCommand, WithoutASeedTellsTheSeedItUsed) {
    ASSERT_EQ(Run("--count 3 --out " + (dir / "a.json").string()), 0) << Errors();
    std::string err = Errors();
    auto at = err.find("seed ");
    ASSERT_NE(at, std::string::npos) << err;
    // Takes the text between "seed " and the end of that line. For "seed 42" at position 0 the
    // newline is at 7, and 7 - 0 - 5 leaves the two characters "42".
    std::string seed = err.substr(at + 5, err.find('\n', at) - at - 5);
    ASSERT_EQ(Run("--count 3 --seed " + seed + " --out " + (dir / "b.json").string()), 0) << Errors();
    EXPECT_EQ(Read(dir / "a.json"), Read(dir / "b.json"));
}

TEST_F(LevelGenCommand, ReRollsAHandMadeLevelAsManualModeDoes) {
    // The first group has no "change" field, which must read as unmarked. The second is marked and
    // has quantity 0, so both its item and its quantity have to be drawn.
    const std::string handMade = R"({
      "levelNum": "draft", "secondsLevel": 150, "secondsFor3Stars": 100, "seconsFor2Stars": 60, "levelType": 0,
      "levelItemGroups": [
        {"levelItem": "apple", "levelItemQty": 7},
        {"levelItem": "anything", "levelItemQty": 0, "change": true}
      ],
      "levelObjectives": [
        {"levelItem": "gift", "levelItemQty": 3, "change": false},
        {"levelItem": "to be drawn", "levelItemQty": 2, "change": true}
      ]
    })";
    WriteFile(dir / "draft.json", handMade);
    fs::path out = dir / "out.json";
    ASSERT_EQ(Run("--manual " + (dir / "draft.json").string() + " --seed 4 --out " + out.string()), 0) << Errors();
    auto read = LevelJson::Read(Read(out), out.string());
    ASSERT_TRUE(read.levels.Ok()) << read.levels.Error();
    // A file holding one level object must come back as one object, not as a list of one.
    ASSERT_TRUE(read.single);
    const LevelData& level = read.levels.value[0];
    EXPECT_TRUE(CheckLevel(level, 0, items).empty());
    EXPECT_EQ(level.levelNum, "draft");
    EXPECT_EQ(level.secondsLevel, 150);
    EXPECT_EQ(level.levelItemGroups[0].levelItem, "apple");
    // Which item comes up depends on the seed and the item list, so only the disappearance of the
    // old name is checked.
    EXPECT_NE(level.levelItemGroups[1].levelItem, "anything");
    EXPECT_GE(level.levelItemGroups[1].levelItemQty, 3);
    EXPECT_LT(level.levelItemGroups[1].levelItemQty, 6);
    EXPECT_EQ(level.levelObjectives[0].levelItem, "gift");
    EXPECT_NE(level.levelObjectives[1].levelItem, "to be drawn");
    EXPECT_FALSE(level.levelObjectives[1].change);

    // The flags redraw every entry of their list; a list file comes back as a list.
    WriteFile(dir / "list.json", "[" + handMade + "]");
    ASSERT_EQ(Run("--manual " + (dir / "list.json").string() + " --new-groups --seed 4 --out " + out.string()), 0)
        << Errors();
    auto list = LevelJson::Read(Read(out), out.string());
    ASSERT_TRUE(list.levels.Ok()) << list.levels.Error();
    EXPECT_FALSE(list.single);
    // --new-groups does not reach the objectives, so the unmarked "gift" stays.
    EXPECT_EQ(list.levels.value[0].levelObjectives[0].levelItem, "gift");
    auto authored = LoadLevels(out.string(), items);
    EXPECT_TRUE(authored.Ok()) << authored.Error();
}

TEST_F(LevelGenCommand, NewObjectivesNeverNameOneItemTwice) {
    std::string objectives;
    // Builds the six objectives as JSON, with a comma before each but the first. Six is the most a
    // level may have, which gives repeated draws the most chances to show.
    for (const char* item : {"apple", "gift", "die", "egg", "ring", "mug"})
        objectives += std::string(objectives.empty() ? "" : ",") + "{\"levelItem\": \"" + item + "\", \"levelItemQty\": 1}";
    WriteFile(dir / "six.json", R"({"levelNum": "six", "secondsLevel": 150, "secondsFor3Stars": 100,
        "seconsFor2Stars": 60, "levelType": 0, "levelItemGroups": [], "levelObjectives": [)" + objectives + "]}");
    for (int seed = 1; seed <= 4; ++seed) {
        fs::path out = dir / ("out" + std::to_string(seed) + ".json");
        ASSERT_EQ(Run("--manual " + (dir / "six.json").string() + " --new-objectives --seed " + std::to_string(seed) +
                      " --out " + out.string()),
                  0)
            << Errors();
        auto read = LevelJson::Read(Read(out), out.string());
        ASSERT_TRUE(read.levels.Ok());
        // Names are not compared here; the rule is checked through CheckLevel, which must report
        // no problem for any of the four seeds.
        EXPECT_TRUE(CheckLevel(read.levels.value[0], 0, items).empty());
    }
}

TEST_F(LevelGenCommand, BadInputFailsAndLeavesTheOutputFileAlone) {
    fs::path out = dir / "out.json";
    // The output file exists beforehand with known text, so a failed run that truncated, replaced
    // or removed it would show.
    WriteFile(out, "keep me");
    WriteFile(dir / "broken.json", "{\"levelNum\": ");
    WriteFile(dir / "unknown.json", R"({"levelNum": "x", "secondsLevel": 150, "secondsFor3Stars": 100,
        "seconsFor2Stars": 60, "levelType": 0, "levelItemGroups": [],
        "levelObjectives": [{"levelItem": "no such item", "levelItemQty": 2}]})");
    struct Case {
        std::string args;
        int exit;
        std::string says;
    };
    // Exit code 2 stands for wrong arguments, 1 for files or content that cannot be used. Since
    // --out is appended to each case, the bare "--count" is followed by "--out", which must not be
    // taken as its value; "-1" after --seed, however, is read as a value and refused as one.
    const Case cases[] = {
        {"", 2, "--count N or --manual FILE"},
        {"--count", 2, "--count needs a value"},
        {"--count 0", 2, "--count must be"},
        {"--count 12x", 2, "--count must be"},
        {"--count 3 --seed -1", 2, "--seed must be"},
        {"--count 3 --new-groups", 2, "only apply to --manual"},
        {"--count 3 --manual x.json", 2, "cannot be used together"},
        {"--count 3 --colour red", 2, "unknown argument \"--colour\""},
        {"--count 3 --content-dir " + (dir / "nowhere").string(), 1, "items.json"},
        {"--manual " + (dir / "missing.json").string(), 1, "no such file"},
        {"--manual " + (dir / "broken.json").string(), 1, "broken.json"},
        {"--manual " + (dir / "unknown.json").string(), 1, "unknown item \"no such item\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.args + " --out " + out.string()), c.exit) << c.args;
        EXPECT_NE(Errors().find(c.says), std::string::npos) << c.args << ": " << Errors();
        EXPECT_EQ(Read(out), "keep me") << c.args;
    }
}

TEST(LevelJsonForm, ReadBackGivesTheLevelsThatWereWritten) {
    LevelData level;
    // The quotes inside the label check that writing escapes them and reading restores them.
    level.levelNum = "7 \"quoted\"";
    level.secondsLevel = 180;
    level.secondsFor3Stars = 100;
    level.seconsFor2Stars = 70;
    level.levelType = LevelData::LETTERS;
    level.levelItemGroups = {{"apple", 3, true}};
    level.levelLetters = {"C", "A", "T"};
    level.specialItems = {{"clover", 3, false}};
    // The default-built second level checks that a list keeps its length and that a level with
    // nothing filled in can still be read back.
    auto read = LevelJson::Read(LevelJson::Write({level, LevelData{}}), "mem");
    ASSERT_TRUE(read.levels.Ok()) << read.levels.Error();
    ASSERT_EQ(read.levels.value.size(), 2u);
    const LevelData& back = read.levels.value[0];
    EXPECT_EQ(back.levelNum, level.levelNum);
    EXPECT_EQ(back.levelType, LevelData::LETTERS);
    EXPECT_EQ(back.levelLetters, level.levelLetters);
    ASSERT_EQ(back.levelItemGroups.size(), 1u);
    EXPECT_TRUE(back.levelItemGroups[0].change);
    ASSERT_EQ(back.specialItems.size(), 1u);
    EXPECT_EQ(back.specialItems[0].levelItem, "clover");
}

TEST(LevelJsonForm, FormMistakesAreNamed) {
    struct Case {
        std::string text, says;
    };
    // The misspelt "chnage" is deliberate: an unknown field must be refused by name, or a
    // designer's mark would be lost unnoticed. Likewise "90" in quotes is text and is refused, not
    // converted.
    const Case cases[] = {
        {"42", "must hold a level object or a list"},
        {"[]", "holds no levels"},
        {R"([{"levelNum": "a"}])", "level (index 0): missing field \"secondsLevel\""},
        {R"({"levelNum": "a", "secondsLevel": "90", "secondsFor3Stars": 1, "seconsFor2Stars": 1, "levelType": 0,
             "levelItemGroups": [], "levelObjectives": []})", "secondsLevel must be a whole number"},
        {R"({"levelNum": "a", "secondsLevel": 90, "secondsFor3Stars": 1, "seconsFor2Stars": 1, "levelType": 0,
             "levelItemGroups": [{"levelItem": "x", "levelItemQty": 1, "chnage": true}], "levelObjectives": []})",
         "levelItemGroups[0]: unknown field \"chnage\""},
    };
    for (const auto& c : cases) {
        auto read = LevelJson::Read(c.text, "f.json");
        EXPECT_FALSE(read.levels.Ok()) << c.text;
        EXPECT_NE(read.levels.Error().find(c.says), std::string::npos) << read.levels.Error();
        // A failed read must hand back no levels at all, not those read before the mistake.
        EXPECT_TRUE(read.levels.value.empty());
    }
}

}  // namespace
