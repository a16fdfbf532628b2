// `trinket levelgen`: random test levels, or re-rolls of a hand-made level file, written in the
// authored level list's JSON form. Output is checked with the content checker before anything is
// written, and a file is only ever replaced whole.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/Commands.h"
#include "engine/core/Random.h"
#include "engine/storage/AtomicFile.h"
#include "engine/storage/Paths.h"
#include "game/content/ContentLoader.h"
#include "game/levelgen/LevelGenerator.h"
#include "game/levelgen/LevelJson.h"

namespace app {

namespace {

using namespace VornBase;

// Works in two modes that share the item list, the seed and the final write. Count mode makes new
// levels from the pool of ordinary items; manual mode reads a level file and re-rolls each level
// in it. The random state is seeded once before either mode draws, so the order of the draws is
// part of what a seed reproduces. Both modes hold their levels in memory and run the content
// checks on them, and Emit is reached after those pass. Usage errors go through Refuse and other
// failures through Fail, which give different exit codes.
constexpr long long MAX_COUNT = 100000;
constexpr int MAX_REROLLS = 100;
constexpr int BAD_USAGE = 2;
constexpr int FAILED = 1;

const char* USAGE =
    "usage: trinket levelgen --count N [--seed S] [--out FILE] [--content-dir DIR]\n"
    "       trinket levelgen --manual FILE [--new-objectives] [--new-groups] [--seed S] [--out FILE]\n"
    "                        [--content-dir DIR]\n"
    "Writes levels in the form of content/levels.json to FILE, or to standard output.\n";

struct Options {
    // Left empty when --count is absent, which is how the two modes are told apart; ParseArgs
    // makes sure that exactly one of count and manual is set.
    std::optional<long long> count;
    std::optional<uint32_t> seed;
    // Empty means standard output.
    std::string out;
    std::string manual;
    std::string contentDir;
    bool newObjectives = false;
    bool newGroups = false;
};

int Refuse(const std::string& message) {
    std::fprintf(stderr, "trinket levelgen: %s\n%s", message.c_str(), USAGE);
    return BAD_USAGE;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "trinket levelgen: %s\n", message.c_str());
    return FAILED;
}

template <class T>
bool ParseNumber(const std::string& text, T& out) {
    // from_chars would accept a minus sign for a signed type, so signs are refused up front and
    // "-5" gets the same answer for --count and --seed.
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // "12x" fails because the end is not reached, and 4294967296 fails for a 32-bit seed because
    // ec reports the overflow.
    return ec == std::errc() && end == text.data() + text.size();
}

// "" when the arguments make sense, else what is wrong with them.
std::string ParseArgs(const Args& args, Options& o) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves i past it. One starting with "--" is not accepted as a
        // value, so "--out --seed 5" reports that --out needs a value instead of writing to a file
        // called "--seed".
        auto value = [&](std::string& out) -> std::string {
            if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1].rfind("--", 0) == 0)
                return a + " needs a value";
            out = args[++i];
            return "";
        };
        std::string text, problem;
        if (a == "--count") {
            if (!(problem = value(text)).empty()) return problem;
            long long n = 0;
            if (!ParseNumber(text, n) || n < 1 || n > MAX_COUNT)
                return "--count must be a whole number from 1 to " + std::to_string(MAX_COUNT) + ", not \"" + text + "\"";
            o.count = n;
        } else if (a == "--seed") {
            if (!(problem = value(text)).empty()) return problem;
            uint32_t s = 0;
            if (!ParseNumber(text, s)) return "--seed must be a whole number from 0 to 4294967295, not \"" + text + "\"";
            o.seed = s;
        } else if (a == "--out") {
            if (!(problem = value(o.out)).empty()) return problem;
        } else if (a == "--manual") {
            if (!(problem = value(o.manual)).empty()) return problem;
        } else if (a == "--content-dir") {
            if (!(problem = value(o.contentDir)).empty()) return problem;
        } else if (a == "--new-objectives") {
            o.newObjectives = true;
        } else if (a == "--new-groups") {
            o.newGroups = true;
        } else {
            return "unknown argument \"" + a + "\"";
        }
    }
    if (o.count && !o.manual.empty()) return "--count and --manual cannot be used together";
    if (!o.count && o.manual.empty()) return "say --count N or --manual FILE";
    if (o.manual.empty() && (o.newObjectives || o.newGroups))
        return "--new-objectives and --new-groups only apply to --manual";
    return "";
}

// An empty file and a failed read both return "", so callers have to look at error to tell them
// apart.
std::string ReadWholeFile(const std::string& path, std::string& error) {
    auto read = engine::AtomicFile::Read(path);
    if (!read) {
        error = path + ": " + (read.missing ? std::string("no such file") : read.error);
        return "";
    }
    return std::string(read.bytes->begin(), read.bytes->end());
}

// Every level must pass the same checks as the authored list before it is written.
std::string CheckAll(const std::vector<LevelData>& levels, const ItemList& items) {
    std::string text;
    // Problems of all levels are gathered, one per line, and an empty result means that each one
    // passed. The index goes along so that CheckLevel knows the level's place in the list.
    for (std::size_t i = 0; i < levels.size(); ++i)
        for (const auto& e : CheckLevel(levels[i], i, items)) text += (text.empty() ? "" : "\n") + e;
    return text;
}

int Emit(const std::string& text, const std::string& out) {
    if (out.empty()) {
        // Output is buffered, so a full disk or closed pipe may show up only at the flush; both
        // results are tested.
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
            return Fail("could not write to standard output");
        return 0;
    }
    auto written = engine::AtomicFile::Write(out, text, /*keepBackup=*/false);
    if (!written) return Fail(out + ": " + written.error);
    // A warning comes with a write that succeeded, so it is printed and the exit code stays 0.
    if (!written.warning.empty()) std::fprintf(stderr, "trinket levelgen: %s: %s\n", out.c_str(), written.warning.c_str());
    return 0;
}

}  // namespace

int RunLevelGen(const Args& args) {
    Options o;
    if (std::string problem = ParseArgs(args, o); !problem.empty()) return Refuse(problem);

    // Has to come before ContentPath is read on the next line.
    if (!o.contentDir.empty()) engine::Paths::SetContentPath(o.contentDir);
    auto loaded = LoadItems(engine::Paths::ContentPath() + "/items.json");
    if (!loaded.Ok()) return Fail("the item templates cannot be used:\n" + loaded.Error());
    const ItemList& items = loaded.value;
    const std::vector<std::string> pool = LevelGenerator::OrdinaryItemNames(items);

    // Without a seed the run is still repeatable: the seed used is told.
    uint32_t seed = o.seed ? *o.seed : std::random_device{}();
    // Told on standard error, because standard output may be carrying the JSON.
    if (!o.seed) std::fprintf(stderr, "trinket levelgen: seed %u\n", seed);
    engine::Random::InitState(seed);

    LevelGenerator generator;
    std::string text;
    if (o.count) {
        // Asked once before the loop, so an unsuitable pool is refused before a level is drawn.
        // The same names serve as both pools.
        if (std::string refused = generator.CheckRandomPools(pool, pool); !refused.empty())
            return Fail("the ordinary items of items.json cannot feed the generator: " + refused);
        std::vector<LevelData> levels;
        levels.reserve(std::size_t(*o.count));
        for (long long k = 1; k <= *o.count; ++k) {
            levels.push_back(generator.RandomLevel<LevelData>(pool, pool));
            // Numbered from 1, so --count 3 gives G1, G2 and G3.
            levels.back().levelNum = "G" + std::to_string(k);
        }
        // One failing level stops the whole batch, and the good ones are not written either.
        if (std::string bad = CheckAll(levels, items); !bad.empty())
            return Fail("generated levels fail the content checks (nothing written):\n" + bad);
        text = LevelJson::Write(levels);
    } else {
        std::string error;
        std::string input = ReadWholeFile(o.manual, error);
        if (!error.empty()) return Fail(error);
        auto read = LevelJson::Read(input, o.manual);
        if (!read.levels.Ok()) return Fail(read.levels.Error());
        // A copy that receives the re-rolled levels, while read.levels.value keeps the originals
        // to roll from.
        std::vector<LevelData> levels = read.levels.value;
        std::string bad;
        for (std::size_t i = 0; i < levels.size(); ++i) {
            // levels[i] is still the original at this point. A refusal ends the run at once,
            // unlike the check problems below, which are collected over all levels.
            std::string refused = generator.CheckManualPool(levels[i], pool, o.newObjectives, o.newGroups);
            if (!refused.empty()) return Fail(o.manual + ": level (index " + std::to_string(i) + "): " + refused);
            // Fresh items may land on an objective twice, which the game does not accept; such a
            // roll is thrown away and rolled again.
            std::vector<std::string> problems;
            for (int attempt = 0; attempt < MAX_REROLLS; ++attempt) {
                // Each try starts again from the original level, so changes from a rejected roll
                // do not pile up.
                LevelData rolled = read.levels.value[i];
                LevelGenerator::RerollLevel(rolled, pool, o.newObjectives, o.newGroups);
                problems = CheckLevel(rolled, i, items);
                // Stored even if it has problems. When all 100 tries fail, the last roll stays
                // here, but its problems end up in bad and stop the run before anything is
                // written.
                levels[i] = std::move(rolled);
                if (problems.empty()) break;
            }
            for (const auto& p : problems) bad += (bad.empty() ? "" : "\n") + p;
        }
        if (!bad.empty()) return Fail("the re-rolled levels fail the content checks (nothing written):\n" + bad);
        // Input that held a single level is written back in that form and not as a list of one.
        text = read.single ? LevelJson::WriteOne(levels.front()) : LevelJson::Write(levels);
    }
    // Each failure above returns before this, so an existing output file is then left as it was.
    // The input has been read in full by now, so --out may name the same file as --manual.
    return Emit(text, o.out);
}

}  // namespace app
