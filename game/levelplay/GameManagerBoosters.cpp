// The four boosters of a level, their stock and their purchase for coins, and the set-up of the
// eraser tutorial level. They are operations of GameManager and work on its lists directly; they
// live here, apart from level play, so the boosters can be read as one piece.
#include <algorithm>
#include <string>

#include "engine/anim/Animation.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/core/Tween.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/services/Analytics.h"
#include "game/levelflow/MenuManager.h"
#include "game/levelplay/GameManager.h"
#include "game/levelplay/ItemId.h"
#include "game/persistence/LocalSaveManager.h"
#include "game/shared/GameMaster.h"
#include "game/ui/PopupManager.h"

namespace VornBase {

using engine::GameObject;
using engine::Routine;
using engine::Vector3;

namespace {

// One row per booster: where its stock lives and what buying three of it says and costs.
struct BoosterRow {
    int32_t GameManager::*stock;
    int32_t DataToSave::*record;
    const char* popup;
    int price;
    const char* currency;
    const char* sourceItem;
    const char* sinkItem;
};

constexpr BoosterRow MAGNET{&GameManager::boosterImanQty, &DataToSave::boosterIman, "imanpopup",
                            GameMaster::MAGNETX3_PRICE, "Magnet", "Magnetx3", "MagnetCoins"};
constexpr BoosterRow ERASER{&GameManager::boosterBorradorQty, &DataToSave::boosterBorrador, "borradorpopup",
                            GameMaster::ERASERX3_PRICE, "Eraser", "Eraserx3", "EraserCoins"};
constexpr BoosterRow CLOCK{&GameManager::boosterGelQty, &DataToSave::boosterGel, "tempspopup",
                           GameMaster::CLOCKX3_PRICE, "Clock", "Clockx3", "ClockCoins"};
constexpr BoosterRow SHUFFLE{&GameManager::boosterRemoliQty, &DataToSave::boosterRemoli, "remolipopup",
                             GameMaster::SHUFFLEX3_PRICE, "Shuffle", "Shufflex3", "ShuffleCoins"};

constexpr int BOOSTERS_PER_PURCHASE = 3;
// Draws before the eraser tutorial's set-up stops hoping for a suitable item by chance.
constexpr int MAX_TUTORIAL_DRAWS = 10000;

int32_t TemplateId(const GameObject* t) {
    const ItemId* id = t ? t->GetComponent<ItemId>() : nullptr;
    return id ? id->id : -1;
}

// Ids of `items` with their counts, in order of first appearance; gone items count as -1.
void GroupById(const std::vector<GameManager::ItemRef>& items, std::vector<int32_t>& ids, std::vector<int>& counts) {
    ids.clear();
    counts.clear();
    for (const auto& item : items) {
        int32_t key = GameManager::KeyOf(item);
        auto it = std::find(ids.begin(), ids.end(), key);
        if (it == ids.end()) {
            ids.push_back(key);
            counts.push_back(1);
        } else {
            ++counts[size_t(it - ids.begin())];
        }
    }
}

bool HoldsTriple(const std::vector<GameManager::ItemRef>& bar) {
    std::vector<int32_t> ids;
    std::vector<int> counts;
    GroupById(bar, ids, counts);
    return std::find(counts.begin(), counts.end(), 3) != counts.end();
}

void PlayHelp(const engine::Ref<engine::Animation>& anim) {
    if (!anim) return;
    anim->Stop();
    anim->Play();
}

void SetInBarPhysics(GameObject* go) {
    if (auto* rb = go->GetComponent<engine::Rigidbody>()) rb->isKinematic = true;
    for (auto* c : go->GetComponents<engine::Collider>()) c->SetEnabled(false);
}

// An empty stock: the booster's offer over a paused level, without the pause popup.
void ShowOffer(const BoosterRow& row) {
    if (auto* popups = PopupManager::Instance()) popups->Show(row.popup);
    if (MenuManager::instance) MenuManager::instance->PauseGame(false);
}

}  // namespace

// ---- stock ----

void GameManager::TakeFromStock(int32_t GameManager::*stock, int32_t DataToSave::*record) {
    this->*stock = std::max(0, this->*stock - 1);
    if (auto* save = SaveManager()) {
        save->dadesLocals.*record = this->*stock;
        save->SaveGameLocally();
    }
}

void GameManager::BuyBoosters(int32_t GameManager::*stock, int32_t DataToSave::*record, int price,
                              const char* currency, const char* sourceItem, const char* sinkItem) {
    auto* save = SaveManager();
    if (!save) {
        engine::Log::Warning(std::string("No player record: ") + currency + " boosters cannot be bought");
        return;
    }
    DataToSave& data = save->dadesLocals;
    if (data.goldCoins < price) {
        // The offer and the pause stay; closing the shop goes back to play.
        if (auto* popups = PopupManager::Instance()) popups->Show("shoppopup");
        return;
    }
    this->*stock = std::max(0, this->*stock) + BOOSTERS_PER_PURCHASE;
    // The same as adding three to the record, which holds the stock; a damaged negative count
    // would otherwise leave the two apart.
    data.*record = this->*stock;
    data.goldCoins -= price;
    save->SaveGameLocally();
    UpdateBoostersNum();
    if (MenuManager::instance) MenuManager::instance->ResumeGame();
    engine::Analytics::ResourceEvent(engine::ResourceFlow::Source, currency, float(BOOSTERS_PER_PURCHASE), sourceItem,
                                     "InGame");
    engine::Analytics::ResourceEvent(engine::ResourceFlow::Sink, "Coin", float(price), sinkItem, "InGame");
}

void GameManager::AddMagnetBoosters() {
    BuyBoosters(MAGNET.stock, MAGNET.record, MAGNET.price, MAGNET.currency, MAGNET.sourceItem, MAGNET.sinkItem);
}
void GameManager::AddEraserBoosters() {
    BuyBoosters(ERASER.stock, ERASER.record, ERASER.price, ERASER.currency, ERASER.sourceItem, ERASER.sinkItem);
}
void GameManager::AddClockBoosters() {
    BuyBoosters(CLOCK.stock, CLOCK.record, CLOCK.price, CLOCK.currency, CLOCK.sourceItem, CLOCK.sinkItem);
}
void GameManager::AddShuffleBoosters() {
    BuyBoosters(SHUFFLE.stock, SHUFFLE.record, SHUFFLE.price, SHUFFLE.currency, SHUFFLE.sourceItem, SHUFFLE.sinkItem);
}

// ---- magnet ----

void GameManager::MagnetPowerUp(bool tutorialActive) {
    if (boosterImanQty < 1) {
        ShowOffer(MAGNET);
    } else if (boosterBusy) {
        // The last use is still settling.
    } else if (tileBar.empty()) {
        SelectItemsForPencilEmptyBar(tutorialActive);
    } else {
        itemObjectivesInBar.clear();
        for (const auto& item : tileBar) {
            int32_t key = KeyOf(item);
            if (std::any_of(itemObjectives.begin(), itemObjectives.end(),
                            [key](const GameObject* t) { return TemplateId(t) == key; }))
                itemObjectivesInBar.push_back(item);
        }
        if (!itemObjectivesInBar.empty()) {
            std::vector<int32_t> ids, singles, pairs;
            std::vector<int> counts;
            GroupById(itemObjectivesInBar, ids, counts);
            for (size_t g = 0; g < ids.size(); ++g) {
                if (counts[g] == 1) singles.push_back(ids[g]);
                if (counts[g] == 2) pairs.push_back(ids[g]);
            }
            // A single needs two free slots, a pair one.
            const size_t inBar = tileBar.size();
            if (inBar >= size_t(BAR_SLOTS)) PlayHelp(PencilHelpAnim);
            else if (!pairs.empty()) SelectItemsForPencilOcupiedBar(tutorialActive, pairs);
            else if (inBar == size_t(BAR_SLOTS) - 1) PlayHelp(PencilHelpAnim);
            else if (!singles.empty()) SelectItemsForPencilOcupiedBar(tutorialActive, singles);
            else PlayHelp(PencilHelpAnim);
        } else if (tileBar.size() <= size_t(BAR_SLOTS) - 3) {
            SelectItemsForPencilEmptyBar(tutorialActive);
        }
    }
    UpdateBoostersNum();
}

void GameManager::SelectItemsForPencilOcupiedBar(bool _tutorialActive, const std::vector<int32_t>& barGroupList) {
    itemObjectivesInBar.clear();
    for (int32_t id : barGroupList)
        for (GameObject* t : itemObjectives)
            if (TemplateId(t) == id) itemObjectivesInBar.emplace_back(t);
    if (itemObjectivesInBar.empty()) return;  // every id came from the objective list
    // Each id is chosen in proportion to the entries it has left.
    GameObject* chosen = itemObjectivesInBar[size_t(engine::Random::Range(0, int(itemObjectivesInBar.size())))].raw();
    TakeItemsForMagnet(_tutorialActive, chosen);
}

void GameManager::SelectItemsForPencilEmptyBar(bool _tutorialActive) {
    // Nothing to bring: the stock is kept.
    if (itemObjectives.empty()) return;
    GameObject* chosen = itemObjectives[size_t(engine::Random::Range(0, int(itemObjectives.size())))];
    TakeItemsForMagnet(_tutorialActive, chosen);
}

void GameManager::TakeItemsForMagnet(bool freeUse, GameObject* chosenTemplate) {
    const engine::Quaternion turn = engine::Quaternion::Euler(MAGNET_EULER);
    const int32_t target = TemplateId(chosenTemplate);
    GameObject* taken[3] = {};
    size_t takenCount = 0;
    for (const auto& ref : itemsInCurrentLevel) {
        // Once a triple stands in the bar the magnet has done its work.
        if (HoldsTriple(tileBar)) continue;
        if (!ref || KeyOf(ref) != target || takenCount == 3) continue;
        GameObject* go = ref.raw();
        taken[takenCount++] = go;
        boosterBusy = true;
        tileBar.emplace_back(go);
        if (auto* id = go->GetComponent<ItemId>()) id->isInTileBar = true;
        go->transform()->SetRotation(turn);
        SetInBarPhysics(go);
        CheckForObjectives(go);
        StartCoroutine(PencilBusyReset());
    }
    if (boosterBusy) {
        for (size_t pass = 0; pass < 3; ++pass) {
            auto entry = std::find(itemObjectives.begin(), itemObjectives.end(), chosenTemplate);
            if (entry != itemObjectives.end()) itemObjectives.erase(entry);
            if (taken[pass]) RemoveFromPlayArea(taken[pass]);
        }
    }
    // A use that found nothing left to take still counts.
    if (!freeUse) TakeFromStock(MAGNET.stock, MAGNET.record);
}

Routine GameManager::PencilBusyReset() {
    co_await engine::WaitForSeconds{MAGNET_BUSY_TIME};
    boosterBusy = false;
}

// ---- eraser ----

void GameManager::EraserPowerup(bool tutorialActive) {
    // Items already sent back by a press a moment ago wait in the bar to be cleared; they are not
    // sent back twice.
    std::vector<GameObject*> toErase;
    for (const auto& item : tileBar)
        if (item && std::find(erasedFromBar_.begin(), erasedFromBar_.end(), item) == erasedFromBar_.end())
            toErase.push_back(item.raw());

    const bool acts = !toErase.empty() && !gameOver && (tutorialActive || boosterBorradorQty >= 1);
    if (!acts) {
        if (toErase.empty()) PlayHelp(EraserHelpAnim);
        else if (!tutorialActive && boosterBorradorQty < 1) ShowOffer(ERASER);
        UpdateBoostersNum();
        return;
    }
    engine::Transform* landing = eraserSpawnLocation ? eraserSpawnLocation->transform() : nullptr;
    for (GameObject* go : toErase) {
        engine::Transform* t = go->transform();
        GameObject* copy = engine::Instantiate(go, t->position(), t->rotation(), t->parent());
        ReturnObjectToObjectives(copy);
        const float s = copy->CompareTag("Letters") ? GameMaster::LETTER_SIZE : GameMaster::ITEM_SIZE;
        copy->transform()->localScale = {s, s, s};
        // Back in the play area: no slot pulls it any more.
        if (auto* id = copy->GetComponent<ItemId>()) id->isInTileBar = false;
        if (auto* rb = copy->GetComponent<engine::Rigidbody>()) rb->isKinematic = false;
        // Whatever shape the bar item had, the copy cannot be picked until DelayCollider gives
        // it back.
        for (auto* c : copy->GetComponents<engine::Collider>()) c->SetEnabled(false);
        const int k = engine::Random::Range(0, ERASER_LANDING_POINTS);
        engine::Transform* point = landing ? landing->GetChild(k) : nullptr;
        if (point) engine::Tweens::Move(copy->transform(), point->position(), ERASER_FLIGHT_TIME);
        itemsInCurrentLevel.emplace_back(copy);
        StartCoroutine(DelayCollider(ItemRef(copy)));
        go->SetActive(false);
        erasedFromBar_.emplace_back(go);
        StartCoroutine(DelayClearTilebar());
    }
    if (!tutorialActive) TakeFromStock(ERASER.stock, ERASER.record);
    UpdateBoostersNum();
}

Routine GameManager::DelayClearTilebar() {
    co_await engine::WaitForSecondsRealtime{ERASER_CLEAR_DELAY};
    // Only the erased items leave: an item picked in the meantime stays in the bar.
    if (erasedFromBar_.empty()) co_return;
    std::erase_if(tileBar, [this](const ItemRef& item) {
        return std::find(erasedFromBar_.begin(), erasedFromBar_.end(), item) != erasedFromBar_.end();
    });
    erasedFromBar_.clear();
}

// ---- clock ----

void GameManager::ClockPowerup(bool tutorialActive) {
    if (boosterGelQty < 1) {
        ShowOffer(CLOCK);
    } else if (!gameOver && clockPowerupTimeRemaining <= 0) {
        clockPowerup = true;
        clockPowerupTimeRemaining = CLOCK_FREEZE_TIME;
        PlayHelp(frostAnim);
        if (!tutorialActive) TakeFromStock(CLOCK.stock, CLOCK.record);
    }
    UpdateBoostersNum();
}

// ---- shuffle ----

void GameManager::ShufflePowerup(bool tutorialActive) {
    if (shuffleReady && boosterRemoliQty >= 1) {
        if (!gameOver) {
            for (const auto& item : itemsInCurrentLevel) {
                if (!item) continue;
                const float x = engine::Random::Range(-1.0f, 1.0f);
                const float y = engine::Random::Range(1.0f, 2.0f);
                const float z = engine::Random::Range(-1.0f, 1.0f);
                if (auto* rb = item->GetComponent<engine::Rigidbody>()) rb->AddForce({x, y, z}, engine::ForceMode::Impulse);
            }
            if (windEffect) windEffect->SetActive(true);
            StartCoroutine(WindEffectDuration());
            shuffleReady = false;
            if (!tutorialActive) TakeFromStock(SHUFFLE.stock, SHUFFLE.record);
            StartCoroutine(DelayShuffle());
        }
    }
    if (boosterRemoliQty < 1) ShowOffer(SHUFFLE);
    UpdateBoostersNum();
}

Routine GameManager::WindEffectDuration() {
    co_await engine::WaitForSeconds{WIND_TIME};
    if (windEffect) windEffect->SetActive(false);
}

Routine GameManager::DelayShuffle() {
    co_await engine::WaitForSeconds{shuffleTimer};
    shuffleReady = true;
    shuffleTimer = SHUFFLE_WAIT;
}

// ---- the eraser tutorial level ----

void GameManager::FirstEraserItemInBar() {
    int32_t previous = 0;  // so an item of id 0 is never placed first
    auto suitable = [&](const ItemRef& ref) {
        const int32_t id = KeyOf(ref);
        if (id == -1 || id == previous) return false;
        return std::find(itemIDObjective.begin(), itemIDObjective.end(), id) == itemIDObjective.end();
    };
    for (int placed = 0; placed < 3; ++placed) {
        // With nothing left that may follow, it places what it could instead of drawing for ever.
        if (std::none_of(itemsInCurrentLevel.begin(), itemsInCurrentLevel.end(), suitable)) {
            engine::Log::Warning("FirstEraserItemInBar: only " + std::to_string(placed) + " suitable items to place");
            return;
        }
        GameObject* go = nullptr;
        for (int draws = 0; !go && draws < MAX_TUTORIAL_DRAWS; ++draws) {
            const ItemRef& drawn = itemsInCurrentLevel[size_t(engine::Random::Range(0, int(itemsInCurrentLevel.size())))];
            if (suitable(drawn)) go = drawn.raw();
        }
        // A hopeless run of draws: the first item that may follow.
        if (!go) go = std::find_if(itemsInCurrentLevel.begin(), itemsInCurrentLevel.end(), suitable)->raw();
        ItemId* id = go->GetComponent<ItemId>();
        tileBar.emplace_back(go);
        RemoveFromPlayArea(go);
        id->isInTileBar = true;
        go->transform()->SetLocalEulerAngles(BAR_EULER);
        go->transform()->localScale = {0.5f, 0.5f, 0.5f};
        if (targetBar && targetBar->transform()->childCount() > 0)
            go->transform()->SetPosition(targetBar->transform()->GetChild(0)->position());
        SetInBarPhysics(go);
        PostJumpingIcon();
        CheckForObjectives(go);
        previous = id->id;
    }
}

}  // namespace VornBase
