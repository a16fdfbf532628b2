/*
 * Sums the live voices into one mono buffer, soft-clips it and copies it to each output channel.
 * The control calls only add or edit voice records under mutex_; Mix, under the same lock, moves
 * positions, applies gain and is the one place that removes voices. Stopping is therefore a
 * request: a voice stays in the list, and in VoiceCount, until Mix has played out its fade or
 * reached its end.
 */
#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Above 0.8 the sum bends smoothly towards 1 instead of being cut off.
float SoftClip(float x) {
    const float a = std::fabs(x);
    if (a <= 0.8f) return x;
    // tanh starts with slope 1, so the curve joins the straight part without a kink. An input of
    // 1.0 comes out near 0.952.
    const float y = 0.8f + 0.2f * std::tanh((a - 0.8f) / 0.2f);
    return x < 0 ? -y : y;
}
}  // namespace

uint32_t Mixer::Play(Clip clip, float volume, bool loop) {
    std::lock_guard lock(mutex_);
    const uint32_t id = nextId_++;
    // When the counter wraps it skips 0, which AudioSource uses for no voice.
    if (nextId_ == 0) nextId_ = 1;
    if (!clip || clip->empty()) return id;  // nothing to hear: the voice is over at once
    Voice v;
    v.id = id;
    v.clip = std::move(clip);
    v.volume = std::clamp(volume, 0.0f, 1.0f);
    // Starting at the target volume means the first buffer has no ramp.
    v.gain = v.volume;
    v.loop = loop;
    voices_.push_back(std::move(v));
    return id;
}

void Mixer::Stop(uint32_t voice) {
    std::lock_guard lock(mutex_);
    for (auto& v : voices_)
        if (v.id == voice) v.stopping = true;
}

void Mixer::StopAll() {
    std::lock_guard lock(mutex_);
    for (auto& v : voices_) v.stopping = true;
}

void Mixer::SetVolume(uint32_t voice, float volume) {
    std::lock_guard lock(mutex_);
    for (auto& v : voices_)
        if (v.id == voice) v.volume = std::clamp(volume, 0.0f, 1.0f);
}

void Mixer::SetLoop(uint32_t voice, bool loop) {
    std::lock_guard lock(mutex_);
    for (auto& v : voices_)
        if (v.id == voice) v.loop = loop;
}

bool Mixer::IsPlaying(uint32_t voice) const {
    std::lock_guard lock(mutex_);
    for (const auto& v : voices_)
        if (v.id == voice) return !v.stopping;
    return false;
}

size_t Mixer::VoiceCount() const {
    std::lock_guard lock(mutex_);
    return voices_.size();
}

void Mixer::SetMasterVolume(float volume) {
    std::lock_guard lock(mutex_);
    master_ = std::clamp(volume, 0.0f, 1.0f);
}

void Mixer::Mix(float* out, int frames, int channels) {
    if (frames <= 0 || channels <= 0) return;
    std::lock_guard lock(mutex_);
    scratch_.assign(static_cast<size_t>(frames), 0.0f);
    for (auto& v : voices_) {
        const auto& samples = *v.clip;
        // Going from 0 to 1 over 4 frames, the gains are 0.25, 0.5, 0.75 and 1.
        const float from = v.gain, to = v.volume;
        for (int i = 0; i < frames; ++i) {
            if (v.position >= samples.size()) {
                if (!v.loop) break;
                v.position = 0;
            }
            // Volume changes ramp across the buffer rather than jumping.
            float g = from + (to - from) * (static_cast<float>(i + 1) / frames);
            if (v.stopping) {
                // fadeLeft is kept in the voice, so a fade can run on over several buffers.
                if (v.fadeLeft <= 0) break;
                g *= static_cast<float>(v.fadeLeft--) / FADE_SAMPLES;
            }
            scratch_[static_cast<size_t>(i)] += samples[v.position++] * g;
        }
        v.gain = to;
    }
    std::erase_if(voices_, [](const Voice& v) {
        return (v.stopping && v.fadeLeft <= 0) || (!v.loop && v.position >= v.clip->size());
    });
    for (int i = 0; i < frames; ++i) {
        const float s = SoftClip(scratch_[static_cast<size_t>(i)] * master_);
        for (int c = 0; c < channels; ++c) out[i * channels + c] = s;
    }
}

}  // namespace engine
