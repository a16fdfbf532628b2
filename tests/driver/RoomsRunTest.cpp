// A new player at level 20 through the driver: the rooms tutorial from the hammer counter to the
// first decoration, the rest of room 1 built with the hammers left, and its chest claimed.
#include <gtest/gtest.h>

#include "DriverProcess.h"
#include "LevelFixture.h"

using namespace trinket_test;

namespace {

// Presses a button by name and fails the test, naming the button, when the driver refuses. The
// answer only tells that the press was taken; what it leads to is read from the state after a
// Wait.
Json Press(DriverProcess& d, const std::string& button) {
    Json answer = d.Send({{"cmd", "press"}, {"button", button}});
    EXPECT_TRUE(answer["ok"].get<bool>()) << button << ": " << answer.dump();
    return answer;
}

// Lets game time pass, then asks for the state, so the result is from after the wait. The answer
// to the wait itself is dropped.
Json Wait(DriverProcess& d, double seconds) {
    d.Send({{"cmd", "wait"}, {"seconds", seconds}});
    return d.Send({{"cmd", "state"}});
}

// True when an entry ends with tail, whatever stands before it. The length is compared first
// because the subtraction is unsigned: an entry of 8 letters against the 18 of
// "TutorialNextButton" would wrap round to a huge position and make compare throw.
bool Lists(const Json& list, const std::string& tail) {
    for (const auto& p : list)
        if (p.get<std::string>().size() >= tail.size() &&
            p.get<std::string>().compare(p.get<std::string>().size() - tail.size(), tail.size(), tail) == 0)
            return true;
    return false;
}

TEST(DriverRooms, ANewRoomsPlayerIsLedInFinishesRoomOneAndClaimsItsChest) {
    TempDir dir;
    // Written before the driver starts, so that the saved player is already in the data folder
    // when the scene comes up.
    WritePlayer(dir.path(), 20, 100);
    DriverProcess d({"--headless", "--data-dir", dir.path(), "--seed", "4", "--scene", "1-MainScene"},
                    dir.path() + "/stderr.txt");
    Json s = Wait(d, 1.5);
    ASSERT_EQ(s["scene"], "1-MainScene") << s.dump();
    // A reference into s, good only until s is assigned again below; later checks look the rooms
    // up afresh.
    const Json& rooms = s["menu"]["rooms"];
    ASSERT_TRUE(rooms.is_object()) << s["menu"].dump();
    EXPECT_EQ(rooms["roomNumber"], 1);
    ASSERT_GE(rooms["list"].size(), 8u);
    EXPECT_EQ(rooms["list"][0]["state"], "partial");
    EXPECT_EQ(rooms["list"][1]["state"], "locked");
    EXPECT_FALSE(rooms["unlockPanel"].get<bool>());
    // The step names do not run in number order: step1, step2, step1b, step2b, step3b, then null
    // once the tutorial is over.
    EXPECT_EQ(s["menu"]["tutorial"], "step1");
    EXPECT_TRUE(Lists(s["menu"]["tutorialButtons"], "TutorialNextButton")) << s["menu"]["tutorialButtons"].dump();

    Press(d, "TutorialNextButton");
    s = Wait(d, 0.1);
    EXPECT_EQ(s["menu"]["tutorial"], "step2");
    Press(d, "TutorialRoomsTab");
    s = Wait(d, 0.7);
    EXPECT_EQ(s["menu"]["tutorial"], "step1b");
    EXPECT_EQ(s["menu"]["currentPage"], 2);
    Press(d, "TutorialRoom1");
    s = Wait(d, 0.6);
    EXPECT_EQ(s["menu"]["tutorial"], "step2b");
    ASSERT_TRUE(s["menu"]["rooms"]["open"].is_object());
    EXPECT_EQ(s["menu"]["rooms"]["open"]["room"], 1);
    Press(d, "TutorialBuild1");
    s = Wait(d, 0.8);
    EXPECT_EQ(s["menu"]["tutorial"], "step3b");
    EXPECT_EQ(s["prefs"]["tutorialRooms"], 1);
    // The flags count from 0 and the buttons from 1, so TutorialBuild1 sets the first flag. The 4
    // hammers left have to pay for the four builds further down.
    EXPECT_EQ(s["record"]["roomObjectsUnlocked"], Json::array({1, 0, 0, 0, 0}));
    EXPECT_EQ(s["record"]["totalHammers"], 4);
    Press(d, "TutorialDoneButton");
    s = Wait(d, 0.7);
    EXPECT_TRUE(s["menu"]["tutorial"].is_null());
    EXPECT_TRUE(s["menu"]["tutorialButtons"].empty());
    EXPECT_EQ(s["menu"]["currentPage"], 3);
    EXPECT_TRUE(s["menu"]["playButton"]["interactable"].get<bool>()) << "the tutorial hands play back";

    // Back to the rooms by the tab, into room 1, and the other four decorations.
    Press(d, "RoomsTab");
    Wait(d, 0.6);
    Press(d, "Room1");
    s = Wait(d, 0.6);
    const Json& open = s["menu"]["rooms"]["open"];
    ASSERT_TRUE(open.is_object());
    EXPECT_TRUE(open["buttons"][0]["built"].get<bool>());
    // Index i here belongs to BuildButton i + 1, so indexes 1 to 4 are the buttons 2 to 5 pressed
    // in the next loop.
    for (int i = 1; i < 5; ++i) EXPECT_TRUE(open["buttons"][i]["interactable"].get<bool>()) << i;
    for (int i = 2; i <= 5; ++i) {
        Press(d, "BuildButton" + std::to_string(i));
        d.Send({{"cmd", "wait"}, {"seconds", 0.2}});
    }
    // This assignment ends the use of open, which refers into the old state.
    s = Wait(d, 0.5);
    EXPECT_TRUE(s["menu"]["rooms"]["wellDone"].get<bool>());
    // The fifth build finishes room 1 and moves the player on, so the five zeros are the untouched
    // decorations of room 2, not lost progress.
    EXPECT_EQ(s["record"]["roomNumber"], 2);
    EXPECT_EQ(s["record"]["roomObjectsUnlocked"], Json::array({0, 0, 0, 0, 0}));
    // Copied out as a number before the chest is opened, because the next Wait replaces s.
    const int coins = s["record"]["goldCoins"].get<int>();

    Press(d, "OpenChestButton");
    s = Wait(d, 1.0);
    EXPECT_TRUE(s["menu"]["chestWindow"]["open"].get<bool>()) << s["menu"].dump();
    EXPECT_EQ(s["menu"]["chestWindow"]["kind"], "rooms");
    // The coins are compared before ClaimButton is pressed: opening the chest already grants them,
    // and claiming is checked only for closing the window.
    EXPECT_GT(s["record"]["goldCoins"].get<int>(), coins) << "the first rooms chest's coins are granted";
    Press(d, "ClaimButton");
    s = Wait(d, 1.0);
    EXPECT_FALSE(s["menu"]["chestWindow"]["open"].get<bool>());
    Press(d, "BackButton");
    s = Wait(d, 0.6);
    EXPECT_TRUE(s["menu"]["rooms"]["open"].is_null());
    // List index 0 is room 1, now full; index 1 is room 2, which was locked at the start of the
    // test and has been opened by finishing room 1.
    EXPECT_EQ(s["menu"]["rooms"]["list"][0]["state"], "full");
    EXPECT_EQ(s["menu"]["rooms"]["list"][1]["state"], "partial");
    EXPECT_EQ(d.Send({{"cmd", "quit"}})["ok"], true);
    EXPECT_EQ(d.Finish(), 0);
}

}  // namespace
