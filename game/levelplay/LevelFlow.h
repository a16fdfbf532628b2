#pragma once
// What level play hands to the course of the level around it (pause, the win and lose screens, the
// record of a win): the level flow controller implements it, and level play knows no more of it.
#include "engine/core/Component.h"

namespace VornBase {

class LevelFlow : public engine::Component {
public:
    virtual void PauseGame(bool showPausePopup) = 0;
    virtual void ResumeGame() = 0;
    // Records a won level once, however often it is called.
    virtual void SaveWinLevel(int _stars, bool _hammerFounded) = 0;
    // Shows the win screen once per level.
    virtual void WinScreen(int _stars) = 0;
    virtual void GameOverScreen(bool fullBar) = 0;
    // The found hammer shows on the lose popups.
    virtual void ActivateLoseBoxInfo() = 0;
};

}  // namespace VornBase
