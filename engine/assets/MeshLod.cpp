#include "engine/assets/MeshLod.h"

#include <cstddef>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/SharedLibrary.h"

namespace engine {

namespace {

// meshopt_simplify of meshoptimizer 0.18 and later.
using SimplifyFn = size_t (*)(unsigned int* destination, const unsigned int* indices, size_t indexCount,
                              const float* positions, size_t vertexCount, size_t stride, size_t targetIndexCount,
                              float targetError, unsigned int options, float* resultError);

SimplifyFn Simplifier() {
    static const SimplifyFn fn = [] {
        SimplifyFn f = nullptr;
        const std::string error = OpenSharedLibrary("libmeshoptimizer.so.2d", "libmeshoptimizer2d",
                                                    {{"meshopt_simplify", reinterpret_cast<void**>(&f)}});
        if (!error.empty()) {
            Log::Warning(error + "; items drawn small keep their full meshes");
            return SimplifyFn{};
        }
        return f;
    }();
    return fn;
}

// Fewer triangles than this are not worth a second mesh.
constexpr size_t MIN_TRIANGLES = 48;

}  // namespace

MeshData CoarseMesh(const MeshData& mesh, float keep, float error) {
    static_assert(sizeof(Vector3) == 3 * sizeof(float), "positions are read as packed floats");
    if (mesh.TriangleCount() < MIN_TRIANGLES || mesh.vertices.empty()) return {};
    SimplifyFn simplify = Simplifier();
    if (!simplify) return {};
    const size_t target = static_cast<size_t>(static_cast<float>(mesh.TriangleCount()) * keep) * 3;
    std::vector<uint32_t> indices(mesh.indices.size());
    const size_t n = simplify(indices.data(), mesh.indices.data(), mesh.indices.size(), &mesh.vertices[0].position.x,
                              mesh.vertices.size(), sizeof(MeshVertex), target, error, 0, nullptr);
    // Most of the triangles still there: the full mesh does as well.
    if (n == 0 || n * 4 > mesh.indices.size() * 3) return {};
    indices.resize(n);

    MeshData out;
    out.hull = mesh.hull;
    std::vector<uint32_t> remap(mesh.vertices.size(), UINT32_MAX);
    out.indices.reserve(n);
    for (uint32_t i : indices) {
        if (remap[i] == UINT32_MAX) {
            remap[i] = static_cast<uint32_t>(out.vertices.size());
            out.vertices.push_back(mesh.vertices[i]);
        }
        out.indices.push_back(remap[i]);
    }
    return out;
}

}  // namespace engine
