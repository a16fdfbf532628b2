/*
 * Keeps local values as the only stored state and derives world values on each call, so moving a
 * parent moves its whole subtree without touching the children. World setters translate back into
 * local values under the current parent.
 */
#pragma once
// Position, rotation and scale of a GameObject relative to its parent, and the hierarchy.
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class GameObject;

class Transform {
public:
    explicit Transform(GameObject* go) : go_(go) {}
    // Parent and children point at this address, so a copy would not be part of the hierarchy it
    // names.
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject* gameObject() const { return go_; }

    Vector3 localPosition{};
    Quaternion localRotation{};
    Vector3 localScale{1, 1, 1};

    Transform* parent() const { return parent_; }
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return int(children_.size()); }
    Transform* GetChild(int i) const { return (i >= 0 && i < childCount()) ? children_[size_t(i)] : nullptr; }
    // This is the live list: reparenting or reordering a child while iterating changes it
    // underfoot.
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    // Child by name, or a slash-separated path of names ("Panel/Button").
    Transform* Find(const std::string& path) const;
    Transform* root();

    Vector3 position() const;
    void SetPosition(Vector3 world);
    Quaternion rotation() const;
    void SetRotation(Quaternion world);
    Vector3 lossyScale() const;
    // Worked out from the quaternion, so the angles read back may differ from those set while
    // meaning the same rotation.
    Vector3 localEulerAngles() const { return localRotation.EulerAngles(); }
    void SetLocalEulerAngles(Vector3 e) { localRotation = Quaternion::Euler(e); }
    Vector3 eulerAngles() const { return rotation().EulerAngles(); }
    void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
    // The order is free, since each setter depends on the parent and not on the other value.
    void SetPositionAndRotation(Vector3 p, Quaternion r) { SetPosition(p); SetRotation(r); }

    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    // Rotation only: position and scale do not affect a direction, unlike TransformPoint.
    Vector3 TransformDirection(Vector3 dir) const { return rotation() * dir; }
    Vector3 forward() const { return rotation() * Vector3{0, 0, 1}; }
    Vector3 up() const { return rotation() * Vector3{0, 1, 0}; }
    Vector3 right() const { return rotation() * Vector3{1, 0, 0}; }
    bool IsChildOf(const Transform* other) const;

private:
    friend class GameObject;
    friend class Engine;
    GameObject* go_;
    // Null for a root.
    Transform* parent_ = nullptr;
    // Held in sibling order and not owned: destroying a transform does not delete these.
    std::vector<Transform*> children_;
};

}  // namespace engine
