#include "engine/physics/ConvexDistance.h"

#include <BulletCollision/CollisionShapes/btSphereShape.h>

#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

// ---------------------------------------------------------------------------------------------

FastHull::FastHull() { setUserIndex(TAG); }

void FastHull::Optimize() {
    optimizeConvexHull();
    Refresh();
}

void FastHull::setLocalScaling(const btVector3& scaling) {
    btConvexHullShape::setLocalScaling(scaling);
    Refresh();
}

void FastHull::Refresh() {
    count_ = 0;
    xs_.clear();
    ys_.clear();
    zs_.clear();
    // Bullet scales the direction rather than the corners; the two round differently, so a scaled
    // hull keeps Bullet's search.
    if (getLocalScaling() != btVector3(1, 1, 1) || getNumPoints() == 0) return;
    const btVector3* p = getUnscaledPoints();
    const int n = getNumPoints();
    const int padded = (n + 3) & ~3;
    for (int i = 0; i < padded; ++i) {
        const btVector3& c = p[i < n ? i : 0];
        xs_.push_back(float(c.x()));
        ys_.push_back(float(c.y()));
        zs_.push_back(float(c.z()));
    }
    count_ = n;
}

int FastHull::SupportIndex(const btVector3& d) const {
    const float dx = float(d.x()), dy = float(d.y()), dz = float(d.z());
    const size_t n = xs_.size();
#if defined(__SSE2__)
    const __m128 vx = _mm_set1_ps(dx), vy = _mm_set1_ps(dy), vz = _mm_set1_ps(dz);
    __m128 best = _mm_set1_ps(-std::numeric_limits<float>::infinity());
    __m128i bestAt = _mm_setzero_si128();
    __m128i at = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i four = _mm_set1_epi32(4);
    for (size_t i = 0; i < n; i += 4) {
        // Summed in the order Bullet sums a dot product, so ties and near-ties fall the same way.
        const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(&xs_[i]), vx), _mm_mul_ps(_mm_loadu_ps(&ys_[i]), vy)),
                                      _mm_mul_ps(_mm_loadu_ps(&zs_[i]), vz));
        const __m128i more = _mm_castps_si128(_mm_cmpgt_ps(dot, best));
        best = _mm_max_ps(dot, best);
        bestAt = _mm_or_si128(_mm_and_si128(more, at), _mm_andnot_si128(more, bestAt));
        at = _mm_add_epi32(at, four);
    }
    // The largest of the four lanes, then the lowest corner number among lanes that hold it,
    // without branches (which corner wins is as good as random to a branch predictor).
    __m128 top = _mm_max_ps(best, _mm_shuffle_ps(best, best, _MM_SHUFFLE(2, 3, 0, 1)));
    top = _mm_max_ps(top, _mm_shuffle_ps(top, top, _MM_SHUFFLE(1, 0, 3, 2)));
    const __m128i holds = _mm_castps_si128(_mm_cmpeq_ps(best, top));
    __m128i k = _mm_or_si128(_mm_and_si128(holds, bestAt), _mm_andnot_si128(holds, _mm_set1_epi32(0x7fffffff)));
    __m128i other = _mm_shuffle_epi32(k, _MM_SHUFFLE(2, 3, 0, 1));
    __m128i less = _mm_cmplt_epi32(other, k);
    k = _mm_or_si128(_mm_and_si128(less, other), _mm_andnot_si128(less, k));
    other = _mm_shuffle_epi32(k, _MM_SHUFFLE(1, 0, 3, 2));
    less = _mm_cmplt_epi32(other, k);
    k = _mm_or_si128(_mm_and_si128(less, other), _mm_andnot_si128(less, k));
    return _mm_cvtsi128_si32(k);
#else
    int r = 0;
    float m = -std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < n; ++i) {
        const float dot = xs_[i] * dx + ys_[i] * dy + zs_[i] * dz;
        if (dot > m) m = dot, r = int(i);
    }
    return r;
#endif
}

btVector3 FastHull::localGetSupportingVertexWithoutMargin(const btVector3& d) const {
    return Fast() ? Corner(SupportIndex(d)) : btConvexHullShape::localGetSupportingVertexWithoutMargin(d);
}

// ---------------------------------------------------------------------------------------------
// GJK on the difference of the two cores, in a's frame.

namespace {

// Bullet's own bounds, so a pair ends its search where Bullet's search would.
constexpr float ACCURACY = 1e-4f;      // relative gap between the bounds on the distance
constexpr float MIN_DISTANCE = 1e-4f;  // closer than this the cores count as touching
constexpr float SAME_POINT = 1e-8f;    // squared: a support point already in the simplex
constexpr int MAX_ITERATIONS = 64;

struct Core {
    const btConvexShape* shape;
    const FastHull* hull;
    bool point;

    explicit Core(const btConvexShape* s)
        : shape(s), hull(FastHull::Of(s)), point(s->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        if (hull && !hull->Fast()) hull = nullptr;
    }
    // Whether its support points can be named by a corner number.
    bool Cornered() const { return point || (hull && hull->getNumPoints() <= 256); }
    btVector3 Support(const btVector3& d, int& corner) const {
        corner = 0;
        if (point) return {0, 0, 0};
        if (hull) return hull->Corner(corner = hull->SupportIndex(d));
        return shape->localGetSupportVertexWithoutMarginNonVirtual(d);
    }
    bool Has(int i) const { return point ? i == 0 : i < hull->getNumPoints(); }
    btVector3 Corner(int i) const { return point ? btVector3(0, 0, 0) : hull->Corner(i); }
};

struct Vertex {
    btVector3 w;  // a - b
    btVector3 a, b;
    int ia, ib;   // corner numbers of a and b
};

// Closest point to the origin on segment p, q: weights of p and q.
void Segment(const btVector3& p, const btVector3& q, float& lp, float& lq) {
    const btVector3 d = q - p;
    const float dd = float(d.length2());
    const float t = dd > 0 ? float(-p.dot(d)) / dd : 0.0f;
    if (t <= 0) lp = 1, lq = 0;
    else if (t >= 1) lp = 0, lq = 1;
    else lp = 1 - t, lq = t;
}

// Closest point to the origin on triangle a, b, c: the weights of its corners, by the region of
// the triangle's plane the origin falls in.
void Triangle(const btVector3& a, const btVector3& b, const btVector3& c, float l[3]) {
    const btVector3 ab = b - a, ac = c - a;
    const float d1 = float(-ab.dot(a)), d2 = float(-ac.dot(a));
    l[0] = l[1] = l[2] = 0;
    if (d1 <= 0 && d2 <= 0) { l[0] = 1; return; }
    const float d3 = float(-ab.dot(b)), d4 = float(-ac.dot(b));
    if (d3 >= 0 && d4 <= d3) { l[1] = 1; return; }
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) {
        const float t = d1 / (d1 - d3);
        l[0] = 1 - t, l[1] = t;
        return;
    }
    const float d5 = float(-ab.dot(c)), d6 = float(-ac.dot(c));
    if (d6 >= 0 && d5 <= d6) { l[2] = 1; return; }
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) {
        const float t = d2 / (d2 - d6);
        l[0] = 1 - t, l[2] = t;
        return;
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) {
        const float t = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        l[1] = 1 - t, l[2] = t;
        return;
    }
    const float sum = va + vb + vc;
    if (sum > 0 && std::isfinite(sum)) {
        l[0] = va / sum, l[1] = vb / sum, l[2] = vc / sum;
        return;
    }
    // A sliver: the nearest of its edges.
    float best = std::numeric_limits<float>::infinity();
    const btVector3* p[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        float li, lj;
        Segment(*p[i], *p[j], li, lj);
        const float dist = float((*p[i] * li + *p[j] * lj).length2());
        if (dist < best) {
            best = dist;
            l[0] = l[1] = l[2] = 0;
            l[i] = li, l[j] = lj;
        }
    }
}

// Closest point to the origin on the simplex s[0..n): its weights. False when a tetrahedron holds
// the origin.
bool Closest(const Vertex* s, int n, float l[4]) {
    l[0] = l[1] = l[2] = l[3] = 0;
    switch (n) {
        case 1: l[0] = 1; return true;
        case 2: Segment(s[0].w, s[1].w, l[0], l[1]); return true;
        case 3: Triangle(s[0].w, s[1].w, s[2].w, l); return true;
        default: break;
    }
    // A tetrahedron: the nearest of the faces the origin lies outside of.
    static constexpr int FACES[4][4] = {{0, 1, 2, 3}, {0, 2, 3, 1}, {0, 3, 1, 2}, {1, 3, 2, 0}};
    float best = std::numeric_limits<float>::infinity();
    bool outside = false;
    for (const auto& f : FACES) {
        const btVector3 &a = s[f[0]].w, &b = s[f[1]].w, &c = s[f[2]].w, &d = s[f[3]].w;
        const btVector3 normal = (b - a).cross(c - a);
        const float sideOrigin = float(-a.dot(normal)), sideD = float((d - a).dot(normal));
        if (!(sideD == 0 || sideOrigin * sideD < 0)) continue;
        outside = true;
        float t[3];
        Triangle(a, b, c, t);
        const float dist = float((a * t[0] + b * t[1] + c * t[2]).length2());
        if (dist < best) {
            best = dist;
            l[f[0]] = t[0], l[f[1]] = t[1], l[f[2]] = t[2], l[f[3]] = 0;
        }
    }
    return outside;
}

}  // namespace

bool CoreDistance(const btConvexShape* sa, const btTransform& ta, const btConvexShape* sb, const btTransform& tb,
                  CoreStart& start, btVector3& onA, btVector3& onB) {
    const Core A(sa), B(sb);
    const btMatrix3x3 rot = ta.getBasis().transposeTimes(tb.getBasis());  // b's frame into a's
    const btVector3 shift = ta.invXform(tb.getOrigin());
    auto support = [&](const btVector3& d) {
        Vertex v;
        v.a = A.Support(d, v.ia);
        v.b = rot * B.Support(-d * rot, v.ib) + shift;
        v.w = v.a - v.b;
        return v;
    };
    const bool cornered = A.Cornered() && B.Cornered();

    Vertex s[4];
    float l[4] = {1, 0, 0, 0};
    int n = 0;
    btVector3 v;
    bool kept = cornered && start.count > 0 && start.count <= 4;
    for (int i = 0; kept && i < start.count; ++i) kept = A.Has(start.onA[i]) && B.Has(start.onB[i]);
    if (kept) {
        // Last step's corners, where they are now: a simplex of the same difference of shapes.
        for (int i = 0; i < start.count; ++i) {
            Vertex& c = s[n++];
            c.ia = start.onA[i], c.ib = start.onB[i];
            c.a = A.Corner(c.ia);
            c.b = rot * B.Corner(c.ib) + shift;
            c.w = c.a - c.b;
        }
        float nl[4];
        if (!Closest(s, n, nl)) return false;  // the origin is inside: the cores overlap
        int m = 0;
        v.setZero();
        for (int i = 0; i < n; ++i)
            if (nl[i] > 0) v += s[i].w * nl[i], s[m] = s[i], l[m++] = nl[i];
        n = m;
    }
    if (n == 0) {
        btVector3 dir = start.dir;
        if (!(dir.length2() > SIMD_EPSILON)) dir = -shift;
        if (!(dir.length2() > SIMD_EPSILON)) dir = btVector3(1, 0, 0);
        s[0] = support(-dir);
        l[0] = 1;
        n = 1;
        v = s[0].w;
    }
    float lower = 0;
    bool settled = false;
    for (int it = 0; it < MAX_ITERATIONS; ++it) {
        const float vv = float(v.length2());
        if (!(vv >= MIN_DISTANCE * MIN_DISTANCE)) return false;  // touching, overlapping or not a number
        const float len = std::sqrt(vv);
        const Vertex w = support(-v);
        lower = std::max(lower, float(v.dot(w.w)) / len);
        if (len - lower <= ACCURACY * len) { settled = true; break; }
        bool seen = false;
        for (int i = 0; i < n; ++i) seen = seen || (s[i].w - w.w).length2() < SAME_POINT;
        if (seen) { settled = true; break; }

        Vertex next[4];
        for (int i = 0; i < n; ++i) next[i] = s[i];
        next[n] = w;
        float nl[4];
        if (!Closest(next, n + 1, nl)) return false;  // the origin is inside: the cores overlap
        btVector3 nv(0, 0, 0);
        int m = 0;
        for (int i = 0; i <= n; ++i)
            if (nl[i] > 0) nv += next[i].w * nl[i], next[m] = next[i], nl[m++] = nl[i];
        // Rounding can stall the search; the bounds then tell whether what it has is close enough.
        if (m == 0 || !(nv.length2() < vv)) {
            if (len - lower <= 10 * ACCURACY * len) { settled = true; break; }
            return false;
        }
        for (int i = 0; i < m; ++i) s[i] = next[i], l[i] = nl[i];
        n = m;
        v = nv;
    }
    if (!settled) return false;

    btVector3 a(0, 0, 0), b(0, 0, 0);
    float total = 0;
    for (int i = 0; i < n; ++i) a += s[i].a * l[i], b += s[i].b * l[i], total += l[i];
    if (!(total > 0)) return false;
    a /= total;
    b /= total;
    start.dir = a - b;
    start.count = cornered ? (unsigned char)n : 0;
    for (int i = 0; i < start.count; ++i) start.onA[i] = (unsigned char)s[i].ia, start.onB[i] = (unsigned char)s[i].ib;
    onA = ta * a;
    onB = ta * b;
    return true;
}

btScalar PlaneGap(const btConvexShape* sa, const btTransform& ta, const btConvexShape* sb, const btTransform& tb,
                  const btVector3& n) {
    const Core A(sa), B(sb);
    if ((A.point || A.hull) && (B.point || B.hull)) {
        // Balls and hulls are their cores grown by the margin all round: along a unit normal the
        // margins just add up.
        // n . (R p + o) is (R^T n) . p + n . o: the search direction already is R^T n.
        int corner;
        const btVector3 da = n * ta.getBasis(), db = -n * tb.getBasis();
        const btScalar reachA = da.dot(A.Support(da, corner)), reachB = db.dot(B.Support(db, corner));
        return n.dot(tb.getOrigin() - ta.getOrigin()) - reachB - reachA - sa->getMargin() - sb->getMargin();
    }
    const btVector3 onA = ta(sa->localGetSupportingVertex(n * ta.getBasis()));
    const btVector3 onB = tb(sb->localGetSupportingVertex(-n * tb.getBasis()));
    return n.dot(onB - onA);
}

}  // namespace engine
