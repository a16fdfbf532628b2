/*
 * Turns a pair of GLSL sources into a linked program, from a binary kept earlier where the driver
 * takes it, otherwise by compiling. Build derives a key from the driver and the sources, tries the
 * bytes kept under it, and falls back to compiling, binding slots, linking and storing the result.
 * The Shader then owns the program object. Its Set methods write to whichever program is current,
 * so Use has to come first; they share one cache of uniform locations.
 */
#include "engine/render/Shader.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/GL.h"

namespace engine {

namespace {
// Returns the shader object, which the caller must delete, or 0 after logging the driver's
// message.
unsigned Compile(GLenum type, const char* src, const std::string& name) {
    const unsigned s = gl::CreateShader(type);
    gl::ShaderSource(s, 1, &src, nullptr);
    gl::CompileShader(s);
    GLint ok = 0;
    gl::GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        gl::GetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // At least one zeroed char, so a driver reporting length 0 still gives a terminated, empty
        // message.
        std::vector<char> log(static_cast<size_t>(std::max(len, 1)));
        gl::GetShaderInfoLog(s, len, nullptr, log.data());
        Log::Error("[Renderer] shader " + name + " does not compile: " + log.data());
        gl::DeleteShader(s);
        return 0;
    }
    return s;
}

// A linked program depends on the driver, its version and the sources (and the attribute slots
// bound in Build, which change only with this file).
uint64_t ProgramKey(const char* vertex, const char* fragment) {
    PictureKey key;
    // The attribute slots are not part of the sources' text, so this label has to change whenever
    // the bindings in Build do; otherwise binaries linked with the old slots would still match.
    key.Add("linked program, attributes of 2027-01");
    for (const GLenum what : {GL_VENDOR, GL_RENDERER, GL_VERSION, GL_SHADING_LANGUAGE_VERSION}) {
        const auto* text = gl::GetString(what);
        // GetString may return null, which counts as empty text here. The newline keeps
        // neighbouring strings apart: "ab", "c" and "a", "bc" would otherwise add the same
        // characters.
        key.Add("\n").Add(text ? reinterpret_cast<const char*>(text) : "");
    }
    key.Add("\n").Add(vertex).Add("\n").Add(fragment);
    return key.Value();
}

bool DriverKeepsBinaries() {
    // The entry points are tested as pointers before anything uses them. A driver may have all
    // three and still offer no binary format, hence the count below.
    if (!gl::GetProgramBinary || !gl::ProgramBinary || !gl::ProgramParameteri) return false;
    GLint formats = 0;
    gl::GetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    return formats > 0;
}

// A kept program: the binary's format, then the binary.
unsigned LoadBinary(const std::string& bytes) {
    uint32_t format = 0;
    // Needs the four format bytes and at least one byte of binary after them; anything shorter
    // counts as no kept program.
    if (bytes.size() <= sizeof format) return 0;
    std::memcpy(&format, bytes.data(), sizeof format);
    const unsigned program = gl::CreateProgram();
    gl::ProgramBinary(program, format, bytes.data() + sizeof format, static_cast<GLsizei>(bytes.size() - sizeof format));
    GLint ok = 0;
    gl::GetProgramiv(program, GL_LINK_STATUS, &ok);
    // A binary of another driver build is refused, with an error the rest of the frame must not see.
    while (gl::GetError() != GL_NO_ERROR) {
    }
    if (ok) return program;
    gl::DeleteProgram(program);
    return 0;
}

// Writes the layout LoadBinary reads. Every early return just leaves nothing kept, so the next
// start compiles again.
void StoreBinary(unsigned program, uint64_t key, const PictureCache& programs) {
    GLint length = 0;
    gl::GetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0) return;
    std::string bytes(sizeof(uint32_t) + static_cast<size_t>(length), '\0');
    GLenum format = 0;
    GLsizei written = 0;
    gl::GetProgramBinary(program, length, &written, &format, bytes.data() + sizeof(uint32_t));
    if (written <= 0) return;
    const uint32_t stored = format;
    std::memcpy(bytes.data(), &stored, sizeof stored);
    // The driver may write less than it announced: with a length of 1000 and 900 written, the 1004
    // bytes shrink to 904, so no padding is handed back to ProgramBinary later.
    bytes.resize(sizeof(uint32_t) + static_cast<size_t>(written));
    programs.StoreBytes(key, bytes);
}
}  // namespace

std::unique_ptr<Shader> Shader::Build(const std::string& name, const char* vertex, const char* fragment, const PictureCache* programs) {
    // Mesa builds its GLSL compiler's built-in functions (several MB, kept for the context's
    // life) at the first compile; a start that takes every program back never does.
    const bool keep = programs && !programs->Folder().empty() && DriverKeepsBinaries();
    const uint64_t key = keep ? ProgramKey(vertex, fragment) : 0;
    if (keep) {
        if (auto bytes = programs->LoadBytes(key)) {
            // A refused binary falls through to compiling, and the fresh program is then stored
            // under the same key.
            if (const unsigned program = LoadBinary(*bytes)) {
                std::unique_ptr<Shader> sh(new Shader());
                sh->program_ = program;
                sh->fromCache_ = true;
                return sh;
            }
        }
    }
    const unsigned vs = Compile(GL_VERTEX_SHADER, vertex, name);
    // After a failed vertex shader the fragment shader is not compiled, so one failure is logged
    // at a time and only vs can need deleting below.
    const unsigned fs = vs ? Compile(GL_FRAGMENT_SHADER, fragment, name) : 0;
    if (!vs || !fs) {
        if (vs) gl::DeleteShader(vs);
        return nullptr;
    }
    std::unique_ptr<Shader> sh(new Shader());
    sh->program_ = gl::CreateProgram();
    gl::AttachShader(sh->program_, vs);
    gl::AttachShader(sh->program_, fs);
    // Slots take effect at link time, so all bindings stand before LinkProgram.
    gl::BindAttribLocation(sh->program_, 0, "aPosition");
    gl::BindAttribLocation(sh->program_, 1, "aNormal");
    gl::BindAttribLocation(sh->program_, 2, "aColor");
    gl::BindAttribLocation(sh->program_, 3, "aUV");
    // Per-instance arrays of the 3D shaders: a mat4 takes four slots, a mat3 three.
    gl::BindAttribLocation(sh->program_, Shader::INSTANCE_MODEL, "iModel");
    // iModel fills slots 4 to 7, so iNormal starts at 8 and fills 8 to 10, which leaves 11 for
    // iTint.
    gl::BindAttribLocation(sh->program_, Shader::INSTANCE_NORMAL, "iNormal");
    gl::BindAttribLocation(sh->program_, Shader::INSTANCE_TINT, "iTint");
    // Has to be set before linking for the driver to keep the binary retrievable.
    if (keep) gl::ProgramParameteri(sh->program_, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    gl::LinkProgram(sh->program_);
    // Attached shaders are only marked for deletion here and go with the program.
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
        // The program goes with sh, whose destructor deletes it.
        return nullptr;
    }
    if (keep) StoreBinary(sh->program_, key, *programs);
    return sh;
}

Shader::~Shader() {
    // Without loaded GL functions there is nothing to call, so the delete is skipped.
    if (program_ && gl::Loaded()) gl::DeleteProgram(program_);
}

void Shader::Use() const { gl::UseProgram(program_); }

// Looks a name up in the driver once. A name the program does not use gives -1, which is cached
// too, and GL silently ignores a Set to it.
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
// GL_FALSE means no transposing, so m.m must be in column-major order.
void Shader::Set(const char* name, const Matrix4& m) { gl::UniformMatrix4fv(Location(name), 1, GL_FALSE, m.m); }

}  // namespace engine
