#include "engine/render/GpuMesh.h"

#include <cstddef>

#include "engine/render/GL.h"

namespace engine {

std::shared_ptr<GpuMesh> GpuMesh::Upload(const MeshData& mesh) {
    static uint64_t uploads = 0;
    std::shared_ptr<GpuMesh> g(new GpuMesh());
    g->serial_ = ++uploads;
    mesh.BoundsOf(g->min_, g->max_);
    g->center_ = (g->min_ + g->max_) * 0.5f;
    for (const auto& v : mesh.vertices) g->radius_ = std::max(g->radius_, Vector3::Distance(v.position, g->center_));
    g->indexCount_ = static_cast<int>(mesh.indices.size());
    gl::GenVertexArrays(1, &g->vao_);
    gl::BindVertexArray(g->vao_);
    gl::GenBuffers(1, &g->vbo_);
    gl::BindBuffer(GL_ARRAY_BUFFER, g->vbo_);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)), mesh.vertices.data(),
                   GL_STATIC_DRAW);
    gl::GenBuffers(1, &g->ibo_);
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->ibo_);
    gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)), mesh.indices.data(),
                   GL_STATIC_DRAW);
    const GLsizei stride = sizeof(MeshVertex);
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    gl::EnableVertexAttribArray(1);
    gl::VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    gl::EnableVertexAttribArray(2);
    gl::VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, color)));
    gl::EnableVertexAttribArray(3);
    gl::VertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    gl::BindVertexArray(0);
    return g;
}

GpuMesh::~GpuMesh() {
    if (!gl::Loaded()) return;
    if (ibo_) gl::DeleteBuffers(1, &ibo_);
    if (vbo_) gl::DeleteBuffers(1, &vbo_);
    if (vao_) gl::DeleteVertexArrays(1, &vao_);
}

void GpuMesh::Bind() const { gl::BindVertexArray(vao_); }

void GpuMesh::DrawInstanced(int count) const {
    if (indexCount_ == 0 || count <= 0) return;
    gl::DrawElementsInstanced(GL_TRIANGLES, indexCount_, GL_UNSIGNED_INT, nullptr, count);
}

void GpuMesh::Draw() const {
    if (indexCount_ == 0) return;
    gl::BindVertexArray(vao_);
    gl::DrawElements(GL_TRIANGLES, indexCount_, GL_UNSIGNED_INT, nullptr);
}

}  // namespace engine
