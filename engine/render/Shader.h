#pragma once
// A linked GLSL program with cached uniform locations.
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/Math.h"
#include "engine/render/Matrix4.h"

namespace engine {

class Shader {
public:
    // Attribute slots the instanced 3D shaders read their per-instance data from.
    static constexpr unsigned INSTANCE_MODEL = 4, INSTANCE_NORMAL = 8, INSTANCE_TINT = 11;

    // Null (with the compiler's message logged) when the sources do not compile or link.
    static std::unique_ptr<Shader> Build(const std::string& name, const char* vertex, const char* fragment);
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    void Use() const;
    void Set(const char* name, int v);
    void Set(const char* name, float v);
    void Set(const char* name, Vector2 v);
    void Set(const char* name, Vector3 v);
    void Set(const char* name, Color c);
    void Set(const char* name, const Matrix4& m);

private:
    Shader() = default;
    int Location(const char* name);
    unsigned program_ = 0;
    std::unordered_map<std::string, int> locations_;
};

}  // namespace engine
