/*
 * Exercises ScrollRect with queued pointer events and direct calls: dragging, tapping, page
 * snapping, ScrollTo and change callbacks. MakePages builds a 1080 wide viewport over 5400 wide
 * content, so the content can travel 4320 and the normalized position is the distance scrolled
 * divided by 4320. Drag and Tap queue input that takes effect in a Step, while ScrollTo and
 * SetHorizontalNormalizedPosition are checked without a frame.
 */
#include <gtest/gtest.h>

#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/ui/Layout.h"

using namespace engine;

namespace {
// A full-width viewport with five 1080-wide pages side by side; page 1 holds a button.
struct Pages {
    ScrollRect* scroll;
    RectTransform* content;
    Button* button;
    int clicks = 0;
};
// Fills the caller's struct in place because the click listener captures it by reference: p must
// stay where it is while the button can be clicked.
void MakePages(Pages& p) {
    Screen::Set(1080, 1920);
    InstallUIRaycaster();
    auto* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    auto* view = CreateUIObject("View", canvas->transform());
    view->GetComponent<RectTransform>()->StretchToParent();
    view->AddComponent<Image>();
    view->AddComponent<RectMask2D>();
    auto* content = CreateUIObject("Content", view->transform());
    p.content = content->GetComponent<RectTransform>();
    // Anchored and pivoted at the left edge, so with the viewport starting at 0 the content's
    // world x is minus the distance scrolled.
    p.content->anchorMin = {0, 0};
    p.content->anchorMax = {0, 1};
    p.content->pivot = {0, 0.5f};
    p.content->sizeDelta = {5400, 0};
    auto* page0 = CreateUIObject("Page0", content->transform());
    auto* b = CreateUIObject("Button", page0->transform());
    b->AddComponent<Image>();
    p.button = b->AddComponent<Button>();
    p.button->AddListener([&p] { ++p.clicks; });
    page0->GetComponent<RectTransform>()->anchorMin = {0, 0.5f};
    page0->GetComponent<RectTransform>()->anchorMax = {0, 0.5f};
    page0->GetComponent<RectTransform>()->anchoredPosition = {540, 0};  // centred on page 0
    p.scroll = view->AddComponent<ScrollRect>();
    p.scroll->content = p.content;
    p.scroll->vertical = false;
}
// The number of frames sets the speed: 200 units over 20 frames is 10 a frame, over 2 frames 100.
// The last Move already reaches the end point, so Up adds no travel.
void Drag(Engine& eng, Vector2 from, Vector2 to, int frames) {
    auto& in = eng.input();
    in.QueuePointer(PointerPhase::Down, from);
    eng.Step();
    for (int i = 1; i <= frames; ++i) {
        in.QueuePointer(PointerPhase::Move, Vector2::Lerp(from, to, float(i) / float(frames)));
        eng.Step();
    }
    in.QueuePointer(PointerPhase::Up, to);
    eng.Step();
}
}  // namespace

TEST(ScrollRectTest, DragMovesTheContentAndCancelsTheClickButATapClicks) {
    Engine eng;
    Pages p;
    MakePages(p);
    EXPECT_EQ(p.scroll->horizontalNormalizedPosition(), 0.0f);
    // With inertia on, the content could coast on after the release and miss the exact -300
    // checked below.
    p.scroll->inertia = false;
    Drag(eng, {600, 960}, {300, 960}, 6);  // starts on the button
    EXPECT_EQ(p.clicks, 0);
    EXPECT_NEAR(p.content->WorldRect().x, -300.0f, 1e-2f);
    EXPECT_NEAR(p.scroll->horizontalNormalizedPosition(), 300.0f / 4320.0f, 1e-4f);

    Input::Tap({240, 960});  // the button now sits at 240
    eng.Step();
    EXPECT_EQ(p.clicks, 1);
    // A wobble under the drag threshold is still a tap.
    eng.input().QueuePointer(PointerPhase::Down, {240, 960});
    eng.input().QueuePointer(PointerPhase::Move, {246, 962});
    eng.input().QueuePointer(PointerPhase::Up, {246, 962});
    eng.Step();
    EXPECT_EQ(p.clicks, 2);

    // Clamped at the ends.
    Drag(eng, {300, 960}, {1000, 960}, 4);
    EXPECT_EQ(p.scroll->horizontalNormalizedPosition(), 0.0f);
}

TEST(ScrollRectTest, PagedReleaseSnapsToTheNearestPageOrFollowsAFlick) {
    Engine eng;
    Pages p;
    MakePages(p);
    // Five pages have four steps between them, so page n rests at n / 4: page 2 at 0.5 and page 3
    // at 0.75.
    p.scroll->pageCount = 5;
    p.scroll->SnapToPage(2, 0);
    EXPECT_NEAR(p.scroll->horizontalNormalizedPosition(), 0.5f, 1e-5f);
    EXPECT_EQ(p.scroll->CurrentPage(), 2);

    Drag(eng, {700, 960}, {500, 960}, 20);  // slow and short: back to page 2
    eng.StepSeconds(0.5);
    EXPECT_EQ(p.scroll->CurrentPage(), 2);
    EXPECT_NEAR(p.scroll->horizontalNormalizedPosition(), 0.5f, 1e-4f);

    Drag(eng, {700, 960}, {500, 960}, 2);  // a quick flick to the left: the next page
    EXPECT_TRUE(p.scroll->IsSnapping());
    eng.StepSeconds(0.5);
    EXPECT_FALSE(p.scroll->IsSnapping());
    EXPECT_EQ(p.scroll->CurrentPage(), 3);
    EXPECT_NEAR(p.scroll->horizontalNormalizedPosition(), 0.75f, 1e-4f);

    // From page 3, 700 / 1080 is about 0.65 of a page, which leaves the content at 2.35, nearest
    // to page 2.
    Drag(eng, {200, 960}, {900, 960}, 10);  // past half a page to the right
    eng.StepSeconds(0.5);
    EXPECT_EQ(p.scroll->CurrentPage(), 2);
}

TEST(ScrollRectTest, ScrollToCentresAChildWithinBoundsAndMaskedChildrenAreNotHit) {
    Engine eng;
    Pages p;
    MakePages(p);
    auto* far = CreateUIObject("Far", p.content->transform());
    auto* rt = far->GetComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0.5f};
    rt->anchoredPosition = {2700, 0};
    far->AddComponent<Image>();
    far->AddComponent<Button>();
    EXPECT_NE(RaycastUI({500, 960}), far);  // out of view: the mask hides it from taps

    // Centring x = 2700 takes a scroll of 2700 - 540 = 2160, half the range. For 5350 below it
    // would take 4810, beyond 4320, so the position stops at 1.
    p.scroll->ScrollTo(rt);
    EXPECT_NEAR(rt->WorldRect().center().x, 540.0f, 1e-2f);
    EXPECT_EQ(RaycastUI({540, 960}), far);
    rt->anchoredPosition = {5350, 0};  // near the end: as far as the bounds go
    p.scroll->ScrollTo(rt);
    EXPECT_EQ(p.scroll->horizontalNormalizedPosition(), 1.0f);
    std::vector<Vector2> seen;
    p.scroll->onValueChanged.push_back([&](Vector2 v) { seen.push_back(v); });
    p.scroll->SetHorizontalNormalizedPosition(0.25f);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NEAR(seen[0].x, 0.25f, 1e-5f);
}
