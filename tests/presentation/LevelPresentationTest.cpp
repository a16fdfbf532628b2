// The presentation components as the level scene wires them: the outline under the finger, the
// help icon's idle countdown and its hint, and the play area's borders for the screen's shape.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "../levelplay/LevelPlayFixture.h"
#include "engine/anim/Animator.h"
#include "engine/assets/MeshOutline.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/ui/UI.h"
#include "game/levelflow/HelpHint.h"
#include "game/levelflow/JumpingHelpIcon.h"
#include "game/levelflow/OutlineSelection.h"
#include "game/scenes/GameLevelScene.h"

using leveltest::LevelPlayTest;
using leveltest::Normal;
using VornBase::HelpHint;
using VornBase::JumpingHelpIcon;
using VornBase::OutlineSelection;

namespace {

// Drives the level through queued pointer events and reads the results from components, so input,
// outline and picking run together as they do in play.
class PresentationLevelTest : public LevelPlayTest {
protected:

    // An item lying alone at a clear spot of the play area, at rest.
    engine::GameObject* ItemAt(engine::Vector3 at) {
        // Takes whichever item is first in the level's list, so tests using it must not depend on
        // its kind. Kinematic keeps gravity and contacts from moving it off the screen point
        // computed later.
        engine::GameObject* item = gm->itemsInCurrentLevel.front().raw();
        item->transform()->SetPosition(at);
        item->GetComponent<engine::Rigidbody>()->isKinematic = true;
        return item;
    }
    engine::Vector2 ScreenOf(engine::Vector3 world) const {
        const engine::Vector3 s = refs.camera->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    void Press(engine::Vector2 p) { Pointer(engine::PointerPhase::Down, p); }
    void Hover(engine::Vector2 p) { Pointer(engine::PointerPhase::Move, p); }
    void Lift(engine::Vector2 p) { Pointer(engine::PointerPhase::Up, p); }
    // Each event gets a frame of its own, so Press, Hover and Lift also advance timers by one
    // step.
    void Pointer(engine::PointerPhase phase, engine::Vector2 p) {
        eng->input().QueuePointer(phase, p);
        eng->Step();
    }
    // An item without an outline component counts as not outlined, so this works before the first
    // highlight.
    static bool Outlined(engine::GameObject* go) {
        auto* o = go->GetComponent<engine::MeshOutline>();
        return o && o->enabled();
    }
    JumpingHelpIcon* Icon() const { return JumpingHelpIcon::instance.get(); }
    // The middle of the help icon, a UI button over the play area's corner.
    engine::Vector2 OverHelpIcon() const {
        auto* rect = Icon()->GetComponent<engine::RectTransform>();
        // The rectangle is in canvas units while pointer events are in screen pixels, hence the
        // conversion.
        return rect->canvas()->CanvasToScreen(rect->WorldRect().center());
    }
    bool Jumping() const { return Icon()->animator->GetBool(JumpingHelpIcon::JUMPING); }
};

TEST_F(PresentationLevelTest, HoldingAnItemOutlinesItWhiteAndLiftingPicksItWithoutTheOutline) {
    Build(Normal({{"apple", 1}}, {{"marble", 2}}));
    Settle();
    engine::GameObject* item = ItemAt({0.5f, 1.0f, 0.5f});
    const engine::Vector2 p = ScreenOf(item->transform()->position());
    Press(p);
    Hover(p);  // a second frame under the finger
    auto* outline = item->GetComponent<engine::MeshOutline>();
    ASSERT_NE(outline, nullptr);
    EXPECT_TRUE(outline->enabled());
    EXPECT_FLOAT_EQ(outline->OutlineWidth, OutlineSelection::OUTLINE_WIDTH);
    const engine::Color c = outline->OutlineColor;
    EXPECT_TRUE(c.r == 1 && c.g == 1 && c.b == 1 && c.a == 1) << "white";
    // While held, the item is drawn at 95% of its size; the pick below must replace that scale
    // rather than multiply it.
    EXPECT_FLOAT_EQ(item->transform()->localScale.x, 0.95f);

    Lift(p);
    EXPECT_EQ(Bar().size(), 1u);
    EXPECT_FALSE(outline->enabled());
    const float small = item->GetComponent<VornBase::ItemId>()->smallSize;
    EXPECT_FLOAT_EQ(item->transform()->localScale.x, small) << "the bar's size wins over the highlight";
}

TEST_F(PresentationLevelTest, ReleaseOverAnItemThatStaysSelectsItAndMovingAwayLetsGo) {
    Build(Normal({{"apple", 1}}, {{"marble", 2}}));
    Settle();
    engine::GameObject* item = ItemAt({0.5f, 1.0f, 0.5f});
    const engine::Vector2 p = ScreenOf(item->transform()->position());
    // With the game paused, the lift leaves the item in place, so the selection can be observed
    // without the item going to the bar.
    VornBase::MenuManager::gameIsPause = true;  // the tap picks nothing
    Press(p);
    Hover(p);
    EXPECT_TRUE(Outlined(item));
    Lift(p);
    auto* selector = engine::FindObjectOfType<OutlineSelection>();
    ASSERT_NE(selector, nullptr);
    // Lifting over the outlined item stores it as the selection and turns its outline off at the
    // same time.
    EXPECT_TRUE(selector->selection.Is(item));
    EXPECT_FALSE(Outlined(item));
    Hover(p);
    EXPECT_FALSE(Outlined(item)) << "the selected item is not outlined again";
    // The help icon serves as a place where the pointer outlines nothing, so this release clears
    // the selection and the item can be outlined again.
    Lift(OverHelpIcon());  // released where no item is outlined: the selection goes
    EXPECT_FALSE(selector->selection);
    Hover(p);
    EXPECT_TRUE(Outlined(item));
}

TEST_F(PresentationLevelTest, AFingerOverAButtonOutlinesNothingBehindIt) {
    Build(Normal({{"apple", 1}}, {{"marble", 2}}));
    Settle();
    const engine::Vector2 overButton = OverHelpIcon();
    engine::Ray ray = refs.camera->ScreenPointToRay(overButton);
    // Puts the item on the ray through the button, at height 1. The distance is the drop divided
    // by the downward speed of the ray: from y = 10 with direction.y = -1 it is 9, which lands at
    // y = 1.
    engine::GameObject* item = ItemAt(ray.GetPoint((ray.origin.y - 1.0f) / -ray.direction.y));
    Press(overButton);
    Hover(overButton);
    EXPECT_FALSE(Outlined(item));
    Lift(overButton);
    EXPECT_TRUE(Bar().empty());
    const engine::Vector3 open{0.5f, 1.0f, 0.5f};
    item->transform()->SetPosition(open);
    // Proves that the button blocked the outline earlier, and not something about the item itself.
    Hover(ScreenOf(open));
    EXPECT_TRUE(Outlined(item)) << "the same item is outlined away from the button";
}

TEST_F(PresentationLevelTest, HelpIconJumpsFiveSecondsAfterTheLastPickAndStopsAtTheNext) {
    Build(Normal({{"apple", 1}}, {{"marble", 2}}));
    ASSERT_NE(Icon(), nullptr);
    // The two waits bracket the limit: nothing at 4.8 seconds, jumping by 5.1.
    Wait(4.8);
    EXPECT_FALSE(Jumping());
    Wait(0.3);
    EXPECT_TRUE(Jumping());

    Pick("marble");
    EXPECT_FALSE(Jumping());
    // The pick resets the countdown and one frame of 1/60 second then runs, so the timer is
    // already one step below full.
    EXPECT_NEAR(Icon()->countdownTimer, JumpingHelpIcon::IDLE_SECONDS - 1.0f / 60, 1e-4);
    Wait(5.1);
    EXPECT_TRUE(Jumping());

    // A tap on the icon calms it the same way.
    ASSERT_TRUE(Icon()->GetComponent<engine::Button>()->Click());
    EXPECT_FALSE(Jumping());
    // Click runs without a frame after it, so here the timer is exactly full.
    EXPECT_FLOAT_EQ(Icon()->countdownTimer, JumpingHelpIcon::IDLE_SECONDS);

    // Switched off, it no longer hears picks.
    Icon()->SetEnabled(false);
    // Values a heard pick would overwrite: it would refill the timer and clear the jump. An
    // unchanged -1 also shows that the countdown stands still while disabled.
    Icon()->countdownTimer = -1;
    Icon()->animator->SetBool(JumpingHelpIcon::JUMPING, true);
    Pick("marble");
    EXPECT_TRUE(Jumping());
    EXPECT_FLOAT_EQ(Icon()->countdownTimer, -1);
}

struct HintCase {
    const char* name;
    std::vector<std::string> picks;  // into the bar first
    const char* outlined;            // the item the hint shows, none when null
    size_t count;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const HintCase& c, std::ostream* os) { *os << c.name; }

class HelpHintTest : public PresentationLevelTest {
protected:
    HelpHint* Hint() const { return Icon()->GetComponent<HelpHint>(); }
    // The colour is compared too, since the finger's white outline uses the same component on the
    // same item.
    static bool HintLit(engine::GameObject* go) {
        auto* o = go->GetComponent<engine::MeshOutline>();
        return o && o->enabled() && o->OutlineColor == HelpHint::HINT_COLOR;
    }
};
class HelpHintCaseTest : public HelpHintTest, public ::testing::WithParamInterface<HintCase> {};

TEST_P(HelpHintCaseTest, APressOutlinesWhatMakesATripleForTwoSeconds) {
    const HintCase& c = GetParam();
    // Seven kinds are present so that a case can put six different items in the bar without
    // completing a triple.
    Build(Normal({{"apple", 1}}, {{"apple", 1}, {"marble", 1}, {"die", 1}, {"crate", 1}, {"sponge", 1}, {"phone", 1},
                                  {"cushion", 1}}));
    Settle();
    for (const auto& name : c.picks) Pick(name);
    // Guards the setup: a triple completed by the picks would change the bar and make the expected
    // hint meaningless.
    ASSERT_EQ(Bar().size(), c.picks.size());
    ASSERT_TRUE(Icon()->GetComponent<engine::Button>()->Click());
    eng->Step();
    ASSERT_EQ(Hint()->hinted.size(), c.count);
    std::vector<engine::GameObject*> lit;
    for (const auto& item : Hint()->hinted) {
        ASSERT_TRUE(item);
        // The case with a null name expects no items, so the size check above keeps the null from
        // reaching IdOf.
        EXPECT_EQ(item->GetComponent<VornBase::ItemId>()->id, scenetest::IdOf(c.outlined));
        EXPECT_FALSE(gm->IsInBar(item.raw()));
        EXPECT_TRUE(HintLit(item.raw()));
        // Kept separately because the hint empties its own list when it ends, and the outlines are
        // still checked after that.
        lit.push_back(item.raw());
    }
    EXPECT_FLOAT_EQ(Icon()->countdownTimer, JumpingHelpIcon::IDLE_SECONDS - 1.0f / 60) << "the icon still resets";
    // Checks on both sides of the end: still lit 0.1 second before HINT_SECONDS, dark 0.05 after
    // it, give or take the single frame stepped above.
    Wait(HelpHint::HINT_SECONDS - 0.1);
    for (auto* go : lit) EXPECT_TRUE(HintLit(go));
    Wait(0.15);
    EXPECT_TRUE(Hint()->hinted.empty());
    for (auto* go : lit) EXPECT_FALSE(go->GetComponent<engine::MeshOutline>()->enabled());
}

// The bar's seven slots explain the last case: six different items leave one free, but each kind
// there needs two more. In the others a pair needs one, a single two and an empty bar three. The
// names become test names, so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Bars, HelpHintCaseTest,
                         ::testing::Values(HintCase{"PairInTheBarGetsItsThird", {"marble", "marble", "die"}, "marble", 1},
                                           HintCase{"SingleGetsItsTwo", {"die"}, "die", 2},
                                           HintCase{"EmptyBarGetsAnObjectivesThree", {}, "apple", 3},
                                           HintCase{"NothingThatFitsOutlinesNothing",
                                                    {"marble", "die", "crate", "sponge", "phone", "cushion"}, nullptr, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HelpHintTest, PickingAHintedItemEndsTheHintAndTheFingersOutlineStaysWhite) {
    Build(Normal({{"apple", 1}}, {{"apple", 1}, {"marble", 1}}));
    Settle();
    Pick("marble");
    ASSERT_TRUE(Icon()->GetComponent<engine::Button>()->Click());
    eng->Step();
    ASSERT_EQ(Hint()->hinted.size(), 2u);
    // Raw pointers are taken now, as the hint's list is empty by the end of the test.
    engine::GameObject* first = Hint()->hinted[0].raw();
    engine::GameObject* second = Hint()->hinted[1].raw();

    // Under the finger a hinted item shows the finger's white outline, and the hint's once it moves on.
    first->transform()->SetPosition({0.5f, 1.0f, 0.5f});
    first->GetComponent<engine::Rigidbody>()->isKinematic = true;
    const engine::Vector2 p = ScreenOf(first->transform()->position());
    Hover(p);
    Hover(p);
    auto* outline = first->GetComponent<engine::MeshOutline>();
    EXPECT_TRUE(outline->enabled());
    EXPECT_EQ(outline->OutlineColor, engine::Color::white());
    // Moving onto the icon takes the finger off the item without picking anything, so the hint's
    // colour has to come back.
    Hover(OverHelpIcon());
    EXPECT_TRUE(HintLit(first));

    // Tapping one of the pair must end the whole hint, so the outline of the item left behind is
    // checked as well.
    Tap(second);  // which marbles the hint chose depends on how the pile fell
    EXPECT_TRUE(Hint()->hinted.empty());
    for (auto* go : {first, second}) EXPECT_FALSE(go->GetComponent<engine::MeshOutline>()->enabled());
}

struct ScreenShape {
    const char* name;
    int width, height;
};

class BordersTest : public PresentationLevelTest, public ::testing::WithParamInterface<ScreenShape> {};

// The side walls follow the screen's edges; top and bottom follow the cards and the booster row,
// which the canvas keeps at the same heights on every shape.
TEST_P(BordersTest, WallsSitJustBeyondTheScreenEdges) {
    const ScreenShape shape = GetParam();
    Build(Normal({{"apple", 1}}, {{"marble", 2}}), shape.width, shape.height);
    using VornBase::GameLevelScene;
    // The orthographic size is half the view's height in world units; times the aspect ratio it
    // gives half the width. At 1080 by 1920 the factor is 0.5625.
    const float halfWidth = GameLevelScene::ORTHO_SIZE * float(shape.width) / float(shape.height);
    auto x = [](const char* name) { return engine::GameObject::Find(name)->transform()->position().x; };
    auto z = [](const char* name) { return engine::GameObject::Find(name)->transform()->position().z; };
    EXPECT_NEAR(x("LeftBorder"), -halfWidth - 1.4f, 1e-3);
    EXPECT_NEAR(x("RightBorder"), halfWidth + 1.4f, 1e-3);
    // Half a unit moves from the wall's centre to its inner face, the side items touch. Dividing
    // halfWidth by the orthographic size gives back the aspect ratio WallX takes.
    EXPECT_NEAR(x("LeftWall") + 0.5f, -GameLevelScene::WallX(halfWidth / GameLevelScene::ORTHO_SIZE), 1e-3);
    EXPECT_NEAR(x("RightWall") - 0.5f, GameLevelScene::WallX(halfWidth / GameLevelScene::ORTHO_SIZE), 1e-3);
    EXPECT_NEAR(z("UpWall") - 0.5f, GameLevelScene::TOP_WALL_Z, 1e-3);
    EXPECT_NEAR(z("DownWall") + 0.5f, GameLevelScene::BOTTOM_WALL_Z, 1e-3);
    // The booster row's height is in canvas units, so it is converted to world units and measured
    // up from the view's bottom edge.
    const float downBarZ = GameLevelScene::CAMERA_Z - GameLevelScene::ORTHO_SIZE +
                           GameLevelScene::BOOSTER_ROW_Y / GameLevelScene::CanvasUnitsPerWorldUnit();
    EXPECT_NEAR(z("DownBorder"), downBarZ + 1.6f, 1e-3);
    EXPECT_NEAR(z("ItemsBG"), downBarZ + 2.6f, 1e-3);
    EXPECT_NEAR(z("UpBorder"), GameLevelScene::TOP_WALL_Z + 0.55f + 1.7f, 1e-3);

    // Nothing escapes through the walls while the pile settles.
    Settle(3);
    // Compares each item's centre with the screen's edge, not with the wall's face.
    for (auto& r : gm->itemsInCurrentLevel) EXPECT_LT(std::fabs(r->transform()->position().x), halfWidth) << shape.name;
}

// Aspect ratios of 0.5625, 0.75 and 0.45, so the side walls are checked at three different widths
// while the expected top and bottom stay the same.
INSTANTIATE_TEST_SUITE_P(Shapes, BordersTest,
                         ::testing::Values(ScreenShape{"Phone9by16", 1080, 1920}, ScreenShape{"Tablet3by4", 1440, 1920},
                                           ScreenShape{"Tall9by20", 1080, 2400}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
