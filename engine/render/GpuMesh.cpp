/*
 * Puts meshes into GPU buffers behind a vertex array and measures their bounds on the way.
 * Upload() makes the full mesh with normals and colours, UploadDepth() one of positions alone, and
 * both record the index type the draws pass on. Depth-only meshes can be attached to another with
 * AddCaster(), and Caster() chooses among them by the error allowed. Draw() binds the vertex array
 * itself, while DrawInstanced() relies on an earlier Bind().
 */
#include "engine/render/GpuMesh.h"

#include <algorithm>
#include <cstddef>

#include "engine/assets/DrawStreams.h"
#include "engine/render/GL.h"

namespace engine {

namespace {

// Counts from 1, so the 0 a GpuMesh starts with is not handed out. The plain increment relies on
// uploads staying on one thread.
uint64_t NextSerial() {
    static uint64_t uploads = 0;
    return ++uploads;
}

}  // namespace

std::shared_ptr<GpuMesh> GpuMesh::Upload(const MeshData& mesh) {
    std::shared_ptr<GpuMesh> g(new GpuMesh());
    g->serial_ = NextSerial();
    mesh.BoundsOf(g->min_, g->max_);
    g->center_ = (g->min_ + g->max_) * 0.5f;
    // The sphere sits on the middle of the box and reaches the farthest vertex, so it holds the
    // whole mesh but need not be the smallest that does.
    for (const auto& v : mesh.vertices) g->radius_ = std::max(g->radius_, Vector3::Distance(v.position, g->center_));
    const DrawStreams streams = PrepareDrawStreams(mesh);
    g->indexCount_ = static_cast<int>(streams.IndexCount());
    g->indexType_ = streams.indices16.empty() ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    gl::GenVertexArrays(1, &g->vao_);
    gl::BindVertexArray(g->vao_);
    gl::GenBuffers(1, &g->vbo_);
    gl::BindBuffer(GL_ARRAY_BUFFER, g->vbo_);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(streams.vertices.size() * sizeof(DrawVertex)), streams.vertices.data(),
                   GL_STATIC_DRAW);
    gl::GenBuffers(1, &g->ibo_);
    // This binding is recorded in the vertex array, so binding vao_ is enough to draw with the
    // indices.
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->ibo_);
    if (streams.indices16.empty())
        gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(streams.indices32.size() * sizeof(uint32_t)),
                       streams.indices32.data(), GL_STATIC_DRAW);
    else
        gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(streams.indices16.size() * sizeof(uint16_t)),
                       streams.indices16.data(), GL_STATIC_DRAW);
    const GLsizei stride = sizeof(DrawVertex);
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(DrawVertex, position)));
    gl::EnableVertexAttribArray(1);
    gl::VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(DrawVertex, normal)));
    gl::EnableVertexAttribArray(2);
    gl::VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(DrawVertex, color)));
    gl::BindVertexArray(0);
    return g;
}

std::shared_ptr<GpuMesh> GpuMesh::UploadDepth(const std::vector<Vector3>& positions, const std::vector<uint32_t>& indices) {
    static_assert(sizeof(Vector3) == 3 * sizeof(float), "positions go to the driver as packed floats");
    std::shared_ptr<GpuMesh> g(new GpuMesh());
    g->serial_ = NextSerial();
    g->min_ = {1e30f, 1e30f, 1e30f};
    g->max_ = {-1e30f, -1e30f, -1e30f};
    for (const Vector3& p : positions) {
        g->min_ = {std::min(g->min_.x, p.x), std::min(g->min_.y, p.y), std::min(g->min_.z, p.z)};
        g->max_ = {std::max(g->max_.x, p.x), std::max(g->max_.y, p.y), std::max(g->max_.z, p.z)};
    }
    // Without points the limits would stay inverted at 1e30 and spoil the centre.
    if (positions.empty()) g->min_ = g->max_ = {};
    g->center_ = (g->min_ + g->max_) * 0.5f;
    for (const Vector3& p : positions) g->radius_ = std::max(g->radius_, Vector3::Distance(p, g->center_));
    g->indexCount_ = static_cast<int>(indices.size());
    gl::GenVertexArrays(1, &g->vao_);
    gl::BindVertexArray(g->vao_);
    gl::GenBuffers(1, &g->vbo_);
    gl::BindBuffer(GL_ARRAY_BUFFER, g->vbo_);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(positions.size() * sizeof(Vector3)), positions.data(), GL_STATIC_DRAW);
    gl::GenBuffers(1, &g->ibo_);
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->ibo_);
    // In 16 bits while every corner has a 16-bit number, as the full meshes go.
    if (positions.size() <= UINT16_MAX) {
        // Valid indices are below positions.size(), so at most 65534 here, and the narrowing loses
        // nothing.
        const std::vector<uint16_t> narrow(indices.begin(), indices.end());
        g->indexType_ = GL_UNSIGNED_SHORT;
        gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(narrow.size() * sizeof(uint16_t)), narrow.data(), GL_STATIC_DRAW);
    } else {
        gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(), GL_STATIC_DRAW);
    }
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vector3), nullptr);
    gl::BindVertexArray(0);
    return g;
}

// Needs the context still current; handles left at 0 by an unfinished upload are skipped.
GpuMesh::~GpuMesh() {
    if (!gl::Loaded()) return;
    if (ibo_) gl::DeleteBuffers(1, &ibo_);
    if (vbo_) gl::DeleteBuffers(1, &vbo_);
    if (vao_) gl::DeleteVertexArrays(1, &vao_);
}

const GpuMesh& GpuMesh::Caster(float maxError) const {
    const GpuMesh* pick = this;
    // The errors rise along the list, so the last copy that passes is the coarsest allowed. With
    // copies at 0.1 and 0.5, a maxError of 0.3 picks the first.
    for (const CasterCopy& c : casters_)
        if (c.error <= maxError) pick = c.mesh.get();
    return *pick;
}

void GpuMesh::AddCaster(std::shared_ptr<const GpuMesh> caster, float error) {
    if (!caster) return;
    // Finds the first copy whose error is not smaller: the place to insert, and the one place
    // where an equal error can stand.
    auto at = std::lower_bound(casters_.begin(), casters_.end(), error, [](const CasterCopy& c, float e) { return c.error < e; });
    if (at != casters_.end() && at->error == error)
        at->mesh = std::move(caster);
    else
        casters_.insert(at, {std::move(caster), error});
}

void GpuMesh::Bind() const { gl::BindVertexArray(vao_); }

void GpuMesh::DrawInstanced(int count) const {
    if (indexCount_ == 0 || count <= 0) return;
    gl::DrawElementsInstanced(GL_TRIANGLES, indexCount_, indexType_, nullptr, count);
}

void GpuMesh::Draw() const {
    if (indexCount_ == 0) return;
    gl::BindVertexArray(vao_);
    gl::DrawElements(GL_TRIANGLES, indexCount_, indexType_, nullptr);
}

}  // namespace engine
