/*
 * Slides a strip of pages sideways by drag or tab press. panelLocation is the strip's resting
 * place and currentPage the page shown there; a drag displaces the strip from that place, and its
 * end or a tab press picks a new one and starts SmoothMove. isMoving is the gate: it is set before
 * the coroutine starts and cleared at its end, and until then drags, presses and re-layouts are
 * ignored.
 */
#include "game/meta/PageSwiper.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace VornBase {

using engine::Vector2;

engine::RectTransform* PageSwiper::Strip() const { return GetComponent<engine::RectTransform>(); }

float PageSwiper::PageWidth() const {
    auto* rt = Strip();
    auto* canvas = rt ? rt->canvas() : nullptr;
    return canvas ? canvas->CanvasSize().x : 1080.0f;
}

float PageSwiper::ToCanvas(float pixels) const {
    auto* rt = Strip();
    auto* canvas = rt ? rt->canvas() : nullptr;
    return canvas ? pixels / canvas->ScaleFactor() : pixels;
}

float PageSwiper::SmoothStep(float t) {
    // Slow at both ends: 0.25 gives about 0.16, 0.5 gives 0.5. The clamp also lets callers
    // overshoot 1.
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

void PageSwiper::SetStrip(Vector2 position) {
    if (auto* rt = Strip()) rt->anchoredPosition = position;
}

void PageSwiper::PlacePanels() {
    const float w = PageWidth();
    placedWidth_ = w;
    // Pages 1 to 5 side by side, page 3 over the strip's centre.
    for (size_t i = 0; i < panels.size(); ++i) {
        if (!panels[i]) continue;
        if (auto* rt = panels[i]->GetComponent<engine::RectTransform>()) rt->anchoredPosition = {(float(i) - 2.0f) * w, 0};
    }
}

void PageSwiper::Start() {
    if (auto* rt = Strip()) panelLocation = rt->anchoredPosition;
    PlacePanels();
    MoveHighlight();
}

void PageSwiper::Update() {
    // A resized window changes the page width: the pages and the resting place follow it.
    const float w = PageWidth();
    // Differences under half a unit count as no change. A resize during a move is picked up
    // afterwards, because placedWidth_ still holds the old width.
    if (isMoving || std::fabs(w - placedWidth_) < 0.5f) return;
    PlacePanels();
    // Page 3 rests at x 0; with w = 1080, page 1 rests at 2160 and page 5 at -2160.
    panelLocation.x = w * float(3 - currentPage);
    SetStrip(panelLocation);
}

void PageSwiper::OnDrag(const engine::PointerEventData& data) {
    if (isMoving) return;
    // Positive when the finger has moved left. The offset is taken from the resting place, not the
    // last position, so drag events do not add up.
    const float difference = ToCanvas(data.pressPosition.x - data.position.x);
    SetStrip({panelLocation.x - difference, panelLocation.y});
}

void PageSwiper::OnEndDrag(const engine::PointerEventData& data) {
    if (isMoving) return;
    isMoving = true;
    const float w = PageWidth();
    // On a page 1080 units wide, 300 units to the left give about 0.28, past the threshold of 0.2,
    // so the next page comes. On the first or last page an outward swipe leaves the target alone
    // and the strip slides back.
    const float percentage = ToCanvas(data.pressPosition.x - data.position.x) / w;
    Vector2 from = Strip() ? Strip()->anchoredPosition : panelLocation;
    Vector2 target = panelLocation;
    if (std::fabs(percentage) >= percentThreshold) {
        if (percentage > 0 && currentPage < totalPages) {
            ++currentPage;
            target.x -= w;
        } else if (percentage < 0 && currentPage > 1) {
            --currentPage;
            target.x += w;
        }
    }
    StartCoroutine(SmoothMove(from, target, easing));
    panelLocation = target;
}

void PageSwiper::SwipeWithButton(int panelNum) {
    if (isMoving) return;
    isMoving = true;
    Vector2 target = panelLocation;
    // From page 3 to page 5 this adds -2 page widths.
    target.x += PageWidth() * float(currentPage - panelNum);
    Vector2 from = Strip() ? Strip()->anchoredPosition : panelLocation;
    StartCoroutine(SmoothMove(from, target, easing));
    currentPage = panelNum;
    panelLocation = target;
}

engine::Routine PageSwiper::SmoothMove(Vector2 startpos, Vector2 endpos, float seconds) {
    float t = 0;
    // The last step may carry t past 1; SmoothStep clamps it, so the strip ends exactly on endpos.
    while (t <= 1.0f) {
        t += engine::Time::deltaTime / std::max(seconds, 1e-4f);
        const float s = SmoothStep(t);
        SetStrip(startpos + (endpos - startpos) * s);
        co_await engine::NextFrame{};
    }
    MoveHighlight();
    isMoving = false;
}

void PageSwiper::MoveHighlight() {
    if (!backButton) return;
    const engine::Ref<engine::GameObject>* buttons[] = {&button1, &button2, &button3, &button4, &button5};
    if (currentPage < 1 || currentPage > 5) return;
    const auto& tab = *buttons[currentPage - 1];
    auto* tabRt = tab ? tab->GetComponent<engine::RectTransform>() : nullptr;
    auto* highlight = backButton->GetComponent<engine::RectTransform>();
    // Only x is copied, so the highlight keeps its own height.
    if (tabRt && highlight) highlight->anchoredPosition.x = tabRt->anchoredPosition.x;
}

}  // namespace VornBase
