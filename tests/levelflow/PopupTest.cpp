/*
 * Follows popups through Hidden, Showing, Shown and Hidding, and checks how the manager's stack of
 * active popups keeps pace. Showing a popup puts it on the stack at once; hiding takes it off and
 * reports to the callback at once, while the fade runs on over later frames. Build must come first
 * in each test, since the helpers index the popups it makes. Every animation lasts 0.5 s, or 30
 * steps, so the tests place their checks by counting frames.
 */
#include "game/ui/Popup.h"

#include <any>

#include "FlowFixture.h"
#include "engine/ui/UI.h"
#include "game/ui/PopupManager.h"

using namespace engine;
using VornBase::Popup;
using VornBase::PopupData;
using VornBase::PopupManager;
using State = VornBase::Popup::State;

namespace {

// Popups keep the order of the definitions given to Build, so index 0 is the first pair, even when
// two pairs share an id.
class PopupTest : public flowtest::FlowTest {
protected:
    // A manager with the given popups (each 0.5 s long, so 30 frames) on one canvas.
    void Build(std::vector<std::pair<std::string, Popup::AnimType>> defs) {
        // The scope lasts until Build returns, so the duration, curve, panel and manager entry of
        // each popup are all set inside it.
        BuildScope scope;
        auto* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        auto* mgrObject = CreateUIObject("PopupManager", canvas->transform());
        manager = mgrObject->AddComponent<PopupManager>();
        for (auto& [id, type] : defs) {
            auto* go = CreateUIObject(id, mgrObject->transform());
            auto* p = go->AddComponent<Popup>();
            p->animDuration = 0.5f;
            p->animType = type;
            // With a straight line from 0 to 1 the scale equals the elapsed share of the time,
            // which keeps expected values easy to work out. A test can replace the curve before it
            // calls Show.
            p->animCurve = AnimationCurve::Linear(0, 0, 1, 1);
            auto* box = CreateUIObject("Panel", go->transform());
            p->animContainer = box->GetComponent<RectTransform>();
            popups.push_back(p);
            // The entries form a list, not a map, so the same id can be registered twice.
            manager->popupInfos.push_back({id, p});
        }
    }
    Popup* P(size_t i) { return popups[i]; }
    float Alpha(size_t i) { return P(i)->CG()->alpha; }
    Vector3 BoxScale(size_t i) { return P(i)->animContainer->transform()->localScale; }
    // Copies the stack as plain pointers, the lowest popup first, so that it can be compared with
    // an expected list.
    std::vector<Popup*> Active() {
        std::vector<Popup*> out;
        for (auto& r : manager->activePopups) out.push_back(r.get());
        return out;
    }

    PopupManager* manager = nullptr;
    std::vector<Popup*> popups;
};

TEST_F(PopupTest, StartsHiddenAndFadesInLinearly) {
    Build({{"pausepopup", Popup::AnimType::Fade}});
    EXPECT_EQ(P(0)->state, State::Hidden);
    EXPECT_FALSE(P(0)->gameObject()->activeSelf());
    EXPECT_EQ(Alpha(0), 0.f);

    manager->Show("pausepopup");
    EXPECT_EQ(P(0)->state, State::Showing);
    EXPECT_TRUE(P(0)->gameObject()->activeSelf());
    EXPECT_EQ(Alpha(0), 0.f);  // start value applied at once
    // 15 of 30 frames is half the fade, hence an opacity of 0.5.
    eng->StepFrames(15);
    EXPECT_NEAR(Alpha(0), 0.5f, 1e-3f);
    EXPECT_EQ(P(0)->state, State::Showing);
    eng->StepFrames(15);
    EXPECT_EQ(Alpha(0), 1.f);
    EXPECT_EQ(P(0)->state, State::Shown);
    EXPECT_EQ(Active(), std::vector<Popup*>{P(0)});
}

// The zoom scales the inner panel by the curve and fades the group with an ease-out; the popup is
// Shown only when the vertical scale has finished.
TEST_F(PopupTest, ZoomScalesThePanelByItsCurve) {
    Build({{"winpopup", Popup::AnimType::Zoom}});
    P(0)->animCurve = AnimationCurve::Linear(0, 0, 1, 2);  // overshoot shows the curve is used
    manager->Show("winpopup");
    EXPECT_EQ(BoxScale(0).x, 0.f);
    EXPECT_EQ(BoxScale(0).y, 0.f);
    eng->StepFrames(15);  // t = 0.5
    // The curve runs from 0 to 2, so halfway it gives 1.0. A plain scale from 0 to 1 would give
    // 0.5 here.
    EXPECT_NEAR(BoxScale(0).x, 1.0f, 1e-3f);
    EXPECT_NEAR(BoxScale(0).y, 1.0f, 1e-3f);
    // The opacity ignores the curve: at t = 0.5 the ease-out gives 1 - 0.125 = 0.875.
    EXPECT_NEAR(Alpha(0), 1 - 0.125f, 1e-3f);  // 1 - (1 - t)^3
    eng->StepFrames(15);
    EXPECT_NEAR(BoxScale(0).y, 2.0f, 1e-3f);
    EXPECT_EQ(P(0)->state, State::Shown);
}

TEST_F(PopupTest, ShowingTheSameIdTwiceKeepsOneEntryAndRestartsNothing) {
    Build({{"pausepopup", Popup::AnimType::Fade}});
    manager->Show("pausepopup");
    eng->StepFrames(15);
    // Asked for halfway through the fade. A restart would put the opacity back to 0 and leave the
    // popup still Showing 15 frames later.
    manager->Show("pausepopup");
    EXPECT_NEAR(Alpha(0), 0.5f, 1e-3f);
    EXPECT_EQ(Active().size(), 1u);
    eng->StepFrames(15);
    EXPECT_EQ(P(0)->state, State::Shown);
    manager->Show("pausepopup");
    EXPECT_EQ(Active().size(), 1u);
}

// A show asked for during the fade-out waits for it: the popup finishes hiding, then shows again
// and goes back on the stack. A hide asked for in between takes the waiting show back.
TEST_F(PopupTest, ShowDuringTheFadeOutShowsOnceItEnds) {
    Build({{"pausepopup", Popup::AnimType::Fade}});
    manager->Show("pausepopup");
    eng->StepFrames(30);
    P(0)->Hide(false);
    EXPECT_EQ(P(0)->state, State::Hidding);
    EXPECT_TRUE(Active().empty());  // removed as the hide starts, not when it ends
    EXPECT_EQ(Alpha(0), 1.f);
    // 10 frames of the fade-out pass before the new request and 20 after it, 30 in all, so the
    // popup begins to show again on the frame where the hide ends.
    eng->StepFrames(10);
    manager->Show("pausepopup");
    EXPECT_TRUE(Active().empty());
    EXPECT_EQ(P(0)->state, State::Hidding);
    eng->StepFrames(20);
    EXPECT_EQ(P(0)->state, State::Showing);
    EXPECT_TRUE(P(0)->gameObject()->activeSelf());
    ASSERT_EQ(Active().size(), 1u);
    EXPECT_EQ(manager->TopPopupId(), "pausepopup");
    eng->StepFrames(30);
    EXPECT_EQ(P(0)->state, State::Shown);

    P(0)->Hide(false);
    eng->StepFrames(5);
    manager->Show("pausepopup");
    P(0)->Hide(true);
    // Only 25 frames of this fade-out are left, so 30 would also reveal a waiting show that had
    // not been taken back.
    eng->StepFrames(30);
    EXPECT_EQ(P(0)->state, State::Hidden);
    EXPECT_FALSE(P(0)->gameObject()->activeSelf());
    EXPECT_TRUE(Active().empty());
}

// A hide during the zoom-in stops the zoom where it stands, jumps the opacity to 1 and fades out;
// the popup never becomes Shown.
TEST_F(PopupTest, HideDuringTheShowStopsItWhereItIs) {
    Build({{"winpopup", Popup::AnimType::Zoom}});
    manager->Show("winpopup");
    eng->StepFrames(10);
    // Kept to prove later that the panel was frozen at this size, about a third of the way in.
    const Vector3 scale = BoxScale(0);
    ASSERT_GT(scale.y, 0.f);
    ASSERT_LT(scale.y, 1.f);
    P(0)->Hide(true);
    EXPECT_EQ(Alpha(0), 1.f);
    // 40 frames outlast both the 30 of the fade-out and the 20 that the zoom still had to go. A
    // zoom left running would therefore reach its end inside this loop and set Shown.
    for (int i = 0; i < 40; ++i) {
        eng->Step();
        EXPECT_NE(P(0)->state, State::Shown);
    }
    EXPECT_EQ(P(0)->state, State::Hidden);
    EXPECT_EQ(BoxScale(0).y, scale.y);  // not scaled down
    EXPECT_EQ(BoxScale(0).x, scale.x);
}

TEST_F(PopupTest, HideIsIgnoredWhenHiddenOrHiding) {
    Build({{"pausepopup", Popup::AnimType::Fade}});
    int calls = 0;
    // The popup is already Hidden, so this call must change nothing.
    P(0)->Hide(true);
    EXPECT_EQ(P(0)->state, State::Hidden);
    manager->Show("pausepopup", std::nullopt, [&](bool, const PopupData&) { ++calls; });
    P(0)->Hide(true);
    P(0)->Hide(true);
    // No frame has run since the show, so the callback fires as the first hide starts. The second
    // finds the popup already Hidding and reports nothing.
    EXPECT_EQ(calls, 1);
}

TEST_F(PopupTest, CloseActivePopupHidesOnlyTheTop) {
    Build({{"pausepopup", Popup::AnimType::Fade}, {"settingspopup", Popup::AnimType::Zoom}});
    // With nothing on the stack the call returns false, which tells the caller that no popup was
    // closed.
    EXPECT_FALSE(manager->CloseActivePopup());
    manager->Show("pausepopup");
    manager->Show("settingspopup");
    EXPECT_EQ(manager->TopPopupId(), "settingspopup");
    EXPECT_TRUE(manager->CloseActivePopup());
    EXPECT_EQ(P(1)->state, State::Hidding);
    // The popup underneath is untouched and carries on with its own fade-in.
    EXPECT_EQ(P(0)->state, State::Showing);
    EXPECT_EQ(Active(), std::vector<Popup*>{P(0)});
    EXPECT_TRUE(manager->CloseActivePopup());
    // The first popup is still fading out here, but it has left the stack, so there is nothing to
    // close.
    EXPECT_FALSE(manager->CloseActivePopup());
}

TEST_F(PopupTest, CallbackGetsTheActionAndTheCancelFlag) {
    Build({{"dailyreward", Popup::AnimType::Fade}});
    std::vector<std::pair<bool, std::string>> got;
    auto record = [&](bool cancelled, const PopupData& out) {
        std::string action = out && !out->empty() ? std::any_cast<std::string>(out->front()) : "<none>";
        got.push_back({cancelled, action});
    };
    manager->Show("dailyreward", std::nullopt, record);
    P(0)->HideWithAction("claim");
    // One frame more than the fade-out needs, so the popup is Hidden before the next show.
    // Otherwise that show would wait instead of starting.
    eng->StepFrames(31);
    manager->Show("dailyreward", std::nullopt, record);
    // Closing from the manager counts as a cancel and carries no action, unlike the "claim" above.
    manager->CloseActivePopup();
    eng->StepFrames(31);
    // A later show without a callback replaces the stored one.
    manager->Show("dailyreward");
    P(0)->Hide(false);
    // Still two entries: the last hide had no callback to call, so the earlier one must not be
    // heard again.
    EXPECT_EQ(got, (std::vector<std::pair<bool, std::string>>{{false, "claim"}, {true, "<none>"}}));
}

TEST_F(PopupTest, UnknownIdsAreLoggedAndDuplicatesResolveToTheFirst) {
    Build({{"shoppopup", Popup::AnimType::Fade}, {"shoppopup", Popup::AnimType::Fade}});
    manager->Show("ShopPopup");  // case matters
    EXPECT_TRUE(Logged("error: [PopupController] Popup with id ShopPopup does not exist"));
    EXPECT_TRUE(Active().empty());
    EXPECT_EQ(manager->GetPopupById("shoppopup"), P(0));
    manager->Show("shoppopup");
    // The second entry with this id can't be reached by name, so it stays Hidden and never enters
    // the stack.
    EXPECT_EQ(Active(), std::vector<Popup*>{P(0)});
    EXPECT_EQ(P(1)->state, State::Hidden);
}

TEST_F(PopupTest, HideLoadingLevelLoadsWithoutHiding) {
    Build({{"winpopup", Popup::AnimType::Fade}});
    manager->Show("winpopup");
    // Only asks for the scene. The popup stays in its fade-in, so it remains on screen until the
    // load happens.
    P(0)->HideLoadingLevel("1-MainScene");
    EXPECT_TRUE(SceneManager::IsLoadPending());
    EXPECT_EQ(SceneManager::PendingSceneName(), "1-MainScene");
    EXPECT_EQ(P(0)->state, State::Showing);
}

}  // namespace
