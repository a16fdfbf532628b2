// `trinket bot`: plays levels headless, one fresh player per level, and prints how each went.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Commands.h"
#include "app/Startup.h"
#include "app/driver/Bot.h"
#include "app/driver/Driver.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/storage/Paths.h"
#include "game/content/ContentLoader.h"
#include "game/persistence/LocalSaveManager.h"
#include "game/shared/GameMaster.h"

namespace app {

namespace {

// Parses the options, refuses levels past the authored list, then runs a loop in which each level
// gets its own Game, Driver and Bot. These live for one pass, so what carries over between levels
// is the win and hammer counts and the wall times. The bot's result, or the text of an exception,
// becomes one table row, and a summary line follows the loop. The folder holding the saves is made
// before the first game starts and outlives the last one. Bad arguments return 2 and content that
// does not load returns 1.
constexpr const char* USAGE =
    "usage: trinket bot [--levels A-B] [--seed N] [--data-dir DIR] [--screen WxH] [--tap-seconds S]\n";

int BadArguments(const std::string& why) {
    std::fprintf(stderr, "trinket bot: %s\n%s", why.c_str(), USAGE);
    return 2;
}

// from_chars stops at the first character that is not part of the number, so the end check is what
// refuses "12x". It takes a leading minus but no plus sign or space, and reports a value too large
// for int through ec.
bool ParseInt(const std::string& s, int& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

// "7" gives 7 to 7 and "3-9" gives 3 to 9. "-5" has its dash at position 0, so the first half is
// empty and fails to parse, and "9-3" fails the order test. The outputs may already have changed
// when this returns false.
bool ParseRange(const std::string& s, int& a, int& b) {
    auto dash = s.find('-');
    if (dash == std::string::npos) {
        if (!ParseInt(s, a)) return false;
        b = a;
    } else if (!ParseInt(s.substr(0, dash), a) || !ParseInt(s.substr(dash + 1), b)) {
        return false;
    }
    return a >= 1 && b >= a && b <= VornBase::GameMaster::MAX_LEVEL;
}

// The levels' data folders: under --data-dir when given (kept for a look afterwards), else in a
// temporary folder removed at the end.
struct BotFolder {
    std::filesystem::path root;
    bool temporary = false;
    ~BotFolder() {
        // With an error_code, remove_all reports a failed removal there instead of throwing, and
        // an exception leaving a destructor would end the program.
        std::error_code ec;
        if (temporary) std::filesystem::remove_all(root, ec);
    }
};

std::filesystem::path MakeUniqueFolder(const std::filesystem::path& parent) {
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    // mkdtemp creates the folder and writes its unique name over the X characters in tmpl itself,
    // so two runs under the same parent do not share saves. An error from create_directories is
    // not looked at, because mkdtemp then fails too.
    std::string tmpl = (parent / "bot-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot create a folder under " + parent.string());
    return tmpl;
}

}  // namespace

int RunBot(const Args& args) {
    StartOptions base;
    Args rest;
    if (std::string err = ParseStartOptions(args, base, rest); !err.empty()) return BadArguments(err);
    int first = 1, last = 30;
    double tapSeconds = 0.75;
    for (size_t i = 0; i < rest.size(); ++i) {
        // Tested before each ++i below, so a trailing option without its value never reads past
        // the end of rest.
        const bool hasValue = i + 1 < rest.size();
        if (rest[i] == "--levels") {
            if (!hasValue || !ParseRange(rest[++i], first, last)) return BadArguments("--levels needs a range like 1-30");
        } else if (rest[i] == "--tap-seconds") {
            char* end = nullptr;
            if (!hasValue) return BadArguments("--tap-seconds needs a number");
            const std::string& v = rest[++i];
            tapSeconds = std::strtod(v.c_str(), &end);
            // strtod also accepts "nan" and "inf". The range is written as a negated "inside" test
            // because a NaN fails both comparisons and so is refused as well.
            if (v.empty() || *end || !(tapSeconds >= 0.05 && tapSeconds <= 10))
                return BadArguments("--tap-seconds needs seconds from 0.05 to 10");
        } else {
            return BadArguments("unknown option '" + rest[i] + "'");
        }
    }
    if (!base.scene.empty()) return BadArguments("the bot opens the level scene itself; --scene is not for it");
    // The level number is added to this for each game, so with the default of 1 level 5 plays on
    // seed 6, whether it is run alone or as part of 1-30.
    const uint32_t seed = base.seed.value_or(1);
    {
        // Past the authored list the level scene has nothing to build.
        const std::string dir = engine::Paths::ContentPath();
        auto items = VornBase::LoadItems(dir + "/items.json");
        auto levels = VornBase::LoadLevels(dir + "/levels.json", items.value);
        if (!items.Ok() || !levels.Ok()) {
            std::fprintf(stderr, "trinket bot: the content does not load:\n%s\n",
                         (items.Ok() ? levels.Error() : items.Error()).c_str());
            return 1;
        }
        // The default range ends at 30, so a shorter authored list is refused here even when
        // --levels was not given.
        if (last > int(levels.value.size()))
            return BadArguments("there are " + std::to_string(levels.value.size()) + " authored levels");
    }

    BotFolder folder;
    try {
        if (base.dataDir) {
            folder.root = MakeUniqueFolder(*base.dataDir);
        } else {
            folder.root = MakeUniqueFolder(std::filesystem::temp_directory_path());
            // Set after the folder exists: if MakeUniqueFolder throws, the destructor finds the
            // flag still false and removes nothing.
            folder.temporary = true;
        }
    } catch (const std::exception& e) {
        return BadArguments(e.what());
    }

    // The game's own log is for the driver's snapshots here, not for the terminal.
    engine::Log::SetEchoToStderr(std::getenv("TRINKET_BOT_LOG") != nullptr);
    std::printf("%-5s  %-6s %5s %9s %5s %7s  %s\n", "level", "result", "stars", "time left", "taps", "wall s", "note");
    std::vector<double> walls;
    int wins = 0, hammers = 0;
    for (int level = first; level <= last; ++level) {
        // A fresh copy for each level, so the folder, seed and hook set below never leak into the
        // next one.
        StartOptions opts = base;
        opts.dataDir = (folder.root / ("level-" + std::to_string(level))).string();
        // Each level its own repeatable draw.
        opts.seed = seed + uint32_t(level);
        opts.scene = VornBase::GameMaster::GAMEPLAY_SCREEN_NAME;
        opts.followGameClock = true;
        opts.offlineWithoutCloud = true;
        // Called from the Game constructor, after the loading scene has handed over or run out of
        // time and before the level scene opens, so the new level number is in the save by then.
        // The level is captured by value.
        opts.beforeScene = [level] {
            // A fresh player put on this level, as a designer would set one up.
            if (auto* save = engine::FindObjectOfType<VornBase::LocalSaveManager>(true)) {
                save->dadesLocals.actualLevel = level;
                save->SaveGameLocally();
            }
        };
        BotLevelResult r;
        try {
            // Destroyed in reverse order at the end of the try block, also on an exception, so the
            // bot and driver go before the game they refer to.
            Game game(opts);
            Driver driver(game);
            Bot bot(driver, tapSeconds);
            r = bot.Play(level);
            driver.Finish();
        } catch (const std::exception& e) {
            // If Play threw, r was never assigned and still has its initial values, so the level
            // number has to be filled in for the row.
            r.level = level;
            r.result = "stuck";
            r.reason = e.what();
        }
        if (r.result == "win") ++wins;
        if (r.hammer) ++hammers;
        walls.push_back(r.wallSeconds);
        // The joined "reason, hammer" string is a temporary that lives until the end of this whole
        // statement, so its c_str() is still valid while printf runs.
        std::printf("%-5d  %-6s %5d %9.1f %5d %7.2f  %s\n", r.level, r.result.c_str(), r.stars, r.timeLeft, r.taps,
                    r.wallSeconds, r.hammer ? (r.reason.empty() ? "hammer" : (r.reason + ", hammer").c_str()) : r.reason.c_str());
        std::fflush(stdout);
    }
    std::sort(walls.begin(), walls.end());
    // Needs the sorted list: three times give the one at index 1, four give the mean of those at 1
    // and 2.
    double median = walls.empty() ? 0
                    : walls.size() % 2 ? walls[walls.size() / 2]
                                       : (walls[walls.size() / 2 - 1] + walls[walls.size() / 2]) / 2;
    std::printf("wins %d of %d, hammers found %d, median wall time per level %.2f s\n", wins, last - first + 1, hammers,
                median);
    return 0;
}

}  // namespace app
