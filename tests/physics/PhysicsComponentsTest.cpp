/*
 * Runs the physics components inside a whole Engine and checks what game code sees of them:
 * transforms, velocities, ray hits and taps. A test creates its Engine first, builds objects,
 * steps frames, and then reads the transforms or shoots a ray along z to find which object stands
 * where. Data passes both ways: a simulated body writes its transform, while a transform changed
 * by hand places the body. Some checks come straight after a setter with no step between, because
 * those changes must count at once.
 */
#include <gtest/gtest.h>

#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/ConeCollider.h"
#include "engine/physics/CylinderCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

using namespace engine;

namespace {

// Counts the click callbacks, so a test can tell which of two objects received a tap.
struct Tappable : Component {
    int taps = 0;
    void OnMouseUpAsButton() override { ++taps; }
};

// A floor whose top is at y = 0.
GameObject* MakeFloor() {
    auto* floor = GameObject::Create("floor");
    // BoxCollider takes full edge lengths: a box 1 high centred at -0.5 ends at -0.5 + 0.5 = 0.
    floor->transform()->localPosition = {0, -0.5f, 0};
    floor->AddComponent<BoxCollider>()->size = {40, 1, 40};
    return floor;
}

// `half` is half an edge, while the collider's size is the full edge, hence the doubling. The
// default gives a unit cube, which lies on the floor with its centre at 0.5.
GameObject* MakeItem(const char* name, Vector3 at, float half = 0.5f) {
    auto* go = GameObject::Create(name);
    go->transform()->localPosition = at;
    go->AddComponent<Rigidbody>();
    go->AddComponent<BoxCollider>()->size = {2 * half, 2 * half, 2 * half};
    go->AddComponent<Tappable>();
    return go;
}

// Camera at z = -10 looking along +z; the screen centre looks at the origin.
Camera* MakeCamera() {
    // Fixes the screen size, so that (540, 960) is the centre wherever a test taps.
    Screen::Set(1080, 1920);
    auto* go = GameObject::Create("Main Camera");
    go->tag = "MainCamera";
    go->transform()->localPosition = {0, 0, -10};
    return go->AddComponent<Camera>();
}

// Returns null for a miss, so one comparison can check either which object is hit or that nothing
// is. The ray goes towards +z, so the start has to lie in front of the target.
GameObject* HitAlongZ(Vector3 from) {
    RaycastHit hit;
    return Physics::Raycast(from, {0, 0, 1}, hit) ? hit.gameObject() : nullptr;
}

// Looked up on each call and not kept, because each test has an engine of its own.
PhysicsWorld& World() { return PhysicsSystem::Get()->world(); }

}  // namespace

TEST(PhysicsComponents, DynamicBodyFallsAndItsTransformFollows) {
    Engine eng;
    MakeFloor();
    auto* item = MakeItem("item", {0, 3, 0});
    // A turn about the vertical axis leaves the box flat, so it still rests at 0.5, and the turn
    // itself must survive the fall.
    item->transform()->localRotation = Quaternion::Euler(0, 30, 0);
    eng.StepSeconds(2.0);
    EXPECT_NEAR(item->transform()->position().y, 0.5f, 0.03f);
    EXPECT_NEAR(item->transform()->position().x, 0.0f, 0.03f);
    EXPECT_LT(Quaternion::Angle(item->transform()->rotation(), Quaternion::Euler(0, 30, 0)), 1.0f);
    EXPECT_LT(item->GetComponent<Rigidbody>()->velocity().Magnitude(), 0.05f);

    // Moving the transform by hand places the body there (the item bounds check does this).
    item->transform()->localPosition = {0, 0.5f, -5};
    eng.Step();
    EXPECT_EQ(HitAlongZ({0, 0.5f, -20}), item);
    // The step must not write the body's old place back over the new position.
    EXPECT_NEAR(item->transform()->position().z, -5.0f, 0.01f);
}

TEST(PhysicsComponents, KinematicBodiesFollowTheirTransformAndCanBeSwitchedBack) {
    Engine eng;
    MakeFloor();
    auto* item = MakeItem("item", {0, 3, 0});
    auto* rb = item->GetComponent<Rigidbody>();
    rb->isKinematic = true;
    eng.StepSeconds(1.0);
    // Compared exactly: a kinematic body's transform must not drift even by rounding.
    EXPECT_EQ(item->transform()->position(), (Vector3{0, 3, 0}));

    // A tween-style move of the transform: the body goes along.
    item->transform()->localPosition = {4, 3, 0};
    eng.Step();
    EXPECT_EQ(HitAlongZ({4, 3, -20}), item);
    // The body must have left its old place, not just appeared at the new one.
    EXPECT_EQ(HitAlongZ({0, 3, -20}), nullptr);

    // The pick is undone: it falls from rest.
    rb->isKinematic = false;
    eng.StepSeconds(2.0);
    EXPECT_NEAR(item->transform()->position().y, 0.5f, 0.03f);
    EXPECT_NEAR(item->transform()->position().x, 4.0f, 0.03f);
}

TEST(PhysicsComponents, MovePositionCarriesAKinematicBodyThroughTheStep) {
    Engine eng;
    MakeFloor();
    auto* pusher = MakeItem("pusher", {-3, 0.5f, 0});
    pusher->GetComponent<Rigidbody>()->isKinematic = true;
    // Stands at its resting height, 0.4 above the floor, in the pusher's path.
    auto* crate = MakeItem("crate", {0, 0.4f, 0}, 0.4f);
    eng.StepSeconds(1.0);
    for (int i = 1; i <= 90; ++i) {
        // Ninety equal moves take the pusher from -3 to 0, one target per frame. Its front face
        // ends at 0.5, so a crate reaching 0.4 to each side has to be near 0.9; a crate that was
        // passed through would still be near 0.
        pusher->GetComponent<Rigidbody>()->MovePosition({-3 + 3.0f * float(i) / 90.0f, 0.5f, 0});
        eng.Step();
    }
    EXPECT_NEAR(pusher->transform()->position().x, 0.0f, 1e-3f);
    EXPECT_GT(crate->transform()->position().x, 0.8f);
}

TEST(PhysicsComponents, ForceModesChangeVelocityAsNamed) {
    Engine eng;
    auto* go = MakeItem("item", {0, 10, 0});
    auto* rb = go->GetComponent<Rigidbody>();
    rb->mass = 2;
    rb->useGravity = false;
    eng.Step();
    rb->AddForce({4, 0, 0}, ForceMode::Impulse);
    // An impulse is divided by the mass, 4 / 2 = 2, and shows in the velocity without a step.
    EXPECT_NEAR(rb->velocity().x, 2.0f, 1e-4f);
    rb->AddForce({4, 0, 0}, ForceMode::VelocityChange);
    // This mode ignores the mass: 2 + 4 = 6.
    EXPECT_NEAR(rb->velocity().x, 6.0f, 1e-4f);
    rb->SetVelocity({});
    // Unlike the two modes above, a force acts during the step: 120 / 2 = 60, times 1/120 s, gives
    // 0.5. It has to be used up by a single step, however many the frame runs.
    rb->AddForce({0, 0, 120}, ForceMode::Force);  // 60 N/kg for one 1/120 s step
    eng.Step();
    EXPECT_NEAR(rb->velocity().z, 0.5f, 1e-3f);

    // Pushed while still being built (before the engine has switched it on).
    GameObject* early = nullptr;
    {
        // Objects made inside the scope are switched on only when it ends. The push given before
        // that has to be kept and reach the body later.
        BuildScope scope;
        early = MakeItem("early", {5, 10, 0});
        early->GetComponent<Rigidbody>()->useGravity = false;
        early->GetComponent<Rigidbody>()->AddForce({0, 3, 0}, ForceMode::Impulse);
    }
    eng.Step();
    EXPECT_NEAR(early->GetComponent<Rigidbody>()->velocity().y, 3.0f, 1e-3f);
}

TEST(PhysicsComponents, SwitchedOffColliderIsNotHitAndLetsItsBodyFall) {
    Engine eng;
    MakeFloor();
    auto* item = MakeItem("item", {0, 2, 0});
    auto* col = item->GetComponent<BoxCollider>();
    auto* rb = item->GetComponent<Rigidbody>();
    rb->isKinematic = true;
    eng.Step();
    // Shows that the ray does hit while the shape is on; without this the miss below would prove
    // nothing.
    ASSERT_EQ(HitAlongZ({0, 2, -20}), item);
    EXPECT_EQ(col->attachedRigidbody(), rb);

    col->SetEnabled(false);
    EXPECT_EQ(HitAlongZ({0, 2, -20}), nullptr) << "off at once, not at the next step";
    rb->isKinematic = false;
    eng.StepSeconds(1.5);
    EXPECT_LT(item->transform()->position().y, -1.0f) << "no shape, so nothing holds it";

    col->SetEnabled(true);
    item->transform()->localPosition = {0, 2, 0};
    // Clears the speed gathered in the fall, which would otherwise carry on from the new position.
    rb->SetVelocity({});
    eng.StepSeconds(2.0);
    EXPECT_NEAR(item->transform()->position().y, 0.5f, 0.03f);
}

TEST(PhysicsComponents, CopiesGetTheirOwnBodies) {
    Engine eng;
    MakeFloor();
    auto* tmpl = MakeItem("template", {0, 5, 0});
    tmpl->GetComponent<Rigidbody>()->isKinematic = true;
    tmpl->GetComponent<BoxCollider>()->SetEnabled(false);  // templates come with the shape off
    eng.Step();
    // Counted with the floor and the template already in, so the later checks depend only on what
    // the copies add.
    const size_t before = World().BodyCount();

    GameObject* a = Instantiate(tmpl, Vector3{-2, 3, 0}, Quaternion{});
    GameObject* b = Instantiate(tmpl, Vector3{2, 3, 0}, Quaternion{});
    // Copies start with the template's state, kinematic and with the shape off, so each has to be
    // released by itself.
    for (GameObject* c : {a, b}) {
        c->GetComponent<Rigidbody>()->isKinematic = false;
        c->GetComponent<BoxCollider>()->SetEnabled(true);
    }
    eng.StepSeconds(2.0);
    EXPECT_EQ(World().BodyCount(), before + 2);
    EXPECT_NEAR(a->transform()->position().y, 0.5f, 0.03f);
    EXPECT_NEAR(b->transform()->position().x, 2.0f, 0.03f);
    EXPECT_EQ(tmpl->transform()->position(), (Vector3{0, 5, 0}));
    EXPECT_EQ(HitAlongZ({-2, 0.5f, -20}), a);
    // Switching on the copies' shapes must not switch on the template's.
    EXPECT_EQ(HitAlongZ({0, 5, -20}), nullptr);

    Destroy(a);
    // The object is gone from the world by the end of the next step, which is when the count is
    // checked.
    eng.Step();
    EXPECT_EQ(World().BodyCount(), before + 1);
    EXPECT_EQ(HitAlongZ({-2, 0.5f, -20}), nullptr);
}

TEST(PhysicsComponents, DeactivatedObjectsLeaveTheWorldAndComeBackWhereTheirTransformIs) {
    Engine eng;
    MakeFloor();
    auto* low = MakeItem("low", {0, 0.5f, 0});
    // The low box ends at y = 1, and 1 + 0.3 puts this one right on top of it.
    auto* top = MakeItem("top", {0, 1.3f, 0}, 0.3f);
    eng.StepSeconds(4.0);
    // The upper box must be asleep here: the point is that removing its support wakes it.
    ASSERT_TRUE(top->GetComponent<Rigidbody>()->IsSleeping());

    low->SetActive(false);
    EXPECT_EQ(HitAlongZ({0, 0.5f, -20}), nullptr);
    eng.StepSeconds(1.0);
    EXPECT_NEAR(top->transform()->position().y, 0.3f, 0.03f) << "what rested on it falls";

    // Moved while inactive, so switching it on has to place the body from the transform and not
    // from where it was before.
    low->transform()->localPosition = {3, 0.5f, 0};
    low->SetActive(true);
    eng.Step();
    EXPECT_EQ(HitAlongZ({3, 0.5f, -20}), low);
}

TEST(PhysicsComponents, ChildCollidersJoinTheParentBody) {
    Engine eng;
    MakeFloor();
    auto* item = GameObject::Create("item");
    item->transform()->localPosition = {0, 3, 0};
    auto* rb = item->AddComponent<Rigidbody>();
    // The part has no Rigidbody of its own, so its collider belongs to the parent's body.
    auto* part = GameObject::Create("part", item->transform());
    part->transform()->localPosition = {1, 0, 0};
    part->transform()->localScale = {2, 2, 2};
    auto* sphere = part->AddComponent<SphereCollider>();
    sphere->radius = 0.25f;  // 0.5 once scaled
    eng.Step();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3{1, 3, -20}, Vector3{0, 0, 1}, hit));
    EXPECT_EQ(hit.collider, sphere);
    EXPECT_EQ(hit.rigidbody, rb);
    // The scaled sphere reaches from z = -0.5 to 0.5, so a ray from -20 meets it after 19.5.
    EXPECT_NEAR(hit.distance, 19.5f, 0.02f);
    EXPECT_EQ(sphere->attachedRigidbody(), rb);

    // One body: the part rests on the floor and carries the parent with it.
    eng.StepSeconds(2.0);
    // A sphere's centre is one radius above the floor however the body has rolled, so this holds
    // even though the weight sits to one side.
    EXPECT_NEAR(part->transform()->position().y, 0.5f, 0.05f);
    EXPECT_EQ(World().BodyCount(), 2u);  // floor and item
}

TEST(PhysicsComponents, ShapeFollowsFieldAndScaleChanges) {
    Engine eng;
    auto* wall = GameObject::Create("wall");
    auto* box = wall->AddComponent<BoxCollider>();
    eng.Step();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3{0, 0, -10}, Vector3{0, 0, 1}, hit));
    // A new box is a unit cube with its front at z = -0.5, and 10 - 0.5 = 9.5.
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);

    // Four deep puts the front at -2 and the distance at 8. Halving the z scale below brings the
    // front to -1 and the distance to 9. No step runs in between, so the query itself must pick
    // the changes up.
    box->size = {1, 1, 4};
    ASSERT_TRUE(Physics::Raycast(Vector3{0, 0, -10}, Vector3{0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 8.0f, 1e-3f);

    wall->transform()->localScale = {1, 1, 0.5f};
    ASSERT_TRUE(Physics::Raycast(Vector3{0, 0, -10}, Vector3{0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 9.0f, 1e-3f);

    // The default mask leaves this layer out, while the call with AllLayers still finds the wall.
    wall->layer = Physics::IgnoreRaycastLayer;
    EXPECT_FALSE(Physics::Raycast(Vector3{0, 0, -10}, Vector3{0, 0, 1}, hit));
    EXPECT_TRUE(Physics::Raycast(Vector3{0, 0, -10}, Vector3{0, 0, 1}, hit, 100, Physics::AllLayers));
}

TEST(PhysicsComponents, EveryColliderKindRestsOnTheFloor) {
    Engine eng;
    MakeFloor();
    struct Case {
        const char* name;
        // Height of the object's origin once it lies on the floor.
        float rest;
        // The entries are lambdas without captures, which convert to a plain function pointer.
        Collider* (*add)(GameObject*);
    };
    const Case cases[] = {
        {"box", 0.25f, [](GameObject* g) -> Collider* { auto* c = g->AddComponent<BoxCollider>(); c->size = {1, 0.5f, 1}; return c; }},
        {"sphere", 0.3f, [](GameObject* g) -> Collider* { auto* c = g->AddComponent<SphereCollider>(); c->radius = 0.3f; return c; }},
        {"capsule", 0.2f, [](GameObject* g) -> Collider* {
             auto* c = g->AddComponent<CapsuleCollider>();
             c->radius = 0.2f;
             c->height = 1;
             // Axis 2 is z, so the capsule lies down and rests at its radius of 0.2. Standing up
             // it would rest at half its height, 0.5.
             c->direction = 2;
             return c;
         }},
        {"cylinder on its end", 0.35f, [](GameObject* g) -> Collider* {
             auto* c = g->AddComponent<CylinderCollider>();
             c->radius = 0.4f;
             c->height = 0.7f;
             return c;
         }},
        {"cone on its base", 0.3f, [](GameObject* g) -> Collider* {
             auto* c = g->AddComponent<ConeCollider>();
             c->radius = 0.4f;
             // The origin is halfway up the cone, so on its base it rests at 0.6 / 2 = 0.3.
             c->height = 0.6f;
             return c;
         }},
        {"mesh", 0.25f, [](GameObject* g) -> Collider* {
             auto* c = g->AddComponent<MeshCollider>();
             // The three loops give the eight corners of a box, 0.25 high above and below the
             // origin.
             for (float x : {-0.3f, 0.3f})
                 for (float y : {-0.25f, 0.25f})
                     for (float z : {-0.3f, 0.3f}) c->points.push_back({x, y, z});
             return c;
         }},
    };
    std::vector<GameObject*> items;
    float x = -6;
    for (const auto& c : cases) {
        auto* go = GameObject::Create(c.name);
        // Adds 3 before each use, so the six objects stand at x = -3, 0, 3 and on to 12: over the
        // floor and too far apart to touch.
        go->transform()->localPosition = {x += 3, 2, 0};
        go->AddComponent<Rigidbody>();
        c.add(go);
        items.push_back(go);
    }
    eng.StepSeconds(3.0);
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_NEAR(items[i]->transform()->position().y, cases[i].rest, 0.03f) << cases[i].name;
}

TEST(PhysicsComponents, UnusableColliderIsLeftOutWithAMessage) {
    Engine eng;
    Log::SetEchoToStderr(false);
    std::vector<std::string> lines;
    int token = Log::AddListener([&](LogLevel, const std::string& m) { lines.push_back(m); });
    auto* go = GameObject::Create("flat");
    // All four points lie in the plane z = 0, so they enclose no volume.
    go->AddComponent<MeshCollider>()->points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    eng.StepFrames(3);
    // Taken off before the checks, because a failed ASSERT returns at once and the listener refers
    // to a local list.
    Log::RemoveListener(token);
    Log::SetEchoToStderr(true);
    EXPECT_FALSE(HitAlongZ({0.5f, 0.5f, -20}));
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("MeshCollider on 'flat'"), std::string::npos) << lines.back();
    // Three frames ran, so a message in each of them would give at least three lines.
    EXPECT_LE(lines.size(), 2u) << "reported once, not every frame";
}

TEST(PhysicsComponents, TapsReachTheNearestObjectUnderTheMainCamera) {
    Engine eng;
    MakeCamera();
    auto* front = MakeItem("front", {0, 0, 0});
    auto* back = MakeItem("back", {0, 0, 3});
    // There is no floor here; kinematic bodies stay in the line of sight.
    for (auto* go : {front, back}) go->GetComponent<Rigidbody>()->isKinematic = true;
    eng.Step();

    EXPECT_EQ(Physics::ObjectAtScreenPoint({540, 960}), front);
    // The tap is delivered by the next step, not by this call.
    Input::Tap({540, 960});
    eng.Step();
    EXPECT_EQ(front->GetComponent<Tappable>()->taps, 1);
    EXPECT_EQ(back->GetComponent<Tappable>()->taps, 0);

    // With the front item's shape off the tap goes through to the one behind.
    front->GetComponent<BoxCollider>()->SetEnabled(false);
    Input::Tap({540, 960});
    eng.Step();
    EXPECT_EQ(front->GetComponent<Tappable>()->taps, 1);
    EXPECT_EQ(back->GetComponent<Tappable>()->taps, 1);

    // Nothing there, or no main camera: no object.
    EXPECT_EQ(Physics::ObjectAtScreenPoint({10, 10}), nullptr);
    // The main camera is found by its tag, so changing the tag leaves none although the camera
    // object still exists.
    Camera::main()->gameObject()->tag = "Untagged";
    EXPECT_EQ(Physics::ObjectAtScreenPoint({540, 960}), nullptr);
}
