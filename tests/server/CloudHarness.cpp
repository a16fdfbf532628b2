/*
 * Starts real server processes in temporary folders and talks to them over loopback. RedisSetup
 * brings up the RedisNode servers, joining them into a cluster when there are several, and Cloud
 * then starts the service against their addresses, so the setup has to be up first and stay up
 * while the service is in use. Process owns the child behind both, and readiness is found by
 * polling: redis-cli through Shell for a node, a port file and then a health request for the
 * service. Requests go through Call, or through RawExchange when a test needs to send exact bytes.
 */
#include "CloudHarness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <thread>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace cloudtest {

namespace fs = std::filesystem;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using namespace std::chrono_literals;

std::string MakeTempDir() {
    std::string tmpl = (fs::temp_directory_path() / "trinket-cloud-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so tmpl holds the real name afterwards.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    return tmpl;
}

// Deletion errors are dropped because destructors call this.
void RemoveDir(const std::string& dir) {
    std::error_code ec;
    fs::remove_all(dir, ec);
}

namespace {
// Tests the port by binding it and letting go again, so the answer holds just for that moment;
// RedisNode's constructor retries for this reason.
bool PortFree(int port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}
}  // namespace

int FreePort(bool bus) {
    // Below the ephemeral range (with room for a bus port), where no outgoing connection sits.
    static std::mt19937 rng(std::random_device{}());
    // Stays at this value when the file cannot be opened. Then top is 22767, the highest p is
    // 22766 and its bus port 32766, still below the range. A low that would leave 1000 candidates
    // or fewer gives way to a top of 22000.
    int low = 32768;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low;
    const int top = low - 10001 > 11000 ? low - 10001 : 22000;
    for (int i = 0; i < 500; ++i) {
        const int p = 10000 + int(rng() % unsigned(top - 10000));
        if (PortFree(p) && (!bus || PortFree(p + 10000))) return p;
    }
    throw std::runtime_error("no free port");
}

// Collects standard output alone, so callers that want error text add 2>&1 themselves. A command
// that ended by a signal gives status -1; if popen fails, status is left untouched.
std::string Shell(const std::string& command, int* status) {
    setenv("REDISCLI_AUTH", ADMIN_PASSWORD, 1);
    std::string out;
    FILE* f = popen(command.c_str(), "r");
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    const int rc = pclose(f);
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

void Process::Start(const std::vector<std::string>& argv, const std::string& logFile,
                    const std::map<std::string, std::string>& env) {
    // One object owns at most one child, so an earlier one is stopped and reaped before pid is
    // overwritten.
    Stop();
    pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // a crashed test leaves no server behind
        // Appending keeps the output of earlier launches, which TryStart relies on when it
        // remembers the log's size.
        int fd = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        dup2(fd, 1);
        dup2(fd, 2);
        // This runs after the fork, so the variables do not reach the test program or its other
        // children.
        for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached when execvp fails. _exit skips the exit handlers and buffered output copied from
        // the parent, which sees the failure as an ended process.
        _exit(127);
    }
}

bool Process::Ended() {
    if (pid <= 0) return true;
    // With WNOHANG, waitpid returns 0 while the child still runs. Once it is reaped its id may be
    // reused, so pid is cleared to keep Stop from signalling a stranger.
    if (waitpid(pid, nullptr, WNOHANG) != pid) return false;
    pid = -1;
    return true;
}

void Process::Stop(int sig) {
    if (pid <= 0) return;
    kill(pid, sig);
    // Gives the child about 5 seconds (100 times 50 ms) to end on the signal before SIGKILL, after
    // which the blocking wait can be relied on to return.
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(50ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

RedisNode::RedisNode(const std::string& dirIn, bool cluster) : port(0), dir(dirIn), cluster(cluster) {
    fs::create_directories(dir);
    // Another program can take the port between FreePort's check and the server's own bind, so a
    // new port and a new config are tried. Other launch failures throw out of TryStart and end the
    // loop.
    for (int tries = 0; tries < 8; ++tries) {
        port = FreePort(cluster);
        WriteConfig();
        if (TryStart() == Launch::Up) return;
    }
    throw std::runtime_error("redis-server found no free port; see " + dir + "/redis.log");
}

// Writes the config for the current port, so it has to run again whenever port changes. Syncing
// the append-only file on every write lets a killed node come back with the writes it
// acknowledged. The service user's rules apply from left to right: -@dangerous takes back commands
// such as KEYS that +@read let in, and the cluster commands after it are added on top. Without
// full coverage required, the remaining cluster nodes keep serving their slots while one is down.
void RedisNode::WriteConfig() {
    std::ofstream conf(dir + "/redis.conf");
    conf << "port " << port << "\nbind 127.0.0.1\ndir " << dir << "\nappendonly yes\nappendfsync always\nsave \"\"\n"
         // The admin is the default user: Redis 7.0 cannot reload a script's effects from its
         // append-only file when the default user is switched off.
         << "user default on >" << ADMIN_PASSWORD << " ~* &* +@all\n"
         << "user " << SERVICE_USER << " on >" << SERVICE_PASSWORD
         << " ~trinket-trio:* &trinket-trio:* -@all +@connection +@read +@write +@pubsub +@scripting -@dangerous"
            " +cluster|slots +cluster|shards +asking\n";
    if (cluster)
        conf << "cluster-enabled yes\ncluster-config-file " << dir << "/nodes.conf\ncluster-node-timeout 2000\n"
             << "cluster-require-full-coverage no\n";
    conf.close();
    fs::permissions(dir + "/redis.conf", fs::perms::owner_read | fs::perms::owner_write);
}

// Keeps the existing config and data folder. A taken port is an error here, not a reason to move,
// because others already hold this node's address.
void RedisNode::Start() {
    if (TryStart() != Launch::Up)
        throw std::runtime_error("redis-server cannot have port " + std::to_string(port) + " again; see " + dir + "/redis.log");
}

RedisNode::Launch RedisNode::TryStart() {
    const std::string log = dir + "/redis.log";
    std::error_code ec;
    // The log grows across launches. Reading from this offset keeps an old "Address already in
    // use" from being blamed on the present launch.
    const auto mark = fs::exists(log) ? fs::file_size(log, ec) : 0;
    process.Start({"redis-server", dir + "/redis.conf"}, log);
    // Every test's Redis knows the same admin password: only its process id tells this one from
    // another test's that took the port first.
    const std::string self = "process_id:" + std::to_string(process.Pid()) + "\r";
    // Polls for about 10 seconds plus the time redis-cli takes. An answer from a foreign server
    // does not match self, so the loop goes on until our own child ends and its log tells why.
    for (int i = 0; i < 400; ++i) {
        if (Cli("info server").find(self) != std::string::npos) return Launch::Up;
        if (process.Ended()) {
            std::ifstream in(log);
            in.seekg(std::streamoff(mark));
            const std::string added((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (added.find("Address already in use") != std::string::npos) return Launch::PortTaken;
            throw std::runtime_error("redis-server on port " + std::to_string(port) + " ended; see " + log);
        }
        std::this_thread::sleep_for(25ms);
    }
    throw std::runtime_error("redis-server on port " + std::to_string(port) + " does not start");
}

std::string RedisNode::Cli(const std::string& args) const {
    return Shell("redis-cli -p " + std::to_string(port) + " " + args + " 2>&1");
}

RedisSetup::RedisSetup(int count) : dir(MakeTempDir()) {
    for (int i = 0; i < count; ++i) nodes.push_back(std::make_unique<RedisNode>(dir + "/node" + std::to_string(i), count > 1));
    if (count > 1) {
        std::string addrs;
        for (auto& n : nodes) addrs += " " + n->Address();
        int rc = 0;
        Shell("redis-cli --cluster create" + addrs + " --cluster-replicas 0 --cluster-yes 2>&1", &rc);
        if (rc != 0) throw std::runtime_error("redis-cli --cluster create failed");
        // A cluster node refuses keys until its state is ok, so each one is polled up to 200
        // times, 50 ms apart.
        for (auto& n : nodes)
            for (int i = 0; i < 200 && n->Cli("cluster info").find("cluster_state:ok") == std::string::npos; ++i)
                std::this_thread::sleep_for(50ms);
    }
}

RedisSetup::~RedisSetup() {
    // Members are destroyed after this body, so the servers are stopped by hand before their
    // folders go.
    nodes.clear();
    RemoveDir(dir);
}

std::string RedisSetup::Addresses() const {
    std::string out;
    for (auto& n : nodes) out += (out.empty() ? "" : ",") + n->Address();
    return out;
}

// Port 0 lets the system choose, and the service reports its choice through the port file. The
// password travels in the child's environment, not in its arguments. If this constructor throws,
// ~Cloud does not run: the folder and the log named in the message remain, while the process
// member still stops the child.
Cloud::Cloud(const RedisSetup& redis, std::vector<std::string> extraFlags) : dir(MakeTempDir()) {
    std::vector<std::string> argv{TRINKET_CLOUD_EXE, "--port", "0", "--port-file", dir + "/port", "--redis", redis.Addresses(),
                                  "--redis-user", SERVICE_USER, "--config-dir", dir};
    for (auto& f : extraFlags) argv.push_back(f);
    process.Start(argv, dir + "/cloud.log", {{"TRINKET_REDIS_PASSWORD", SERVICE_PASSWORD}});
    for (int i = 0; i < 400 && port == 0; ++i) {
        std::ifstream in(dir + "/port");
        // The file may be missing or still empty; both count as not ready and keep the loop going.
        if (!(in >> port)) port = 0;
        if (port == 0) std::this_thread::sleep_for(25ms);
    }
    if (port == 0) throw std::runtime_error("trinket-cloud does not start; see " + dir + "/cloud.log");
    for (int i = 0; i < 400; ++i) {
        // A refused connection comes back from Call as status 0, so it simply costs one more try.
        if (Call("GET", "/healthz").status == 200) return;
        std::this_thread::sleep_for(25ms);
    }
    throw std::runtime_error("trinket-cloud does not become healthy");
}

Cloud::~Cloud() {
    process.Stop();
    RemoveDir(dir);
}

// Opens a new connection for each request. Failures to connect, write or parse become status 0
// instead of an exception, so callers need to check the status before using the body.
Reply Cloud::Call(const std::string& method, const std::string& target, const std::string& body, const std::string& token,
                  const std::map<std::string, std::string>& headers) const {
    Reply out;
    try {
        asio::io_context io;
        beast::tcp_stream stream(io);
        stream.expires_after(40s);
        stream.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), uint16_t(port)));
        http::request<http::string_body> req{http::string_to_verb(method), target, 11};
        req.set(http::field::host, "127.0.0.1");
        if (!token.empty()) req.set(http::field::authorization, "Bearer " + token);
        // set replaces a field of the same name, so a caller's headers win over the host and token
        // set above.
        for (const auto& [k, v] : headers) req.set(k, v);
        req.body() = body;
        // Adds Content-Length, including a length of 0 for a POST or PUT without a body.
        if (!body.empty() || method == "POST" || method == "PUT") req.prepare_payload();
        http::write(stream, req);
        beast::flat_buffer buffer;
        http::response_parser<http::string_body> parser;
        // A larger response makes the read throw and so yields status 0.
        parser.body_limit(8 * 1024 * 1024);
        http::read(stream, buffer, parser);
        const auto& res = parser.get();
        out.status = res.result_int();
        out.body = res.body();
        for (const auto& f : res) {
            std::string name(f.name_string());
            for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
            // When a header is repeated, its last value is kept.
            out.headers[name] = std::string(f.value());
        }
    } catch (const std::exception&) {
        out.status = 0;
    }
    return out;
}

std::string Cloud::Register(const std::string& user, const std::string& password) const {
    nlohmann::json b{{"user", user}, {"password", password}};
    Reply r = Call("POST", "/v1/register", b.dump());
    // Throws on a refusal, so tests that expect one have to use Call directly.
    if (r.status != 200) throw std::runtime_error("register " + user + ": " + std::to_string(r.status) + " " + r.body);
    return r.Json()["token"].get<std::string>();
}

std::string Cloud::Login(const std::string& user, const std::string& password) const {
    nlohmann::json b{{"user", user}, {"password", password}};
    Reply r = Call("POST", "/v1/login", b.dump());
    if (r.status != 200) throw std::runtime_error("login " + user + ": " + std::to_string(r.status) + " " + r.body);
    return r.Json()["token"].get<std::string>();
}

// Returns the reply unchecked, unlike Register and Login, so a test can examine a refused save.
Reply Cloud::Put(const std::string& token, uint64_t version, const nlohmann::json& values) const {
    nlohmann::json b{{"version", version}, {"values", values}};
    return Call("PUT", "/v1/save", b.dump(), token);
}

namespace {
// True once the last answer in got (after any "100 Continue") has its whole body.
bool Complete(const std::string& got) {
    size_t start = 0;
    // Skips interim answers, each of which ends at its blank line and has no body.
    while (got.compare(start, 12, "HTTP/1.1 100") == 0) {
        const size_t end = got.find("\r\n\r\n", start);
        if (end == std::string::npos) return false;
        start = end + 4;
    }
    const size_t head = got.find("\r\n\r\n", start);
    if (head == std::string::npos) return false;
    std::string lower = got.substr(start, head - start);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    const size_t cl = lower.find("content-length:");
    // The offset 15 is the length of "content-length:", and atol skips the space after it. With
    // the blank line at offset 40 and a length of 5, 49 bytes are needed. Without the header the
    // length is 0 and the answer is complete at its blank line.
    const size_t length = cl == std::string::npos ? 0 : size_t(std::atol(lower.c_str() + cl + 15));
    return got.size() >= head + 4 + length;
}
}  // namespace

Reply RawExchange(int port, const std::string& bytes, int readTimeoutMs) {
    Reply out;
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        return out;
    }
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; a SIGPIPE would
        // end the test program.
        ssize_t n = send(s, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;  // the server may stop reading and answer early
        sent += size_t(n);
    }
    std::string got;
    // One deadline covers the whole read, so a server that trickles bytes cannot extend it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(readTimeoutMs);
    for (;;) {
        const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        if (left <= 0) break;
        pollfd p{s, POLLIN, 0};
        if (poll(&p, 1, left) <= 0) break;
        char buf[4096];
        ssize_t n = recv(s, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, size_t(n));
        if (Complete(got)) break;
    }
    close(s);
    // The code follows the nine characters of "HTTP/1.1 ". Status and body both come from the
    // first answer: after a 100 Continue, status is 100 and body begins with the next status line.
    // Headers are not filled in.
    if (got.rfind("HTTP/1.1 ", 0) == 0) out.status = std::atoi(got.c_str() + 9);
    const auto split = got.find("\r\n\r\n");
    if (split != std::string::npos) out.body = got.substr(split + 4);
    return out;
}

}  // namespace cloudtest
