#pragma once
// Recordings of driver sessions: a header line with what the start needs (seed, screen, scene,
// device clock), then one line per command with the frame it arrived at. Playing the commands
// again from the same start ends in the same state.
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct SessionStart {
    uint32_t seed = 0;
    int screenWidth = 1080;
    int screenHeight = 1920;
    std::string scene;  // empty: the game's first scene
    int64_t clock = 0;
};

struct RecordedCommand {
    int64_t frame = 0;
    nlohmann::ordered_json command;
};

struct SessionRecording {
    SessionStart start;
    std::vector<RecordedCommand> commands;

    // The recording in a file, or none with the reason in `error`.
    static std::optional<SessionRecording> Read(const std::string& path, std::string& error);
};

// Writes as it goes, one flushed line per command, so a session that dies keeps what it played.
class SessionRecorder {
public:
    SessionRecorder() = default;
    ~SessionRecorder();
    SessionRecorder(const SessionRecorder&) = delete;
    SessionRecorder& operator=(const SessionRecorder&) = delete;

    // Creates (or replaces) the file and writes the header; an error text when it cannot.
    std::string Open(const std::string& path, const SessionStart& start);
    void Add(int64_t frame, const nlohmann::ordered_json& command);
    void Close();

    static constexpr const char* FORMAT = "trinket-session";
    // The most frames between two recorded commands: the longest `frames` or `wait`, with an
    // hour to spare for the loading scene before the first.
    static constexpr int64_t MAX_FRAME_GAP = 60LL * 60 * 60 * 5;
    static constexpr int VERSION = 1;

private:
    void WriteLine(const nlohmann::ordered_json& j);
    std::FILE* file_ = nullptr;
    std::string path_;
};

}  // namespace app
