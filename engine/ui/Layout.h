#pragma once
// The UI layout helpers in one include: rows, scroll views and text effects.
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/LayoutElement.h"
