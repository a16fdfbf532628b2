#pragma once
// Shows the player's coins in its text and keeps it current while the text is on screen, so an
// offer to buy shows what the player can spend.
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/UI.h"

namespace VornBase {

class CoinBalance : public engine::Component {
public:
    engine::Ref<engine::Text> text;

    void OnEnable() override;
    void Update() override;
    std::string TypeName() const override { return "VornBase.CoinBalance"; }

private:
    int64_t shown = INT64_MIN;
    void Refresh();
};

}  // namespace VornBase
