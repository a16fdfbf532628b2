/*
 * Runs the wait between daily gifts and pays out the reward. Awake restores the two claim times
 * from the preferences; Update then compares the clock with horaProximaReclamacio and switches
 * between the countdown and the ready state, which premiDisponible records. ClaimReward draws and
 * saves the loot, stores the new times and returns to the countdown.
 */
#include "game/meta/DailyRewardsManager.h"

#include <cstdio>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/storage/Prefs.h"
#include "game/meta/CanvasManager.h"
#include "game/persistence/LocalSaveManager.h"
#include "game/shared/GameMaster.h"
#include "game/ui/Popup.h"
#include "game/ui/PopupManager.h"

namespace VornBase {

namespace {
int64_t Now() { return engine::WallClock::LocalNow(); }
// 366 days, so a leap year fits too. Real waits are one day, which leaves ample room for clock
// changes before ReadTime calls a time damaged.
constexpr int64_t YEAR = 366LL * 24 * 60 * 60;
void SetActive(const engine::Ref<engine::GameObject>& go, bool on) {
    if (go) go->SetActive(on);
}
}  // namespace

// A missing key gives the fallback, and a negative time or one over a year ahead gives the current
// time. The stored value is not changed here; Awake writes the result back.
int64_t DailyRewardsManager::ReadTime(const char* key, int64_t fallback) const {
    if (!engine::PlayerPrefs::HasKey(key)) return fallback;
    const int64_t t = engine::PlayerPrefs::GetInt(key);
    // A damaged file must not lock the gift for years: such a time counts as now.
    if (t < 0 || t > Now() + YEAR) {
        engine::Log::Warning(std::string("[DailyRewardsManager] ") + key + " holds " + std::to_string(t) +
                             ", out of range; taken as now");
        return Now();
    }
    return t;
}

int64_t DailyRewardsManager::LoadLastRewardClaimedTime() { return ReadTime(LAST_CLAIM_KEY, Now()); }

// Falls back on the last claim time, so horaReclamacioUltimPremi must be loaded first, as Awake
// does.
int64_t DailyRewardsManager::CalculateNextRewardTime() { return ReadTime(NEXT_CLAIM_KEY, horaReclamacioUltimPremi); }

void DailyRewardsManager::SaveLastRewardClaimedTime() {
    engine::PlayerPrefs::SetInt(LAST_CLAIM_KEY, int(horaReclamacioUltimPremi));
    engine::PlayerPrefs::SetInt(NEXT_CLAIM_KEY, int(horaProximaReclamacio));
    engine::PlayerPrefs::Save();
}

// On a first run both times become the current second. The check needs the clock to be past that
// time, so the first gift is ready about a second later instead of after a full day.
void DailyRewardsManager::Awake() {
    premiDisponible = false;
    horaReclamacioUltimPremi = LoadLastRewardClaimedTime();
    horaProximaReclamacio = CalculateNextRewardTime();
    SaveLastRewardClaimedTime();
    CheckForRewardAvailable();
}

// The level is tested once, here, and a missing save manager counts as level 1.
void DailyRewardsManager::Start() {
    auto* save = LocalSaveManager::Instance();
    const int level = save ? save->dadesLocals.actualLevel : 1;
    if (level < GameMaster::GIFTBOX_UNLOCK && dailyRewardButton) dailyRewardButton->gameObject()->SetActive(false);
}

// Stops working once a gift is ready; ActivateTimeCounter, called after a claim, sets it going
// again by clearing premiDisponible.
void DailyRewardsManager::Update() {
    if (premiDisponible) return;
    // The clock counts whole seconds: the second under way is shown as gone, so a fresh claim
    // reads 23:59:59 rather than a day's 00:00:00.
    const int64_t left = horaProximaReclamacio - Now();
    // Right after a claim left is 86400, and 86399 is shown as 23:59:59. At 0 nothing is taken
    // off, since -1 would show as one second.
    if (timeForNextRewardText) timeForNextRewardText->text = FormatSpan(left > 0 ? left - 1 : left);
    CheckForRewardAvailable();
}

std::string DailyRewardsManager::FormatSpan(int64_t seconds) {
    const int64_t s = std::llabs(seconds);
    char buf[16];
    // The hours wrap at 24, so 90000 seconds, or 25 hours, reads 01:00:00.
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", int(s / 3600 % 24), int(s / 60 % 60), int(s % 60));
    return buf;
}

void DailyRewardsManager::CheckForRewardAvailable() {
    if (Now() > horaProximaReclamacio)
        ActivateDailyReward();
    else
        ActivateTimeCounter();
}

void DailyRewardsManager::ActivateDailyReward() {
    if (dailyRewardButton) dailyRewardButton->interactable = true;
    if (dailyRewardImage) dailyRewardImage->color = engine::Color::white();
    if (timeForNextRewardText) timeForNextRewardText->gameObject()->SetActive(false);
    SetActive(timerGroup, false);
    SetActive(activeFX, true);
    for (auto& b : chestButtons)
        if (b)
            if (auto* button = b->GetComponent<engine::Button>()) button->interactable = true;
    premiDisponible = true;
}

void DailyRewardsManager::ActivateTimeCounter() {
    if (dailyRewardButton) dailyRewardButton->interactable = false;
    if (dailyRewardImage) dailyRewardImage->color = dailyImageColor;
    if (timeForNextRewardText) timeForNextRewardText->gameObject()->SetActive(true);
    SetActive(timerGroup, true);
    SetActive(activeFX, false);
    for (auto& b : chestButtons)
        if (b)
            if (auto* button = b->GetComponent<engine::Button>()) button->interactable = false;
    premiDisponible = false;
}

void DailyRewardsManager::OpenDailyRewardPopup() {
    if (auto* popups = PopupManager::Instance()) popups->Show("dailyreward");
}

// Each upTo is the last draw its row covers, so the rows must stay in rising order. A draw of 60
// passes 29 and 51 and stops at 63: one magnet. The gaps are the chances in percent: 30 and 22 for
// coins, 12 each for one magnet or eraser, 8 each for one clock or wind, and 2 for each double.
void DailyRewardsManager::RewardFor(int r, lootType& kind, int& qty) {
    struct Row {
        int upTo;
        lootType kind;
        int qty;
    };
    static constexpr Row rows[] = {{29, lootType::coins, 10},  {51, lootType::coins, 20}, {63, lootType::magnet, 1},
                                   {75, lootType::eraser, 1},  {83, lootType::clock, 1},  {91, lootType::wind, 1},
                                   {93, lootType::magnet, 2},  {95, lootType::eraser, 2}, {97, lootType::clock, 2},
                                   {99, lootType::wind, 2}};
    for (const Row& row : rows)
        if (r <= row.upTo) {
            kind = row.kind;
            qty = row.qty;
            return;
        }
    kind = lootType::wind;
    qty = 2;
}

// Draws, shows, adds and saves the reward in one go. The loot's enum value is the index into
// rewardsSprites, so the sprites must be in the order of the enum.
void DailyRewardsManager::SetRandomReward() {
    RewardFor(engine::Random::Range(0, 100), lootDaily, lootQty);
    if (rewardImage) rewardImage->sprite = rewardsSprites[size_t(lootDaily)];
    if (rewardText) rewardText->text = std::to_string(lootQty);
    if (auto* save = LocalSaveManager::Instance()) {
        AddLoot(save->dadesLocals, lootDaily, lootQty);
        save->SaveGameLocally();
    }
}

// Adds nothing to the record: SetRandomReward has done that already. This redraws the top bar and
// so must run after it.
void DailyRewardsManager::GrantReward() {
    if (auto* menu = engine::FindObjectOfType<CanvasManager>()) menu->SetTopBarInfo();
}

// The wait runs from the moment of the claim, not from when the gift became ready, so unclaimed
// days do not add up.
void DailyRewardsManager::UpdateLastRewardClaimedTime() {
    horaReclamacioUltimPremi = Now();
    horaProximaReclamacio = Now() + WAIT_SECONDS;
    SaveLastRewardClaimedTime();
}

// The gift's colour has no effect on the draw; 1, 2 and 3 choose the red, green or blue pictures,
// and any other value leaves the pictures as they are. The new times are set before the counter is
// shown, so the next Update already counts towards them.
void DailyRewardsManager::ClaimReward(int giftColor) {
    SetRandomReward();
    const std::string* sprites = nullptr;
    const std::string red[3] = {giftRed, giftUpRedSprite, giftDownRedSprite};
    const std::string green[3] = {giftGreen, giftUpGreenSprite, giftDownGreenSprite};
    const std::string blue[3] = {giftBlue, giftUpBlueSprite, giftDownBlueSprite};
    if (giftColor == 1) sprites = red;
    else if (giftColor == 2) sprites = green;
    else if (giftColor == 3) sprites = blue;
    if (sprites) {
        if (gift) gift->sprite = sprites[0];
        if (giftUp) giftUp->sprite = sprites[1];
        if (giftDown) giftDown->sprite = sprites[2];
    }
    GrantReward();
    UpdateLastRewardClaimedTime();
    ActivateTimeCounter();
    if (dailyPopup) dailyPopup->Hide(true);
    SetActive(rewardPopup, true);
    if (giftAnim) {
        giftAnim->Stop();
        giftAnim->Play();
    }
}

}  // namespace VornBase
