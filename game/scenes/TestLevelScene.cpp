#include "game/scenes/TestLevelScene.h"

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/levelgen/LevelGenerator.h"
#include "game/scenes/LevelContent.h"

namespace VornBase {

static_assert(std::string_view(LevelGenerator::TEST_SCENE_NAME) == GameLevelScene::TEST_NAME);

LevelGenerator* TestLevelScene::Generator() {
    if (auto* existing = engine::FindObjectOfType<LevelGenerator>(true)) return existing;

    if (!LevelContent::IsLoaded()) {
        std::string error = LevelContent::Load();
        if (!error.empty()) engine::Log::Error("LevelGenerator: the content did not load, so its pools stay empty");
    }
    std::vector<engine::GameObject*> pool;
    for (const auto& name : LevelGenerator::OrdinaryItemNames(LevelContent::Items()))
        if (engine::GameObject* item = LevelContent::Template(name)) pool.push_back(item);

    // A root object of its own, so that it alone is kept when the test scene is left.
    auto* generator = engine::GameObject::Create("LevelGenerator")->AddComponent<LevelGenerator>();
    generator->numOfLevels = LEVELS_AT_START;
    generator->itemsForObjectives = pool;
    generator->itemsInGame = pool;
    return generator;
}

GameLevelRefs TestLevelScene::Build() {
    // Made before the level controller, so that its levels exist when the level is set up.
    Generator();
    GameLevelSceneOptions options;
    options.isTesting = true;
    return GameLevelScene::Build(options);
}

void TestLevelScene::Register() {
    engine::SceneManager::RegisterScene(NAME, [](engine::Scene&) { Build(); });
}

}  // namespace VornBase
