#pragma once
// A mesh as the renderer uploads it: only what its shaders read of a vertex (position, normal,
// colour), corners alike in those made one vertex, and 16-bit indices where they fit.
#include <cstdint>
#include <vector>

#include "engine/assets/MeshData.h"

namespace engine {

struct DrawVertex {
    Vector3 position;
    Vector3 normal;
    Color color;
};

struct DrawStreams {
    std::vector<DrawVertex> vertices;
    // One of the two is filled: `indices16` while every vertex has a 16-bit number.
    std::vector<uint16_t> indices16;
    std::vector<uint32_t> indices32;

    size_t IndexCount() const { return indices16.empty() ? indices32.size() : indices16.size(); }
};

// The triangles keep their order and their corners' drawn attributes bit for bit, so a mesh draws
// the same pixels; a triangle naming a vertex the mesh lacks is left out, with a warning. The
// texture coordinates are only for building meshes (lathes and strips give a seam, and the poles
// a ring of corners, that differ in nothing else): leaving them out, fewer vertices are shaded a
// draw.
DrawStreams PrepareDrawStreams(const MeshData& mesh);

}  // namespace engine
