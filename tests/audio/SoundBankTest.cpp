/*
 * Covers the path of a generated sound: recipes registered by id, notes rendered into a track, and
 * clips that run their recipe on demand. The bank is used through static calls, so its entries
 * outlive a test; the ids carry a "bank-test-" prefix to keep them apart from others.
 */
#include "engine/audio/SoundBank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Synth.h"

using namespace engine;

TEST(SoundBank, KeepsRecipesByIdInOrderAndReplacesOnReRegistration) {
    int made = 0;
    // The recipe refers to a local counter, so it must not be run after this test; the
    // registration under the same id further down replaces it.
    SoundBank::Register("bank-test-beep", [&] { ++made; return std::vector<float>{0.0f, 0.5f, 0.0f}; });
    SoundBank::Register("bank-test-loop", [] { return std::vector<float>(10, 0.1f); }, true);
    ASSERT_TRUE(SoundBank::Has("bank-test-beep"));
    EXPECT_FALSE(SoundBank::IsMusic("bank-test-beep"));
    EXPECT_TRUE(SoundBank::IsMusic("bank-test-loop"));
    EXPECT_EQ(SoundBank::Make("bank-test-beep"), (std::vector<float>{0.0f, 0.5f, 0.0f}));
    // Only Make runs the recipe; Has and IsMusic leave the count alone.
    EXPECT_EQ(made, 1);

    const auto& ids = SoundBank::Ids();
    const auto beep = std::find(ids.begin(), ids.end(), "bank-test-beep");
    ASSERT_NE(beep, ids.end());
    EXPECT_EQ(*(beep + 1), "bank-test-loop");

    SoundBank::Register("bank-test-beep", [] { return std::vector<float>{0.25f}; }, true);
    EXPECT_EQ(SoundBank::Make("bank-test-beep"), std::vector<float>{0.25f});
    EXPECT_TRUE(SoundBank::IsMusic("bank-test-beep"));
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "bank-test-beep"), 1);
    // The replaced entry still sits just before the loop, so registering again keeps its place in
    // the order.
    EXPECT_EQ(*std::find(ids.begin(), ids.end(), "bank-test-beep"), *(std::find(ids.begin(), ids.end(), "bank-test-loop") - 1));

    EXPECT_FALSE(SoundBank::Has("bank-test-none"));
    EXPECT_TRUE(SoundBank::Make("bank-test-none").empty());
    EXPECT_FALSE(SoundBank::IsMusic("bank-test-none"));
}

// A wrapping track carries a note past its end round to the start; effects start and end at rest.
TEST(Synth, WrappedNotesCarryOverAndFinishNormalises) {
    Synth::Track t(Synth::Samples(0.1), true);
    // The note runs from 0.08 to 0.13 s on a 0.1 s track, so its last 0.03 s wrap round to the
    // start.
    Synth::Play(t, {.start = 0.08, .length = 0.05, .freq = 440, .amp = 0.5, .attack = 0.001, .decay = 1.0});
    auto s = t.Take();
    ASSERT_EQ(s.size(), Synth::Samples(0.1));
    EXPECT_NE(s[Synth::Samples(0.01)], 0.0f);  // the note's last 30 ms land at the start
    s = Synth::Finish(std::move(s), 0.6f, true);
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 0.6f, 1e-4f);
    EXPECT_EQ(s.front(), 0.0f);
    EXPECT_EQ(s.back(), 0.0f);
}

// A clip made later runs its recipe once, on the first thread that asks, and every other reader
// waits for it.
TEST(AudioClip, MadeLaterRunsItsRecipeOnceForAllThreads) {
    std::atomic<int> runs{0};
    auto clip = AudioClip::MakeLater("beep", [&runs] {
        ++runs;
        // Keeps the recipe running long enough for the other threads to ask while it is
        // unfinished.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return std::vector<float>(22050, 0.5f);
    });
    EXPECT_EQ(runs.load(), 0);
    std::vector<std::thread> readers;
    std::vector<float> lengths(4);
    // Each thread writes only its own slot, and the slots are read after the joins, so they need
    // no lock.
    for (size_t i = 0; i < lengths.size(); ++i) readers.emplace_back([&, i] { lengths[i] = clip->length(); });
    for (auto& t : readers) t.join();
    EXPECT_EQ(runs.load(), 1);
    // 22050 samples last 0.5 s at 44100 samples per second.
    for (float l : lengths) EXPECT_FLOAT_EQ(l, 0.5f);
    EXPECT_EQ(clip->samples.size(), 22050u);
    EXPECT_FLOAT_EQ(AudioClip::MakeLater("silent", nullptr)->length(), 0.0f);
}
