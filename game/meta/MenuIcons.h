#pragma once
// The main menu's pictures, registered into the engine's icon set: chests closed and open (blue
// stars chest, pink level chest, brown rooms chest), gift boxes whole and in parts (red, green,
// blue), and the eraser, wind, gear, music, sound and globe icons.
namespace VornBase {

class MenuIcons {
public:
    // Registers them once; later calls do nothing.
    static void Register();
};

}  // namespace VornBase
