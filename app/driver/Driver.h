#pragma once
// The headless driver: one JSON command in, one JSON answer out. Frames advance only through
// commands, at a fixed length, so a session played twice ends in the same state.
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/Startup.h"

namespace app {

class SessionRecorder;

class Driver {
public:
    using Json = nlohmann::ordered_json;

    // The driver steps `game`'s engine; the game must outlive it.
    explicit Driver(Game& game);
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // A command line: the answer as one line of JSON text (no newline). Never throws.
    std::string HandleLine(const std::string& line);
    // A parsed command: {"ok":true,...} or {"ok":false,"error":"..."}.
    Json Handle(const Json& command);

    // Set by {"cmd":"quit"}; the caller then ends the session with Finish.
    bool quitRequested() const { return quit_; }
    // A clean exit: preferences flushed. Safe to call twice.
    void Finish();

    // Every command that changed the session (all but "state" and failed ones) goes here.
    void SetRecorder(SessionRecorder* recorder) { recorder_ = recorder; }

    // The longest a single frames/wait command may run: a typo must not hang the session.
    static constexpr int64_t MAX_FRAMES = 60LL * 60 * 60 * 4;  // four hours at 60 fps
    static constexpr double MAX_WAIT_SECONDS = 60.0 * 60 * 4;
    static constexpr double MAX_CLOCK_ADVANCE = 60.0 * 60 * 24 * 366 * 10;

private:
    Json Frames(const Json& c);
    Json Wait(const Json& c);
    Json Tap(const Json& c);
    Json TapItem(const Json& c);
    Json TapPoint(const Json& c);
    Json Press(const Json& c);
    Json Drag(const Json& c);
    Json Type(const Json& c);
    Json Load(const Json& c);
    Json Clock(const Json& c);
    Json State();
    void Step(int frames = 1);

    Game& game_;
    SessionRecorder* recorder_ = nullptr;
    std::vector<std::string> log_;
    int logToken_ = 0;
    bool quit_ = false;
    bool finished_ = false;
};

}  // namespace app
