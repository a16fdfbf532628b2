#pragma once

namespace VornBase {

// Decides which of the two switches silences a sound.
enum class SoundType { SoundEffect = 0, Music = 1 };

}  // namespace VornBase
