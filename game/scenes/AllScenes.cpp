#include "game/scenes/AllScenes.h"

#include "game/content/GameIcons.h"
#include "game/meta/MenuIcons.h"
#include "game/scenes/GameLevelScene.h"
#include "game/scenes/LoadingScene.h"
#include "game/scenes/MainScene.h"
#include "game/scenes/TestLevelScene.h"

namespace VornBase {

void RegisterScenes() {
    GameIcons::Register();
    MenuIcons::Register();  // the level scene shows the eraser and wind icons too
    // Each scene's own registration function is called here as the scene lands.
    RegisterLoadingScene();
    RegisterMainScene();
    GameLevelScene::Register();
    TestLevelScene::Register();  // after the level scene: its test copy also brings the generator
}

}  // namespace VornBase
