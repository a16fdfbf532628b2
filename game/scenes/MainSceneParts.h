#pragma once
// The pieces of the main menu scene, each built by its own function. The scene builder makes the
// managers and the frame (top bar, page strip, tab bar, overlay), then hands this to each piece.
#include <functional>
#include <string>

#include "engine/anim/AnimationClip.h"
#include "engine/core/GameObject.h"
#include "engine/ui/UI.h"

namespace engine {
class Animation;
}

namespace VornBase {

class CanvasManager;
class CanvasAnimations;
class ChestsManager;
class DailyRewardsManager;
class PageSwiper;
class PopupManager;

struct MainMenuParts {
    CanvasManager* menu = nullptr;
    CanvasAnimations* animations = nullptr;
    ChestsManager* chests = nullptr;
    DailyRewardsManager* daily = nullptr;
    PageSwiper* swiper = nullptr;
    PopupManager* popups = nullptr;
    engine::Transform* canvas = nullptr;   // the menu's canvas
    engine::Transform* overlay = nullptr;  // the canvas above it: popups, the chest window, effects
    engine::GameObject* topBar = nullptr;
    engine::GameObject* downBar = nullptr;  // the tab bar
    engine::GameObject* coinsGroup = nullptr;
    engine::GameObject* livesGroup = nullptr;
    engine::GameObject* hammersGroup = nullptr;
    engine::GameObject* plusHeartButton = nullptr;
    engine::GameObject* plusHammerButton = nullptr;
    // The five pages, 1 to 5.
    engine::Transform* pages[5] = {};
};

// A click action calling a CanvasManager operation, found when the click comes.
std::function<void()> OnMenu(void (CanvasManager::*op)());

// The menu's dialogs share one panel size, with a slightly smaller title than the level's.
constexpr engine::Vector2 MENU_POPUP_SIZE{860, 820};
constexpr float MENU_TITLE_SIZE = 72;
// The chests' own colours, on their buttons and their progress bars.
constexpr engine::Color CHEST_BLUE{0.30f, 0.55f, 0.95f, 1};
constexpr engine::Color CHEST_PINK{0.95f, 0.42f, 0.66f, 1};
// The dark pill behind a counter or a countdown.
constexpr engine::Color PILL{0.12f, 0.10f, 0.24f, 0.7f};

// A rounded panel that lets clicks through to what lies under it.
engine::GameObject* Backdrop(const std::string& name, engine::Transform* parent, engine::Vector2 position,
                             engine::Vector2 size, engine::Color color, float cornerRadius);
// `clip` on `go`, as its default clip and one Play can name; it waits for Play.
engine::Animation* AttachClip(engine::GameObject* go, engine::AnimationClipPtr clip);
// `clip` on `go`, playing whenever the object is enabled.
engine::Animation* AutoPlayClip(engine::GameObject* go, engine::AnimationClipPtr clip);

void BuildHomePage(engine::Transform* page, MainMenuParts& parts);
void BuildChestWindow(MainMenuParts& parts);
void BuildShopPage(engine::Transform* page, MainMenuParts& parts);
void BuildProgressPage(engine::Transform* page, MainMenuParts& parts);
void BuildSettingsPage(engine::Transform* page, MainMenuParts& parts);
// The settings and language popups and the daily gift popup.
void BuildMenuPopups(MainMenuParts& parts);
// The cloud sign-in button on the home page and its popup.
void BuildSignInPopup(MainMenuParts& parts);

}  // namespace VornBase
