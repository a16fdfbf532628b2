/*
 * Decides at the start of a drag whether the page strip gets it, and keeps to that until the drag
 * ends.
 */
#include "game/meta/SwipeRelay.h"

#include <cmath>

#include "game/meta/PageSwiper.h"

namespace VornBase {

void SwipeRelay::OnBeginDrag(const engine::PointerEventData& data) {
    const engine::Vector2 d = data.position - data.pressPosition;
    // A start of 12 across and 5 down goes to the strip; equal distances stay with the list.
    sideways_ = swiper && swiper->isActiveAndEnabled() && std::fabs(d.x) > std::fabs(d.y);
}

void SwipeRelay::OnDrag(const engine::PointerEventData& data) {
    if (sideways_ && swiper && swiper->isActiveAndEnabled()) swiper->OnDrag(data);
}

void SwipeRelay::OnEndDrag(const engine::PointerEventData& data) {
    if (sideways_ && swiper && swiper->isActiveAndEnabled()) swiper->OnEndDrag(data);
    sideways_ = false;
}

}  // namespace VornBase
