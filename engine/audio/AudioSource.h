#pragma once
// One audio player on a GameObject. Its play position advances by real time once per frame
// (AudioSystem), with or without a sound card, so "is playing" ends when a one-shot's clip ends.
#include <cstdint>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace engine {

class AudioSource : public Component {
public:
    AudioSource() = default;
    // A copy gets the settings, not the playback: it is silent until played.
    AudioSource(const AudioSource& o) : Component(o), clip(o.clip), loop(o.loop), volume(o.volume), mute(o.mute) {}

    AudioClipPtr clip;
    bool loop = false;
    float volume = 1.0f;   // 0..1
    bool mute = false;
    float time = 0.0f;     // play position in seconds

    // Starts the clip from the beginning (restarts it if it was playing). Refused on an inactive
    // object or without a clip.
    void Play();
    // Plays after `seconds` of real time; the source counts as playing while it waits.
    void PlayDelayed(float seconds);
    void Stop();
    bool isPlaying() const { return playing_; }
    // Still waiting for a delayed start.
    bool isWaiting() const { return playing_ && delay_ > 0.0f; }

    void OnDisable() override { Stop(); }
    std::string TypeName() const override { return "AudioSource"; }

private:
    friend class AudioSystem;
    void Begin(float delay);
    bool playing_ = false;
    float delay_ = 0.0f;
    int64_t startFrame_ = -1;  // the frame that started it does not advance it
    uint32_t voice_ = 0;       // the mixer's voice, 0 when nothing is sounding
    float mixedVolume_ = -1.0f;
    bool mixedLoop_ = false;
};

}  // namespace engine
