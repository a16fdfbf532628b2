#pragma once
// Pointer and keyboard input. The platform (or the headless driver) queues events; the frame loop
// delivers them at the start of the frame: a pointer over a UI element that blocks raycasts goes
// to the UI only; otherwise the object whose collider is under it (through the main camera)
// receives OnMouseDown, and OnMouseUpAsButton when released over the same object.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class GameObject;

enum class PointerPhase { Down, Move, Up };

namespace KeyCode {
inline constexpr int Backspace = 8, Tab = 9, Return = 13, Escape = 27, Space = 32;
inline constexpr int Alpha0 = '0', A = 'a', G = 'g', P = 'p', R = 'r';
inline constexpr int Left = 1001, Right = 1002, Up = 1003, Down = 1004, F12 = 1012;
}  // namespace KeyCode

class InputSystem {
public:
    using Raycaster = std::function<GameObject*(Vector2 screen)>;

    void QueuePointer(PointerPhase phase, Vector2 screen);
    void QueueKey(int key, bool down);
    // Text typed on a keyboard (UTF-8), delivered as this frame's inputString.
    void QueueText(const std::string& text);
    void Process();  // called by the frame loop

    // Pixels a pressed pointer must move before a drag begins.
    static constexpr float DRAG_THRESHOLD = 10.0f;
    bool IsDragging() const { return dragging_; }

    bool GetKeyDown(int key) const { return keysDown_.count(key) > 0; }
    bool GetKey(int key) const { return keysHeld_.count(key) > 0; }
    bool GetKeyUp(int key) const { return keysUp_.count(key) > 0; }
    bool GetMouseButtonDown() const { return pointerDownThisFrame_; }
    bool GetMouseButton() const { return pointerHeld_; }
    bool GetMouseButtonUp() const { return pointerUpThisFrame_; }
    Vector2 mousePosition() const { return pointer_; }
    // What was typed since the last frame (UTF-8).
    const std::string& inputString() const { return inputString_; }

    // Topmost UI object under a screen point that blocks raycasts, or null. Set by the UI module.
    Raycaster uiRaycaster;
    // Object whose enabled collider is under a screen point through the main camera. Set by physics.
    Raycaster worldRaycaster;

private:
    struct Event {
        bool pointer;
        PointerPhase phase;
        Vector2 pos;
        int key;
        bool down;
    };
    void PointerDown(Vector2 p);
    void PointerUp(Vector2 p);
    void PointerMove(Vector2 p);
    std::vector<Event> queue_;
    std::set<int> keysDown_, keysHeld_, keysUp_;
    std::string typed_, inputString_;
    Vector2 pointer_{};
    Vector2 pressPos_{};
    bool pointerHeld_ = false, pointerDownThisFrame_ = false, pointerUpThisFrame_ = false;
    Ref<GameObject> pressUi_, pressWorld_, pressDrag_;
    bool dragging_ = false;
    Vector2 lastDrag_{};
};

// Static access to the current engine's input.
namespace Input {
bool GetKeyDown(int key);
bool GetKey(int key);
bool GetMouseButtonDown(int button = 0);
bool GetMouseButton(int button = 0);
bool GetMouseButtonUp(int button = 0);
Vector2 mousePosition();
// A tap: press and release at one screen point (origin bottom-left, pixels).
void Tap(Vector2 screen);
}  // namespace Input

// The UI-handler object for a hit: the nearest object up the hierarchy with a pointer handler.
GameObject* FindPointerHandler(GameObject* hit);
// The same for drags.
GameObject* FindDragHandler(GameObject* hit);

}  // namespace engine
