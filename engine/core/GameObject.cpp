/*
 * Creates, activates, finds, copies and ends game objects, while the Engine singleton owns them
 * and drives their lifecycle. Create hands the new object to the engine and returns a raw pointer;
 * Attach stores a component next to the function that can clone it. Instantiate walks a source
 * tree and feeds the results of those cloners back through Create and Attach. Destroy merely
 * passes a request on to the engine.
 */
#include "engine/core/GameObject.h"

#include <functional>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

GameObject* GameObject::Create(std::string name, Transform* parent) {
    auto& eng = Engine::Get();
    std::unique_ptr<GameObject> go(new GameObject(std::move(name)));
    GameObject* raw = go.get();
    raw->scene_ = eng.SceneForNewObjects();
    eng.Register(raw, std::move(go));
    if (parent) raw->transform_.SetParent(parent, false);
    // Refreshing after SetParent lets activeInHierarchy() take the new ancestors into account.
    eng.RefreshLifecycle(raw);
    return raw;
}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
    // The walk starts at the object itself, so one inactive ancestor switches off a whole subtree
    // while the flags below it keep their values.
    for (const Transform* t = &transform_; t; t = t->parent())
        if (!t->gameObject()->active_) return false;
    return true;
}

void GameObject::SetActive(bool on) {
    if (active_ == on) return;
    active_ = on;
    Engine::Get().RefreshLifecycle(this);
}

// comps_ and cloners_ grow together: cloners_[i] copies comps_[i], and Instantiate relies on the
// matching index. c must not be null.
void GameObject::Attach(std::unique_ptr<Component> c, Cloner cloner, unsigned char hooks) {
    Component* raw = c.get();
    raw->go_ = this;
    raw->hooks_ = hooks;
    comps_.push_back(std::move(c));
    cloners_.push_back(cloner);
    auto& eng = Engine::Get();
    eng.RegisterComponent(raw);
    eng.RefreshLifecycle(this);
}

GameObject* GameObject::Find(const std::string& name) {
    // Empty slots are skipped, and so are objects that are still alive but already asked to be
    // destroyed. The parent walk comes last because it costs the most.
    for (auto& o : Engine::Get().objects())
        if (o && o->IsAlive() && !o->destroyRequested_ && o->name == name && o->activeInHierarchy()) return o.get();
    return nullptr;
}

GameObject* GameObject::FindWithTag(const std::string& tag) {
    for (auto& o : Engine::Get().objects())
        if (o && o->IsAlive() && !o->destroyRequested_ && o->tag == tag && o->activeInHierarchy()) return o.get();
    return nullptr;
}

void Destroy(GameObject* go) {
    if (go) Engine::Get().RequestDestroy(go);
}
void Destroy(Component* c) {
    if (c) Engine::Get().RequestDestroy(c);
}

namespace {
GameObject* CloneTree(GameObject* src, Transform* parent) {
    GameObject* dst = GameObject::Create(src->name, parent);
    dst->tag = src->tag;
    dst->layer = src->layer;
    // Copies the object's own flag, not its state in the hierarchy: an active child of an inactive
    // parent stays marked active.
    dst->SetActive(src->activeSelf());
    Transform* dt = dst->transform();
    const Transform* st = src->transform();
    dt->localPosition = st->localPosition;
    dt->localRotation = st->localRotation;
    dt->localScale = st->localScale;
    return dst;
}
}  // namespace

GameObject* Instantiate(GameObject* original, Transform* parent) {
    if (!original) {
        Log::Error("Instantiate: the object to copy is absent");
        return nullptr;
    }
    BuildScope scope;
    std::function<GameObject*(GameObject*, Transform*)> copy = [&](GameObject* src, Transform* par) {
        GameObject* dst = CloneTree(src, par);
        for (size_t i = 0; i < src->comps_.size(); ++i) {
            Component* c = src->comps_[i].get();
            if (c->IsDestroyRequested()) continue;
            auto clone = src->cloners_[i](*c);
            // A cloner returns null for a type without a copy constructor; the copy then goes on
            // without that component.
            if (!clone) {
                Log::Error("Instantiate: component " + c->TypeName() + " of " + src->name + " cannot be copied");
                continue;
            }
            // Passing the cloner and hooks along lets the copy be instantiated in turn.
            dst->Attach(std::move(clone), src->cloners_[i], c->hooks_);
        }
        for (auto* ch : src->transform()->children()) copy(ch->gameObject(), dst->transform());
        return dst;
    };
    return copy(original, parent);
}

GameObject* Instantiate(GameObject* original, Vector3 position, Quaternion rotation, Transform* parent) {
    GameObject* go = nullptr;
    {
        // Encloses the scope inside the copying overload, so the pose is set before building ends.
        // It replaces the position and rotation taken from the original.
        BuildScope scope;
        go = Instantiate(original, parent);
        if (go) {
            go->transform()->SetPosition(position);
            go->transform()->SetRotation(rotation);
        }
    }
    return go;
}

void DontDestroyOnLoad(GameObject* go) {
    if (go) Engine::Get().MakePersistent(go);
}

}  // namespace engine
