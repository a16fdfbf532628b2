/*
 * Maps shape names to builder functions in a table shared by the whole process. Register fills two
 * parallel vectors; Make looks a name up, runs its builder at once and hands back the mesh, so
 * nothing is cached.
 */
#include "engine/assets/MeshLibrary.h"

#include <algorithm>

#include "engine/assets/MeshGen.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

struct Library {
    std::vector<std::string> names;
    std::vector<MeshLibrary::Builder> builders;  // parallel to names
};

Library& L() {
    static Library lib;
    return lib;
}

// The pointer lasts only until the next new name is registered, which may move the vector's
// storage.
const MeshLibrary::Builder* Find(std::string_view name) {
    auto& l = L();
    const auto it = std::find(l.names.begin(), l.names.end(), name);
    return it == l.names.end() ? nullptr : &l.builders[static_cast<size_t>(it - l.names.begin())];
}

}  // namespace

void MeshLibrary::Register(const std::string& name, Builder builder) {
    auto& l = L();
    const auto it = std::find(l.names.begin(), l.names.end(), name);
    if (it != l.names.end()) {
        l.builders[static_cast<size_t>(it - l.names.begin())] = std::move(builder);
        return;
    }
    l.names.push_back(name);
    l.builders.push_back(std::move(builder));
}

bool MeshLibrary::Has(std::string_view name) { return Find(name) != nullptr; }

MeshData MeshLibrary::Make(std::string_view name, Color color, char32_t letter) {
    // A name registered with an empty builder passes Has, yet falls through to the sphere here,
    // since calling an empty function would throw.
    if (const Builder* b = Find(name); b && *b) return (*b)(color, letter);
    Log::Warning("[MeshGen] unknown shape \"" + std::string(name) + "\", drawn as a sphere");
    return MeshGen::Sphere(0.5f, color);
}

const std::vector<std::string>& MeshLibrary::Names() { return L().names; }

}  // namespace engine
