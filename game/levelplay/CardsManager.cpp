/*
 * Fills the card strip from a level's objectives and updates it as items are collected. SetCards
 * must run first: it sizes ids and deleting, which DeleteCard then matches by position against the
 * lists it is given. A count of zero starts AnimationCard, which hides the card after its two
 * waits and narrows the spacing through spacingCount, the index kept one below the number of cards
 * shown.
 */
#include "game/levelplay/CardsManager.h"

#include <string>

#include "engine/core/Transform.h"
#include "game/levelplay/ItemId.h"

namespace VornBase {

void CardsManager::ApplySpacing() {
    // Three cards give index 2 and a spacing of -561. With no cards the index is -1 and the layout
    // is left alone.
    if (layoutGroup && spacingCount >= 0 && spacingCount < int(spacing.size()))
        layoutGroup->spacing = spacing[size_t(spacingCount)];
}

void CardsManager::SetCards(const Level& level) {
    size_t n = level.levelObjectives.size();
    if (n > cards.size()) n = cards.size();  // more objectives than cards: the extra ones show no card
    ids.assign(n, 0);
    deleting.assign(n, false);
    for (size_t k = n; k < cards.size(); ++k)
        if (cards[k]) cards[k]->SetActive(false);
    // Counts down without letting the unsigned index wrap: three cards visit 2, 1, 0, and none
    // skips the loop.
    for (size_t kk = n; kk-- > 0;) {
        const LevelGroupTarget& objective = level.levelObjectives[kk];
        // Quantities are in triples, so 4 shows as 12.
        if (kk < textCards.size() && textCards[kk]) textCards[kk]->text = std::to_string(3 * objective.levelItemQty);
        const ItemId* item = objective.levelItem ? objective.levelItem->GetComponent<ItemId>() : nullptr;
        if (kk < itemsImage.size() && itemsImage[kk] && item) itemsImage[kk]->sprite = item->propImage;
        ids[kk] = item ? item->id : 0;
    }
    spacingCount = int32_t(n) - 1;
    ApplySpacing();
}

void CardsManager::DeleteCard(const std::vector<int32_t>& idObjective, const std::vector<int32_t>& numObjective) {
    size_t n = std::min(idObjective.size(), numObjective.size());
    for (size_t k = 0; k < n && k < ids.size(); ++k) {
        if (idObjective[k] == ids[k] && k < textCards.size() && textCards[k])
            textCards[k]->text = std::to_string(numObjective[k]);  // negative counts show as they are
        bool shown = k < cards.size() && cards[k] && cards[k]->activeSelf();
        // The card stays active for 1.3 seconds while it leaves, so without the deleting mark
        // another call with a zero count would start a second leave and lower spacingCount twice.
        if (numObjective[k] == 0 && shown && !deleting[k]) {
            deleting[k] = true;
            StartCoroutine(AnimationCard(int(k)));
        }
    }
    if (spacingCount >= 0) ApplySpacing();
}

engine::Routine CardsManager::AnimationCard(int k) {
    size_t i = size_t(k);
    if (i < cardsAnim.size() && cardsAnim[i]) {
        cardsAnim[i]->Play();
        cardsAnim[i] = nullptr;
    }
    co_await engine::WaitForSeconds{LEAVE_TO_EFFECT};
    if (cardFX && i < cards.size() && cards[i]) {
        auto* cardRect = cards[i]->GetComponent<engine::RectTransform>();
        auto* ownRect = GetComponent<engine::RectTransform>();
        engine::GameObject* fx = engine::Instantiate(cardFX, transform());
        auto* fxRect = fx->GetComponent<engine::RectTransform>();
        if (cardRect && ownRect && fxRect) {
            // Put the effect on the card's centre, in this object's own rectangle.
            engine::Rect own = ownRect->WorldRect();
            engine::Vector2 c = cardRect->WorldRect().center();
            fxRect->anchorMin = fxRect->anchorMax = {0, 0};
            fxRect->anchoredPosition = {c.x - own.x, c.y - own.y};
        }
    }
    co_await engine::WaitForSeconds{EFFECT_TO_HIDE};
    if (i < cards.size() && cards[i]) cards[i]->SetActive(false);
    // Lowered only now, so the strip closes up when the card is gone: from three cards to two,
    // -561 becomes -738.
    --spacingCount;
    if (spacingCount >= 0) ApplySpacing();
}

}  // namespace VornBase
