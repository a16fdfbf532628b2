/*
 * Holds the longer calculations behind Math.h: reading Euler angles back from a quaternion,
 * blending two rotations and parsing hex colours.
 */
#include "engine/core/Math.h"

#include <string_view>

namespace engine {

Vector3 Quaternion::EulerAngles() const {
    // Matrix of q (rows), then solve R = Ry * Rx * Rz.
    Quaternion q = Normalized();
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    float m12 = 2 * (yz - wx);  // row 1, col 2
    // Rounding can push the value just past 1, where asin would return NaN.
    float sx = Mathf::Clamp(-m12, -1.0f, 1.0f);
    float ax = std::asin(sx);
    float ay, az;
    // These four entries all carry a factor cos x, so close to 90 degrees they shrink to rounding
    // noise and atan2 can't use them.
    if (std::fabs(sx) < 0.9999f) {
        float m02 = 2 * (xz + wy), m22 = 1 - 2 * (xx + yy);
        float m10 = 2 * (xy + wz), m11 = 1 - 2 * (xx + zz);
        ay = std::atan2(m02, m22);
        az = std::atan2(m10, m11);
    } else {
        float m01 = 2 * (xy - wz), m00 = 1 - 2 * (yy + zz);
        ay = 0;
        az = std::atan2(-m01, m00);
        if (sx < 0) az = -az;
    }
    // fmod keeps the sign, so -90 becomes 270. A tiny negative angle plus 360 can round to exactly
    // 360, which the last test turns into 0.
    auto wrap = [](float rad) {
        float d = std::fmod(rad * Mathf::Rad2Deg, 360.0f);
        if (d < 0) d += 360.0f;
        if (d >= 360.0f) d -= 360.0f;
        return d;
    };
    return {wrap(ax), wrap(ay), wrap(az)};
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
    t = Mathf::Clamp01(t);
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation; flipping b takes the shorter way round.
    if (d < 0) { b = {-b.x, -b.y, -b.z, -b.w}; d = -d; }
    // Nearly equal rotations would divide by a sine close to zero, so they are blended linearly
    // and normalised.
    if (d > 0.9995f) {
        return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}.Normalized();
    }
    float th = std::acos(d), s = std::sin(th);
    float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

Color Color::FromHex(std::string_view hex) {
    if (!hex.empty() && hex[0] == '#') hex.remove_prefix(1);
    if (hex.size() != 6 && hex.size() != 8) return white();
    auto nib = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // Alpha stays 1 when only six digits are given.
    float v[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < hex.size() / 2; ++i) {
        int hi = nib(hex[2 * i]), lo = nib(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return white();
        // "80" gives 8 * 16 + 0 = 128, about 0.502.
        v[i] = float(hi * 16 + lo) / 255.0f;
    }
    return {v[0], v[1], v[2], v[3]};
}

}  // namespace engine
