#pragma once
// Closest points of two convex shapes, for the pair tests of PhysicsWorld. Internal to
// engine/physics: it works on Bullet's shapes.

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>

#include <vector>

namespace engine {

// A convex hull whose corners are also kept as rows of x, y and z, so the support search (which
// the closest-point search spends most of its time in) compares four corners at a time. It picks
// the same corner as Bullet's hull does, so everything else built on it stays as it was.
class FastHull : public btConvexHullShape {
public:
    FastHull();
    // Keeps only the hull's corners; call once the points are in.
    void Optimize();

    // Index of the corner farthest along d, the first of equals.
    int SupportIndex(const btVector3& d) const;
    btVector3 Corner(int i) const { return {xs_[size_t(i)], ys_[size_t(i)], zs_[size_t(i)]}; }
    // The rows describe the hull as it is: no scaling, no points added behind its back.
    bool Fast() const { return count_ == getNumPoints() && count_ > 0; }

    btVector3 localGetSupportingVertexWithoutMargin(const btVector3& d) const override;
    void setLocalScaling(const btVector3& scaling) override;

    // Marks a FastHull among shapes of the hull type (the shape's user index).
    static constexpr int TAG = 0x46484c;
    static const FastHull* Of(const btCollisionShape* s) {
        return s->getShapeType() == CONVEX_HULL_SHAPE_PROXYTYPE && s->getUserIndex() == TAG
                   ? static_cast<const FastHull*>(s)
                   : nullptr;
    }

private:
    void Refresh();
    int count_ = 0;
    // Padded to a multiple of four with copies of the first corner.
    std::vector<float> xs_, ys_, zs_;
};

// What a pair's search ended with, to start the next one from: a pair that barely moved is done
// within one round. Corners are kept for hulls and balls; other shapes start from the direction.
struct CoreStart {
    btVector3 dir{0, 0, 0};  // in a's frame, from b's core towards a's; zero: none yet
    unsigned char count = 0;  // corners kept
    unsigned char onA[4] = {}, onB[4] = {};
    void Clear() { dir.setZero(), count = 0; }
};

// Closest points of the cores (the shapes less their margins) of a and b, searched from `start`,
// which it updates on success. False when the cores overlap, touch or the search does not settle:
// the caller then needs a full test.
bool CoreDistance(const btConvexShape* a, const btTransform& ta, const btConvexShape* b, const btTransform& tb,
                  CoreStart& start, btVector3& onA, btVector3& onB);

// How far apart the plane with unit normal n (from a towards b) holds the two shapes, margins
// included; negative when it does not separate them.
btScalar PlaneGap(const btConvexShape* a, const btTransform& ta, const btConvexShape* b, const btTransform& tb,
                  const btVector3& n);

}  // namespace engine
