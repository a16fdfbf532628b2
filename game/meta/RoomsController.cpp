/*
 * Turns the record's room number and built flags into the look of the rooms page. Start locks the
 * cards, hands the controller to the rooms and their buttons, and lets SetRooms open them by
 * number. RoomClicked and BackClicked switch between the list and one large room through
 * activeRoom, which the build buttons consult too. After a purchase UnlockNextRoom counts the
 * flags; once all are set it clears them, raises the room number and brings up the well-done
 * panel, after which the rooms chest can open.
 */
#include "game/meta/RoomsController.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "game/content/RoomData.h"
#include "game/meta/ChestsManager.h"
#include "game/meta/PageSwiper.h"
#include "game/meta/Room.h"
#include "game/meta/RoomButton.h"
#include "game/persistence/LocalSaveManager.h"
#include "game/shared/GameMaster.h"
#include "game/ui/SoundManager.h"

namespace VornBase {

namespace {
void SetActive(const engine::Ref<engine::GameObject>& go, bool on) {
    if (go) go->SetActive(on);
}
DataToSave* Record() {
    auto* save = LocalSaveManager::Instance();
    return save ? &save->dadesLocals : nullptr;
}
}  // namespace

void RoomsController::Normalise(DataToSave& record) {
    // A missing list becomes an empty one first, so the size check below fills it with zeros like
    // any other short list.
    if (!record.roomObjectsUnlocked) record.roomObjectsUnlocked = std::make_shared<std::vector<int32_t>>();
    if (record.roomObjectsUnlocked->size() != size_t(ROOM_DECORATIONS)) {
        engine::Log::Warning("[Rooms] the record holds " + std::to_string(record.roomObjectsUnlocked->size()) +
                             " room flags; read as " + std::to_string(ROOM_DECORATIONS));
        record.roomObjectsUnlocked->resize(ROOM_DECORATIONS, 0);
    }
    // Only the lower end is corrected: a number past the list is valid and means that every room
    // is finished.
    if (record.roomNumber < 1) record.roomNumber = 1;
}

std::vector<int32_t>& RoomsController::Flags(DataToSave& record) {
    Normalise(record);
    // The caller gets the record's own list, so writing to it changes the record at once, but
    // storage only at the next SaveGameLocally.
    return *record.roomObjectsUnlocked;
}

int RoomsController::CurrentRoom() const {
    DataToSave* record = Record();
    return record ? std::max(record->roomNumber, 1) : 1;
}

// With 8 rooms, number 8 is still being built and 9 means finished. An empty list needs its own
// check, since the lowest number, 1, is already greater than 0.
bool RoomsController::AllRoomsFinished() const { return !myRooms.empty() && CurrentRoom() > int(myRooms.size()); }

bool RoomsController::IsCurrentRoomButton(const RoomButton* button) const {
    const int current = CurrentRoom();
    if (current > int(myRooms.size()) || !myRooms[current - 1]) return false;
    for (const auto& b : myRooms[current - 1]->roomButtons)
        if (b.Is(button)) return true;
    return false;
}

bool RoomsController::StripMoving() const { return swiper && swiper->isMoving; }

void RoomsController::Start() {
    // Has to come before SetRooms; the other way round it would lock the rooms that were just
    // opened.
    BlockAllRooms();
    SetRooms();
    // Once all rooms are finished the number lies past the list, so the last room is scrolled to.
    // An empty list gives 0, which the check below rejects.
    const int shown = std::min(CurrentRoom(), int(myRooms.size()));
    if (scrollView && shown >= 1 && myRooms[shown - 1])
        if (auto* rt = myRooms[shown - 1]->GetComponent<engine::RectTransform>()) scrollView->ScrollTo(rt);
}

void RoomsController::BlockAllRooms() {
    for (const auto& room : myRooms) {
        if (!room) continue;
        room->BlockRoom();
        room->myController = this;
        for (const auto& b : room->roomButtons)
            if (b) b->myRoomParent = this;
    }
}

void RoomsController::SetRooms() {
    DataToSave* record = Record();
    if (!record) return;
    Normalise(*record);
    const int count = int(myRooms.size());
    if (record->actualLevel < GameMaster::LEVEL_UNLOCK_ROOMS) {
        SetActive(UnlockPanel, true);
        SetActive(closingCard, false);
        // A record replaced by an earlier one (the cloud's) locks what was open.
        for (const auto& room : myRooms)
            if (room && room->roomUnlocked) room->BlockRoom();
        return;
    }
    SetActive(UnlockPanel, false);
    const int current = record->roomNumber;
    // With room 3 current, rooms 1 and 2 open fully, room 3 partly, and room 4 onwards is blocked
    // again only if it was open before.
    for (int i = 1; i <= count; ++i) {
        const auto& room = myRooms[i - 1];
        if (!room) continue;
        if (i == current)
            room->UnlockPartialRoom();
        else if (i < current)
            room->UnlockFullRoom();
        else if (room->roomUnlocked)
            room->BlockRoom();
    }
    // SetRooms may run while a room is large, and the card must not appear then; BackClicked does
    // not bring it up itself.
    SetActive(closingCard, AllRoomsFinished() && !activeRoom);
}

void RoomsController::RoomClicked(Room* room) {
    // From here on CanBuild accepts this room's buttons. The strip and the list are switched off
    // below so that neither scrolls while the room is large.
    activeRoom = room;
    if (swiper) swiper->SetEnabled(false);
    for (const auto* go : {&downBar, &coinsGroup, &contentGroup, &plusHeartBttn, &plusHammerBttn}) SetActive(*go, false);
    SetActive(backButton, true);
    if (scrollView) scrollView->SetEnabled(false);
}

void RoomsController::BackClicked() {
    if (!activeRoom) return;
    // Kept in a local, since activeRoom is cleared before the room closes. Whatever runs during
    // the closing then finds no room open, and a second call ends at the check above.
    Room* room = activeRoom.get();
    activeRoom = nullptr;
    room->BackButtonPressed();
    if (swiper) swiper->SetEnabled(true);
    for (const auto* go : {&downBar, &coinsGroup, &contentGroup}) SetActive(*go, true);
    SetActive(backButton, false);
    if (scrollView) scrollView->SetEnabled(true);
    SetActive(plusHeartBttn, true);
    SetActive(plusHammerBttn, true);
}

void RoomsController::HideAllRooms() {
    for (const auto& room : myRooms)
        if (room && !room->touched) room->gameObject()->SetActive(false);
    SetActive(closingCard, false);
}

void RoomsController::ShowAllRooms() {
    for (const auto& room : myRooms)
        if (room) room->gameObject()->SetActive(true);
    SetActive(closingCard, AllRoomsFinished());
}

void RoomsController::UnlockNextRoom() {
    auto* save = LocalSaveManager::Instance();
    if (!save) return;
    DataToSave& record = save->dadesLocals;
    auto& flags = Flags(record);
    counter = int(std::count(flags.begin(), flags.end(), 1));
    if (counter < int(flags.size())) return;
    // The same flags serve the next room, which has to start with nothing built.
    std::fill(flags.begin(), flags.end(), 0);
    ShowWellDonePanel();
    record.roomNumber = AddCapped(record.roomNumber, 1);
    // After the last room the number is one past the list, and there is no card left to unlock.
    if (record.roomNumber >= 1 && record.roomNumber <= int(myRooms.size()) && myRooms[record.roomNumber - 1])
        myRooms[record.roomNumber - 1]->UnlockPartialRoom();
    // Saved only after both the flags and the number have changed; a save between them would store
    // the finished room as current with nothing built.
    save->SaveGameLocally();
}

void RoomsController::ShowWellDonePanel() {
    ShowHideRewardCanvas(false);
    SetActive(wellDoneBckg, true);
    SetActive(wellDoneInfo, true);
    if (auto* sounds = SoundManager::Instance()) sounds->Play("roomfinished");
}

void RoomsController::ShowRoomRewardPanel() {
    SetActive(wellDoneBckg, false);
    SetActive(wellDoneInfo, false);
    if (chestsManager) {
        // The header, top bar and back button stay hidden on this path; only the path without a
        // chest window shows them again here.
        chestsManager->OpenRoomsChest();
        return;
    }
    // Without the chest window the room stays usable.
    engine::Log::Warning("[Rooms] no chests manager: the rooms chest is skipped");
    ShowHideRewardCanvas(true);
}

void RoomsController::ShowHideRewardCanvas(bool status) {
    SetActive(roomHeader, status);
    SetActive(topBarInfo, status);
    SetActive(backButton, status);
}

}  // namespace VornBase
