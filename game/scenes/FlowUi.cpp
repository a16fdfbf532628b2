/*
 * Builds the screens' interface in code: each helper creates a game object, sets up its components
 * and returns a pointer to the part the caller goes on with. The small builders carry the larger
 * ones: a button is a panel with a sound and an icon or label, a switch is a button with two looks
 * on top, and a popup is a full-screen dimmer holding a panel. Translated text ends up in
 * Localize, either by key or through a label text that starts with "@".
 */
#include "game/scenes/FlowUi.h"

#include "engine/core/GameObject.h"
#include "engine/services/LocalizedText.h"
#include "game/meta/ButtonSoundNew.h"
#include "game/ui/Popup.h"
#include "game/ui/PopupManager.h"
#include "game/ui/ScreenFade.h"

namespace VornBase::FlowUi {

using engine::GameObject;
using engine::Vector2;

namespace {
// The object must already have a RectTransform, since the result is used unchecked; the callers
// here pass objects fresh from CreateUIObject.
engine::RectTransform* Place(GameObject* go, Vector2 position, Vector2 size) {
    auto* rt = go->GetComponent<engine::RectTransform>();
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return rt;
}
}  // namespace

// Created without a parent, so each canvas is a root of its own, and sortingOrder ranks it against
// the others.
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
    // When false, the image is only drawn and taps go to what lies beneath it.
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
    // A leading "@" marks a translation key: "@play" is localised under "play". A lone "@" is too
    // short to hold a key and stays as literal text.
    if (text.size() > 1 && text[0] == '@') Localize(t, text.substr(1));
    return t;
}

engine::Button* MakeButton(const std::string& name, engine::Transform* parent, Vector2 position, Vector2 size,
                           const std::string& label, engine::Color color, std::function<void()> onClick) {
    // The corner radius follows the height: a button 120 high gets 36.
    auto* go = Panel(name, parent, position, size, color, size.y * 0.3f);
    auto* button = go->AddComponent<engine::Button>();
    // Closing and going back sound softer than going on.
    const bool back = label == "icon:close" || label == "X" || label == "<";
    if (onClick) button->AddListener(std::move(onClick));
    ClickSound(button, back ? BACK_SOUND : CLICK_SOUND);
    // Tests for the prefix only, and the sprite name keeps it: "icon:close" is passed on whole. An
    // empty label creates no child at all.
    if (label.rfind("icon:", 0) == 0)
        Icon("Icon", go->transform(), {0, 0}, size * 0.6f, label);
    else if (!label.empty())
        Label("Label", go->transform(), {0, 0}, size, label, size.y * 0.42f, engine::Color::white(), true);
    return button;
}

// Reuses the sound component already on the button, so calling this after MakeButton replaces the
// sound id instead of adding a second component.
ButtonSoundNew* ClickSound(engine::Button* button, const std::string& soundId) {
    GameObject* go = button->gameObject();
    auto* sound = go->GetComponent<ButtonSoundNew>();
    if (!sound) sound = go->AddComponent<ButtonSoundNew>();
    sound->soundId = soundId;
    return sound;
}

// Attaches no listener: the caller adds one and must keep exactly one of the children "Off" and
// "On" active. A label "@music" gives the keys "music_off" and "music_on", while "Music" gives
// "Music: OFF" and "Music: ON".
engine::Button* MakeSwitch(const std::string& name, engine::Transform* parent, Vector2 position,
                           const std::string& label, bool on) {
    const Vector2 size{420, 120};
    auto* button = MakeButton(name, parent, position, size, "", BLUE);
    auto* t = button->transform();
    auto* off = Panel("Off", t, {0, 0}, size, engine::Color{0.6f, 0.6f, 0.62f, 1}, size.y * 0.3f);
    // The look covers the whole button, so it must let taps through to the button's own image.
    off->GetComponent<engine::Image>()->raycastTarget = false;
    Label("Label", off->transform(), {0, 0}, size, label[0] == '@' ? label + "_off" : label + ": OFF", 48,
          engine::Color::white(), true);
    auto* onLook = Panel("On", t, {0, 0}, size, GREEN, size.y * 0.3f);
    onLook->GetComponent<engine::Image>()->raycastTarget = false;
    Label("Label", onLook->transform(), {0, 0}, size, label[0] == '@' ? label + "_on" : label + ": ON", 48,
          engine::Color::white(), true);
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

// Calling it again on the same text replaces both key and arguments. Refresh comes last because it
// has to see the new values. A null text is handed back untouched.
engine::Text* Localize(engine::Text* text, const std::string& key, std::vector<std::string> args) {
    if (!text) return text;
    auto* loc = text->gameObject()->GetComponent<engine::LocalizedText>();
    if (!loc) loc = text->gameObject()->AddComponent<engine::LocalizedText>();
    loc->key = key;
    loc->args = std::move(args);
    loc->Refresh();
    return text;
}

engine::Text* LocLabel(const std::string& name, engine::Transform* parent, Vector2 position, Vector2 size,
                       const std::string& key, float fontSize, engine::Color color, bool bold) {
    return Localize(Label(name, parent, position, size, "", fontSize, color, bold), key);
}

engine::Button* LocButton(const std::string& name, engine::Transform* parent, Vector2 position, Vector2 size,
                          const std::string& key, engine::Color color, std::function<void()> onClick) {
    // The single space makes MakeButton create its Label child; with an empty label there would be
    // no text for Localize to fill. It also means the button gets the ordinary click sound
    // whatever the key is.
    auto* button = MakeButton(name, parent, position, size, " ", color, std::move(onClick));
    Localize(button->gameObject()->GetComponentInChildren<engine::Text>(true), key);
    return button;
}

PopupParts MakePopup(PopupManager* manager, const std::string& id, const std::string& title, Vector2 size,
                     engine::Color titleColor, float titleFontSize) {
    // The dimmer catches taps, so the screen behind can't be pressed while the popup is up.
    GameObject* root = FullScreen(id, manager->transform(), DIM, true);
    auto* popup = root->AddComponent<Popup>();
    popup->animType = Popup::AnimType::Zoom;
    popup->animDuration = 0.3f;
    // A little overshoot, so the panel pops in.
    popup->animCurve = engine::AnimationCurve{{0, 0, 0, 3.2f}, {0.7f, 1.08f, 0, 0}, {1, 1, 0, 0}};
    GameObject* panel = Panel("Panel", root->transform(), {0, 0}, size, PANEL, 56);
    // Only the panel is handed over for the animation, not the dimmer around it.
    popup->animContainer = panel->GetComponent<engine::RectTransform>();
    // For a panel 900 high the title sits at 900 / 2 - 110 = 340.
    Label("Title", panel->transform(), {0, size.y / 2 - 110}, {size.x - 80, 120}, title, titleFontSize, titleColor,
          true);
    // The id given here is the one under which the manager lists the popup.
    manager->popupInfos.push_back({id, popup});
    return {popup, panel->transform()};
}

PopupParts LocPopup(PopupManager* manager, const std::string& id, const std::string& titleKey, Vector2 size,
                    engine::Color titleColor, float titleFontSize) {
    PopupParts parts = MakePopup(manager, id, "", size, titleColor, titleFontSize);
    // Finds the title by its object name, so this must match the "Title" that MakePopup uses, or
    // the heading stays blank.
    for (auto* child : parts.panel->children())
        if (child->gameObject()->name == "Title") Localize(child->gameObject()->GetComponent<engine::Text>(), titleKey);
    return parts;
}

// The callback holds a Ref and tests it when run, so a button that outlives the popup does
// nothing.
std::function<void()> HidePopup(Popup* popup, bool cancelled) {
    engine::Ref<Popup> p(popup);
    return [p, cancelled] {
        if (p) p->Hide(cancelled);
    };
}

// Starts inactive, so the fade waits until the caller activates the object. It lets taps through
// while the black clears.
GameObject* FadeIn(engine::Transform* parent) {
    GameObject* go = FullScreen("FadeIn", parent, engine::Color::black(), false);
    auto* fade = go->AddComponent<ScreenFade>();
    fade->fromAlpha = 1;
    fade->toAlpha = 0;
    fade->hideWhenDone = true;
    go->SetActive(false);
    return go;
}

// Also starts inactive. Once active it blocks taps, and it stays up at full alpha afterwards, so
// the old screen does not show again before the next one.
GameObject* FadeOut(engine::Transform* parent) {
    GameObject* go = FullScreen("FadeOut", parent, engine::Color::clear(), true);
    auto* fade = go->AddComponent<ScreenFade>();
    fade->fromAlpha = 0;
    fade->toAlpha = 1;
    fade->duration = 0.2f;
    fade->hideWhenDone = false;
    go->SetActive(false);
    return go;
}

}  // namespace VornBase::FlowUi
