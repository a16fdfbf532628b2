// The main menu played through the driver: win a level, watch the stars and the level marker
// arrive, claim both chests, open the daily gift, swipe the pages and change the language.
#include <gtest/gtest.h>

#include "LevelFixture.h"

namespace trinket_test {
namespace {

// Waits (in small steps) until `done` holds for the snapshot, at most `seconds`.
template <class Pred>
Json WaitFor(DriverProcess& d, Pred done, double seconds) {
    Json s = d.Send({{"cmd", "state"}});
    for (double t = 0; t < seconds && !done(s); t += 0.25) {
        d.Send({{"cmd", "wait"}, {"seconds", 0.25}});
        s = d.Send({{"cmd", "state"}});
    }
    return s;
}

// Level 20 is a combo level: every item has to go, three of a kind at a time.
Json ClearPlayArea(DriverProcess& d) {
    Json state = d.Send({{"cmd", "state"}});
    for (int rounds = 0; rounds < 40; ++rounds) {
        const Json& level = state["level"];
        if (!level.is_object() || level["isWinning"].get<bool>()) break;
        auto counts = CountIds(IdList(level, "itemsInCurrentLevel"));
        counts.erase(-1);
        if (counts.empty()) break;
        // The hammer first (it leaves alone), then the id with most items.
        int id = level["hammerId"].is_number() && counts.count(level["hammerId"].get<int>()) ? level["hammerId"].get<int>()
                                                                                              : -1;
        if (id < 0)
            for (const auto& [k, n] : counts)
                if (id < 0 || n > counts[id]) id = k;
        const int taps = id == level["hammerId"] ? 1 : 3;
        for (int i = 0; i < taps; ++i) {
            d.Send({{"cmd", "tap"}, {"id", id}});
            d.Send({{"cmd", "wait"}, {"seconds", 0.3}});
        }
        d.Send({{"cmd", "wait"}, {"seconds", 0.6}});
        state = d.Send({{"cmd", "state"}});
    }
    return state;
}

TEST(DriverMenuRun, WinBothChestsTheGiftAndALanguage) {
    TempDir dir;
    // Level 20 with 19 stars: the win fills the stars chest and reaches the level chest of 20.
    WritePlayer(dir.path(), 20, 150, 19);
    DriverProcess d({"--headless", "--data-dir", dir.path(), "--seed", "5", "--scene", "2-GameLevel"},
                    dir.path() + "/stderr.txt");
    d.Send({{"cmd", "wait"}, {"seconds", 1}});
    ASSERT_TRUE(DismissTutorial(d));
    Json won = ClearPlayArea(d);
    ASSERT_TRUE(won["level"]["isWinning"].get<bool>()) << won.dump();
    const int stars = won["bridge"]["earnedStars"].get<int>();
    const int coinsAfterWin = won["record"]["goldCoins"].get<int>();
    ASSERT_EQ(won["record"]["totalStars"], 19 + stars);

    WaitFor(d, [](const Json& s) { return !s["popups"].empty() && s["popups"].back() == "winpopup"; }, 6);
    ASSERT_TRUE(d.Send({{"cmd", "press"}, {"button", "HomeButton"}})["ok"].get<bool>());
    Json home = d.Send({{"cmd", "state"}});
    for (int i = 0; i < 300 && home["scene"] != "1-MainScene"; ++i) {
        d.Send({{"cmd", "frames"}, {"n", 1}});
        home = d.Send({{"cmd", "state"}});
    }
    ASSERT_EQ(home["scene"], "1-MainScene");
    const Json& menu = home["menu"];
    EXPECT_EQ(menu["chests"]["stars"], "19") << "the counter starts where it was before the level";
    EXPECT_EQ(menu["chests"]["starsTotal"], "/20");
    EXPECT_EQ(menu["chests"]["level"], "9");
    EXPECT_EQ(menu["chests"]["levelTotal"], "/10");
    EXPECT_TRUE(menu["inputBlocked"].get<bool>());
    EXPECT_FALSE(menu["playButton"]["interactable"].get<bool>());
    EXPECT_FALSE(d.Send({{"cmd", "press"}, {"button", "PlayButton"}})["ok"].get<bool>());

    // The stars fly in one by one, then the stars chest opens first.
    Json stars1 = WaitFor(d, [](const Json& s) { return s["menu"]["chestWindow"]["open"].get<bool>(); }, 8);
    ASSERT_TRUE(stars1["menu"]["chestWindow"]["open"].get<bool>());
    EXPECT_EQ(stars1["menu"]["chestWindow"]["kind"], "stars");
    EXPECT_EQ(stars1["menu"]["chests"]["stars"], std::to_string(19 + stars));
    ASSERT_FALSE(stars1["menu"]["chestWindow"]["rewards"].empty());
    // Granted and saved when the window opens: row 0 of the stars table gives 50 coins and a magnet.
    EXPECT_EQ(stars1["record"]["goldCoins"], coinsAfterWin + 50);
    EXPECT_EQ(stars1["menu"]["chestWindow"]["rewards"][0]["type"], "coins");
    d.Send({{"cmd", "wait"}, {"seconds", 1}});
    ASSERT_TRUE(d.Send({{"cmd", "press"}, {"button", "ClaimButton"}})["ok"].get<bool>());
    d.Send({{"cmd", "frames"}, {"n", 2}});
    Json level = d.Send({{"cmd", "state"}});
    EXPECT_EQ(level["menu"]["chestWindow"]["kind"], "level");
    // Row 1 of the levels table (the chest after level 20): 120 coins, a clock and a wind.
    EXPECT_EQ(level["record"]["goldCoins"], coinsAfterWin + 50 + 120);
    EXPECT_EQ(level["menu"]["chestWindow"]["rewards"].size(), 3u);
    d.Send({{"cmd", "wait"}, {"seconds", 1}});
    ASSERT_TRUE(d.Send({{"cmd", "press"}, {"button", "ClaimButton"}})["ok"].get<bool>());
    Json after = WaitFor(d, [](const Json& s) { return s["menu"]["playButton"]["interactable"].get<bool>(); }, 2);
    EXPECT_FALSE(after["menu"]["chestWindow"]["open"].get<bool>());
    EXPECT_FALSE(after["menu"]["inputBlocked"].get<bool>());
    EXPECT_EQ(after["menu"]["chests"]["stars"], std::to_string((19 + stars) % 20));
    EXPECT_EQ(after["menu"]["chests"]["level"], "0");
    EXPECT_EQ(after["menu"]["topBar"]["level"], "21");
    EXPECT_EQ(after["menu"]["topBar"]["coins"], std::to_string(coinsAfterWin + 170));
    EXPECT_EQ(after["bridge"]["userComingFromWinLevel"], false);

    // The daily gift: available on a first run, one gift box, then a day's countdown.
    EXPECT_TRUE(after["menu"]["gift"]["shown"].get<bool>());
    EXPECT_TRUE(after["menu"]["gift"]["available"].get<bool>());
    ASSERT_TRUE(d.Send({{"cmd", "press"}, {"button", "DailyGiftButton"}})["ok"].get<bool>());
    d.Send({{"cmd", "wait"}, {"seconds", 0.5}});
    ASSERT_TRUE(d.Send({{"cmd", "press"}, {"button", "GiftGreen"}})["ok"].get<bool>());
    Json gift = d.Send({{"cmd", "state"}});
    EXPECT_FALSE(gift["menu"]["gift"]["available"].get<bool>());
    EXPECT_EQ(gift["menu"]["gift"]["countdown"], "23:59:59");
    EXPECT_TRUE(gift["menu"]["gift"]["rewardShown"].get<bool>());
    EXPECT_TRUE(gift["menu"]["gift"]["lastReward"].is_object());
    ASSERT_TRUE(d.Send({{"cmd", "press"}, {"button", "CollectButton"}})["ok"].get<bool>());
    d.Send({{"cmd", "wait"}, {"seconds", 0.5}});

    // A drag of half the screen to the left turns to the progress page; the tab leads back home.
    Json drag = d.Send({{"cmd", "drag"}, {"x0", 900}, {"y0", 1100}, {"x1", 360}, {"y1", 1100}, {"seconds", 0.3}});
    ASSERT_TRUE(drag["ok"].get<bool>()) << drag.dump();
    EXPECT_NE(drag["object"].get<std::string>().find("Pages/HomePage"), std::string::npos) << drag.dump();
    Json page = WaitFor(d, [](const Json& s) { return !s["menu"]["isMoving"].get<bool>(); }, 2);
    EXPECT_EQ(page["menu"]["currentPage"], 4);
    ASSERT_TRUE(d.Send({{"cmd", "press"}, {"button", "HomeTab"}})["ok"].get<bool>());
    page = WaitFor(d, [](const Json& s) { return !s["menu"]["isMoving"].get<bool>(); }, 2);
    EXPECT_EQ(page["menu"]["currentPage"], 3);

    // Spanish from the settings popup: every text of the menu changes at once and is kept.
    ASSERT_TRUE(d.Send({{"cmd", "press"}, {"button", "SettingsButton"}})["ok"].get<bool>());
    d.Send({{"cmd", "wait"}, {"seconds", 0.5}});
    ASSERT_TRUE(d.Send({{"cmd", "press"}, {"button", "settingspopup/Panel/LanguageButton"}})["ok"].get<bool>());
    d.Send({{"cmd", "wait"}, {"seconds", 0.5}});
    ASSERT_TRUE(d.Send({{"cmd", "press"}, {"button", "SpanishButton"}})["ok"].get<bool>());
    d.Send({{"cmd", "frames"}, {"n", 3}});
    Json es = d.Send({{"cmd", "state"}});
    EXPECT_EQ(es["menu"]["localeIndex"], 1);
    EXPECT_EQ(es["menu"]["playButton"]["text"], "Jugar");
    EXPECT_EQ(es["prefs"]["localeKey"], 1);
    EXPECT_EQ(d.Send({{"cmd", "quit"}})["ok"], true);
    EXPECT_EQ(d.Finish(), 0);
}

TEST(DriverMenuRun, DragNeedsFourNumbers) {
    TempDir dir;
    DriverProcess d({"--headless", "--data-dir", dir.path(), "--scene", "1-MainScene"}, dir.path() + "/stderr.txt");
    Json bad = d.Send({{"cmd", "drag"}, {"x0", 1}, {"y0", 1}, {"x1", 2}});
    EXPECT_FALSE(bad["ok"].get<bool>());
    EXPECT_NE(bad.value("error", "").find("y1"), std::string::npos) << bad.dump();
    Json slow = d.Send({{"cmd", "drag"}, {"x0", 1}, {"y0", 1}, {"x1", 2}, {"y1", 2}, {"seconds", 1e9}});
    EXPECT_FALSE(slow["ok"].get<bool>());
    EXPECT_EQ(d.Send({{"cmd", "quit"}})["ok"], true);
}

}  // namespace
}  // namespace trinket_test
