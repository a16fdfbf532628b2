/*
 * Checks rotations and the placement of objects in a tree, with results worked out by hand. The
 * expected vectors take x as right, y as up and z as forward. Tests that build objects create an
 * Engine first.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"

using namespace engine;

namespace {
// Compares each axis by itself, since rotations leave small rounding errors that an exact
// comparison would reject.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

// Euler angles apply z first, then x, then y.
TEST(TransformTest, EulerOrderIsZThenXThenY) {
    Quaternion q = Quaternion::Euler(90, 90, 0);
    // z: none; x 90: forward (0,0,1) -> (0,-1,0); y 90 leaves it.
    ExpectNear(q * Vector3{0, 0, 1}, {0, -1, 0});
    Quaternion r = Quaternion::Euler(0, 90, 90);
    // z 90: right -> up; y 90 leaves up.
    ExpectNear(r * Vector3{1, 0, 0}, {0, 1, 0});
    Quaternion s = Quaternion::Euler(90, 0, 90);
    // z 90: right -> up; x 90: up -> forward.
    ExpectNear(s * Vector3{1, 0, 0}, {0, 0, 1});
}

TEST(TransformTest, EulerAnglesRoundTrip) {
    for (Vector3 e : {Vector3{-110, 0, -180}, Vector3{10, 20, 30}, Vector3{179, 5, 90}, Vector3{0, 0, 0}}) {
        Quaternion q = Quaternion::Euler(e);
        Quaternion back = Quaternion::Euler(q.EulerAngles());
        // Compares rotations instead of angles, as different angles can mean the same turn: (-110,
        // 0, -180) equals (-70, 180, 0).
        EXPECT_LT(Quaternion::Angle(q, back), 0.05f) << e;
    }
}

TEST(TransformTest, WorldAndLocalThroughAParent) {
    Engine eng;
    auto* parent = GameObject::Create("p");
    parent->transform()->localPosition = {1, 0, 0};
    parent->transform()->localRotation = Quaternion::Euler(0, 90, 0);
    parent->transform()->localScale = {2, 2, 2};
    auto* child = GameObject::Create("c", parent->transform());
    child->transform()->localPosition = {0, 0, 1};
    // y 90 turns forward into right; scale 2.
    ExpectNear(child->transform()->position(), {3, 0, 0});
    // Less the parent's position this is (0,4,0); the turn about y leaves it alone, and the scale
    // of 2 halves it to (0,2,0).
    child->transform()->SetPosition({1, 4, 0});
    ExpectNear(child->transform()->localPosition, {0, 2, 0});
    // Undoes the parent in reverse: (3,0,0) less (1,0,0) is (2,0,0), turned back it is (0,0,2),
    // and halved it is (0,0,1).
    ExpectNear(parent->transform()->InverseTransformPoint({3, 0, 0}), {0, 0, 1});
    // Re-parenting keeps the world placement.
    child->transform()->SetParent(nullptr);
    ExpectNear(child->transform()->position(), {1, 4, 0});
    // Without a parent, the child's own scale must now hold the factor 2 it used to inherit.
    ExpectNear(child->transform()->lossyScale(), {2, 2, 2});
}

TEST(TransformTest, FindBySlashPathAndSiblingOrder) {
    Engine eng;
    auto* root = GameObject::Create("root");
    auto* a = GameObject::Create("a", root->transform());
    GameObject::Create("b", root->transform());
    auto* deep = GameObject::Create("deep", a->transform());
    // The path starts at the children, so root's own name is not part of it.
    EXPECT_EQ(root->transform()->Find("a/deep"), deep->transform());
    EXPECT_EQ(root->transform()->Find("a/none"), nullptr);
    a->transform()->SetAsLastSibling();
    EXPECT_EQ(root->transform()->GetChild(1), a->transform());
}
