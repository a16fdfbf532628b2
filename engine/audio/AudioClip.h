#pragma once
// A sound as the game holds it: samples in memory, shared by every player that plays it. A clip
// made with MakeLater gets its samples from a recipe the first time anyone asks (Prepare), on
// whichever thread asks first; every reader of `samples` or length() asks first.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

struct AudioClip {
    using Recipe = std::function<std::vector<float>()>;

    std::string name;
    int sampleRate = 44100;
    int channels = 1;            // samples are interleaved when there are several
    std::vector<float> samples;  // read only after Prepare()

    // Makes the samples of a clip made later, once; at once for every other clip. Safe from any
    // thread: a second caller waits for the first.
    void Prepare() const {
        if (!later_) return;
        std::call_once(later_->once, [this] {
            auto& self = const_cast<AudioClip&>(*this);
            if (later_->recipe) self.samples = later_->recipe();
            later_->recipe = nullptr;
            later_->ready.store(true, std::memory_order_release);
        });
    }

    // True once the samples exist; never makes them.
    bool Ready() const { return !later_ || later_->ready.load(std::memory_order_acquire); }

    // Seconds of sound; 0 for an empty or malformed clip. A clip made later whose length was given
    // answers without making its samples: a sound nobody hears is never made.
    float length() const {
        if (later_ && later_->frames > 0 && !Ready() && sampleRate > 0) return float(later_->frames) / float(sampleRate);
        Prepare();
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
    // `frames`: how many sample frames the recipe makes, when known beforehand (0: not known).
    static std::shared_ptr<const AudioClip> MakeLater(std::string name, Recipe recipe, int sampleRate = 44100,
                                                      int channels = 1, size_t frames = 0) {
        auto c = std::make_shared<AudioClip>();
        c->name = std::move(name);
        c->sampleRate = sampleRate;
        c->channels = channels;
        c->later_ = std::make_shared<Later>();
        c->later_->recipe = std::move(recipe);
        c->later_->frames = frames;
        return c;
    }

private:
    struct Later {
        std::once_flag once;
        std::atomic<bool> ready{false};
        Recipe recipe;
        size_t frames = 0;
    };
    std::shared_ptr<Later> later_;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace engine
