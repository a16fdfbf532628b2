#include <gtest/gtest.h>

#include "engine/anim/Animation.h"
#include "engine/core/Engine.h"
#include "engine/ui/UI.h"

using namespace engine;

namespace {
// A card leave: shrinks to nothing, fades out and slides up over 0.5 s.
AnimationClipPtr LeaveClip(std::vector<std::string>* log = nullptr) {
    auto c = AnimationClip::Create("leave", 0.5f);
    c->LocalScale("", {{0, {1, 1, 1}}, {0.5f, {0, 0, 1}}});
    c->Opacity("", {{0, 1}, {0.5f, 0}});
    c->AnchoredPosition("Label", {{0, {0, 0}}, {0.5f, {0, 100}}});
    if (log) {
        c->AddEvent(0.0f, [log](GameObject&) { log->push_back("start"); });
        c->AddEvent(0.5f, [log](GameObject& root) { log->push_back("end " + root.name); });
    }
    return c;
}

struct Card {
    GameObject* go;
    GameObject* label;
    CanvasGroup* group;
    Animation* anim;
};
Card MakeCard() {
    auto* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    Card k;
    k.go = CreateUIObject("Card", canvas->transform());
    k.label = CreateUIObject("Label", k.go->transform());
    k.group = k.go->AddComponent<CanvasGroup>();
    k.anim = k.go->AddComponent<Animation>();
    return k;
}
}  // namespace

TEST(AnimationTest, ClipAppliesItsKeysEndsOnItsLastPoseAndFiresEvents) {
    Engine eng;
    std::vector<std::string> log;
    Card k = MakeCard();
    k.anim->clip = LeaveClip(&log);
    ASSERT_TRUE(k.anim->Play());
    EXPECT_EQ(log, std::vector<std::string>{"start"});
    eng.StepSeconds(0.25, 0.05f);
    EXPECT_TRUE(k.anim->IsPlaying("leave"));
    EXPECT_NEAR(k.go->transform()->localScale.x, 0.5f, 1e-4f);
    EXPECT_NEAR(k.go->transform()->localScale.z, 1.0f, 1e-4f);
    EXPECT_NEAR(k.group->alpha, 0.5f, 1e-4f);
    EXPECT_NEAR(k.label->GetComponent<RectTransform>()->anchoredPosition.y, 50.0f, 1e-3f);
    eng.StepSeconds(0.4, 0.05f);
    EXPECT_FALSE(k.anim->isPlaying());
    EXPECT_NEAR(k.go->transform()->localScale.x, 0.0f, 1e-5f);
    EXPECT_NEAR(k.group->alpha, 0.0f, 1e-5f);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "end Card"}));
}

// The help animation is stopped, rewound and played from its start; Play alone does not restart.
TEST(AnimationTest, StopRewindAndPlayRestartsWhilePlayAloneCarriesOn) {
    Engine eng;
    Card k = MakeCard();
    k.anim->AddClip(LeaveClip());
    k.anim->Play("leave");
    eng.StepSeconds(0.3, 0.05f);
    k.anim->Play("leave");
    EXPECT_NEAR(k.anim->time(), 0.3f, 1e-4f);
    k.anim->Stop();
    k.anim->Rewind();
    EXPECT_NEAR(k.go->transform()->localScale.x, 0.4f, 1e-3f);  // a stopped clip leaves the pose alone
    k.anim->Play("leave");
    EXPECT_NEAR(k.go->transform()->localScale.x, 1.0f, 1e-5f);
    EXPECT_FALSE(k.anim->Play("missing"));
    EXPECT_TRUE(k.anim->IsPlaying());
}

TEST(AnimationTest, LoopingClipWrapsAndRunsItsEventEveryLap) {
    Engine eng;
    Card k = MakeCard();
    int laps = 0;
    auto spin = AnimationClip::Create("spin", 1.0f, WrapMode::Loop);
    spin->RotationZ("", {{0, 0}, {1, 90}});
    spin->AddEvent(0.5f, [&](GameObject&) { ++laps; });
    k.anim->clip = spin;
    k.anim->Play();
    eng.StepSeconds(2.25, 0.05f);
    EXPECT_EQ(laps, 2);
    EXPECT_TRUE(k.anim->isPlaying());
    EXPECT_NEAR(k.anim->time(), 0.25f, 1e-3f);
    EXPECT_NEAR(k.go->transform()->localEulerAngles().z, 22.5f, 0.1f);
}

TEST(AnimationTest, AnimatorLoopsTheStateOfATrueBoolAndRestoresThePoseAfter) {
    Engine eng;
    auto* icon = GameObject::Create("HelpIcon");
    icon->transform()->localPosition = {3, 0, 0};
    auto* animator = icon->AddComponent<Animator>();
    auto jump = AnimationClip::Create("jump", 0.4f);
    jump->SetCurve("", AnimProperty::LocalPositionY, AnimationCurve::Linear(0, 0, 0.4f, 2));
    animator->AddBoolState("jumping", jump);
    EXPECT_FALSE(animator->GetBool("jumping"));

    eng.StepFrames(3);
    EXPECT_EQ(animator->CurrentState(), "");
    animator->SetBool("jumping", true);
    EXPECT_TRUE(animator->GetBool("jumping"));
    eng.StepSeconds(0.5, 0.05f);  // entered in the first frame, then 0.45 s: a lap and 0.05 s
    EXPECT_EQ(animator->CurrentState(), "jumping");
    EXPECT_NEAR(icon->transform()->localPosition.y, 0.25f, 1e-3f);
    animator->SetBool("jumping", false);
    eng.Step();
    EXPECT_EQ(animator->CurrentState(), "");
    EXPECT_EQ(icon->transform()->localPosition, (Vector3{3, 0, 0}));

    // Switched off, it leaves the object as others set it.
    animator->SetBool("jumping", true);
    eng.StepFrames(2);
    animator->SetEnabled(false);
    icon->transform()->localScale = {1.15f, 1.15f, 1.15f};
    eng.StepFrames(5);
    EXPECT_EQ(icon->transform()->localScale.x, 1.15f);
}
