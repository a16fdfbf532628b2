/*
 * Sells one decoration of a room for hammers and shows its pictures. Start restores a purchase
 * from the record's flags, while a press runs Build, which asks CanBuild, pays, saves and then
 * starts the pictures' appearance. The flag at buttonID in the record must agree with
 * hasBeenBuyed, which guards against paying twice.
 */
#include "game/meta/RoomButton.h"

#include <string>

#include "game/meta/CanvasManager.h"
#include "game/meta/Room.h"
#include "game/meta/RoomsController.h"
#include "game/persistence/LocalSaveManager.h"
#include "game/ui/SoundManager.h"

namespace VornBase {

void RoomButton::Start() {
    if (auto* button = GetComponent<engine::Button>()) button->AddListener([this] { Build(); });
    gameObject()->SetActive(false);
    if (costText) costText->text = std::to_string(cost);
    // Only the current room's buttons own the record's flags; the controller rebuilds the others.
    auto* save = LocalSaveManager::Instance();
    if (!save || !myRoomParent || !myRoomParent->IsCurrentRoomButton(this)) return;
    const auto& flags = RoomsController::Flags(save->dadesLocals);
    // A flag of 1 means bought; the range check covers a buttonID that the record has no flag for.
    if (buttonID >= 0 && buttonID < int(flags.size()) && flags[buttonID] == 1) ButtonStatus(true);
}

// The button must belong to the room now open, and the strip must be at rest.
bool RoomButton::CanBuild() const {
    if (!myRoomParent || !myRoomParent->activeRoom) return false;
    const auto& buttons = myRoomParent->activeRoom->roomButtons;
    bool mine = false;
    for (const auto& b : buttons) mine = mine || b.Is(this);
    return mine && !myRoomParent->StripMoving();
}

void RoomButton::Build() {
    auto* save = LocalSaveManager::Instance();
    if (!save || !CanBuild()) return;
    DataToSave& record = save->dadesLocals;
    auto& flags = RoomsController::Flags(record);
    // A decoration is paid once, however often its build is asked for.
    if (!hasBeenBuyed && record.totalHammers >= cost && buttonID >= 0 && buttonID < int(flags.size())) {
        // Payment and flag are saved before the pictures start to appear, so closing the game
        // during the animation loses neither.
        hasBeenBuyed = true;
        record.totalHammers -= cost;
        flags[buttonID] = 1;
        save->SaveGameLocally();
        SoundManager::PlayIfPresent("hammer");
        if (auto* menu = CanvasManager::Instance()) menu->SetTopBarInfo();
        if (myFX) myFX->SetActive(true);
        for (const auto& picture : roomObject) {
            if (!picture) continue;
            // Zero scale comes before activation, so the picture does not show at its old size
            // before AppearCor runs.
            picture->transform()->localScale = {0, 0, 0};
            picture->gameObject()->SetActive(true);
            picture->StartCoroutine(picture->AppearCor());
        }
        gameObject()->SetActive(false);
        // Called after each successful build, without testing here whether the room is complete.
        myRoomParent->UnlockNextRoom();
    }
    // Runs after a refused build too. After a purchase fewer hammers are left: 5 minus a cost of 3
    // leaves 2, too few for another button costing 3. activeRoom is read anew because
    // UnlockNextRoom ran in between.
    if (myRoomParent && myRoomParent->activeRoom) myRoomParent->activeRoom->LockHammerButtons();
}

// Sets the state without payment, saving or animation.
void RoomButton::ButtonStatus(bool _buyed) {
    hasBeenBuyed = _buyed;
    for (const auto& picture : roomObject)
        if (picture) picture->gameObject()->SetActive(_buyed);
}

}  // namespace VornBase
