/*
 * Draws integers and floats from one process-wide xorshift state, so the same seed followed by the
 * same calls replays the same values, and an extra call shifts all later ones.
 */
#include "engine/core/Random.h"

namespace engine {
namespace {
// xorshift128, seeded through a linear congruential step as engines commonly do.
struct State {
    uint32_t s[4] = {123456789u, 362436069u, 521288629u, 88675123u};
};
State& S() {
    static State st;
    return st;
}
}  // namespace

void Random::InitState(uint32_t seed) {
    auto& st = S().s;
    st[0] = seed;
    st[1] = st[0] * 1812433253u + 1u;
    st[2] = st[1] * 1812433253u + 1u;
    st[3] = st[2] * 1812433253u + 1u;
    // An all-zero state would make xorshift return zero forever.
    if ((st[0] | st[1] | st[2] | st[3]) == 0) st[3] = 1;
}

uint32_t Random::NextUInt() {
    auto& st = S().s;
    uint32_t t = st[0] ^ (st[0] << 11);
    st[0] = st[1];
    st[1] = st[2];
    st[2] = st[3];
    st[3] = st[3] ^ (st[3] >> 19) ^ t ^ (t >> 8);
    return st[3];
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Subtracted in 64 bits because the distance can exceed an int; Range(-2, 3) gives span 5 and
    // results -2 to 2.
    uint32_t span = uint32_t(int64_t(maxExclusive) - minInclusive);
    return int(int64_t(minInclusive) + NextUInt() % span);
}

// 23 bits fit a float exactly, so both 0 and 1 can come out.
float Random::value() { return float(NextUInt() & 0x7FFFFFu) / float(0x7FFFFFu); }

float Random::Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * value();
}

}  // namespace engine
