/*
 * Renders tones, plucked strings and noise bursts sample by sample into a Track. Play, Pluck and
 * NoiseBurst turn seconds into sample counts at SR, shape each sample with an envelope and hand it
 * to Track::Add at its place in time. Osc reads the waves other than sine from tables built once
 * from Harmonics. Finish works on a plain sample vector: it scales it to a wanted peak and can
 * fade the edges.
 */
#include "engine/audio/Synth.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr double SR = Synth::SAMPLE_RATE;
constexpr double TWO_PI = 6.283185307179586;

// Band-limited enough for these pitches: a few harmonics instead of hard edges.
double Harmonics(Synth::Wave w, double phase) {
    // Square takes odd harmonics at 1/k, triangle odd ones at 1/k² with alternating signs, saw all
    // of the first eight at 1/k. The closing factors bring each sum to roughly -1..1.
    double s = 0;
    switch (w) {
        case Synth::Wave::Sine: return std::sin(phase);
        case Synth::Wave::Triangle:
            for (int k = 1, sign = 1; k <= 7; k += 2, sign = -sign) s += sign * std::sin(k * phase) / (k * k);
            return s * 8.0 / (3.14159265 * 3.14159265);
        case Synth::Wave::Square:
            for (int k = 1; k <= 9; k += 2) s += std::sin(k * phase) / k;
            return s * 0.9;
        case Synth::Wave::Saw:
            for (int k = 1; k <= 8; ++k) s += std::sin(k * phase) / k;
            return s * 0.6;
    }
    return 0;
}

// One period of each wave, summed once: music has tens of thousands of notes to render.
constexpr int TABLE_SIZE = 4096;
// The extra entry at the end repeats the start of the wave, so Osc can read slot i + 1 without
// wrapping. Tables are picked by the enum's value, so Wave must keep to 0..3.
const std::vector<float>& Table(Synth::Wave w) {
    static const std::vector<std::vector<float>> tables = [] {
        std::vector<std::vector<float>> t(4);
        for (int k = 0; k < 4; ++k) {
            t[static_cast<size_t>(k)].resize(TABLE_SIZE + 1);
            for (int i = 0; i <= TABLE_SIZE; ++i)
                t[static_cast<size_t>(k)][static_cast<size_t>(i)] =
                    static_cast<float>(Harmonics(static_cast<Synth::Wave>(k), TWO_PI * i / TABLE_SIZE));
        }
        return t;
    }();
    return tables[static_cast<size_t>(w)];
}

}  // namespace

// Note 69 is 440 Hz and 12 notes double the pitch: 81 gives 880, 57 gives 220.
double Synth::Midi(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

size_t Synth::Samples(double seconds) { return static_cast<size_t>(std::lround(seconds * SR)); }

double Synth::Osc(Wave w, double phase) {
    if (w == Wave::Sine) return std::sin(phase);
    const auto& t = Table(w);
    double x = phase / TWO_PI;
    // Keeps the fraction of a period, for negative phases too. A phase of 3π is 1.5 periods and
    // reads slot 2048.
    x = (x - std::floor(x)) * TABLE_SIZE;
    const int i = std::min(static_cast<int>(x), TABLE_SIZE - 1);
    const double f = x - i;
    return t[static_cast<size_t>(i)] + (t[static_cast<size_t>(i) + 1] - t[static_cast<size_t>(i)]) * f;
}

void Synth::Play(Track& t, const Tone& n) {
    const long first = std::lround(n.start * SR);
    const long count = std::lround(n.length * SR);
    double phase = 0, modPhase = 0;
    // The release takes 30 % of a short note and at most 0.03 s: a note of 0.05 s fades over 0.015
    // s.
    const double release = std::min(0.03, n.length * 0.3);
    // Exponential glides and decays step by a constant factor per sample.
    double glide = 1.0, decay = 1.0, fmDecay = 1.0;
    // Multiplied in once per sample over the note's length, this brings freq to freqEnd. A freqEnd
    // of 0 or less means no glide.
    const double glideStep = n.freqEnd > 0 ? std::pow(n.freqEnd / n.freq, 1.0 / (n.length * SR)) : 1.0;
    const double decayStep = std::exp(-1.0 / (n.decay * SR));
    const double fmDecayStep = std::exp(-1.0 / (n.decay * 0.6 * SR));
    for (long i = 0; i < count; ++i) {
        const double time = i / SR;
        double f = n.freq * glide;
        glide *= glideStep;
        if (n.vibrato > 0) f *= std::pow(2.0, n.vibrato / 12.0 * std::sin(TWO_PI * 5.5 * time));
        double env;
        if (time < n.attack) {
            env = time / n.attack;
        } else {
            env = decay;
            // The decay begins only once the attack is over, while fmDecay below runs from the
            // note's first sample.
            decay *= decayStep;
        }
        const double tail = n.length - time;
        if (tail < release) env *= tail / release;
        double v;
        if (n.fmRatio > 0) {
            v = std::sin(phase + n.fmIndex * fmDecay * std::sin(modPhase));
            modPhase += TWO_PI * f * n.fmRatio / SR;
        } else {
            v = Osc(n.wave, phase);
        }
        fmDecay *= fmDecayStep;
        // The phase is accumulated rather than computed from time, so glide and vibrato bend the
        // pitch without a jump in the wave.
        phase += TWO_PI * f / SR;
        t.Add(first + i, v * env * n.amp);
    }
}

void Synth::Pluck(Track& t, double start, double freq, double length, double amp, uint32_t seed) {
    // One pass through the ring is one period of the note: 441 Hz at 44100 samples a second would
    // need 100 slots.
    const int period = std::max(2, static_cast<int>(std::lround(SR / freq)));
    std::vector<double> ring(static_cast<size_t>(period));
    Noise noise(seed);
    for (auto& v : ring) v = noise.Next();
    const long first = std::lround(start * SR), count = std::lround(length * SR);
    const long fade = std::min<long>(count / 3, static_cast<long>(0.02 * SR));
    size_t k = 0;
    for (long i = 0; i < count; ++i) {
        const size_t next = (k + 1) % ring.size();
        const double out = ring[k];
        // Karplus-Strong: each slot is averaged with its neighbour for the next pass, so the noise
        // loses its high frequencies first and dies away like a string.
        ring[k] = 0.5 * (ring[k] + ring[next]) * 0.996;
        k = next;
        double env = i < 40 ? i / 40.0 : 1.0;
        if (count - i < fade) env *= static_cast<double>(count - i) / fade;
        t.Add(first + i, out * env * amp);
    }
}

void Synth::NoiseBurst(Track& t, double start, double length, double amp, double attack, double decay,
                       const std::function<double(double)>& cutoff, bool highPass, uint32_t seed) {
    Noise noise(seed);
    const long first = std::lround(start * SR), count = std::lround(length * SR);
    double low = 0;
    for (long i = 0; i < count; ++i) {
        const double time = i / SR;
        // One-pole low-pass coefficient, worked out per sample so the cutoff can sweep. The
        // high-pass output is the noise minus this low part.
        const double a = 1.0 - std::exp(-TWO_PI * cutoff(time) / SR);
        const double x = noise.Next();
        low += a * (x - low);
        double env = time < attack ? time / attack : std::exp(-(time - attack) / decay);
        const double tail = length - time;
        if (tail < 0.01) env *= tail / 0.01;
        t.Add(first + i, (highPass ? x - low : low) * env * amp);
    }
}

std::vector<float> Synth::Finish(std::vector<float> s, float peak, bool fadeEdges) {
    float m = 0;
    for (float v : s) m = std::max(m, std::fabs(v));
    // Silent or empty input leaves m at 0 and skips the scaling, which would divide by zero.
    if (m > 0)
        for (float& v : s) v *= peak / m;
    if (fadeEdges) {
        // Effects start and end at rest, so they never click.
        const size_t f = std::min<size_t>(s.size() / 4, static_cast<size_t>(0.003 * SR));
        for (size_t i = 0; i < f; ++i) {
            const float g = static_cast<float>(i) / f;
            s[i] *= g;
            s[s.size() - 1 - i] *= g;
        }
        // With fewer than four samples f is 0 and the fade above does not run, so the ends are set
        // here.
        if (!s.empty()) s.front() = s.back() = 0.0f;
    }
    return s;
}

}  // namespace engine
