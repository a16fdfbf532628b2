#pragma once
// The sound card: an SDL audio device that plays what a Mixer mixes. Without a sound card (a
// server, CI) it stays closed and the game runs silent.
#include <memory>

#include "engine/audio/Mixer.h"

namespace engine {

class AudioDevice {
public:
    // Opens the default output at the synthesiser's rate; null (logged) when there is none.
    static std::unique_ptr<AudioDevice> Open(std::shared_ptr<Mixer> mixer);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    Mixer& mixer() { return *mixer_; }
    int Channels() const { return channels_; }
    void Pause(bool paused);

private:
    AudioDevice() = default;
    static void Callback(void* self, unsigned char* stream, int bytes);
    std::shared_ptr<Mixer> mixer_;
    unsigned device_ = 0;
    int channels_ = 1;
};

}  // namespace engine
