/*
 * Turns queued pointer events into calls on components and buttons, and checks who receives them.
 * The tap tests replace the world raycaster with a lambda that names the object under a point,
 * queue taps or single pointer phases, and let Engine::Step deliver them. Counters on the objects
 * then show whether the UI or the world got the event. The camera test queues nothing: it projects
 * a point to the screen and back and compares the results.
 */
#include <gtest/gtest.h>

#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/ui/UI.h"

using namespace engine;

namespace {
// Presses and finished taps are counted apart, so a press released elsewhere shows as a down
// without a tap.
struct Tappable : Component {
    int downs = 0, taps = 0;
    void OnMouseDown() override { ++downs; }
    void OnMouseUpAsButton() override { ++taps; }
};
}  // namespace

// A pointer over a UI element that blocks raycasts never reaches the object behind it.
TEST(InputTest, UiBlocksTheWorldAndButtonsClick) {
    Engine eng;
    Screen::Set(1080, 1920);
    InstallUIRaycaster();
    auto* item = GameObject::Create("item")->AddComponent<Tappable>();
    // Answers with the item for every point, so when its tap count stays put, only the UI can have
    // held the pointer back.
    eng.input().worldRaycaster = [&](Vector2) { return item->gameObject(); };

    auto* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    auto* panel = CreateUIObject("panel", canvas->transform());
    auto* rt = panel->GetComponent<RectTransform>();
    rt->anchoredPosition = {0, 0};
    // On a 1080x1920 screen this covers x from 440 to 640 and y from 860 to 1060: {540, 960} is
    // its middle and {100, 100} lies well outside.
    rt->sizeDelta = {200, 200};  // centred
    panel->AddComponent<Image>();
    int clicks = 0;
    auto* button = panel->AddComponent<Button>();
    button->AddListener([&] { ++clicks; });

    Input::Tap({540, 960});  // on the panel
    eng.Step();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(item->taps, 0);

    Input::Tap({100, 100});  // beside it
    eng.Step();
    EXPECT_EQ(item->taps, 1);

    button->interactable = false;
    Input::Tap({540, 960});
    eng.Step();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(item->taps, 1);  // a disabled button still blocks

    // The button is still disabled here; only the group's flag changes, and with it the tap falls
    // through to the item.
    panel->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    Input::Tap({540, 960});
    eng.Step();
    EXPECT_EQ(item->taps, 2);
}

TEST(InputTest, ReleaseElsewhereIsNoTap) {
    Engine eng;
    auto* a = GameObject::Create("a")->AddComponent<Tappable>();
    auto* b = GameObject::Create("b")->AddComponent<Tappable>();
    // The screen is split at x = 500, so the press at 100 belongs to a and the release at 900 to
    // b.
    eng.input().worldRaycaster = [&](Vector2 p) { return p.x < 500 ? a->gameObject() : b->gameObject(); };
    // Both phases are queued before a single Step, so they must be handled one by one and in order
    // even within one frame.
    eng.input().QueuePointer(PointerPhase::Down, {100, 100});
    eng.input().QueuePointer(PointerPhase::Up, {900, 100});
    eng.Step();
    EXPECT_EQ(a->downs, 1);
    EXPECT_EQ(a->taps, 0);
    EXPECT_EQ(b->taps, 0);
}

TEST(InputTest, CameraRayAndProjectionAgree) {
    Engine eng;
    Screen::Set(1080, 1920);
    auto* go = GameObject::Create("cam");
    go->tag = "MainCamera";
    auto* cam = go->AddComponent<Camera>();
    go->transform()->localPosition = {0, 10, -2};
    go->transform()->localRotation = Quaternion::Euler(70, 0, 0);
    ASSERT_EQ(Camera::main(), cam);
    // With the camera at height 10 pitched 70 degrees down, this point lies about 10.4 units in
    // front of it, so the projection is not of something behind the lens.
    Vector3 p{0.7f, 0.2f, 1.5f};
    Vector3 s = cam->WorldToScreenPoint(p);
    Ray r = cam->ScreenPointToRay({s.x, s.y});
    Vector3 toP = (p - r.origin).Normalized();
    // Both vectors have length 1, so their dot product is 1 only when they point the same way.
    EXPECT_NEAR(Vector3::Dot(toP, r.direction), 1.0f, 1e-4f);
    // Here s.z matters: it carries the depth, without which a screen point would stand for a whole
    // ray instead of one place.
    Vector3 back = cam->ScreenToWorldPoint(s);
    EXPECT_NEAR((back - p).Magnitude(), 0.0f, 1e-3f);
}
