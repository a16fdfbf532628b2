#pragma once
// A named object in a scene: a Transform, an active flag, a tag and components.
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;

class GameObject : public Object {
public:
    // Creates an object in the scene being built or the active scene (or in the parent's scene).
    static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);
    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    Transform* transform() { return &transform_; }
    const Transform* transform() const { return &transform_; }
    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void SetActive(bool on);
    Scene* scene() const { return scene_; }
    bool CompareTag(const std::string& t) const { return tag == t; }
    bool IsDestroyRequested() const { return destroyRequested_; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c), &CloneAs<T>, FrameHooksOf<T>());
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : comps_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyRequested_) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : comps_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyRequested_) out.push_back(t);
        return out;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto* ch : transform_.children())
            if (auto* t = ch->gameObject()->template GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->parent())
            if (auto* c = t->gameObject()->template GetComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return comps_; }

    // First active object with that name / tag, in creation order.
    static GameObject* Find(const std::string& name);
    static GameObject* FindWithTag(const std::string& tag);

    using Cloner = std::unique_ptr<Component> (*)(const Component&);

private:
    friend class Engine;
    friend class Transform;
    friend GameObject* Instantiate(GameObject*, Transform*);
    explicit GameObject(std::string n) : name(std::move(n)) {}

    template <class T>
    static std::unique_ptr<Component> CloneAs(const Component& c) {
        if constexpr (std::is_copy_constructible_v<T>) return std::make_unique<T>(static_cast<const T&>(c));
        else return nullptr;
    }
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (auto* c : GetComponents<T>()) out.push_back(c);
        for (auto* ch : transform_.children()) ch->gameObject()->template CollectInChildren<T>(out, includeInactive);
    }
    void Attach(std::unique_ptr<Component> c, Cloner cloner, unsigned char hooks);

    Transform transform_{this};
    bool active_ = true;
    bool destroyRequested_ = false;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<Component>> comps_;
    std::vector<Cloner> cloners_;
    size_t engineIndex_ = 0;  // its place in the engine's list, kept by the engine
};

template <class T>
T* Component::GetComponent() const {
    return go_ ? go_->GetComponent<T>() : nullptr;
}

// Destruction takes effect at the end of the frame.
void Destroy(GameObject* go);
void Destroy(Component* c);
// A deep copy of `original` and its children with copies of their components (fields copied as
// they are); Awake of the copies runs once the whole copy exists.
GameObject* Instantiate(GameObject* original, Transform* parent = nullptr);
GameObject* Instantiate(GameObject* original, Vector3 position, Quaternion rotation, Transform* parent = nullptr);
// Keeps a root object (and its children) alive across scene loads.
void DontDestroyOnLoad(GameObject* go);

}  // namespace engine
