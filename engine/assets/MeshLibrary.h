#pragma once
// Meshes by shape name ("sphere", "star", ...), as the game registers them: each name has a
// builder that makes the mesh in a colour (and, for shapes that carry one, a letter). The engine
// registers no shapes of its own.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/MeshData.h"

namespace engine {

class MeshLibrary {
public:
    using Builder = std::function<MeshData(Color color, char32_t letter)>;

    // A second registration under a name replaces the first; the name keeps its place in Names().
    static void Register(const std::string& name, Builder builder);
    static bool Has(std::string_view name);
    // An unknown name logs a warning and gives a sphere, so a typo in the content shows up without
    // stopping the level.
    static MeshData Make(std::string_view name, Color color, char32_t letter = 0);
    // Registered names, in registration order.
    static const std::vector<std::string>& Names();
};

}  // namespace engine
