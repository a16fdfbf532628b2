#pragma once
// A mesh uploaded to the GPU, with the bounds the shadow fit and picture framing use.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/assets/MeshData.h"

namespace engine {

class GpuMesh {
public:
    static std::shared_ptr<GpuMesh> Upload(const MeshData& mesh);
    // Positions alone, tightly packed, for passes that write depth only.
    static std::shared_ptr<GpuMesh> UploadDepth(const std::vector<Vector3>& positions, const std::vector<uint32_t>& indices);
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

    // What the shadow pass draws for this mesh: the coarsest of its depth-only copies whose
    // surface is within `maxError` (in the mesh's own units) of this one; itself when none is.
    const GpuMesh& Caster(float maxError) const;
    // A depth-only copy within `error` of this mesh; copies added later for the same error replace it.
    void AddCaster(std::shared_ptr<const GpuMesh> caster, float error);
    bool HasCasters() const { return !casters_.empty(); }
    Vector3 BoundsMin() const { return min_; }
    Vector3 BoundsMax() const { return max_; }

private:
    GpuMesh() = default;
    unsigned vao_ = 0, vbo_ = 0, ibo_ = 0;
    int indexCount_ = 0;
    unsigned indexType_ = 0x1405;  // GL_UNSIGNED_INT unless the upload packs them in 16 bits
    Vector3 center_, min_, max_;
    float radius_ = 0;
    uint64_t serial_ = 0;
    struct CasterCopy {
        std::shared_ptr<const GpuMesh> mesh;
        float error;
    };
    std::vector<CasterCopy> casters_;  // finest first
};

}  // namespace engine
