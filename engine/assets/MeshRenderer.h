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
    // Stable name of the mesh (e.g. "item:12"), so the renderer can cache uploads and pictures.
    std::string meshKey;
    Color tint = Color::white();
    bool castShadows = true;
    std::string TypeName() const override { return "MeshRenderer"; }
};

}  // namespace engine
