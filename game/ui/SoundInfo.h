#pragma once
// One registry entry of the sound manager.
#include <string>

#include "engine/audio/AudioClip.h"
#include "game/ui/SoundType.h"

namespace VornBase {

struct SoundInfo {
    std::string id;
    engine::AudioClipPtr audioClip;
    SoundType type = SoundType::SoundEffect;
    float clipVolume = 1.0f;
};

}  // namespace VornBase
