#pragma once
// The frame loop's audio module: advances every playing AudioSource by the frame's real time and,
// once a sound card is attached, keeps the mixer's voices in step with the sources. The sound card
// pulls samples through Mix() (or the shared Mixer) from its own thread.
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Engine.h"

namespace engine {

class AudioSource;

class AudioSystem : public EngineSystem {
public:
    AudioSystem();
    ~AudioSystem() override;

    // The output rate and layout the mixer works in; clips of another rate or channel count are
    // converted once when first played.
    static constexpr int OUTPUT_RATE = 44100;

    void OnFrameEnd() override;

    // What is audible this frame, for the window's audio device and for tests.
    struct Audible {
        Ref<AudioSource> source;
        AudioClipPtr clip;
        float position = 0;  // seconds
        float volume = 1;
        bool loop = false;
    };
    std::vector<Audible> AudibleNow() const;
    // Sources that are playing or waiting for a delayed start.
    size_t PlayingCount() const;

    // The sound card's side. Attaching makes the system feed the mixer (headless runs never do,
    // so no voices pile up unheard). Mix is safe to call from the audio thread.
    std::shared_ptr<Mixer> AttachOutput();
    void DetachOutput();
    bool HasOutput() const { return outputAttached_; }
    void Mix(float* out, int frames, int channels);
    void SetMasterVolume(float volume) { mixer_->SetMasterVolume(volume); }

    static AudioSystem& Get() { return Engine::Get().GetSystem<AudioSystem>(); }

private:
    friend class AudioSource;
    void Add(AudioSource* s);
    void StartVoice(AudioSource& s);
    void StopVoice(AudioSource& s);
    Mixer::Clip OutputSamples(const AudioClipPtr& clip);

    std::shared_ptr<Mixer> mixer_;
    bool outputAttached_ = false;
    std::vector<Ref<AudioSource>> sources_;
    // Converted samples per clip, dropped with the clip.
    std::unordered_map<const AudioClip*, std::pair<std::weak_ptr<const AudioClip>, Mixer::Clip>> converted_;
};

}  // namespace engine
