/*
 * Drives the frame loop and the life of objects and components: Step advances the clock, loads a
 * waiting scene, runs the hooks and then carries out the destruction requested meanwhile. Hooks
 * may create or destroy things while the lists are being walked, so the loops go by index, a
 * destroyed component leaves a null slot, and Compact frees memory and closes the gaps once the
 * walks are over. The flags on each component record which hooks it has already had, and the
 * various queues depend on them.
 */
#include "engine/core/Engine.h"

#include <algorithm>

#include "engine/core/Camera.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
// A function-local static is built on first use, so a hook can be added before any engine exists.
// The list belongs to the process and outlives each engine.
std::vector<std::function<void()>>& ShutdownHooks() {
    static std::vector<std::function<void()>> hooks;
    return hooks;
}
}  // namespace

Engine* Engine::current_ = nullptr;

Engine::Engine() {
    if (current_) Log::Warning("A second engine was created; the newest one is now current");
    current_ = this;
    Time::Reset();
    ddol_.name = "DontDestroyOnLoad";
    ddol_.handle = -1;
    ddol_.isLoaded = true;
    // An untitled scene so that objects made before any load have a home.
    auto s = std::make_unique<Scene>();
    s->name = "";
    s->handle = nextSceneHandle_++;
    s->isLoaded = true;
    active_ = s.get();
    scenes_.push_back(std::move(s));
}

Engine::~Engine() {
    // Everything goes, persistent objects included, with their OnDisable/OnDestroy.
    for (auto& o : objects_)
        if (o && o->IsAlive() && !o->transform()->parent()) DestroyNow(o.get());
    Compact();
    routines_.Clear();
    tweens_.Clear();
    systems_.clear();
    objects_.clear();
    // A newer engine may have become current in the meantime and must stay so.
    if (current_ == this) current_ = nullptr;
    Time::Reset();
}

Engine& Engine::Get() {
    if (!current_) throw std::logic_error("no engine exists");
    return *current_;
}

size_t Engine::ObjectCount() const {
    return size_t(std::count_if(objects_.begin(), objects_.end(), [](auto& o) { return o && o->IsAlive(); }));
}

void Engine::Register(GameObject* go, std::unique_ptr<GameObject> owned) {
    // Taken before the push, so it is the index of the slot about to be filled. Compact relies on
    // it to find the object without a search.
    go->engineIndex_ = objects_.size();
    objects_.push_back(std::move(owned));
}

// Needs a fully constructed component with hooks_ already set: the casts read its final class and
// hooks_ decides which update lists it joins. Appending keeps the lists in creation order.
void Engine::RegisterComponent(Component* c) {
    c->engineIndex_ = components_.size();
    c->serial_ = nextSerial_++;
    components_.push_back(c);
    if (dynamic_cast<Camera*>(c)) cameras_.push_back(c);
    if (c->hooks_ & HOOK_UPDATE) {
        c->updateIndex_ = updaters_.size();
        updaters_.push_back(c);
    }
    if (c->hooks_ & HOOK_LATE_UPDATE) {
        c->lateIndex_ = lateUpdaters_.size();
        lateUpdaters_.push_back(c);
    }
    if (!typeLists_.empty())
        for (uint32_t l : TypeListsOf(c)) typeLists_[l].list.push_back(c);
}

// Catches up on the lists added since this class was last seen. With three lists and checked at 1,
// it tests lists 1 and 2 and leaves checked at 3, so later calls for the class test nothing.
const std::vector<uint32_t>& Engine::TypeListsOf(const Component* c) {
    ClassLists& cl = classLists_[std::type_index(typeid(*c))];
    // Every object of one class answers a type test alike: each class is tested once per list.
    for (; cl.checked < typeLists_.size(); ++cl.checked)
        if (typeLists_[cl.checked].test(c)) cl.lists.push_back(uint32_t(cl.checked));
    return cl.lists;
}

const std::vector<Component*>& Engine::NewTypeList(std::type_index type, TypeTest test) {
    const uint32_t index = uint32_t(typeLists_.size());
    // The list must exist before the scan below, since TypeListsOf tests only lists already in
    // typeLists_.
    typeLists_.push_back({test, {}});
    typeListIndex_.emplace(type, index);
    for (Component* c : components_) {
        if (!c) continue;
        const auto& lists = TypeListsOf(c);
        // Indexes are added in rising order and this list is the newest, so a match can only be
        // the last entry.
        if (!lists.empty() && lists.back() == index) typeLists_[index].list.push_back(c);
    }
    return typeLists_[index].list;
}

void Engine::QueueStart(Component* c) {
    if (c->startQueued_ || c->started_) return;
    c->startQueued_ = true;
    // While Starts run, one that comes later in creation order than the one running still starts
    // this frame; an earlier one waits for the next.
    auto later = [](const Component* a, const Component* b) { return a->serial_ > b->serial_; };
    // With the cursor at 7, a component with serial 9 joins the running heap, while one with
    // serial 5 goes to pendingStart_ for the next frame.
    if (startScan_ && c->serial_ > startCursor_) {
        startHeap_.push_back(c);
        std::push_heap(startHeap_.begin(), startHeap_.end(), later);
    } else {
        pendingStart_.push_back(c);
    }
}

void Engine::Unqueue(Component* c) {
    if (!c->startQueued_) return;
    c->startQueued_ = false;
    std::erase(pendingStart_, c);
    // Removing from the middle breaks the heap order, so the heap is rebuilt if anything was
    // removed.
    if (std::erase(startHeap_, c))
        std::make_heap(startHeap_.begin(), startHeap_.end(), [](const Component* a, const Component* b) { return a->serial_ > b->serial_; });
}

// Calls the hook through the virtual table, so the override runs. A std::exception is logged and
// the frame goes on with the next component; anything else thrown passes through.
void Engine::CallSafely(Component* c, void (Component::*hook)(), const char* what) {
    try {
        (c->*hook)();
    } catch (const std::exception& e) {
        Log::Error(std::string(what) + " of " + c->TypeName() + " on '" + (c->gameObject() ? c->gameObject()->name : "?") +
                   "' failed: " + e.what());
    }
}

void Engine::RefreshLifecycle(GameObject* go) {
    if (buildDepth_ > 0) {
        // An object may be queued more than once; this is harmless, as Refresh calls a hook only
        // when a flag has to change.
        pendingRefresh_.push_back(Ref<GameObject>(go));
        return;
    }
    Refresh(go);
}

// Brings each component's awoken_ and on_ flags into line with the state of its object, calling
// the matching hook at each change, then does the same for the children. Parents therefore wake
// before their children.
void Engine::Refresh(GameObject* go) {
    if (!go || !go->IsAlive()) return;
    const bool active = go->activeInHierarchy();
    // Index loop: a hook may add components to this object.
    for (size_t i = 0; i < go->comps_.size(); ++i) {
        Component* c = go->comps_[i].get();
        if (c->destroyed_) continue;
        if (active && !c->awoken_) {
            // Set before the call, so that a nested Refresh started by the hook does not run Awake
            // again.
            c->awoken_ = true;
            CallSafely(c, &Component::Awake, "Awake");
            if (!go->IsAlive() || go->comps_.size() <= i) return;
            // Awake may have changed comps_, so the component is fetched again.
            c = go->comps_[i].get();
        }
        // Worked out after Awake, which may have disabled the component.
        bool want = active && c->enabled_ && !c->destroyed_ && c->awoken_;
        if (want && !c->on_) {
            c->on_ = true;
            QueueStart(c);
            CallSafely(c, &Component::OnEnable, "OnEnable");
        } else if (!want && c->on_) {
            c->on_ = false;
            CallSafely(c, &Component::OnDisable, "OnDisable");
        }
        // Routines stop when the object goes inactive (not when only the component is disabled).
        if (!active) routines_.StopAll(c);
    }
    // A copy, so hooks that add or move children do not disturb this loop.
    auto children = go->transform()->children();
    for (auto* ch : children) Refresh(ch->gameObject());
}

void Engine::EndBuild() {
    if (buildDepth_ <= 0) return;
    // Scopes nest: only closing the outermost one releases the waiting objects.
    if (--buildDepth_ > 0) return;
    // Awake/OnEnable in creation order of the objects built.
    auto pending = std::move(pendingRefresh_);
    pendingRefresh_.clear();
    for (auto& r : pending)
        if (r) Refresh(r.raw());
}

// Only flags and queues the object; it stays alive until ProcessDestroys, and a repeated request
// does nothing.
void Engine::RequestDestroy(GameObject* go) {
    if (!go->IsAlive() || go->destroyRequested_) return;
    go->destroyRequested_ = true;
    pendingDestroy_.push_back(Ref<GameObject>(go));
}

void Engine::RequestDestroy(Component* c) {
    if (!c->IsAlive() || c->destroyRequested_) return;
    c->destroyRequested_ = true;
    pendingDestroyComponents_.push_back(Ref<Component>(c));
}

// Delivers the closing hooks, then takes the component out of the engine's lists. Its memory stays
// until Compact, so pointers held further up the call stack still point at an object.
void Engine::DestroyComponentNow(Component* c) {
    if (c->destroyed_) return;
    if (c->on_) {
        c->on_ = false;
        CallSafely(c, &Component::OnDisable, "OnDisable");
    }
    routines_.StopAll(c);
    // A component that never had Awake gets no OnDestroy either.
    if (c->awoken_) CallSafely(c, &Component::OnDestroy, "OnDestroy");
    c->destroyed_ = true;
    Unqueue(c);
    // The slot is checked before it is cleared, so an index that no longer belongs to this
    // component cannot wipe out another one.
    if (c->engineIndex_ < components_.size() && components_[c->engineIndex_] == c) {
        components_[c->engineIndex_] = nullptr;
        std::erase(cameras_, c);
        ++componentHoles_;
        if (c->updateIndex_ < updaters_.size() && updaters_[c->updateIndex_] == c) {
            updaters_[c->updateIndex_] = nullptr;
            ++updateHoles_;
        }
        if (c->lateIndex_ < lateUpdaters_.size() && lateUpdaters_[c->lateIndex_] == c) {
            lateUpdaters_[c->lateIndex_] = nullptr;
            ++lateHoles_;
        }
        // Type lists, like cameras_, are closed up at once and keep their creation order, so their
        // readers meet no null entries.
        if (!typeLists_.empty())
            for (uint32_t l : TypeListsOf(c)) {
                auto& list = typeLists_[l].list;
                if (auto it = std::find(list.begin(), list.end(), c); it != list.end()) list.erase(it);
            }
    }
    // Only an owner that will survive needs trimming; a dying one frees its components along with
    // itself.
    if (GameObject* go = c->gameObject(); go && go->IsAlive() && !go->destroyRequested_) trimmed_.emplace_back(go);
    needsCompact_ = true;
}

void Engine::DestroyNow(GameObject* go) {
    if (!go || !go->IsAlive()) return;
    go->destroyRequested_ = true;
    // OnDisable for the whole tree first, then OnDestroy, children before parents.
    std::vector<GameObject*> tree;
    std::function<void(GameObject*)> collect = [&](GameObject* g) {
        // Parents are stored before their children, so walking the list backwards gives children
        // first. For A > B > C, OnDisable runs A, B, C and OnDestroy runs C, B, A.
        tree.push_back(g);
        for (auto* ch : g->transform()->children()) collect(ch->gameObject());
    };
    collect(go);
    for (auto* g : tree)
        for (auto& c : g->comps_)
            if (c->on_) {
                // Cleared here, so DestroyComponentNow does not send OnDisable a second time.
                c->on_ = false;
                CallSafely(c.get(), &Component::OnDisable, "OnDisable");
            }
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        GameObject* g = *it;
        for (auto& c : g->comps_) DestroyComponentNow(c.get());
        for (auto& c : g->comps_) c->life()->alive = false;
        g->destroyRequested_ = true;
    }
    // Only the top of the tree needs detaching, as its parent is the one that lives on.
    if (auto* p = go->transform()->parent()) {
        auto& sib = p->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), go->transform()), sib.end());
        go->transform()->parent_ = nullptr;
    }
    for (auto* g : tree) {
        tweens_.Kill(g);
        g->life()->alive = false;
        // Storage is released in Compact; until then the object keeps its slot in objects_.
        dead_.push_back(g);
    }
    needsCompact_ = true;
}

// Frees what was destroyed and may renumber the lists, so it must not run while one of them is
// being walked by index.
void Engine::Compact() {
    if (!needsCompact_) return;
    needsCompact_ = false;
    // Live objects drop the components destroyed on them.
    for (auto& r : trimmed_) {
        if (!r) continue;
        GameObject* o = r.raw();
        auto& comps = o->comps_;
        for (size_t i = 0; i < comps.size();) {
            if (comps[i]->destroyed_) {
                comps[i]->life()->alive = false;
                comps.erase(comps.begin() + long(i));
                // cloners_ runs parallel to comps_, so both lose the same index. The index i stays
                // put because the next entry has moved into its place.
                o->cloners_.erase(o->cloners_.begin() + long(i));
            } else {
                ++i;
            }
        }
    }
    trimmed_.clear();
    // Dead objects leave their slots; their components go before any of the objects do.
    std::vector<std::unique_ptr<GameObject>> graves;
    graves.reserve(dead_.size());
    for (GameObject* g : dead_) {
        if (g->engineIndex_ >= objects_.size() || objects_[g->engineIndex_].get() != g) continue;
        graves.push_back(std::move(objects_[g->engineIndex_]));
        ++objectHoles_;
    }
    dead_.clear();
    for (auto& g : graves) g->comps_.clear();
    graves.clear();

    // Closes the list only when more than half is holes: of 10 slots, 5 holes stay and 6 leave 4
    // entries to renumber. Each closing thus drops more entries than it keeps, which holds the
    // cost per destruction constant on average.
    if (componentHoles_ * 2 > components_.size()) {
        components_.erase(std::remove(components_.begin(), components_.end(), nullptr), components_.end());
        for (size_t i = 0; i < components_.size(); ++i) components_[i]->engineIndex_ = i;
        componentHoles_ = 0;
    }
    auto close = [](std::vector<Component*>& list, size_t& holes, size_t Component::*index) {
        if (holes * 2 <= list.size()) return;
        list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
        for (size_t i = 0; i < list.size(); ++i) list[i]->*index = i;
        holes = 0;
    };
    close(updaters_, updateHoles_, &Component::updateIndex_);
    close(lateUpdaters_, lateHoles_, &Component::lateIndex_);
    if (objectHoles_ * 2 > objects_.size()) {
        objects_.erase(std::remove(objects_.begin(), objects_.end(), nullptr), objects_.end());
        for (size_t i = 0; i < objects_.size(); ++i) objects_[i]->engineIndex_ = i;
        objectHoles_ = 0;
    }
}

void Engine::ProcessDestroys() {
    // Destroying may request more destruction (OnDestroy hooks); loop until settled.
    for (int guard = 0; guard < 16 && (!pendingDestroy_.empty() || !pendingDestroyComponents_.empty()); ++guard) {
        // Taking the queue away first lets requests made by the hooks collect in an empty one for
        // the next round.
        auto comps = std::move(pendingDestroyComponents_);
        pendingDestroyComponents_.clear();
        for (auto& c : comps)
            if (c) DestroyComponentNow(c.raw());
        auto objs = std::move(pendingDestroy_);
        pendingDestroy_.clear();
        for (auto& g : objs)
            if (g) DestroyNow(g.raw());
    }
    Compact();
}

// Starts from the root, so asking for a child keeps its whole tree. LoadSceneNow compares scene_
// with the old scene and therefore passes these objects over.
void Engine::MakePersistent(GameObject* go) {
    Transform* root = go->transform()->root();
    std::function<void(GameObject*)> mark = [&](GameObject* g) {
        g->scene_ = &ddol_;
        for (auto* ch : g->transform()->children()) mark(ch->gameObject());
    };
    mark(root->gameObject());
}

// Replaces the active scene at once; an unknown name leaves the current one untouched. Destruction
// is settled and compacted here, so hooks should ask through LoadScene, which waits for the start
// of the next frame.
void Engine::LoadSceneNow(const std::string& name) {
    auto it = builders_.find(name);
    if (it == builders_.end()) {
        Log::Error("Scene '" + name + "' couldn't be loaded because it has not been registered");
        return;
    }
    // Unload: every root object that does not persist.
    Scene* old = active_;
    // The size is read again on each pass because OnDestroy hooks may add objects.
    for (size_t i = 0; i < objects_.size(); ++i) {
        GameObject* o = objects_[i].get();
        if (o && o->IsAlive() && o->scene_ == old && !o->transform()->parent()) DestroyNow(o);
    }
    // Must come before the old Scene is released, since its objects point to it.
    ProcessDestroys();
    if (old) old->isLoaded = false;
    scenes_.erase(std::remove_if(scenes_.begin(), scenes_.end(), [&](auto& s) { return s.get() == old; }), scenes_.end());
    auto s = std::make_unique<Scene>();
    s->name = name;
    s->handle = nextSceneHandle_++;
    s->isLoaded = true;
    // Set before the builder runs, so that the objects it makes belong to the new scene.
    active_ = s.get();
    scenes_.push_back(std::move(s));
    auto builder = it->second;  // the builder may register scenes
    BeginBuild();
    try {
        builder(*active_);
    } catch (const std::exception& e) {
        // A failed builder leaves behind what it had made so far, and EndBuild below still closes
        // the scope and wakes it.
        Log::Error("Building scene '" + name + "' failed: " + e.what());
    }
    EndBuild();
}

void Engine::ApplyPendingSceneLoad() {
    if (!hasPending_) return;
    // Cleared before loading, so a LoadScene call made by the builder or a hook survives as the
    // request for the next frame.
    hasPending_ = false;
    std::string name = std::move(pendingScene_);
    pendingScene_.clear();
    LoadSceneNow(name);
}

void Engine::RunStartsAndUpdates() {
    // Starts in creation order, as if every component were looked at in turn.
    if (!pendingStart_.empty()) {
        // The standard heap keeps the largest on top; the reversed comparison puts the lowest
        // serial there instead.
        auto later = [](const Component* a, const Component* b) { return a->serial_ > b->serial_; };
        // startHeap_ is empty here, so the swap also leaves pendingStart_ empty for components
        // that have to wait a frame.
        startHeap_.swap(pendingStart_);
        std::make_heap(startHeap_.begin(), startHeap_.end(), later);
        startScan_ = true;
        while (!startHeap_.empty()) {
            std::pop_heap(startHeap_.begin(), startHeap_.end(), later);
            Component* c = startHeap_.back();
            startHeap_.pop_back();
            c->startQueued_ = false;
            startCursor_ = c->serial_;
            // A component switched off while waiting is dropped unstarted; its next enabling
            // queues it again.
            if (c->on_ && !c->started_ && !c->destroyed_) {
                // Set even when the class has no Start of its own, because the update loops skip
                // whatever has not started.
                c->started_ = true;
                if (c->hooks_ & HOOK_START) CallSafely(c, &Component::Start, "Start");
            }
        }
        startScan_ = false;
    }
    // Components made during the Updates wait for the next frame.
    const size_t n = updaters_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = updaters_[i];
        if (c && c->on_ && c->started_ && !c->destroyed_) CallSafely(c, &Component::Update, "Update");
    }
}

void Engine::RunLateUpdates() {
    // Components made during Update are already counted here, but started_ is still false for
    // them, so they are skipped.
    const size_t n = lateUpdaters_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = lateUpdaters_[i];
        if (c && c->on_ && c->started_ && !c->destroyed_) CallSafely(c, &Component::LateUpdate, "LateUpdate");
    }
}

void Engine::Step(float gameDt, float realDt) {
    // With several engines alive, the one being stepped becomes the current one, so hooks reach it
    // through Get.
    current_ = this;
    // Game time is capped, so one long frame cannot make a huge step; real time is only kept from
    // going negative.
    gameDt = std::clamp(gameDt, 0.0f, Time::maximumDeltaTime);
    realDt = std::max(realDt, 0.0f);
    Time::frameCount += 1;
    Time::deltaTime = gameDt;
    Time::unscaledDeltaTime = realDt;
    Time::time += gameDt;
    Time::unscaledTime += realDt;

    ApplyPendingSceneLoad();
    input_.Process();
    // By index, since a hook may create a system through GetSystem and make the vector grow.
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnPhysics(gameDt);
    RunStartsAndUpdates();
    routines_.Tick();
    tweens_.Tick(gameDt, realDt);
    RunLateUpdates();
    // Runs ahead of the systems' last two calls, so they work on the state after destruction.
    ProcessDestroys();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnFrameEnd();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnRender();
}

void Engine::StepFrames(int n, float dt) {
    for (int i = 0; i < n; ++i) Step(dt);
}

void Engine::StepSeconds(double seconds, float dt) {
    // The small margin absorbs rounding: a sum that ends a hair below the target would otherwise
    // cost an extra frame. For any positive duration, dt must be positive too.
    double end = Time::time + seconds - 1e-9;
    do {
        Step(dt);
    } while (Time::time < end);
}

void Engine::Shutdown() {
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i];
        // Disabled components are told as well, as only awoken_ counts; SetFocus in contrast
        // reaches only those that are on. Nothing is destroyed here.
        if (c && c->awoken_ && !c->destroyed_) CallSafely(c, &Component::OnApplicationQuit, "OnApplicationQuit");
    }
    for (const auto& hook : ShutdownHooks()) hook();
}

void Engine::AddShutdownHook(std::function<void()> hook) { ShutdownHooks().push_back(std::move(hook)); }

void Engine::SetFocus(bool focused) {
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i];
        if (c && c->on_ && !c->destroyed_) {
            // Has its own guard because CallSafely only takes hooks without arguments.
            try {
                c->OnApplicationFocus(focused);
            } catch (const std::exception& e) {
                Log::Error(std::string("OnApplicationFocus failed: ") + e.what());
            }
        }
    }
}

// ---- SceneManager ----

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    // Goes through all objects of the engine; inactive roots are included.
    for (auto& o : Engine::Get().objects())
        if (o && o->IsAlive() && o->scene() == this && !o->transform()->parent()) out.push_back(o.get());
    return out;
}

// These calls forward to the current engine, so they throw std::logic_error when none exists.
void SceneManager::RegisterScene(const std::string& name, Builder builder) { Engine::Get().RegisterScene(name, std::move(builder)); }
bool SceneManager::HasScene(const std::string& name) { return Engine::Get().HasScene(name); }
void SceneManager::LoadScene(const std::string& name) { Engine::Get().LoadScene(name); }
Scene* SceneManager::GetActiveScene() { return Engine::Get().activeScene(); }
std::string SceneManager::ActiveSceneName() {
    Scene* s = Engine::Get().activeScene();
    return s ? s->name : std::string();
}
bool SceneManager::IsLoadPending() { return Engine::Get().IsLoadPending(); }
std::string SceneManager::PendingSceneName() { return Engine::Get().pendingScene(); }

}  // namespace engine
