/*
 * Turns the ids in the engine's sound bank into a table of sounds, built on the first call and
 * returned by reference afterwards. The background preparation copies the clip pointers out of
 * that same table, so whichever of the two functions is called first builds it.
 */
#include "game/scenes/SoundTable.h"

#include <thread>

#include "engine/audio/SoundBank.h"
#include "engine/audio/Synth.h"
#include "game/ui/GameSounds.h"

namespace VornBase {

const std::vector<SoundInfo>& GameSoundInfos() {
    static const std::vector<SoundInfo> table = [] {
        // The bank has to hold the game's sounds before Ids() is read below, because the table is
        // filled once and not refreshed later.
        GameSounds::Register();
        std::vector<SoundInfo> out;
        for (const auto& id : engine::SoundBank::Ids()) {
            const bool music = engine::SoundBank::IsMusic(id);
            // Music sits under the effects so taps stay audible.
            out.push_back({id, engine::AudioClip::MakeLater(id, engine::SoundBank::RecipeOf(id), engine::Synth::SAMPLE_RATE, 1,
                                                                     engine::SoundBank::SamplesOf(id)),
                           music ? SoundType::Music : SoundType::SoundEffect, music ? 0.55f : 1.0f});
        }
        return out;
    }();
    return table;
}

void PrepareGameSoundsAhead() {
    static bool started = false;
    if (started) return;
    started = true;
    std::vector<engine::AudioClipPtr> clips;
    for (bool music : {false, true})
        for (const auto& s : GameSoundInfos())
            if ((s.type == SoundType::Music) == music) clips.push_back(s.audioClip);
    // The thread holds its clips and their recipes, nothing global: it may outlive the session.
    std::thread([clips = std::move(clips)] {
        for (const auto& c : clips) c->Prepare();
    }).detach();
}

}  // namespace VornBase
