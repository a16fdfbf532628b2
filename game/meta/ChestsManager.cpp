/*
 * Runs the main menu's chests: the counters, the sequence after a won level and the payout of loot
 * rows. After a win InitChestsStuff shows the counts from before it, the stars, hammer and level
 * effects follow, and FinishLevelChestFX opens the stars chest first, then a level chest, or ends
 * the sequence. OpenChest grants the row and saves it before the window opens, so ChestClaimed has
 * just to close the window and go on to what is still due. Room chests come in through
 * OpenRoomsChest and leave the star and level flags alone.
 */
#include "game/meta/ChestsManager.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "game/meta/BridgeManager.h"
#include "game/meta/CanvasManager.h"
#include "game/meta/LoadLootInfo.h"
#include "game/persistence/LocalSaveManager.h"
#include "game/shared/GameMaster.h"
#include "game/ui/SoundManager.h"

namespace VornBase {

namespace {

// Null without a save manager: the readers below then fall back to level 1 and totals of 0, and
// rewards are not recorded.
DataToSave* Record() {
    auto* save = LocalSaveManager::Instance();
    return save ? &save->dadesLocals : nullptr;
}
int ActualLevel() {
    auto* r = Record();
    return r ? r->actualLevel : 1;
}
int TotalStars() {
    auto* r = Record();
    return r ? r->totalStars : 0;
}
int TotalHammers() {
    auto* r = Record();
    return r ? r->totalHammers : 0;
}
// Counters wrap like the chests; a damaged negative total still shows a counter from 0 up.
int Mod(int value, int size) {
    // The remainder takes the sign of value: with size 10, -3 gives -3 and then 7. The size must
    // not be 0.
    int m = value % size;
    return m < 0 ? m + size : m;
}
void SetText(const engine::Ref<engine::Text>& t, const std::string& s) {
    if (t) t->text = s;
}
void SetActive(const engine::Ref<engine::GameObject>& go, bool on) {
    if (go) go->SetActive(on);
}
void Replay(const engine::Ref<engine::Animation>& anim) {
    if (!anim) return;
    anim->Stop();
    anim->Play();
}
// One less than the current level counts the levels done: with a chest every 10 levels, level 11
// gives 10, remainder 0, so a chest is due.
bool LevelChestDue() { return Mod(ActualLevel() - 1, GameMaster::CHEST_LEVEL_UNLOCK) == 0; }

}  // namespace

void ChestsManager::Start() {
    starsChestNumToFill = float(GameMaster::CHEST_STARS_UNLOCK);
    levelChestNumToFill = float(GameMaster::CHEST_LEVEL_UNLOCK);
}

void ChestsManager::Totals() {
    SetText(starsChestTotal, "/" + std::to_string(GameMaster::CHEST_STARS_UNLOCK));
    SetText(levelChestTotal, "/" + std::to_string(GameMaster::CHEST_LEVEL_UNLOCK));
}

void ChestsManager::InitChestsStuff(bool comingFromWin) {
    const int stars = GameMaster::CHEST_STARS_UNLOCK, levels = GameMaster::CHEST_LEVEL_UNLOCK;
    Totals();
    if (!comingFromWin) {
        SetText(starsChestNum, std::to_string(Mod(TotalStars(), stars)));
        SetText(levelChestNum, std::to_string(Mod(ActualLevel() - 1, levels)));
        if (ActualLevel() - 1 >= GameMaster::LEVEL_UNLOCK_ROOMS) SetText(hammerTotal, std::to_string(TotalHammers()));
        return;
    }
    auto* bridge = BridgeManager::Instance();
    const int earned = bridge ? bridge->GetEarnedStars() : 0;
    const bool hammer = bridge && bridge->GetEarnedHammer();
    sequence_ = true;
    // The record already holds the win, so the stars are taken back out to see whether they
    // crossed a chest's threshold. With a chest every 20 stars, a total of 21 and 3 earned, before
    // is 18 and 18 + 3 fills the chest. A negative start is left negative: a total of 2 with 3
    // earned gives -1, which Mod would turn into 19 and wrongly count as full.
    int before = TotalStars() - earned;
    while (before >= stars) before -= stars;
    if (before + earned >= stars) starChestFull = true;
    SetText(starsChestNum, std::to_string(Mod(TotalStars() - earned, stars)));
    // The record's level has also moved on already, so 2 is taken off instead of 1 to show the
    // count from before the win.
    SetText(levelChestNum, std::to_string(Mod(ActualLevel() - 2, levels)));
    if (ActualLevel() - 1 >= GameMaster::LEVEL_UNLOCK_ROOMS && hammer) {
        const int total = TotalHammers();
        // Shows the total without the hammer just won, but never takes a total of 0 below it.
        SetText(hammerTotal, std::to_string(total > 0 ? total - 1 : total));
    }
    StartCoroutine(InitStarsChestAnim());
}

engine::Routine ChestsManager::InitStarsChestAnim() {
    co_await engine::WaitForSeconds{0.3f};
    auto* bridge = BridgeManager::Instance();
    // Without the effect its finishing step is called directly, so the sequence still reaches the
    // chests.
    if (!starsFX) {
        FinishStarsChestFX();
        co_return;
    }
    starsFX->emissionRate = float((bridge ? bridge->GetEarnedStars() : 0) + 1);
    starsFX->gameObject()->SetActive(true);
    starsFX->Play();
}

// The hammer effect runs beside the level effect and nothing here waits for it; FinishLevelChestFX
// switches both off.
void ChestsManager::FinishStarsChestFX() {
    if (starsFX) starsFX->gameObject()->SetActive(false);
    auto* bridge = BridgeManager::Instance();
    if (bridge && bridge->GetEarnedHammer() && hammerFX) {
        hammerFX->gameObject()->SetActive(true);
        hammerFX->Play();
    }
    if (!levelFX) {
        FinishLevelChestFX();
        return;
    }
    levelFX->gameObject()->SetActive(true);
    levelFX->Play();
}

void ChestsManager::FinishLevelChestFX() {
    if (levelFX) levelFX->gameObject()->SetActive(false);
    if (hammerFX) hammerFX->gameObject()->SetActive(false);
    auto* menu = CanvasManager::Instance();
    if (menu) menu->OnLevelArrived();
    if (starChestFull) {
        // A chest that can't open has no window to be claimed from, so it counts as claimed at
        // once; otherwise the sequence would stop here.
        if (!OpenChest(false, false)) ChestClaimed();
    } else if (LevelChestDue()) {
        // Set before opening, so that ChestClaimed doesn't open the same level chest again.
        levelChestFull = true;
        if (!OpenChest(true, false)) ChestClaimed();
    } else {
        sequence_ = false;
        if (menu) menu->ChestsStuffFinished(false);
    }
}

// Returns false, with nothing granted or shown, when the chosen table is missing or empty; the
// caller must then carry the flow on itself. roomChest takes precedence over levelChest, and with
// neither set it is the stars chest.
bool ChestsManager::OpenChest(bool levelChest, bool roomChest) {
    auto* loot = LoadLootInfo::Instance();
    if (loot) loot->Load();
    const std::vector<ChestsLoot>* table =
        !loot ? nullptr : roomChest ? &loot->LootRooms : levelChest ? &loot->LootLevels : &loot->LootStars;
    if (!table || table->empty()) {
        const char* kind = roomChest ? "rooms" : levelChest ? "level" : "stars";
        engine::Log::Warning(std::string("[ChestsManager] the ") + kind + " chest's loot table is empty: nothing granted");
        lastRewards_ = ChestsLoot{};
        return false;
    }
    // This pays the reward out as well as filling the slots, so it must run once per chest.
    SetChestRewards(levelChest, roomChest);
    SoundManager::PlayIfPresent("chest");
    openKind_ = roomChest ? "rooms" : levelChest ? "level" : "stars";
    if (auto* menu = CanvasManager::Instance()) menu->OpenCloseChestWin(true, levelChest, roomChest);
    return true;
}

void ChestsManager::ChestClaimed() {
    auto* menu = CanvasManager::Instance();
    // openKind_ is set only by a successful OpenChest, so it tells a claimed window from a chest
    // that never opened, which has nothing to close.
    const bool windowOpen = !openKind_.empty();
    openKind_.clear();
    if (isRoomChest) {
        if (menu && windowOpen) menu->OpenCloseChestWin(false, false, true);
        if (menu) menu->ChestsStuffFinished(true);
        isRoomChest = false;
        return;
    }
    if (menu && windowOpen) menu->OpenCloseChestWin(false, false, false);
    // After a stars chest the same win may also owe a level chest. If that opens, the sequence
    // stays unfinished until its own claim comes back here, where levelChestFull leads on to the
    // end.
    if (!levelChestFull && LevelChestDue()) {
        levelChestFull = true;
        if (OpenChest(true, false)) return;
    }
    starChestFull = false;
    levelChestFull = false;
    sequence_ = false;
    if (menu) menu->ChestsStuffFinished(false);
}

void ChestsManager::OpenRoomsChest() {
    if (OpenChest(false, true)) return;
    // Nothing to show: the room's reward ends as if claimed.
    if (auto* menu = CanvasManager::Instance()) menu->ChestsStuffFinished(true);
    isRoomChest = false;
}

void ChestsManager::ResetLevelChest() {
    SetText(starsChestNum, std::to_string(Mod(TotalStars(), GameMaster::CHEST_STARS_UNLOCK)));
    SetText(levelChestNum, std::to_string(Mod(ActualLevel() - 1, GameMaster::CHEST_LEVEL_UNLOCK)));
    SetText(hammerTotal, std::to_string(TotalHammers()));
}

void ChestsManager::PlayStarChestAnim() { Replay(starChestAnim); }
void ChestsManager::PlayLevelChestAnim() { Replay(levelChestAnim); }
void ChestsManager::PlayHammerAnim() { Replay(hammerAnim); }

// Picks the row, fills the window's slots and adds the rewards to the record. The row follows from
// the record's progress, not from a count of opened chests.
void ChestsManager::SetChestRewards(bool levelChest, bool roomChest) {
    auto* loot = LoadLootInfo::Instance();
    if (!loot) return;
    loot->Load();
    const std::vector<ChestsLoot>* table;
    int index;
    auto* record = Record();
    if (roomChest) {
        isRoomChest = true;
        table = &loot->LootRooms;
        // Room number 2 takes the first row; without a record 1 - 2 gives -1, which the clamp
        // below turns into 0.
        index = (record ? record->roomNumber : 1) - 2;
    } else if (levelChest) {
        table = &loot->LootLevels;
        // With a chest every 10 levels, level 11 gives 11 / 10 - 1 = 0, the first row, and level
        // 21 the second.
        index = ActualLevel() / GameMaster::CHEST_LEVEL_UNLOCK - 1;
    } else {
        table = &loot->LootStars;
        index = TotalStars() / GameMaster::CHEST_STARS_UNLOCK - 1;
    }
    if (table->empty()) {
        lastRewards_ = ChestsLoot{};
        ActivateRewardItems(0);
        return;
    }
    // Past the end takes the last row; below 0 (a damaged record) the first.
    index = std::clamp(index, 0, int(table->size()) - 1);
    const ChestsLoot& row = (*table)[size_t(index)];
    lastRewards_ = row;
    ActivateRewardItems(row.items_qty);
    // items_qty decides what is granted, not just what is shown: a row with 2 never pays its third
    // loot, and a value outside 1 to 3 pays nothing.
    switch (row.items_qty) {
        case 1:
            FillSlot(reward_single, row.loot1_qty, row.loot1_type);
            break;
        case 2:
            FillSlot(reward1_double, row.loot1_qty, row.loot1_type);
            FillSlot(reward2_double, row.loot2_qty, row.loot2_type);
            break;
        case 3:
            FillSlot(reward1_triple, row.loot1_qty, row.loot1_type);
            FillSlot(reward2_triple, row.loot2_qty, row.loot2_type);
            FillSlot(reward3_triple, row.loot3_qty, row.loot3_type);
            break;
        default:
            break;
    }
    // Saved once, after all the row's rewards are in the record.
    if (auto* save = LocalSaveManager::Instance()) save->SaveGameLocally();
}

// The reward is recorded even when the slot is absent; only its display depends on the slot.
void ChestsManager::FillSlot(const engine::Ref<engine::GameObject>& slot, int qty, lootType kind) {
    if (slot) {
        if (auto* text = slot->GetComponentInChildren<engine::Text>(true)) text->text = std::to_string(qty);
        // The icon is the slot's image child, not a panel behind it.
        engine::Image* icon = nullptr;
        for (auto* img : slot->GetComponentsInChildren<engine::Image>(true))
            if (img->gameObject() != slot.get()) {
                icon = img;
                break;
            }
        AssignSpriteToType(kind, icon);
    }
    SaveBoosters(kind, qty);
}

void ChestsManager::ActivateRewardItems(int reward) {
    // All slots are hidden first, so those of an earlier chest with another number of rewards
    // don't stay visible.
    for (auto* slot : {&reward_single, &reward1_double, &reward2_double, &reward1_triple, &reward2_triple,
                       &reward3_triple})
        SetActive(*slot, false);
    if (reward == 1) {
        SetActive(reward_single, true);
    } else if (reward == 2) {
        SetActive(reward1_double, true);
        SetActive(reward2_double, true);
    } else if (reward == 3) {
        SetActive(reward1_triple, true);
        SetActive(reward2_triple, true);
        SetActive(reward3_triple, true);
    }
}

void ChestsManager::AssignSpriteToType(lootType myType, engine::Image* image) {
    if (!image) return;
    switch (myType) {
        case lootType::coins: image->sprite = coinsSpr; break;
        case lootType::magnet: image->sprite = magnetSpr; break;
        case lootType::eraser: image->sprite = eraserSpr; break;
        case lootType::clock: image->sprite = clockSpr; break;
        case lootType::wind: image->sprite = windSpr; break;
        case lootType::none: image->sprite.clear(); break;
    }
    // Without a picture the slot shows its quantity alone.
    image->SetEnabled(!image->sprite.empty());
}

// Changes the record only; SetChestRewards does the saving once its slots are filled.
void ChestsManager::SaveBoosters(lootType _lootType, int _loot_qty) {
    if (auto* r = Record()) AddLoot(*r, _lootType, _loot_qty);
}

}  // namespace VornBase
