// The headless driver as players' tools see it: frames per second on the largest authored level
// (physics included), a whole session of level 60, and the bot over levels 1 to 30. All run the
// built `trinket` beside this program as a child process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/storage/Paths.h"
#include "game/content/ContentLoader.h"
#include "game/levelplay/GameManager.h"
#include "game/shared/DataToSave.h"
#include "game/shared/DataToSaveBinary.h"
#include "game/shared/GameMaster.h"

namespace fs = std::filesystem;

namespace {

// /proc/self/exe links to the running program, so the sibling binary is found whatever the working
// directory is. If the link cannot be read, the error code overload returns an empty path instead
// of throwing, and the result is the bare relative name.
fs::path Trinket() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path() / "trinket";
}

// mkdtemp writes the final name over the six X's in place, so it needs a mutable string and not a
// temporary's c_str(). An empty path means that no folder was made.
fs::path FreshFolder() {
    std::string tmpl = (fs::temp_directory_path() / "trinket-bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return {};
    return tmpl;
}

// The authored level with the most items on a 9:16 screen: number from 1 and its item count.
std::pair<int, int> LargestLevel() {
    std::string dir = engine::Paths::ContentPath();
    auto items = VornBase::LoadItems(dir + "/items.json");
    auto levels = VornBase::LoadLevels(dir + "/levels.json", items.value);
    int best = 1, bestCount = 0;
    for (size_t i = 0; i < levels.value.size(); ++i) {
        const auto& l = levels.value[i];
        // ExtraTriples depends on the screen's aspect and on how many groups the level has, so it
        // is worked out once per level and then added to every group. With e = 1, a group of
        // quantity 9 gives 3 * (9 + 1) = 30 items. Special items are counted singly, not in
        // triples.
        const int e = VornBase::GameManager::ExtraTriples(1080.0f / 1920.0f, l.levelItemGroups.size());
        int n = 3 * int(l.levelLetters.size());
        for (const auto& o : l.levelObjectives) n += 3 * o.levelItemQty;
        for (const auto& g : l.levelItemGroups) n += 3 * (g.levelItemQty + e);
        for (const auto& s : l.specialItems) n += s.levelItemQty;
        if (!l.levelItemGroups.empty() && int(i) + 1 >= VornBase::GameMaster::LEVEL_UNLOCK_ROOMS) ++n;
        // The strict comparison keeps the earliest level on a tie. With no levels loaded the
        // result stays {1, 0}.
        if (n > bestCount) {
            bestCount = n;
            best = int(i) + 1;
        }
    }
    return {best, bestCount};
}

void WritePlayer(const fs::path& dir, int level) {
    VornBase::DataToSave r;
    r.actualLevel = level;
    r.goldCoins = 200;
    r.totalHammers = 5;
    r.roomNumber = 1;
    r.roomObjectsUnlocked = std::make_shared<std::vector<int32_t>>(5, 0);
    r.boosterIman = r.boosterBorrador = r.boosterRemoli = r.boosterGel = 3;
    auto bytes = VornBase::DataToSaveBinary::Write(r);
    // The stream is a temporary, so the file is flushed and closed when this statement ends. The
    // record must be complete on disk before the child process starts.
    std::ofstream(dir / "dadesLocals.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// `trinket --headless` on the other end of two pipes.
class Driver {
public:
    explicit Driver(const std::vector<std::string>& args) {
        int in[2], out[2];
        // Close-on-exec drops the original pipe ends in the child, while the copies dup2 puts on 0
        // and 1 survive. Without it the child would keep a write end of its own stdin and never
        // see end of input there. If a pipe cannot be made, the members stay at -1 and the
        // destructor has nothing to do.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            int devnull = ::open("/dev/null", O_WRONLY);
            ::dup2(devnull, 2);
            std::vector<std::string> argv{Trinket().string()};
            argv.insert(argv.end(), args.begin(), args.end());
            // execv wants a null-terminated array of mutable pointers. They are taken only once
            // argv is complete, since growing that vector moves its strings and would leave the
            // pointers dangling.
            std::vector<char*> c;
            for (auto& a : argv) c.push_back(a.data());
            c.push_back(nullptr);
            ::execv(c[0], c.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        to_ = in[1];
        from_ = out[0];
    }
    // The write end is closed before the wait, so a child still reading commands gets end of
    // input. Waiting first could block for ever on a child that waits for the next line.
    ~Driver() {
        if (to_ >= 0) ::close(to_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        if (from_ >= 0) ::close(from_);
    }
    // Sends one command line and blocks until one answer line is whole. A failed write, a read
    // error or a closed pipe gives a null value, and malformed JSON gives a discarded one instead
    // of an exception. Neither is an object, so callers test is_object().
    nlohmann::json Send(const std::string& line) {
        std::string text = line + "\n";
        if (::write(to_, text.data(), text.size()) != ssize_t(text.size())) return nullptr;
        for (;;) {
            auto nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                auto j = nlohmann::json::parse(buffer_.substr(0, nl), nullptr, false);
                // Bytes after the newline stay buffered for the next call, since one read may
                // return more than one line or only part of one.
                buffer_.erase(0, nl + 1);
                return j;
            }
            char buf[65536];
            ssize_t n = ::read(from_, buf, sizeof buf);
            if (n <= 0) return nullptr;
            buffer_.append(buf, size_t(n));
        }
    }

private:
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    std::string buffer_;
};

// A fresh player put on a level, and the driver on that level's scene. The folder goes once the
// game has quit.
struct LevelRun {
    // Member order matters here: the folder is made first, then the driver starts in it, then the
    // first state is asked for. Destruction runs backwards, after the quit command, so the child
    // has been waited for before its folder is removed.
    struct Folder {
        fs::path path = FreshFolder();
        ~Folder() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    } dir;
    Driver driver;
    nlohmann::json first;

    explicit LevelRun(int level) : driver(Args(dir.path, level)), first(driver.Send(R"({"cmd":"state"})")) {}
    ~LevelRun() { driver.Send(R"({"cmd":"quit"})"); }
    // The key is checked before it is indexed because operator[] on a const JSON object requires
    // the key to exist.
    bool Opened() const { return first.is_object() && first.contains("level") && first["level"].is_object(); }

    static std::vector<std::string> Args(const fs::path& dir, int level) {
        WritePlayer(dir, level);
        return {"--headless", "--data-dir", dir.string(), "--seed", "1", "--scene", VornBase::GameMaster::GAMEPLAY_SCREEN_NAME};
    }
};

void BM_DriverFramesOnLargestLevel(benchmark::State& state) {
    auto [level, items] = LargestLevel();
    LevelRun run(level);
    if (!run.Opened()) {
        state.SkipWithError("the driver did not open the level scene");
        return;
    }
    // Must equal the n in the command below, as the fps counter multiplies iterations by it.
    constexpr int FRAMES = 60;
    const std::string step = R"({"cmd":"frames","n":60})";
    for (auto _ : state) benchmark::DoNotOptimize(run.driver.Send(step));
    state.counters["fps"] = benchmark::Counter(double(state.iterations()) * FRAMES, benchmark::Counter::kIsRate);
    state.counters["level"] = level;
    state.counters["items"] = double(run.first["level"]["itemsInCurrentLevel"].size());
}
// The first 20 s of play: the pile falls and settles while the timer runs.
BENCHMARK(BM_DriverFramesOnLargestLevel)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

bool Flag(const nlohmann::json& j, const char* key) { return j.contains(key) && j[key].is_boolean() && j[key].get<bool>(); }

// Returns an index into itemsInCurrentLevel, which is what the tap command takes, or -1 if no kind
// can complete a triple.
int ChoosePick(const nlohmann::json& level) {
    const nlohmann::json none = nlohmann::json::array();
    auto list = [&](const char* key) -> const nlohmann::json& {
        return level.contains(key) && level[key].is_array() ? level[key] : none;
    };
    std::map<int, int> inBar, inPlay;
    for (const auto& v : list("tileBar"))
        if (v.is_number_integer()) ++inBar[v.get<int>()];
    const auto& play = list("itemsInCurrentLevel");
    for (const auto& v : play)
        if (v.is_number_integer()) ++inPlay[v.get<int>()];
    int best = -1;
    long bestScore = -1;
    for (const auto& [id, n] : inPlay) {
        const int need = 3 - std::min(inBar[id], 2);
        // A kind that can still be completed scores 1000 per item in the bar plus its count in
        // play. Two in the bar and one in play score 2001, which beats none in the bar and 30 in
        // play at 30. A kind short of its need scores below -900, under the starting -1, so it is
        // never chosen. Ties go to the lowest id, as the map is ordered.
        const long score = n >= need ? long(inBar[id]) * 1000 + n : n - 1000;
        if (score > bestScore) bestScore = score, best = id;
    }
    for (size_t i = 0; i < play.size(); ++i)
        if (play[i].is_number_integer() && play[i].get<int>() == best) return int(i);
    return -1;
}

// Level 60 played to its end through the driver at a steady pace: the state, a pick, and 20
// frames more, so one pick every 21 frames. The pick finishes what the bar holds where it can,
// else takes the kind the play area holds most of. Frames per second over the whole session,
// the driver's commands and answers included.
void BM_DriverSessionLevel60(benchmark::State& state) {
    // MAX_FRAMES is ten minutes at 60 frames per second and ends a session that neither wins nor
    // loses.
    constexpr int LEVEL = 60, PICK_EVERY = 21, MAX_FRAMES = 60 * 600;
    long frames = 0, picks = 0;
    double seconds = 0;
    std::string outcome;
    for (auto _ : state) {
        LevelRun run(LEVEL);
        if (!run.Opened()) {
            state.SkipWithError("the driver did not open the level scene");
            return;
        }
        Driver& d = run.driver;
        // The clock starts after the child has started and answered once, and stops before it
        // quits, so only play is timed.
        const auto start = std::chrono::steady_clock::now();
        const long from = run.first.value("frame", 0L);
        long at = from;
        for (auto s = run.first; s.is_object(); s = d.Send(R"({"cmd":"state"})")) {
            at = s.value("frame", at);
            // s is not const, so a missing level key yields null here, which ends the session as
            // no win.
            const auto& level = s["level"];
            if (!level.is_object() || Flag(level, "isWinning") || Flag(level, "gameOver") || at - from >= MAX_FRAMES) {
                outcome = level.is_object() && Flag(level, "isWinning") ? "win" : "no win";
                break;
            }
            int k = ChoosePick(level);
            auto tap = k >= 0 ? d.Send(R"({"cmd":"tap","item":)" + std::to_string(k) + "}") : nlohmann::json();
            if (tap.is_object() && tap.value("ok", false)) ++picks;
            else d.Send(R"({"cmd":"frames","n":1})");  // nothing to pick yet: the frame passes all the same
            d.Send(R"({"cmd":"frames","n":)" + std::to_string(PICK_EVERY - 1) + "}");
        }
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(took);
        seconds += took;
        frames += at - from;
    }
    state.counters["fps"] = seconds > 0 ? double(frames) / seconds : 0;
    state.counters["frames"] = double(frames) / double(state.iterations());
    state.counters["picks"] = double(picks) / double(state.iterations());
    state.SetLabel(outcome);
}
BENCHMARK(BM_DriverSessionLevel60)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_BotLevels1To30(benchmark::State& state) {
    fs::path dir = FreshFolder();
    int wins = 0, levels = 0;
    double median = 0;
    for (auto _ : state) {
        // The shell discards the bot's stderr, so only its stdout reaches the pipe.
        std::string cmd = Trinket().string() + " bot --levels 1-30 --seed 1 --data-dir " + dir.string() + " 2>/dev/null";
        FILE* p = ::popen(cmd.c_str(), "r");
        if (!p) {
            state.SkipWithError("cannot run the bot");
            return;
        }
        std::vector<double> walls;
        wins = levels = 0;
        char line[512];
        while (std::fgets(line, sizeof line, p)) {
            std::istringstream in(line);
            int number = 0, stars = 0, taps = 0;
            std::string result;
            double timeLeft = 0, wall = 0;
            // A row counts only if all six columns parse, so headings and summary text are
            // skipped.
            if (!(in >> number >> result >> stars >> timeLeft >> taps >> wall)) continue;
            ++levels;
            if (result == "win") ++wins;
            walls.push_back(wall);
        }
        ::pclose(p);
        // The median needs sorted times. With 30 rows it is the mean of walls[14] and walls[15].
        std::sort(walls.begin(), walls.end());
        if (!walls.empty())
            median = walls.size() % 2 ? walls[walls.size() / 2] : (walls[walls.size() / 2 - 1] + walls[walls.size() / 2]) / 2;
    }
    state.counters["levels"] = levels;
    state.counters["wins"] = wins;
    state.counters["median_wall_s"] = median;
    std::error_code ec;
    fs::remove_all(dir, ec);
}
// The work happens in a child process, so wall time is measured; this process's own CPU time would
// leave nearly all of it out.
BENCHMARK(BM_BotLevels1To30)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
