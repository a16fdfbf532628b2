/*
 * Turns queued pointer and key events into per-frame state and component callbacks. Process drains
 * the queue; a press looks for a UI target first and a world object second, and remembers what it
 * found. The release goes back to that remembered target, and moves go to the remembered drag
 * handler. The targets are held as Ref and tested again between callbacks, since a handler may
 * destroy them.
 */
#include "engine/core/Input.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

void InputSystem::QueuePointer(PointerPhase phase, Vector2 screen) { queue_.push_back({true, phase, screen, 0, false}); }
void InputSystem::QueueKey(int key, bool down) { queue_.push_back({false, PointerPhase::Move, {}, key, down}); }
void InputSystem::QueueText(const std::string& text) { typed_ += text; }

GameObject* FindPointerHandler(GameObject* hit) {
    for (Transform* t = hit ? hit->transform() : nullptr; t; t = t->parent()) {
        for (auto& c : t->gameObject()->components())
            if (c->HandlesPointer() && c->isActiveAndEnabled()) return t->gameObject();
    }
    return nullptr;
}

// Searched separately from the pointer handler, so a press on a button inside a draggable list can
// remember the button for the click and the list for the drag.
GameObject* FindDragHandler(GameObject* hit) {
    for (Transform* t = hit ? hit->transform() : nullptr; t; t = t->parent()) {
        for (auto& c : t->gameObject()->components())
            if (c->HandlesDrag() && c->isActiveAndEnabled()) return t->gameObject();
    }
    return nullptr;
}

namespace {
template <class Fn>
void ForEachOn(GameObject* go, Fn fn) {
    if (!go) return;
    // Copy: a handler may add or remove components.
    std::vector<Ref<Component>> comps;
    for (auto& c : go->components()) comps.emplace_back(c.get());
    for (auto& c : comps) {
        // Checked just before each call, because an earlier handler in this loop may have
        // destroyed or disabled the component.
        if (!c || !c->isActiveAndEnabled()) continue;
        try {
            fn(c.raw());
        } catch (const std::exception& e) {
            Log::Error(std::string("Input handler failed: ") + e.what());
        }
    }
}
}  // namespace

void InputSystem::PointerDown(Vector2 p) {
    pointerHeld_ = true;
    pointerDownThisFrame_ = true;
    pressPos_ = p;
    pressUi_ = nullptr;
    pressWorld_ = nullptr;
    pressDrag_ = nullptr;
    dragging_ = false;
    GameObject* ui = uiRaycaster ? uiRaycaster(p) : nullptr;
    if (ui) {
        pressDrag_ = Ref<GameObject>(FindDragHandler(ui));
        // The UI swallows the pointer even when nothing on it handles presses.
        GameObject* h = FindPointerHandler(ui);
        // Falling back to the hit object keeps pressUi_ set, so the release takes the UI branch as
        // well and does not reach the world.
        pressUi_ = Ref<GameObject>(h ? h : ui);
        PointerEventData ev{p, p, pressUi_.raw(), 0};
        if (h) ForEachOn(h, [&](Component* c) { if (c->HandlesPointer()) c->OnPointerDown(ev); });
        return;
    }
    GameObject* w = worldRaycaster ? worldRaycaster(p) : nullptr;
    if (w) {
        pressWorld_ = Ref<GameObject>(w);
        ForEachOn(w, [](Component* c) { c->OnMouseDown(); });
    }
}

void InputSystem::PointerMove(Vector2 p) {
    // World presses leave pressDrag_ empty, so only UI presses can turn into drags.
    if (!pointerHeld_ || !pressDrag_) return;
    if (!dragging_) {
        // A press at (100, 100) moved to (106, 108) has gone exactly 10 pixels, which is enough to
        // start.
        if ((p - pressPos_).Magnitude() < DRAG_THRESHOLD) return;
        dragging_ = true;
        // Starting from the press point lets the first OnDrag carry the whole distance, (6, 8) in
        // that case; later deltas run from the previous move.
        lastDrag_ = pressPos_;
        PointerEventData ev{p, pressPos_, pressUi_.get(), 0, p - pressPos_};
        ForEachOn(pressDrag_.raw(), [&](Component* c) { if (c->HandlesDrag()) c->OnBeginDrag(ev); });
        // OnBeginDrag may have destroyed the target.
        if (!pressDrag_) return;
    }
    PointerEventData ev{p, pressPos_, pressUi_.get(), 0, p - lastDrag_};
    lastDrag_ = p;
    ForEachOn(pressDrag_.raw(), [&](Component* c) { if (c->HandlesDrag()) c->OnDrag(ev); });
}

void InputSystem::PointerUp(Vector2 p) {
    // A release away from the last move still counts as movement (a swipe may be just down, up).
    PointerMove(p);
    pointerHeld_ = false;
    pointerUpThisFrame_ = true;
    // Read after PointerMove, which may have started the drag only now.
    const bool dragged = dragging_;
    if (pressUi_) {
        GameObject* pressed = pressUi_.raw();
        PointerEventData ev{p, pressPos_, pressed, 0};
        ForEachOn(pressed, [&](Component* c) { if (c->HandlesPointer()) c->OnPointerUp(ev); });
        GameObject* ui = uiRaycaster ? uiRaycaster(p) : nullptr;
        GameObject* h = ui ? FindPointerHandler(ui) : nullptr;
        // A click needs a release over the same handler and no drag; pressUi_ is tested again
        // because OnPointerUp may have destroyed it.
        if (!dragged && h && pressUi_ && h == pressUi_.raw())
            ForEachOn(h, [&](Component* c) { if (c->HandlesPointer()) c->OnPointerClick(ev); });
    } else if (pressWorld_) {
        GameObject* pressed = pressWorld_.raw();
        ForEachOn(pressed, [](Component* c) { c->OnMouseUp(); });
        GameObject* w = worldRaycaster ? worldRaycaster(p) : nullptr;
        if (w && pressWorld_ && w == pressWorld_.raw()) ForEachOn(w, [](Component* c) { c->OnMouseUpAsButton(); });
    }
    if (dragged && pressDrag_) {
        PointerEventData end{p, pressPos_, pressUi_.get(), 0};
        ForEachOn(pressDrag_.raw(), [&](Component* c) { if (c->HandlesDrag()) c->OnEndDrag(end); });
    }
    pressUi_ = nullptr;
    pressWorld_ = nullptr;
    pressDrag_ = nullptr;
    dragging_ = false;
}

// The one-frame flags are cleared first and then rebuilt from the queue. A down and an up in the
// same batch leave both pointer flags true and pointerHeld_ false.
void InputSystem::Process() {
    keysDown_.clear();
    keysUp_.clear();
    pointerDownThisFrame_ = pointerUpThisFrame_ = false;
    inputString_ = std::move(typed_);
    typed_.clear();
    // The queue is emptied before any handler runs, so events queued by a handler wait for the
    // next Process.
    auto events = std::move(queue_);
    queue_.clear();
    for (auto& e : events) {
        if (e.pointer) {
            pointer_ = e.pos;
            if (e.phase == PointerPhase::Down) PointerDown(e.pos);
            else if (e.phase == PointerPhase::Up) PointerUp(e.pos);
            else PointerMove(e.pos);
        } else if (e.down) {
            // Repeated downs of a held key do not count as new presses.
            if (!keysHeld_.count(e.key)) keysDown_.insert(e.key);
            keysHeld_.insert(e.key);
        } else {
            keysHeld_.erase(e.key);
            keysUp_.insert(e.key);
        }
    }
}

namespace Input {
bool GetKeyDown(int key) { return Engine::Get().input().GetKeyDown(key); }
bool GetKey(int key) { return Engine::Get().input().GetKey(key); }
// The button number is ignored here and in the next two: there is a single pointer state.
bool GetMouseButtonDown(int) { return Engine::Get().input().GetMouseButtonDown(); }
bool GetMouseButton(int) { return Engine::Get().input().GetMouseButton(); }
bool GetMouseButtonUp(int) { return Engine::Get().input().GetMouseButtonUp(); }
Vector2 mousePosition() { return Engine::Get().input().mousePosition(); }
// Only queues the two events; their handlers run at the next Process.
void Tap(Vector2 screen) {
    auto& in = Engine::Get().input();
    in.QueuePointer(PointerPhase::Down, screen);
    in.QueuePointer(PointerPhase::Up, screen);
}
}  // namespace Input

}  // namespace engine
