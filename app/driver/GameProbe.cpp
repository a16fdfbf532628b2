/*
 * Turns the live scene into JSON snapshots and tells which play area items can be tapped. The
 * class keeps no state: each call looks its objects up again, so an answer holds only for the
 * moment it was taken. An absent manager gives null, an empty list or a default, so a caller may
 * ask from whatever scene is up. Level gathers the largest answer, behind the LevelLoaded gate,
 * with help from the small static functions above it. PlayAreaItems sets the item order that Level
 * reports, so an index in that report also picks the object to hand to Tappable.
 */
#include "app/driver/GameProbe.h"

#include "app/driver/ButtonFinder.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "game/boosters/TutorialsMngGameplay.h"
#include "game/levelflow/MenuManager.h"
#include "game/levelplay/BarWarning.h"
#include "game/levelplay/GameManager.h"
#include "game/levelplay/ItemId.h"
#include "game/levelplay/Timer.h"
#include "game/levelplay/TimerWarning.h"
#include "engine/services/Localization.h"
#include "game/meta/BridgeManager.h"
#include "game/meta/CanvasManager.h"
#include "game/meta/ChestsManager.h"
#include "game/meta/DailyRewardsManager.h"
#include "game/meta/PageSwiper.h"
#include "game/meta/HeartsManager.h"
#include "game/persistence/LocalSaveManager.h"
#include "game/shared/DataToSaveJson.h"
#include "game/ui/PopupManager.h"

namespace app {

using json = nlohmann::ordered_json;

json GameProbe::Record() {
    auto* save = engine::FindObjectOfType<VornBase::LocalSaveManager>(true);
    if (!save) return nullptr;
    // The cloud form carries every field under its own name.
    json j = json::parse(VornBase::DataToSaveJson::Write(save->dadesLocals), nullptr, false);
    // Whatever the writer put under this name is replaced by null when the field tests false.
    // Assigning to a key that exists keeps its place in the ordered object.
    if (!save->dadesLocals.roomObjectsUnlocked) j["roomObjectsUnlocked"] = nullptr;
    return j;
}

namespace {

const char* TypeName(VornBase::Level::LevelType t) {
    switch (t) {
        case VornBase::Level::LevelType::normal: return "normal";
        case VornBase::Level::LevelType::letters: return "letters";
        case VornBase::Level::LevelType::combo: return "combo";
    }
    // Reached only by a value outside the three cases, which is reported as normal. With no
    // default in the switch, a compiler that warns about unhandled enumerators can point out a new
    // level type.
    return "normal";
}

}  // namespace

// The instance alone is not enough: its object must exist and be active together with its parents,
// so a manager that is switched off counts as no level.
bool GameProbe::LevelLoaded() {
    VornBase::GameManager* gm = VornBase::GameManager::instance.get();
    return gm && gm->gameObject() && gm->gameObject()->activeInHierarchy();
}

// The buttons a player sees on the tutorial overlay that is up, by path.
static json TutorialButtons(VornBase::TutorialsMngGameplay* t) {
    // Stays an empty array, not null, without a tutorial manager or while no tutorial is active,
    // so a reader can loop over it unchecked.
    json paths = json::array();
    if (!t || !t->tutorialActive) return paths;
    // The list holds the addresses of the overlay references, hence the double dereference below.
    // An overlay that is unset or hidden is skipped, and a button that shows but can't be pressed
    // is left out.
    for (const auto* overlay : {&t->tut_level1, &t->tut_level2, &t->tut_level3, &t->tut_level6, &t->tut_level9}) {
        if (!*overlay || !(*overlay)->activeInHierarchy()) continue;
        for (auto* b : (*overlay)->GetComponentsInChildren<engine::Button>())
            if (b->IsInteractable()) paths.push_back(ButtonFinder::PathOf(b->gameObject()));
    }
    return paths;
}

// The bar's slots as the player sees them, and whether it warns of a full bar.
static json BarState(const VornBase::GameManager& gm) {
    // Only the "warning" value needs this object. The slots come from the bar's child count, and
    // the taken count from a static function, so both are still reported when no such object is
    // found.
    const auto* warning = engine::FindObjectOfType<VornBase::BarWarning>();
    return json{{"slots", gm.targetBar ? gm.targetBar->transform()->childCount() : 0},
                {"taken", VornBase::BarWarning::SlotsTaken(gm)},
                {"warning", warning && warning->warning()}};
}

// Accepts a null timer and then reports false for both values. The warning component is looked for
// on the timer's own object.
static json TimerState(const VornBase::Timer* timer) {
    const auto* warning = timer ? timer->GetComponent<VornBase::TimerWarning>() : nullptr;
    return json{{"counting", timer && timer->Counting()}, {"warning", warning && warning->warning()}};
}

json GameProbe::Level() {
    // This gate must stay first, since the manager is dereferenced below without another check.
    if (!LevelLoaded()) return nullptr;
    VornBase::GameManager* gm = VornBase::GameManager::instance.get();
    json items = json::array();
    // A hole in the list becomes -1 and is not dropped, which keeps the positions aligned with
    // PlayAreaItems. Ids 4 and 7 with a vanished object between them read [4, -1, 7].
    for (auto* item : PlayAreaItems()) items.push_back(ItemIdOf(item));
    // The letter row as the player sees it: the id each slot still waits for, -1 where none.
    json mapping = json::array();
    for (auto* letter : gm->levelMapping) mapping.push_back(letter ? ItemIdOf(letter) : -1);
    auto* timer = gm->timer.get();
    auto* menu = VornBase::MenuManager::instance.get();
    // The cast gives null when the manager is unset or of another type; the answer then has
    // tutorialActive false and no tutorial buttons.
    auto* tutorials = dynamic_cast<VornBase::TutorialsMngGameplay*>(gm->tutorialsMng.get());
    // Both branches of each conditional are wrapped in json because a number or text and null
    // share no other type. Null therefore means that the object is absent, while 0 or an empty
    // text is a real reading.
    return json{{"levelNo", int(VornBase::GameManager::levelNo)},
                {"levelType", TypeName(gm->CurrentLevel().levelType)},
                {"tileBar", gm->BarIds()},
                {"itemsInCurrentLevel", items},
                {"itemIDObjective", gm->itemIDObjective},
                {"itemNumObjective", gm->itemNumObjective},
                {"numberOfLetterLeft", gm->numberOfLetterLeft},
                {"levelMapping", mapping},
                {"boosterImanQty", gm->boosterImanQty},
                {"boosterBorradorQty", gm->boosterBorradorQty},
                {"boosterGelQty", gm->boosterGelQty},
                {"boosterRemoliQty", gm->boosterRemoliQty},
                {"timeRemaining", timer ? json(timer->timeRemaining) : json(nullptr)},
                {"timeText", timer && timer->timeText ? json(timer->timeText->text) : json(nullptr)},
                {"timerIsRunning", timer && timer->timerIsRunning},
                {"clockPowerup", gm->clockPowerup},
                {"gameOver", gm->gameOver},
                {"isMerging", gm->isMerging},
                {"gameIsPause", bool(VornBase::MenuManager::gameIsPause)},
                {"isWinning", menu && menu->isWinning},
                {"tutorialActive", tutorials && tutorials->tutorialActive},
                {"tutorialButtons", TutorialButtons(tutorials)},
                {"hammerId", gm->hammerObj ? json(ItemIdOf(gm->hammerObj)) : json(nullptr)},
                {"hammerFounded", gm->hammerFounded},
                {"comboCounter", gm->comboCounter},
                {"bar", BarState(*gm)},
                {"timer", TimerState(timer)}};
}
json GameProbe::Popups() {
    json ids = json::array();
    // Looked up without Instance(): a scene without popups is no error worth a log line.
    auto* popups = engine::FindObjectOfType<VornBase::PopupManager>(true);
    // No popup manager and no open popup give the same answer, an empty array.
    if (!popups) return ids;
    for (const auto& p : popups->activePopups)
        if (p) ids.push_back(popups->IdOf(p.get()));
    return ids;
}

json GameProbe::Bridge() {
    auto* bridge = engine::FindObjectOfType<VornBase::BridgeManager>(true);
    if (!bridge) return nullptr;
    return json{{"userComingFromWinLevel", bridge->userComingFromWinLevel},
                {"earnedStars", bridge->earnedStars},
                {"hammerFounded", bridge->hammerFounded}};
}

json GameProbe::Lives() {
    auto* hearts = engine::FindObjectOfType<VornBase::HeartsManager>(true);
    if (!hearts) return nullptr;
    return json{{"currentLives", hearts->currentLives},
                {"maxLives", hearts->maxLives},
                {"horaProximCor", hearts->horaProximCor},
                {"currentLivesTemp", hearts->currentLivesTemp},
                {"horaProximCorTemp", hearts->horaProximCorTemp}};
}

namespace {
// Null means there is no text object; a text object that holds nothing gives an empty string
// instead.
json TextOf(const engine::Ref<engine::Text>& t) { return t ? json(t->text) : json(nullptr); }
// Looks at the whole parent chain, so an object under a hidden parent counts as hidden even if it
// is itself switched on.
bool Shown(const engine::GameObject* go) { return go && go->activeInHierarchy(); }
}  // namespace

json GameProbe::Menu() {
    auto* menu = engine::FindObjectOfType<VornBase::CanvasManager>();
    if (!menu) return nullptr;
    auto* chests = menu->chestsMng.get();
    auto* daily = engine::FindObjectOfType<VornBase::DailyRewardsManager>();
    auto* swiper = engine::FindObjectOfType<VornBase::PageSwiper>(true);
    auto* play = menu->playButton.get();
    // Picks which of the two play button labels is reported. When moreText is not showing,
    // playText is assumed without a look at whether it shows.
    const bool more = Shown(menu->moreText.get());
    json rewards = json::array();
    const bool windowOpen = Shown(menu->chestPanel.get());
    // Rewards are read only while the window is open, so the row of an earlier chest isn't
    // reported after it closes.
    if (windowOpen && chests) {
        const VornBase::ChestsLoot& row = chests->LastRewards();
        const std::pair<int, VornBase::lootType> loot[3] = {
            {row.loot1_qty, row.loot1_type}, {row.loot2_qty, row.loot2_type}, {row.loot3_qty, row.loot3_type}};
        // Two limits apply: the row's own count and the three entries of the array. A count of 2
        // lists loot1 and loot2, and a count of 5 would still stop after loot3.
        for (int i = 0; i < row.items_qty && i < 3; ++i)
            rewards.push_back(json{{"type", VornBase::LootTypeName(loot[i].second)}, {"qty", loot[i].first}});
    }
    // Stays null without a daily rewards manager. Otherwise the countdown is null while a gift is
    // available, and lastReward is null until lootQty is above zero.
    json gift = nullptr;
    if (daily)
        gift = json{{"shown", daily->dailyRewardButton && Shown(daily->dailyRewardButton->gameObject())},
                    {"available", daily->premiDisponible},
                    {"countdown", daily->premiDisponible ? json(nullptr) : TextOf(daily->timeForNextRewardText)},
                    {"lastReward", daily->lootQty > 0 ? json{{"type", VornBase::LootTypeName(daily->lootDaily)},
                                                             {"qty", daily->lootQty}}
                                                      : json(nullptr)},
                    {"rewardShown", Shown(daily->rewardPopup.get())}};
    // Values without a source fall back to fixed ones: page 3 without a swiper, and index 0 with
    // "en" before localization is initialized. A reader can't tell these from real readings.
    return json{
        {"topBar",
         {{"lives", TextOf(menu->heartLivesNum)},
          {"livesCountdown", TextOf(menu->timeForNextHeartText)},
          {"coins", TextOf(menu->coinsCounterText)},
          {"level", TextOf(menu->actualLevelText)},
          {"hammers", TextOf(menu->hammersCounterText)},
          {"hammersShown", Shown(menu->hammersGroup.get())}}},
        {"playButton",
         {{"interactable", play && play->IsInteractable()},
          {"label", more ? "moreText" : "playText"},
          {"text", more ? (menu->moreText ? json(menu->moreText->GetComponent<engine::Text>()->text) : json(nullptr))
                        : (menu->playText ? json(menu->playText->GetComponent<engine::Text>()->text) : json(nullptr))}}},
        {"chests",
         {{"stars", chests ? TextOf(chests->starsChestNum) : json(nullptr)},
          {"starsTotal", chests ? TextOf(chests->starsChestTotal) : json(nullptr)},
          {"level", chests ? TextOf(chests->levelChestNum) : json(nullptr)},
          {"levelTotal", chests ? TextOf(chests->levelChestTotal) : json(nullptr)},
          {"sequenceRunning", chests && chests->SequenceRunning()}}},
        {"chestWindow",
         {{"open", windowOpen},
          {"kind", windowOpen && chests ? json(chests->OpenChestKind()) : json(nullptr)},
          {"rewards", rewards}}},
        {"gift", gift},
        {"localeIndex", engine::Localization::IsInitialized() ? engine::Localization::SelectedIndex() : 0},
        {"locale", engine::Localization::IsInitialized() ? engine::Localization::SelectedCode() : "en"},
        {"currentPage", swiper ? swiper->currentPage : 3},
        {"isMoving", swiper && swiper->isMoving},
        {"inputBlocked", Shown(menu->blockInputPanel.get())}};
}

std::vector<engine::GameObject*> GameProbe::PlayAreaItems() {
    std::vector<engine::GameObject*> out;
    VornBase::GameManager* gm = VornBase::GameManager::instance.get();
    if (!gm) return out;
    // Indexes follow the level's own list; an entry whose object is gone stays as a hole.
    for (const auto& item : gm->itemsInCurrentLevel) out.push_back(item ? item.get() : nullptr);
    // The pointers are borrowed and may be null at holes. Fetch the list again after frames have
    // run instead of keeping it, as items can leave the play area or be destroyed.
    return out;
}
int GameProbe::ItemIdOf(const engine::GameObject* item) {
    auto* id = item ? item->GetComponent<VornBase::ItemId>() : nullptr;
    // Null and an object without an id component both end as -1, which lets callers pass holes and
    // empty letter slots straight in.
    return id ? id->id : -1;
}

// The tests run from the most basic to the most specific, and the first that fails gives the
// reason. On success `why` is left as it was, so read it only after a false result.
bool GameProbe::Tappable(engine::GameObject* item, std::string& why) {
    if (!item) {
        why = "it no longer exists";
        return false;
    }
    if (!item->activeInHierarchy()) {
        why = "it is not active";
        return false;
    }
    // One enabled collider on the item or below it is enough. Whether another item lies in front
    // is not tested here.
    for (auto* c : item->GetComponentsInChildren<engine::Collider>())
        if (c->isActiveAndEnabled()) return true;
    // Also the answer for an item that has no collider at all.
    why = "its collision shape is off";
    return false;
}

}  // namespace app
