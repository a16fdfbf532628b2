/*
 * Checks where HorizontalLayoutGroup puts its cards by comparing world rectangles with positions
 * worked out by hand. MakeStrip builds the strip; each test then sets spacing, padding, alignment
 * or visibility and lets a Step or a direct Rebuild apply them. On the 1080 by 1920 screen the
 * strip is centred at (540, 960) and runs from x = -6 to 1086 and from y = 860 to 1060, with y
 * growing upwards.
 */
#include <gtest/gtest.h>

#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/ui/Layout.h"

using namespace engine;

namespace {
struct Strip {
    HorizontalLayoutGroup* group;
    std::vector<GameObject*> cards;
};
// A 1092-wide strip of 150-wide cards, centred, as the objective cards use it.
Strip MakeStrip(int n) {
    Screen::Set(1080, 1920);
    auto* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    auto* strip = CreateUIObject("Cards", canvas->transform());
    strip->GetComponent<RectTransform>()->sizeDelta = {1092, 200};
    Strip s{strip->AddComponent<HorizontalLayoutGroup>(), {}};
    s.group->childAlignment = TextAnchor::MiddleCenter;
    for (int i = 0; i < n; ++i) {
        auto* c = CreateUIObject("Card" + std::to_string(i), strip->transform());
        c->GetComponent<RectTransform>()->sizeDelta = {150, 180};
        s.cards.push_back(c);
    }
    return s;
}
float CentreX(GameObject* go) { return go->GetComponent<RectTransform>()->WorldRect().center().x; }
}  // namespace

// Forced expansion shares the spare width into equal cells, so the game's spacing table keeps
// the cards 177 apart and centred whatever their number.
TEST(LayoutTest, ExpandedCellsWithNegativeSpacingKeepCardsTogetherAndCentred) {
    struct Case {
        int shown;
        float spacing;
    };
    // With three cards the two negative gaps add to the width to share: (1092 + 1122) / 3 = 738
    // per cell, and 738 - 561 = 177 from one centre to the next. Two cards give 915 - 738 = 177;
    // six give about 200.3 - 22 = 178.3, which the tolerance of 1.5 lets through.
    for (Case c : {Case{3, -561}, Case{2, -738}, Case{6, -22}}) {
        Engine eng;
        Strip s = MakeStrip(6);
        for (int i = c.shown; i < 6; ++i) s.cards[size_t(i)]->SetActive(false);
        s.group->spacing = c.spacing;
        eng.Step();  // lays out in LateUpdate
        const float mid = 540.0f;
        float first = CentreX(s.cards[0]), last = CentreX(s.cards[size_t(c.shown - 1)]);
        EXPECT_NEAR((first + last) / 2, mid, 0.5f) << c.shown;
        EXPECT_NEAR((last - first) / float(c.shown - 1), 177.0f, 1.5f) << c.shown;
        EXPECT_NEAR(s.cards[0]->GetComponent<RectTransform>()->WorldRect().center().y, 960.0f, 1e-3f);
    }
}

TEST(LayoutTest, HiddenChildClosesUpInTheSameFrame) {
    Engine eng;
    Strip s = MakeStrip(3);
    s.group->childForceExpandWidth = false;
    s.group->spacing = 10;
    s.group->padding.left = 20;
    s.group->childAlignment = TextAnchor::UpperLeft;
    eng.Step();
    // Left edge of the strip is at 540 - 546 = -6.
    EXPECT_NEAR(s.cards[1]->GetComponent<RectTransform>()->WorldRect().x, -6 + 20 + 160, 1e-3f);
    s.cards[0]->SetActive(false);
    eng.Step();
    // A card of 150 and a gap of 10 make a step of 160, so the second card moves from 174 to 14,
    // where the hidden one was.
    EXPECT_NEAR(s.cards[1]->GetComponent<RectTransform>()->WorldRect().x, -6 + 20, 1e-3f);
    EXPECT_NEAR(s.cards[2]->GetComponent<RectTransform>()->WorldRect().x, -6 + 20 + 160, 1e-3f);
    // Upper alignment: the top of each card meets the top of the strip.
    EXPECT_NEAR(s.cards[1]->GetComponent<RectTransform>()->WorldRect().max().y, 960 + 100, 1e-3f);

    s.cards[1]->AddComponent<LayoutElement>()->ignoreLayout = true;
    // Rebuild applies the change at once, with no frame in between.
    s.group->Rebuild();
    EXPECT_NEAR(s.cards[2]->GetComponent<RectTransform>()->WorldRect().x, -6 + 20, 1e-3f);
}

TEST(LayoutTest, RightAlignedRowWithoutExpansionEndsAtThePadding) {
    Engine eng;
    Strip s = MakeStrip(2);
    s.group->childForceExpandWidth = false;
    s.group->childAlignment = TextAnchor::LowerRight;
    // Here 30 is the right padding and 5 the bottom one: the last card ends at 1086 - 30 = 1056
    // and starts at 906, and the one before it ends at 902.
    s.group->padding = {0, 30, 0, 5};
    s.group->spacing = 4;
    s.group->Rebuild();
    Rect r1 = s.cards[1]->GetComponent<RectTransform>()->WorldRect();
    Rect r0 = s.cards[0]->GetComponent<RectTransform>()->WorldRect();
    EXPECT_NEAR(r1.max().x, 1086 - 30, 1e-3f);
    EXPECT_NEAR(r0.max().x, r1.x - 4, 1e-3f);
    EXPECT_NEAR(r0.y, 860 + 5, 1e-3f);
}
