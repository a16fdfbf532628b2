#include "game/ui/SoundManager.h"

#include "FlowFixture.h"
#include "engine/audio/AudioSystem.h"

using namespace engine;
using VornBase::SoundInfo;
using VornBase::SoundManager;
using VornBase::SoundType;

namespace {

AudioClipPtr Clip(const std::string& name, float seconds) {
    return AudioClip::Make(name, std::vector<float>(size_t(seconds * 44100), 0.0f));
}

class SoundManagerTest : public flowtest::FlowTest {
protected:
    SoundManager* Make() {
        BuildScope scope;
        auto* m = GameObject::Create("SoundManager")->AddComponent<SoundManager>();
        m->soundInfos = {
            {"background_music", Clip("menu", 2.0f), SoundType::Music, 0.6f},
            {"background_music_gameplay", Clip("level", 2.0f), SoundType::Music, 0.6f},
            {"pick", Clip("pick", 0.1f), SoundType::SoundEffect, 1.0f},
            {"okbutton", Clip("ok", 0.1f), SoundType::SoundEffect, 1.0f},
            {"pick", Clip("pick2", 0.1f), SoundType::SoundEffect, 0.25f},
        };
        return m;
    }
    static int Stored(const char* key) { return PlayerPrefs::HasKey(key) ? PlayerPrefs::GetInt(key) : -1; }
};

// Both switches come from the stored preferences; only a missing "music" key writes the defaults.
TEST_F(SoundManagerTest, SwitchesAreLoadedFromThePreferences) {
    struct Case { int music, sound; bool musicOn, effectsOn; int musicAfter, soundAfter; };
    const Case cases[] = {
        {-1, -1, true, true, 1, 1},    // first start
        {-1, 0, true, true, 1, 1},     // no music key: both written again
        {0, -1, false, false, 0, -1},  // a missing "sound" reads as off
        {1, 0, true, false, 1, 0},
        {0, 1, false, true, 0, 1},
        {2, 1, false, true, 2, 1},     // only 1 means on
    };
    for (const auto& c : cases) {
        PlayerPrefs::DeleteAll();
        if (c.music >= 0) PlayerPrefs::SetInt("music", c.music);
        if (c.sound >= 0) PlayerPrefs::SetInt("sound", c.sound);
        NewEngine();
        auto* m = Make();
        EXPECT_EQ(m->IsMusicOn(), c.musicOn) << c.music << "," << c.sound;
        EXPECT_EQ(m->IsSoundEffectsOn(), c.effectsOn) << c.music << "," << c.sound;
        EXPECT_EQ(Stored("music"), c.musicAfter);
        EXPECT_EQ(Stored("sound"), c.soundAfter);
    }
}

// The switches flip by what is stored, whatever the manager last cached.
TEST_F(SoundManagerTest, SwitchesFlipByTheStoredValue) {
    auto* m = Make();
    ASSERT_TRUE(m->IsMusicOn());
    PlayerPrefs::SetInt("music", 0);  // changed behind the manager's back
    EXPECT_TRUE(m->MusicOnOff(true));
    EXPECT_EQ(Stored("music"), 1);
    EXPECT_EQ(m->CountPlaying("background_music"), 1);
    EXPECT_FALSE(m->MusicOnOff(true));
    EXPECT_EQ(Stored("music"), 0);
    EXPECT_EQ(m->CountPlaying("background_music"), 0);

    PlayerPrefs::SetInt("sound", 0);
    EXPECT_TRUE(m->SoundOnOff());
    EXPECT_EQ(Stored("sound"), 1);
    EXPECT_FALSE(m->SoundOnOff());
    EXPECT_EQ(Stored("sound"), 0);
    EXPECT_FALSE(m->IsSoundEffectsOn());
}

TEST_F(SoundManagerTest, MusicOffStopsEveryCopyOfThatMusicOnly) {
    auto* m = Make();
    m->PlayStopBGM("background_music");
    m->PlayStopBGM("background_music");  // no check for one already playing
    m->Play("background_music_gameplay", true, 0);
    EXPECT_EQ(m->CountPlaying("background_music"), 2);
    m->MusicOnOff(true);
    EXPECT_EQ(m->CountPlaying("background_music"), 0);
    EXPECT_EQ(m->CountPlaying("background_music_gameplay"), 1);
    m->PlayStopBGM("background_music");  // stored switch off: nothing
    EXPECT_EQ(m->CountPlaying("background_music"), 0);
    // Switched on from the level: the level's music starts.
    EXPECT_TRUE(m->MusicOnOff(false));
    EXPECT_EQ(m->CountPlaying("background_music_gameplay"), 2);
}

TEST_F(SoundManagerTest, EffectsOffCreateNothingAndSwitchingOnConfirms) {
    auto* m = Make();
    m->SoundOnOff();
    m->Play("pick");
    EXPECT_TRUE(m->playingAudioSources.empty());
    EXPECT_EQ(m->transform()->childCount(), 0);
    m->SoundOnOff();
    ASSERT_EQ(m->playingAudioSources.size(), 1u);
    EXPECT_EQ(m->playingAudioSources[0].soundInfo.id, "okbutton");
}

// A one-shot is cleaned up within a frame of its clip's end; a looping play stays until stopped.
TEST_F(SoundManagerTest, OneShotsAreCleanedUpAndLoopsStay) {
    auto* m = Make();
    m->Play("pick");
    m->Play("background_music", true, 0);
    ASSERT_EQ(m->transform()->childCount(), 2);
    EXPECT_EQ(m->transform()->GetChild(0)->gameObject()->name, "sound_pick");
    auto* pick = m->playingAudioSources[0].audioSource.get();
    EXPECT_EQ(pick->volume, 1.0f);  // the first "pick" entry, not the later duplicate
    int frames = 0;
    while (!m->playingAudioSources.empty() && frames < 100) {
        eng->Step();
        ++frames;
    }
    // 0.1 s of sound is six frames of 1/60 s: it ends with frame 6 and is gone in frame 7.
    EXPECT_EQ(frames, 7);
    eng->Step();
    EXPECT_EQ(m->transform()->childCount(), 1);
    eng->StepSeconds(5);
    EXPECT_EQ(m->CountPlaying("background_music"), 1);
    m->Stop("background_music");
    EXPECT_TRUE(m->loopingAudioSources.empty());
}

TEST_F(SoundManagerTest, DelayedPlaysWaitAndUnknownIdsAreLogged) {
    auto* m = Make();
    m->Play("pick", false, 0.5f);
    auto src = m->playingAudioSources.at(0).audioSource;
    EXPECT_TRUE(src->isWaiting());
    eng->StepSeconds(0.45);
    EXPECT_TRUE(src->isWaiting());
    eng->StepSeconds(0.1);
    EXPECT_FALSE(src->isWaiting());
    EXPECT_TRUE(src->isPlaying());

    m->Play("boom");
    EXPECT_TRUE(Logged("error: [SoundManager] There is no Sound Info with the given id: boom"));
}

}  // namespace
