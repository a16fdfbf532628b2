#include <gtest/gtest.h>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"

using namespace engine;

namespace {
// Half a second of a constant tone at the output rate.
AudioClipPtr HalfSecond() { return AudioClip::Make("tone", std::vector<float>(22050, 0.25f)); }

AudioSource* MakeSource(AudioClipPtr clip, bool loop = false) {
    auto* s = GameObject::Create("sound")->AddComponent<AudioSource>();
    s->clip = std::move(clip);
    s->loop = loop;
    return s;
}
}  // namespace

TEST(AudioSourceTest, OneShotStopsWhenItsClipEndsAndLoopKeepsPlaying) {
    Engine eng;
    auto* once = MakeSource(HalfSecond());
    auto* looping = MakeSource(HalfSecond(), true);
    once->Play();
    looping->Play();
    eng.StepSeconds(0.45);
    EXPECT_TRUE(once->isPlaying());
    EXPECT_NEAR(once->time, 0.45f, 0.02f);
    eng.StepSeconds(0.1);
    EXPECT_FALSE(once->isPlaying());
    EXPECT_EQ(once->time, 0.0f);
    eng.StepSeconds(2.0);
    EXPECT_TRUE(looping->isPlaying());
    EXPECT_GE(looping->time, 0.0f);
    EXPECT_LT(looping->time, 0.5f);
    looping->Stop();
    EXPECT_FALSE(looping->isPlaying());
    eng.Step();
    EXPECT_EQ(AudioSystem::Get().PlayingCount(), 0u);
}

TEST(AudioSourceTest, PlayDelayedCountsAsPlayingWhileItWaits) {
    Engine eng;
    auto* s = MakeSource(HalfSecond());
    s->PlayDelayed(1.0f);
    eng.StepSeconds(0.9);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_TRUE(s->isWaiting());
    EXPECT_TRUE(AudioSystem::Get().AudibleNow().empty());
    eng.StepSeconds(0.2);
    EXPECT_FALSE(s->isWaiting());
    ASSERT_EQ(AudioSystem::Get().AudibleNow().size(), 1u);
    eng.StepSeconds(0.5);
    EXPECT_FALSE(s->isPlaying());
}

// The waits run on real time, so a paused game clock does not hold sounds back.
TEST(AudioSourceTest, AdvancesByRealTime) {
    Engine eng;
    auto* s = MakeSource(HalfSecond());
    s->Play();
    for (int i = 0; i < 40; ++i) eng.Step(0.0f, 1.0f / 60.0f);
    EXPECT_FALSE(s->isPlaying());
}

TEST(AudioSourceTest, RefusedOrStoppedWithoutAClipOrAnActiveObject) {
    Engine eng;
    auto* noClip = MakeSource(nullptr);
    noClip->Play();
    EXPECT_FALSE(noClip->isPlaying());

    auto* s = MakeSource(HalfSecond(), true);
    s->gameObject()->SetActive(false);
    s->Play();
    EXPECT_FALSE(s->isPlaying());
    s->gameObject()->SetActive(true);
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    s->gameObject()->SetActive(false);  // deactivation silences it
    EXPECT_FALSE(s->isPlaying());

    auto* doomed = MakeSource(HalfSecond(), true);
    doomed->Play();
    Destroy(doomed->gameObject());
    eng.Step();
    EXPECT_EQ(AudioSystem::Get().PlayingCount(), 0u);
}

// With a sound card attached the mixer carries the clip at the source's volume; headless it
// stays empty.
TEST(AudioSourceTest, FeedsTheMixerOnlyWithAnOutput) {
    Engine eng;
    auto* s = MakeSource(HalfSecond(), true);
    s->volume = 0.5f;
    s->Play();
    auto& sys = AudioSystem::Get();
    std::vector<float> buf(64, 1.0f);
    sys.Mix(buf.data(), 64, 1);
    EXPECT_EQ(buf[10], 0.0f);

    auto mixer = sys.AttachOutput();  // a source already playing joins the mix
    EXPECT_EQ(mixer->VoiceCount(), 1u);
    sys.Mix(buf.data(), 64, 1);
    EXPECT_NEAR(buf[10], 0.125f, 1e-4f);
    s->Stop();
    eng.Step();
    std::vector<float> tail(4096);
    sys.Mix(tail.data(), 4096, 1);
    EXPECT_EQ(mixer->VoiceCount(), 0u);
}

TEST(AudioSourceTest, ClipsOfAnotherRateAreConvertedForTheMixer) {
    Engine eng;
    auto& sys = AudioSystem::Get();
    auto mixer = sys.AttachOutput();
    // A stereo clip at 22050 Hz, 0.1 s: left 0.2, right 0.4 -> mono 0.3.
    std::vector<float> st;
    for (int i = 0; i < 2205; ++i) { st.push_back(0.2f); st.push_back(0.4f); }
    auto* s = MakeSource(AudioClip::Make("st", st, 22050, 2));
    EXPECT_NEAR(s->clip->length(), 0.1f, 1e-6f);
    s->Play();
    std::vector<float> buf(8000);
    sys.Mix(buf.data(), 8000, 1);
    EXPECT_NEAR(buf[100], 0.3f, 1e-4f);
    EXPECT_EQ(buf[4500], 0.0f);  // about 4410 output samples long
}

// An effect whose length is known ends on time where no output hears it, and is never made.
TEST(AudioSourceTest, AnUnheardEffectOfKnownLengthEndsOnTimeUnmade) {
    Engine eng;
    int runs = 0;
    auto clip = AudioClip::MakeLater("beep", [&runs] {
        ++runs;
        return std::vector<float>(22050, 0.25f);
    }, 44100, 1, 22050);
    EXPECT_FLOAT_EQ(clip->length(), 0.5f);
    auto* s = MakeSource(clip);
    s->Play();
    eng.StepSeconds(0.45);
    EXPECT_TRUE(s->isPlaying());
    eng.StepSeconds(0.1);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(runs, 0);
    clip->Prepare();
    EXPECT_EQ(clip->samples.size(), 22050u);
    EXPECT_FLOAT_EQ(clip->length(), 0.5f);
    EXPECT_EQ(runs, 1);
}

// Music made on first use: a loop that no output hears must not make its clip on the main thread
// frame after frame, and keeps its place so it wraps correctly once the clip exists.
TEST(AudioSourceTest, AnUnheardLoopDoesNotMakeItsClip) {
    Engine eng;
    int runs = 0;
    auto clip = AudioClip::MakeLater("music", [&runs] {
        ++runs;
        return std::vector<float>(22050, 0.25f);
    });
    auto* s = MakeSource(clip, true);
    s->Play();
    eng.StepSeconds(1.2);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(s->isPlaying());
    clip->Prepare();
    eng.Step(0.0f, 1.0f / 60.0f);
    EXPECT_EQ(runs, 1);
    EXPECT_GE(s->time, 0.0f);
    EXPECT_LT(s->time, 0.5f);
    EXPECT_NEAR(s->time, std::fmod(1.2f + 1.0f / 60.0f, 0.5f), 0.03f);
}
