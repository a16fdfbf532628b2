// The cloud through the headless game as a player meets it: signing in from the menu's popup,
// and two games of one player on two data folders staying in step while they run.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "LevelFixture.h"
#include "engine/services/CloudAccount.h"
#include "tests/common/FakeCloudService.h"

namespace trinket_test {
namespace {

// A file that cannot be opened gives an empty string, which is why the session text is checked for
// being empty before it is parsed.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs frames (the game keeps to the wall clock with a cloud service) until `done` holds for a
// snapshot, or `seconds` pass; the last snapshot.
template <class Fn>
Json StateWhen(DriverProcess& d, Fn done, double seconds) {
    // The limit is in real seconds on a clock that never goes back, whatever time the game itself
    // shows.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    Json s = d.Send({{"cmd", "state"}});
    // The first snapshot is tested before any frame runs, so a state that already holds costs
    // nothing. The function also returns when time runs out, without saying so, and callers
    // therefore check the condition again on the result.
    while (!done(s) && std::chrono::steady_clock::now() < end) {
        d.Send({{"cmd", "frames"}, {"n", 6}});
        s = d.Send({{"cmd", "state"}});
    }
    return s;
}

// The snapshot must have a "buttons" list: the operator on a const Json does not add a missing
// key.
bool HasButton(const Json& s, const std::string& name) {
    for (const auto& b : s["buttons"])
        if (b == name) return true;
    return false;
}

// Goes through the popup twice, first with a wrong password and then with the right one, and looks
// at the snapshot after each. Once the game has ended, its files are searched for both passwords
// and the stored token.
TEST(DriverCloud, APlayerSignsInFromTheMenuAndNoSecretShows) {
    testsupport::FakeCloudService service;
    // The account is made from the test process, so the game's own folder has no session and the
    // menu offers the sign-in button.
    ASSERT_TRUE(engine::CloudAccount::SignIn(service.Url(), "hal", "hal-password-1", true).ok());
    TempDir dir;
    WritePlayer(dir.path(), 3, 120);
    const std::string record = dir.path() + "/session.jsonl", errors = dir.path() + "/stderr.txt";
    {
        // The inner block ends the game before the files are read below, so what it wrote is
        // complete by then.
        DriverProcess d({"--headless", "--data-dir", dir.path(), "--cloud-url", service.Url(), "--scene", "1-MainScene",
                         "--record", record},
                        errors);
        Json s = StateWhen(d, [](const Json& s) { return HasButton(s, "SignInButton"); }, 5);
        ASSERT_TRUE(HasButton(s, "SignInButton")) << s["buttons"].dump();
        EXPECT_FALSE(s["cloud"]["signedIn"].get<bool>());
        EXPECT_FALSE(s["cloud"]["connected"].get<bool>());

        ASSERT_TRUE(d.Send({{"cmd", "press"}, {"button", "SignInButton"}})["ok"].get<bool>());
        // empty() comes first because back() may not be called on an empty list.
        s = StateWhen(d, [](const Json& s) { return !s["popups"].empty() && s["popups"].back() == "signinpopup"; }, 2);
        ASSERT_EQ(s["popups"].back(), "signinpopup");
        ASSERT_TRUE(d.Send({{"cmd", "type"}, {"field", "UserField"}, {"text", "hal"}})["ok"].get<bool>());
        // "submit" sends the form straight from the field. The second attempt presses SubmitButton
        // instead, so both ways are covered.
        Json typed = d.Send({{"cmd", "type"}, {"field", "PasswordField"}, {"text", "not-hal-password"}, {"submit", true}});
        ASSERT_TRUE(typed["ok"].get<bool>()) << typed.dump();
        s = StateWhen(d, [](const Json& s) { return s["cloud"]["signInMessage"] == "signin_wrong_password"; }, 5);
        EXPECT_EQ(s["cloud"]["signInMessage"], "signin_wrong_password");
        EXPECT_FALSE(s["cloud"]["signedIn"].get<bool>());
        for (const auto& f : s["fields"]) {
            // A field that lists its text must not be a password field. "password" is looked up
            // only when there is a text.
            EXPECT_FALSE(f.contains("text") && f["password"].get<bool>()) << f.dump();
            if (f["name"] == "PasswordField") {
                EXPECT_EQ(f["length"], 0);  // gone once sent
            }
        }

        // Only the password is typed again; the user name is still in its field from the first
        // attempt.
        d.Send({{"cmd", "type"}, {"field", "PasswordField"}, {"text", "hal-password-1"}});
        ASSERT_TRUE(d.Send({{"cmd", "press"}, {"button", "SubmitButton"}})["ok"].get<bool>());
        s = StateWhen(d, [](const Json& s) { return s["cloud"]["connected"].get<bool>(); }, 5);
        EXPECT_TRUE(s["cloud"]["signedIn"].get<bool>());
        EXPECT_TRUE(s["cloud"]["connected"].get<bool>());
        EXPECT_EQ(s["cloud"]["user"], "hal");
        EXPECT_EQ(s["cloud"]["lastResult"], "success");
        EXPECT_FALSE(HasButton(s, "SignInButton"));  // hidden once synchronised
        EXPECT_TRUE(s["popups"].empty() || s["popups"].back() != "signinpopup");
        // The account had no save of its own, so the local level 3 must come through the first
        // synchronisation unchanged.
        EXPECT_EQ(s["record"]["actualLevel"], 3);
        d.Send({{"cmd", "quit"}});
        EXPECT_EQ(d.Finish(), 0);
    }
    const std::string session = ReadAll(dir.path() + "/cloud-session.json");
    ASSERT_FALSE(session.empty());
    const std::string storedToken = nlohmann::json::parse(session)["token"];
    // The session file is left out of this list, as it is the one place where the token belongs.
    for (const std::string& file : {record, errors, dir.path() + "/analytics.jsonl", dir.path() + "/prefs.json"}) {
        const std::string text = ReadAll(file);
        for (const std::string& secret : {std::string("hal-password-1"), std::string("not-hal-password"), storedToken})
            EXPECT_EQ(text.find(secret), std::string::npos) << file;
    }
}

// Both games run at once on one account. The waiting one must be connected before the other starts
// to play, or it could pick up the win in its own start-up instead of while it runs.
TEST(DriverCloud, ALevelWonOnOneGameShowsOnTheOtherWhileItRuns) {
    testsupport::FakeCloudService service;
    TempDir a, b;
    // One folder registers the account and the other logs in to it, so each has its own session
    // for the same player.
    ASSERT_EQ(RunTrinket({"cloud", "register", service.Url(), "ida", "--data-dir", a.path()}, "ida-password-1\n").exit, 0);
    ASSERT_EQ(RunTrinket({"cloud", "login", service.Url(), "ida", "--data-dir", b.path()}, "ida-password-1\n").exit, 0);
    // This game starts at level 1 and is never played, so the 2 it shows later can only have come
    // through the cloud.
    WritePlayer(b.path(), 1, 200);

    // The second game waits on its main menu.
    DriverProcess other({"--headless", "--data-dir", b.path(), "--cloud-url", service.Url(), "--scene", "1-MainScene"},
                        b.path() + "/stderr.txt");
    Json s = StateWhen(other, [](const Json& s) { return s["cloud"]["connected"].get<bool>(); }, 8);
    ASSERT_TRUE(s["cloud"]["connected"].get<bool>()) << s["cloud"].dump();

    // The first, a new player, is handed into level 1 and wins it.
    DriverProcess one({"--headless", "--data-dir", a.path(), "--cloud-url", service.Url(), "--seed", "11"},
                      a.path() + "/stderr.txt");
    // The scene's name alone is not enough: the tutorial and the taps need the level's data to be
    // in the snapshot too.
    s = StateWhen(one, [](const Json& s) { return s["scene"] == "2-GameLevel" && s["level"].is_object(); }, 10);
    ASSERT_EQ(s["scene"], "2-GameLevel");
    EXPECT_TRUE(s["cloud"]["connected"].get<bool>());
    ASSERT_TRUE(DismissTutorial(one));
    TapObjectivesToWin(one, 60, 0.3);
    // Winning level 1 moves the player's record to 2. It is checked here first, so that a lost
    // game is not mistaken for a failed transfer.
    Json won = StateWhen(one, [](const Json& s) { return s["record"]["actualLevel"] == 2; }, 5);
    ASSERT_EQ(won["record"]["actualLevel"], 2) << won["level"].dump();

    // The other game's long poll brings it over while it runs (within a couple of seconds).
    s = StateWhen(other, [](const Json& s) { return s["record"]["actualLevel"] == 2; }, 10);
    EXPECT_EQ(s["record"]["actualLevel"], 2) << s["cloud"].dump();
    one.Send({{"cmd", "quit"}});
    other.Send({{"cmd", "quit"}});
    EXPECT_EQ(one.Finish(), 0);
    EXPECT_EQ(other.Finish(), 0);
}

}  // namespace
}  // namespace trinket_test
