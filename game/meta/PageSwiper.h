#pragma once
// The main menu's strip of five pages. A drag moves the strip with the finger; letting go after a
// fifth of the screen width turns the page that way, anything less snaps back. The tab buttons of
// the bottom bar jump to their page. Positions are the strip's anchored position in canvas units,
// W the canvas width, so the strip follows the screen's shape.
#include <array>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/ui/UI.h"

namespace VornBase {

class PageSwiper : public engine::Component {
public:
    std::array<engine::Ref<engine::GameObject>, 5> panels;
    engine::Vector2 panelLocation{};
    float percentThreshold = 0.2f;
    float easing = 0.5f;
    int totalPages = 5;
    int currentPage = 3;
    engine::Ref<engine::GameObject> button1, button2, button3, button4, button5;
    engine::Ref<engine::GameObject> backButton;
    bool isMoving = false;

    void Start() override;
    void Update() override;

    bool HandlesDrag() const override { return true; }
    void OnDrag(const engine::PointerEventData& data) override;
    void OnEndDrag(const engine::PointerEventData& data) override;
    void SwipeWithButton(int panelNum);

    // The width of a page in canvas units.
    float PageWidth() const;
    // The smooth-step shape of a page move: 3t² − 2t³ with t clamped to 0..1.
    static float SmoothStep(float t);

    std::string TypeName() const override { return "VornBase.PageSwiper"; }

private:
    engine::Routine SmoothMove(engine::Vector2 startpos, engine::Vector2 endpos, float seconds);
    engine::RectTransform* Strip() const;
    // Pointer pixels to canvas units.
    float ToCanvas(float pixels) const;
    void PlacePanels();
    void MoveHighlight();
    void SetStrip(engine::Vector2 position);

    float placedWidth_ = 0;
};

}  // namespace VornBase
