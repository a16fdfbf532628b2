#pragma once
// A scroll view: drags move `content` inside `viewport` (its own rectangle when unset) along the
// enabled axes, with inertia after the release, kept within bounds. Normalized positions run
// from 0 (content's left / bottom edge at the viewport's) to 1 (right / top edge). With
// `pageCount` above 1 a release snaps to the nearest page, or to the next one in the direction
// of a quick flick. Runs on real time, so it scrolls while the game is paused.
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/UI.h"

namespace engine {

enum class MovementType { Unrestricted, Clamped };

class ScrollRect : public Component {
public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Clamped;
    bool inertia = true;
    float decelerationRate = 0.135f;  // share of the speed left after one second
    // Paged swipes (0 or 1: free scrolling).
    int pageCount = 0;
    float snapDuration = 0.25f;
    float flickSpeed = 800.0f;  // canvas units per second that turn a release into a page change

    std::vector<std::function<void(Vector2)>> onValueChanged;

    Vector2 normalizedPosition() const { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }
    void SetNormalizedPosition(Vector2 p);
    float horizontalNormalizedPosition() const;
    float verticalNormalizedPosition() const;
    void SetHorizontalNormalizedPosition(float v) { SetAxis(0, v); }
    void SetVerticalNormalizedPosition(float v) { SetAxis(1, v); }
    Vector2 velocity() const { return velocity_; }
    void StopMovement();

    // The page nearest to where the content stands, 0-based.
    int CurrentPage() const;
    // Moves to a page over `seconds` (0: at once).
    void SnapToPage(int page, float seconds);
    // Scrolls so that `child` (inside the content) is centred in the viewport as far as the
    // bounds allow.
    void ScrollTo(const RectTransform* child, float seconds = 0.0f);
    bool IsDragging() const { return dragging_; }
    bool IsSnapping() const { return snapping_; }

    bool HandlesDrag() const override { return true; }
    void OnBeginDrag(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void OnEndDrag(const PointerEventData& e) override;
    void LateUpdate() override;
    void OnDisable() override;
    std::string TypeName() const override { return "ScrollRect"; }

private:
    RectTransform* View() const;
    // Content width/height that does not fit into the viewport (<= 0 when it fits).
    float Hidden(int axis) const;
    float Axis(int axis) const;
    void SetAxis(int axis, float value);
    // Eases the axis from where it is now to `target` over `seconds`, one step a frame.
    void StartSnap(int axis, float target, float seconds);
    void MoveContent(Vector2 canvasDelta);
    void Clamp();
    void Changed();
    float PageOfAxis() const;
    int PageAxis() const { return horizontal || !vertical ? 0 : 1; }

    bool dragging_ = false;
    Vector2 velocity_{};
    bool snapping_ = false;
    float snapFrom_ = 0, snapTo_ = 0, snapTime_ = 0, snapLength_ = 0;
    int snapAxis_ = 0;
    Vector2 lastValue_{-1, -1};
};

}  // namespace engine
