#pragma once
// The UI model: anchored rectangles on a canvas with a reference resolution (1080 x 1920 portrait),
// images, texts, buttons and opacity groups. Plain data that the renderer draws and tests read.
// UI coordinates are canvas units with the origin at the bottom-left of the canvas, y up.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;  // x, y: bottom-left corner
    bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    Vector2 min() const { return {x, y}; }
    Vector2 max() const { return {x + width, y + height}; }
};

class Canvas;

class RectTransform : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{};
    Vector2 sizeDelta{100, 100};

    // Stretches over the whole parent.
    void StretchToParent() { anchorMin = {0, 0}; anchorMax = {1, 1}; sizeDelta = {0, 0}; anchoredPosition = {0, 0}; }
    // The rectangle in canvas units, scale of this and its parents applied about their pivots.
    Rect WorldRect() const;
    Vector2 size() const { return {WorldRect().width, WorldRect().height}; }
    Canvas* canvas() const;
    std::string TypeName() const override { return "RectTransform"; }
};

class Canvas : public Component {
public:
    Vector2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 0.5f;  // 0 = fit width, 1 = fit height
    int sortingOrder = 0;
    // Canvas units per screen pixel and the canvas size in canvas units.
    float ScaleFactor() const;
    Vector2 CanvasSize() const;
    Vector2 ScreenToCanvas(Vector2 screen) const;
    Vector2 CanvasToScreen(Vector2 canvas) const;
    std::string TypeName() const override { return "Canvas"; }
};

class CanvasGroup : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
    std::string TypeName() const override { return "CanvasGroup"; }
};

// Effective opacity / interactability / raycast blocking from the groups above an object.
float GroupAlpha(const GameObject* go);
bool GroupInteractable(const GameObject* go);
bool GroupBlocksRaycasts(const GameObject* go);

class Graphic : public Component {
public:
    Color color = Color::white();
    bool raycastTarget = true;
    RectTransform* rectTransform() const;
};

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

class Image : public Graphic {
public:
    // Picture name the renderer resolves: "" (plain colour), "item:<id>" (an item's picture),
    // "icon:<name>" (a vector icon), or a texture name.
    std::string sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    bool fillClockwise = true;
    float fillAmount = 1;
    float cornerRadius = 0;  // rounded panels, canvas units
    bool preserveAspect = false;
    std::string TypeName() const override { return "Image"; }
};

// An image showing a render texture (by name).
class RawImage : public Graphic {
public:
    std::string texture;
    std::string TypeName() const override { return "RawImage"; }
};

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

class Text : public Graphic {
public:
    std::string text;
    float fontSize = 48;
    bool bold = false;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    Color outlineColor = Color::clear();
    Text() { raycastTarget = false; }
    std::string TypeName() const override { return "Text"; }
};

class Button : public Component {
public:
    bool interactable = true;
    // Click actions in binding order.
    std::vector<std::function<void()>> onClick;
    void AddListener(std::function<void()> fn) { onClick.push_back(std::move(fn)); }
    void RemoveAllListeners() { onClick.clear(); }
    // Interactable here and in every group above, and active.
    bool IsInteractable() const;
    // Runs the click actions as a press would; false when the button cannot be pressed.
    bool Click();
    bool HandlesPointer() const override { return true; }
    void OnPointerClick(const PointerEventData&) override { Click(); }
    std::string TypeName() const override { return "Button"; }
};

// Creates a UI object with a RectTransform under `parent` (a canvas or another UI object).
GameObject* CreateUIObject(const std::string& name, Transform* parent);

// The UI raycast: topmost graphic with raycastTarget under a screen point whose groups block
// raycasts, across active canvases (higher sortingOrder first, later siblings drawn on top).
GameObject* RaycastUI(Vector2 screen);
// Installs RaycastUI as the engine's UI raycaster.
void InstallUIRaycaster();

}  // namespace engine
