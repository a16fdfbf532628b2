/*
 * Sells boosters in threes for coins and keeps the shop page in step with the save record. InfoOf
 * maps an offer to its price and analytics names; Price and Buy both read it, so they use the same
 * amount. Buy changes coins and stock in the record, and Update polls that record for the page's
 * numbers, so a purchase needs no refresh of them.
 */
#include "game/meta/MenuShop.h"

#include "engine/services/Analytics.h"
#include "game/meta/CanvasManager.h"
#include "game/meta/HeartsManager.h"
#include "game/persistence/LocalSaveManager.h"
#include "game/shared/GameMaster.h"
#include "game/ui/PopupManager.h"
#include "game/ui/SoundManager.h"

namespace VornBase {

namespace {
// The currency and sourceType describe the boosters gained, sinkType the coins spent.
struct OfferInfo {
    int price;
    const char* currency;
    const char* sourceType;
    const char* sinkType;
};
OfferInfo InfoOf(MenuShop::Offer o) {
    switch (o) {
        case MenuShop::Offer::Magnet: return {GameMaster::MAGNETX3_PRICE, "Magnet", "Magnetx3", "MagnetCoins"};
        case MenuShop::Offer::Eraser: return {GameMaster::ERASERX3_PRICE, "Eraser", "Eraserx3", "EraserCoins"};
        case MenuShop::Offer::Clock: return {GameMaster::CLOCKX3_PRICE, "Clock", "Clockx3", "ClockCoins"};
        case MenuShop::Offer::Shuffle: return {GameMaster::SHUFFLEX3_PRICE, "Shuffle", "Shufflex3", "ShuffleCoins"};
    }
    // Reached just by a value outside the four offers. The switch has no default, so a compiler
    // can warn when a new offer is left out.
    return {0, "", "", ""};
}
}  // namespace

int MenuShop::Price(Offer offer) { return InfoOf(offer).price; }

void MenuShop::Buy(Offer offer) {
    auto* save = LocalSaveManager::Instance();
    if (!save) return;
    DataToSave& r = save->dadesLocals;
    const OfferInfo info = InfoOf(offer);
    // Holding exactly the price is enough: with 100 coins and a price of 100, say, the purchase
    // leaves 0.
    if (r.goldCoins < info.price) {
        SoundManager::PlayIfPresent("error");
        if (auto* popups = PopupManager::Instance()) popups->Show("shoppopup");
        return;
    }
    r.goldCoins -= info.price;
    switch (offer) {
        // The quantity 3 also stands in the analytics call below and in the x3 names, so a change
        // must reach them too.
        case Offer::Magnet: r.boosterIman = AddCapped(r.boosterIman, 3); break;
        case Offer::Eraser: r.boosterBorrador = AddCapped(r.boosterBorrador, 3); break;
        case Offer::Clock: r.boosterGel = AddCapped(r.boosterGel, 3); break;
        case Offer::Shuffle: r.boosterRemoli = AddCapped(r.boosterRemoli, 3); break;
    }
    // Coins and boosters have both changed by now, so one save holds the whole exchange.
    save->SaveGameLocally();
    SoundManager::PlayIfPresent("coins");
    engine::Analytics::ResourceEvent(engine::ResourceFlow::Source, info.currency, 3, info.sourceType, "Shop");
    engine::Analytics::ResourceEvent(engine::ResourceFlow::Sink, "Coin", float(info.price), info.sinkType, "Shop");
    if (auto* menu = engine::FindObjectOfType<CanvasManager>()) menu->SetTopBarInfo();
}

void MenuShop::Update() {
    auto* hearts = engine::FindObjectOfType<HeartsManager>(true);
    // Lives are sold only while some are missing.
    if (livesButton) {
        // With no hearts manager found, the button is disabled as well.
        livesButton->interactable = hearts && hearts->currentLives < hearts->maxLives;
        // Greyed out while there is nothing to sell.
        if (auto* image = livesButton->GetComponent<engine::Image>())
            image->color = livesButton->interactable ? engine::Color{0.30f, 0.74f, 0.36f, 1}
                                                     : engine::Color{0.62f, 0.62f, 0.66f, 1};
    }
    auto* save = engine::FindObjectOfType<LocalSaveManager>(true);
    if (!save) return;
    const DataToSave& r = save->dadesLocals;
    // The order must match stockTexts: magnet, eraser, clock, shuffle. The fields pair with the
    // offers as they do in Buy.
    const int stocks[4] = {r.boosterIman, r.boosterBorrador, r.boosterGel, r.boosterRemoli};
    for (int i = 0; i < 4; ++i)
        if (stockTexts[i]) {
            std::string s = std::to_string(stocks[i]);
            // Assigned just when the number differs, since this runs again and again while the
            // page shows.
            if (stockTexts[i]->text != s) stockTexts[i]->text = s;
        }
}

}  // namespace VornBase
