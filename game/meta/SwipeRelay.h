#pragma once
// Hands the sideways drags of a scrolling list on a page to the page strip, so a page that
// scrolls up and down can still be swiped away. A drag that starts mostly up or down stays the
// list's alone.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace VornBase {

class PageSwiper;

class SwipeRelay : public engine::Component {
public:
    engine::Ref<PageSwiper> swiper;

    bool HandlesDrag() const override { return true; }
    void OnBeginDrag(const engine::PointerEventData& data) override;
    void OnDrag(const engine::PointerEventData& data) override;
    void OnEndDrag(const engine::PointerEventData& data) override;

    std::string TypeName() const override { return "VornBase.SwipeRelay"; }

private:
    bool sideways_ = false;
};

}  // namespace VornBase
