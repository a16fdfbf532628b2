#pragma once
// Column-major 4x4 matrix for the renderer. The camera convention matches Camera: view space
// looks along +z with y up (left-handed), depth runs from the near to the far plane.
#include <cmath>

#include "engine/core/Math.h"

namespace engine {

struct Matrix4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& At(int row, int col) { return m[col * 4 + row]; }
    float At(int row, int col) const { return m[col * 4 + row]; }

    static Matrix4 Identity() { return {}; }

    Matrix4 operator*(const Matrix4& b) const {
        Matrix4 r;
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row) {
                float s = 0;
                for (int k = 0; k < 4; ++k) s += At(row, k) * b.At(k, c);
                r.At(row, c) = s;
            }
        return r;
    }

    Vector3 MultiplyPoint(Vector3 p) const {
        const float x = At(0, 0) * p.x + At(0, 1) * p.y + At(0, 2) * p.z + At(0, 3);
        const float y = At(1, 0) * p.x + At(1, 1) * p.y + At(1, 2) * p.z + At(1, 3);
        const float z = At(2, 0) * p.x + At(2, 1) * p.y + At(2, 2) * p.z + At(2, 3);
        const float w = At(3, 0) * p.x + At(3, 1) * p.y + At(3, 2) * p.z + At(3, 3);
        return w != 0 && w != 1 ? Vector3{x / w, y / w, z / w} : Vector3{x, y, z};
    }
    Vector3 MultiplyVector(Vector3 v) const {
        return {At(0, 0) * v.x + At(0, 1) * v.y + At(0, 2) * v.z, At(1, 0) * v.x + At(1, 1) * v.y + At(1, 2) * v.z,
                At(2, 0) * v.x + At(2, 1) * v.y + At(2, 2) * v.z};
    }

    // Scale, then rotate, then translate.
    static Matrix4 TRS(Vector3 t, Quaternion q, Vector3 s) {
        const Vector3 x = q * Vector3{1, 0, 0}, y = q * Vector3{0, 1, 0}, z = q * Vector3{0, 0, 1};
        Matrix4 r;
        r.At(0, 0) = x.x * s.x; r.At(1, 0) = x.y * s.x; r.At(2, 0) = x.z * s.x;
        r.At(0, 1) = y.x * s.y; r.At(1, 1) = y.y * s.y; r.At(2, 1) = y.z * s.y;
        r.At(0, 2) = z.x * s.z; r.At(1, 2) = z.y * s.z; r.At(2, 2) = z.z * s.z;
        r.At(0, 3) = t.x; r.At(1, 3) = t.y; r.At(2, 3) = t.z;
        return r;
    }
    // World to view space of a camera at `position` turned by `rotation` (no scale).
    static Matrix4 View(Vector3 position, Quaternion rotation) {
        const Quaternion inv = rotation.Inverse();
        Matrix4 r = TRS({}, inv, Vector3::one());
        const Vector3 t = inv * (-position);
        r.At(0, 3) = t.x; r.At(1, 3) = t.y; r.At(2, 3) = t.z;
        return r;
    }
    static Matrix4 Perspective(float fovYDeg, float aspect, float nearZ, float farZ) {
        const float f = 1.0f / std::tan(fovYDeg * 0.5f * Mathf::Deg2Rad);
        Matrix4 r;
        r.At(0, 0) = f / aspect;
        r.At(1, 1) = f;
        r.At(2, 2) = (farZ + nearZ) / (farZ - nearZ);
        r.At(2, 3) = -2.0f * farZ * nearZ / (farZ - nearZ);
        r.At(3, 2) = 1;
        r.At(3, 3) = 0;
        return r;
    }
    // halfHeight: half the vertical extent in world units.
    static Matrix4 Orthographic(float halfHeight, float aspect, float nearZ, float farZ) {
        Matrix4 r;
        r.At(0, 0) = 1.0f / (halfHeight * aspect);
        r.At(1, 1) = 1.0f / halfHeight;
        r.At(2, 2) = 2.0f / (farZ - nearZ);
        r.At(2, 3) = -(farZ + nearZ) / (farZ - nearZ);
        return r;
    }
    // The rotation that turns +z towards `forward` with `up` kept as near up as it can be.
    static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up()) {
        const Vector3 f = forward.Normalized();
        Vector3 r = Vector3::Cross(up, f).Normalized();
        if (r.SqrMagnitude() < 1e-8f) r = Vector3::Cross(Vector3{1, 0, 0}, f).Normalized();
        const Vector3 u = Vector3::Cross(f, r);
        // Rotation matrix columns r, u, f to a quaternion.
        const float m00 = r.x, m11 = u.y, m22 = f.z, tr = m00 + m11 + m22;
        Quaternion q;
        if (tr > 0) {
            const float s = std::sqrt(tr + 1.0f) * 2;
            q = {(u.z - f.y) / s, (f.x - r.z) / s, (r.y - u.x) / s, 0.25f * s};
        } else if (m00 > m11 && m00 > m22) {
            const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
            q = {0.25f * s, (u.x + r.y) / s, (f.x + r.z) / s, (u.z - f.y) / s};
        } else if (m11 > m22) {
            const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
            q = {(u.x + r.y) / s, 0.25f * s, (f.y + u.z) / s, (f.x - r.z) / s};
        } else {
            const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
            q = {(f.x + r.z) / s, (f.y + u.z) / s, 0.25f * s, (r.y - u.x) / s};
        }
        return q.Normalized();
    }
};

}  // namespace engine
