#pragma once
// System libraries that only some runs need (the window's, the network's), opened on first use so
// that a headless start does not pay for loading them and everything they pull in.
#include <initializer_list>
#include <string>

namespace engine {

// One function looked up by `name` into `slot` (a function pointer of the right type).
struct LibrarySymbol {
    const char* name;
    void** slot;
};

// Opens the library `soname` and fills every slot of `symbols`. Returns "" on success, else a
// message naming the library, `package` (the Debian package that has it) and what went wrong;
// then no slot is touched. The library stays open until the process ends.
std::string OpenSharedLibrary(const char* soname, const char* package, std::initializer_list<LibrarySymbol> symbols);

}  // namespace engine
