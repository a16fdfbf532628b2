#include "engine/assets/MeshLod.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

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
// meshopt_SimplifyLockBorder: vertices on an open edge of the triangles given stay put.
constexpr unsigned LOCK_BORDER = 1;
// Surface bent round a radius under this share of the mesh's size keeps its triangles.
constexpr float TIGHT_BEND = 0.2f;

}  // namespace

MeshData CoarseMesh(const MeshData& mesh, float keep, float error, bool keepPatterns) {
    static_assert(sizeof(Vector3) == 3 * sizeof(float), "positions are read as packed floats");
    if (mesh.TriangleCount() < MIN_TRIANGLES || mesh.vertices.empty()) return {};
    SimplifyFn simplify = Simplifier();
    if (!simplify) return {};
    // Vertex colours carry patterns (a marble's swirl, a can's bands) that the simplifier, seeing
    // positions only, would smear. Kept, triangles of one colour are simplified colour by colour
    // with their borders held, and triangles where the colour changes stay as they are: every
    // colour edge of the full mesh is kept where it was. Tight bends (a bevel, a rolled rim) are
    // held the same way: their light and shade is the look, and the simplifier sees only how
    // little the surface moves.
    Vector3 lo, hi;
    mesh.BoundsOf(lo, hi);
    const Vector3 span = hi - lo;
    const float tight = TIGHT_BEND * std::max({span.x, span.y, span.z});
    auto bent = [&](const MeshVertex& a, const MeshVertex& b) {
        const float turn = std::acos(std::clamp(Vector3::Dot(a.normal, b.normal), -1.0f, 1.0f));
        return turn > 1e-3f && (b.position - a.position).Magnitude() < tight * turn;
    };
    std::vector<std::pair<Color, std::vector<uint32_t>>> groups;
    std::vector<uint32_t> indices;
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const uint32_t* tri = &mesh.indices[t];
        const MeshVertex &a = mesh.vertices[tri[0]], &b = mesh.vertices[tri[1]], &c2 = mesh.vertices[tri[2]];
        const Color c = a.color;
        if (keepPatterns && (b.color != c || c2.color != c || bent(a, b) || bent(b, c2) || bent(c2, a))) {
            indices.insert(indices.end(), tri, tri + 3);
            continue;
        }
        const Color key = keepPatterns ? c : Color::white();
        auto g = std::find_if(groups.begin(), groups.end(), [&](const auto& e) { return e.first == key; });
        if (g == groups.end()) g = groups.insert(groups.end(), {key, {}});
        g->second.insert(g->second.end(), tri, tri + 3);
    }
    std::vector<uint32_t> simplified;
    for (const auto& [colour, group] : groups) {
        simplified.resize(group.size());
        const size_t target = static_cast<size_t>(static_cast<float>(group.size() / 3) * keep) * 3;
        const size_t n = simplify(simplified.data(), group.data(), group.size(), &mesh.vertices[0].position.x,
                                  mesh.vertices.size(), sizeof(MeshVertex), target, error,
                                  keepPatterns ? LOCK_BORDER : 0u, nullptr);
        indices.insert(indices.end(), simplified.begin(), simplified.begin() + static_cast<std::ptrdiff_t>(n));
    }
    // Nearly all of the triangles still there: the full mesh does as well.
    if (indices.size() * 8 > mesh.indices.size() * 7) return {};

    MeshData out;
    out.hull = mesh.hull;
    std::vector<uint32_t> remap(mesh.vertices.size(), UINT32_MAX);
    out.indices.reserve(indices.size());
    for (uint32_t i : indices) {
        if (remap[i] == UINT32_MAX) {
            remap[i] = static_cast<uint32_t>(out.vertices.size());
            out.vertices.push_back(mesh.vertices[i]);
        }
        out.indices.push_back(remap[i]);
    }
    return out;
}

namespace {

// Only the corners the triangles use, in the order first used.
DepthMesh Compact(const std::vector<Vector3>& positions, std::vector<uint32_t> indices, float error) {
    DepthMesh out;
    out.error = error;
    std::vector<uint32_t> used(positions.size(), UINT32_MAX);
    for (uint32_t& i : indices) {
        if (used[i] == UINT32_MAX) {
            used[i] = static_cast<uint32_t>(out.positions.size());
            out.positions.push_back(positions[i]);
        }
        i = used[i];
    }
    out.indices = std::move(indices);
    return out;
}

}  // namespace

std::vector<DepthMesh> DepthCopies(const MeshData& mesh, const std::vector<float>& errors) {
    // Welded by exact position: a seam between normals or colours is no border to the shadow.
    struct Bits {
        size_t operator()(const Vector3& p) const {
            // Plus zero: -0 and 0 are one place.
            const float f[3] = {p.x + 0.0f, p.y + 0.0f, p.z + 0.0f};
            uint32_t b[3];
            std::memcpy(b, f, sizeof(b));
            return (static_cast<size_t>(b[0]) * 73856093u) ^ (static_cast<size_t>(b[1]) * 19349663u) ^ (static_cast<size_t>(b[2]) * 83492791u);
        }
    };
    std::unordered_map<Vector3, uint32_t, Bits> at;
    at.reserve(mesh.vertices.size());
    std::vector<Vector3> positions;
    std::vector<uint32_t> remap(mesh.vertices.size());
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        auto [it, fresh] = at.try_emplace(mesh.vertices[i].position, static_cast<uint32_t>(positions.size()));
        if (fresh) positions.push_back(mesh.vertices[i].position);
        remap[i] = it->second;
    }
    std::vector<uint32_t> welded;
    welded.reserve(mesh.indices.size());
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const uint32_t a = remap[mesh.indices[t]], b = remap[mesh.indices[t + 1]], c = remap[mesh.indices[t + 2]];
        // A triangle with two corners at one place covers no texel.
        if (a == b || b == c || c == a) continue;
        welded.insert(welded.end(), {a, b, c});
    }
    std::vector<DepthMesh> out;
    if (welded.empty()) return out;
    Vector3 lo, hi;
    mesh.BoundsOf(lo, hi);
    // The simplifier's errors are of the mesh's largest side.
    const float size = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
    SimplifyFn simplify = welded.size() / 3 >= MIN_TRIANGLES ? Simplifier() : nullptr;
    std::vector<uint32_t> simplified(welded.size());
    for (float error : errors) {
        size_t n = welded.size();
        if (simplify && error > 0)
            n = simplify(simplified.data(), welded.data(), welded.size(), &positions[0].x, positions.size(), sizeof(Vector3), 0, error, 0u,
                         nullptr);
        else
            simplified = welded;
        if (!out.empty() && n >= out.back().indices.size()) {
            out.back().error = error * size;
            continue;
        }
        out.push_back(Compact(positions, {simplified.begin(), simplified.begin() + static_cast<std::ptrdiff_t>(n)}, error * size));
    }
    return out;
}

DepthMesh DepthCopy(const MeshData& mesh, float error) {
    std::vector<DepthMesh> copies = DepthCopies(mesh, {error});
    return copies.empty() ? DepthMesh{} : std::move(copies.back());
}

}  // namespace engine
