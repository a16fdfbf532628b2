// The bar's and the timer's warnings as a loss comes near, and their end when it moves away.
#include "LevelPlayFixture.h"
#include "engine/assets/MeshRenderer.h"
#include "game/levelplay/BarWarning.h"
#include "game/levelplay/TimerWarning.h"
#include "game/ui/SoundManager.h"

using namespace leveltest;
using VornBase::BarWarning;
using VornBase::TimerWarning;

namespace {

Level Kinds(int seconds = 120) {
    return Normal({{"apple", 2}}, {{"marble", 2}, {"gift", 2}, {"crate", 2}, {"die", 2}}, seconds);
}

class WarningTest : public LevelPlayTest {
protected:
    bool BarWarns() const { return refs.barWarning->warning(); }
    bool TimerWarns() const { return refs.timerWarning->warning(); }
    int Warned() const { return refs.flow.soundManager->CountPlaying("warning"); }
    // The tray's colour now: the first of the renderers the warning drives.
    engine::Color TrayTint() const { return refs.barWarning->renderers[0]->tint; }
};

}  // namespace

// Slots taken, the warning, and whether the warning sound has sounded, after each pick.
TEST_F(WarningTest, BarWarnsAtSixAndSevenTakenSlotsOnly) {
    Build(Kinds());
    Settle();
    const engine::Color calm = TrayTint();
    const struct {
        const char* pick;
        int taken;
        bool warns;
    } steps[] = {{"marble", 1, false}, {"marble", 2, false}, {"gift", 3, false}, {"gift", 4, false},
                 {"crate", 5, false},  {"crate", 6, true},   {"die", 7, true}};
    for (const auto& s : steps) {
        Pick(s.pick);
        EXPECT_EQ(BarWarning::SlotsTaken(*gm), s.taken) << s.pick;
        EXPECT_EQ(BarWarns(), s.warns) << s.taken << " taken";
        EXPECT_EQ(Warned(), s.taken >= 6 ? 1 : 0) << "one warning sound as the bar reaches six, " << s.taken;
    }
    EXPECT_TRUE(gm->gameOver) << "seven without a triple lose";
    Wait(0.3);
    EXPECT_TRUE(BarWarns()) << "still shown under the lose popup";
    EXPECT_FALSE(TrayTint() == calm) << "the tray changes colour";
}

// A triple that completes the sixth slot frees three at once: no warning, no sound.
TEST_F(WarningTest, BarWarningEndsWhenAMergeFreesSlots) {
    Build(Kinds());
    Settle();
    const engine::Color calm = TrayTint();
    for (const char* n : {"marble", "marble", "gift", "gift", "crate", "crate"}) Pick(n);
    ASSERT_TRUE(BarWarns());
    Wait(0.2);
    EXPECT_FALSE(TrayTint() == calm) << "the tray pulses towards red";
    // The pause popup covers the play: the warning rests and comes back on resuming.
    auto* menu = VornBase::MenuManager::instance.get();
    menu->PauseGame(true);
    eng->Step();
    EXPECT_FALSE(BarWarns());
    EXPECT_TRUE(TrayTint() == calm);
    menu->ResumeGame();
    Wait(0.5);  // the popup closes
    EXPECT_TRUE(BarWarns());
    Pick("marble");  // seven items, three of them merging
    EXPECT_EQ(BarWarning::SlotsTaken(*gm), 4);
    EXPECT_FALSE(BarWarns());
    EXPECT_TRUE(TrayTint() == calm) << "back to its own colour at once";
    Wait(0.6);
    EXPECT_EQ(Bar().size(), 4u);
    EXPECT_FALSE(BarWarns());
}

// Five in the bar and a triple forming with the sixth: the bar never warns.
TEST_F(WarningTest, ASixthItemThatMergesDoesNotWarn) {
    Build(Kinds());
    Settle();
    for (const char* n : {"marble", "marble", "gift", "gift", "crate"}) Pick(n);
    Wait(0.5);
    Pick("marble");
    EXPECT_FALSE(BarWarns());
    EXPECT_EQ(Warned(), 0);
}

TEST_F(WarningTest, TimerWarnsUnderTenSecondsAndNotWhileFrozen) {
    Build(Kinds(12));
    auto* panel = refs.timerWarning->panel.get();
    const engine::Color calm = panel->color;
    Wait(1.9);
    EXPECT_GT(gm->timer->timeRemaining, 10);
    EXPECT_FALSE(TimerWarns());
    Wait(0.2);
    EXPECT_LT(gm->timer->timeRemaining, 10);
    EXPECT_TRUE(TimerWarns());
    EXPECT_EQ(Warned(), 1);
    Wait(0.2);
    EXPECT_FALSE(panel->color == calm) << "the timer's panel pulses red";

    // The clock's freeze stops the danger for its length; the countdown then warns again.
    gm->boosterGelQty = 1;
    gm->ClockPowerup(false);
    ASSERT_TRUE(gm->clockPowerup);
    eng->Step();
    EXPECT_FALSE(TimerWarns());
    EXPECT_TRUE(panel->color == calm);
    Wait(9.5);
    EXPECT_FALSE(TimerWarns());
    Wait(0.6);
    EXPECT_TRUE(TimerWarns()) << "the freeze is over with under ten seconds left";

    // Time added (a continue) ends it too.
    gm->timer->timeRemaining = 30;
    eng->Step();
    EXPECT_FALSE(TimerWarns());
}
