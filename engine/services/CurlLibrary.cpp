#include "engine/services/CurlLibrary.h"

#include "engine/core/SharedLibrary.h"

namespace engine::curl {

#define TRINKET_CURL_DEFINE(name) decltype(&::curl_##name) name = nullptr;
TRINKET_CURL_FUNCTIONS(TRINKET_CURL_DEFINE)
#undef TRINKET_CURL_DEFINE

const std::string& Load() {
    static const std::string error = []() -> std::string {
#define TRINKET_CURL_SYMBOL(name) LibrarySymbol{"curl_" #name, reinterpret_cast<void**>(&name)},
        std::string why = OpenSharedLibrary("libcurl.so.4", "libcurl4", {TRINKET_CURL_FUNCTIONS(TRINKET_CURL_SYMBOL)});
#undef TRINKET_CURL_SYMBOL
        if (!why.empty()) return why;
        // Not thread-safe in libcurl itself, hence here, once. Never undone: transfers on other
        // threads may run until the process ends.
        if (global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return "libcurl could not start";
        return {};
    }();
    return error;
}

}  // namespace engine::curl
