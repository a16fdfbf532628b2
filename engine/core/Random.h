#pragma once
// The engine's seedable random source. Integers come from a half-open range [min, max), floats
// from a closed one [min, max].
#include <cstdint>

namespace engine {

class Random {
public:
    static void InitState(uint32_t seed);
    static int Range(int minInclusive, int maxExclusive);
    static float Range(float minInclusive, float maxInclusive);
    static float value();  // [0, 1]
    static uint32_t NextUInt();
};

}  // namespace engine
