#pragma once
// The pieces of the main menu scene, each built by its own function. The scene builder makes the
// managers and the frame (top bar, page strip, tab bar, overlay), then hands this to each piece.
#include <functional>

#include "engine/core/GameObject.h"
#include "engine/ui/UI.h"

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
