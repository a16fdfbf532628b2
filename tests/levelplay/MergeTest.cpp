// Triples merging with their timings, the hammer, letters, objective counts and cards.
#include "LevelPlayFixture.h"
#include "engine/ui/UI.h"
#include "game/levelplay/CardsManager.h"
#include "engine/assets/MeshRenderer.h"
#include "engine/particles/ParticleBurst.h"

using namespace leveltest;
using engine::GameObject;
using engine::Ref;

namespace {

Level Kinds() {
    return Normal({{"apple", 2}}, {{"marble", 2}, {"gift", 2}, {"crate", 2}, {"die", 2}});
}

bool Active(const Ref<GameObject>& r) { return r && r->activeSelf(); }

}  // namespace

// Counted from the frame the third item arrives: outer items let go at once, slide onto the middle
// at 0.3 s, all three vanish with one effect at 0.4 s, picking is allowed 0.2 s after the last start.
TEST_F(LevelPlayTest, MergeTimeline) {
    Build(Kinds());
    Settle();
    Pick("marble");
    Pick("marble");
    Wait(0.6);  // both stand in their slots
    Pick("marble");
    const double t0 = engine::Time::time;
    auto since = [&] { return engine::Time::time - t0; };
    std::vector<Ref<GameObject>> three(gm->tileBar.begin(), gm->tileBar.end());
    ASSERT_EQ(three.size(), 3u);
    EXPECT_TRUE(gm->isMerging);
    EXPECT_TRUE(gm->itemCatchBlocked);
    EXPECT_FALSE(three[0]->GetComponent<VornBase::ItemId>()->isInTileBar);
    EXPECT_TRUE(three[1]->GetComponent<VornBase::ItemId>()->isInTileBar);
    EXPECT_FALSE(three[2]->GetComponent<VornBase::ItemId>()->isInTileBar);

    while (since() < 0.15) eng->Step();
    EXPECT_TRUE(gm->itemCatchBlocked);
    while (since() < 0.29) eng->Step();
    const engine::Vector3 outer = three[0]->transform()->position();
    eng->Step();
    eng->Step();
    // The slide has started.
    EXPECT_LT(engine::Vector3::Distance(three[0]->transform()->position(), three[1]->transform()->position()),
              engine::Vector3::Distance(outer, three[1]->transform()->position()));
    while (since() < 0.38) eng->Step();
    EXPECT_TRUE(Active(three[0]) && Active(three[1]) && Active(three[2]));
    EXPECT_EQ(gm->tileBar.size(), 3u);
    while (since() < 0.42) eng->Step();
    EXPECT_FALSE(Active(three[0]) || Active(three[1]) || Active(three[2]));
    EXPECT_TRUE(gm->tileBar.empty());
    EXPECT_FALSE(gm->isMerging);
    EXPECT_TRUE(gm->isNotExplodeYet);
    // One burst for the triple, its particles flying out of the middle item's place.
    const auto bursts = engine::FindObjectsOfType<engine::ParticleBurst>();
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_GT(bursts[0]->particleCount(), 0);
    // Some of its stars take the marble's own colour.
    engine::Color marble;
    for (const auto& d : VornBase::LevelContent::Items())
        if (d.name == "marble") marble = engine::Color::FromHex(d.colour);
    int own = 0;
    for (auto* p : bursts[0]->particleObjects()) {
        const engine::Color c = p->GetComponent<engine::MeshRenderer>()->tint;
        own += std::abs(c.r - marble.r) + std::abs(c.g - marble.g) + std::abs(c.b - marble.b) < 0.05f ? 1 : 0;
    }
    EXPECT_GT(own, 0);
    // No run starts once the triple has left the bar, so picking is allowed again.
    EXPECT_FALSE(gm->itemCatchBlocked);
}

TEST_F(LevelPlayTest, BarClosesUpAfterAMerge) {
    Build(Kinds());
    Settle();
    for (const char* n : {"marble", "marble", "gift", "gift", "marble"}) Pick(n);
    Wait(1.2);
    ASSERT_EQ(Bar(), (std::vector<int>{IdOf("gift"), IdOf("gift")}));
    for (int i = 0; i < 2; ++i) {
        engine::Vector3 slot = gm->targetBar->transform()->GetChild(i)->position() + GameManager::SLOT_OFFSET;
        EXPECT_LT(engine::Vector3::Distance(gm->tileBar[size_t(i)]->transform()->position(), slot), 0.02f);
    }
}

// A fourth item of a kind arriving while its triple merges stays; the captured three merge.
TEST_F(LevelPlayTest, FourthItemDuringAMergeStays) {
    Build(Kinds());
    Settle();
    Pick("marble");
    Pick("marble");
    Pick("marble");
    eng->Step();
    IntoBar(InPlay("marble"));
    GameObject* fourth = gm->tileBar.back().raw();
    eng->Step();
    EXPECT_TRUE(gm->groupToMatch.empty());
    Wait(0.5);
    ASSERT_EQ(gm->tileBar.size(), 1u);
    EXPECT_TRUE(gm->tileBar[0].Is(fourth));
    EXPECT_TRUE(fourth->activeSelf());
}

// Two triples at once merge one after the other, the one nearer the start first.
TEST_F(LevelPlayTest, TwoTriplesMergeInBarOrder) {
    Build(Kinds());
    Settle();
    for (const char* n : {"gift", "gift", "crate", "crate"}) Pick(n);
    IntoBar(InPlay("crate"));
    IntoBar(InPlay("gift"));
    eng->Step();
    ASSERT_EQ(Bar(), (std::vector<int>{IdOf("gift"), IdOf("gift"), IdOf("gift"), IdOf("crate"), IdOf("crate"),
                                       IdOf("crate")}));
    std::vector<Ref<GameObject>> bar(gm->tileBar.begin(), gm->tileBar.end());
    while (Active(bar[0])) eng->Step();
    EXPECT_FALSE(Active(bar[1]) || Active(bar[2]));
    EXPECT_TRUE(Active(bar[3]) && Active(bar[4]) && Active(bar[5]));
    EXPECT_EQ(gm->tileBar.size(), 3u);
    Wait(0.45);
    EXPECT_FALSE(Active(bar[3]) || Active(bar[4]) || Active(bar[5]));
    EXPECT_TRUE(gm->tileBar.empty());
}

// The hammer leaves the bar the frame it arrives, so it never fills the bar.
TEST_F(LevelPlayTest, HammerIntoASixItemBarDoesNotLose) {
    Record(21);
    Build(Kinds());
    Settle();
    for (const char* n : {"marble", "marble", "gift", "gift", "crate", "crate"}) Pick(n);
    GameObject* hammer = nullptr;
    for (auto& r : gm->itemsInCurrentLevel)
        if (r->CompareTag("Hammer")) hammer = r.raw();
    ASSERT_NE(hammer, nullptr);
    Tap(hammer);
    EXPECT_FALSE(gm->gameOver);
    EXPECT_EQ(gm->tileBar.size(), 6u);
    EXPECT_TRUE(gm->hammerFounded);
    EXPECT_FALSE(gm->hammerImg->activeSelf());
    Wait(0.32);
    EXPECT_TRUE(gm->hammerImg->activeSelf());
    EXPECT_FALSE(hammer->activeSelf());
    EXPECT_FALSE(gm->gameOver);
}

// A word with a repeated letter: each merged triple fills the first slot still waiting for it.
TEST_F(LevelPlayTest, RepeatedLetterFillsItsSlotsInOrderThenWins) {
    Record(8);
    Level L = Normal({}, {}, 120, 60, 30);
    L.levelType = Level::LevelType::letters;
    L.levelLetters = {T("B"), T("O"), T("B")};  // slots 3, 4, 5
    Build(L);
    Settle();
    ASSERT_EQ(gm->numberOfLetterLeft, 3);
    auto slotFilled = [&](int i) { return gm->levelMapping[size_t(i)] == nullptr; };
    for (int k = 0; k < 3; ++k) Pick("B");
    Wait(0.5);
    EXPECT_TRUE(slotFilled(3));
    EXPECT_FALSE(slotFilled(5));
    EXPECT_EQ(gm->lettersImages[3]->color, engine::Color::white());
    EXPECT_EQ(gm->lettersImages[3]->sprite, "item:" + std::to_string(IdOf("B")));
    EXPECT_EQ(gm->numberOfLetterLeft, 2);
    for (int k = 0; k < 3; ++k) Pick("B");
    Wait(0.5);
    EXPECT_TRUE(slotFilled(5));
    EXPECT_FALSE(VornBase::MenuManager::instance->isWinning);
    for (int k = 0; k < 3; ++k) Pick("O");
    Wait(0.5);
    EXPECT_EQ(gm->numberOfLetterLeft, 0);
    // The run that completes the last letter ends early; the repeated win checks finish the level.
    EXPECT_TRUE(VornBase::MenuManager::instance->isWinning);
    EXPECT_EQ(save->dadesLocals.actualLevel, 9);
    EXPECT_EQ(save->dadesLocals.totalStars, 3);
    EXPECT_TRUE(HasEvent("Complete", "letters", "7"));
}

TEST_F(LevelPlayTest, ObjectiveCountsDropOnPickAndComeBackOnReturn) {
    Build(Kinds());
    Settle();
    Pick("apple");
    EXPECT_EQ(gm->itemNumObjective[0], 5);
    EXPECT_EQ(gm->cardsManager->textCards[0]->text, "5");
    gm->ReturnObjectToObjectives(gm->tileBar[0].raw());
    EXPECT_EQ(gm->itemNumObjective[0], 6);
    EXPECT_EQ(gm->cardsManager->textCards[0]->text, "6");
}

// A count that reaches 0 starts the card's leave; a further pick shows -1 and starts nothing.
TEST_F(LevelPlayTest, CardCountGoesNegativeOnALeavingCard) {
    Build(Normal({{"apple", 1}, {"die", 1}}, {{"apple", 1}, {"marble", 1}}));
    Settle();
    auto* cards = gm->cardsManager.get();
    for (int k = 0; k < 3; ++k) Pick("apple");
    EXPECT_EQ(cards->textCards[0]->text, "0");
    EXPECT_TRUE(cards->deleting[0]);
    EXPECT_FALSE(cards->cardsAnim[0]);  // played and dropped
    Wait(0.7);
    Pick("apple");
    EXPECT_EQ(gm->itemNumObjective[0], -1);
    EXPECT_EQ(cards->textCards[0]->text, "-1");
    EXPECT_TRUE(cards->cards[0]->activeSelf());
    Wait(0.7);
    EXPECT_FALSE(cards->cards[0]->activeSelf());
    EXPECT_TRUE(cards->cards[1]->activeSelf());
}

// Three cards stand at spacing -561; each leave (1.3 s) closes the strip up to the next spacing.
TEST_F(LevelPlayTest, CardStripSpacingFollowsTheCardsShown) {
    Build(Normal({{"apple", 1}, {"die", 1}, {"gift", 1}}, {{"marble", 1}}));
    Settle();
    auto* cards = gm->cardsManager.get();
    EXPECT_FLOAT_EQ(cards->layoutGroup->spacing, -561);
    for (int k = 3; k < 6; ++k) EXPECT_FALSE(cards->cards[size_t(k)]->activeSelf());
    EXPECT_EQ(cards->itemsImage[2]->sprite, "item:" + std::to_string(IdOf("gift")));
    EXPECT_EQ(cards->textCards[1]->text, "3");
    for (int k = 0; k < 3; ++k) Pick("die");
    Wait(0.32);
    EXPECT_EQ(cards->transform()->childCount(), 2);  // the strip and the card's effect
    Wait(1.0);
    EXPECT_FALSE(cards->cards[1]->activeSelf());
    EXPECT_FLOAT_EQ(cards->layoutGroup->spacing, -738);
    for (int k = 0; k < 3; ++k) Pick("apple");
    Wait(1.35);
    EXPECT_FLOAT_EQ(cards->layoutGroup->spacing, -740);
    EXPECT_EQ(cards->spacingCount, 0);
}

// A normal win is recorded once, although the win test runs again after the merge.
TEST_F(LevelPlayTest, NormalWinIsRecordedOnce) {
    Record(5);
    Build(Normal({{"apple", 1}}, {{"marble", 1}}, 120, 100, 60));
    Settle();
    for (int k = 0; k < 3; ++k) Pick("apple");
    Wait(0.6);
    EXPECT_TRUE(gm->saved);
    EXPECT_TRUE(VornBase::MenuManager::instance->isWinning);
    EXPECT_EQ(save->dadesLocals.actualLevel, 6);
    EXPECT_EQ(save->dadesLocals.totalStars, 3);
    EXPECT_TRUE(HasEvent("Complete", "normal", "4"));
    int completes = 0;
    for (const auto& line : AnalyticsLines()) completes += line.find("\"Complete\"") != std::string::npos;
    EXPECT_EQ(completes, 1);
}
