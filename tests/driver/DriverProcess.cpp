/*
 * Runs the built program as a child process in two ways. DriverProcess keeps one child alive and
 * talks to it over two pipes: Send turns JSON into a line, SendLine writes it, and ReadLine
 * collects the answer through a buffer kept between calls. Finish ends that conversation and also
 * serves as the destructor. RunTrinket instead feeds the whole input at once and gathers both
 * output streams until they close.
 */
#include "DriverProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace trinket_test {

DriverProcess::DriverProcess(const std::vector<std::string>& args, const std::string& stderrPath) {
    ::signal(SIGPIPE, SIG_IGN);
    int toChild[2], fromChild[2];
    // The dup2 copies in the child lose the close-on-exec flag, so only they survive execv.
    // Otherwise the child would hold the write end of its own input and never see it end.
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::dup2(toChild[0], STDIN_FILENO);
        ::dup2(fromChild[1], STDOUT_FILENO);
        int err = ::open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) ::dup2(err, STDERR_FILENO);
        std::vector<std::string> argv{TRINKET_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> cargs;
        for (auto& a : argv) cargs.push_back(a.data());
        cargs.push_back(nullptr);
        ::execv(cargs[0], cargs.data());
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    in_ = toChild[1];
    out_ = fromChild[0];
}

DriverProcess::~DriverProcess() { Finish(); }

// Bytes after the newline stay in buffer_ for the next call: "a\nb" gives "a" and keeps "b". The
// deadline covers the whole line, not each read.
bool DriverProcess::ReadLine(std::string& line) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TIMEOUT_MS);
    for (;;) {
        auto nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return true;
        }
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        if (left <= 0 || out_ < 0) return false;
        pollfd p{out_, POLLIN, 0};
        if (::poll(&p, 1, left) <= 0) return false;
        char buf[65536];
        ssize_t n = ::read(out_, buf, sizeof buf);
        // Zero means the child closed its output; an unfinished last line is not returned.
        if (n <= 0) return false;
        buffer_.append(buf, size_t(n));
    }
}

std::string DriverProcess::SendLine(const std::string& line) {
    std::string text = line + "\n";
    if (in_ < 0 || ::write(in_, text.data(), text.size()) != ssize_t(text.size()))
        return R"({"ok":false,"error":"the driver does not read its input"})";
    std::string answer;
    if (!ReadLine(answer)) return R"({"ok":false,"error":"no answer from the driver"})";
    return answer;
}

DriverProcess::Json DriverProcess::Send(const Json& command) {
    std::string answer = SendLine(command.dump());
    // With exceptions off, bad text parses to a discarded value, which becomes an ordinary failed
    // answer.
    Json j = Json::parse(answer, nullptr, false);
    if (j.is_discarded()) return Json{{"ok", false}, {"error", "not JSON: " + answer}};
    return j;
}

// Closing the input comes first, as its end is the child's signal to stop. A second call returns
// -1 because pid_ has been reset, so the destructor may follow an explicit call.
int DriverProcess::Finish() {
    if (pid_ <= 0) return -1;
    if (in_ >= 0) ::close(in_);
    in_ = -1;
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TIMEOUT_MS);
    pid_t r = 0;
    while ((r = ::waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        ::usleep(10000);
    if (r == 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        // Overwrites the status of the killed child so that the check below returns -1 rather than
        // 128 + 9.
        status = -1;
    }
    pid_ = -1;
    if (out_ >= 0) ::close(out_);
    out_ = -1;
    if (status == -1) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TrinketRun RunTrinket(const std::vector<std::string>& args, const std::string& input) {
    int in[2], out[2], err[2];
    if (::pipe(in) || ::pipe(out) || ::pipe(err)) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        // These pipes lack close-on-exec, so the originals are closed by hand once 0, 1 and 2 are
        // in place.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
        std::vector<char*> argv{const_cast<char*>(TRINKET_EXE)};
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(TRINKET_EXE, argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    (void)!::write(in[1], input.data(), input.size());
    ::close(in[1]);
    TrinketRun r;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    for (int open = 2; open > 0;) {
        // The limit is 30 seconds without activity on either stream, not for the whole run.
        if (::poll(fds, 2, 30000) <= 0) break;
        for (auto& f : fds) {
            // A closed stream may report only POLLHUP; reading it returns 0, which retires it
            // below. poll skips entries whose descriptor is -1.
            if (f.fd < 0 || !(f.revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            const ssize_t n = ::read(f.fd, buf, sizeof buf);
            if (n <= 0) {
                ::close(f.fd);
                f.fd = -1;
                --open;
            } else {
                (f.fd == out[0] ? r.out : r.err).append(buf, size_t(n));
            }
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TempDir::TempDir() {
    // mkdtemp replaces the six X characters in place, so the string must be writable.
    std::string tmpl = (std::filesystem::temp_directory_path() / "trinket-driver-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace trinket_test
