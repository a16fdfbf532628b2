// The rooms page and the rooms tutorial as the driver reports them.
#include "app/driver/ButtonFinder.h"
#include "app/driver/GameProbe.h"
#include "engine/core/Engine.h"
#include "game/meta/Room.h"
#include "game/meta/RoomButton.h"
#include "game/meta/RoomsController.h"
#include "game/meta/TutorialsManager.h"
#include "game/persistence/LocalSaveManager.h"

namespace app {

using json = nlohmann::ordered_json;

namespace {

bool Shown(const engine::Ref<engine::GameObject>& go) { return go && go->activeInHierarchy(); }

// A single unbuilt button makes an unlocked room "partial": built, built, unbuilt gives "partial".
// Empty button entries are ignored, so an unlocked room with no buttons at all counts as "full".
const char* LookOf(const VornBase::Room& room) {
    if (!room.roomUnlocked) return "locked";
    for (const auto& b : room.roomButtons)
        if (b && !b->hasBeenBuyed) return "partial";
    return "full";
}

}  // namespace

json GameProbe::Rooms() {
    auto* rooms = engine::FindObjectOfType<VornBase::RoomsController>(true);
    if (!rooms) return nullptr;
    auto* save = engine::FindObjectOfType<VornBase::LocalSaveManager>(true);
    json list = json::array();
    int number = 0;
    for (const auto& room : rooms->myRooms) {
        // Counted before the empty check, so a room's number is its place in myRooms starting at
        // 1. If the second entry is empty, the list shows rooms 1 and 3, not 1 and 2.
        ++number;
        if (!room) continue;
        list.push_back(json{{"room", number}, {"card", room->gameObject()->name}, {"state", LookOf(*room)}});
    }
    // Stays null while no room is active, which tells "no room open" from an open room with an
    // empty button list.
    json open = nullptr;
    if (VornBase::Room* active = rooms->activeRoom.get()) {
        json buttons = json::array();
        for (const auto& b : active->roomButtons) {
            if (!b) continue;
            // A build button needs more than its component: it is reported interactable only when
            // its object is active, the engine button accepts input and CanBuild agrees. Without
            // an engine button it is still listed, as not interactable.
            auto* button = b->GetComponent<engine::Button>();
            buttons.push_back(json{{"button", b->gameObject()->name},
                                   {"built", b->hasBeenBuyed},
                                   {"cost", b->cost},
                                   {"interactable", b->gameObject()->activeInHierarchy() && button &&
                                                        button->IsInteractable() && b->CanBuild()}});
        }
        // Uses the same numbering from 1 as the list above, so the open room can be matched to its
        // card. It stays 0 when the active room is not in myRooms.
        int index = 0;
        for (size_t i = 0; i < rooms->myRooms.size(); ++i)
            if (rooms->myRooms[i].get() == active) index = int(i) + 1;
        open = json{{"room", index}, {"buttons", buttons}};
    }
    // Without a save manager only roomNumber turns null; the rest comes from the rooms controller
    // and is still reported.
    return json{{"roomNumber", save ? json(save->dadesLocals.roomNumber) : json(nullptr)},
                {"unlockPanel", Shown(rooms->UnlockPanel)},
                {"list", list},
                {"allRoomsDone", Shown(rooms->closingCard)},
                {"open", open},
                {"wellDone", Shown(rooms->wellDoneInfo)}};
}

json GameProbe::MenuTutorial() {
    auto* t = engine::FindObjectOfType<VornBase::TutorialsManager>(true);
    if (!t) return nullptr;
    // An empty step means nothing is on screen and becomes null, so callers have a single value to
    // test for.
    const std::string step = t->StepShown();
    return step.empty() ? json(nullptr) : json(step);
}

json GameProbe::MenuTutorialButtons() {
    json paths = json::array();
    auto* t = engine::FindObjectOfType<VornBase::TutorialsManager>(true);
    if (!t) return paths;
    // Both groups are checked independently; if both are showing, the buttons of roomsTutorial
    // come first.
    for (const auto* group : {&t->roomsTutorial, &t->roomsMenuTutorial}) {
        if (!Shown(*group)) continue;
        for (auto* b : (*group)->GetComponentsInChildren<engine::Button>())
            if (b->IsInteractable()) paths.push_back(ButtonFinder::PathOf(b->gameObject()));
    }
    return paths;
}

}  // namespace app
