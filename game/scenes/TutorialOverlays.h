#pragma once
// The in-level tutorial overlays of the level scene: the two-page welcome of the first level and
// one overlay per booster, each with a button that tries the booster for free. They sit on a
// canvas of their own above the HUD and below the dialogs, so a booster offer opened from a
// tutorial shows over it.
namespace engine {
class Button;
class GameObject;
}  // namespace engine

namespace VornBase {

class TutorialsMngGameplay;

// The usable look of each booster button, shown when its tutorial ends.
struct BoosterLooks {
    engine::GameObject* pencil = nullptr;
    engine::GameObject* eraser = nullptr;
    engine::GameObject* clock = nullptr;
    engine::GameObject* shuffle = nullptr;
};

struct TutorialOverlayRefs {
    engine::Button* pageButton = nullptr;  // buttonTut1
    engine::Button* magnetButton = nullptr;
    engine::Button* eraserButton = nullptr;
    engine::Button* clockButton = nullptr;
    engine::Button* shuffleButton = nullptr;
};

// Builds the overlays hidden and wires them into `tutorials`.
TutorialOverlayRefs BuildTutorialOverlays(TutorialsMngGameplay* tutorials, const BoosterLooks& looks);

}  // namespace VornBase
