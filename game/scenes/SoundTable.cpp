#include "game/scenes/SoundTable.h"

#include "engine/audio/SoundBank.h"
#include "game/ui/GameSounds.h"

namespace VornBase {

const std::vector<SoundInfo>& GameSoundInfos() {
    static const std::vector<SoundInfo> table = [] {
        GameSounds::Register();
        std::vector<SoundInfo> out;
        for (const auto& id : engine::SoundBank::Ids()) {
            const bool music = engine::SoundBank::IsMusic(id);
            // Music sits under the effects so taps stay audible.
            out.push_back({id, engine::AudioClip::Make(id, engine::SoundBank::Make(id)),
                           music ? SoundType::Music : SoundType::SoundEffect, music ? 0.55f : 1.0f});
        }
        return out;
    }();
    return table;
}

}  // namespace VornBase
