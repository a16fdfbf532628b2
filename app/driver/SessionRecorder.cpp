/*
 * Writes a session as text, one JSON object per line, and reads it back for replay. The first line
 * is a header with the start conditions, and each later line is a command with its frame. Open
 * writes the header, Add appends commands, and both go through WriteLine, so the checks in Read
 * must change together with what those two write. The recorder owns its file handle, and a null
 * handle means that nothing is being recorded.
 */
#include "app/driver/SessionRecorder.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "app/Startup.h"
#include "engine/core/Log.h"
#include "engine/storage/JsonText.h"

namespace app {

using json = nlohmann::ordered_json;

// All or nothing: the first bad line fills the error and gives up the whole recording, so a caller
// never gets a partly read session.
std::optional<SessionRecording> SessionRecording::Read(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the recording " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    SessionRecording rec;
    std::string line;
    int lineNo = 0;
    bool haveHeader = false;
    while (std::getline(in, line)) {
        ++lineNo;
        // Blank lines are skipped but already counted, so the number in an error still matches the
        // file.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        json j = engine::ReadJsonText<json>(line).value;
        auto bad = [&](const std::string& why) {
            error = path + ":" + std::to_string(lineNo) + ": " + why;
            return std::nullopt;
        };
        if (j.is_discarded() || !j.is_object()) return bad("not a JSON object");
        if (!haveHeader) {
            if (j.value("recording", "") != SessionRecorder::FORMAT) return bad("not a session recording");
            if (!j.contains("version") || !j["version"].is_number_integer() ||
                j["version"].get<int>() != SessionRecorder::VERSION)
                return bad("unsupported recording version");
            // The range is checked on the 64-bit value before narrowing; otherwise 4294967296
            // would quietly become seed 0. A negative or fractional seed fails the unsigned test.
            if (!j.contains("seed") || !j["seed"].is_number_unsigned() || j["seed"].get<uint64_t>() > UINT32_MAX)
                return bad("the header needs a seed");
            rec.start.seed = j["seed"].get<uint32_t>();
            if (!j.contains("screen") || !j["screen"].is_string() ||
                !ParseScreenSize(j["screen"].get<std::string>(), rec.start.screenWidth, rec.start.screenHeight))
                return bad("the header needs a screen like \"1080x1920\"");
            if (j.contains("scene") && !j["scene"].is_string()) return bad("the scene must be a text");
            rec.start.scene = j.value("scene", "");
            if (!j.contains("clock") || !j["clock"].is_number_integer() || j["clock"].get<int64_t>() < 0 ||
                j["clock"].get<int64_t>() > INT32_MAX)
                return bad("the header needs a clock in Unix seconds from 0 to 2147483647");
            rec.start.clock = j["clock"].get<int64_t>();
            haveHeader = true;
            continue;
        }
        if (!j.contains("frame") || !j["frame"].is_number_integer() || j["frame"].get<int64_t>() < 0)
            return bad("a command line needs its frame");
        // Frames only move on, and no further between two commands than one command can go.
        const int64_t frame = j["frame"].get<int64_t>();
        // The first command is measured from frame 0. After a command at frame 100, another at 100
        // is accepted, since several may share a frame, but 99 is refused.
        const int64_t previous = rec.commands.empty() ? 0 : rec.commands.back().frame;
        if (frame < previous)
            return bad("frame " + std::to_string(frame) + " comes before the previous command's frame " +
                       std::to_string(previous));
        if (frame - previous > SessionRecorder::MAX_FRAME_GAP)
            return bad("frame " + std::to_string(frame) + " is more than " + std::to_string(SessionRecorder::MAX_FRAME_GAP) +
                       " frames after the previous command's");
        if (!j.contains("cmd") || !j["cmd"].is_object()) return bad("a command line needs its cmd");
        rec.commands.push_back({frame, j["cmd"]});
    }
    // Reached with no header only when the file had no lines or just blank ones; other content
    // would have failed above.
    if (!haveHeader) {
        error = path + ": empty recording";
        return std::nullopt;
    }
    return rec;
}

SessionRecorder::~SessionRecorder() { Close(); }

// Any earlier recording is closed first, and an existing file at the path is overwritten. An empty
// string means success; after a failure the handle is null, so later Add calls do nothing.
std::string SessionRecorder::Open(const std::string& path, const SessionStart& start) {
    Close();
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) return "cannot write the recording " + path + ": " + std::strerror(errno);
    path_ = path;
    WriteLine({{"recording", FORMAT},
               {"version", VERSION},
               {"seed", start.seed},
               {"screen", std::to_string(start.screenWidth) + "x" + std::to_string(start.screenHeight)},
               {"scene", start.scene},
               {"clock", start.clock}});
    return {};
}

void SessionRecorder::Add(int64_t frame, const json& command) { WriteLine({{"frame", frame}, {"cmd", command}}); }

void SessionRecorder::WriteLine(const json& j) {
    if (!file_) return;
    // The compact form escapes line breaks inside strings, which keeps each object on the single
    // line that Read expects. Invalid UTF-8 is replaced rather than thrown on, so an odd command
    // can't end the session.
    std::string text = j.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
    // Flushing after each line passes it to the system at once, so finished lines don't wait in
    // the program's buffer. After a failed write the file is closed, so nothing is added behind a
    // half-written line and the error is logged only once.
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0) {
        engine::Log::Error("Cannot write the recording " + path_ + "; recording stopped");
        std::fclose(file_);
        file_ = nullptr;
    }
}

// Clearing the handle makes a repeated call harmless, which Open and the destructor rely on.
void SessionRecorder::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

}  // namespace app
