#pragma once
// Coarser copies of meshes for where they are drawn small: a trinket 30 pixels across shows none
// of the detail of its few hundred triangles, yet a software renderer bins and shades every one.
#include "engine/assets/MeshData.h"

namespace engine {

// A copy of `mesh` with about `keep` of its triangles, edges collapsed while the surface moves by
// no more than `error` of the mesh's size. Colour patterns keep every edge where one colour meets
// another; normal and picture borders stay where they are.
// Empty when nothing much coarser comes of it, or when the simplifier (Debian package
// libmeshoptimizer2d, opened on first use) is missing; then the full mesh is drawn.
MeshData CoarseMesh(const MeshData& mesh, float keep = 0.35f, float error = 0.03f);

}  // namespace engine
