/*
 * Starts and stops playback for one source. Play and PlayDelayed both go through Begin, which
 * resets the play state and registers with AudioSystem; from then on AudioSystem::OnFrameEnd moves
 * the position, ends the wait and clears the playing flag at the end of a one-shot.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

void AudioSource::Play() { Begin(0.0f); }

void AudioSource::PlayDelayed(float seconds) { Begin(std::max(seconds, 0.0f)); }

void AudioSource::Begin(float delay) {
    if (!enabled() || !gameObject() || !gameObject()->activeInHierarchy() || IsDestroyRequested()) {
        Log::Warning("Can not play a disabled audio source on '" + (gameObject() ? gameObject()->name : std::string("?")) + "'");
        return;
    }
    if (!clip) return;
    auto& sys = AudioSystem::Get();
    // StartVoice ignores a source that still holds a voice, so a restart must let go of the old
    // one first.
    if (playing_) sys.StopVoice(*this);
    playing_ = true;
    delay_ = delay;
    time = 0.0f;
    startFrame_ = Time::frameCount;
    sys.Add(this);
    if (delay_ <= 0.0f) sys.StartVoice(*this);
}

void AudioSource::Stop() {
    if (!playing_) return;
    playing_ = false;
    delay_ = 0.0f;
    time = 0.0f;
    // The engine may be tearing down: never create the system just to stop.
    if (Engine* e = Engine::Current())
        if (auto* sys = e->FindSystem<AudioSystem>()) sys->StopVoice(*this);
}

}  // namespace engine
