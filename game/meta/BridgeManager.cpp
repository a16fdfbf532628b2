/*
 * Holds one level's result for the next scene; storing a win re-arms TakeWin, which then returns
 * true once until SetEarnedStars runs again.
 */
#include "game/meta/BridgeManager.h"

namespace VornBase {

void BridgeManager::SetEarnedStars(bool _userComingFromWinLevel, int _earnedStars, bool _hammerFounded) {
    userComingFromWinLevel = _userComingFromWinLevel;
    earnedStars = _earnedStars;
    hammerFounded = _hammerFounded;
    winTaken_ = false;
}

bool BridgeManager::TakeWin() {
    if (!userComingFromWinLevel || winTaken_) return false;
    winTaken_ = true;
    return true;
}

}  // namespace VornBase
