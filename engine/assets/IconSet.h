#pragma once
// Icons by name, as the game registers them: a mesh pictured from a given turn. The renderer draws
// them for the picture name "icon:<name>"; the engine registers none of its own.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/MeshData.h"

namespace engine {

class IconSet {
public:
    struct Icon {
        std::function<MeshData()> build;
        // How the mesh is turned in front of the picture camera (which looks along +z).
        Quaternion rotation;
        // When set, the turn is worked out from the built mesh instead: an icon whose turn
        // depends on its shape need not be built before it is drawn.
        std::function<Quaternion(const MeshData&)> turnFor;

        Quaternion RotationFor(const MeshData& mesh) const { return turnFor ? turnFor(mesh) : rotation; }
    };

    // A second registration under a name replaces the first.
    static void Register(const std::string& name, std::function<MeshData()> build, Quaternion rotation = {});
    static void Register(const std::string& name, std::function<MeshData()> build,
                         std::function<Quaternion(const MeshData&)> turnFor);
    // Null for a name nobody registered.
    static const Icon* Find(std::string_view name);
    static const std::vector<std::string>& Names();
};

}  // namespace engine
