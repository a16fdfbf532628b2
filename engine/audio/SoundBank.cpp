/*
 * Keeps one program-wide table of sound recipes by id, searched from the front on each lookup;
 * unknown ids give empty or zero answers rather than errors.
 */
#include "engine/audio/SoundBank.h"

#include <algorithm>

namespace engine {

namespace {

struct Entry {
    SoundBank::Recipe recipe;
    bool music = false;
    size_t samples = 0;
};

struct Bank {
    std::vector<std::string> ids;
    std::vector<Entry> entries;  // parallel to ids
};

// Built on the first call, so registering from another file's static initialiser works too.
Bank& B() {
    static Bank bank;
    return bank;
}

// The pointer holds until the next Register, which may move the entries.
const Entry* Find(std::string_view id) {
    auto& b = B();
    const auto it = std::find(b.ids.begin(), b.ids.end(), id);
    return it == b.ids.end() ? nullptr : &b.entries[static_cast<size_t>(it - b.ids.begin())];
}

}  // namespace

void SoundBank::Register(const std::string& id, Recipe recipe, bool music, size_t samples) {
    auto& b = B();
    const auto it = std::find(b.ids.begin(), b.ids.end(), id);
    if (it != b.ids.end()) {
        // Replaced in place, so ids and entries stay matched by index.
        b.entries[static_cast<size_t>(it - b.ids.begin())] = {std::move(recipe), music, samples};
        return;
    }
    b.ids.push_back(id);
    b.entries.push_back({std::move(recipe), music, samples});
}

bool SoundBank::Has(std::string_view id) { return Find(id) != nullptr; }

std::vector<float> SoundBank::Make(std::string_view id) {
    const Entry* e = Find(id);
    // Runs the recipe on every call and keeps no result. An empty recipe is checked first because
    // calling one throws.
    return e && e->recipe ? e->recipe() : std::vector<float>{};
}

SoundBank::Recipe SoundBank::RecipeOf(std::string_view id) {
    const Entry* e = Find(id);
    return e ? e->recipe : Recipe{};
}

const std::vector<std::string>& SoundBank::Ids() { return B().ids; }

bool SoundBank::IsMusic(std::string_view id) {
    const Entry* e = Find(id);
    return e && e->music;
}

size_t SoundBank::SamplesOf(std::string_view id) {
    const Entry* e = Find(id);
    return e ? e->samples : 0;
}

}  // namespace engine
