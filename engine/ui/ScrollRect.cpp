/*
 * Scrolls by shifting the content's anchoredPosition and works out the normalized position from
 * the world rectangles whenever it is asked for. Drags and inertia move the content by a distance
 * through MoveContent and then Clamp; paging, snaps and ScrollTo set a normalized target through
 * SetAxis. Both routes end in Changed, which tells the listeners when the position differs from
 * the last one reported. Drag events build up velocity_, and LateUpdate then plays either a
 * running snap or the inertia, the snap first.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Tween.h"

namespace engine {

namespace {
// Product of the scales between the canvas and `t` (exclusive of t): how far one anchored unit
// of t moves on the canvas.
Vector2 ScaleAbove(const Transform* t) {
    // The scale of t itself is left out because its anchored position is measured in its parent's
    // units.
    Vector2 s{1, 1};
    for (const Transform* q = t->parent(); q && !q->gameObject()->GetComponent<Canvas>(); q = q->parent()) {
        s.x *= q->localScale.x;
        s.y *= q->localScale.y;
    }
    return s;
}
float Get(const Rect& r, int axis, bool max) {
    return axis == 0 ? (max ? r.x + r.width : r.x) : (max ? r.y + r.height : r.y);
}
}  // namespace

RectTransform* ScrollRect::View() const { return viewport ? viewport.get() : GetComponent<RectTransform>(); }

// How far the content exceeds the view along the axis; negative when the content is smaller.
float ScrollRect::Hidden(int axis) const {
    RectTransform* v = View();
    if (!content || !v) return 0;
    const Rect c = content->WorldRect(), w = v->WorldRect();
    return axis == 0 ? c.width - w.width : c.height - w.height;
}

float ScrollRect::Axis(int axis) const {
    RectTransform* v = View();
    if (!content || !v) return 0;
    const float hidden = Hidden(axis);
    const Rect c = content->WorldRect(), w = v->WorldRect();
    // Without overflow there is no range to divide by, so the result only tells whether the
    // content's low edge lies below the view's (1) or not (0).
    if (hidden <= 0) return Get(w, axis, false) > Get(c, axis, false) ? 1.0f : 0.0f;
    // With the view's low edge at 100, the content's at -50 and 600 hidden, this is 150 / 600 =
    // 0.25.
    return (Get(w, axis, false) - Get(c, axis, false)) / hidden;
}

float ScrollRect::horizontalNormalizedPosition() const { return Axis(0); }
float ScrollRect::verticalNormalizedPosition() const { return Axis(1); }

void ScrollRect::SetAxis(int axis, float value) {
    RectTransform* v = View();
    if (!content || !v) return;
    // Other movement types may be set beyond 0 to 1.
    if (movementType == MovementType::Clamped) value = Mathf::Clamp01(value);
    const float hidden = std::max(Hidden(axis), 0.0f);
    const Rect c = content->WorldRect(), w = v->WorldRect();
    // The inverse of Axis: 0.25 of 600 hidden with the view at 100 gives -50. Content that fits
    // has hidden 0, so its low edge lands on the view's.
    const float want = Get(w, axis, false) - value * hidden;  // content's low edge on the canvas
    Vector2 d{};
    (axis == 0 ? d.x : d.y) = want - Get(c, axis, false);
    MoveContent(d);
    Changed();
}

// Each axis reports its own change, so listeners can run twice, the first time with only x moved.
void ScrollRect::SetNormalizedPosition(Vector2 p) {
    SetAxis(0, p.x);
    SetAxis(1, p.y);
}

void ScrollRect::MoveContent(Vector2 d) {
    if (!content) return;
    // The distance comes in canvas units and is divided by the scale above the content; an axis
    // scaled to zero stays put.
    const Vector2 s = ScaleAbove(content->transform());
    if (s.x != 0) content->anchoredPosition.x += d.x / s.x;
    if (s.y != 0) content->anchoredPosition.y += d.y / s.y;
}

void ScrollRect::Clamp() {
    if (movementType != MovementType::Clamped || !content) return;
    for (int axis = 0; axis < 2; ++axis) {
        if ((axis == 0 && !horizontal) || (axis == 1 && !vertical)) continue;
        const float a = Axis(axis);
        const float hidden = Hidden(axis);
        // Content smaller than the view rests at its start; larger content stays within bounds.
        if (hidden <= 0 ? a != 0.0f : (a < 0 || a > 1)) {
            // SetAxis also notifies the listeners. The speed on this axis is dropped so that
            // inertia does not keep pushing against the bound.
            SetAxis(axis, Mathf::Clamp01(hidden <= 0 ? 0.0f : a));
            (axis == 0 ? velocity_.x : velocity_.y) = 0;
        }
    }
}

void ScrollRect::Changed() {
    const Vector2 now = normalizedPosition();
    if (now == lastValue_) return;
    // Stored before the calls, so a listener that sets the same position again does not start
    // another round.
    lastValue_ = now;
    // A copy, so listeners may add or remove entries while the loop runs.
    auto listeners = onValueChanged;
    for (auto& fn : listeners) {
        try {
            if (fn) fn(now);
        } catch (const std::exception& e) {
            Log::Error(std::string("ScrollRect listener failed: ") + e.what());
        }
    }
}

void ScrollRect::StopMovement() {
    velocity_ = {};
    snapping_ = false;
}

void ScrollRect::OnBeginDrag(const PointerEventData&) {
    dragging_ = true;
    snapping_ = false;
    velocity_ = {};
}

void ScrollRect::OnDrag(const PointerEventData& e) {
    if (!dragging_ || !content) return;
    Canvas* cv = content->canvas();
    const float k = cv ? cv->ScaleFactor() : 1.0f;
    Vector2 d = e.delta / (k > 0 ? k : 1.0f);
    if (!horizontal) d.x = 0;
    if (!vertical) d.y = 0;
    MoveContent(d);
    Clamp();
    const float dt = Time::unscaledDeltaTime;
    // Averages the speed so far with this frame's, which smooths out jitter: from rest, 10 units
    // in 0.02 s give 250, and the same again gives 375.
    if (dt > 0) velocity_ = Vector2::Lerp(velocity_, d / dt, 0.5f);
    Changed();
}

float ScrollRect::PageOfAxis() const {
    const float a = Mathf::Clamp01(Axis(PageAxis()));
    // A fractional page index: the middle of five pages is 2.0. CurrentPage rounds it.
    return a * float(pageCount - 1);
}

int ScrollRect::CurrentPage() const {
    if (pageCount <= 1) return 0;
    return std::clamp(int(std::lround(PageOfAxis())), 0, pageCount - 1);
}

void ScrollRect::OnEndDrag(const PointerEventData&) {
    if (!dragging_) return;
    dragging_ = false;
    // Without pages the velocity is left for LateUpdate to run out as inertia.
    if (pageCount <= 1) return;
    const int axis = PageAxis();
    const float speed = axis == 0 ? velocity_.x : velocity_.y;
    int page = CurrentPage();
    // A flick moves on one page even when the drag was short; content moving left shows the
    // page to the right.
    const float at = PageOfAxis();
    // From 1.2, floor plus one gives page 2 and ceil minus one gives page 1; from exactly 2.0 they
    // give 3 and 1.
    if (speed < -flickSpeed) page = std::min(int(std::floor(at)) + 1, pageCount - 1);
    else if (speed > flickSpeed) page = std::max(int(std::ceil(at)) - 1, 0);
    velocity_ = {};
    SnapToPage(page, snapDuration);
}

void ScrollRect::SnapToPage(int page, float seconds) {
    if (pageCount <= 1) return;
    page = std::clamp(page, 0, pageCount - 1);
    const int axis = PageAxis();
    // Page 2 of 5 lies at 0.5. The early return for a single page keeps the divisor above zero.
    const float target = float(page) / float(pageCount - 1);
    velocity_ = {};
    if (seconds <= 0) {
        snapping_ = false;
        SetAxis(axis, target);
        return;
    }
    StartSnap(axis, target, seconds);
}

void ScrollRect::StartSnap(int axis, float target, float seconds) {
    snapping_ = true;
    snapAxis_ = axis;
    // Starts from the present position, so a snap that replaces a running one goes on without a
    // jump.
    snapFrom_ = Axis(axis);
    snapTo_ = target;
    snapTime_ = 0;
    snapLength_ = seconds;
}

void ScrollRect::ScrollTo(const RectTransform* child, float seconds) {
    RectTransform* v = View();
    if (!child || !content || !v) return;
    const Rect c = content->WorldRect(), w = v->WorldRect(), r = child->WorldRect();
    for (int axis = 0; axis < 2; ++axis) {
        if ((axis == 0 && !horizontal) || (axis == 1 && !vertical)) continue;
        const float hidden = Hidden(axis);
        if (hidden <= 0) continue;
        // Where the content's low edge must be for the child's centre to sit at the view's centre.
        const float childMid = (Get(r, axis, false) + Get(r, axis, true)) / 2 - Get(c, axis, false);
        const float viewMid = (Get(w, axis, false) + Get(w, axis, true)) / 2;
        // With the view from 0 to 300, 600 hidden and the child's centre 500 into the content,
        // this is (0 - (150 - 500)) / 600 = 0.58. Children near either end clamp to 0 or 1 and sit
        // off centre.
        const float target = Mathf::Clamp01((Get(w, axis, false) - (viewMid - childMid)) / hidden);
        if (seconds > 0) StartSnap(axis, target, seconds);
        else SetAxis(axis, target);
    }
    velocity_ = {};
}

void ScrollRect::LateUpdate() {
    if (!content) return;
    const float dt = Time::unscaledDeltaTime;
    if (snapping_) {
        snapTime_ += dt;
        // Reaches exactly 1 on the last step, so the snap lands on its target before it is
        // switched off.
        const float t = snapLength_ > 0 ? Mathf::Clamp01(snapTime_ / snapLength_) : 1.0f;
        SetAxis(snapAxis_, Mathf::Lerp(snapFrom_, snapTo_, EaseValue(Ease::OutCubic, t)));
        if (t >= 1) snapping_ = false;
        return;
    }
    if (dragging_ || !inertia || dt <= 0) return;
    // Below one unit per second on both axes the movement ends, since the decay alone would never
    // reach zero.
    if (std::fabs(velocity_.x) < 1 && std::fabs(velocity_.y) < 1) {
        velocity_ = {};
        return;
    }
    // The rate is the share of speed left after one second, whatever the frame rate: 0.25 over
    // half a second leaves half.
    velocity_ = velocity_ * std::pow(decelerationRate, dt);
    MoveContent(velocity_ * dt);
    Clamp();
    Changed();
}

void ScrollRect::OnDisable() {
    // Ends the drag as well, so drag events that arrive later are ignored until a new one begins.
    dragging_ = false;
    StopMovement();
}

}  // namespace engine
