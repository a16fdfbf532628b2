#include "game/scenes/SoundTable.h"

#include "engine/audio/Synth.h"

namespace VornBase {

const std::vector<SoundInfo>& GameSoundInfos() {
    static const std::vector<SoundInfo> table = [] {
        std::vector<SoundInfo> out;
        for (const auto& id : engine::Synth::Ids()) {
            const bool music = engine::Synth::IsMusic(id);
            // Music sits under the effects so taps stay audible.
            out.push_back({id, engine::AudioClip::Make(id, engine::Synth::Make(id)),
                           music ? SoundType::Music : SoundType::SoundEffect, music ? 0.55f : 1.0f});
        }
        return out;
    }();
    return table;
}

}  // namespace VornBase
