#pragma once
// Page 2 of the main menu: the rooms.
#include "engine/core/Transform.h"

namespace VornBase {

struct MainMenuParts;

void BuildRoomsPage(engine::Transform* page, MainMenuParts& parts);

}  // namespace VornBase
