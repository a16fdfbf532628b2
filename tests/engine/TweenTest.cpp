/*
 * Starts tweens on objects, steps an Engine by chosen amounts of time and checks the values
 * reached, the callbacks and the number of tweens left. Linear easing is set where a value is
 * checked midway, so that it can be worked out by simple proportion.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Engine.h"

using namespace engine;

TEST(TweenTest, MovesFromTheCurrentValueAndCompletes) {
    Engine eng;
    auto* go = GameObject::Create("g");
    bool done = false;
    Tweens::Move(go->transform(), {10, 0, 0}, 1.0f)->SetEase(Ease::Linear).OnComplete([&] { done = true; });
    eng.StepSeconds(0.5, 0.1f);
    EXPECT_NEAR(go->transform()->position().x, 5.0f, 1e-3f);
    EXPECT_FALSE(done);
    eng.StepSeconds(0.5, 0.1f);
    EXPECT_NEAR(go->transform()->position().x, 10.0f, 1e-5f);
    EXPECT_TRUE(done);
    EXPECT_EQ(eng.tweens().Count(), 0u);
}

// Two tweens on one value: each applies in start order, so the later one wins the frame.
TEST(TweenTest, TweensOnOneValueApplyInStartOrder) {
    Engine eng;
    auto* go = GameObject::Create("g");
    std::vector<int> order;
    float value = 0;
    Tweens::Value(go, 0.0f, 100.0f, 1.0f, [&](float v) { value = v; order.push_back(1); })->SetEase(Ease::Linear);
    Tweens::Value(go, 0.0f, -100.0f, 1.0f, [&](float v) { value = v; order.push_back(2); })->SetEase(Ease::Linear);
    // Forgets any setter calls made while the tweens were being started, so only those of the next
    // frame count.
    order.clear();
    eng.Step(0.25f);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    // A quarter of the way to -100; had the first tween applied last, the value would be 25.
    EXPECT_NEAR(value, -25.0f, 1e-3f);
}

TEST(TweenTest, TweenOfADestroyedTargetEndsQuietly) {
    Engine eng;
    auto* go = GameObject::Create("g");
    bool completed = false;
    Tweens::Move(go->transform(), {1, 0, 0}, 0.5f)->OnComplete([&] { completed = true; });
    Destroy(go);
    // Runs longer than the tween's 0.5 seconds, so a callback tied to time alone would have fired.
    eng.StepSeconds(1.0);
    EXPECT_FALSE(completed);
    EXPECT_EQ(eng.tweens().Count(), 0u);
}

TEST(TweenTest, KillStopsWhereItStandsAndRealTimeTweensIgnoreTheGameClock) {
    Engine eng;
    auto* go = GameObject::Create("g");
    Tweens::MoveLocal(go->transform(), {0, 8, 0}, 1.0f)->SetEase(Ease::Linear);
    eng.Step(0.25f);
    // Returns how many tweens it ended. The value stays at 8 * 0.25 = 2 through the next step.
    EXPECT_EQ(Tweens::Kill(go), 1);
    eng.Step(0.25f);
    EXPECT_NEAR(go->transform()->localPosition.y, 2.0f, 1e-4f);

    Tweens::ScaleX(go->transform(), 3.0f, 1.0f)->SetEase(Ease::Linear).SetUpdate(true);
    // Game time stands still while 0.5 seconds of real time pass, taking the scale halfway from 1
    // to 3.
    eng.Step(0.0f, 0.5f);
    EXPECT_NEAR(go->transform()->localScale.x, 2.0f, 1e-4f);
}

TEST(TweenTest, EasingsStartAtZeroEndAtOneAndCurvesInterpolate) {
    // Relies on the enumerators from Linear to OutBounce having consecutive values.
    for (int e = int(Ease::Linear); e <= int(Ease::OutBounce); ++e) {
        EXPECT_NEAR(EaseValue(Ease(e), 0.0f), 0.0f, 1e-5f) << e;
        EXPECT_NEAR(EaseValue(Ease(e), 1.0f), 1.0f, 1e-5f) << e;
    }
    // OutCubic is 1 - (1 - t)^3, so at 0.5 it gives 1 - 0.125.
    EXPECT_NEAR(EaseValue(Ease::OutCubic, 0.5f), 0.875f, 1e-5f);
    AnimationCurve overshoot{{0, 0, 0, 0}, {0.7f, 1.2f, 0, 0}, {1, 1, 0, 0}};
    EXPECT_NEAR(overshoot.Evaluate(0.7f), 1.2f, 1e-5f);
    // Past the last key the curve holds that key's value.
    EXPECT_NEAR(overshoot.Evaluate(2.0f), 1.0f, 1e-5f);
    EXPECT_NEAR(AnimationCurve::Linear(0, 0, 1, 1).Evaluate(0.25f), 0.25f, 1e-5f);
    EXPECT_NEAR(AnimationCurve::EaseInOut(0, 0, 1, 1).Evaluate(0.5f), 0.5f, 1e-5f);
}
