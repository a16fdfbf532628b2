#pragma once
// The built game's headless driver as a child process, spoken to in JSON lines.
#include <sys/types.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace trinket_test {

class DriverProcess {
public:
    using Json = nlohmann::ordered_json;

    // Starts `trinket <args>` with its standard error in `stderrPath`.
    DriverProcess(const std::vector<std::string>& args, const std::string& stderrPath);
    ~DriverProcess();
    DriverProcess(const DriverProcess&) = delete;
    DriverProcess& operator=(const DriverProcess&) = delete;

    // Sends one line and reads one answer line; an answer {"ok":false,"error":"no answer..."} when
    // none comes within the time-out.
    Json Send(const Json& command);
    std::string SendLine(const std::string& line);
    // Closes its input and waits for the exit; the exit code, or -1 when it had to be killed.
    int Finish();

    // The running program's process id.
    pid_t pid() const { return pid_; }

    static constexpr int TIMEOUT_MS = 120000;

private:
    bool ReadLine(std::string& line);
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffer_;
};

// A whole run of `trinket <args>` with `input` on its standard input.
struct TrinketRun {
    int exit = -1;
    std::string out, err;
};
TrinketRun RunTrinket(const std::vector<std::string>& args, const std::string& input);

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace trinket_test
