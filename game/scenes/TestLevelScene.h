#pragma once
// The level designers' test copy of the level scene, "3-GameLevelCopia": the level scene in test
// mode, playing the level generator's list, plus the generator itself, made once and kept across
// the reloads that step from one test level to the next.
#include "game/scenes/GameLevelScene.h"

namespace VornBase {

class LevelGenerator;

class TestLevelScene {
public:
    static constexpr const char* NAME = GameLevelScene::TEST_NAME;
    static constexpr int LEVELS_AT_START = 20;

    // Registers the test copy with the generator; called after GameLevelScene::Register, whose
    // plain test copy it replaces.
    static void Register();
    static GameLevelRefs Build();
    // The run's generator: made on first use with the content's ordinary items in both pools.
    static LevelGenerator* Generator();
};

}  // namespace VornBase
