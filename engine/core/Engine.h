#pragma once
// The engine: owns objects, scenes, routines, tweens, input and the frame loop.
// One frame, in order: pending scene load -> input -> physics -> Start/Update (creation order) ->
// due routines (start order) -> tweens -> LateUpdate -> deferred destruction -> render.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/Tween.h"

namespace engine {

// A module that joins the frame loop (physics, audio, renderer). Created on first use through
// Engine::GetSystem<T>() and called in the order the systems were created.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void OnPhysics(float dt) {}
    virtual void OnFrameEnd() {}   // after deferred destruction, before render
    virtual void OnRender() {}
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Get();
    static Engine* Current() { return current_; }

    // Headless runs use a fixed frame length so that a run is repeatable.
    static constexpr float DEFAULT_FRAME = 1.0f / 60.0f;
    void Step(float dt = DEFAULT_FRAME) { Step(dt, dt); }
    void Step(float gameDt, float realDt);
    void StepFrames(int n, float dt = DEFAULT_FRAME);
    // Steps until `seconds` of game time have passed (at least one frame).
    void StepSeconds(double seconds, float dt = DEFAULT_FRAME);

    // A clean exit: OnApplicationQuit of every component, then the shutdown hooks in the order
    // they were added (storage flushes the preferences there).
    void Shutdown();
    // Process-wide: modules above the core add what a clean exit must do.
    static void AddShutdownHook(std::function<void()> hook);
    void SetFocus(bool focused);

    // While a build scope is open, Awake/OnEnable of new objects wait until it closes, so the
    // builder can set fields and references first.
    void BeginBuild() { ++buildDepth_; }
    void EndBuild();
    bool IsBuilding() const { return buildDepth_ > 0; }

    RoutineScheduler& routines() { return routines_; }
    TweenSystem& tweens() { return tweens_; }
    InputSystem& input() { return input_; }

    template <class T>
    T& GetSystem() {
        auto key = std::type_index(typeid(T));
        auto it = systemIndex_.find(key);
        if (it != systemIndex_.end()) return static_cast<T&>(*systems_[it->second]);
        systems_.push_back(std::make_unique<T>());
        systemIndex_[key] = systems_.size() - 1;
        return static_cast<T&>(*systems_.back());
    }
    template <class T>
    T* FindSystem() {
        auto it = systemIndex_.find(std::type_index(typeid(T)));
        return it == systemIndex_.end() ? nullptr : static_cast<T*>(systems_[it->second].get());
    }

    // Live components in creation order (nullptr holes are skipped).
    const std::vector<Component*>& components() const { return components_; }
    // The live cameras among them, in the same order: looked up on every pick and outline check.
    const std::vector<Component*>& cameras() const { return cameras_; }
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    // The live components of type T or a type derived from it, in creation order. Kept up to date
    // from the first call on, so lookups by type do not look through every component. A caller
    // walking the list makes no components meanwhile.
    template <class T>
    const std::vector<Component*>& ComponentsOfType() {
        auto it = typeListIndex_.find(std::type_index(typeid(T)));
        if (it != typeListIndex_.end()) return typeLists_[it->second].list;
        return NewTypeList(std::type_index(typeid(T)), [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; });
    }
    size_t ObjectCount() const;

    // Scenes.
    void RegisterScene(const std::string& name, SceneManager::Builder b) { builders_[name] = std::move(b); }
    bool HasScene(const std::string& name) const { return builders_.count(name) > 0; }
    void LoadScene(const std::string& name) { pendingScene_ = name; hasPending_ = true; }
    // Loads at once (the start of a program, tests).
    void LoadSceneNow(const std::string& name);
    Scene* activeScene() { return active_; }
    Scene* dontDestroyScene() { return &ddol_; }
    bool IsLoadPending() const { return hasPending_; }
    const std::string& pendingScene() const { return pendingScene_; }

    // Internal, used by GameObject/Component.
    void Register(GameObject* go, std::unique_ptr<GameObject> owned);
    void RegisterComponent(Component* c);
    void RequestDestroy(GameObject* go);
    void RequestDestroy(Component* c);
    void RefreshLifecycle(GameObject* go);
    Scene* SceneForNewObjects() { return active_; }
    void MakePersistent(GameObject* go);

private:
    void ApplyPendingSceneLoad();
    void RunStartsAndUpdates();
    void QueueStart(Component* c);
    void Unqueue(Component* c);
    using TypeTest = bool (*)(const Component*);
    const std::vector<Component*>& NewTypeList(std::type_index type, TypeTest test);
    const std::vector<uint32_t>& TypeListsOf(const Component* c);
    void RunLateUpdates();
    void ProcessDestroys();
    void DestroyNow(GameObject* go);
    void DestroyComponentNow(Component* c);
    void Compact();
    void Refresh(GameObject* go);
    void CallSafely(Component* c, void (Component::*hook)(), const char* what);

    static Engine* current_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> components_;
    std::vector<Component*> cameras_;
    // Components whose class has an Update / LateUpdate, in creation order, with holes like
    // components_; and those waiting for their Start.
    std::vector<Component*> updaters_, lateUpdaters_;
    size_t updateHoles_ = 0, lateHoles_ = 0;
    std::vector<Component*> pendingStart_, startHeap_;
    bool startScan_ = false;
    unsigned long long startCursor_ = 0, nextSerial_ = 1;
    // Lists by looked-up type, and for each class of component met, the lists it belongs to (up to
    // `checked` lists have been tested).
    struct TypeList {
        TypeTest test;
        std::vector<Component*> list;
    };
    std::deque<TypeList> typeLists_;  // a deque: a new list leaves the others where they are
    std::unordered_map<std::type_index, size_t> typeListIndex_;
    struct ClassLists {
        std::vector<uint32_t> lists;
        size_t checked = 0;
    };
    std::unordered_map<std::type_index, ClassLists> classLists_;
    std::vector<Ref<GameObject>> pendingDestroy_;
    std::vector<Ref<Component>> pendingDestroyComponents_;
    std::vector<Ref<GameObject>> pendingRefresh_;
    bool needsCompact_ = false;
    // Destruction is O(1) per object or component: each knows its place in the lists above, a
    // destroyed one leaves a hole, and the lists close their holes once half of them is holes.
    size_t componentHoles_ = 0, objectHoles_ = 0;
    std::vector<GameObject*> dead_;             // destroyed since the last compaction
    std::vector<Ref<GameObject>> trimmed_;      // live objects that lost a component
    int buildDepth_ = 0;
    RoutineScheduler routines_;
    TweenSystem tweens_;
    InputSystem input_;
    std::vector<std::unique_ptr<EngineSystem>> systems_;
    std::map<std::type_index, size_t> systemIndex_;
    std::map<std::string, SceneManager::Builder> builders_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    Scene* active_ = nullptr;
    Scene ddol_;
    int nextSceneHandle_ = 1;
    std::string pendingScene_;
    bool hasPending_ = false;
};

// RAII build scope: objects made inside get Awake/OnEnable when the scope closes.
class BuildScope {
public:
    BuildScope() { Engine::Get().BeginBuild(); }
    ~BuildScope() { Engine::Get().EndBuild(); }
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;
};

// The live component of a type across the loaded scenes (active objects only unless asked).
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
    for (Component* c : Engine::Get().ComponentsOfType<T>()) {
        if (c->IsAlive() && c->gameObject() && !c->gameObject()->IsDestroyRequested() &&
            (includeInactive || c->gameObject()->activeInHierarchy()))
            return dynamic_cast<T*>(c);
    }
    return nullptr;
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    for (Component* c : Engine::Get().ComponentsOfType<T>())
        if (c->IsAlive() && c->gameObject() && (includeInactive || c->gameObject()->activeInHierarchy()))
            out.push_back(dynamic_cast<T*>(c));
    return out;
}

}  // namespace engine
