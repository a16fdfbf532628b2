#pragma once
// The progress page of the main menu: the player's record at a glance, with the way to the next
// stars chest and level chest.
#include <string>

#include "engine/core/Object.h"
#include "engine/ui/UI.h"

namespace VornBase {

class ProgressBoard : public engine::Component {
public:
    engine::Ref<engine::Text> levelText, starsText, hammersText, roomsText, coinsText;
    engine::Ref<engine::Text> starsChestText, levelChestText;
    engine::Ref<engine::Image> starsChestFill, levelChestFill;

    void Update() override;
    std::string TypeName() const override { return "VornBase.ProgressBoard"; }
};

}  // namespace VornBase
