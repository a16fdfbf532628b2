#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"

namespace engine {

AudioSystem::AudioSystem() : mixer_(std::make_shared<Mixer>()) {}

AudioSystem::~AudioSystem() {
    // The sound card may hold the mixer a little longer; leave it silent.
    mixer_->StopAll();
}

void AudioSystem::Add(AudioSource* s) {
    for (auto& r : sources_)
        if (r.Is(s)) return;
    sources_.emplace_back(s);
}

Mixer::Clip AudioSystem::OutputSamples(const AudioClipPtr& clip) {
    clip->Prepare();
    // The pointer returned here aims at the sample vector but shares ownership of the clip, so a
    // sounding voice keeps the clip alive.
    if (clip->sampleRate == OUTPUT_RATE && clip->channels == 1)
        return Mixer::Clip(clip, &clip->samples);  // shares the clip's own samples
    // The cache is keyed by address, and a new clip can land where a freed one was; the expired
    // check keeps it from getting the old clip's samples.
    auto it = converted_.find(clip.get());
    if (it != converted_.end() && !it->second.first.expired()) return it->second.second;
    // Down-mix to mono, then resample linearly: good enough for effects made at another rate.
    const size_t ch = size_t(std::max(clip->channels, 1));
    const size_t frames = clip->samples.size() / ch;
    std::vector<float> mono(frames);
    for (size_t i = 0; i < frames; ++i) {
        float sum = 0;
        for (size_t c = 0; c < ch; ++c) sum += clip->samples[i * ch + c];
        mono[i] = sum / float(ch);
    }
    std::vector<float> out;
    if (clip->sampleRate > 0 && frames > 0) {
        // Source frames per output sample. At 22050 Hz the ratio is 0.5, so 100 frames become 200
        // samples, and sample 3 reads position 1.5, halfway between frames 1 and 2.
        const double ratio = double(clip->sampleRate) / OUTPUT_RATE;
        const size_t n = size_t(std::floor(double(frames) / ratio));
        out.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const double src = double(i) * ratio;
            const size_t a = std::min(size_t(src), frames - 1);
            const size_t b = std::min(a + 1, frames - 1);
            const float f = float(src - double(a));
            out[i] = mono[a] + (mono[b] - mono[a]) * f;
        }
    }
    auto samples = std::make_shared<const std::vector<float>>(std::move(out));
    // Forget conversions of clips nobody holds any more.
    std::erase_if(converted_, [](auto& kv) { return kv.second.first.expired(); });
    converted_[clip.get()] = {clip, samples};
    return samples;
}

void AudioSystem::StartVoice(AudioSource& s) {
    // Without an output the source still counts as playing, and AttachOutput starts its voice
    // later.
    if (!outputAttached_ || !s.clip || s.voice_) return;
    const float vol = s.mute ? 0.0f : std::clamp(s.volume, 0.0f, 1.0f);
    s.voice_ = mixer_->Play(OutputSamples(s.clip), vol, s.loop);
    s.mixedVolume_ = vol;
    s.mixedLoop_ = s.loop;
}

void AudioSystem::StopVoice(AudioSource& s) {
    if (s.voice_) mixer_->Stop(s.voice_);
    s.voice_ = 0;
}

void AudioSystem::OnFrameEnd() {
    const float dt = Time::unscaledDeltaTime;
    for (auto& r : sources_) {
        if (!r) continue;
        AudioSource& s = *r.raw();
        if (!s.playing_ || !s.clip) {
            s.playing_ = false;
            continue;
        }
        if (s.startFrame_ == Time::frameCount) continue;
        float step = dt;
        if (s.delay_ > 0.0f) {
            s.delay_ -= step;
            if (s.delay_ > 0.0f) continue;
            step = -s.delay_;  // what is left of the frame after the wait
            s.delay_ = 0.0f;
            StartVoice(s);
        }
        // A loop nobody hears yet (no output, or its clip still being made) only counts its time:
        // making a long music clip just to wrap that time would stall the first frames.
        if (s.loop && !s.voice_ && !s.clip->Ready()) {
            s.time += step;
            continue;
        }
        const float len = s.clip->length();
        s.time += step;
        if (s.loop) {
            if (len > 0.0f) s.time = std::fmod(s.time, len);
            else s.time = 0.0f;
        } else if (s.time >= len) {
            s.playing_ = false;
            s.time = 0.0f;
            StopVoice(s);
            continue;
        }
        if (s.voice_) {
            const float vol = s.mute ? 0.0f : std::clamp(s.volume, 0.0f, 1.0f);
            if (vol != s.mixedVolume_) mixer_->SetVolume(s.voice_, s.mixedVolume_ = vol);
            if (s.loop != s.mixedLoop_) mixer_->SetLoop(s.voice_, s.mixedLoop_ = s.loop);
        }
    }
    std::erase_if(sources_, [](const Ref<AudioSource>& r) { return !r || !r.raw()->playing_; });
}

std::vector<AudioSystem::Audible> AudioSystem::AudibleNow() const {
    std::vector<Audible> out;
    for (auto& r : sources_) {
        if (!r) continue;
        const AudioSource& s = *r.raw();
        if (!s.playing_ || s.delay_ > 0.0f || s.mute || !s.clip) continue;
        out.push_back({r, s.clip, s.time, std::clamp(s.volume, 0.0f, 1.0f), s.loop});
    }
    return out;
}

size_t AudioSystem::PlayingCount() const {
    return size_t(std::count_if(sources_.begin(), sources_.end(), [](auto& r) { return r && r.raw()->playing_; }));
}

std::shared_ptr<Mixer> AudioSystem::AttachOutput() {
    if (!outputAttached_) {
        // Set before the loop, because StartVoice does nothing while this is false.
        outputAttached_ = true;
        // Sources already sounding join the mix from their start (music begins before the card opens).
        for (auto& r : sources_)
            if (r && r.raw()->playing_ && r.raw()->delay_ <= 0.0f) StartVoice(*r.raw());
    }
    return mixer_;
}

void AudioSystem::DetachOutput() {
    outputAttached_ = false;
    // Clearing the voice ids lets a later AttachOutput start these sources again.
    for (auto& r : sources_)
        if (r) r.raw()->voice_ = 0;
    mixer_->StopAll();
}

void AudioSystem::Mix(float* out, int frames, int channels) { mixer_->Mix(out, frames, channels); }

}  // namespace engine
