#pragma once
// Carries the result of the level just played into the main scene, across the scene change.
#include <cstdint>

#include "game/shared/Singleton.h"

namespace VornBase {

class BridgeManager : public Singleton<BridgeManager> {
public:
    bool userComingFromWinLevel = false;
    int32_t earnedStars = 0;
    bool hammerFounded = false;

    void SetEarnedStars(bool _userComingFromWinLevel, int _earnedStars, bool _hammerFounded);
    void ResetEarnedStars() { SetEarnedStars(false, 0, false); }
    bool GetIfUserIsComingFromLevelPlay() const { return userComingFromWinLevel; }
    int GetEarnedStars() const { return earnedStars; }
    bool GetEarnedHammer() const { return hammerFounded; }
    // True once per carried win: a main scene entered again before the result was cleared (a
    // reload) must not replay it or grant its chests twice.
    bool TakeWin();

private:
    bool winTaken_ = false;
public:

    std::string TypeName() const override { return "VornBase.BridgeManager"; }
};

}  // namespace VornBase
