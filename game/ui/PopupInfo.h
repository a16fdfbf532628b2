#pragma once
// One registry entry of the popup manager: an id and the panel it opens.
#include <string>

#include "engine/core/Object.h"

namespace VornBase {

class Popup;

struct PopupInfo {
    std::string popupId;
    engine::Ref<Popup> popup;
};

}  // namespace VornBase
