#include "game/levelflow/SoundManagerGP.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace VornBase {

void SoundManagerGP::Awake() { instance = this; }

void SoundManagerGP::OnOffMusic(float volume) {
    if (music) music->volume = volume;
}

void SoundManagerGP::OnOffSound(float volume) {
    if (!sound) return;
    sound->volume = volume;
    // One-shots follow their source's volume, as a switch pressed mid-sound expects.
    for (auto& s : oneShots_)
        if (s) s->volume = volume;
}

void SoundManagerGP::PlaySound(int idSound) {
    if (!sound) return;
    if (idSound < 0 || size_t(idSound) >= audioClip.size() || !audioClip[size_t(idSound)]) {
        engine::Log::Warning("SoundManagerGP: no clip number " + std::to_string(idSound));
        return;
    }
    // Each one-shot gets a player of its own beside `sound`, so plays overlap.
    engine::AudioSource* player = nullptr;
    for (auto& s : oneShots_)
        if (s && !s->isPlaying()) {
            player = s.raw();
            break;
        }
    if (!player) {
        player = sound->gameObject()->AddComponent<engine::AudioSource>();
        oneShots_.emplace_back(player);
    }
    player->clip = audioClip[size_t(idSound)];
    player->loop = false;
    player->volume = sound->volume;  // full volume scale
    player->mute = sound->mute;
    player->Play();
}

int SoundManagerGP::PlayingCount() const {
    int n = 0;
    for (const auto& s : oneShots_) n += s && s->isPlaying() ? 1 : 0;
    return n;
}

}  // namespace VornBase
