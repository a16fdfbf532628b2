#pragma once
// A mesh on the CPU: what the renderer uploads and what physics takes its convex hull from.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct MeshVertex {
    Vector3 position;
    Vector3 normal;
    Color color;
    Vector2 uv;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    // Triangles; Cross(b - a, c - a) points out of the solid.
    std::vector<uint32_t> indices;
    // Convex point cloud for the collision shape (coarser than the render mesh).
    std::vector<Vector3> hull;

    size_t TriangleCount() const { return indices.size() / 3; }
    bool Empty() const { return indices.empty(); }

    // Adds another mesh (its hull too), placed by scale, then rotation, then translation.
    void Append(const MeshData& other, Vector3 translation = {}, Quaternion rotation = {},
                Vector3 scale = Vector3::one());
    // Same placement applied in place.
    void Transform(Vector3 translation, Quaternion rotation = {}, Vector3 scale = Vector3::one());
    // One vertex per triangle corner with the face normal: the faceted look of gems.
    void Flatten();
    // Corners alike in every attribute become one vertex (lathes and strips repeat each ring), so
    // a renderer shades each once; corners of no triangle go.
    void Weld();
    void SetColor(Color c);
    void BoundsOf(Vector3& min, Vector3& max) const;
};

}  // namespace engine
