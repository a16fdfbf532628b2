#pragma once
// The objective cards of a normal level: one card per objective with the item's picture and the
// count still to collect. A card whose count reaches zero leaves and the strip closes up.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/ui/Layout.h"
#include "engine/ui/UI.h"
#include "game/levelplay/Level.h"
#include "game/shared/Singleton.h"

namespace VornBase {

class CardsManager : public Singleton<CardsManager> {
public:
    static constexpr int MAX_CARDS = 6;
    // Seconds from the start of a leave to the effect, and from the effect to the card's end.
    static constexpr float LEAVE_TO_EFFECT = 0.3f;
    static constexpr float EFFECT_TO_HIDE = 1.0f;

    std::vector<engine::Ref<engine::GameObject>> cards;
    std::vector<engine::Ref<engine::Text>> textCards;
    std::vector<engine::Ref<engine::Image>> itemsImage;
    // Leave animation of each card; an entry is emptied once played.
    std::vector<engine::Ref<engine::Animation>> cardsAnim;
    engine::Ref<engine::HorizontalLayoutGroup> layoutGroup;
    engine::GameObject* cardFX = nullptr;  // template
    std::vector<int32_t> ids;
    std::vector<bool> deleting;
    int32_t spacingCount = 0;
    // Strip spacing by number of cards shown (1 to 6).
    std::array<float, MAX_CARDS> spacing{-740, -738, -561, -382, -218, -22};

    void SetCards(const Level& level);
    void DeleteCard(const std::vector<int32_t>& idObjective, const std::vector<int32_t>& numObjective);
    engine::Routine AnimationCard(int k);

    std::string TypeName() const override { return "VornBase.CardsManager"; }

private:
    void ApplySpacing();
};

}  // namespace VornBase
