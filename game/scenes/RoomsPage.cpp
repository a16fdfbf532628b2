#include "game/scenes/RoomsPage.h"

#include "game/scenes/FlowUi.h"
#include "game/scenes/MainSceneParts.h"
#include "game/shared/GameMaster.h"

namespace VornBase {

using namespace FlowUi;

// Until the rooms open the page shows what unlocks them.
void BuildRoomsPage(engine::Transform* page, MainMenuParts&) {
    LocLabel("Title", page, {0, 560}, {900, 120}, "tab_rooms", 84, TITLE, true);
    engine::GameObject* panel = Panel("UnlockPanel", page, {0, 60}, {820, 620}, PANEL, 56);
    Icon("Lock", panel->transform(), {0, 130}, {240, 240}, "icon:hammer");
    Localize(Label("Text", panel->transform(), {0, -110}, {760, 120}, "", 52, INK, true), "rooms_locked",
             {std::to_string(GameMaster::LEVEL_UNLOCK_ROOMS)});
}

}  // namespace VornBase
