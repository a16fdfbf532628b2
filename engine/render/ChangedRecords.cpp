/*
 * Compares two lists of fixed-size float records and does two pieces of matrix geometry.
 * ChangedRecords trims the head and tail the lists share, then sorts and merges the rest,
 * answering with indices and leaving the records untouched. AffineInverse and ProjectedArea stand
 * apart from it, and nothing is kept between calls.
 */
#include "engine/render/ChangedRecords.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

void ChangedRecords(const RecordList& a, const RecordList& b, size_t size, std::vector<size_t>& onlyA, std::vector<size_t>& onlyB) {
    onlyA.clear();
    onlyB.clear();
    const size_t bytes = size * sizeof(float);
    auto at = [&](const RecordList& l, size_t i) { return l.records + i * size; };
    // Most frames change a few records in place, or take one out or put one in: what the two
    // lists share at their ends needs no sorting.
    size_t head = 0;
    while (head < a.count && head < b.count && std::memcmp(at(a, head), at(b, head), bytes) == 0) ++head;
    size_t tail = 0;
    // Stopping at count - head keeps a record from being matched twice: with a = X X and b = X,
    // the head takes one X, b has none left for the tail, and onlyA gets index 1.
    while (tail < a.count - head && tail < b.count - head && std::memcmp(at(a, a.count - 1 - tail), at(b, b.count - 1 - tail), bytes) == 0)
        ++tail;
    for (size_t i = head; i < a.count - tail; ++i) onlyA.push_back(i);
    for (size_t i = head; i < b.count - tail; ++i) onlyB.push_back(i);
    if (onlyA.empty() || onlyB.empty()) return;
    // The rest sorted and merged: a record in both is dropped from both.
    auto sortBy = [&](const RecordList& l, std::vector<size_t>& v) {
        // Byte order means nothing numerically, but both lists must be sorted by the same one for
        // the merge to line up.
        std::sort(v.begin(), v.end(), [&](size_t x, size_t y) { return std::memcmp(at(l, x), at(l, y), bytes) < 0; });
    };
    sortBy(a, onlyA);
    sortBy(b, onlyB);
    size_t i = 0, j = 0, keptA = 0, keptB = 0;
    while (i < onlyA.size() && j < onlyB.size()) {
        const int c = std::memcmp(at(a, onlyA[i]), at(b, onlyB[j]), bytes);
        // Equal records cancel one for one: three copies in a against two in b leave one in onlyA.
        // The kept counts never pass i and j, so compacting in place overwrites only indices
        // already read.
        if (c == 0) {
            ++i;
            ++j;
        } else if (c < 0) {
            onlyA[keptA++] = onlyA[i++];
        } else {
            onlyB[keptB++] = onlyB[j++];
        }
    }
    while (i < onlyA.size()) onlyA[keptA++] = onlyA[i++];
    while (j < onlyB.size()) onlyB[keptB++] = onlyB[j++];
    onlyA.resize(keptA);
    onlyB.resize(keptB);
}

Matrix4 AffineInverse(const Matrix4& m) {
    const float a = m.At(0, 0), b = m.At(0, 1), c = m.At(0, 2);
    const float d = m.At(1, 0), e = m.At(1, 1), f = m.At(1, 2);
    const float g = m.At(2, 0), h = m.At(2, 1), k = m.At(2, 2);
    const float A = e * k - f * h, B = f * g - d * k, C = d * h - e * g;
    float det = a * A + b * B + c * C;
    if (std::fabs(det) < 1e-30f) det = 1e-30f;
    Matrix4 r;
    r.At(0, 0) = A / det;
    r.At(0, 1) = (c * h - b * k) / det;
    r.At(0, 2) = (b * f - c * e) / det;
    r.At(1, 0) = B / det;
    r.At(1, 1) = (a * k - c * g) / det;
    r.At(1, 2) = (c * d - a * f) / det;
    r.At(2, 0) = C / det;
    r.At(2, 1) = (b * g - a * h) / det;
    r.At(2, 2) = (a * e - b * d) / det;
    const float tx = m.At(0, 3), ty = m.At(1, 3), tz = m.At(2, 3);
    // Undoing Mp + t takes minus the inverse of M times t, so the 3x3 part must be filled in
    // first: scale 2 with a move of 6 gives 0.5 and -3.
    for (int row = 0; row < 3; ++row) r.At(row, 3) = -(r.At(row, 0) * tx + r.At(row, 1) * ty + r.At(row, 2) * tz);
    r.At(3, 0) = r.At(3, 1) = r.At(3, 2) = 0;
    r.At(3, 3) = 1;
    return r;
}

Extent ProjectedArea(const Matrix4& viewProj, const Vector3* points, size_t count, int width, int height) {
    Extent e;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (size_t i = 0; i < count; ++i) {
        const Vector3 p = points[i];
        const float x = viewProj.At(0, 0) * p.x + viewProj.At(0, 1) * p.y + viewProj.At(0, 2) * p.z + viewProj.At(0, 3);
        const float y = viewProj.At(1, 0) * p.x + viewProj.At(1, 1) * p.y + viewProj.At(1, 2) * p.z + viewProj.At(1, 3);
        const float cw = viewProj.At(3, 0) * p.x + viewProj.At(3, 1) * p.y + viewProj.At(3, 2) * p.z + viewProj.At(3, 3);
        // Written as a negation so that a NaN also ends up with the whole target.
        if (!(cw > 1e-6f)) {
            e.Add(0, 0, w, h);
            return e;
        }
        x0 = std::min(x0, x / cw);
        x1 = std::max(x1, x / cw);
        y0 = std::min(y0, y / cw);
        y1 = std::max(y1, y / cw);
    }
    // Maps -1..1 to 0..w and cuts to the target: with w = 200, x from -0.5 to 2 gives 50 to 200.
    // Points wholly off one side, or none at all, leave the ends reversed, which Add ignores, so
    // the extent stays empty.
    e.Add(std::max(0.0f, (x0 * 0.5f + 0.5f) * w), std::max(0.0f, (y0 * 0.5f + 0.5f) * h), std::min(w, (x1 * 0.5f + 0.5f) * w),
          std::min(h, (y1 * 0.5f + 0.5f) * h));
    return e;
}

}  // namespace engine
