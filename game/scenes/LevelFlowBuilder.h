#pragma once
// Builds the level scene's flow layer under the level canvas: popups, sounds, the level flow
// controller, fade overlays, the block panel, the level text and the pause button.
// The level scene builder calls BuildLevelFlow once, after it created its canvas. The HUD pieces
// (pause button, level text) go on that canvas; dialogs and overlays on a canvas of their own
// drawn above it.
namespace engine {
class Transform;
class GameObject;
class Button;
class Text;
}  // namespace engine

namespace VornBase {

class MenuManager;
class PopupManager;
class SoundManager;
class GameOverTimer;
class Timer;

struct LevelFlowRefs {
    MenuManager* menuManager = nullptr;
    PopupManager* popupManager = nullptr;
    SoundManager* soundManager = nullptr;
    engine::Button* pauseButton = nullptr;
    engine::Button* settingsButton = nullptr;
    engine::Text* levelText = nullptr;
    engine::GameObject* blockPanel = nullptr;
    engine::GameObject* fadeIn = nullptr;
    engine::GameObject* fadeOut = nullptr;
    GameOverTimer* fullBarTimer = nullptr;   // countdown of "losepopupfullbar"
    GameOverTimer* noTimeTimer = nullptr;    // countdown of "losepopupnotime"
};

// `timer` may be null and set later through menuManager->timer.
LevelFlowRefs BuildLevelFlow(engine::Transform* canvas, Timer* timer = nullptr);

}  // namespace VornBase
