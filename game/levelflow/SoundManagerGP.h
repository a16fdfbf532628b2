#pragma once
// The level's own sound player for scene bindings: switches for the music and effect volumes and
// effect clips played by number. The game's sounds go through SoundManager.
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/levelplay/LevelSession.h"

namespace VornBase {

class SoundManagerGP : public engine::Component {
public:
    static inline SessionInstance<SoundManagerGP, engine::Component, &LevelSession::soundManagerGP> instance;

    engine::Ref<engine::AudioSource> music;
    engine::Ref<engine::AudioSource> sound;
    std::vector<engine::AudioClipPtr> audioClip;

    void OnOffMusic(float volume);
    void OnOffSound(float volume);
    // Plays clip number idSound once on `sound`, over whatever it is playing already.
    void PlaySound(int idSound);
    void OpenKindButton() {}
    void CloseKindButton() {}

    // One-shots still sounding (tests).
    int PlayingCount() const;

    void Awake() override;
    std::string TypeName() const override { return "VornBase.SoundManagerGP"; }

private:
    std::vector<engine::Ref<engine::AudioSource>> oneShots_;
};

}  // namespace VornBase
