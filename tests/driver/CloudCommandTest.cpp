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


// One account and one data folder serve the whole test, so the order matters: register creates the
// account and the session file, the refusals run against that file, a good login follows, and
// logout removes it.
TEST(CloudCommand, RegisterLoginAndLogoutKeepOnlyThePrivateTokenAndShowNoSecret) {
    testsupport::FakeCloudService service;
    trinket_test::TempDir dir;
    const std::string session = dir.path() + "/cloud-session.json";
    // Looks through both output streams, since a secret could show in an ordinary message as well
    // as in an error.
    auto noSecret = [](const trinket_test::TrinketRun& r, const std::string& secret) {
        EXPECT_EQ(r.out.find(secret), std::string::npos) << r.out;
        EXPECT_EQ(r.err.find(secret), std::string::npos) << r.err;
    };

    trinket_test::TrinketRun reg = trinket_test::RunTrinket({"cloud", "register", service.Url(), "erin", "--data-dir", dir.path()}, "first-secret-pw\n");
    EXPECT_EQ(reg.exit, 0) << reg.err;
    noSecret(reg, "first-secret-pw");
    ASSERT_TRUE(std::filesystem::exists(session));
    struct stat st {};
    ::stat(session.c_str(), &st);
    // The mask drops the file type and leaves the permissions, which must be read and write for
    // the owner alone. If stat failed, the zeroed struct would give 0 and the check would fail.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream f(session);
    const std::string stored((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(stored.find("first-secret-pw"), std::string::npos);
    // The token is known only once the file is read, so the registration's output is searched for
    // it afterwards.
    const std::string token = nlohmann::json::parse(stored)["token"];
    noSecret(reg, token);

    // Refusals: exit status 1 with a clear message, and the stored sign-in untouched.
    struct Case {
        std::vector<std::string> args;
        std::string input, says;
        int exit;
    };
    // User erin exists by now, so the first case fails on the password alone and the second on the
    // name being taken. A password given as an argument is a usage error with status 2; the others
    // are refusals with status 1.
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
        // Each refusal runs on the folder that holds the good session, so a command that cleared
        // or replaced the file too early would be noticed.
        args.insert(args.end(), {"--data-dir", dir.path()});
        trinket_test::TrinketRun r = trinket_test::RunTrinket(args, c.input);
        EXPECT_EQ(r.exit, c.exit) << c.args[0] << " " << c.input << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        noSecret(r, "first-secret-pw");
        // The file is opened anew for each case and compared whole, so even a session with just a
        // different token would fail.
        std::ifstream again(session);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), stored);
    }

    // The line ends in "\r\n" here. The login succeeds only if the carriage return is not taken as
    // part of the password.
    trinket_test::TrinketRun login = trinket_test::RunTrinket({"cloud", "login", service.Url(), "erin", "--data-dir", dir.path()}, "first-secret-pw\r\n");
    EXPECT_EQ(login.exit, 0) << login.err;
    trinket_test::TrinketRun out = trinket_test::RunTrinket({"cloud", "logout", "--data-dir", dir.path()}, "");
    EXPECT_EQ(out.exit, 0) << out.err;
    EXPECT_FALSE(std::filesystem::exists(session));
    // The session is already gone, so a second logout has nothing to remove and says so on
    // standard output.
    EXPECT_EQ(trinket_test::RunTrinket({"cloud", "logout", "--data-dir", dir.path()}, "").out, "not signed in\n");
}
