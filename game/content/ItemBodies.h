#pragma once
// How the level's items behave in the pile, by the primitive their collider is: registered with
// the physics before the item templates are built.

namespace VornBase {

class ItemBodies {
public:
    static void Register();
};

}  // namespace VornBase
