#pragma once
// The game's sounds and music, made by the program: no sound files ship with the game. Every clip
// is mono at SAMPLE_RATE, peaks below 1 and comes out the same on every run. Music clips loop
// without a seam: notes that ring past the end carry on at the start.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Synth {
public:
    static constexpr int SAMPLE_RATE = 44100;

    // The clip for a sound id; empty when the id is not one of Ids().
    static std::vector<float> Make(std::string_view id);
    static const std::vector<std::string>& Ids();
    // Music is meant to loop; everything else is a one-shot effect.
    static bool IsMusic(std::string_view id);
};

}  // namespace engine
