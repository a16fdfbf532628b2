/*
 * Synthesises the game's effects and its two music loops from tones, plucked strings and noise,
 * with no recorded audio. Each recipe lays its voices on a Track of fixed length, takes the
 * samples out and passes them through Finish with a peak level. Sparkle and Fanfare are shared
 * building blocks that return unfinished samples for other recipes to mix or finish. The table
 * near the end ties each id to its recipe, and Register hands these to the engine's sound bank as
 * function pointers. Noise seeds are fixed numbers, so a recipe gives the same sound on each run.
 */
#include "game/ui/GameSounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/audio/SoundBank.h"
#include "engine/audio/Synth.h"

namespace VornBase {

namespace {

using engine::Synth;
using Track = Synth::Track;
using Wave = Synth::Wave;
using Noise = Synth::Noise;

// Held as a double so that the beat and offset sums below stay in floating point until they are
// rounded.
constexpr double SR = Synth::SAMPLE_RATE;

double Midi(double note) { return Synth::Midi(note); }
size_t Samples(double seconds) { return Synth::Samples(seconds); }
void Play(Track& t, const Synth::Tone& n) { Synth::Play(t, n); }
void Pluck(Track& t, double start, double freq, double length, double amp, uint32_t seed) {
    Synth::Pluck(t, start, freq, length, amp, seed);
}
void NoiseBurst(Track& t, double start, double length, double amp, double attack, double decay,
                const std::function<double(double)>& cutoff, bool highPass, uint32_t seed) {
    Synth::NoiseBurst(t, start, length, amp, attack, decay, cutoff, highPass, seed);
}
// The effects pass true for fadeEdges. The two music loops pass false, since a fade at the ends
// would be heard as a dip each time the loop comes round.
std::vector<float> Finish(std::vector<float> s, float peak, bool fadeEdges) {
    return Synth::Finish(std::move(s), peak, fadeEdges);
}

// ---- effects ----

std::vector<float> Pick() {
    // The track length in seconds is repeated in this recipe's row of ENTRIES; change both
    // together. The same holds for the other effects.
    Track t(Samples(0.16), false);
    Play(t, {.start = 0, .length = 0.15, .freq = 520, .freqEnd = 1100, .wave = Wave::Sine, .amp = 0.6, .attack = 0.002, .decay = 0.05});
    Play(t, {.start = 0, .length = 0.1, .freq = 1560, .freqEnd = 2400, .wave = Wave::Sine, .amp = 0.15, .attack = 0.001, .decay = 0.025});
    return Finish(t.Take(), 0.7f, true);
}

std::vector<float> Good() {
    Track t(Samples(0.6), false);
    // The second note is seven semitones higher and enters 0.07 s later, while the first still
    // rings. It ends at 0.57 s, inside the 0.6 s track.
    Play(t, {.start = 0, .length = 0.55, .freq = Midi(88), .amp = 0.4, .attack = 0.002, .decay = 0.18, .fmRatio = 2.0, .fmIndex = 1.5});
    Play(t, {.start = 0.07, .length = 0.5, .freq = Midi(95), .amp = 0.35, .attack = 0.002, .decay = 0.16, .fmRatio = 2.0, .fmIndex = 1.2});
    return Finish(t.Take(), 0.7f, true);
}

std::vector<float> Combo() {
    Track t(Samples(0.7), false);
    // A rising major chord. The last note starts at 0.165 s and ends at 0.615 s, which leaves a
    // little room in the track.
    const int notes[] = {84, 88, 91, 96};
    for (int i = 0; i < 4; ++i)
        Play(t, {.start = 0.055 * i, .length = 0.45, .freq = Midi(notes[i]), .wave = Wave::Triangle, .amp = 0.35,
                 .attack = 0.003, .decay = 0.12});
    return Finish(t.Take(), 0.7f, true);
}

// Scatters short bell notes over the first `spread` seconds. The result is not finished, so that
// Chest and Fanfare can mix it in before the level is set. `spread` plus 0.02 has to stay below
// `length`, or a late note would have no time left.
std::vector<float> Sparkle(double length, int count, int lowNote, uint32_t seed, double spread) {
    Track t(Samples(length), false);
    Noise n(seed);
    const int pentatonic[] = {0, 2, 4, 7, 9};
    for (int i = 0; i < count; ++i) {
        // Maps noise from -1 to 1 onto the five scale steps: 0.3 gives 1.3 * 2.5 = 3.25, so step
        // 3, seven semitones above lowNote. The modulo folds a value of exactly 1 back to step 0.
        // Step, octave and start draw from the same generator in this order, so reordering them
        // changes the sound.
        const int step = static_cast<int>((n.Next() + 1) * 2.5) % 5;
        const int octave = static_cast<int>((n.Next() + 1) * 1.0) % 2;
        // Evenly spaced slots, each pushed later by up to 0.02 s so that the notes don't sound
        // mechanical. The note's length is then cut to what is left of the track.
        const double start = spread * i / count + 0.01 * (n.Next() + 1);
        Play(t, {.start = start, .length = std::min(0.4, length - start), .freq = Midi(lowNote + pentatonic[step] + 12 * octave),
                 .amp = 0.25, .attack = 0.002, .decay = 0.09, .fmRatio = 3.0, .fmIndex = 0.8});
    }
    return t.Take();
}

std::vector<float> Star() { return Finish(Sparkle(0.8, 9, 84, 7, 0.35), 0.65f, true); }

std::vector<float> Shuffle() {
    Track t(Samples(0.7), false);
    // The cutoff rises from 400 at x = 0 to 5400 at x = 0.3 and is back near 400 at x = 0.6. The
    // min holds it there: without it the sine would go negative and take the cutoff below zero by
    // x = 0.7.
    NoiseBurst(t, 0, 0.7, 0.9, 0.15, 0.25, [](double x) { return 400 + 5000 * std::sin(3.14159 * std::min(1.0, x / 0.6)); },
               false, 3);
    NoiseBurst(t, 0.05, 0.6, 0.3, 0.1, 0.2, [](double) { return 3000.0; }, true, 4);
    return Finish(t.Take(), 0.6f, true);
}

std::vector<float> StarArrived() {
    Track t(Samples(0.55), false);
    Play(t, {.start = 0, .length = 0.5, .freq = Midi(91), .amp = 0.4, .attack = 0.002, .decay = 0.15, .fmRatio = 1.5, .fmIndex = 1.0});
    Play(t, {.start = 0, .length = 0.5, .freq = Midi(98), .amp = 0.2, .attack = 0.002, .decay = 0.12});
    return Finish(t.Take(), 0.65f, true);
}

// Plays the notes one `step` apart, each as a square and a triangle voice, and holds the last one.
// With extraSparkle above 0 the track grows by that many seconds and bells are laid over the end.
// The samples are returned unfinished.
std::vector<float> Fanfare(const std::vector<int>& notes, double step, double tailLength, double extraSparkle) {
    const double length = step * notes.size() + tailLength;
    Track t(Samples(length + extraSparkle), false);
    for (size_t i = 0; i < notes.size(); ++i) {
        const bool last = i + 1 == notes.size();
        // Earlier notes run 1.6 steps and so overlap the next one. The last fills the rest
        // exactly: with four notes, a step of 0.09 and a tail of 0.5 it starts at 0.27 s, lasts
        // 0.59 s and ends at 0.86 s.
        const double len = last ? tailLength + step : step * 1.6;
        Play(t, {.start = step * i, .length = len, .freq = Midi(notes[i]), .wave = Wave::Square, .amp = 0.18, .attack = 0.005,
                 .decay = last ? 0.4 : 0.15});
        Play(t, {.start = step * i, .length = len, .freq = Midi(notes[i]), .wave = Wave::Triangle, .amp = 0.3, .attack = 0.005,
                 .decay = last ? 0.5 : 0.18});
    }
    if (extraSparkle > 0) {
        auto s = Sparkle(extraSparkle + tailLength, 10, 96, 11, extraSparkle);
        // The bells begin together with the last note. For RoomFinished that is 0.11 * 6 = 0.66 s;
        // they last 1.2 s and end at 1.86 s, inside the track of 1.97 s.
        for (size_t i = 0; i < s.size(); ++i) t.Add(std::lround(step * (notes.size() - 1) * SR) + static_cast<long>(i), s[i] * 0.6);
    }
    return t.Take();
}

std::vector<float> PlayUnlocked() { return Finish(Fanfare({72, 76, 79, 84}, 0.09, 0.5, 0), 0.7f, true); }

std::vector<float> RoomFinished() {
    auto s = Fanfare({72, 76, 79, 84, 79, 84, 88}, 0.11, 0.7, 0.5);
    return Finish(std::move(s), 0.7f, true);
}

std::vector<float> OkButton() {
    Track t(Samples(0.26), false);
    Play(t, {.start = 0, .length = 0.1, .freq = Midi(81), .wave = Wave::Triangle, .amp = 0.4, .attack = 0.002, .decay = 0.05});
    // Starts 0.02 s before the first note ends, so there is no gap between the two.
    Play(t, {.start = 0.08, .length = 0.17, .freq = Midi(88), .wave = Wave::Triangle, .amp = 0.4, .attack = 0.002, .decay = 0.07});
    return Finish(t.Take(), 0.65f, true);
}

std::vector<float> Click() {
    Track t(Samples(0.08), false);
    Play(t, {.start = 0, .length = 0.07, .freq = 1400, .freqEnd = 900, .amp = 0.5, .attack = 0.0005, .decay = 0.015});
    NoiseBurst(t, 0, 0.03, 0.15, 0.0005, 0.006, [](double) { return 6000.0; }, true, 5);
    return Finish(t.Take(), 0.55f, true);
}

std::vector<float> Back() {
    Track t(Samples(0.16), false);
    // The pitch falls by exactly one octave, from 900 to 450.
    Play(t, {.start = 0, .length = 0.15, .freq = 900, .freqEnd = 450, .wave = Wave::Triangle, .amp = 0.5, .attack = 0.002, .decay = 0.05});
    return Finish(t.Take(), 0.55f, true);
}

std::vector<float> Popup() {
    Track t(Samples(0.3), false);
    NoiseBurst(t, 0, 0.2, 0.4, 0.08, 0.05, [](double x) { return 800 + 8000 * x; }, false, 6);
    // The rising blip starts while the noise is still sounding and ends at 0.29 s, just inside the
    // track.
    Play(t, {.start = 0.12, .length = 0.17, .freq = 700, .freqEnd = 1300, .amp = 0.5, .attack = 0.002, .decay = 0.05});
    return Finish(t.Take(), 0.6f, true);
}

std::vector<float> Coins() {
    Track t(Samples(0.45), false);
    Play(t, {.start = 0, .length = 0.3, .freq = Midi(95), .amp = 0.35, .attack = 0.001, .decay = 0.07, .fmRatio = 3.5, .fmIndex = 2.0});
    Play(t, {.start = 0.09, .length = 0.35, .freq = Midi(100), .amp = 0.35, .attack = 0.001, .decay = 0.1, .fmRatio = 3.5, .fmIndex = 2.0});
    return Finish(t.Take(), 0.6f, true);
}

std::vector<float> Chest() {
    Track t(Samples(1.1), false);
    Play(t, {.start = 0, .length = 0.25, .freq = 180, .freqEnd = 90, .amp = 0.7, .attack = 0.002, .decay = 0.06});
    NoiseBurst(t, 0, 0.12, 0.4, 0.001, 0.03, [](double) { return 900.0; }, false, 8);
    auto s = Sparkle(0.9, 12, 88, 9, 0.5);
    // The bells follow the low thud by 0.15 s. Their 0.9 s then end at 1.05 s, within the 1.1 s
    // track; a longer sparkle needs a longer track.
    for (size_t i = 0; i < s.size(); ++i) t.Add(static_cast<long>(Samples(0.15) + i), s[i]);
    return Finish(t.Take(), 0.7f, true);
}

std::vector<float> Magnet() {
    Track t(Samples(0.6), false);
    Play(t, {.start = 0, .length = 0.6, .freq = 160, .freqEnd = 520, .wave = Wave::Saw, .amp = 0.35, .attack = 0.05, .decay = 0.4, .vibrato = 0.4});
    // Follows the saw voice one octave higher, with both ends of its slide doubled. Change the two
    // together to keep them in tune.
    Play(t, {.start = 0, .length = 0.6, .freq = 320, .freqEnd = 1040, .wave = Wave::Sine, .amp = 0.2, .attack = 0.05, .decay = 0.4});
    return Finish(t.Take(), 0.55f, true);
}

std::vector<float> Eraser() {
    Track t(Samples(0.4), false);
    Play(t, {.start = 0, .length = 0.4, .freq = 1200, .freqEnd = 500, .wave = Wave::Triangle, .amp = 0.4, .attack = 0.01, .decay = 0.2, .vibrato = 0.8});
    NoiseBurst(t, 0, 0.35, 0.2, 0.02, 0.15, [](double) { return 2500.0; }, false, 10);
    return Finish(t.Take(), 0.55f, true);
}

std::vector<float> Freeze() {
    Track t(Samples(0.85), false);
    // The notes fall, each entering 0.06 s after the one before. The last starts at 0.24 s and
    // rings until 0.74 s.
    const int notes[] = {100, 96, 93, 91, 88};
    for (int i = 0; i < 5; ++i)
        Play(t, {.start = 0.06 * i, .length = 0.5, .freq = Midi(notes[i]), .amp = 0.25, .attack = 0.002, .decay = 0.15, .fmRatio = 4.0, .fmIndex = 1.2});
    NoiseBurst(t, 0, 0.8, 0.15, 0.05, 0.3, [](double) { return 7000.0; }, true, 12);
    return Finish(t.Take(), 0.6f, true);
}

std::vector<float> HammerHit() {
    Track t(Samples(0.35), false);
    // Three layers start together: a falling thud for the body, a very short noise for the impact
    // and a quiet metallic ring on top.
    Play(t, {.start = 0, .length = 0.3, .freq = 300, .freqEnd = 110, .amp = 0.8, .attack = 0.001, .decay = 0.07});
    NoiseBurst(t, 0, 0.06, 0.5, 0.0005, 0.012, [](double) { return 2500.0; }, false, 13);
    Play(t, {.start = 0, .length = 0.3, .freq = Midi(86), .amp = 0.12, .attack = 0.001, .decay = 0.08, .fmRatio = 2.7, .fmIndex = 2});
    return Finish(t.Take(), 0.7f, true);
}

std::vector<float> Win() {
    Track t(Samples(2.0), false);
    const int melody[] = {72, 76, 79, 84, 83, 84};
    // Start times in seconds, one for each melody note, so both arrays must keep the same length
    // as the loop count.
    const double at[] = {0, 0.14, 0.28, 0.42, 0.66, 0.8};
    for (int i = 0; i < 6; ++i)
        Play(t, {.start = at[i], .length = i == 5 ? 1.15 : 0.3, .freq = Midi(melody[i]), .wave = Wave::Triangle, .amp = 0.35,
                 .attack = 0.005, .decay = i == 5 ? 0.45 : 0.14});
    // A quiet chord joins the held last melody note at 0.8 s. Both end at 1.95 s, before the track
    // does.
    for (int n : {60, 64, 67, 72})
        Play(t, {.start = 0.8, .length = 1.15, .freq = Midi(n), .wave = Wave::Triangle, .amp = 0.12, .attack = 0.02, .decay = 0.5});
    return Finish(t.Take(), 0.7f, true);
}

std::vector<float> Lose() {
    Track t(Samples(1.7), false);
    // Four notes, each a semitone lower. They overlap by 0.02 s, and the last is held with vibrato
    // from 0.9 s to the end of the track at 1.7 s.
    const int notes[] = {67, 66, 65, 64};
    for (int i = 0; i < 4; ++i)
        Play(t, {.start = 0.3 * i, .length = i == 3 ? 0.8 : 0.32, .freq = Midi(notes[i]), .wave = Wave::Triangle, .amp = 0.4,
                 .attack = 0.01, .decay = i == 3 ? 0.35 : 0.2, .vibrato = i == 3 ? 0.25 : 0.0});
    Play(t, {.start = 0.9, .length = 0.8, .freq = Midi(40), .amp = 0.3, .attack = 0.02, .decay = 0.35});
    return Finish(t.Take(), 0.65f, true);
}

std::vector<float> Error() {
    Track t(Samples(0.3), false);
    // The buzzes run from 0 to 0.11 s and from 0.13 to 0.24 s; the gap of 0.02 s is what makes
    // them two.
    for (int i = 0; i < 2; ++i)
        Play(t, {.start = 0.13 * i, .length = 0.11, .freq = 160, .wave = Wave::Square, .amp = 0.35, .attack = 0.003, .decay = 0.08});
    return Finish(t.Take(), 0.5f, true);
}

// Two quick high beeps, urgent but short enough to sit under the play.
std::vector<float> Warning() {
    Track t(Samples(0.32), false);
    for (int i = 0; i < 2; ++i)
        Play(t, {.start = 0.15 * i, .length = 0.12, .freq = Midi(86), .wave = Wave::Triangle, .amp = 0.4, .attack = 0.003,
                 .decay = 0.09, .fmRatio = 2.0, .fmIndex = 0.6});
    return Finish(t.Take(), 0.6f, true);
}

// ---- music ----

struct Song {
    double beat;  // seconds
    int beats;
};

// Plays each chord note twice, 0.06 of a semitone below and above its pitch, and the small
// difference gives a slow shimmer. A chord of three notes thus adds six voices, which is why
// callers pass a low `amp`.
void Pad(Track& t, double start, double len, const std::vector<int>& chord, double amp) {
    for (int n : chord)
        for (double detune : {-0.06, 0.06})
            Play(t, {.start = start, .length = len, .freq = Midi(n + detune), .wave = Wave::Triangle, .amp = amp, .attack = 0.25,
                     .decay = len * 1.5});
}

std::vector<float> MenuMusic() {
    // 8 bars at 96 bpm: C, Am, F, G, two bars each. The beat is a whole number of samples so the
    // loop is too.
    const double beat = std::floor(SR * 60.0 / 96.0) / SR;
    const int beats = 32;
    // The second argument is true for the music only: notes that run past the end carry on at the
    // start of the loop.
    Track t(static_cast<size_t>(std::lround(beat * beats * SR)), true);
    const std::vector<std::vector<int>> chords{{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    const int bass[] = {36, 33, 29, 31};
    for (int c = 0; c < 4; ++c) {
        const double at = c * 8 * beat;
        Pad(t, at, 8 * beat + 0.3, chords[c], 0.05);  // chords overlap, the last one into the first
        // A bass note on every second beat, played an octave above the number in the table.
        for (int b = 0; b < 8; b += 2)
            Play(t, {.start = at + b * beat, .length = beat * 1.8, .freq = Midi(bass[c] + 12), .amp = 0.28, .attack = 0.01, .decay = 0.5});
        // Arpeggio in eighths, up and down the chord an octave higher.
        const int order[] = {0, 1, 2, 1};
        // Sixteen half-beat steps fill the chord's eight beats, and the seeds run from 1 to 64
        // without a repeat over the loop, so no two plucks share their noise.
        for (int e = 0; e < 16; ++e)
            Pluck(t, at + e * beat / 2, Midi(chords[c][static_cast<size_t>(order[e % 4])] + 12), beat * 1.2, 0.12,
                  static_cast<uint32_t>(c * 16 + e + 1));
    }
    // A sparse bell melody over it.
    const int melody[] = {76, 79, 81, 79, 76, 72, 74, 76, 77, 76, 74, 72, 74, 71, 72, 74};
    // Sixteen notes two beats apart span all 32 beats. The last starts on beat 30 and lasts 2.5
    // beats, so its final half beat wraps into the start.
    for (int i = 0; i < 16; ++i)
        Play(t, {.start = i * 2 * beat, .length = beat * 2.5, .freq = Midi(melody[i]), .amp = 0.12, .attack = 0.004, .decay = 0.5,
                 .fmRatio = 2.0, .fmIndex = 0.9});
    return Finish(t.Take(), 0.55f, false);
}

std::vector<float> GameplayMusic() {
    // 8 bars at 120 bpm: F, G, Em, Am, twice, with a light beat.
    const double beat = 0.5;
    const int beats = 32;
    Track t(static_cast<size_t>(std::lround(beat * beats * SR)), true);
    const std::vector<std::vector<int>> chords{{53, 57, 60}, {55, 59, 62}, {52, 55, 59}, {57, 60, 64}};
    const int bass[] = {41, 43, 40, 45};
    for (int bar = 0; bar < 8; ++bar) {
        const int c = bar % 4;
        const double at = bar * 4 * beat;
        Pad(t, at, 4 * beat + 0.3, chords[c], 0.035);
        for (int e = 0; e < 8; ++e) {
            const double when = at + e * beat / 2;
            // The fourth and eighth steps of a bar jump up an octave, which gives the bass its
            // bounce.
            Play(t, {.start = when, .length = beat * 0.45, .freq = Midi(bass[c] + ((e % 4 == 3) ? 12 : 0)), .wave = Wave::Triangle,
                     .amp = 0.3, .attack = 0.005, .decay = 0.12});
            // A short high tick on each step, quieter between the beats than on them. The seeds
            // run from 100 to 163, a different one for each tick.
            NoiseBurst(t, when, 0.05, e % 2 ? 0.05 : 0.09, 0.001, 0.012, [](double) { return 7000.0; }, true,
                       static_cast<uint32_t>(100 + bar * 8 + e));
        }
        // A falling low thump on the first and third beats of the bar.
        for (int k = 0; k < 4; k += 2)
            Play(t, {.start = at + k * beat, .length = 0.25, .freq = 110, .freqEnd = 45, .amp = 0.45, .attack = 0.002, .decay = 0.06});
    }
    const int lead[] = {72, 74, 77, 74, 74, 76, 79, 76, 71, 72, 76, 79, 76, 72, 69, 72};
    for (int i = 0; i < 32; ++i) {
        if (i % 4 == 3) continue;  // leave breathing room
        // Each lead entry covers two beats, first an octave up and then as written: beat 4 plays
        // 77 + 12 = 89 and beat 5 plays 77. Since the last beat of every bar is skipped, entries
        // at odd positions are heard only in their raised form.
        Pluck(t, i * beat, Midi(lead[(i / 2) % 16] + (i % 2 ? 0 : 12)), beat * 0.9, 0.14, static_cast<uint32_t>(500 + i));
    }
    return Finish(t.Take(), 0.55f, false);
}

// One row of the sound table. `make` is a plain function pointer, so a recipe must be a function
// without arguments.
struct Entry {
    const char* id;
    std::vector<float> (*make)();
    bool music;
    // An effect's length as its recipe makes it (the recipe's own track length), so that a sound
    // nobody hears is timed without being made; 0 for the loops.
    double seconds = 0;
};

// The lengths must match the tracks in the recipes. Those built on Fanfare spell out its sum of
// step times notes, tail and sparkle, so roomfinished is 0.77 + 0.7 + 0.5 = 1.97 s.
const Entry ENTRIES[] = {
    {"background_music", MenuMusic, true},
    {"background_music_gameplay", GameplayMusic, true},
    {"pick", Pick, false, 0.16},
    {"combo", Combo, false, 0.7},
    {"good", Good, false, 0.6},
    {"star", Star, false, 0.8},
    {"shuffle", Shuffle, false, 0.7},
    {"stararrived", StarArrived, false, 0.55},
    {"playunlocked", PlayUnlocked, false, 0.09 * 4 + 0.5},
    {"roomfinished", RoomFinished, false, 0.11 * 7 + 0.7 + 0.5},
    {"okbutton", OkButton, false, 0.26},
    {"click", Click, false, 0.08},
    {"back", Back, false, 0.16},
    {"popup", Popup, false, 0.3},
    {"coins", Coins, false, 0.45},
    {"chest", Chest, false, 1.1},
    {"magnet", Magnet, false, 0.6},
    {"eraser", Eraser, false, 0.4},
    {"freeze", Freeze, false, 0.85},
    {"hammer", HammerHit, false, 0.35},
    {"win", Win, false, 2.0},
    {"lose", Lose, false, 1.7},
    {"error", Error, false, 0.3},
    {"warning", Warning, false, 0.32},
};

}  // namespace

void GameSounds::Register() {
    // The initialiser of a local static runs once, so later calls register nothing again. Only the
    // recipes and their lengths in samples are handed over here; no recipe is run by this loop
    // itself.
    static const bool done = [] {
        for (const auto& e : ENTRIES) engine::SoundBank::Register(e.id, e.make, e.music, Samples(e.seconds));
        return true;
    }();
    (void)done;
}

}  // namespace VornBase
