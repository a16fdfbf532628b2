// Numbers too large for a double in every file and line the program reads: each gets a message
// naming the file and the field, and the game goes on where it can.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "LevelFixture.h"
#include "engine/storage/Paths.h"

namespace trinket_test {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}
std::string Read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
// Replaces the first `from` in a content file.
void Edit(const fs::path& path, const std::string& from, const std::string& to) {
    std::string text = Read(path);
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " in " << path;
    Write(path, text.replace(at, from.size(), to));
}

struct Case {
    const char* name;
    // Sets the files up in the data folder and the copy of the content.
    std::function<void(const fs::path& data, const fs::path& content)> setUp;
    std::vector<std::string> args;  // after --data-dir; empty: a headless session
    bool plays;                     // the game comes up (else it stops before play with `exitCode`)
    std::vector<std::string> said;  // parts of the message, in the log or on standard error
    int exitCode = 2;
};

TEST(HugeNumbers, EveryReaderNamesTheFieldAndTheGameGoesOnWhereItCan) {
    const Case cases[] = {
        {"player settings",
         [](const fs::path& data, const fs::path&) { Write(data / "settings.json", R"({"offline": 1e400})"); },
         {}, true, {"settings.json", "\"offline\"", "too large"}, 0},
        {"preferences",
         [](const fs::path& data, const fs::path&) {
             Write(data / "prefs.json", R"({"music": {"t": "i", "v": -1e309}, "sound": {"t": "i", "v": 0}})");
         },
         {}, true, {"prefs.json", "music", "too large"}, 0},
        {"locale",
         [](const fs::path&, const fs::path& content) { Edit(content / "locales/en.json", R"("Play")", "1e400"); },
         {}, true, {"en.json", "too large"}, 0},
        {"items",
         [](const fs::path&, const fs::path& content) { Edit(content / "items.json", R"("smallSize": 0.)", R"("smallSize": 1e400)"); },
         {}, false, {"items.json", "smallSize", "too large"}, 2},
        {"levels",
         [](const fs::path&, const fs::path& content) { Edit(content / "levels.json", R"("secondsLevel": 90)", R"("secondsLevel": -1e309)"); },
         {}, false, {"levels.json", "secondsLevel", "too large"}, 2},
        {"generator level file",
         [](const fs::path& data, const fs::path& content) {
             std::string level = Read(content / "levels.json");
             Write(data / "manual.json", level.replace(level.find(R"("secondsLevel": 90)"), 18, R"("secondsLevel": 1e400)"));
         },
         {"levelgen", "--manual", "@data/manual.json"}, false, {"manual.json", "secondsLevel", "too large"}, 1},
        {"replay file",
         [](const fs::path& data, const fs::path&) {
             Write(data / "session.jsonl",
                   R"({"recording":"trinket-session","version":1,"seed":1,"screen":"1080x1920","scene":"","clock":1e400})"
                   "\n");
         },
         {"--headless", "--replay", "@data/session.jsonl"}, false, {"session.jsonl", "clock"}, 2},
    };
    const std::string shippedContent = engine::Paths::ContentPath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir data, content;
        fs::copy(shippedContent, content.path(), fs::copy_options::recursive);
        c.setUp(data.path(), content.path());
        ::setenv("TRINKET_CONTENT_DIR", content.path().c_str(), 1);
        std::vector<std::string> args = c.args.empty() ? std::vector<std::string>{"--headless"} : c.args;
        for (auto& a : args)
            if (a.rfind("@data", 0) == 0) a = data.path() + a.substr(5);
        if (args[0] != "levelgen") args.insert(args.end(), {"--data-dir", data.path()});
        else args.insert(args.end(), {"--content-dir", content.path(), "--out", data.path() + "/out.json"});
        const std::string errPath = data.path() + "/stderr.txt";
        std::string said;
        {
            DriverProcess d(args, errPath);
            if (c.plays) {
                d.Send({{"cmd", "wait"}, {"seconds", 4}});
                Json state = d.Send({{"cmd", "state"}});
                ASSERT_TRUE(state["ok"].get<bool>()) << state.dump();
                EXPECT_NE(state["scene"], "0-Loading") << "the loading scene hands over";
                EXPECT_EQ(d.Finish(), 0);
            } else {
                EXPECT_EQ(d.Finish(), c.exitCode) << "stopped with a message, not ended by the JSON library";
            }
        }
        ::setenv("TRINKET_CONTENT_DIR", shippedContent.c_str(), 1);
        said = Read(errPath);
        for (const auto& part : c.said) EXPECT_NE(said.find(part), std::string::npos) << part << " in:\n" << said;
    }
}

// A command line with such a number is answered with the field's error, like any other bad value.
TEST(HugeNumbers, ADriverLineGetsTheFieldsError) {
    TempDir dir;
    DriverProcess d({"--headless", "--data-dir", dir.path(), "--seed", "1"}, dir.path() + "/stderr.txt");
    Json answer = Json::parse(d.SendLine(R"({"cmd":"wait","seconds":1e400})"));
    EXPECT_FALSE(answer["ok"].get<bool>());
    EXPECT_NE(answer.value("error", "").find("\"seconds\" must be from 0"), std::string::npos) << answer.dump();
    EXPECT_TRUE(d.Send({{"cmd", "state"}})["ok"].get<bool>());
    EXPECT_EQ(d.Finish(), 0);
}

}  // namespace
}  // namespace trinket_test
