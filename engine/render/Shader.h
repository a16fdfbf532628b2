#pragma once
// A linked GLSL program with cached uniform locations.
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/assets/PictureCache.h"
#include "engine/core/Math.h"
#include "engine/render/Matrix4.h"

namespace engine {

class Shader {
public:
    // Attribute slots the instanced 3D shaders read their per-instance data from.
    static constexpr unsigned INSTANCE_MODEL = 4, INSTANCE_NORMAL = 8, INSTANCE_TINT = 11;

    // Null (with the compiler's message logged) when the sources do not compile or link. With
    // `programs`, a linked program is kept there and taken back from there while the driver
    // accepts it, so a start compiles no GLSL at all.
    static std::unique_ptr<Shader> Build(const std::string& name, const char* vertex, const char* fragment,
                                         const PictureCache* programs = nullptr);
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    // Taken from the kept programs rather than compiled.
    bool FromCache() const { return fromCache_; }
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
    bool fromCache_ = false;
    std::unordered_map<std::string, int> locations_;
};

}  // namespace engine
