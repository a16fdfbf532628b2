#pragma once
// Hands over from the loading scene to the first game scene: the main menu, or straight into the
// level for a player still on level 1.
#include <functional>

#include "engine/core/Routine.h"
#include "game/shared/Singleton.h"

namespace VornBase {

class LoadingSceneFunctions : public Singleton<LoadingSceneFunctions> {
public:
    // Asked before a player on level 1 is sent into the level: true when the level may start (its
    // life is then taken), false to open the main menu instead. Absent: the level starts.
    std::function<bool()> startLevelOne;

    // Opens the first scene `time` seconds from now.
    void GoToMainScene(float time);

    std::string TypeName() const override { return "VornBase.LoadingSceneFunctions"; }

private:
    engine::Routine HandOver(float time);
};

}  // namespace VornBase
