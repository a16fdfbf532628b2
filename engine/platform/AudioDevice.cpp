/*
 * Opens SDL's default sound output and lets it pull samples from a Mixer. Open prepares the device
 * and starts it; from then on SDL calls Callback on its own thread whenever it needs another
 * buffer, until the destructor closes the device.
 */
#include "engine/platform/AudioDevice.h"

#include "engine/audio/Synth.h"
#include "engine/core/Log.h"
#include "engine/platform/SdlLibrary.h"

namespace engine {

std::unique_ptr<AudioDevice> AudioDevice::Open(std::shared_ptr<Mixer> mixer) {
    if (!mixer) return nullptr;
    if (const std::string& why = sdl::Load(); !why.empty()) {
        Log::Info("[Audio] no sound: " + why);
        return nullptr;
    }
    if (!sdl::WasInit(SDL_INIT_AUDIO) && sdl::InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Info(std::string("[Audio] no sound: ") + sdl::GetError());
        return nullptr;
    }
    std::unique_ptr<AudioDevice> dev(new AudioDevice());
    // Set before the device opens, since Callback goes through it.
    dev->mixer_ = std::move(mixer);
    SDL_AudioSpec want{}, have{};
    want.freq = Synth::SAMPLE_RATE;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;  // about 23 ms: short enough for taps to feel immediate
    want.callback = &AudioDevice::Callback;
    want.userdata = dev.get();
    // SDL converts rate and format for us; only the channel count may change.
    dev->device_ = sdl::OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (dev->device_ == 0) {
        Log::Info(std::string("[Audio] no sound device: ") + sdl::GetError());
        sdl::QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // SDL opens a device paused. The channel count has to be in place before the unpause below,
    // because Callback divides by it.
    dev->channels_ = have.channels;
    sdl::PauseAudioDevice(dev->device_, 0);
    return dev;
}

AudioDevice::~AudioDevice() {
    if (device_) {
        // Closing ends the callbacks, so it must come before the members, the mixer among them,
        // are released.
        sdl::CloseAudioDevice(device_);
        sdl::QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void AudioDevice::Pause(bool paused) {
    if (device_) sdl::PauseAudioDevice(device_, paused ? 1 : 0);
}

void AudioDevice::Callback(void* self, unsigned char* stream, int bytes) {
    auto* dev = static_cast<AudioDevice*>(self);
    // SDL counts bytes, the mixer frames: 8192 bytes in stereo are 8192 / (4 * 2) = 1024 frames.
    const int frames = bytes / static_cast<int>(sizeof(float) * dev->channels_);
    dev->mixer_->Mix(reinterpret_cast<float*>(stream), frames, dev->channels_);
}

}  // namespace engine
