#include <gtest/gtest.h>

#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/particles/UIParticleEffect.h"

using namespace engine;

namespace {
struct Rig {
    UIParticleEffect* fx;
    GameObject* chest;
    int arrived = 0, all = 0;
};
// Stars fly from the middle of the screen to a chest at the top-left.
void Make(Rig& s) {
    Screen::Set(1080, 1920);
    auto* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    auto* from = CreateUIObject("StarsFX", canvas->transform());
    s.chest = CreateUIObject("Chest", canvas->transform());
    s.chest->GetComponent<RectTransform>()->anchoredPosition = {-400, 800};
    s.fx = from->AddComponent<UIParticleEffect>();
    s.fx->target = s.chest->GetComponent<RectTransform>();
    s.fx->sprite = "icon:star";
    s.fx->onParticleArrived.push_back([&s] { ++s.arrived; });
    s.fx->onAllArrived.push_back([&s] { ++s.all; });
}
}  // namespace

// The stars chest sets the rate to earned stars + 1 and counts one per arrival.
TEST(UIParticleEffectTest, ArrivalsFireOncePerParticleAndAllArrivedOncePerPlay) {
    Engine eng;
    Rig s;
    Make(s);
    s.fx->emissionRate = 4;
    EXPECT_EQ(s.fx->PlannedCount(), 4);
    s.fx->Play();
    eng.Step();
    ASSERT_EQ(s.fx->particleCount(), 1);
    const Vector2 first = s.fx->particles()[0].position;
    EXPECT_LT((first - Vector2{540, 960}).Magnitude(), 100.0f);
    EXPECT_EQ(s.fx->particles()[0].size, s.fx->startSize);
    eng.StepSeconds(0.9);
    EXPECT_TRUE(s.fx->isPlaying());
    EXPECT_EQ(s.all, 0);
    eng.StepSeconds(1.5);
    EXPECT_EQ(s.arrived, 4);
    EXPECT_EQ(s.all, 1);
    EXPECT_FALSE(s.fx->isPlaying());
    eng.StepSeconds(1.0);
    EXPECT_EQ(s.all, 1);

    s.fx->emissionRate = 1;
    s.fx->burstCount = 2;
    s.fx->Play();
    EXPECT_EQ(s.fx->particleCount(), 2);  // the burst leaves at once
    eng.StepSeconds(3.0);
    EXPECT_EQ(s.arrived, 7);
    EXPECT_EQ(s.all, 2);
}

TEST(UIParticleEffectTest, ParticlesEndAtTheTargetEvenWhenItMoves) {
    Engine eng;
    Rig s;
    Make(s);
    s.fx->emissionRate = 1;
    s.fx->lifetimeRandomness = 0;
    s.fx->Play();
    eng.StepSeconds(0.5);
    s.chest->GetComponent<RectTransform>()->anchoredPosition = {400, 800};
    eng.StepSeconds(0.29);
    ASSERT_EQ(s.fx->particleCount(), 1);
    EXPECT_LT((s.fx->particles()[0].position - Vector2{940, 1760}).Magnitude(), 60.0f);  // the old spot is 800 away
}

// Hiding the effect from its own listener (as the chest sequence does) ends it quietly; an
// empty Play still reports that all arrived.
TEST(UIParticleEffectTest, HidingFromAListenerAndEmptyPlaysAreSafe) {
    Engine eng;
    Rig s;
    Make(s);
    s.fx->emissionRate = 5;
    s.fx->onParticleArrived.push_back([&s] { s.fx->gameObject()->SetActive(false); });
    s.fx->Play();
    eng.StepSeconds(3.0);
    EXPECT_EQ(s.arrived, 1);
    EXPECT_EQ(s.all, 0);
    EXPECT_EQ(s.fx->particleCount(), 0);

    s.fx->onParticleArrived.pop_back();
    s.fx->gameObject()->SetActive(true);
    s.fx->emissionRate = 0;
    s.fx->Play();
    eng.StepSeconds(1.1);
    EXPECT_EQ(s.all, 1);
    s.fx->gameObject()->SetActive(false);
    s.fx->Play();  // refused while hidden
    EXPECT_FALSE(s.fx->isPlaying());
}
