#pragma once
#include <cstdint>

namespace VornBase {

// How a level is won: its objectives, its word, or an empty play area.
enum class LevelType : int32_t { normal = 0, letters = 1, combo = 2 };

}  // namespace VornBase
