#include "game/scenes/FlowUi.h"

#include "engine/core/GameObject.h"

namespace VornBase::FlowUi {

using engine::GameObject;
using engine::Vector2;

namespace {
engine::RectTransform* Place(GameObject* go, Vector2 position, Vector2 size) {
    auto* rt = go->GetComponent<engine::RectTransform>();
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return rt;
}
}  // namespace

GameObject* OverlayCanvas(const std::string& name, int sortingOrder) {
    auto* go = GameObject::Create(name);
    go->AddComponent<engine::RectTransform>();
    go->AddComponent<engine::Canvas>()->sortingOrder = sortingOrder;
    return go;
}

GameObject* FullScreen(const std::string& name, engine::Transform* parent, engine::Color color, bool blocksTaps) {
    auto* go = engine::CreateUIObject(name, parent);
    go->GetComponent<engine::RectTransform>()->StretchToParent();
    auto* img = go->AddComponent<engine::Image>();
    img->color = color;
    img->raycastTarget = blocksTaps;
    return go;
}

GameObject* Panel(const std::string& name, engine::Transform* parent, Vector2 position, Vector2 size,
                  engine::Color color, float cornerRadius) {
    auto* go = engine::CreateUIObject(name, parent);
    Place(go, position, size);
    auto* img = go->AddComponent<engine::Image>();
    img->color = color;
    img->cornerRadius = cornerRadius;
    return go;
}

engine::Text* Label(const std::string& name, engine::Transform* parent, Vector2 position, Vector2 size,
                    const std::string& text, float fontSize, engine::Color color, bool bold) {
    auto* go = engine::CreateUIObject(name, parent);
    Place(go, position, size);
    auto* t = go->AddComponent<engine::Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->color = color;
    t->bold = bold;
    return t;
}

engine::Button* MakeButton(const std::string& name, engine::Transform* parent, Vector2 position, Vector2 size,
                           const std::string& label, engine::Color color, std::function<void()> onClick) {
    auto* go = Panel(name, parent, position, size, color, size.y * 0.3f);
    auto* button = go->AddComponent<engine::Button>();
    if (onClick) button->AddListener(std::move(onClick));
    if (!label.empty()) Label("Label", go->transform(), {0, 0}, size, label, size.y * 0.42f, engine::Color::white(), true);
    return button;
}

engine::Button* MakeSwitch(const std::string& name, engine::Transform* parent, Vector2 position,
                           const std::string& label, bool on) {
    const Vector2 size{420, 120};
    auto* button = MakeButton(name, parent, position, size, "", BLUE);
    auto* t = button->transform();
    auto* off = Panel("Off", t, {0, 0}, size, engine::Color{0.6f, 0.6f, 0.62f, 1}, size.y * 0.3f);
    off->GetComponent<engine::Image>()->raycastTarget = false;
    Label("Label", off->transform(), {0, 0}, size, label + ": OFF", 48, engine::Color::white(), true);
    auto* onLook = Panel("On", t, {0, 0}, size, GREEN, size.y * 0.3f);
    onLook->GetComponent<engine::Image>()->raycastTarget = false;
    Label("Label", onLook->transform(), {0, 0}, size, label + ": ON", 48, engine::Color::white(), true);
    off->SetActive(!on);
    onLook->SetActive(on);
    return button;
}

engine::Image* Icon(const std::string& name, engine::Transform* parent, Vector2 position, Vector2 size,
                    const std::string& sprite, engine::Color color) {
    auto* go = engine::CreateUIObject(name, parent);
    Place(go, position, size);
    auto* img = go->AddComponent<engine::Image>();
    img->sprite = sprite;
    img->color = color;
    img->preserveAspect = true;
    img->raycastTarget = false;
    return img;
}

}  // namespace VornBase::FlowUi
