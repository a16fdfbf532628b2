#pragma once
// A sound as the game holds it: samples in memory, shared by every player that plays it.
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    int channels = 1;            // samples are interleaved when there are several
    std::vector<float> samples;

    // Seconds of sound; 0 for an empty or malformed clip.
    float length() const {
        if (sampleRate <= 0 || channels <= 0) return 0.0f;
        return float(samples.size() / size_t(channels)) / float(sampleRate);
    }

    static std::shared_ptr<const AudioClip> Make(std::string name, std::vector<float> samples, int sampleRate = 44100,
                                                 int channels = 1) {
        auto c = std::make_shared<AudioClip>();
        c->name = std::move(name);
        c->samples = std::move(samples);
        c->sampleRate = sampleRate;
        c->channels = channels;
        return c;
    }
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace engine
