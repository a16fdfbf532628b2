#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace engine {

// Hash and equality of a plain struct of floats by its bits, for welding vertices: 0 and -0 may
// shade differently, so nothing looser will do.
template <typename T>
struct BitwiseHash {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % sizeof(uint32_t) == 0, "hashed as 32-bit words");
    size_t operator()(const T& v) const {
        uint32_t w[sizeof(T) / sizeof(uint32_t)];
        std::memcpy(w, &v, sizeof w);
        size_t h = 0;
        for (uint32_t x : w) h = h * 0x9e3779b97f4a7c15ull + x;
        return h;
    }
};

template <typename T>
struct BitwiseSame {
    bool operator()(const T& a, const T& b) const { return std::memcmp(&a, &b, sizeof(T)) == 0; }
};

}  // namespace engine
