/*
 * Opens an SDL audio device and feeds it from a shared Mixer. SDL calls Callback on its own thread
 * whenever it needs more sound, so mixer_ and channels_ are set before playback starts and stay
 * unchanged until the device is closed.
 */
#include "engine/platform/AudioDevice.h"

#include <SDL.h>

#include "engine/audio/Synth.h"
#include "engine/core/Log.h"

namespace engine {

std::unique_ptr<AudioDevice> AudioDevice::Open(std::shared_ptr<Mixer> mixer) {
    if (!mixer) return nullptr;
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Info(std::string("[Audio] no sound: ") + SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<AudioDevice> dev(new AudioDevice());
    dev->mixer_ = std::move(mixer);
    SDL_AudioSpec want{}, have{};
    want.freq = Synth::SAMPLE_RATE;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;  // about 23 ms: short enough for taps to feel immediate
    want.callback = &AudioDevice::Callback;
    // A raw pointer to the heap object: it stays valid when the unique_ptr is returned, and
    // copying is disabled.
    want.userdata = dev.get();
    // SDL converts rate and format for us; only the channel count may change.
    dev->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (dev->device_ == 0) {
        Log::Info(std::string("[Audio] no sound device: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    dev->channels_ = have.channels;
    // SDL opens devices paused. Starting only now means Callback finds the real channel count,
    // which it divides by.
    SDL_PauseAudioDevice(dev->device_, 0);
    return dev;
}

AudioDevice::~AudioDevice() {
    if (device_) {
        // Closing waits for a running callback to finish, so mixer_, destroyed after this body, is
        // still there for it.
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void AudioDevice::Pause(bool paused) {
    if (device_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void AudioDevice::Callback(void* self, unsigned char* stream, int bytes) {
    auto* dev = static_cast<AudioDevice*>(self);
    // A frame is one float per channel: 8192 bytes in stereo are 8192 / (4 * 2) = 1024 frames.
    const int frames = bytes / static_cast<int>(sizeof(float) * dev->channels_);
    dev->mixer_->Mix(reinterpret_cast<float*>(stream), frames, dev->channels_);
}

}  // namespace engine
