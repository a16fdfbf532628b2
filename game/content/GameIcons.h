#pragma once
// The pictures the UI names "icon:<name>" (star, heart, life, coin, hammer, gem, chest, gift,
// bell, magnet, clock): small meshes registered into the engine's icon set.
namespace VornBase {

class GameIcons {
public:
    // Puts every icon into engine::IconSet; later calls do nothing.
    static void Register();
};

}  // namespace VornBase
