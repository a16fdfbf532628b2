#pragma once
// The daily gift: from level 15 the main menu's gift button glows while a gift waits and counts
// down to the next one otherwise. The popup "dailyreward" offers three gift boxes; any of them
// draws one reward (coins or boosters), grants and shows it, and starts the next 24-hour wait.
// The claim times live in the preferences as device-local Unix seconds.
#include <array>
#include <cstdint>
#include <string>

#include "engine/anim/Animation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/ui/UI.h"
#include "game/meta/lootType.h"

namespace VornBase {

class Popup;

class DailyRewardsManager : public engine::Component {
public:
    // Local date-times as Unix seconds of the device's local time.
    int64_t horaReclamacioUltimPremi = 0;
    int64_t horaProximaReclamacio = 0;
    bool premiDisponible = false;
    lootType lootDaily = lootType::none;
    int lootQty = 0;

    engine::Ref<engine::Button> dailyRewardButton;
    engine::Ref<engine::Image> dailyRewardImage;
    engine::Color dailyImageColor{0.55f, 0.55f, 0.6f, 1};
    engine::Ref<engine::Text> timeForNextRewardText;
    engine::Ref<engine::GameObject> timerGroup;
    engine::Ref<engine::GameObject> activeFX;
    std::vector<engine::Ref<engine::GameObject>> chestButtons;
    std::array<std::string, 5> rewardsSprites{};
    engine::Ref<engine::Image> rewardImage;
    engine::Ref<engine::Text> rewardText;
    engine::Ref<Popup> dailyPopup;
    engine::Ref<engine::GameObject> rewardPopup;
    engine::Ref<engine::Animation> giftAnim;
    engine::Ref<engine::Image> gift, giftUp, giftDown;
    std::string giftRed, giftUpRedSprite, giftDownRedSprite;
    std::string giftGreen, giftUpGreenSprite, giftDownGreenSprite;
    std::string giftBlue, giftUpBlueSprite, giftDownBlueSprite;

    static constexpr const char* LAST_CLAIM_KEY = "HoraGuardadaUltimaReclamacio";
    static constexpr const char* NEXT_CLAIM_KEY = "HoraGuardadaProximaReclamacio";
    static constexpr int64_t WAIT_SECONDS = 24 * 60 * 60;

    void Awake() override;
    void Start() override;
    void Update() override;

    int64_t LoadLastRewardClaimedTime();
    int64_t CalculateNextRewardTime();
    void SaveLastRewardClaimedTime();
    void CheckForRewardAvailable();
    void ActivateDailyReward();
    void ActivateTimeCounter();
    void OpenDailyRewardPopup();
    void ClaimReward(int giftColor);
    void SetRandomReward();
    void GrantReward();
    void UpdateLastRewardClaimedTime();

    // The reward for a draw r in 0..99.
    static void RewardFor(int r, lootType& kind, int& qty);
    // A span as "hh:mm:ss": the hours of the day part only (days are not shown), no sign.
    static std::string FormatSpan(int64_t seconds);

    std::string TypeName() const override { return "VornBase.DailyRewardsManager"; }

private:
    int64_t ReadTime(const char* key, int64_t fallback) const;
};

}  // namespace VornBase
