#pragma once
// Tools for making sounds in the program instead of shipping sound files: oscillators, bells,
// plucked strings, filtered noise, written into a track and normalised. Everything is
// deterministic, so a clip comes out the same on every run and every machine. Music written with
// `wrap` loops without a seam: notes that ring past the end carry on at the start.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

class Synth {
public:
    static constexpr int SAMPLE_RATE = 44100;

    enum class Wave { Sine, Triangle, Square, Saw };

    // Deterministic noise in [-1, 1].
    struct Noise {
        uint32_t state;
        explicit Noise(uint32_t seed) : state(seed * 2654435761u + 12345u) {}
        float Next() {
            state = state * 1664525u + 1013904223u;
            return static_cast<float>((state >> 8) & 0xFFFFFF) / 8388607.5f - 1.0f;
        }
    };

    // A buffer that notes are written into; with `wrap` set, writes past the end continue at the start.
    class Track {
    public:
        Track(size_t samples, bool wrap) : buf_(samples, 0.0f), wrap_(wrap) {}
        size_t Size() const { return buf_.size(); }
        void Add(long index, double v) {
            const long n = static_cast<long>(buf_.size());
            if (n == 0) return;
            if (wrap_) index = ((index % n) + n) % n;
            if (index >= 0 && index < n) buf_[static_cast<size_t>(index)] += static_cast<float>(v);
        }
        std::vector<float> Take() { return std::move(buf_); }

    private:
        std::vector<float> buf_;
        bool wrap_;
    };

    struct Tone {
        double start = 0;         // seconds
        double length = 0.2;      // seconds until the release ends
        double freq = 440;
        double freqEnd = 0;       // pitch glide target (0: none)
        Wave wave = Wave::Sine;
        double amp = 0.3;
        double attack = 0.005;
        double decay = 0.2;       // time constant of the exponential decay
        double vibrato = 0;       // depth in semitones
        double fmRatio = 0;       // > 0: a bell (frequency modulation)
        double fmIndex = 0;
    };

    // The frequency of a MIDI note number (69 = A4 = 440 Hz).
    static double Midi(double note);
    static size_t Samples(double seconds);
    // One period of the wave at `phase` radians.
    static double Osc(Wave w, double phase);

    static void Play(Track& t, const Tone& n);
    // Karplus-Strong: a plucked string from a burst of noise.
    static void Pluck(Track& t, double start, double freq, double length, double amp, uint32_t seed);
    // Filtered noise for whooshes, hats and thumps; the cutoff follows `cutoff(t)` in Hz.
    static void NoiseBurst(Track& t, double start, double length, double amp, double attack, double decay,
                           const std::function<double(double)>& cutoff, bool highPass, uint32_t seed);
    // Scales the loudest sample to `peak`; with `fadeEdges` the clip starts and ends at rest.
    static std::vector<float> Finish(std::vector<float> s, float peak, bool fadeEdges);
};

}  // namespace engine
