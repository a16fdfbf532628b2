#pragma once
// Small builders for the dialogs and overlays of the flow scenes: panels, labels and buttons placed
// by anchored position on a 1080 x 1920 canvas.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/UI.h"

namespace VornBase {
class ButtonSoundNew;
class Popup;
class PopupManager;
}  // namespace VornBase

namespace VornBase::FlowUi {

// Rounded panel colours of the game's dialogs.
inline constexpr engine::Color DIM{0.05f, 0.04f, 0.10f, 0.72f};
inline constexpr engine::Color PANEL{0.98f, 0.95f, 0.88f, 1};
inline constexpr engine::Color TITLE{0.36f, 0.20f, 0.55f, 1};
inline constexpr engine::Color INK{0.22f, 0.18f, 0.26f, 1};
inline constexpr engine::Color GREEN{0.30f, 0.74f, 0.36f, 1};
inline constexpr engine::Color ORANGE{0.98f, 0.60f, 0.18f, 1};
inline constexpr engine::Color RED{0.89f, 0.30f, 0.30f, 1};
inline constexpr engine::Color BLUE{0.27f, 0.56f, 0.92f, 1};

// An overlay canvas of its own, drawn above the scene's other canvases.
engine::GameObject* OverlayCanvas(const std::string& name, int sortingOrder);
// Covers its parent.
engine::GameObject* FullScreen(const std::string& name, engine::Transform* parent, engine::Color color,
                               bool blocksTaps);
engine::GameObject* Panel(const std::string& name, engine::Transform* parent, engine::Vector2 position,
                          engine::Vector2 size, engine::Color color, float cornerRadius = 40);
// A text of "@key" is the string of that key in the selected language, kept up to date.
engine::Text* Label(const std::string& name, engine::Transform* parent, engine::Vector2 position,
                    engine::Vector2 size, const std::string& text, float fontSize, engine::Color color,
                    bool bold = false);
// Every button of the game clicks when pressed.
inline constexpr const char* CLICK_SOUND = "click";
inline constexpr const char* BACK_SOUND = "back";
// The button's click sound, made once per button: a second call changes the id, it never adds a
// second sound.
ButtonSoundNew* ClickSound(engine::Button* button, const std::string& soundId = CLICK_SOUND);
// A label of the form "icon:<name>" shows that icon instead of a text. The button clicks (a close
// or back button with the softer "back").
engine::Button* MakeButton(const std::string& name, engine::Transform* parent, engine::Vector2 position,
                           engine::Vector2 size, const std::string& label, engine::Color color,
                           std::function<void()> onClick = nullptr);
// A button whose first child shows the "off" look and second child the "on" look.
engine::Button* MakeSwitch(const std::string& name, engine::Transform* parent, engine::Vector2 position,
                           const std::string& label, bool on);
engine::Image* Icon(const std::string& name, engine::Transform* parent, engine::Vector2 position,
                    engine::Vector2 size, const std::string& sprite, engine::Color color = engine::Color::white());

// Keeps `text` in the selected language: the string of `key`, with `args` filled into "{0}"...
engine::Text* Localize(engine::Text* text, const std::string& key, std::vector<std::string> args = {});
// A label whose text is the string of `key`.
engine::Text* LocLabel(const std::string& name, engine::Transform* parent, engine::Vector2 position,
                       engine::Vector2 size, const std::string& key, float fontSize, engine::Color color,
                       bool bold = false);
// A button whose label is the string of `key`.
engine::Button* LocButton(const std::string& name, engine::Transform* parent, engine::Vector2 position,
                          engine::Vector2 size, const std::string& key, engine::Color color,
                          std::function<void()> onClick = nullptr);

struct PopupParts {
    Popup* popup;
    engine::Transform* panel;
};
// A dialog: a dimmed full-screen back that swallows taps, and a centred panel that zooms in, with
// its title along the top. Registered with the manager under `id`.
PopupParts MakePopup(PopupManager* manager, const std::string& id, const std::string& title, engine::Vector2 size,
                     engine::Color titleColor = TITLE, float titleFontSize = 76);
// MakePopup with its title in the selected language.
PopupParts LocPopup(PopupManager* manager, const std::string& id, const std::string& titleKey, engine::Vector2 size,
                    engine::Color titleColor = TITLE, float titleFontSize = 76);
// A click action that hides the popup; it does nothing once the popup is gone.
std::function<void()> HidePopup(Popup* popup, bool cancelled = true);

// The scene's fades, both inactive until shown: the fade-in clears the black and hides itself; the
// fade-out darkens the screen, stays, and swallows taps while the next scene loads.
engine::GameObject* FadeIn(engine::Transform* parent);
engine::GameObject* FadeOut(engine::Transform* parent);

}  // namespace VornBase::FlowUi
