#include "engine/render/Shader.h"

#include <vector>

#include "engine/core/Log.h"
#include "engine/render/GL.h"

namespace engine {

namespace {
unsigned Compile(GLenum type, const char* src, const std::string& name) {
    const unsigned s = gl::CreateShader(type);
    gl::ShaderSource(s, 1, &src, nullptr);
    gl::CompileShader(s);
    GLint ok = 0;
    gl::GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        gl::GetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> log(static_cast<size_t>(std::max(len, 1)));
        gl::GetShaderInfoLog(s, len, nullptr, log.data());
        Log::Error("[Renderer] shader " + name + " does not compile: " + log.data());
        gl::DeleteShader(s);
        return 0;
    }
    return s;
}
}  // namespace

std::unique_ptr<Shader> Shader::Build(const std::string& name, const char* vertex, const char* fragment) {
    const unsigned vs = Compile(GL_VERTEX_SHADER, vertex, name);
    const unsigned fs = vs ? Compile(GL_FRAGMENT_SHADER, fragment, name) : 0;
    if (!vs || !fs) {
        if (vs) gl::DeleteShader(vs);
        return nullptr;
    }
    std::unique_ptr<Shader> sh(new Shader());
    sh->program_ = gl::CreateProgram();
    gl::AttachShader(sh->program_, vs);
    gl::AttachShader(sh->program_, fs);
    gl::BindAttribLocation(sh->program_, 0, "aPosition");
    gl::BindAttribLocation(sh->program_, 1, "aNormal");
    gl::BindAttribLocation(sh->program_, 2, "aColor");
    gl::BindAttribLocation(sh->program_, 3, "aUV");
    // Per-instance arrays of the 3D shaders: a mat4 takes four slots, a mat3 three.
    gl::BindAttribLocation(sh->program_, Shader::INSTANCE_MODEL, "iModel");
    gl::BindAttribLocation(sh->program_, Shader::INSTANCE_NORMAL, "iNormal");
    gl::BindAttribLocation(sh->program_, Shader::INSTANCE_TINT, "iTint");
    gl::LinkProgram(sh->program_);
    gl::DeleteShader(vs);
    gl::DeleteShader(fs);
    GLint ok = 0;
    gl::GetProgramiv(sh->program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        gl::GetProgramiv(sh->program_, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> log(static_cast<size_t>(std::max(len, 1)));
        gl::GetProgramInfoLog(sh->program_, len, nullptr, log.data());
        Log::Error("[Renderer] shader " + name + " does not link: " + log.data());
        return nullptr;
    }
    return sh;
}

Shader::~Shader() {
    if (program_ && gl::Loaded()) gl::DeleteProgram(program_);
}

void Shader::Use() const { gl::UseProgram(program_); }

int Shader::Location(const char* name) {
    auto it = locations_.find(name);
    if (it != locations_.end()) return it->second;
    const int loc = gl::GetUniformLocation(program_, name);
    locations_.emplace(name, loc);
    return loc;
}

void Shader::Set(const char* name, int v) { gl::Uniform1i(Location(name), v); }
void Shader::Set(const char* name, float v) { gl::Uniform1f(Location(name), v); }
void Shader::Set(const char* name, Vector2 v) { gl::Uniform2f(Location(name), v.x, v.y); }
void Shader::Set(const char* name, Vector3 v) { gl::Uniform3f(Location(name), v.x, v.y, v.z); }
void Shader::Set(const char* name, Color c) { gl::Uniform4f(Location(name), c.r, c.g, c.b, c.a); }
void Shader::Set(const char* name, const Matrix4& m) { gl::UniformMatrix4fv(Location(name), 1, GL_FALSE, m.m); }

}  // namespace engine
