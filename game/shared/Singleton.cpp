/*
 * Turns a type_info into a readable dotted name.
 */
#include "game/shared/Singleton.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace VornBase {

std::string FullTypeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so free must release it.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    // When demangling fails, the raw name is used.
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    for (size_t p = name.find("::"); p != std::string::npos; p = name.find("::", p)) name.replace(p, 2, ".");
    return name;
}

}  // namespace VornBase
