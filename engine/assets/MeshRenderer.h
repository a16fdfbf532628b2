#pragma once
// Draws a CPU mesh at its object's transform. Data only: the renderer reads it, headless runs keep
// it for picking shapes and pictures. Copies share the mesh.
#include <memory>
#include <string>

#include "engine/assets/MeshData.h"
#include "engine/core/Component.h"

namespace engine {

class MeshRenderer : public Component {
public:
    std::shared_ptr<const MeshData> mesh;
    // Drawn instead of mesh where it is small on screen (null: the renderer makes its own coarser
    // copy): the same look made with fewer segments.
    std::shared_ptr<const MeshData> nearMesh;
    // Stable name of the mesh (e.g. "item:12"), so the renderer can cache uploads and pictures.
    std::string meshKey;
    Color tint = Color::white();
    bool castShadows = true;
    std::string TypeName() const override { return "MeshRenderer"; }
};

}  // namespace engine
