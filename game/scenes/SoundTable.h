#pragma once
// The game's sound registry: every sound id with its generated clip, kind and volume. Clips are
// made once per process and shared by every scene's sound manager; each clip's samples are
// synthesised when it first plays, or ahead of that on a background thread once asked to.
#include <vector>

#include "game/ui/SoundInfo.h"

namespace VornBase {

const std::vector<SoundInfo>& GameSoundInfos();
// Starts synthesising every clip on a background thread, effects before music, so that a window
// session never stalls on a first play. Later calls do nothing.
void PrepareGameSoundsAhead();

}  // namespace VornBase
