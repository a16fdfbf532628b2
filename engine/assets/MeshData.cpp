/*
 * Moves, joins and reshapes triangle meshes held in memory. Append and Transform share the placing
 * helpers, so positions, normals, winding and hull points follow one rule. Flatten splits corners
 * apart and Weld joins equal ones; both rebuild the vertex and index lists together and leave the
 * hull alone.
 */
#include "engine/assets/MeshData.h"

#include <limits>
#include <unordered_map>

#include "engine/assets/BitwiseKey.h"

namespace engine {

namespace {
Vector3 Place(Vector3 p, Vector3 t, Quaternion r, Vector3 s) { return r * Vector3::Scale(p, s) + t; }

// Normals follow the inverse transpose: divide by the scale, then rotate.
Vector3 PlaceNormal(Vector3 n, Quaternion r, Vector3 s) {
    // A scale of 0 on an axis gives that part of the normal 0 instead of dividing by it.
    Vector3 m{s.x != 0 ? n.x / s.x : 0, s.y != 0 ? n.y / s.y : 0, s.z != 0 ? n.z / s.z : 0};
    return (r * m).Normalized();
}

// A mirroring scale turns the solid inside out unless the winding flips with it.
bool Mirrors(Vector3 s) { return s.x * s.y * s.z < 0; }
}  // namespace

void MeshData::Append(const MeshData& other, Vector3 translation, Quaternion rotation, Vector3 scale) {
    // Taken before the vertices go in: the other mesh's index 0 becomes this number. `other` must
    // not be this mesh, as the loops read its lists while these grow.
    const uint32_t base = static_cast<uint32_t>(vertices.size());
    vertices.reserve(vertices.size() + other.vertices.size());
    for (MeshVertex v : other.vertices) {
        v.position = Place(v.position, translation, rotation, scale);
        v.normal = PlaceNormal(v.normal, rotation, scale);
        vertices.push_back(v);
    }
    const bool flip = Mirrors(scale);
    for (size_t i = 0; i + 2 < other.indices.size(); i += 3) {
        indices.push_back(base + other.indices[i]);
        // A scale of (-1, 1, 1) has product -1, so corners 0, 1, 2 go in as 0, 2, 1.
        indices.push_back(base + other.indices[flip ? i + 2 : i + 1]);
        indices.push_back(base + other.indices[flip ? i + 1 : i + 2]);
    }
    for (Vector3 p : other.hull) hull.push_back(Place(p, translation, rotation, scale));
}

void MeshData::Transform(Vector3 translation, Quaternion rotation, Vector3 scale) {
    for (auto& v : vertices) {
        v.position = Place(v.position, translation, rotation, scale);
        v.normal = PlaceNormal(v.normal, rotation, scale);
    }
    if (Mirrors(scale))
        for (size_t i = 0; i + 2 < indices.size(); i += 3) std::swap(indices[i + 1], indices[i + 2]);
    for (auto& p : hull) p = Place(p, translation, rotation, scale);
}

void MeshData::Flatten() {
    std::vector<MeshVertex> flat;
    std::vector<uint32_t> idx;
    flat.reserve(indices.size());
    idx.reserve(indices.size());
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        MeshVertex a = vertices[indices[i]], b = vertices[indices[i + 1]], c = vertices[indices[i + 2]];
        Vector3 n = Vector3::Cross(b.position - a.position, c.position - a.position).Normalized();
        // A triangle without area has no normal of its own and takes its first corner's.
        if (n.SqrMagnitude() == 0) n = a.normal;
        for (MeshVertex* v : {&a, &b, &c}) {
            v->normal = n;
            idx.push_back(static_cast<uint32_t>(flat.size()));
            flat.push_back(*v);
        }
    }
    vertices = std::move(flat);
    indices = std::move(idx);
}

void MeshData::Weld() {
    static_assert(sizeof(MeshVertex) == 12 * sizeof(float), "a vertex is compared as twelve floats");
    std::unordered_map<MeshVertex, uint32_t, BitwiseHash<MeshVertex>, BitwiseSame<MeshVertex>> seen;
    seen.reserve(vertices.size());
    std::vector<MeshVertex> kept;
    for (uint32_t& i : indices) {
        // Kept vertices are numbered by first use: with vertex 3 alike to vertex 0, indices 0 1 2
        // 2 1 3 become 0 1 2 2 1 0 and three vertices stay.
        const auto [it, added] = seen.try_emplace(vertices[i], static_cast<uint32_t>(kept.size()));
        if (added) kept.push_back(vertices[i]);
        i = it->second;
    }
    vertices = std::move(kept);
}

void MeshData::SetColor(Color c) {
    for (auto& v : vertices) v.color = c;
}

void MeshData::BoundsOf(Vector3& min, Vector3& max) const {
    const float inf = std::numeric_limits<float>::infinity();
    // Starts inside out, so the first vertex sets both ends; an empty mesh would keep the
    // infinities, hence the reset at the end.
    min = {inf, inf, inf};
    max = {-inf, -inf, -inf};
    for (const auto& v : vertices) {
        min = {std::min(min.x, v.position.x), std::min(min.y, v.position.y), std::min(min.z, v.position.z)};
        max = {std::max(max.x, v.position.x), std::max(max.y, v.position.y), std::max(max.z, v.position.z)};
    }
    if (vertices.empty()) min = max = {};
}

}  // namespace engine
