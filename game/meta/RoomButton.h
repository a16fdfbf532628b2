#pragma once
// One build button of a room: pays its hammers, marks its decoration built in the record and
// pops the decoration's pictures in.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/UI.h"
#include "game/meta/RoomObject.h"

namespace VornBase {

class RoomsController;

class RoomButton : public engine::Component {
public:
    // Index into the record's roomObjectsUnlocked, 0 to 4.
    int buttonID = 0;
    int cost = 1;
    engine::Ref<RoomsController> myRoomParent;
    std::vector<engine::Ref<RoomObject>> roomObject;
    bool hasBeenBuyed = false;
    engine::Ref<engine::Text> costText;
    engine::Ref<engine::GameObject> myFX;

    void Start() override;

    void Build();
    void ButtonStatus(bool _buyed);
    // Its room is the open one and the page strip stands still.
    bool CanBuild() const;

    std::string TypeName() const override { return "VornBase.RoomButton"; }
};

}  // namespace VornBase
