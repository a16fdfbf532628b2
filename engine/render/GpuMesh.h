#pragma once
// A mesh uploaded to the GPU, with the bounds the shadow fit and picture framing use.
#include <cstdint>
#include <memory>

#include "engine/assets/MeshData.h"

namespace engine {

class GpuMesh {
public:
    static std::shared_ptr<GpuMesh> Upload(const MeshData& mesh);
    ~GpuMesh();
    GpuMesh(const GpuMesh&) = delete;
    GpuMesh& operator=(const GpuMesh&) = delete;

    void Draw() const;
    // Binds the mesh's vertex arrays, for a draw whose per-instance arrays the caller adds.
    void Bind() const;
    void DrawInstanced(int count) const;
    int IndexCount() const { return indexCount_; }
    int TriangleCount() const { return indexCount_ / 3; }
    // Unique for the process's life, unlike the address, which a later upload may reuse.
    uint64_t Serial() const { return serial_; }
    // Bounding sphere in the mesh's own space.
    Vector3 Center() const { return center_; }
    float Radius() const { return radius_; }
    Vector3 BoundsMin() const { return min_; }
    Vector3 BoundsMax() const { return max_; }

private:
    GpuMesh() = default;
    unsigned vao_ = 0, vbo_ = 0, ibo_ = 0;
    int indexCount_ = 0;
    Vector3 center_, min_, max_;
    float radius_ = 0;
    uint64_t serial_ = 0;
};

}  // namespace engine
