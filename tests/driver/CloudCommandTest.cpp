// `trinket cloud register|login|logout` as a player runs it: the password on standard input,
// the exit status, what is kept, and that no secret shows.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DriverProcess.h"
#include "tests/common/FakeCloudService.h"

namespace {

struct Outcome {
    int exit = -1;
    std::string out, err;
};

// `trinket <args>` with `input` on its standard input.
Outcome Trinket(const std::vector<std::string>& args, const std::string& input) {
    int in[2], out[2], err[2];
    if (::pipe(in) || ::pipe(out) || ::pipe(err)) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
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
    Outcome r;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    for (int open = 2; open > 0;) {
        if (::poll(fds, 2, 30000) <= 0) break;
        for (auto& f : fds) {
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

}  // namespace

TEST(CloudCommand, RegisterLoginAndLogoutKeepOnlyThePrivateTokenAndShowNoSecret) {
    testsupport::FakeCloudService service;
    trinket_test::TempDir dir;
    const std::string session = dir.path() + "/cloud-session.json";
    auto noSecret = [](const Outcome& r, const std::string& secret) {
        EXPECT_EQ(r.out.find(secret), std::string::npos) << r.out;
        EXPECT_EQ(r.err.find(secret), std::string::npos) << r.err;
    };

    Outcome reg = Trinket({"cloud", "register", service.Url(), "erin", "--data-dir", dir.path()}, "first-secret-pw\n");
    EXPECT_EQ(reg.exit, 0) << reg.err;
    noSecret(reg, "first-secret-pw");
    ASSERT_TRUE(std::filesystem::exists(session));
    struct stat st {};
    ::stat(session.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream f(session);
    const std::string stored((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(stored.find("first-secret-pw"), std::string::npos);
    const std::string token = nlohmann::json::parse(stored)["token"];
    noSecret(reg, token);

    // Refusals: exit status 1 with a clear message, and the stored sign-in untouched.
    struct Case {
        std::vector<std::string> args;
        std::string input, says;
        int exit;
    };
    const std::vector<Case> cases{
        {{"login", service.Url(), "erin"}, "wrong-password\n", "wrong user name or password", 1},
        {{"register", service.Url(), "erin"}, "other-password\n", "taken", 1},
        {{"login", "http://cloud.example.com", "erin"}, "first-secret-pw\n", "only used on this machine", 1},
        {{"login", service.Url(), "Bad Name"}, "first-secret-pw\n", "user name", 1},
        {{"login", service.Url(), "erin"}, "", "no password", 1},
        {{"login", service.Url(), "erin", "--password", "first-secret-pw"}, "", "never an argument", 2},
        {{"login", "http://127.0.0.1:1", "erin"}, "first-secret-pw\n", "cannot be reached", 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"cloud"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"--data-dir", dir.path()});
        Outcome r = Trinket(args, c.input);
        EXPECT_EQ(r.exit, c.exit) << c.args[0] << " " << c.input << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        noSecret(r, "first-secret-pw");
        std::ifstream again(session);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), stored);
    }

    Outcome login = Trinket({"cloud", "login", service.Url(), "erin", "--data-dir", dir.path()}, "first-secret-pw\r\n");
    EXPECT_EQ(login.exit, 0) << login.err;
    Outcome out = Trinket({"cloud", "logout", "--data-dir", dir.path()}, "");
    EXPECT_EQ(out.exit, 0) << out.err;
    EXPECT_FALSE(std::filesystem::exists(session));
    EXPECT_EQ(Trinket({"cloud", "logout", "--data-dir", dir.path()}, "").out, "not signed in\n");
}
