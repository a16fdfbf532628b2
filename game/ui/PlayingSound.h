#pragma once
// The audio player made for one play of a sound.
#include "engine/audio/AudioSource.h"
#include "engine/core/Object.h"
#include "game/ui/SoundInfo.h"

namespace VornBase {

struct PlayingSound {
    SoundInfo soundInfo;
    engine::Ref<engine::AudioSource> audioSource;
};

}  // namespace VornBase
