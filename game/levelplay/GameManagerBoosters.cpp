// The boosters of a level as the player meets them: the buttons' presses fed into the rules,
// their stock mirrored into the player record, the offers, help animations, the eraser's flights,
// the frost and the wind; and the set-up of the eraser tutorial level.
#include <algorithm>
#include <string>

#include "engine/anim/Animation.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/Tween.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/services/Analytics.h"
#include "game/levelplay/GameManager.h"
#include "game/levelplay/ItemId.h"
#include "game/levelplay/LevelFlow.h"
#include "game/persistence/LocalSaveManager.h"
#include "game/shared/GameMaster.h"
#include "game/ui/PopupManager.h"

namespace VornBase {

using engine::GameObject;
using engine::Routine;
using engine::Vector3;

namespace {

// One row per booster: its record field, its offer, and what buying three of it says and costs.
struct BoosterRow {
    int32_t DataToSave::*record;
    const char* popup;
    int price;
    const char* currency;
    const char* sourceItem;
    const char* sinkItem;
};

const BoosterRow& RowOf(Booster b) {
    static const BoosterRow rows[] = {
        {&DataToSave::boosterIman, "imanpopup", GameMaster::MAGNETX3_PRICE, "Magnet", "Magnetx3", "MagnetCoins"},
        {&DataToSave::boosterBorrador, "borradorpopup", GameMaster::ERASERX3_PRICE, "Eraser", "Eraserx3", "EraserCoins"},
        {&DataToSave::boosterGel, "tempspopup", GameMaster::CLOCKX3_PRICE, "Clock", "Clockx3", "ClockCoins"},
        {&DataToSave::boosterRemoli, "remolipopup", GameMaster::SHUFFLEX3_PRICE, "Shuffle", "Shufflex3", "ShuffleCoins"},
    };
    return rows[int(b)];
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

}  // namespace

// One use moves up to a whole bar of items in one frame; it is heard once.
void GameManager::PlayBoosterSound(const char* id) {
    if (boosterSoundFrame_ == engine::Time::frameCount && boosterSoundId_ == id) return;
    boosterSoundFrame_ = engine::Time::frameCount;
    boosterSoundId_ = id;
    PlaySound(id);
}

// ---- stock ----

void GameManager::StockUsed(Booster b) {
    if (auto* save = SaveManager()) {
        save->dadesLocals.*RowOf(b).record = Stock(b);
        save->SaveGameLocally();
    }
}

void GameManager::OutOfStock(Booster b) {
    // The booster's offer over a paused level, without the pause popup.
    if (auto* popups = PopupManager::Instance()) popups->Show(RowOf(b).popup);
    if (LevelFlow* flow = Flow()) flow->PauseGame(false);
}

void GameManager::Help(Booster b) { PlayHelp(b == Booster::Magnet ? PencilHelpAnim : EraserHelpAnim); }

void GameManager::BuyBoosters(Booster b) {
    const BoosterRow& row = RowOf(b);
    auto* save = SaveManager();
    if (!save) {
        engine::Log::Warning(std::string("No player record: ") + row.currency + " boosters cannot be bought");
        return;
    }
    DataToSave& data = save->dadesLocals;
    if (!Buy(b, row.price, data.goldCoins)) {
        // The offer and the pause stay; closing the shop goes back to play.
        PlaySound("error");
        if (auto* popups = PopupManager::Instance()) popups->Show("shoppopup");
        return;
    }
    // The same as adding three to the record, which holds the stock; a damaged negative count
    // would otherwise leave the two apart.
    data.*row.record = Stock(b);
    save->SaveGameLocally();
    UpdateBoostersNum();
    PlaySound("coins");
    if (LevelFlow* flow = Flow()) flow->ResumeGame();
    engine::Analytics::ResourceEvent(engine::ResourceFlow::Source, row.currency, float(BOOSTERS_PER_PURCHASE),
                                     row.sourceItem, "InGame");
    engine::Analytics::ResourceEvent(engine::ResourceFlow::Sink, "Coin", float(row.price), row.sinkItem, "InGame");
}

void GameManager::AddMagnetBoosters() { BuyBoosters(Booster::Magnet); }
void GameManager::AddEraserBoosters() { BuyBoosters(Booster::Eraser); }
void GameManager::AddClockBoosters() { BuyBoosters(Booster::Clock); }
void GameManager::AddShuffleBoosters() { BuyBoosters(Booster::Shuffle); }

// ---- magnet ----

void GameManager::MagnetPowerUp(bool tutorialActive) {
    UseMagnet(tutorialActive);
    UpdateBoostersNum();
}

void GameManager::SelectItemsForPencilOcupiedBar(bool _tutorialActive, const std::vector<int32_t>& barGroupList) {
    MagnetForGroups(_tutorialActive, barGroupList);
}

void GameManager::SelectItemsForPencilEmptyBar(bool _tutorialActive) { MagnetFromEmptyBar(_tutorialActive); }

void GameManager::MagnetTook(const ItemRef& item) {
    GameObject* go = item.raw();
    if (auto* id = go->GetComponent<ItemId>()) id->isInTileBar = true;
    go->transform()->SetRotation(engine::Quaternion::Euler(MAGNET_EULER));
    SetInBarPhysics(go);
    PlayBoosterSound("magnet");
    StartCoroutine(PencilBusyReset());
}

Routine GameManager::PencilBusyReset() {
    co_await engine::WaitForSeconds{MAGNET_BUSY_TIME};
    boosterBusy = false;
}

// ---- eraser ----

void GameManager::EraserPowerup(bool tutorialActive) {
    UseEraser(tutorialActive);
    UpdateBoostersNum();
}

GameManager::ItemRef GameManager::EraserCopy(const ItemRef& item) {
    GameObject* go = item.raw();
    engine::Transform* t = go->transform();
    GameObject* copy = engine::Instantiate(go, t->position(), t->rotation(), t->parent());
    const float s = copy->CompareTag("Letters") ? GameMaster::LETTER_SIZE : GameMaster::ITEM_SIZE;
    copy->transform()->localScale = {s, s, s};
    // Back in the play area: no slot pulls it any more.
    if (auto* id = copy->GetComponent<ItemId>()) id->isInTileBar = false;
    if (auto* rb = copy->GetComponent<engine::Rigidbody>()) rb->isKinematic = false;
    // Whatever shape the bar item had, the copy cannot be picked until DelayCollider gives
    // it back.
    for (auto* c : copy->GetComponents<engine::Collider>()) c->SetEnabled(false);
    engine::Transform* landing = eraserSpawnLocation ? eraserSpawnLocation->transform() : nullptr;
    const int k = engine::Random::Range(0, ERASER_LANDING_POINTS);
    engine::Transform* point = landing ? landing->GetChild(k) : nullptr;
    if (point) engine::Tweens::Move(copy->transform(), point->position(), ERASER_FLIGHT_TIME);
    return ItemRef(copy);
}

void GameManager::Erased(const ItemRef& item, const ItemRef& copy) {
    StartCoroutine(DelayCollider(copy));
    if (item) item->SetActive(false);
    StartCoroutine(DelayClearTilebar());
    PlayBoosterSound("eraser");
}

Routine GameManager::DelayClearTilebar() {
    co_await engine::WaitForSecondsRealtime{ERASER_CLEAR_DELAY};
    ClearErased();
}

// ---- clock ----

void GameManager::ClockPowerup(bool tutorialActive) {
    UseClock(tutorialActive);
    UpdateBoostersNum();
}

void GameManager::Froze() {
    PlayHelp(frostAnim);
    PlaySound("freeze");
}

// ---- shuffle ----

void GameManager::ShufflePowerup(bool tutorialActive) {
    UseShuffle(tutorialActive);
    UpdateBoostersNum();
}

void GameManager::Shuffled() {
    for (const auto& item : itemsInCurrentLevel) {
        if (!item) continue;
        const float x = engine::Random::Range(-1.0f, 1.0f);
        const float y = engine::Random::Range(1.0f, 2.0f);
        const float z = engine::Random::Range(-1.0f, 1.0f);
        if (auto* rb = item->GetComponent<engine::Rigidbody>()) rb->AddForce({x, y, z}, engine::ForceMode::Impulse);
    }
    if (windEffect) windEffect->SetActive(true);
    PlaySound("shuffle");
    StartCoroutine(WindEffectDuration());
    StartCoroutine(DelayShuffle());
}

Routine GameManager::WindEffectDuration() {
    co_await engine::WaitForSeconds{WIND_TIME};
    if (windEffect) windEffect->SetActive(false);
}

Routine GameManager::DelayShuffle() {
    co_await engine::WaitForSeconds{shuffleTimer};
    EndShuffleWait();
}

// ---- the eraser tutorial level ----

void GameManager::FirstEraserItemInBar() {
    // With nothing left that may follow, it places what it could instead of drawing for ever.
    if (int placed = PlaceTutorialItems(); placed < 3)
        engine::Log::Warning("FirstEraserItemInBar: only " + std::to_string(placed) + " suitable items to place");
}

void GameManager::TutorialItemPlaced(const ItemRef& item) {
    GameObject* go = item.raw();
    if (auto* id = go->GetComponent<ItemId>()) id->isInTileBar = true;
    go->transform()->SetLocalEulerAngles(BAR_EULER);
    go->transform()->localScale = {0.5f, 0.5f, 0.5f};
    if (targetBar && targetBar->transform()->childCount() > 0)
        go->transform()->SetPosition(targetBar->transform()->GetChild(0)->position());
    SetInBarPhysics(go);
    PostJumpingIcon();
}

}  // namespace VornBase
