#pragma once
// The shop page of the main menu: three of a booster for coins, at the same prices as in a level,
// and full lives while some are missing.
#include <string>

#include "engine/core/Object.h"
#include "engine/ui/UI.h"

namespace VornBase {

class MenuShop : public engine::Component {
public:
    enum class Offer { Magnet, Eraser, Clock, Shuffle };

    engine::Ref<engine::Button> livesButton;
    // Booster stocks shown beside the offers: magnet, eraser, clock, shuffle.
    engine::Ref<engine::Text> stockTexts[4];

    // Spends the price and adds three of the booster, or shows "shoppopup" when the coins fall short.
    void Buy(Offer offer);
    static int Price(Offer offer);

    void Update() override;
    std::string TypeName() const override { return "VornBase.MenuShop"; }
};

}  // namespace VornBase
