/*
 * Runs particle bursts in a live engine and checks them from outside. MakeBurst only configures
 * the component; the first engine step sets it off, so each test finishes its settings before
 * stepping and reads particles afterwards. Later steps advance the flight until the particles are
 * gone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/assets/MeshGen.h"
#include "engine/assets/MeshRenderer.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/particles/ParticleBurst.h"

using namespace engine;

namespace {

ParticleBurst* MakeBurst(Vector3 at) {
    GameObject* go = GameObject::Create("Burst");
    go->transform()->localPosition = at;
    auto* b = go->AddComponent<ParticleBurst>();
    b->mesh = std::make_shared<const MeshData>(MeshGen::Sphere(0.5f, Color::white(), 8, 6));
    b->meshKey = "test:spark";
    b->count = 12;
    b->palette = {{1, 0, 0}, {0, 0, 1}};
    return b;
}

}  // namespace

// The burst fans out across its axis from where it stands, each particle a drawn mesh that
// shrinks and fades; then particles and the burst's object are gone.
TEST(ParticleBurstTest, FansOutAcrossItsAxisThenRemovesItself) {
    Engine eng;
    const Vector3 at{2, 3, -6};
    // Held as a Ref because the burst destroys its own object; the Ref then tests false, where a
    // raw pointer would dangle.
    Ref<GameObject> root(MakeBurst(at)->gameObject());
    eng.Step();
    ParticleBurst* b = root->GetComponent<ParticleBurst>();
    ASSERT_EQ(b->particleCount(), 12);
    const auto parts = b->particleObjects();
    std::vector<Ref<GameObject>> refs(parts.begin(), parts.end());
    for (GameObject* p : parts) {
        auto* r = p->GetComponent<MeshRenderer>();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->meshKey, "test:spark");
        EXPECT_TRUE(r->tint == Color(1, 0, 0) || r->tint == Color(0, 0, 1)) << "a palette colour";
    }

    eng.StepSeconds(0.25);
    // Rise starts at 0, so particles that only sink leave it there.
    float minAcross = 1e9f, maxRise = 0;
    Vector3 sum{};
    for (const auto& p : refs) {
        const Vector3 d = p->transform()->position() - at;
        minAcross = std::min(minAcross, Vector3{d.x, 0, d.z}.Magnitude());
        maxRise = std::max(maxRise, d.y);
        sum = sum + d;
        EXPECT_LT(p->transform()->localScale.x, b->startSize);
    }
    EXPECT_GT(minAcross, 0.3f) << "every particle has left the centre across the axis";
    EXPECT_LT(maxRise, minAcross) << "the flight is mostly across the axis";
    // Length of the mean sideways offset: opposite directions cancel. Twelve particles all 1 unit
    // out the same way would give 1, over the limit of 0.5; an even ring gives about 0. The 12
    // must match the count in MakeBurst.
    const float drift = Vector3{sum.x, 0, sum.z}.Magnitude() / 12;
    EXPECT_LT(drift, 0.5f * minAcross) << "the burst is not lopsided";

    // The wait is worked out while b still exists; b must not be used after this step.
    eng.StepSeconds(b->lifetime * (1 + b->lifetimeRandomness) + 0.05);
    for (const auto& p : refs) EXPECT_FALSE(p);
    EXPECT_FALSE(root) << "the finished burst removed its object";
}

// A copy of a template plays on its own; the template, never started, keeps nothing in flight.
TEST(ParticleBurstTest, ACopyBurstsWithTheTemplatesSettingsAndKeepOnlyItsOwnParticles) {
    Engine eng;
    ParticleBurst* tpl = MakeBurst({0, 0, 0});
    tpl->count = 5;
    tpl->destroyWhenDone = false;
    // Switched off before the first step, so the template never starts.
    tpl->gameObject()->SetActive(false);
    GameObject* copy = Instantiate(tpl->gameObject(), Vector3{1, 0, 0}, Quaternion::identity());
    copy->SetActive(true);
    eng.Step();
    auto* b = copy->GetComponent<ParticleBurst>();
    EXPECT_EQ(b->particleCount(), 5);
    EXPECT_EQ(tpl->particleCount(), 0);
    EXPECT_EQ(tpl->gameObject()->transform()->childCount(), 0);
    eng.StepSeconds(1.0);
    EXPECT_EQ(b->particleCount(), 0);
    EXPECT_TRUE(copy->activeSelf()) << "kept when told to stay";
    // Works only because destroyWhenDone is false, which keeps b alive; the new particles exist
    // without another step.
    b->Play();
    EXPECT_EQ(b->particleCount(), 5) << "and bursts again";
}
