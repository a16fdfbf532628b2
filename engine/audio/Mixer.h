#pragma once
// Mixes the clips that are sounding into the sound card's buffer. Safe to call from the audio
// thread while the frame loop starts and stops voices; has no sound card of its own, so tests
// can pull samples from it directly.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

class Mixer {
public:
    using Clip = std::shared_ptr<const std::vector<float>>;

    // Starts a clip (mono samples at the output rate); returns a voice id, never 0.
    uint32_t Play(Clip clip, float volume = 1.0f, bool loop = false);
    // Stops with a few milliseconds of fade, so a cut-off sound does not click.
    void Stop(uint32_t voice);
    void StopAll();
    void SetVolume(uint32_t voice, float volume);
    void SetLoop(uint32_t voice, bool loop);
    // False once a one-shot voice has played to its end, or after Stop.
    bool IsPlaying(uint32_t voice) const;
    size_t VoiceCount() const;
    void SetMasterVolume(float volume);

    // Overwrites `frames` frames of `channels` interleaved channels with the mix of every voice.
    void Mix(float* out, int frames, int channels);

    static constexpr int FADE_SAMPLES = 220;  // 5 ms at 44.1 kHz

private:
    struct Voice {
        uint32_t id;
        Clip clip;
        size_t position = 0;
        float volume = 1;
        float gain = -1;  // gain reached at the end of the last buffer; ramps towards volume
        bool loop = false;
        bool stopping = false;
        int fadeLeft = FADE_SAMPLES;
    };
    mutable std::mutex mutex_;
    std::vector<Voice> voices_;
    std::vector<float> scratch_;
    uint32_t nextId_ = 1;
    float master_ = 1;
};

}  // namespace engine
