#pragma once
// What changed between two frames' lists of draws, each draw a record of floats with the
// rectangle it may touch: the records found in one list and not in the other, order aside.
#include <cstddef>
#include <vector>

#include "engine/render/Matrix4.h"

namespace engine {

// A rectangle grown to take in others; empty until the first.
struct Extent {
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    void Add(float ax0, float ay0, float ax1, float ay1) {
        if (ax1 <= ax0 || ay1 <= ay0) return;
        x0 = ax0 < x0 ? ax0 : x0;
        y0 = ay0 < y0 ? ay0 : y0;
        x1 = ax1 > x1 ? ax1 : x1;
        y1 = ay1 > y1 ? ay1 : y1;
    }
};

// `count` records of `size` floats each.
struct RecordList {
    const float* records = nullptr;
    size_t count = 0;
};

// The records of `a` that `b` does not hold as often (their indices into `onlyA`), and the other
// way round, compared bit for bit. Both outputs are cleared first.
void ChangedRecords(const RecordList& a, const RecordList& b, size_t size, std::vector<size_t>& onlyA, std::vector<size_t>& onlyB);

// The inverse of a matrix whose last row is 0 0 0 1 (rotation, scale, shear and move).
Matrix4 AffineInverse(const Matrix4& m);

// The pixels of a width x height target that `count` world points span, as seen through
// `viewProj`; the whole target when one is behind the eye.
Extent ProjectedArea(const Matrix4& viewProj, const Vector3* points, size_t count, int width, int height);

}  // namespace engine
