#include "game/meta/BridgeManager.h"

namespace VornBase {

void BridgeManager::SetEarnedStars(bool _userComingFromWinLevel, int _earnedStars, bool _hammerFounded) {
    userComingFromWinLevel = _userComingFromWinLevel;
    earnedStars = _earnedStars;
    hammerFounded = _hammerFounded;
}

}  // namespace VornBase
