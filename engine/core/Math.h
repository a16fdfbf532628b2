/*
 * Supplies the value arithmetic for vectors, rotations and colours, nearly all of it inline.
 * Quaternion builds on Vector3 and Mathf: AngleAxis turns an axis and an angle into a rotation,
 * Euler multiplies three of those, and operator* applies the result to a vector. The rotation
 * formulas expect unit quaternions, and it is up to the caller to call Normalized after a long
 * chain of products. The == operators compare components exactly, so computed floats are better
 * compared with Approximately.
 */
#pragma once
// Small value types for positions, rotations and colours. Left-handed, y up, like most engines'
// editors; Euler angles in degrees, applied z, then x, then y.
#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <string_view>

namespace engine {

namespace Mathf {
inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
// The upper limit is applied last, so it wins if the limits are swapped: Clamp(5, 10, 0) gives 0.
inline float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// The tolerance is absolute up to magnitude 1 and grows with the larger value beyond that. 1000
// and 1000.005 match, since the limit there is about 0.01, while 0 and 0.005 do not, since it is
// 0.00001.
inline bool Approximately(float a, float b) { return std::fabs(a - b) <= 1e-5f * std::max(1.0f, std::max(std::fabs(a), std::fabs(b))); }
}  // namespace Mathf

struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    Vector2 operator*(float s) const { return {x * s, y * s}; }
    Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
    bool operator==(const Vector2&) const = default;
    float Magnitude() const { return std::sqrt(x * x + y * y); }
    static Vector2 Lerp(Vector2 a, Vector2 b, float t) { return a + (b - a) * t; }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3 operator-() const { return {-x, -y, -z}; }
    Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    // There is no check for zero; Normalized tests the length before it divides.
    Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    bool operator==(const Vector3&) const = default;
    float Magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    // Saves the square root when only comparing lengths: test against 25 for a distance of 5.
    float SqrMagnitude() const { return x * x + y * y + z * z; }
    // A vector too short to have a dependable direction becomes zero, so the result is not certain
    // to have length 1.
    Vector3 Normalized() const { float m = Magnitude(); return m > 1e-8f ? *this / m : Vector3{}; }
    static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Order matters, as swapping the arguments flips the sign. right() crossed with up() gives
    // forward().
    static Vector3 Cross(Vector3 a, Vector3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
    static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }
    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
};
inline Vector3 operator*(float s, Vector3 v) { return v * s; }
inline std::ostream& operator<<(std::ostream& os, Vector3 v) { return os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
inline std::ostream& operator<<(std::ostream& os, Vector2 v) { return os << "(" << v.x << ", " << v.y << ")"; }

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    static constexpr Quaternion identity() { return {0, 0, 0, 1}; }

    // The product applies b first and then this rotation, so the factors cannot be swapped freely.
    Quaternion operator*(const Quaternion& b) const {
        return {w * b.x + x * b.w + y * b.z - z * b.y,
                w * b.y + y * b.w + z * b.x - x * b.z,
                w * b.z + z * b.w + x * b.y - y * b.x,
                w * b.w - x * b.x - y * b.y - z * b.z};
    }
    Vector3 operator*(Vector3 v) const {
        // v' = q v q^-1, expanded.
        Vector3 u{x, y, z};
        // For 90 degrees about y and v = (0, 0, 1), t is about (1.414, 0, 0). Then t * w adds (1,
        // 0, 0) and the last cross product adds (0, 0, -1), which leaves (1, 0, 0): forward turns
        // to right.
        Vector3 t = Vector3::Cross(u, v) * 2.0f;
        return v + t * w + Vector3::Cross(u, t);
    }
    bool operator==(const Quaternion&) const = default;

    static Quaternion AngleAxis(float degrees, Vector3 axis) {
        Vector3 a = axis.Normalized();
        // A quaternion holds half the angle: 90 degrees gives sine and cosine of 45 degrees, both
        // about 0.7071.
        float h = degrees * Mathf::Deg2Rad * 0.5f;
        float s = std::sin(h);
        return {a.x * s, a.y * s, a.z * s, std::cos(h)};
    }
    // Rotation about z, then x, then y (the convention of the game's scenes).
    static Quaternion Euler(float xDeg, float yDeg, float zDeg) {
        // The rightmost factor acts first, which is why z stands last here.
        return AngleAxis(yDeg, {0, 1, 0}) * AngleAxis(xDeg, {1, 0, 0}) * AngleAxis(zDeg, {0, 0, 1});
    }
    static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }
    // Flipping the vector part inverts a unit quaternion only; for other lengths the result would
    // also need dividing by the squared length.
    Quaternion Inverse() const { return {-x, -y, -z, w}; }
    Quaternion Normalized() const {
        float m = std::sqrt(x * x + y * y + z * z + w * w);
        // A zero quaternion has no direction to keep, so it falls back to no rotation.
        return m > 0 ? Quaternion{x / m, y / m, z / m, w / m} : identity();
    }
    // Angles in degrees in [0, 360), inverse of Euler().
    Vector3 EulerAngles() const;
    static float Angle(const Quaternion& a, const Quaternion& b) {
        // q and -q describe the same rotation, so the sign is dropped and the result stays within
        // 0 to 180 degrees.
        float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
        // Rounding can push d slightly above 1, where acos would return NaN. For identity against
        // a 90 degree turn, d is about 0.7071, acos gives 45 degrees and doubling restores 90.
        return 2.0f * std::acos(std::min(d, 1.0f)) * Mathf::Rad2Deg;
    }
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    bool operator==(const Color&) const = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static Color Lerp(Color a, Color b, float t) {
        // Alpha is blended separately and does not weight the other channels: halfway from white()
        // to clear() is (0.5, 0.5, 0.5, 0.5), a grey and not a faded white.
        return {Mathf::Lerp(a.r, b.r, t), Mathf::Lerp(a.g, b.g, t), Mathf::Lerp(a.b, b.b, t), Mathf::Lerp(a.a, b.a, t)};
    }
    // "#rrggbb" or "#rrggbbaa"; white when the text is not a colour.
    static Color FromHex(const std::string_view hex);
};

}  // namespace engine
