// The daily gift: its two stored times, the glow or the countdown, the draw and the claim.
#include <map>

#include "MenuFixture.h"
#include "engine/core/Random.h"

using namespace engine;
using namespace VornBase;
using namespace menutest;

namespace {

// Both times are stored as whole seconds in int preferences, so the expected clock values below
// are cast to int before they are compared.
constexpr const char* LAST = "HoraGuardadaUltimaReclamacio";
constexpr const char* NEXT = "HoraGuardadaProximaReclamacio";

class DailyRewardTest : public MenuTest {
protected:
    int64_t Now() const { return WallClock::LocalNow(); }
    // Needs Open first, which fills `daily`. The colour goes straight to ClaimReward instead of
    // through a button of the popup, so a test can choose it freely; the 0.4 seconds let the
    // click's popup come up, and the last step lets the countdown text follow the claim.
    void Claim(int color) {
        ButtonNamed("DailyGiftButton")->Click();
        eng->StepSeconds(0.4);
        daily->ClaimReward(color);
        eng->Step();
    }
};

TEST_F(DailyRewardTest, AFirstRunStoresBothTimesAndTheGiftWaits) {
    Open({.level = 15});
    EXPECT_EQ(PlayerPrefs::GetInt(LAST), int(Now()));
    EXPECT_EQ(PlayerPrefs::GetInt(NEXT), int(Now()));
    // After Open the stored next time equals the clock. One second more puts the clock past it,
    // and the frame that follows works out the availability again.
    WallClock::Advance(1);
    eng->Step();
    EXPECT_TRUE(daily->premiDisponible);
    EXPECT_TRUE(daily->dailyRewardButton->IsInteractable());
    EXPECT_TRUE(daily->activeFX->activeSelf());
    EXPECT_FALSE(daily->timerGroup->activeSelf());
    EXPECT_EQ(daily->dailyRewardImage->color, Color::white());
}

TEST_F(DailyRewardTest, AClaimGrantsShowsAndStartsADaysWait) {
    Open({.level = 16, .coins = 100});
    WallClock::Advance(1);
    eng->Step();
    // The seed makes the draw repeatable, but no kind is assumed: the test reads lootDaily
    // afterwards and looks at the matching counter.
    Random::InitState(3);
    // A copy, taken before the claim. `r` below is a reference to the live record, so the
    // difference between the two is what the claim granted.
    const DataToSave before = save->dadesLocals;
    Claim(2);
    ASSERT_NE(daily->lootDaily, lootType::none);
    const DataToSave& r = save->dadesLocals;
    // The last branch stands for wind. That holds only because the assertion above has ruled out
    // `none`.
    const int got = daily->lootDaily == lootType::coins ? r.goldCoins - before.goldCoins
                    : daily->lootDaily == lootType::magnet ? r.boosterIman - before.boosterIman
                    : daily->lootDaily == lootType::eraser ? r.boosterBorrador - before.boosterBorrador
                    : daily->lootDaily == lootType::clock  ? r.boosterGel - before.boosterGel
                                                           : r.boosterRemoli - before.boosterRemoli;
    EXPECT_EQ(got, daily->lootQty);
    EXPECT_EQ(menu->coinsCounterText->text, std::to_string(r.goldCoins));
    EXPECT_EQ(daily->rewardText->text, std::to_string(daily->lootQty));
    EXPECT_EQ(daily->rewardImage->sprite, daily->rewardsSprites[size_t(daily->lootDaily)]);
    EXPECT_EQ(daily->gift->sprite, "icon:gift_green");
    EXPECT_TRUE(daily->rewardPopup->activeSelf());
    EXPECT_FALSE(daily->premiDisponible);
    EXPECT_FALSE(ButtonNamed("GiftRed")->interactable) << "no second gift today";
    // The countdown shows one second less than the stored gap: 86400 seconds are left here and the
    // text reads 23:59:59. After 3661 more seconds 82739 are left, and it reads 22:58:58 instead
    // of 22:58:59.
    EXPECT_EQ(daily->timeForNextRewardText->text, "23:59:59");
    EXPECT_EQ(PlayerPrefs::GetInt(NEXT), int(Now() + 24 * 3600));
    WallClock::Advance(3600 + 61);
    eng->Step();
    EXPECT_EQ(daily->timeForNextRewardText->text, "22:58:58");
    // A colour the popup does not have keeps the gift's last look, and still grants.
    WallClock::Advance(24 * 3600);
    eng->Step();
    ASSERT_TRUE(daily->premiDisponible);
    daily->ClaimReward(7);
    EXPECT_EQ(daily->gift->sprite, "icon:gift_green");
    EXPECT_NE(daily->lootQty, 0);
}

TEST_F(DailyRewardTest, TheDeviceClockDecides) {
    // `move` is counted from the moment of the claim, and `text` is the countdown expected one
    // frame after the clock has moved.
    struct Case {
        const char* name;
        int64_t move;
        bool available;
        const char* text;
    };
    // One second before the end the text is already 00:00:00. Set back two days, the gap is 86400
    // + 172800 = 259200 seconds; less one that is 71:59:59, and with whole days dropped the hours
    // read 23.
    for (const Case& c : {Case{"a day later", 24 * 3600 + 1, true, ""},
                          Case{"a second before", 24 * 3600 - 1, false, "00:00:00"},
                          Case{"set back two days: hours only", -2 * 24 * 3600, false, "23:59:59"}}) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new engine state, and MakeSurvivors must come before Open, which
        // writes the player through `save`, `hearts` and `bridge`.
        Restart();
        MakeSurvivors();
        Open({.level = 20});
        WallClock::Advance(1);
        eng->Step();
        Claim(1);
        WallClock::Advance(c.move);
        eng->Step();
        EXPECT_EQ(daily->premiDisponible, c.available);
        // The text is compared only while the gift is waiting, so the empty text of the first case
        // is never used.
        if (!c.available) {
            EXPECT_EQ(daily->timeForNextRewardText->text, c.text);
        }
    }
}

TEST_F(DailyRewardTest, BelowLevel15TheButtonHidesButTheTimesAreKept) {
    Open({.level = 14});
    EXPECT_FALSE(daily->dailyRewardButton->gameObject()->activeSelf());
    EXPECT_TRUE(PlayerPrefs::HasKey(LAST));
    EXPECT_TRUE(PlayerPrefs::HasKey(NEXT));
    WallClock::Advance(1);
    eng->Step();
    // Availability follows the stored times alone. The level only hides the button, so a gift can
    // be ready behind it.
    EXPECT_TRUE(daily->premiDisponible);
}

TEST_F(DailyRewardTest, DamagedTimesCountAsNow) {
    // One time lies before zero and one about five years past the fixture's noon. Both must be in
    // the preferences before Open, because the check right after it expects them to be replaced by
    // the current time.
    for (int64_t stored : {int64_t(-5), int64_t(flowtest::NOON + 5LL * 366 * 24 * 3600)}) {
        Restart();
        MakeSurvivors();
        PlayerPrefs::SetInt(LAST, int(stored));
        PlayerPrefs::SetInt(NEXT, int(stored));
        Open({.level = 20});
        EXPECT_EQ(PlayerPrefs::GetInt(NEXT), int(Now())) << stored;
        WallClock::Advance(1);
        eng->Step();
        EXPECT_TRUE(daily->premiDisponible) << stored;
    }
}

TEST_F(DailyRewardTest, TheRewardTable) {
    struct Row {
        int r;
        lootType kind;
        int qty;
    };
    // The rows stand on the edges of the bands. Ten coins take 0 to 29, which is 30 of 100 values,
    // and twenty coins take 30 to 51, which is 22. The double boosters from 92 on have two values
    // each.
    for (const Row& row : {Row{0, lootType::coins, 10}, Row{29, lootType::coins, 10}, Row{30, lootType::coins, 20},
                           Row{51, lootType::coins, 20}, Row{52, lootType::magnet, 1}, Row{63, lootType::magnet, 1},
                           Row{64, lootType::eraser, 1}, Row{75, lootType::eraser, 1}, Row{76, lootType::clock, 1},
                           Row{83, lootType::clock, 1}, Row{84, lootType::wind, 1}, Row{91, lootType::wind, 1},
                           Row{92, lootType::magnet, 2}, Row{94, lootType::eraser, 2}, Row{96, lootType::clock, 2},
                           Row{98, lootType::wind, 2}, Row{99, lootType::wind, 2}}) {
        lootType kind;
        int qty;
        DailyRewardsManager::RewardFor(row.r, kind, qty);
        EXPECT_EQ(kind, row.kind) << row.r;
        EXPECT_EQ(qty, row.qty) << row.r;
    }
    // Many seeded claims follow the shares: 30 % ten coins, 2 % two winds.
    Open({.level = 20});
    Random::InitState(11);
    std::map<std::pair<lootType, int>, int> seen;
    const int n = 4000;
    for (int i = 0; i < n; ++i) {
        // Draws directly, with no click or claim, so thousands of draws need no day to pass
        // between them.
        daily->SetRandomReward();
        ++seen[{daily->lootDaily, daily->lootQty}];
    }
    auto share = [&](lootType kind, int qty) { return seen[std::make_pair(kind, qty)] / double(n); };
    // The tolerances are wide for 4000 draws: 30 % is about 1200 draws, and 0.03 allows 120 either
    // way.
    EXPECT_NEAR(share(lootType::coins, 10), 0.30, 0.03);
    EXPECT_NEAR(share(lootType::coins, 20), 0.22, 0.03);
    EXPECT_NEAR(share(lootType::clock, 1), 0.08, 0.02);
    EXPECT_NEAR(share(lootType::wind, 2), 0.02, 0.01);
    // Five kinds with two quantities each. The rarest pairs have a share of 2 %, about 80 draws,
    // so each should have turned up.
    EXPECT_EQ(seen.size(), 10u);
}

}  // namespace
