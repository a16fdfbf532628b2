#pragma once
// Page 2 of the main menu: the rooms list with its room cards, the open room's build buttons, the
// room-finished panel, and the rooms tutorial's overlays placed over the menu's real controls.
// Rooms come from content/rooms.json.
#include <string>

#include "engine/ui/UI.h"
#include "game/content/RoomData.h"

namespace VornBase {

class ChestsManager;
class PageSwiper;
class RoomsController;
class TutorialsManager;

// What the rooms page uses of the rest of the main menu. Any of it may be missing (a test's
// small scene); the page then does without.
struct RoomsPageLinks {
    engine::Transform* page = nullptr;           // page 2 of the strip, the size of the screen
    engine::Transform* tutorialCanvas = nullptr;  // a canvas above the menu, below the dialogs
    PageSwiper* swiper = nullptr;
    ChestsManager* chests = nullptr;
    // Hidden while a room is open.
    engine::GameObject *downBar = nullptr, *coinsGroup = nullptr, *contentGroup = nullptr;
    engine::GameObject *plusHeartBttn = nullptr, *plusHammerBttn = nullptr;
    // Hidden while a finished room's reward shows.
    engine::GameObject* topBarInfo = nullptr;
    // What the tutorial points at: the hammer counter, the rooms tab, the top and bottom bars.
    engine::RectTransform *hammerCounter = nullptr, *roomsTab = nullptr, *topBar = nullptr;
};

struct RoomsPageRefs {
    RoomsController* controller = nullptr;
    TutorialsManager* tutorials = nullptr;
};

// Reads the rooms once per process; "" when they are good, else every problem (also logged).
// Without good rooms the page keeps its header and an empty list.
std::string LoadRoomsContent();
const RoomsData& RoomsContent();
void ResetRoomsContent();

RoomsPageRefs BuildRoomsPage(const RoomsPageLinks& links);

struct MainMenuParts;
// Page 2 of the main menu's strip, wired into the menu's controller.
void BuildRoomsPage(engine::Transform* page, MainMenuParts& parts);

// The picture name of a room's picture drawn from parts.
std::string RoomPictureSprite(const std::string& room, const std::string& picture);

}  // namespace VornBase
