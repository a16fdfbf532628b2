/*
 * Turns an indexed triangle mesh into draw streams in one pass, welding corners whose position,
 * normal and colour match bit for bit, then narrowing the indices to 16 bits when they fit.
 */
#include "engine/assets/DrawStreams.h"

#include <limits>
#include <string>
#include <unordered_map>

#include "engine/assets/BitwiseKey.h"
#include "engine/core/Log.h"

namespace engine {

// Hash and equality read raw bytes, so padding could keep equal vertices from welding.
static_assert(sizeof(DrawVertex) == 10 * sizeof(float), "a drawn vertex is compared as ten floats");

DrawStreams PrepareDrawStreams(const MeshData& mesh) {
    DrawStreams out;
    std::unordered_map<DrawVertex, uint32_t, BitwiseHash<DrawVertex>, BitwiseSame<DrawVertex>> seen;
    seen.reserve(mesh.vertices.size());
    out.vertices.reserve(mesh.vertices.size());
    out.indices32.reserve(mesh.indices.size());
    size_t dropped = 0;
    // One or two leftover indices are ignored: 8 indices give two triangles.
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const uint32_t* corner = &mesh.indices[t];
        // All three corners are checked before any is added, so a dropped triangle leaves no
        // partial indices.
        if (corner[0] >= mesh.vertices.size() || corner[1] >= mesh.vertices.size() || corner[2] >= mesh.vertices.size()) {
            ++dropped;
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            const MeshVertex& m = mesh.vertices[corner[k]];
            const DrawVertex v{m.position, m.normal, m.color};
            // Numbered in order of first use, as the triangles come.
            const auto [it, added] = seen.try_emplace(v, static_cast<uint32_t>(out.vertices.size()));
            if (added) out.vertices.push_back(v);
            out.indices32.push_back(it->second);
        }
    }
    if (dropped > 0)
        Log::Warning("[Mesh] " + std::to_string(dropped) + " triangle(s) name a vertex the mesh does not have; drawn without them");
    // 65536 vertices still fit, their highest index being 65535; one more keeps indices32 filled
    // and indices16 empty.
    if (out.vertices.size() <= std::numeric_limits<uint16_t>::max() + size_t{1}) {
        out.indices16.assign(out.indices32.begin(), out.indices32.end());
        out.indices32.clear();
        out.indices32.shrink_to_fit();
    }
    return out;
}

}  // namespace engine
