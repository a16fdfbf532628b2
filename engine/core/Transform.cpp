/*
 * Converts between local and world space by recursing through the parent chain, and edits the
 * hierarchy. Only local values are stored, so a world setter must convert through the current
 * parent. Each link is kept on both sides, parent_ and the parent's children_, and the two must
 * change together.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <sstream>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace engine {

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_ || parent == this) return;
    if (parent && parent->IsChildOf(this)) return;  // would make a cycle
    // World values are read before relinking, as afterwards they would be computed through the new
    // parent.
    Vector3 wp = position();
    Quaternion wr = rotation();
    Vector3 ws = lossyScale();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        Vector3 ps = parent_ ? parent_->lossyScale() : Vector3{1, 1, 1};
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        // A world scale of 6 under a parent scaled by 2 becomes a local scale of 3. On an axis
        // where the parent's scale is 0, the world scale is kept as the local one.
        localScale = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
    }
    // Only a new parent changes the scene; an object that becomes a root keeps the one it had.
    if (parent_ && go_) go_->scene_ = parent_->gameObject()->scene();
    if (go_) Engine::Get().RefreshLifecycle(go_);
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& sib = parent_->children_;
    return int(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    // Clamped after the removal: with three siblings two remain, so index 5 becomes 2, the end.
    // SetAsLastSibling relies on this.
    index = std::clamp(index, 0, int(sib.size()));
    sib.insert(sib.begin() + index, this);
}
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }

Transform* Transform::Find(const std::string& path) const {
    const Transform* cur = this;
    std::stringstream ss(path);
    std::string part;
    while (std::getline(ss, part, '/')) {
        const Transform* next = nullptr;
        // The first child with the name wins at each level, with no return to a later namesake if
        // the rest of the path fails. An empty path gives this transform itself.
        for (auto* c : cur->children_)
            if (c->gameObject()->name == part) { next = c; break; }
        if (!next) return nullptr;
        cur = next;
    }
    return const_cast<Transform*>(cur);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    // Scale, then rotation, then translation: unrotated at (1, 0, 0) with scale 2, the point (3,
    // 0, 0) becomes (7, 0, 0).
    Vector3 p = localPosition + localRotation * Vector3::Scale(localScale, local);
    return parent_ ? parent_->TransformPoint(p) : p;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    // Undoes the outermost parent first, then this transform's steps in reverse order. An axis
    // with zero scale cannot be inverted and yields 0.
    Vector3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
    Vector3 q = localRotation.Inverse() * (p - localPosition);
    auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    return {div(q.x, localScale.x), div(q.y, localScale.y), div(q.z, localScale.z)};
}

Vector3 Transform::position() const { return parent_ ? parent_->TransformPoint(localPosition) : localPosition; }
void Transform::SetPosition(Vector3 world) { localPosition = parent_ ? parent_->InverseTransformPoint(world) : world; }
Quaternion Transform::rotation() const { return parent_ ? parent_->rotation() * localRotation : localRotation; }
void Transform::SetRotation(Quaternion world) {
    // Normalized so that rounding in the product does not build up in the stored rotation.
    localRotation = parent_ ? (parent_->rotation().Inverse() * world).Normalized() : world;
}
Vector3 Transform::lossyScale() const {
    return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale) : localScale;
}
bool Transform::IsChildOf(const Transform* other) const {
    // Starts at this transform, so it counts as a child of itself.
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

}  // namespace engine
