#pragma once
// Sounds by id, as the game registers them: each id has a recipe that makes its samples (mono at
// Synth::SAMPLE_RATE) and says whether it is music, meant to loop. The engine ships no sounds of
// its own; a program registers its catalogue before it plays anything.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SoundBank {
public:
    using Recipe = std::function<std::vector<float>()>;

    // A second registration under an id replaces the first; the id keeps its place in Ids().
    // `samples`: how many the recipe makes, when known beforehand (0: not known).
    static void Register(const std::string& id, Recipe recipe, bool music = false, size_t samples = 0);
    static bool Has(std::string_view id);
    // The samples for an id; empty when the id is not registered.
    static std::vector<float> Make(std::string_view id);
    // The recipe itself, to run later or elsewhere; empty when the id is not registered.
    static Recipe RecipeOf(std::string_view id);
    // Registered ids, in registration order.
    static const std::vector<std::string>& Ids();
    static bool IsMusic(std::string_view id);
    // The samples an id's recipe makes as registered; 0 when not given or not registered.
    static size_t SamplesOf(std::string_view id);
};

}  // namespace engine
