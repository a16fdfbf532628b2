// scripts/cloud-server.sh as a developer uses it: one command up, URL on the last line, TLS with
// a test CA, two instances, a cluster, and one command down.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "CloudHarness.h"

using namespace cloudtest;

namespace {

const std::string SCRIPT = std::string(TRINKET_SOURCE_DIR) + "/scripts/cloud-server.sh";

// A final newline adds no empty line: "a\nb\n" gives two entries, so back() is the last line
// printed.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Returns curl's exit code, not the HTTP status. An error status still counts as 0 unless the
// caller passes --fail.
int Curl(const std::string& args) {
    int rc = 0;
    Shell("curl -s -o /dev/null --max-time 5 " + args + " 2>&1", &rc);
    return rc;
}

// Stops whatever a test started, however the test ends.
struct Stopper {
    std::string dir;
    // Also runs after a test's own stop, when the directory may already be gone, so output and
    // exit code are ignored.
    ~Stopper() { Shell(SCRIPT + " stop " + dir + " >/dev/null 2>&1"); }
};

// Only standard output is captured, so messages on standard error do not shift the lines that
// callers pick. A failure is recorded but does not end the test, so callers check the lines
// themselves.
std::string Start(const std::string& dir, const std::string& flags) {
    int rc = 0;
    const std::string out = Shell("TRINKET_CLOUD_BIN=" + std::string(TRINKET_CLOUD_EXE) + " " + SCRIPT + " start " + dir + " " + flags, &rc);
    EXPECT_EQ(rc, 0) << out;
    return out;
}

TEST(CloudScript, TlsWithATestCaTwoInstancesAndStop) {
    const std::string dir = MakeTempDir();
    Stopper stopper{dir};
    const auto lines = Lines(Start(dir, "--tls --instances 2"));
    ASSERT_EQ(lines.size(), 3u);
    // The script prints the second instance first, then the CA file, and the main URL last.
    const std::string url = lines[2], ca = lines[1], second = lines[0];
    EXPECT_EQ(url.rfind("https://127.0.0.1:", 0), 0u) << url;
    EXPECT_EQ(Curl("--fail --cacert " + ca + " " + url + "/healthz"), 0);
    EXPECT_EQ(Curl("--fail --cacert " + ca + " " + second + "/healthz"), 0);

    // Another CA does not vouch for this server, and no CA at all is refused too.
    const std::string other = MakeTempDir();
    Shell("cd " + other + " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj /CN=other "
          "-keyout k.pem -out ca.pem >/dev/null 2>&1");
    // 60 is curl's code for a server certificate it cannot verify, which tells this apart from a
    // failed connection.
    EXPECT_EQ(Curl("--cacert " + other + "/ca.pem " + url + "/healthz"), 60);
    EXPECT_EQ(Curl(url + "/healthz"), 60);
    EXPECT_NE(Curl("--fail http" + url.substr(5) + "/healthz"), 0);

    // Secrets stay with their owner.
    int rc = 0;
    // Counts the sensitive files whose mode is not exactly 600.
    EXPECT_EQ(Shell("find " + dir + " -type f \\( -name '*.key' -o -name settings.json -o -name redis.conf -o -path '*secrets*' \\)"
                    " ! -perm 600 | wc -l", &rc), "0\n");
    const std::string secret = Shell("cat " + dir + "/secrets/redis-service");
    ASSERT_GE(secret.size(), 20u);
    // Command lines are readable by other users, so the secret must not appear in one. Entries
    // that are not processes, or have just ended, fail to open and yield an empty string, which
    // passes.
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(cmdline.find(secret), std::string::npos) << entry.path();
    }

    Shell(SCRIPT + " stop " + dir, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_NE(Curl("--cacert " + ca + " " + url + "/healthz"), 0);
    RemoveDir(dir);
    RemoveDir(other);
}

TEST(CloudScript, ClusterOfThreeMasters) {
    const std::string dir = MakeTempDir();
    Stopper stopper{dir};
    const auto lines = Lines(Start(dir, "--cluster"));
    ASSERT_FALSE(lines.empty());
    const std::string url = lines.back();
    int rc = 0;
    // The -d option makes curl send a POST.
    const std::string reply = Shell("curl -s --max-time 10 -d '{\"user\":\"scripted\",\"password\":\"password1\"}' " + url + "/v1/register");
    EXPECT_NE(reply.find("\"token\""), std::string::npos) << reply;
    // Shows that the service recognised the cluster, which a successful registration alone would
    // not.
    EXPECT_NE(Shell("grep -h 'Redis Cluster with 3 masters' " + dir + "/cloud-0.log"), "");
    Shell(SCRIPT + " stop " + dir, &rc);
    EXPECT_EQ(rc, 0);
    // When no pid file is left, ls prints only an error, which is discarded, and wc counts 0.
    EXPECT_EQ(Shell("ls " + dir + "/*.pid " + dir + "/redis-*/redis.pid 2>/dev/null | wc -l"), "0\n");
    RemoveDir(dir);
}

}  // namespace
