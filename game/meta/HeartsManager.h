#pragma once
// Lives: up to five, one back every 30 minutes, also while the game is closed. The count and the
// time of the next life live in the preferences. Starting a level writes a provisional loss, so
// quitting in the middle of a level still costs the life at the next start.
#include <cstdint>
#include <string>

#include "engine/core/Object.h"
#include "engine/ui/UI.h"
#include "game/shared/Singleton.h"

namespace VornBase {

class HeartsManager : public Singleton<HeartsManager> {
public:
    int currentLives = 5;
    const int maxLives = 5;
    const int regenerationTime = 1800;
    // Moment of the next life, Unix seconds; meaningful while lives are below the maximum.
    int64_t horaProximCor = 0;
    int currentLivesTemp = 0;
    int64_t horaProximCorTemp = 0;
    // Main-menu texts; gone in other scenes, so every use checks them.
    engine::Ref<engine::Text> timeForNextHeartText;
    engine::Ref<engine::Text> heartLivesNum;

    const std::string currentLivesStr = "CurrentLives";
    const std::string horaGuardadaUltimCorPerdut = "HoraGuardadaUltimCorPerdut";
    const std::string currentLivesStrTemp = "CurrentLivesTemp";
    const std::string horaGuardadaUltimCorPerdutTemp = "HoraGuardadaUltimCorPerdutTemp";

    // Set by a way into a level that found no life left: the main menu opens with the
    // "outoflives" offer.
    bool offerLivesOnMenu = false;

    // A moment long past: with no stored time, the first regeneration period starts at once.
    static constexpr int64_t LONG_AGO = 1200000000;
    // The countdown's text while the lives are full.
    static constexpr const char* FULL_KEY = "lives_full";

    void Awake() override;
    void Update() override;

    void LoadLastTimeHeartLost();
    void CalculateNextHeartTime();
    void SaveLivesTime();
    void LivesToFull();
    void LoseLive();
    void LoseLiveTemp();
    void DeleteTemp();
    void RefillLives();
    void StartHeartsStuff();

    // Whether a level may start, as the play button asks it: at least one life once the lives
    // that came back meanwhile are counted, and after `aboutToLose` more are lost (a restart first
    // gives up the level under way).
    bool HasLifeToPlay(int aboutToLose = 0);
    // Fills the lives for FULL_LIVES_PRICE coins, saved with the coins that paid for them; false,
    // with nothing changed, when too few coins are held. `where` names the place in analytics.
    bool RefillForCoins(const std::string& where);

    // The countdown text for a signed span of seconds: "mm:ss" of its size, no sign, no hours.
    static std::string FormatSpan(int64_t seconds);

    std::string TypeName() const override { return "VornBase.HeartsManager"; }

private:
    void ShowLives();
};

}  // namespace VornBase
