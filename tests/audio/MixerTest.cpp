/*
 * Drives the mixer without an audio device: each test starts voices on constant-valued clips,
 * pulls buffers by hand and reads the samples. With a constant clip, a change in the output can
 * only come from volume, fading, summing or the end of the clip.
 */
#include "engine/audio/Mixer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {
Mixer::Clip Constant(float v, size_t n) { return std::make_shared<const std::vector<float>>(n, v); }

std::vector<float> Pull(Mixer& m, int frames, int channels = 1) {
    // The filler of 99 shows up in the checks if Mix leaves a sample unwritten.
    std::vector<float> out(static_cast<size_t>(frames * channels), 99.0f);
    m.Mix(out.data(), frames, channels);
    return out;
}
}  // namespace

TEST(Mixer, OneShotPlaysAtItsVolumeThenEnds) {
    Mixer m;
    const uint32_t v = m.Play(Constant(0.5f, 100), 0.5f);
    EXPECT_TRUE(m.IsPlaying(v));
    // 150 stereo frames make 300 interleaved samples; the 100-frame clip fills indices 0 to 199.
    const auto out = Pull(m, 150, 2);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[1], 0.25f);  // both channels
    EXPECT_FLOAT_EQ(out[199], 0.25f);
    EXPECT_FLOAT_EQ(out[200], 0.0f);  // silence after the clip, not the old buffer contents
    EXPECT_FALSE(m.IsPlaying(v));
    EXPECT_EQ(m.VoiceCount(), 0u);
}

TEST(Mixer, LoopWrapsUntilStoppedAndStopFadesOut) {
    Mixer m;
    const uint32_t v = m.Play(Constant(0.5f, 64), 1.0f, true);
    // 1000 frames pass the end of the 64-sample clip 15 times.
    for (float s : Pull(m, 1000)) ASSERT_FLOAT_EQ(s, 0.5f);
    EXPECT_TRUE(m.IsPlaying(v));
    m.Stop(v);
    EXPECT_FALSE(m.IsPlaying(v));
    const auto out = Pull(m, Mixer::FADE_SAMPLES + 10);
    EXPECT_GT(out[0], 0.4f);
    for (int i = 1; i < Mixer::FADE_SAMPLES; ++i) ASSERT_LE(out[i], out[i - 1]);
    EXPECT_FLOAT_EQ(out[Mixer::FADE_SAMPLES + 5], 0.0f);
    EXPECT_EQ(m.VoiceCount(), 0u);
}

TEST(Mixer, VoicesAddAndTheSumNeverPassesOne) {
    Mixer m;
    m.Play(Constant(0.3f, 100));
    m.Play(Constant(0.2f, 100));
    EXPECT_NEAR(Pull(m, 1)[0], 0.5f, 1e-6f);
    for (int i = 0; i < 5; ++i) m.Play(Constant(0.9f, 100));
    // Seven voices now sum to 0.3 + 0.2 + 5 * 0.9 = 5.0, and the output must still stay loud
    // without passing 1.
    for (float s : Pull(m, 50)) {
        EXPECT_LE(s, 1.0f);
        EXPECT_GT(s, 0.9f);
    }
}

TEST(Mixer, VolumeChangeRampsAcrossABuffer) {
    Mixer m;
    const uint32_t v = m.Play(Constant(1.0f, 1000), 0.0f, true);
    // Lets the voice settle at volume 0, so the ramp has a known start.
    Pull(m, 10);
    m.SetVolume(v, 0.8f);
    const auto out = Pull(m, 100);
    EXPECT_LT(out[0], 0.05f);
    EXPECT_NEAR(out[99], 0.8f, 1e-5f);
    for (int i = 1; i < 100; ++i) ASSERT_GE(out[i], out[i - 1]);
}

TEST(Mixer, EmptyClipIsOverAtOnce) {
    Mixer m;
    const uint32_t v = m.Play(nullptr);
    EXPECT_NE(v, 0u);
    EXPECT_FALSE(m.IsPlaying(v));
    EXPECT_EQ(Pull(m, 4)[0], 0.0f);
}
