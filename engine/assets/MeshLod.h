#pragma once
// Coarser copies of meshes for where they are drawn small: a trinket 30 pixels across shows none
// of the detail of its few hundred triangles, yet a software renderer bins and shades every one.
#include "engine/assets/MeshData.h"

namespace engine {

// A copy of `mesh` with about `keep` of its triangles, edges collapsed while the surface moves by
// no more than `error` of the mesh's size. Normal and picture borders stay where they are. With
// `keepPatterns`, so do the edges where one vertex colour meets another and the triangles of
// tight bends such as bevels: a copy for sizes where a pattern or a highlight still shows.
// Empty when nothing much coarser comes of it, or when the simplifier (Debian package
// libmeshoptimizer2d, opened on first use) is missing; then the full mesh is drawn.
MeshData CoarseMesh(const MeshData& mesh, float keep = 0.35f, float error = 0.03f, bool keepPatterns = false);

// Positions and triangles only, for a pass that writes depth alone.
struct DepthMesh {
    std::vector<Vector3> positions;
    std::vector<uint32_t> indices;
    // How far the surface may be from the full mesh's, in the mesh's own units.
    float error = 0;
    size_t TriangleCount() const { return indices.size() / 3; }
    bool Empty() const { return indices.empty(); }
};

// The surface of `mesh` for a shadow map: corners at one place are one vertex whatever their
// normal, colour or picture coordinates, so the simplifier sees one closed surface, and that is
// simplified while it moves by no more than `error` of the mesh's size. Triangles keep their
// winding. With the simplifier missing, just the welded surface.
DepthMesh DepthCopy(const MeshData& mesh, float error);
// Copies for each of `errors` (ascending), welded once. A copy no coarser than the one before is
// left out and that one's error raised: each has fewer triangles than the one before.
std::vector<DepthMesh> DepthCopies(const MeshData& mesh, const std::vector<float>& errors);

}  // namespace engine
