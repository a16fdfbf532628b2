/*
 * Loads a system library at run time and hands its functions to the caller through pointers,
 * returning any failure as text.
 */
#include "engine/core/SharedLibrary.h"

#include <dlfcn.h>

#include <vector>

namespace engine {

std::string OpenSharedLibrary(const char* soname, const char* package, std::initializer_list<LibrarySymbol> symbols) {
    const std::string what = std::string(soname) + " (Debian package " + package + ")";
    void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        return "cannot load " + what + ": " + (why ? why : "not found");
    }
    // Addresses gather here and reach the slots only after the last lookup succeeds, so a failure
    // halfway leaves every slot as it was.
    std::vector<void*> found;
    found.reserve(symbols.size());
    for (const LibrarySymbol& s : symbols) {
        ::dlerror();
        void* p = ::dlsym(handle, s.name);
        if (!p) {
            // A library too old for us: it stays loaded, unused.
            return what + " has no " + s.name + "; it is too old for this game";
        }
        found.push_back(p);
    }
    size_t i = 0;
    for (const LibrarySymbol& s : symbols) *s.slot = found[i++];
    return {};
}

}  // namespace engine
