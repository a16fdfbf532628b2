#include "engine/audio/SoundBank.h"
#include "engine/audio/Synth.h"
#include "game/ui/GameSounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace engine;

// Every test reads the game's catalogue.
class GameSoundsTest : public ::testing::Test {
protected:
    void SetUp() override { VornBase::GameSounds::Register(); }
};

namespace {
float Peak(const std::vector<float>& s) {
    float m = 0;
    for (float v : s) m = std::max(m, std::fabs(v));
    return m;
}
}  // namespace

TEST_F(GameSoundsTest, EveryIdTheGamePlaysHasAClip) {
    for (const char* id : {"background_music", "background_music_gameplay", "pick", "combo", "good", "star", "shuffle",
                           "stararrived", "playunlocked", "roomfinished", "okbutton", "click", "win", "lose"}) {
        SCOPED_TRACE(id);
        EXPECT_NE(std::find(SoundBank::Ids().begin(), SoundBank::Ids().end(), id), SoundBank::Ids().end());
    }
    EXPECT_TRUE(SoundBank::Make("no_such_sound").empty());
    EXPECT_FALSE(SoundBank::IsMusic("no_such_sound"));
}

// Lengths fit the use, nothing clips, effects start and end at rest, every run is the same.
TEST_F(GameSoundsTest, ClipsAreAudibleUnclippedAndRepeatable) {
    std::vector<std::vector<float>> clips;
    for (const auto& id : SoundBank::Ids()) {
        SCOPED_TRACE(id);
        const auto s = SoundBank::Make(id);
        const double seconds = static_cast<double>(s.size()) / Synth::SAMPLE_RATE;
        if (SoundBank::IsMusic(id)) {
            EXPECT_GE(seconds, 4.0);
            EXPECT_LE(seconds, 30.0);
        } else {
            EXPECT_GE(seconds, 0.05);
            EXPECT_LE(seconds, 2.5);
            EXPECT_EQ(s.size(), SoundBank::SamplesOf(id)) << "the length the catalogue gives for timing it unmade";
            EXPECT_EQ(s.front(), 0.0f);
            EXPECT_EQ(s.back(), 0.0f);
        }
        const float peak = Peak(s);
        EXPECT_LE(peak, 0.8f);
        EXPECT_GE(peak, 0.3f);
        for (float v : s) ASSERT_TRUE(std::isfinite(v));
        EXPECT_EQ(s, SoundBank::Make(id));
        for (const auto& other : clips) EXPECT_NE(s, other) << "two ids sound the same";
        clips.push_back(s);
    }
}

// Going from the last sample back to the first is no bigger a step than the clip takes anywhere
// else, and the music is still sounding there (a loop that fades out to silence would also pass
// the step test but gaps audibly).
TEST_F(GameSoundsTest, MusicLoopsWithoutASeam) {
    for (const char* id : {"background_music", "background_music_gameplay"}) {
        SCOPED_TRACE(id);
        const auto s = SoundBank::Make(id);
        ASSERT_GT(s.size(), 1000u);
        EXPECT_TRUE(SoundBank::IsMusic(id));
        float maxStep = 0;
        for (size_t i = 1; i < s.size(); ++i) maxStep = std::max(maxStep, std::fabs(s[i] - s[i - 1]));
        EXPECT_LE(std::fabs(s.front() - s.back()), maxStep);
        const size_t window = Synth::SAMPLE_RATE / 20;
        double tail = 0, head = 0, all = 0;
        for (float v : s) all += v * v;
        const double rms = std::sqrt(all / s.size());
        for (size_t i = 0; i < window; ++i) {
            tail += s[s.size() - 1 - i] * s[s.size() - 1 - i];
            head += s[i] * s[i];
        }
        EXPECT_GT(std::sqrt(tail / window), 0.15 * rms);
        EXPECT_GT(std::sqrt(head / window), 0.15 * rms);
    }
}
