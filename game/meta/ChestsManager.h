#pragma once
// The stars chest (one per 20 stars), the level chest (one per 10 levels) and the rooms chest.
// After a won level it plays the stars, the level marker and a found hammer flying to their
// counters, then opens the due chests one after the other (stars first) in the main menu's chest
// window. A chest's loot is granted and saved when its window opens; the claim button closes it.
#include <string>

#include "engine/anim/Animation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/particles/UIParticleEffect.h"
#include "engine/ui/UI.h"
#include "game/meta/ChestsLoot.h"

namespace VornBase {

class ChestsManager : public engine::Component {
public:
    float starsChestNumToFill = 20;
    float levelChestNumToFill = 10;
    bool starChestFull = false;
    bool levelChestFull = false;
    bool isRoomChest = false;

    engine::Ref<engine::Text> starsChestNum, levelChestNum, hammerTotal;
    engine::Ref<engine::Text> starsChestTotal, levelChestTotal;
    engine::Ref<engine::Animation> starChestAnim, levelChestAnim, hammerAnim;
    engine::Ref<engine::UIParticleEffect> starsFX, levelFX, hammerFX;
    engine::Ref<engine::GameObject> reward_single;
    engine::Ref<engine::GameObject> reward1_double, reward2_double;
    engine::Ref<engine::GameObject> reward1_triple, reward2_triple, reward3_triple;
    std::string coinsSpr, magnetSpr, eraserSpr, clockSpr, windSpr;

    void Start() override;

    void InitChestsStuff(bool comingFromWin);
    void FinishStarsChestFX();
    void FinishLevelChestFX();
    void ChestClaimed();
    // The brown chest of a finished room: its loot is granted at once and the window opens.
    void OpenRoomsChest();
    void ResetLevelChest();
    void PlayStarChestAnim();
    void PlayLevelChestAnim();
    void PlayHammerAnim();
    void SetChestRewards(bool levelChest, bool roomChest);
    void ActivateRewardItems(int reward);
    void AssignSpriteToType(lootType myType, engine::Image* image);
    void SaveBoosters(lootType _lootType, int _loot_qty);

    // The row the last SetChestRewards granted (items_qty 0 when its table was empty), and what
    // the window shows, for snapshots.
    const ChestsLoot& LastRewards() const { return lastRewards_; }
    // "stars", "level", "rooms" while the window shows a chest, "" otherwise.
    const std::string& OpenChestKind() const { return openKind_; }
    void SetOpenChestKind(const std::string& kind) { openKind_ = kind; }
    bool SequenceRunning() const { return sequence_; }

    std::string TypeName() const override { return "VornBase.ChestsManager"; }

private:
    engine::Routine InitStarsChestAnim();
    void Totals();
    void FillSlot(const engine::Ref<engine::GameObject>& slot, int qty, lootType kind);
    // Opens a due chest; false when its table is empty and the chest was passed over.
    bool OpenChest(bool levelChest, bool roomChest);
    ChestsLoot lastRewards_;
    std::string openKind_;
    bool sequence_ = false;
};

}  // namespace VornBase
