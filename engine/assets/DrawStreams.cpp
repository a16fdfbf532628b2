#include "engine/assets/DrawStreams.h"

#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

#include "engine/core/Log.h"

namespace engine {

namespace {

static_assert(sizeof(DrawVertex) == 10 * sizeof(float), "a drawn vertex is compared as ten floats");

struct Hash {
    size_t operator()(const DrawVertex& v) const {
        uint32_t w[10];
        std::memcpy(w, &v, sizeof w);
        size_t h = 0;
        for (uint32_t x : w) h = h * 0x9e3779b97f4a7c15ull + x;
        return h;
    }
};

// Bit for bit: 0 and -0 may shade differently.
struct Same {
    bool operator()(const DrawVertex& a, const DrawVertex& b) const { return std::memcmp(&a, &b, sizeof a) == 0; }
};

}  // namespace

DrawStreams PrepareDrawStreams(const MeshData& mesh) {
    DrawStreams out;
    std::unordered_map<DrawVertex, uint32_t, Hash, Same> seen;
    seen.reserve(mesh.vertices.size());
    out.vertices.reserve(mesh.vertices.size());
    out.indices32.reserve(mesh.indices.size());
    size_t dropped = 0;
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const uint32_t* corner = &mesh.indices[t];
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
    if (out.vertices.size() <= std::numeric_limits<uint16_t>::max() + size_t{1}) {
        out.indices16.assign(out.indices32.begin(), out.indices32.end());
        out.indices32.clear();
        out.indices32.shrink_to_fit();
    }
    return out;
}

}  // namespace engine
