/*
 * Turns a sound id into a new child object with its own audio player and keeps track of it until
 * it ends or is stopped. One-shots and loops sit in separate lists, because the per-frame sweep
 * clears finished one-shots while loops stay until they are stopped by id. The on/off switches
 * live in the preferences and are mirrored in two flags that Play checks, so Awake must load them
 * first.
 */
#include "game/ui/SoundManager.h"

#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/storage/Prefs.h"

namespace VornBase {

using engine::PlayerPrefs;

namespace {
// Bounded: a session nobody reads must not grow it for ever.
constexpr size_t MAX_PLAYED = 512;
// One list for the whole process, so it outlives any single manager.
std::vector<std::string>& Played() {
    static std::vector<std::string> played;
    return played;
}
}  // namespace

std::vector<std::string> SoundManager::TakePlayed() { return std::exchange(Played(), {}); }

void SoundManager::PlayIfPresent(const std::string& id) {
    if (auto* sounds = Instance()) sounds->Play(id);
}

void SoundManager::Awake() {
    Singleton<SoundManager>::Awake();
    playingAudioSources.clear();
    loopingAudioSources.clear();
    // The music key alone marks a first run: when it is missing, both switches are set to on, even
    // if a sound value was already stored.
    if (!PlayerPrefs::HasKey(MUSIC_KEY)) {
        PlayerPrefs::SetInt(MUSIC_KEY, 1);
        PlayerPrefs::SetInt(SOUND_KEY, 1);
    }
    isMusicOn = PlayerPrefs::GetInt(MUSIC_KEY, 0) == 1;
    isSoundEffectsOn = PlayerPrefs::GetInt(SOUND_KEY, 0) == 1;
}

void SoundManager::Play(const std::string& id, bool loop, float playDelay) {
    const SoundInfo* info = nullptr;
    for (const auto& s : soundInfos) {
        if (s.id == id) {
            info = &s;
            break;
        }
    }
    if (!info) {
        engine::Log::Error("[SoundManager] There is no Sound Info with the given id: " + id);
        return;
    }
    // A muted sound returns before an object is made or the id is logged, so it does not start
    // later when its switch is turned on.
    if (info->type == SoundType::SoundEffect && !isSoundEffectsOn) return;
    if (info->type == SoundType::Music && !isMusicOn) return;

    auto* go = engine::GameObject::Create("sound_" + id, transform());
    auto* source = go->AddComponent<engine::AudioSource>();
    source->clip = info->audioClip;
    source->loop = loop;
    source->time = 0;
    source->volume = info->clipVolume;
    if (playDelay > 0) source->PlayDelayed(playDelay);
    else source->Play();

    auto& played = Played();
    // At 512 entries the oldest 128 go, leaving 384 before the new id is added, so trimming is not
    // needed on every play.
    if (played.size() >= MAX_PLAYED) played.erase(played.begin(), played.begin() + long(MAX_PLAYED / 4));
    played.push_back(id);

    PlayingSound playing{*info, engine::Ref<engine::AudioSource>(source)};
    if (loop) loopingAudioSources.push_back(std::move(playing));
    else playingAudioSources.push_back(std::move(playing));
}

void SoundManager::Update() {
    for (size_t i = 0; i < playingAudioSources.size();) {
        auto& p = playingAudioSources[i];
        if (!p.audioSource || !p.audioSource->isPlaying()) {
            if (p.audioSource) engine::Destroy(p.audioSource->gameObject());
            // The next entry slides into slot i, so i must not advance here.
            playingAudioSources.erase(playingAudioSources.begin() + long(i));
        } else {
            ++i;
        }
    }
}

void SoundManager::StopIn(std::vector<PlayingSound>& list, const std::string& id) {
    for (size_t i = 0; i < list.size();) {
        if (list[i].soundInfo.id == id) {
            if (auto& src = list[i].audioSource) {
                src->Stop();
                engine::Destroy(src->gameObject());
            }
            list.erase(list.begin() + long(i));
        } else {
            ++i;
        }
    }
}

void SoundManager::Stop(const std::string& id) {
    StopIn(playingAudioSources, id);
    StopIn(loopingAudioSources, id);
}

void SoundManager::PlayStopBGM(const std::string& id) {
    if (PlayerPrefs::GetInt(MUSIC_KEY, 0) == 1) Play(id, true, 0);
}

bool SoundManager::MusicOnOff(bool main) {
    const std::string music = main ? MENU_MUSIC : LEVEL_MUSIC;
    if (PlayerPrefs::GetInt(MUSIC_KEY, 0) == 1) {
        Stop(music);
        isMusicOn = false;
        PlayerPrefs::SetInt(MUSIC_KEY, 0);
        PlayerPrefs::Save();
    } else {
        // The flag must be set before Play, which would otherwise refuse a clip of type Music.
        isMusicOn = true;
        PlayerPrefs::SetInt(MUSIC_KEY, 1);
        PlayerPrefs::Save();
        Play(music, true, 0);
    }
    return isMusicOn;
}

bool SoundManager::SoundOnOff() {
    if (PlayerPrefs::GetInt(SOUND_KEY, 0) == 1) {
        isSoundEffectsOn = false;
        PlayerPrefs::SetInt(SOUND_KEY, 0);
        PlayerPrefs::Save();
    } else {
        isSoundEffectsOn = true;
        PlayerPrefs::SetInt(SOUND_KEY, 1);
        PlayerPrefs::Save();
        // Runs after the flag is on, so the click itself can be heard.
        Play("okbutton");
    }
    return isSoundEffectsOn;
}

// A finished one-shot still counts until Update removes it; an entry whose player is gone does
// not.
int SoundManager::CountPlaying(const std::string& id) const {
    int n = 0;
    for (const auto* list : {&playingAudioSources, &loopingAudioSources})
        for (const auto& p : *list)
            if (p.soundInfo.id == id && p.audioSource) ++n;
    return n;
}

}  // namespace VornBase
