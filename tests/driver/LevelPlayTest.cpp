// Whole levels played through the driver as a player would: to a win, and to a full bar with a
// paid continue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "LevelFixture.h"

namespace trinket_test {
namespace {

// No record is written first, so the empty data folder itself makes this a new player, and without
// --scene the run has to pass through the loading scene.
TEST(DriverLevelPlay, ANewPlayerWinsLevelOneAndGoesHome) {
    TempDir dir;
    // The folder is declared before the driver, so it is destroyed after it and stays in place
    // while the program still uses its data and its stderr file. The other tests keep the same
    // order.
    DriverProcess d({"--headless", "--data-dir", dir.path(), "--seed", "11"}, dir.path() + "/stderr.txt");
    // A new player is handed from the loading scene straight into level 1.
    Json start = d.Send({{"cmd", "state"}});
    EXPECT_EQ(start["scene"], "0-Loading");
    d.Send({{"cmd", "wait"}, {"seconds", 4}});
    ASSERT_TRUE(DismissTutorial(d));

    // The helper also returns when it runs out of taps, so the snapshot alone does not mean a win;
    // isWinning below decides that.
    Json won = TapObjectivesToWin(d);
    ASSERT_TRUE(won["level"].is_object()) << won.dump();
    EXPECT_EQ(won["scene"], "2-GameLevel");
    // levelNo counts from 0 and actualLevel from 1. Level 1 is played as levelNo 0, and the record
    // already names level 2 while the level scene is still up.
    EXPECT_EQ(won["level"]["levelNo"], 0);
    EXPECT_TRUE(won["level"]["isWinning"].get<bool>());
    EXPECT_EQ(won["record"]["actualLevel"], 2);
    EXPECT_EQ(won["bridge"]["userComingFromWinLevel"], true);
    const int stars = won["bridge"]["earnedStars"].get<int>();
    EXPECT_GE(stars, 1);
    // This player began with no stars, so the total must equal what this one win earned.
    EXPECT_EQ(won["record"]["totalStars"], stars);

    // The win popup comes a second later and its button leads home.
    d.Send({{"cmd", "wait"}, {"seconds", 3}});
    Json popup = d.Send({{"cmd", "state"}});
    // This has to stop the test on an empty list, because back() on an empty JSON array is
    // undefined.
    ASSERT_FALSE(popup["popups"].empty());
    EXPECT_EQ(popup["popups"].back(), "winpopup");
    Json press = d.Send({{"cmd", "press"}, {"button", "HomeButton"}});
    ASSERT_TRUE(press["ok"].get<bool>()) << press.dump();
    d.Send({{"cmd", "wait"}, {"seconds", 1}});
    Json home = d.Send({{"cmd", "state"}});
    EXPECT_EQ(home["scene"], "1-MainScene");
    EXPECT_TRUE(home["level"].is_null());
    EXPECT_EQ(d.Send({{"cmd", "quit"}})["ok"], true);
    EXPECT_EQ(d.Finish(), 0);
}

// The player starts with 250 coins on level 4. Losing takes nothing, and the continue costs 100
// and puts the seven items from the bar back into play.
TEST(DriverLevelPlay, AFullBarLosesAndPayingContinuesWithAnEmptyBar) {
    TempDir dir;
    WritePlayer(dir.path(), 4, 250);
    DriverProcess d({"--headless", "--data-dir", dir.path(), "--seed", "3", "--scene", "2-GameLevel"},
                    dir.path() + "/stderr.txt");
    Json state = d.Send({{"cmd", "state"}});
    ASSERT_TRUE(state["level"].is_object()) << state.dump();
    EXPECT_EQ(state["level"]["levelNo"], 3);
    // Counted before the first pick, to compare with the count after the continue.
    const size_t itemsAtStart = state["level"]["itemsInCurrentLevel"].size();

    // Freshly spawned items cannot be tapped yet.
    Json early = d.Send({{"cmd", "tap"}, {"item", 0}});
    EXPECT_FALSE(early["ok"].get<bool>());
    EXPECT_NE(early.value("error", "").find("collision shape is off"), std::string::npos) << early.dump();
    d.Send({{"cmd", "wait"}, {"seconds", 0.6}});

    // Two of each id never make a triple: the seventh item fills the bar.
    auto inPlay = CountIds(IdList(state["level"], "itemsInCurrentLevel"));
    int taps = 0;
    for (const auto& [id, n] : inPlay) {
        for (int i = 0; i < 2 && taps < 7; ++i, ++taps) {
            Json tap = d.Send({{"cmd", "tap"}, {"id", id}});
            ASSERT_TRUE(tap["ok"].get<bool>()) << tap.dump();
            d.Send({{"cmd", "wait"}, {"seconds", 0.3}});
            // The bar warns from its sixth taken slot on.
            if (taps == 4 || taps == 5) {
                // The counter rises only after the loop body, so here it is one less than the
                // picks made: at 4 the bar holds five items and is quiet, at 5 it holds six and
                // warns.
                const Json bar = d.Send({{"cmd", "state"}})["level"]["bar"];
                EXPECT_EQ(bar["slots"], 7);
                EXPECT_EQ(bar["taken"], taps + 1);
                EXPECT_EQ(bar["warning"].get<bool>(), taps == 5) << bar.dump();
            }
        }
    }
    // With fewer than four ids the loops would end early and the bar would never fill, so the
    // checks below would mean nothing.
    ASSERT_EQ(taps, 7);
    d.Send({{"cmd", "wait"}, {"seconds", 0.5}});
    Json lost = d.Send({{"cmd", "state"}});
    EXPECT_TRUE(lost["level"]["gameOver"].get<bool>());
    EXPECT_EQ(lost["level"]["tileBar"].size(), 7u);
    ASSERT_FALSE(lost["popups"].empty());
    EXPECT_EQ(lost["popups"].back(), "losepopupfullbar");
    EXPECT_EQ(lost["record"]["goldCoins"], 250);

    Json pay = d.Send({{"cmd", "press"}, {"button", "PayButton"}});
    ASSERT_TRUE(pay["ok"].get<bool>()) << pay.dump();
    d.Send({{"cmd", "wait"}, {"seconds", 1}});
    Json resumed = d.Send({{"cmd", "state"}});
    EXPECT_EQ(resumed["record"]["goldCoins"], 150);
    EXPECT_FALSE(resumed["level"]["gameOver"].get<bool>());
    EXPECT_TRUE(resumed["level"]["tileBar"].empty());
    EXPECT_FALSE(resumed["level"]["bar"]["warning"].get<bool>()) << "the emptied bar no longer warns";
    // Seven items left the play area and seven came back, so the count matches the start exactly.
    EXPECT_EQ(resumed["level"]["itemsInCurrentLevel"].size(), itemsAtStart);
    EXPECT_TRUE(resumed["level"]["timerIsRunning"].get<bool>());
    // The snapshot comes a second after the payment, so the floor of 29 leaves room for the time
    // already run off.
    EXPECT_GE(resumed["level"]["timeRemaining"].get<double>(), 29.0);
    EXPECT_TRUE(resumed["level"]["timer"]["counting"].get<bool>());
    EXPECT_FALSE(resumed["level"]["timer"]["warning"].get<bool>());
    EXPECT_EQ(d.Finish(), 0);
}

// The state lists what was heard since the last one: the level's start, a pick, a button.
TEST(DriverLevelPlay, TheStateListsTheSoundsPlayedSinceTheLastOne) {
    TempDir dir;
    WritePlayer(dir.path(), 4, 200);
    DriverProcess d({"--headless", "--data-dir", dir.path(), "--seed", "5", "--scene", "2-GameLevel"},
                    dir.path() + "/stderr.txt");
    d.Send({{"cmd", "wait"}, {"seconds", 0.6}});
    // Reading the state empties the list, so one snapshot is kept and searched twice; a second
    // request would find the sounds gone. Other sounds may be in it too, hence a search and not an
    // exact match.
    const Json start = d.Send({{"cmd", "state"}})["sounds"];
    EXPECT_NE(std::find(start.begin(), start.end(), "background_music_gameplay"), start.end()) << start.dump();
    EXPECT_NE(std::find(start.begin(), start.end(), "shuffle"), start.end()) << start.dump();
    EXPECT_TRUE(d.Send({{"cmd", "state"}})["sounds"].empty()) << "taken by the last state";
    ASSERT_TRUE(d.Send({{"cmd", "tap"}, {"item", 0}})["ok"].get<bool>());
    // An exact match works here because the state before the tap emptied the list and no wait lies
    // between the tap and this read.
    EXPECT_EQ(d.Send({{"cmd", "state"}})["sounds"], Json::array({"pick"}));
    ASSERT_TRUE(d.Send({{"cmd", "press"}, {"button", "PauseButton"}})["ok"].get<bool>());
    EXPECT_EQ(d.Send({{"cmd", "state"}})["sounds"], Json::array({"click"}));
}

TEST(DriverLevelPlay, ATapOnTheScreenPicksTheItemUnderTheFinger) {
    TempDir dir;
    WritePlayer(dir.path(), 4, 200);
    DriverProcess d({"--headless", "--data-dir", dir.path(), "--seed", "5", "--scene", "2-GameLevel"},
                    dir.path() + "/stderr.txt");
    d.Send({{"cmd", "wait"}, {"seconds", 1.5}});
    const size_t before = d.Send({{"cmd", "state"}})["level"]["itemsInCurrentLevel"].size();
    // Feel across the middle of the screen until the finger lands on an item.
    Json hit;
    // A grid of 9 by 9 points. Both loops test for a hit, so the first one ends the search and
    // only one item is ever picked.
    for (int y = 600; y <= 1400 && hit.is_null(); y += 100)
        for (int x = 200; x <= 880 && hit.is_null(); x += 85) {
            Json tap = d.Send({{"cmd", "tap"}, {"x", x}, {"y", y}});
            ASSERT_TRUE(tap["ok"].get<bool>()) << tap.dump();
            // A tap on empty ground is also answered with ok; only the "item" field tells that
            // something was picked.
            if (tap.contains("item")) hit = tap;
        }
    ASSERT_FALSE(hit.is_null()) << "no item under any point tried";
    Json level = d.Send({{"cmd", "state"}})["level"];
    // One item fewer in play and one in the bar, with the id from the answer, show that the tap
    // moved just the item it reported.
    EXPECT_EQ(level["itemsInCurrentLevel"].size(), before - 1);
    ASSERT_EQ(level["tileBar"].size(), 1u);
    EXPECT_EQ(level["tileBar"][0], hit["id"]);
}

// An item the eraser sends back cannot be picked until its shape is back, half a second later.
TEST(DriverLevelPlay, AnErasedItemCanBeTappedOnlyOnceItsShapeIsBack) {
    TempDir dir;
    WritePlayer(dir.path(), 5, 200);
    DriverProcess d({"--headless", "--data-dir", dir.path(), "--seed", "5", "--scene", "2-GameLevel"},
                    dir.path() + "/stderr.txt");
    d.Send({{"cmd", "wait"}, {"seconds", 1.5}});
    Json first = d.Send({{"cmd", "tap"}, {"item", 0}});
    ASSERT_TRUE(first["ok"].get<bool>()) << first.dump();
    const int id = first["id"].get<int>();
    d.Send({{"cmd", "wait"}, {"seconds", 0.5}});
    Json erase = d.Send({{"cmd", "press"}, {"button", "EraserButton"}});
    ASSERT_TRUE(erase["ok"].get<bool>()) << erase.dump();
    // An erased item goes to the end of the list. From N items the pick leaves N - 1 and the
    // eraser makes it N again, so its index is N - 1.
    const size_t erasedAt = d.Send({{"cmd", "state"}})["level"]["itemsInCurrentLevel"].size() - 1;

    Json early = d.Send({{"cmd", "tap"}, {"item", erasedAt}});
    EXPECT_FALSE(early["ok"].get<bool>()) << early.dump();
    // The wait is split in two: 0.3 seconds in, the lists are checked, and after 0.3 more, 0.6 in
    // all, the half second has passed.
    d.Send({{"cmd", "wait"}, {"seconds", 0.3}});
    Json level = d.Send({{"cmd", "state"}})["level"];
    EXPECT_TRUE(level["tileBar"].empty()) << level.dump();
    // The same size as before the early tap shows that the refused tap took nothing out of play.
    ASSERT_EQ(level["itemsInCurrentLevel"].size(), erasedAt + 1);
    EXPECT_EQ(level["itemsInCurrentLevel"][erasedAt], id);

    d.Send({{"cmd", "wait"}, {"seconds", 0.3}});
    Json late = d.Send({{"cmd", "tap"}, {"item", erasedAt}});
    EXPECT_TRUE(late["ok"].get<bool>()) << late.dump();
}

// Records at the ends of the 32-bit range play and save without wrapping round: a level below 1
// plays as level 1, and a win at the top keeps the level and the stars at the limit.
TEST(DriverLevelPlay, ExtremeRecordsPlayAndSaveWithinRange) {
    // The lowest value would overflow if one were subtracted to get levelNo, and the highest if
    // one were added after the win. The 0 case is the nearest value below a real level.
    struct Case {
        int32_t level;
        int levelNo;      // the level played
        int32_t after;    // actualLevel after the win
    } cases[] = {{INT32_MIN, 0, 2}, {0, 0, 2}, {INT32_MAX, INT32_MAX - 1, INT32_MAX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        TempDir dir;
        WritePlayer(dir.path(), c.level, 200);
        DriverProcess d({"--headless", "--data-dir", dir.path(), "--seed", "4", "--scene", "2-GameLevel"},
                        dir.path() + "/stderr.txt");
        Json state = d.Send({{"cmd", "state"}});
        // A failed ASSERT leaves the whole test, not just this round, so the remaining cases are
        // then not run.
        ASSERT_TRUE(state["level"].is_object()) << state.dump();
        EXPECT_EQ(state["level"]["levelNo"], c.levelNo);
        d.Send({{"cmd", "wait"}, {"seconds", 1}});
        ASSERT_TRUE(DismissTutorial(d));
        Json won = TapObjectivesToWin(d);
        ASSERT_TRUE(won["level"].is_object()) << won.dump();
        EXPECT_TRUE(won["level"]["isWinning"].get<bool>());
        EXPECT_EQ(won["record"]["actualLevel"], c.after);
        // Read as 64 bits so that a total beyond the 32-bit range is not narrowed before the
        // comparison; a total wrapped round to a negative number fails it.
        EXPECT_GE(won["record"]["totalStars"].get<int64_t>(), 1);
        EXPECT_EQ(d.Finish(), 0) << "no overflow stops the sanitizer build";
    }
}

}  // namespace
}  // namespace trinket_test
