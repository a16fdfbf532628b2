#pragma once
// Every sound and piece of music plays through here by id. Each play gets its own audio player, so
// one id may sound several times at once. The music and effect switches are remembered in the
// preferences "music" and "sound", and the switches flip by what is stored, not by what is cached.
#include <string>
#include <vector>

#include "game/shared/Singleton.h"
#include "game/ui/PlayingSound.h"
#include "game/ui/SoundInfo.h"

namespace VornBase {

class SoundManager : public Singleton<SoundManager> {
public:
    std::vector<SoundInfo> soundInfos;
    std::vector<PlayingSound> playingAudioSources;
    std::vector<PlayingSound> loopingAudioSources;

    static constexpr const char* MUSIC_KEY = "music";
    static constexpr const char* SOUND_KEY = "sound";
    static constexpr const char* MENU_MUSIC = "background_music";
    static constexpr const char* LEVEL_MUSIC = "background_music_gameplay";

    void Awake() override;
    void Update() override;

    void Play(const std::string& id) { Play(id, false, 0); }
    void Play(const std::string& id, bool loop, float playDelay);
    void PlayStopBGM(const std::string& id);
    void Stop(const std::string& id);
    bool MusicOnOff(bool main);
    bool SoundOnOff();

    bool IsMusicOn() const { return isMusicOn; }
    bool IsSoundEffectsOn() const { return isSoundEffectsOn; }

    // Plays of an id still alive, one-shot and looping (tests, snapshots).
    int CountPlaying(const std::string& id) const;
    // The ids of every play started since the last call, oldest first, across all managers (the
    // driver's state and tests read what was heard; a refused or unknown id is not in it).
    static std::vector<std::string> TakePlayed();
    // Play(id) on the current manager; nothing when the scene has none.
    static void PlayIfPresent(const std::string& id);

    std::string TypeName() const override { return "VornBase.SoundManager"; }

private:
    bool isMusicOn = true;
    bool isSoundEffectsOn = true;
    void StopIn(std::vector<PlayingSound>& list, const std::string& id);
};

}  // namespace VornBase
