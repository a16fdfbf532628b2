#pragma once
// The level scene "2-GameLevel" (and its test copy "3-GameLevelCopia"): camera, play area with
// floor and walls, the tile bar's slots, the HUD, and the level-play controllers wired together.
// This is the one place that knows where things sit on screen.
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "game/levelplay/Level.h"
#include "game/scenes/LevelFlowBuilder.h"

namespace engine {
class Camera;
class Canvas;
class GameObject;
}  // namespace engine

namespace VornBase {

class BarWarning;
class CardsManager;
class ComboBarController;
class GameManager;
class Timer;
class TimerWarning;
class TutorialsMngGameplay;

struct GameLevelSceneOptions {
    // Play the level generator's list (the test copy of the scene).
    bool isTesting = false;
    // Plays this list instead of the authored levels (tests and tools); null for the authored list.
    const std::vector<Level>* levels = nullptr;
};

// What the builder made, for tests and tools.
struct GameLevelRefs {
    GameManager* gameManager = nullptr;
    Timer* timer = nullptr;
    TimerWarning* timerWarning = nullptr;
    BarWarning* barWarning = nullptr;
    CardsManager* cardsManager = nullptr;
    ComboBarController* comboBar = nullptr;
    TutorialsMngGameplay* tutorials = nullptr;
    engine::Camera* camera = nullptr;
    engine::Canvas* canvas = nullptr;
    engine::GameObject* targetBar = nullptr;
    engine::GameObject* floor = nullptr;
    LevelFlowRefs flow;
};

class GameLevelScene {
public:
    static constexpr const char* NAME = "2-GameLevel";
    static constexpr const char* TEST_NAME = "3-GameLevelCopia";

    // Play-area geometry (world units). The camera looks straight down; screen up is world +z.
    static constexpr float ORTHO_SIZE = 7.5f;
    static constexpr float CAMERA_Z = -0.8f;
    static constexpr float CAMERA_HEIGHT = 20.0f;
    static constexpr float FLOOR_Y = -5.0f;        // top face of the floor
    static constexpr float WALL_TOP_Y = 2.0f;
    static constexpr float BOTTOM_WALL_Z = -5.8f;  // inner face; the reset point (0, 0, -5) lies inside
    static constexpr float TOP_WALL_Z = 4.2f;      // inner face; items spawn up to z = 3.5
    static constexpr float WALL_INSET = 0.15f;     // side walls' inner faces lie this far inside the screen
    static constexpr float BAR_Y = 3.0f;
    static constexpr float BAR_Z = -6.4f;
    static constexpr float SLOT_SPACING = 0.95f;
    static constexpr float SLOT_SIZE = 0.84f;   // width of a slot's well
    static constexpr float TRAY_DEPTH = 1.15f;
    static constexpr float BAR_MARGIN = 0.15f;  // least room between the tray and a screen edge
    static constexpr float COMBO_BAR_SECONDS = 4.0f;
    // The pile steps at 60 Hz: half the cost of the engine's default, and nothing falls or is
    // thrown fast enough to pass through the floor, a wall or another item.
    static constexpr float PHYSICS_STEP = 1.0f / 60.0f;
    static constexpr float BOOSTER_ROW_Y = 95.0f;  // canvas height of the booster buttons' centres

    // Inner face of the side walls for a screen of width/height ratio r: just inside the screen's
    // edges, where the borders manager puts them.
    static float WallX(float r);
    static float TrayWidth();
    // The bar's width, as a share of its own, on a screen of width/height ratio r: 1 unless the
    // screen is too narrow for it.
    static float BarFit(float r);
    // Canvas units per world unit (the canvas fits the screen's height).
    static float CanvasUnitsPerWorldUnit() { return 1920.0f / (2 * ORTHO_SIZE); }

    // Registers both scenes with the current engine.
    static void Register();
    // Builds the scene's objects into the scene being built (the engine's scene load, or a
    // BuildScope in tests). Without usable content the level list is empty (logged).
    static GameLevelRefs Build(const GameLevelSceneOptions& options = {});
    // The refs of the last scene built with this engine (tests, the headless driver).
    static const GameLevelRefs& Last();
};

}  // namespace VornBase
