#include "game/scenes/AllScenes.h"

namespace VornBase {

void RegisterScenes() {
    // Each scene's own registration function is called here as the scene lands.
}

}  // namespace VornBase
