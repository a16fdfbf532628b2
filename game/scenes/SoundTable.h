#pragma once
// The game's sound registry: every sound id with its generated clip, kind and volume. Clips are
// made once per process and shared by every scene's sound manager.
#include <vector>

#include "game/ui/SoundInfo.h"

namespace VornBase {

const std::vector<SoundInfo>& GameSoundInfos();

}  // namespace VornBase
