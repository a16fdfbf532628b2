#pragma once
// A behaviour attached to a GameObject. The engine calls the hooks below at fixed moments:
//   Awake      once, when the component first exists on an active object (after a scene or a copy
//              has been fully built, so fields set by the builder are in place)
//   OnEnable   each time it becomes active and enabled
//   Start      once, before its first Update
//   Update     once per frame while active and enabled
//   LateUpdate once per frame, after routines and tweens
//   OnDisable  each time it stops being active and enabled
//   OnDestroy  once, when destroyed (after OnDisable), if it was awoken
// Taps released over the object's collider arrive in OnMouseUpAsButton; UI pointer events in the
// OnPointer* hooks of components that say they handle pointers, drags of UI in the On*Drag hooks
// of the nearest object up from the press whose components say they handle drags (a drag starts
// once the pointer has moved DRAG_THRESHOLD pixels and cancels the click).
#include <string>
#include <type_traits>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

class GameObject;
class Transform;

struct PointerEventData {
    Vector2 position;           // screen pixels, origin bottom-left
    Vector2 pressPosition;
    GameObject* pointerPress = nullptr;  // object that received the down
    int pointerId = 0;
    Vector2 delta{};  // movement since the previous drag event
};

class Component : public Object {
public:
    Component() = default;
    Component(const Component& o) : Object(o), enabled_(o.enabled_) {}
    Component& operator=(const Component&) = delete;
    ~Component() override;

    GameObject* gameObject() const { return go_; }
    Transform* transform() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool isActiveAndEnabled() const;
    bool IsDestroyRequested() const { return destroyRequested_ || destroyed_; }

    template <class T> T* GetComponent() const;

    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(const RoutineHandle& h);
    void StopAllCoroutines();

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    virtual void OnMouseDown() {}
    virtual void OnMouseUp() {}
    virtual void OnMouseUpAsButton() {}

    virtual bool HandlesPointer() const { return false; }
    virtual void OnPointerDown(const PointerEventData&) {}
    virtual void OnPointerUp(const PointerEventData&) {}
    virtual void OnPointerClick(const PointerEventData&) {}

    virtual bool HandlesDrag() const { return false; }
    virtual void OnBeginDrag(const PointerEventData&) {}
    virtual void OnDrag(const PointerEventData&) {}
    virtual void OnEndDrag(const PointerEventData&) {}

    virtual void OnApplicationFocus(bool focused) {}
    virtual void OnApplicationQuit() {}

    // Name of the class as the game's messages print it (e.g. "VornBase.GameManager").
    virtual std::string TypeName() const;

private:
    friend class GameObject;
    friend class Engine;
    friend GameObject* Instantiate(GameObject*, Transform*);
    GameObject* go_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool on_ = false;  // OnEnable delivered and OnDisable not yet
    bool destroyRequested_ = false;
    bool destroyed_ = false;
    bool startQueued_ = false;
    unsigned char hooks_ = 0;   // FrameHook bits: which per-frame hooks its class overrides
    size_t engineIndex_ = 0;    // its place in the engine's list, kept by the engine
    size_t updateIndex_ = 0;    // its place in the engine's Update / LateUpdate lists
    size_t lateIndex_ = 0;
    unsigned long long serial_ = 0;  // creation order
};

// Which of the per-frame hooks a component class overrides. The frame loop calls only those, so
// the many components without an Update cost nothing per frame. A hook the check cannot see (an
// override it may not name) counts as overridden.
enum FrameHook : unsigned char { HOOK_START = 1, HOOK_UPDATE = 2, HOOK_LATE_UPDATE = 4 };
template <class T>
constexpr unsigned char FrameHooksOf() {
    unsigned char h = 0;
    if constexpr (!requires { requires std::is_same_v<decltype(&T::Start), void (Component::*)()>; }) h |= HOOK_START;
    if constexpr (!requires { requires std::is_same_v<decltype(&T::Update), void (Component::*)()>; }) h |= HOOK_UPDATE;
    if constexpr (!requires { requires std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>; })
        h |= HOOK_LATE_UPDATE;
    return h;
}

}  // namespace engine
