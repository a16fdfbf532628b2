#pragma once
// Runs the rooms page of the main menu: which rooms look locked, current or finished, the room
// that is open large, and what follows a finished room (the well-done panel, then the brown
// rooms chest). From level 20 on; below it the page shows the unlock panel.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/ScrollRect.h"
#include "game/shared/DataToSave.h"

namespace VornBase {

class ChestsManager;
class PageSwiper;
class Room;
class RoomButton;

class RoomsController : public engine::Component {
public:
    // Room 1 first.
    std::vector<engine::Ref<Room>> myRooms;
    engine::Ref<engine::GameObject> downBar, coinsGroup, contentGroup, plusHeartBttn, plusHammerBttn;
    engine::Ref<engine::GameObject> backButton;
    engine::Ref<PageSwiper> swiper;
    engine::Ref<engine::ScrollRect> scrollView;
    engine::Ref<engine::GameObject> UnlockPanel;
    engine::Ref<engine::GameObject> wellDoneBckg, wellDoneInfo;
    engine::Ref<engine::GameObject> topBarInfo, roomHeader;
    engine::Ref<ChestsManager> chestsManager;
    // Shown at the end of the list once every room is finished.
    engine::Ref<engine::GameObject> closingCard;
    engine::Ref<Room> activeRoom;
    int counter = 0;

    void Start() override;

    void SetRooms();
    void BlockAllRooms();
    void RoomClicked(Room* room);
    void BackClicked();
    void UnlockNextRoom();
    void HideAllRooms();
    void ShowAllRooms();
    void ShowWellDonePanel();
    void ShowRoomRewardPanel();
    void ShowHideRewardCanvas(bool status);

    // The record's five built flags of the current room. A record from elsewhere may hold another
    // number of them, or none: it is read as five (missing ones not built, extra ones dropped), and
    // a room number below 1 as 1, before any room code indexes them.
    static std::vector<int32_t>& Flags(DataToSave& record);
    static void Normalise(DataToSave& record);
    // The current room's number, 1 past the list once every room is finished.
    int CurrentRoom() const;
    bool AllRoomsFinished() const;
    bool IsCurrentRoomButton(const RoomButton* button) const;
    bool StripMoving() const;

    std::string TypeName() const override { return "VornBase.RoomsController"; }
};

}  // namespace VornBase
