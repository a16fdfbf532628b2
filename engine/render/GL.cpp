/*
 * Stores the gl:: function pointers and fills them from the loader it is given. Whether the
 * required set was complete is remembered, so destructors can ask Loaded() before they delete
 * anything.
 */
#include "engine/render/GL.h"

#include <string>

#include "engine/core/Log.h"

namespace engine::gl {

#define TRINKET_GL_DEFINE(type, name) type name = nullptr;
TRINKET_GL_FUNCTIONS(TRINKET_GL_DEFINE)
TRINKET_GL_OPTIONAL_FUNCTIONS(TRINKET_GL_DEFINE)
#undef TRINKET_GL_DEFINE

namespace {
bool loaded = false;
}

bool Load(Loader loader) {
    if (!loader) return false;
    // Turns false at the first missing required function, which also keeps the log to that one
    // name; the rest are still looked up.
    bool ok = true;
#define TRINKET_GL_LOAD(type, name)                                              \
    name = reinterpret_cast<type>(loader("gl" #name));                            \
    if (!name && ok) {                                                            \
        Log::Error(std::string("[Renderer] the OpenGL driver lacks gl") + #name); \
        ok = false;                                                               \
    }
    TRINKET_GL_FUNCTIONS(TRINKET_GL_LOAD)
#undef TRINKET_GL_LOAD
#define TRINKET_GL_LOAD_OPTIONAL(type, name) name = reinterpret_cast<type>(loader("gl" #name));
    TRINKET_GL_OPTIONAL_FUNCTIONS(TRINKET_GL_LOAD_OPTIONAL)
#undef TRINKET_GL_LOAD_OPTIONAL
    loaded = ok;
    return ok;
}

bool Loaded() { return loaded; }

}  // namespace engine::gl
