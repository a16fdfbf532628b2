// `trinket --headless`: the game without a window, one JSON command per line on standard input,
// one JSON answer per line on standard output. Logs go to standard error.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/Commands.h"
#include "app/Startup.h"
#include "app/driver/Driver.h"
#include "app/driver/SessionRecorder.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace app {

namespace {

// Builds a game and a Driver, then feeds the driver commands, first from a recording if one is
// given and then from standard input. Standard output is set aside for the answers before the game
// starts, so start-up messages cannot mix with them. A recording is read in full before the game
// is built, because its seed, screen, scene and clock replace the ones from the flags. Replayed
// commands wait for their recorded frame, while live ones are handled as they arrive. Both loops
// end once the driver reports a quit, after which the driver finishes and the recorder closes.
constexpr const char* USAGE =
    "usage: trinket --headless [--data-dir DIR] [--seed N] [--screen WxH] [--scene NAME] [--clock UNIX]\n"
    "                          [--cloud-url URL]\n"
    "                          [--record FILE] [--replay FILE]\n";

int BadArguments(const std::string& why) {
    std::fprintf(stderr, "trinket: %s\n%s", why.c_str(), USAGE);
    return 2;
}

// Keeps standard output for the answers alone: whatever else the process prints there lands on
// standard error.
std::FILE* TakeStdoutForAnswers() {
    // Text already buffered belongs to the real standard output; without the flush it would come
    // out on standard error after the swap.
    std::fflush(stdout);
    // A second descriptor for the real output, since dup2 is about to point the standard one
    // elsewhere. If it cannot be had, nothing is redirected and answers share plain stdout.
    int fd = ::dup(STDOUT_FILENO);
    if (fd < 0) return stdout;
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    std::FILE* f = ::fdopen(fd, "w");
    return f ? f : stdout;
}

}  // namespace

int RunHeadless(const Args& args) {
    StartOptions options;
    Args rest;
    if (std::string err = ParseStartOptions(args, options, rest); !err.empty()) return BadArguments(err);
    std::optional<std::string> recordPath, replayPath;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == "--headless") continue;
        // An option whose file is missing or empty fails this test and falls through to the "needs
        // a file" message below.
        if ((rest[i] == "--record" || rest[i] == "--replay") && i + 1 < rest.size() && !rest[i + 1].empty()) {
            (rest[i] == "--record" ? recordPath : replayPath) = rest[i + 1];
            ++i;
            continue;
        }
        if (rest[i] == "--record" || rest[i] == "--replay") return BadArguments(rest[i] + " needs a file");
        return BadArguments("unknown option '" + rest[i] + "'");
    }
    if (recordPath && replayPath && *recordPath == *replayPath)
        return BadArguments("--record and --replay name the same file");

    std::optional<SessionRecording> replay;
    if (replayPath) {
        std::string error;
        replay = SessionRecording::Read(*replayPath, error);
        if (!replay) return BadArguments(error);
        // The session starts as the recorded one did, whatever the flags say.
        options.seed = replay->start.seed;
        // The data folder and cloud address are not among the values taken from the recording, so
        // those still follow the flags.
        options.screenWidth = replay->start.screenWidth;
        options.screenHeight = replay->start.screenHeight;
        options.scene = replay->start.scene;
        options.clock = replay->start.clock;
    }
    options.followGameClock = true;
    options.offlineWithoutCloud = true;

    // Writing to a closed pipe would otherwise kill the process. Ignored, the signal turns into a
    // failed write, which the answer loop notices, so Finish and Close still run.
    std::signal(SIGPIPE, SIG_IGN);
    std::FILE* out = TakeStdoutForAnswers();

    std::unique_ptr<Game> game = StartGame(options);
    if (!game) return 2;
    // The driver's own notes go to standard error only, never into the game's log of a snapshot.
    std::fprintf(stderr, "trinket: headless session, seed %u, screen %dx%d\n", *game->options().seed,
                 options.screenWidth, options.screenHeight);
    Driver driver(*game);

    SessionRecorder recorder;
    if (recordPath) {
        // clockStart is the time the game really began at, even without --clock, so a later replay
        // can begin at the same moment.
        SessionStart start{*game->options().seed, options.screenWidth, options.screenHeight, options.scene,
                           game->clockStart()};
        if (std::string err = recorder.Open(*recordPath, start); !err.empty()) {
            driver.Finish();
            return ExitWithError(err);
        }
        // Attached before the replay loop, so it is in place for replayed commands as well as live
        // ones.
        driver.SetRecorder(&recorder);
    }

    if (replay) {
        size_t failed = 0;
        // A command recorded at frame 120 with the game at frame 100 first gets 20 steps. They go
        // straight to the engine and not through StepFrame, so a replay does not wait for real
        // time. If the frame has already passed, the command runs at once after a note.
        for (const RecordedCommand& rc : replay->commands) {
            if (engine::Time::frameCount > rc.frame)
                std::fprintf(stderr, "trinket: the replay is past frame %lld of a recorded command\n",
                             static_cast<long long>(rc.frame));
            while (engine::Time::frameCount < rc.frame) game->engine().Step();
            Driver::Json answer = driver.Handle(rc.command);
            // An answer without an "ok" field counts as failed. Failures are tallied and do not
            // stop the replay.
            if (!answer.value("ok", false)) {
                ++failed;
                std::fprintf(stderr, "trinket: replayed command %s failed: %s\n", rc.command.dump().c_str(),
                             answer.value("error", "").c_str());
            }
            if (driver.quitRequested()) break;
        }
        std::fprintf(stderr, "trinket: replayed %zu commands (%zu failed) to frame %lld\n", replay->commands.size(),
                     failed, static_cast<long long>(engine::Time::frameCount));
    }

    std::string line;
    // The quit test comes first, so a quit, even one from the replay, ends the session without
    // waiting for another line.
    while (!driver.quitRequested() && std::getline(std::cin, line)) {
        std::string answer = driver.HandleLine(line) + "\n";
        // Flushed after each answer, because a caller that waits for the reply before sending its
        // next command would otherwise hang on a full buffer.
        if (std::fwrite(answer.data(), 1, answer.size(), out) != answer.size() || std::fflush(out) != 0) {
            std::fprintf(stderr, "trinket: standard output is closed; ending the session\n");
            break;
        }
    }
    driver.Finish();
    recorder.Close();
    return 0;
}

}  // namespace app
