// Cost of one physics step with a full level's worth of items lying settled in the play box, and
// of the same step right after the shuffle has thrown them all up.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

using namespace engine;

namespace {

constexpr int ITEMS = 250;

struct PlayBox {
    PhysicsWorld world;
    std::vector<BodyId> items;
    // The fixed seed makes successive runs start from the same pile; Shuffle draws on from the
    // same sequence, so each push differs from the last.
    std::mt19937 rng{11};

    explicit PlayBox(float settleSeconds, float step = PhysicsWorld::DEFAULT_FIXED_STEP) : world(step) {
        auto wall = [&](Vector3 half, Vector3 at) {
            BodyDesc d;
            d.type = BodyType::Static;
            d.position = at;
            world.AddShape(world.CreateBody(d), ShapeDesc::Box(half));
        };
        wall({4, 0.5f, 4}, {0, -3.5f, 1.25f});
        wall({0.5f, 4, 4}, {-3.1f, 0, 1.25f});
        wall({0.5f, 4, 4}, {3.1f, 0, 1.25f});
        wall({4, 4, 0.5f}, {0, 0, -2.1f});
        wall({4, 4, 0.5f}, {0, 0, 4.6f});

        // Rounded boxes of the items' size, as convex hulls like the real item colliders.
        std::vector<Vector3> hull;
        for (float x : {-0.2f, 0.2f})
            for (float y : {-0.15f, 0.15f})
                for (float z : {-0.2f, 0.2f}) hull.push_back({x, y, z});
        for (float s : {-1.0f, 1.0f}) {
            hull.push_back({0.25f * s, 0, 0});
            hull.push_back({0, 0, 0.25f * s});
        }
        std::uniform_real_distribution<float> ux(-2, 2), uy(-2.5f, 1), uz(-1, 3.5f), deg(0, 179);
        for (int i = 0; i < ITEMS; ++i) {
            BodyDesc d;
            d.position = {ux(rng), uy(rng), uz(rng)};
            d.rotation = Quaternion::Euler(deg(rng), deg(rng), deg(rng));
            BodyId id = world.CreateBody(d);
            world.AddShape(id, i % 3 == 0 ? ShapeDesc::Sphere(0.2f) : ShapeDesc::ConvexHull(hull));
            items.push_back(id);
        }
        for (int i = 0, n = int(settleSeconds * 60); i < n; ++i) world.Simulate(1.0f / 60.0f);
    }

    void Shuffle() {
        std::uniform_real_distribution<float> side(-1, 1), lift(1, 2);
        for (BodyId id : items) world.AddImpulse(id, {side(rng), lift(rng), side(rng)});
    }
};

void BM_StepSettled(benchmark::State& state) {
    PlayBox box(20);  // long enough for the pile to fall asleep
    for (auto _ : state) box.world.Simulate(box.world.FixedStep());
    int awake = 0;
    // Counted after timing: 0 means the whole pile was asleep at the end, while a higher count
    // means the figure includes moving items.
    for (BodyId id : box.items) awake += box.world.IsSleeping(id) ? 0 : 1;
    state.counters["awake"] = awake;
}
BENCHMARK(BM_StepSettled)->Unit(benchmark::kMicrosecond);

void BM_StepAfterShuffle(benchmark::State& state) {
    PlayBox box(5);
    int steps = 0;
    for (auto _ : state) {
        // The test reads the count before raising it, so the first timed step already follows a
        // push, then steps 60, 120 and so on.
        if (steps++ % 60 == 0) box.Shuffle();  // half a second of tumbling, then another push
        box.world.Simulate(box.world.FixedStep());
    }
}
BENCHMARK(BM_StepAfterShuffle)->Unit(benchmark::kMicrosecond);

// The shuffled pile stepped at 60 Hz, a push every half second: the case the side-by-side run
// against other engines times.
void BM_StepShuffle60Hz(benchmark::State& state) {
    PlayBox box(5, 1.0f / 60.0f);
    int steps = 0;
    for (auto _ : state) {
        if (steps++ % 30 == 0) box.Shuffle();
        box.world.Simulate(1.0f / 60.0f);
    }
}
BENCHMARK(BM_StepShuffle60Hz)->Unit(benchmark::kMicrosecond);

// The same settled box built from game objects: one frame's physics, transform sync included.
void BM_FrameSettledObjects(benchmark::State& state) {
    Engine eng;
    // BoxCollider takes full sizes where ShapeDesc::Box takes halves, so {8, 1, 8} here matches
    // {4, 0.5, 4} in PlayBox.
    auto wall = [](Vector3 size, Vector3 at) {
        auto* go = GameObject::Create("wall");
        go->transform()->localPosition = at;
        go->AddComponent<BoxCollider>()->size = size;
    };
    wall({8, 1, 8}, {0, -3.5f, 1.25f});
    wall({1, 8, 8}, {-3.1f, 0, 1.25f});
    wall({1, 8, 8}, {3.1f, 0, 1.25f});
    wall({8, 8, 1}, {0, 0, -2.1f});
    wall({8, 8, 1}, {0, 0, 4.6f});
    std::vector<Vector3> hull;
    for (float x : {-0.2f, 0.2f})
        for (float y : {-0.15f, 0.15f})
            for (float z : {-0.2f, 0.2f}) hull.push_back({x, y, z});
    // Seed, ranges and order of draws match PlayBox, so the items start in the same poses; change
    // them together to keep the two cases comparable.
    std::mt19937 rng{11};
    std::uniform_real_distribution<float> ux(-2, 2), uy(-2.5f, 1), uz(-1, 3.5f), deg(0, 179);
    for (int i = 0; i < ITEMS; ++i) {
        auto* go = GameObject::Create("item");
        go->transform()->localPosition = {ux(rng), uy(rng), uz(rng)};
        go->transform()->localRotation = Quaternion::Euler(deg(rng), deg(rng), deg(rng));
        go->AddComponent<Rigidbody>();
        if (i % 3 == 0) go->AddComponent<SphereCollider>()->radius = 0.2f;
        else go->AddComponent<MeshCollider>()->points = hull;
    }
    eng.StepSeconds(20.0);
    PhysicsSystem& physics = *PhysicsSystem::Get();
    // Calling the physics system directly leaves the rest of an engine frame out of the figure.
    for (auto _ : state) physics.OnPhysics(Engine::DEFAULT_FRAME);
}
BENCHMARK(BM_FrameSettledObjects)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
