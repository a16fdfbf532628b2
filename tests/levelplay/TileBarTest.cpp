// Picking items by tapping them through the camera, the bar's order and slots, the full bar, and
// the bounds that bring lost items back.
#include "LevelPlayFixture.h"
#include "engine/physics/Collider.h"
#include "game/ui/PopupManager.h"

using namespace leveltest;
using engine::GameObject;

namespace {

// Five kinds with a few triples each, none of them an objective.
Level Kinds() {
    return Normal({{"apple", 1}}, {{"marble", 2}, {"gift", 2}, {"crate", 2}, {"die", 2}, {"sponge", 2}});
}

}  // namespace

struct OrderCase {
    std::string before;  // kinds by letter: A marble, B gift, C crate
    char pick;
    std::string after;
};

class BarOrderTest : public LevelPlayTest, public ::testing::WithParamInterface<OrderCase> {
protected:
    int Kind(char c) { return IdOf(c == 'A' ? "marble" : c == 'B' ? "gift" : "crate"); }
    std::vector<int> Ids(const std::string& s) {
        std::vector<int> out;
        for (char c : s) out.push_back(Kind(c));
        return out;
    }
    void PickKind(char c) {
        int id = Kind(c);
        // The next one of that kind still in the play area.
        Tap(InPlay(id));
    }
};

// A new item joins its kind; kinds keep the order in which they first came; a new kind goes last.
TEST_P(BarOrderTest, PickedItemJoinsItsKind) {
    const OrderCase c = GetParam();
    Build(Kinds());
    Settle();
    for (char k : c.before) PickKind(k);
    ASSERT_EQ(Bar(), Ids(c.before));
    PickKind(c.pick);
    EXPECT_EQ(Bar(), Ids(c.after));
    // Every item flies to its own slot.
    Wait(0.8);
    if (gm->tileBar.size() != c.after.size()) return;  // a triple merged
    for (size_t i = 0; i < gm->tileBar.size(); ++i) {
        engine::Vector3 slot = gm->targetBar->transform()->GetChild(int(i))->position() + GameManager::SLOT_OFFSET;
        EXPECT_LT(engine::Vector3::Distance(gm->tileBar[i]->transform()->position(), slot), 0.02f) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, BarOrderTest,
                         ::testing::Values(OrderCase{"AAB", 'A', "AAAB"}, OrderCase{"AAB", 'C', "AABC"},
                                           OrderCase{"ABC", 'B', "ABBC"}, OrderCase{"BA", 'B', "BBA"},
                                           OrderCase{"", 'C', "C"}));

// One move per slot change: items resting in their slots hold no running tween, a reorder moves
// exactly the items whose slot changed, and a move cut short starts again from where it stopped.
TEST_F(LevelPlayTest, BarItemsMoveOncePerSlotChange) {
    Build(Kinds());
    Settle();
    for (const char* n : {"marble", "gift", "crate"}) Pick(n);
    auto slotOf = [&](size_t i) {
        return gm->targetBar->transform()->GetChild(int(i))->position() + GameManager::SLOT_OFFSET;
    };
    auto at = [&](size_t i) { return engine::Vector3::Distance(gm->tileBar[i]->transform()->position(), slotOf(i)); };
    // Running tweens of the bar's items (other parts of the screen tween on their own).
    auto barTweens = [&] {
        size_t n = 0;
        for (auto& r : gm->tileBar) n += eng->tweens().IsTweening(r.raw());
        return n;
    };
    Wait(2.0);
    EXPECT_EQ(barTweens(), 0u);
    for (size_t i = 0; i < 3; ++i) EXPECT_LT(at(i), 1e-3f) << i;

    Pick("marble");  // marble marble gift crate: gift and crate move one slot right
    ASSERT_EQ(gm->tileBar.size(), 4u);
    EXPECT_FALSE(engine::Tweens::IsTweening(gm->tileBar[0].raw()));
    for (size_t i = 1; i < 4; ++i) EXPECT_TRUE(engine::Tweens::IsTweening(gm->tileBar[i].raw())) << i;
    const size_t running = eng->tweens().Count();
    eng->Step();
    EXPECT_EQ(eng->tweens().Count(), running) << "a move is kept, not started anew each frame";

    GameObject* crate = gm->tileBar[3].raw();
    engine::Tweens::Kill(crate);
    Wait(0.25);
    EXPECT_EQ(barTweens(), 0u);
    for (size_t i = 0; i < 4; ++i) EXPECT_LT(at(i), 1e-3f) << i;
}

TEST_F(LevelPlayTest, PickMovesTheItemIntoTheBarAtOnce) {
    Build(Kinds());
    Settle();
    GameObject* item = InPlay("gift");
    size_t before = gm->itemsInCurrentLevel.size();
    Tap(item);
    ASSERT_EQ(gm->tileBar.size(), 1u);
    EXPECT_TRUE(gm->tileBar[0].Is(item));
    EXPECT_EQ(gm->itemsInCurrentLevel.size(), before - 1);
    EXPECT_TRUE(item->GetComponent<VornBase::ItemId>()->isInTileBar);
    EXPECT_TRUE(item->GetComponent<engine::Rigidbody>()->isKinematic);
    EXPECT_FALSE(item->GetComponent<engine::Collider>()->enabled());
    float s = item->GetComponent<VornBase::ItemId>()->smallSize;
    EXPECT_EQ(item->transform()->localScale, (engine::Vector3{s, s, s}));
    // Tapping it again where it now is finds nothing to pick.
    Wait(0.3);
    TapAt(item->transform()->position());
    EXPECT_EQ(gm->tileBar.size(), 1u);
}

// Seven items with no triple lose at once; the popup follows 0.2 s later.
TEST_F(LevelPlayTest, SeventhItemWithoutTripleLosesTheLevel) {
    Build(Kinds());
    Settle();
    for (const char* n : {"marble", "marble", "gift", "gift", "crate", "crate"}) Pick(n);
    EXPECT_FALSE(gm->gameOver);
    Pick("die");
    EXPECT_TRUE(gm->gameOver);
    EXPECT_FALSE(gm->timer->timerIsRunning);
    auto* popups = refs.flow.popupManager;
    Wait(0.15);
    EXPECT_EQ(popups->TopPopupId(), "");
    Wait(0.1);
    EXPECT_EQ(popups->TopPopupId(), "losepopupfullbar");
    // Nothing more can be picked.
    Pick("sponge");
    EXPECT_EQ(gm->tileBar.size(), 7u);
}

TEST_F(LevelPlayTest, SeventhItemCompletingATripleDoesNotLose) {
    Build(Kinds());
    Settle();
    for (const char* n : {"marble", "marble", "gift", "gift", "crate", "crate"}) Pick(n);
    Pick("gift");
    EXPECT_TRUE(gm->isMerging);
    EXPECT_FALSE(gm->gameOver);
    Wait(0.45);
    EXPECT_FALSE(gm->gameOver);
    EXPECT_EQ(Bar(), (std::vector<int>{IdOf("marble"), IdOf("marble"), IdOf("crate"), IdOf("crate")}));
}

// A full bar during a merge is tested again each frame: once the merge is over, it loses.
TEST_F(LevelPlayTest, FullBarWaitsForTheRunningMerge) {
    Build(Kinds());
    Settle();
    for (const char* n : {"marble", "marble", "gift", "gift", "crate", "crate", "marble"}) Pick(n);
    ASSERT_TRUE(gm->isMerging);
    // Two more arrive while the triple merges (as a booster would bring them).
    IntoBar(InPlay("die"));
    IntoBar(InPlay("sponge"));
    IntoBar(InPlay("apple"));
    eng->Step();
    EXPECT_FALSE(gm->gameOver);
    Wait(0.45);
    EXPECT_EQ(gm->tileBar.size(), 7u);
    EXPECT_TRUE(gm->gameOver);
}

struct IgnoredCase {
    const char* name;
    void (*arrange)(GameManager&);
};

class IgnoredTapTest : public LevelPlayTest, public ::testing::WithParamInterface<IgnoredCase> {};

// No pick and no hop while the game is paused, lost, won or a tutorial shows.
TEST_P(IgnoredTapTest, TapDoesNothing) {
    Build(Kinds());
    Settle();
    GetParam().arrange(*gm);
    GameObject* item = InPlay("gift");
    Tap(item);
    EXPECT_TRUE(gm->tileBar.empty());
    EXPECT_LE(item->GetComponent<engine::Rigidbody>()->velocity().y, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    States, IgnoredTapTest,
    ::testing::Values(IgnoredCase{"paused", [](GameManager&) { VornBase::MenuManager::instance->PauseGame(true); }},
                      IgnoredCase{"lost", [](GameManager& g) { g.gameOver = true; }},
                      IgnoredCase{"won", [](GameManager&) { VornBase::MenuManager::instance->WinScreen(3); }},
                      IgnoredCase{"tutorial", [](GameManager& g) { g.tutorialsMng->tutorialActive = true; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelPlayTest, TapWhileAMergeStartsMakesTheItemHop) {
    Build(Kinds());
    Settle();
    gm->itemCatchBlocked = true;
    GameObject* item = InPlay("gift");
    Tap(item);
    EXPECT_TRUE(gm->tileBar.empty());
    EXPECT_GT(item->GetComponent<engine::Rigidbody>()->velocity().y, 1.0f);
}

// A copy can be tapped only 0.5 s (real time) after it was made.
TEST_F(LevelPlayTest, NewItemsCannotBeTappedForHalfASecond) {
    Build(Kinds());
    GameObject* item = InPlay("gift");
    Wait(0.3);
    Tap(item);
    EXPECT_TRUE(gm->tileBar.empty());
    Wait(0.25);
    Tap(item);
    EXPECT_EQ(gm->tileBar.size(), 1u);
}

TEST_F(LevelPlayTest, UiThatBlocksTapsKeepsThemFromItems) {
    Build(Kinds());
    Settle();
    refs.flow.blockPanel->SetActive(true);
    Tap(InPlay("gift"));
    EXPECT_TRUE(gm->tileBar.empty());
    refs.flow.blockPanel->SetActive(false);
    Tap(InPlay("gift"));
    EXPECT_EQ(gm->tileBar.size(), 1u);
}

TEST_F(LevelPlayTest, PausedBarNeitherMovesNorMerges) {
    Build(Kinds());
    Settle();
    Pick("gift");
    Pick("gift");
    VornBase::MenuManager::instance->PauseGame(false);
    IntoBar(InPlay("gift"));
    GameObject* third = gm->tileBar.back().raw();
    engine::Vector3 at = third->transform()->position();
    Wait(0.5);
    EXPECT_FALSE(gm->isMerging);
    EXPECT_EQ(third->transform()->position(), at);
    EXPECT_EQ(gm->tileBar.size(), 3u);
    VornBase::MenuManager::instance->ResumeGame();
    eng->Step();
    EXPECT_TRUE(gm->isMerging);
}

struct BoundsCase {
    engine::Vector3 at;
    bool reset;
};

class BoundsTest : public LevelPlayTest, public ::testing::WithParamInterface<BoundsCase> {};

TEST_P(BoundsTest, LostItemIsPutBack) {
    const BoundsCase c = GetParam();
    EXPECT_EQ(VornBase::ItemId::IsOutOfBounds(c.at), c.reset);
    Build(Kinds());
    Settle(0.6);
    GameObject* item = InPlay("gift");
    item->transform()->localPosition = c.at;
    eng->Step();
    engine::Vector3 p = item->transform()->localPosition;
    if (c.reset) {
        // Put back at (0, 0, -5), inside the walls; it falls back onto the floor.
        EXPECT_LT(engine::Vector3::Distance(p, VornBase::ItemId::RESET_POSITION), 0.2f) << p;
        Wait(2);
        p = item->transform()->position();
        EXPECT_GT(p.y, VornBase::GameLevelScene::FLOOR_Y - 0.05f) << p;
        EXPECT_GT(p.z, VornBase::GameLevelScene::BOTTOM_WALL_Z) << p;
    } else {
        EXPECT_GT(engine::Vector3::Distance(p, VornBase::ItemId::RESET_POSITION), 1.0f) << p;
    }
}

INSTANTIATE_TEST_SUITE_P(Places, BoundsTest,
                         ::testing::Values(BoundsCase{{3.5f, -11, 0}, true}, BoundsCase{{3.0f, -11, 0}, false},
                                           BoundsCase{{0, 0, 9.5f}, true}, BoundsCase{{0, 0, 8.9f}, false},
                                           BoundsCase{{-5.4f, 0, 0}, true}, BoundsCase{{0, 0, -13.1f}, true},
                                           BoundsCase{{3.5f, -9, 0}, false}));
