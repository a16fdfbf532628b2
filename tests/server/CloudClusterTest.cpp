// The service on a three-master Redis Cluster: players spread over the masters, change feeds on
// sharded pub/sub, slots that move (MOVED and ASK) and a master that restarts.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <thread>

#include "CloudHarness.h"
#include "server/Redis.h"

using namespace cloudtest;
using nlohmann::json;

namespace {

// Runs two instances of the service against one three-master cluster, so a save made through one
// has to reach a long poll on the other by way of Redis. Tests look up which master owns a
// player's slot, then move that slot or kill that master and check the replies. The cluster and
// both instances are shared by the whole suite, and moved slots stay moved. For that reason each
// test uses its own player names and asks for the current owner instead of assuming one.
class CloudCluster : public ::testing::Test {
protected:
    // The cluster must exist first, since both instances are started against it.
    static void SetUpTestSuite() {
        redis = new RedisSetup(3);
        a = new Cloud(*redis, {"--poll-timeout", "5"});
        b = new Cloud(*redis, {"--poll-timeout", "5"});
    }
    // Takes things down in reverse order, so the instances are gone before the cluster they talk
    // to.
    static void TearDownTestSuite() {
        delete b;
        delete a;
        delete redis;
    }
    // The node that serves a user's slot, and the others.
    static int OwnerOf(const std::string& user) { return OwnerSeenBy(*redis->nodes[0], cloud::KeySlot(user)); }
    // Reads one node's own view from its "cluster nodes" table, because nodes can disagree while a
    // slot is moving. Word 1 of a row is the node's address and words from 8 on are its slots.
    // Returns the index in redis->nodes, or -1 when no row claims the slot.
    static int OwnerSeenBy(const RedisNode& node, int slot) {
        std::istringstream rows(node.Cli("cluster nodes"));
        std::string row;
        while (std::getline(rows, row)) {
            std::istringstream words(row);
            std::vector<std::string> w;
            for (std::string x; words >> x;) w.push_back(x);
            // A row with fewer than nine words lists no slots, so it cannot be the owner.
            if (w.size() < 9) continue;
            for (size_t k = 8; k < w.size(); ++k) {
                if (w[k][0] == '[') continue;  // a slot in migration
                // A range such as "5461-10922" gives from 5461 and to 10922; a lone "5461" has no
                // dash and gives 5461 for both.
                const auto dash = w[k].find('-');
                const int from = std::stoi(w[k].substr(0, dash));
                const int to = dash == std::string::npos ? from : std::stoi(w[k].substr(dash + 1));
                if (slot < from || slot > to) continue;
                // The "@" that follows the port in the table ends the comparison, so an address
                // whose port is merely the start of a longer one does not match.
                for (size_t i = 0; i < redis->nodes.size(); ++i)
                    if (w[1].rfind(redis->nodes[i]->Address() + "@", 0) == 0) return int(i);
            }
        }
        return -1;
    }
    // The trailing line break is stripped because the id is spliced into further cluster commands.
    static std::string Id(int node) {
        std::string id = redis->nodes[size_t(node)]->Cli("cluster myid");
        while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
        return id;
    }
    // Hands a slot over the way a resharding tool does (the keys stay behind: tests move slots
    // of players not made yet): migrating and importing, then the new owner first, so its
    // configuration epoch wins, then the others, until every node agrees.
    static void MoveSlot(int slot, int from, int to) {
        const std::string s = std::to_string(slot);
        redis->nodes[size_t(to)]->Cli("cluster setslot " + s + " importing " + Id(from));
        redis->nodes[size_t(from)]->Cli("cluster setslot " + s + " migrating " + Id(to));
        redis->nodes[size_t(to)]->Cli("cluster setslot " + s + " node " + Id(to));
        redis->nodes[size_t(from)]->Cli("cluster setslot " + s + " node " + Id(to));
        for (size_t i = 0; i < redis->nodes.size(); ++i)
            if (int(i) != from && int(i) != to) redis->nodes[i]->Cli("cluster setslot " + s + " node " + Id(to));
        // Polls up to 100 times with 50 ms pauses, about 5 s plus the time of the commands. Every
        // node must both answer for the slot without an error and name the new owner, since a node
        // that lags behind would still send clients to the old one.
        for (int i = 0; i < 100; ++i) {
            bool agreed = true;
            for (auto& n : redis->nodes)
                agreed = agreed && n->Cli("cluster countkeysinslot " + s).find("ERR") == std::string::npos &&
                         OwnerSeenBy(*n, slot) == to;
            if (agreed) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "the nodes do not agree on the owner of slot " << slot;
    }
    static RedisSetup* redis;
    static Cloud* a;
    static Cloud* b;
};
RedisSetup* CloudCluster::redis = nullptr;
Cloud* CloudCluster::a = nullptr;
Cloud* CloudCluster::b = nullptr;

TEST_F(CloudCluster, PlayersOnEveryMasterSaveAndSyncAcrossInstances) {
    std::set<int> owners;
    // The nine names have to hash onto all three masters for the owner count at the end to hold,
    // so changing the names or their number can break it.
    for (int i = 0; i < 9; ++i) {
        const std::string user = "spread-" + std::to_string(i);
        owners.insert(OwnerOf(user));
        const std::string phone = a->Register(user), tablet = b->Login(user);
        Reply woken;
        std::thread waiter([&] { woken = b->Call("GET", "/v1/changes?since=0", "", tablet); });
        // Gives the poll time to be waiting on b before a writes. The reply is read after join,
        // once the thread has finished with it.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        ASSERT_EQ(a->Put(phone, 0, {{"gametestv3", user}}).status, 200);
        waiter.join();
        EXPECT_EQ(woken.Json(), (json{{"version", 1}, {"values", {{"gametestv3", user}}}})) << user;
        // The save through a raised the version from 0 to 1, so a save through b that still builds
        // on 0 is refused with 409.
        EXPECT_EQ(b->Put(tablet, 0, {{"gametestv3", "stale"}}).status, 409);
    }
    EXPECT_EQ(owners.size(), 3u);
}

TEST_F(CloudCluster, FollowsMovedAndAskRedirections) {
    // MOVED: the slot of a fresh player moves to another master behind the service's back.
    const std::string moved = "moved-player";
    // The next master in turn, wrapping round: from 2 the slot goes to 0.
    const int from = OwnerOf(moved), to = (from + 1) % 3;
    MoveSlot(cloud::KeySlot(moved), from, to);
    const std::string token = a->Register(moved);
    EXPECT_EQ(a->Put(token, 0, {{"k", "v"}}).status, 200);
    // Redis hashes just the text inside the braces, so the key lies in the slot computed from the
    // bare user name. Asking the target node directly shows where the record really landed.
    EXPECT_EQ(redis->nodes[size_t(to)]->Cli("exists 'trinket-trio:{" + moved + "}'"), "1\n");

    // ASK: the slot is half-way through a migration; the new key is made where it is going.
    const std::string asked = "asked-player";
    const int src = OwnerOf(asked), dst = (src + 1) % 3;
    const std::string s2 = std::to_string(cloud::KeySlot(asked));
    // These are the first two stages of MoveSlot without the hand-over: the source still owns the
    // slot but answers ASK for a key it does not hold.
    redis->nodes[size_t(dst)]->Cli("cluster setslot " + s2 + " importing " + Id(src));
    redis->nodes[size_t(src)]->Cli("cluster setslot " + s2 + " migrating " + Id(dst));
    const std::string t2 = a->Register(asked);
    // No key at the source means registration followed the redirection and created the player at
    // the destination.
    EXPECT_EQ(redis->nodes[size_t(src)]->Cli("cluster countkeysinslot " + s2), "0\n");
    // The hand-over is completed before the destination is queried, because an importing node
    // redirects plain commands until it owns the slot.
    MoveSlot(cloud::KeySlot(asked), src, dst);
    EXPECT_EQ(redis->nodes[size_t(dst)]->Cli("exists 'trinket-trio:{" + asked + "}'"), "1\n");
    EXPECT_EQ(a->Put(t2, 0, {{"k", "v"}}).status, 200);
    EXPECT_EQ(redis->nodes[size_t(dst)]->Cli("hget 'trinket-trio:{" + asked + "}' version"), "1\n");
}

TEST_F(CloudCluster, AMasterThatRestartsIsFoundAgain) {
    const std::string user = "restarted";
    const int owner = OwnerOf(user);
    const std::string phone = a->Register(user), tablet = b->Login(user);
    ASSERT_EQ(a->Put(phone, 0, {{"k", "1"}}).status, 200);
    Reply during;
    // The player is at version 1, so a poll since 1 has nothing to return and is still waiting
    // when the master goes down.
    std::thread waiter([&] { during = b->Call("GET", "/v1/changes?since=1", "", tablet); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    redis->nodes[size_t(owner)]->Kill();
    EXPECT_EQ(a->Put(phone, 1, {{"k", "2"}}).status, 503);
    waiter.join();
    EXPECT_EQ(during.status, 503);  // the poll learns its feed is gone and says so
    redis->nodes[size_t(owner)]->Start();
    // A restarted node needs a moment to rejoin, so this waits up to about 5 s for it to report
    // the cluster as ok.
    for (int i = 0; i < 100 && redis->nodes[size_t(owner)]->Cli("cluster info").find("cluster_state:ok") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));

    Reply woken;
    std::thread again([&] {
        // b may need several tries to reach the master again; 503 means try once more, and any
        // other status ends the loop and is judged below.
        for (int i = 0; i < 50; ++i) {
            woken = b->Call("GET", "/v1/changes?since=1", "", tablet);
            if (woken.status != 503) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    Reply put;
    for (int i = 0; i < 50 && put.status != 200; ++i) {
        // Still builds on version 1: the save refused with 503 did not count, and the restarted
        // master must have kept the first one. Success therefore gives version 2, which the poll
        // has to report.
        put = a->Put(phone, 1, {{"k", "2"}});
        if (put.status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    again.join();
    EXPECT_EQ(put.status, 200);
    EXPECT_EQ(woken.Json(), (json{{"version", 2}, {"values", {{"k", "2"}}}}));
}

}  // namespace
