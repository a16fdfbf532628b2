/*
 * Builds triangle meshes from a few numbers or outlines, along with a coarser point cloud for
 * collision. Round solids are profiles handed to Lathe; Lathe, Loft and Sweep make rings of
 * vertices that Strip joins, while the boxes and Extrude write their vertices directly. Loft and
 * Sweep must run OrientOutwards before SmoothNormals, because the normals are worked out from the
 * winding. Lathe gets both from the direction of its profile instead. A per-thread detail share,
 * set for the life of a Detail object, thins the segment counts of Lathe and Arc.
 */
#include "engine/assets/MeshGen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>


namespace engine {

namespace {
constexpr float TAU = 2.0f * Mathf::PI;

// Turns the step (dr, dy) a quarter clockwise to (dy, -dr): a wall from r 1, y 0 to r 1, y 2 gives
// (1, 0), away from the axis. Two equal points have no direction and get (1, 0) as well.
Vector2 SegmentNormal(const MeshGen::LathePoint& a, const MeshGen::LathePoint& b) {
    // (radius, height) of the outward normal of a profile running bottom to top.
    const Vector2 n{b.y - a.y, -(b.r - a.r)};
    const float len = n.Magnitude();
    return len > 0 ? n / len : Vector2{1, 0};
}

// Two opposite normals add up to zero where a profile doubles back on itself; the fallback avoids
// dividing by that zero.
Vector2 Normalized2(Vector2 v) {
    const float len = v.Magnitude();
    return len > 0 ? v / len : Vector2{1, 0};
}

// `skipFirst` is for a `src` that begins on the point `dst` ends with; `src` must then hold at
// least one point.
void AddAll(std::vector<MeshGen::LathePoint>& dst, const std::vector<MeshGen::LathePoint>& src, bool skipFirst) {
    dst.insert(dst.end(), src.begin() + (skipFirst ? 1 : 0), src.end());
}
}  // namespace

// Closed meshes may come out inside out when a parametrisation runs the other way: the signed
// volume tells, and the whole part is turned.
void MeshGen::OrientOutwards(MeshData& m) {
    // The terms are six times the signed volumes of tetrahedra from the origin to each triangle.
    // On a closed mesh their sum does not depend on where the origin lies, and as the sign is what
    // counts, nothing is divided by six.
    double vol = 0;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const Vector3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
                      c = m.vertices[m.indices[i + 2]].position;
        vol += Vector3::Dot(a, Vector3::Cross(b, c));
    }
    // The mesh is turned as a whole, so its triangles must already agree with one another; a
    // single one wound the other way is not found here.
    if (vol < 0)
        for (size_t i = 0; i + 2 < m.indices.size(); i += 3) std::swap(m.indices[i + 1], m.indices[i + 2]);
}

// Joins two rings of equal length (the last vertex repeats the first's position). Triangles that
// would collapse on an axis point are left out, so poles stay closed without slivers.
void MeshGen::Strip(MeshData& m, const std::vector<MeshVertex>& a, const std::vector<MeshVertex>& b, bool aPole, bool bPole) {
    // Each base is read just before its ring goes in. `b` needs at least as many vertices as `a`,
    // since the loop counts along `a` alone.
    const uint32_t baseA = static_cast<uint32_t>(m.vertices.size());
    m.vertices.insert(m.vertices.end(), a.begin(), a.end());
    const uint32_t baseB = static_cast<uint32_t>(m.vertices.size());
    m.vertices.insert(m.vertices.end(), b.begin(), b.end());
    for (uint32_t i = 0; i + 1 < a.size(); ++i) {
        // With two rings of three in an empty mesh, the first quad is (0, 3, 4) and (0, 4, 1). On
        // a pole the neighbours i and i + 1 coincide, so the triangle using both of them is the
        // one dropped.
        if (!bPole) m.indices.insert(m.indices.end(), {baseA + i, baseB + i, baseB + i + 1});
        if (!aPole) m.indices.insert(m.indices.end(), {baseA + i, baseB + i + 1, baseA + i + 1});
    }
}

MeshData MeshGen::Placed(MeshData m, Vector3 t, Quaternion r, Vector3 s) {
    m.Transform(t, r, s);
    return m;
}

// The cross product has length sin and the w part is 1 + cos of the angle, which is the half-angle
// quaternion up to its length. From +x to +y gives (0, 0, 1, 1), normalised to a quarter turn
// about z.
Quaternion MeshGen::FromTo(Vector3 from, Vector3 to) {
    const Vector3 f = from.Normalized(), t = to.Normalized();
    const float d = Vector3::Dot(f, t);
    // Within about 0.8 degrees of opposite, the cross product and 1 + d both near zero, and
    // normalising them would magnify rounding errors.
    if (d < -0.9999f) {
        // Opposite: half a turn about any axis square to both.
        Vector3 axis = Vector3::Cross(f, Vector3::right());
        // `from` lies along the x axis, so its cross product with right vanishes; up is square to
        // it.
        if (axis.SqrMagnitude() < 1e-6f) axis = Vector3::Cross(f, Vector3::up());
        return Quaternion::AngleAxis(180, axis);
    }
    const Vector3 c = Vector3::Cross(f, t);
    Quaternion q{c.x, c.y, c.z, 1 + d};
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}

// Gives each vertex the area-weighted mean of the faces around its position that lie within the
// crease angle of its own faces. It reads positions and winding, not the old normals, so the mesh
// must be oriented first; vertices are neither split nor merged.
void MeshGen::SmoothNormals(MeshData& m, float creaseDegrees) {
    const size_t nv = m.vertices.size(), nf = m.indices.size() / 3;
    std::vector<Vector3> faceN(nf);      // area weighted
    std::vector<Vector3> own(nv);        // each vertex's own faces, for telling creases
    // The faces of vertex v are faces[start[v]] up to, but not including, faces[start[v + 1]].
    // Triangles 0 1 2 and 0 2 3 give start = 0 2 3 5 6 and faces = 0 1 0 0 1 1.
    std::vector<uint32_t> start(nv + 1, 0), faces(nf * 3);
    for (size_t f = 0; f < nf; ++f) {
        const uint32_t* t = &m.indices[f * 3];
        const Vector3 a = m.vertices[t[0]].position;
        // Left at its full length, twice the triangle's area, so that large faces weigh more in
        // the sums.
        faceN[f] = Vector3::Cross(m.vertices[t[1]].position - a, m.vertices[t[2]].position - a);
        for (int k = 0; k < 3; ++k) {
            own[t[k]] += faceN[f];
            // Counted one slot late, so the running sum below turns the counts into starting
            // offsets.
            ++start[t[k] + 1];
        }
    }
    for (size_t v = 0; v < nv; ++v) start[v + 1] += start[v];
    // A copy serves as the write positions, since `start` is still needed to read the lists back.
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (size_t f = 0; f < nf; ++f)
        for (int k = 0; k < 3; ++k) faces[fill[m.indices[f * 3 + k]]++] = static_cast<uint32_t>(f);

    // Vertices at one position (seams of lathes, strips and appended parts) form a group.
    auto key = [](Vector3 p) {
        // Rounds to steps of 1/8192 and keeps 21 bits, so 0.5 becomes 4096. The mask also stops a
        // negative number's sign bits from spilling into the neighbouring fields. Keys tell
        // positions apart within a span of 256 units per axis, which is 2^21 / 8192.
        auto q = [](float x) { return static_cast<int64_t>(std::llround(x * 8192.0f)) & 0x1fffff; };
        return (q(p.x) << 42) | (q(p.y) << 21) | q(p.z);
    };
    std::unordered_map<int64_t, std::vector<uint32_t>> groups;
    groups.reserve(nv);
    for (size_t v = 0; v < nv; ++v) groups[key(m.vertices[v].position)].push_back(static_cast<uint32_t>(v));

    // Angles are compared by cosine: at 70 degrees the limit is about 0.34, so faces meeting at a
    // right angle (cosine 0) stay apart.
    const float crease = std::cos(creaseDegrees * Mathf::Deg2Rad);
    for (const auto& [k, members] : groups) {
        (void)k;
        for (uint32_t v : members) {
            // Measured from the vertex's own faces, so two vertices at one position, on either
            // side of a crease, end with different normals.
            const Vector3 mine = own[v].Normalized();
            if (mine.SqrMagnitude() == 0) continue;  // a vertex of no face keeps its normal
            Vector3 sum{};
            for (uint32_t u : members)
                for (uint32_t i = start[u]; i < start[u + 1]; ++i) {
                    const Vector3 n = faceN[faces[i]];
                    // The unit normal decides the angle, but the full-length one is added, which
                    // keeps the area weighting. A face without area adds nothing.
                    if (Vector3::Dot(n.Normalized(), mine) >= crease) sum += n;
                }
            // The sum stays zero when even the vertex's own faces lie further than the crease
            // angle from their mean; the mean then stands in.
            m.vertices[v].normal = sum.SqrMagnitude() > 0 ? sum.Normalized() : mine;
        }
    }
}

// Works on its own copy and returns it with the triangles facing `dir` left out; the hull stays as
// it was, still covering the removed side.
MeshData MeshGen::Without(MeshData m, Vector3 dir) {
    const Vector3 d = dir.Normalized();
    std::vector<uint32_t> kept;
    kept.reserve(m.indices.size());
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const Vector3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
                      c = m.vertices[m.indices[i + 2]].position;
        // A cosine above 0.99 means within about 8 degrees of `dir`, so slightly tilted faces go
        // too.
        if (Vector3::Dot(Vector3::Cross(b - a, c - a).Normalized(), d) > 0.99f) continue;
        kept.insert(kept.end(), {m.indices[i], m.indices[i + 1], m.indices[i + 2]});
    }
    // Corners of none of the triangles left go too.
    std::vector<uint32_t> remap(m.vertices.size(), UINT32_MAX);
    std::vector<MeshVertex> vertices;
    for (uint32_t& i : kept) {
        // UINT32_MAX marks a vertex not taken over yet. Kept indices 4 5 6 4 become 0 1 2 0, with
        // vertices stored in order of first use.
        if (remap[i] == UINT32_MAX) {
            remap[i] = static_cast<uint32_t>(vertices.size());
            vertices.push_back(m.vertices[i]);
        }
        i = remap[i];
    }
    m.vertices = std::move(vertices);
    m.indices = std::move(kept);
    return m;
}

// The callback sees the vertex with its old colour still in place, so it can tint as well as
// replace.
void MeshGen::Paint(MeshData& m, const std::function<Color(const MeshVertex&)>& paint) {
    for (auto& v : m.vertices) v.color = paint(v);
}

// `move` is called for duplicates too, so it must give equal positions equal results or the seams
// open. It must not mirror the shape either: the winding stays as it is, and the new normals
// follow from it.
void MeshGen::Deform(MeshData& m, const std::function<Vector3(Vector3)>& move, float creaseDegrees) {
    for (auto& v : m.vertices) v.position = move(v.position);
    for (auto& p : m.hull) p = move(p);
    SmoothNormals(m, creaseDegrees);
}

// Scales the section by each profile point's radius and stacks the copies along y, with the
// section's y becoming z. Ends are not capped: a closed solid needs a profile that starts and
// finishes at radius 0. Too few points in either input give an empty mesh.
MeshData MeshGen::Loft(const Polygon2D::Outline& section, const std::vector<LathePoint>& profile, float creaseDegrees) {
    MeshData m;
    const size_t n = section.size();
    if (n < 3 || profile.size() < 2) return m;
    const float eps = 1e-6f;
    auto ring = [&](const LathePoint& p, Color color, float v) {
        std::vector<MeshVertex> r;
        r.reserve(n + 1);
        // One vertex more than the section has: the last repeats the first position, but with
        // texture coordinate 1 instead of 0.
        for (size_t i = 0; i <= n; ++i) {
            const Vector2 q = section[i % n];
            // The upward normal is a placeholder that SmoothNormals replaces below.
            r.push_back({{q.x * p.r, p.y, q.y * p.r}, Vector3::up(), color, {static_cast<float>(i) / n, v}});
        }
        return r;
    };
    const float last = static_cast<float>(profile.size() - 1);
    for (size_t s = 0; s + 1 < profile.size(); ++s) {
        const LathePoint &a = profile[s], &b = profile[s + 1];
        // Both rings take the first point's colour, so a band has one colour and changes sharply
        // at the next.
        Strip(m, ring(a, a.color, s / last), ring(b, a.color, (s + 1) / last), a.r < eps, b.r < eps);
    }
    OrientOutwards(m);
    SmoothNormals(m, creaseDegrees);
    // Thins long sections: 40 points give a stride of 2 and 20 hull points per level, while fewer
    // than 32 are all used.
    const size_t stride = std::max<size_t>(1, n / 16);
    for (const auto& p : profile) {
        if (p.r < eps) {
            m.hull.push_back({0, p.y, 0});
            continue;
        }
        for (size_t i = 0; i < n; i += stride) m.hull.push_back({section[i].x * p.r, p.y, section[i].y * p.r});
    }
    return m;
}

// Runs a round tube along the path, with a radius and colour at each point. `sides` is raised to
// at least 3 but does not follow the detail share. Fewer than two points give an empty mesh.
MeshData MeshGen::Sweep(const std::vector<SweepPoint>& path, int sides) {
    MeshData m;
    const size_t n = path.size();
    if (n < 2) return m;
    sides = std::max(3, sides);
    std::vector<Vector3> tangent(n);
    // The direction from the previous point to the next; the ends use their one neighbour. In the
    // path (0,0,0), (1,0,0), (1,1,0) the middle tangent is halfway between x and y, so the ring
    // there mitres the bend.
    for (size_t i = 0; i < n; ++i) tangent[i] = (path[std::min(i + 1, n - 1)].at - path[i > 0 ? i - 1 : 0].at).Normalized();
    // A frame carried along the path without twisting.
    Vector3 side = Vector3::Cross(tangent[0], Vector3::up());
    // A path that sets out vertically is parallel to up, which leaves no cross product to start
    // from.
    if (side.SqrMagnitude() < 1e-6f) side = Vector3::Cross(tangent[0], Vector3::right());
    side = side.Normalized();
    auto ring = [&](Vector3 at, float radius, Vector3 t, Vector3 s, Color color, float u) {
        const Vector3 b = Vector3::Cross(t, s);
        std::vector<MeshVertex> r;
        for (int i = 0; i <= sides; ++i) {
            // The closing vertex uses angle 0 itself, not a full turn, so rounding cannot leave a
            // gap at the seam.
            const float a = (i == sides) ? 0 : TAU * i / sides;
            const Vector3 d = s * std::cos(a) + b * std::sin(a);
            r.push_back({at + d * radius, d, color, {u, static_cast<float>(i) / sides}});
        }
        return r;
    };
    std::vector<MeshVertex> prev;
    bool prevPole = false;
    // Joins a ring to the one before it and then remembers it; the first call has nothing to join
    // to.
    auto add = [&](std::vector<MeshVertex> r, bool pole) {
        if (!prev.empty()) Strip(m, prev, r, prevPole, pole);
        prev = std::move(r);
        prevPole = pole;
    };
    // A tube starting with some thickness is closed by a ring of radius 0 at the same place, which
    // makes a flat cap. One starting at radius 0 is already a point.
    if (path[0].radius > 0) add(ring(path[0].at, 0, tangent[0], side, path[0].color, 0), true);
    for (size_t i = 0; i < n; ++i) {
        // Turning the side by just the bend between tangents keeps the rings' vertices lined up,
        // so the strip does not twist.
        if (i > 0) side = (FromTo(tangent[i - 1], tangent[i]) * side).Normalized();
        const float u = static_cast<float>(i) / (n - 1);
        const bool pole = path[i].radius <= 0;
        auto r = ring(path[i].at, std::max(0.0f, path[i].radius), tangent[i], side, path[i].color, u);
        // Every second vertex of the ring is enough for the hull: 8 sides give 4 points per path
        // point.
        for (int k = 0; k < sides; k += 2) m.hull.push_back(r[static_cast<size_t>(k)].position);
        add(std::move(r), pole);
    }
    if (path[n - 1].radius > 0) add(ring(path[n - 1].at, 0, tangent[n - 1], side, path[n - 1].color, 1), true);
    OrientOutwards(m);
    // On a straight tube the flat cap meets the wall at 90 degrees, beyond this crease, so the rim
    // stays sharp while gentler bends are smoothed.
    SmoothNormals(m, 70);
    return m;
}

// Multiplies the colour by k, capped at 1: 0.8 at k = 1.5 would be 1.2 and becomes 1. Alpha is
// untouched.
Color MeshGen::Shade(Color c, float k) { return {std::min(1.f, c.r * k), std::min(1.f, c.g * k), std::min(1.f, c.b * k), c.a}; }


// Includes both ends, so it returns one point more than the steps left after thinning. Angles are
// in radians, and rising ones on the outer side give the bottom-to-top order that Lathe expects.
std::vector<MeshGen::LathePoint> MeshGen::Arc(float cx, float cy, float rx, float ry, float from, float to, int steps, Color c) {
    std::vector<MeshGen::LathePoint> pts;
    steps = std::max(1, Detail::Segments(steps));
    for (int i = 0; i <= steps; ++i) {
        const float a = from + (to - from) * i / steps;
        // Rounding can make the cosine at a quarter turn slightly negative; the radius is held at
        // 0 so that the point stays on the axis.
        pts.push_back({std::max(0.0f, cx + rx * std::cos(a)), cy + ry * std::sin(a), c});
    }
    return pts;
}


namespace {
// One value per thread, so thinning meshes on one thread leaves those being built on another
// alone.
thread_local float detailShare = 1.0f;
}  // namespace

// Remembers the share it replaces and the destructor puts it back, so nested scopes must end in
// reverse order. An inner share replaces the outer one, not multiplies it: 0.5 inside 0.5 is still
// 0.5.
MeshGen::Detail::Detail(float share) : before_(detailShare) { detailShare = std::clamp(share, 0.1f, 1.0f); }

MeshGen::Detail::~Detail() { detailShare = before_; }

float MeshGen::Detail::Share() { return detailShare; }

// Thins a count by the share, with counts of 8 or fewer returned as they are. That early return
// also keeps the clamp's lower limit from exceeding its upper one.
int MeshGen::Detail::Segments(int n) {
    constexpr int FEW = 8;
    if (detailShare >= 1.0f || n <= FEW) return n;
    int k = static_cast<int>(std::lround(n * detailShare));
    // An even count stays even, moving to the nearer even number: 32 at 0.35 is 11.2, rounds to 11
    // and goes up to 12; 20 at 0.54 is 10.8, rounds to 11 and goes down to 10.
    if (n % 2 == 0 && k % 2 != 0) k += n * detailShare > k ? 1 : -1;
    return std::clamp(k, FEW, n);
}

// Turns the profile about the y axis. Each band gets two rings of its own, so neighbours can
// differ in normal and colour at a shared point. Nothing is reoriented afterwards: the profile
// must run bottom to top along the outside, or a closed loop counter-clockwise in (r, y), for
// winding and normals to point outwards.
MeshData MeshGen::Lathe(const std::vector<LathePoint>& profile, int segments, bool closedLoop) {
    MeshData m;
    const size_t n = profile.size();
    segments = std::max(3, Detail::Segments(segments));
    if (n < 2) return m;
    // A closed loop has one band more, from the last point back to the first, so the caller must
    // not repeat that point.
    const size_t segCount = closedLoop ? n : n - 1;
    std::vector<Vector2> segNormals(segCount);
    for (size_t j = 0; j < segCount; ++j) segNormals[j] = SegmentNormal(profile[j], profile[(j + 1) % n]);
    const float eps = 1e-6f;

    // Normal of point j as seen from segment s (s is j's segment before or after it).
    auto pointNormal = [&](size_t j, size_t s) -> Vector2 {
        const LathePoint& p = profile[j];
        const bool hasPrev = closedLoop || j > 0, hasNext = closedLoop || j + 1 < n;
        // A sharp point takes the normal of the band asking, so its two bands meet in a visible
        // edge; the ends of an open profile have just one band to ask.
        if (p.sharp || !hasPrev || !hasNext) {
            if (p.r < eps && !p.sharp) return {0, segNormals[s].y >= 0 ? 1.0f : -1.0f};
            return segNormals[s];
        }
        // On the axis the ring shrinks to a point, and a sideways normal would differ around it;
        // straight up or down, by the band's own slant, shades the pole evenly.
        if (p.r < eps) return {0, segNormals[s].y >= 0 ? 1.0f : -1.0f};
        // Adding segCount before taking 1 away keeps the unsigned number from wrapping at j = 0,
        // where a closed loop's previous band is the last one.
        const size_t prev = (j + segCount - 1) % segCount, next = j % segCount;
        return Normalized2(segNormals[prev] + segNormals[next]);
    };

    auto ring = [&](size_t j, Vector2 nrm, Color color, float v) {
        std::vector<MeshVertex> r;
        r.reserve(static_cast<size_t>(segments) + 1);
        for (int i = 0; i <= segments; ++i) {
            const float t = (i == segments) ? 0.0f : TAU * i / segments;
            const float c = std::cos(t), s = std::sin(t);
            const LathePoint& p = profile[j];
            r.push_back({{p.r * c, p.y, p.r * s}, Vector3{nrm.x * c, nrm.y, nrm.x * s}.Normalized(), color,
                         {static_cast<float>(i) / segments, v}});
        }
        return r;
    };

    for (size_t s = 0; s < segCount; ++s) {
        const size_t a = s, b = (s + 1) % n;
        // The band is painted by its first point, so an open profile's last colour is not used.
        const Color color = profile[a].color;
        const float va = static_cast<float>(a) / (n - 1), vb = static_cast<float>(s + 1) / (n - 1);
        Strip(m, ring(a, pointNormal(a, s), color, va), ring(b, pointNormal(b, s), color, vb), profile[a].r < eps,
              profile[b].r < eps);
    }
    // Collision needs less detail than the picture: 32 segments still give 12 hull points around.
    const int hullSegments = std::min(segments, 12);
    for (const auto& p : profile) {
        if (p.r < eps) {
            m.hull.push_back({0, p.y, 0});
            continue;
        }
        for (int i = 0; i < hullSegments; ++i) {
            const float t = TAU * i / hullSegments;
            m.hull.push_back({p.r * std::cos(t), p.y, p.r * std::sin(t)});
        }
    }
    return m;
}

// Gives flat outlines a thickness, centred on z = 0. Shapes with holes are supported; a positive
// `bulge` raises both faces of a hole-free shape to a point over the origin, provided its whole
// outline can be seen from there.
MeshData MeshGen::Extrude(const std::vector<Polygon2D::Outline>& outlines, float depth, Color color, float bulge) {
    MeshData m;
    const float h = depth * 0.5f;
    std::vector<Polygon2D::Outline> cleaned;
    for (const auto& o : outlines) {
        auto c = Polygon2D::Clean(o);
        // Fewer than three points enclose no area, so such an outline is dropped before grouping.
        if (c.size() >= 3) cleaned.push_back(std::move(c));
    }
    auto add = [&](Vector3 p, Vector3 n) {
        m.vertices.push_back({p, n, color, {p.x, p.y}});
        return static_cast<uint32_t>(m.vertices.size() - 1);
    };

    for (const auto& shape : Polygon2D::GroupHoles(cleaned)) {
        // Faces.
        bool fan = bulge > 0 && shape.holes.empty();
        // The raised faces are fans around the origin, so each edge must pass it
        // counter-clockwise: (1, 0) to (0, 1) gives 1 and passes. One failing edge sends the shape
        // to the flat faces below.
        if (fan) {
            const auto& o = shape.outer;
            for (size_t i = 0; i < o.size() && fan; ++i) {
                const Vector2 a = o[i], b = o[(i + 1) % o.size()];
                if (a.x * b.y - a.y * b.x <= 0) fan = false;  // origin does not see this edge
            }
        }
        if (fan) {
            const auto& o = shape.outer;
            for (int side = -1; side <= 1; side += 2) {
                const Vector3 tip{0, 0, side * (h + bulge)};
                for (size_t i = 0; i < o.size(); ++i) {
                    const Vector2 a2 = o[i], b2 = o[(i + 1) % o.size()];
                    const Vector3 a{a2.x, a2.y, side * h}, b{b2.x, b2.y, side * h};
                    Vector3 n = Vector3::Cross(a - tip, b - tip).Normalized();
                    // Seen from behind, the same corner order runs the other way, so both the
                    // normal and the indices are turned.
                    if (side < 0) n = -n;
                    // The tip is added anew for each triangle, because each facet has its own
                    // normal there.
                    const uint32_t ia = add(a, n), ib = add(b, n), it = add(tip, n);
                    if (side > 0)
                        m.indices.insert(m.indices.end(), {it, ia, ib});
                    else
                        m.indices.insert(m.indices.end(), {it, ib, ia});
                }
            }
        } else {
            // The outer outline first, then the holes in order: the triangle indices count through
            // the points in this sequence, so the two must match.
            std::vector<Vector2> flat(shape.outer.begin(), shape.outer.end());
            for (const auto& hole : shape.holes) flat.insert(flat.end(), hole.begin(), hole.end());
            const auto tris = Polygon2D::Triangulate(shape.outer, shape.holes);
            for (int side = -1; side <= 1; side += 2) {
                const uint32_t base = static_cast<uint32_t>(m.vertices.size());
                for (Vector2 p : flat) add({p.x, p.y, side * h}, {0, 0, static_cast<float>(side)});
                for (size_t i = 0; i + 2 < tris.size(); i += 3) {
                    if (side > 0)
                        m.indices.insert(m.indices.end(), {base + tris[i], base + tris[i + 1], base + tris[i + 2]});
                    else
                        m.indices.insert(m.indices.end(), {base + tris[i], base + tris[i + 2], base + tris[i + 1]});
                }
            }
        }
        // Walls: smooth across gentle bends, creased at corners.
        std::vector<const Polygon2D::Outline*> rings{&shape.outer};
        for (const auto& hole : shape.holes) rings.push_back(&hole);
        for (const auto* ringPtr : rings) {
            const auto& o = *ringPtr;
            const size_t n = o.size();
            std::vector<Vector3> edgeN(n);
            for (size_t i = 0; i < n; ++i) {
                const Vector2 d = o[(i + 1) % n] - o[i];
                // The edge turned a quarter clockwise: (1, 0) to (1, 1) gives (1, 0), out of a
                // counter-clockwise outline. Along a clockwise hole the same rule points into the
                // opening, which is also away from the solid.
                edgeN[i] = Vector3{d.y, -d.x, 0}.Normalized();
            }
            const float smoothCos = std::cos(35.0f * Mathf::Deg2Rad);
            // Averages the two edges at a corner when they bend by at most 35 degrees, else keeps
            // the normal of the edge asked for. A regular 12-gon bends by 30 and looks round; a
            // hexagon bends by 60 and stays faceted.
            auto cornerNormal = [&](size_t corner, size_t edge) {
                const size_t prev = (corner + n - 1) % n;
                if (Vector3::Dot(edgeN[prev], edgeN[corner]) >= smoothCos) return (edgeN[prev] + edgeN[corner]).Normalized();
                return edgeN[edge];
            };
            for (size_t i = 0; i < n; ++i) {
                const size_t j = (i + 1) % n;
                // Edge i runs from corner i to corner j, so both ends are asked from its side.
                const Vector3 ni = cornerNormal(i, i), nj = cornerNormal(j, i);
                const uint32_t a = add({o[i].x, o[i].y, -h}, ni), b = add({o[j].x, o[j].y, -h}, nj),
                               c = add({o[j].x, o[j].y, h}, nj), e = add({o[i].x, o[i].y, h}, ni);
                m.indices.insert(m.indices.end(), {a, b, c, a, c, e});
            }
        }
        // Hull: the outer outline on both faces (thinned out for long outlines), plus the bulge tips.
        const size_t stride = std::max<size_t>(1, shape.outer.size() / 32);
        for (size_t i = 0; i < shape.outer.size(); i += stride)
            for (int side = -1; side <= 1; side += 2) m.hull.push_back({shape.outer[i].x, shape.outer[i].y, side * h});
        if (fan) {
            m.hull.push_back({0, 0, h + bulge});
            m.hull.push_back({0, 0, -h - bulge});
        }
    }
    return m;
}

// A half circle from the bottom pole to the top one. Arc thins the rings and Lathe the segments,
// so neither is thinned twice.
MeshData MeshGen::Sphere(float radius, Color c, int segments, int rings) {
    rings = std::max(3, rings);
    return Lathe(Arc(0, 0, radius, radius, -Mathf::PI / 2, Mathf::PI / 2, rings, c), segments);
}

MeshData MeshGen::Box(Vector3 size, Color c) {
    MeshData m;
    const Vector3 h = size * 0.5f;
    // Each face: its normal and two in-face axes whose cross product is the normal.
    const Vector3 axes[6][3] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    for (const auto& f : axes) {
        const Vector3 n = f[0], u = f[1], v = f[2];
        const uint32_t base = static_cast<uint32_t>(m.vertices.size());
        for (int k = 0; k < 4; ++k) {
            // Walks the corners as (-, -), (+, -), (+, +), (-, +), so the two triangles share the
            // diagonal from corner 0 to corner 2.
            const float su = (k == 1 || k == 2) ? 1.f : -1.f, sv = (k >= 2) ? 1.f : -1.f;
            const Vector3 p = Vector3::Scale(n + u * su + v * sv, h);
            m.vertices.push_back({p, n, c, {(su + 1) / 2, (sv + 1) / 2}});
        }
        m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    OrientOutwards(m);
    // The bits of k choose the signs: k = 5 is +x, -y, +z.
    for (int k = 0; k < 8; ++k) m.hull.push_back({(k & 1) ? h.x : -h.x, (k & 2) ? h.y : -h.y, (k & 4) ? h.z : -h.z});
    return m;
}

namespace {

// Hull: the corner spheres' extreme points are enough for a rounded box.
MeshData WithRoundedHull(MeshData m, Vector3 inner, float radius) {
    for (int k = 0; k < 8; ++k) {
        const Vector3 corner{(k & 1) ? inner.x : -inner.x, (k & 2) ? inner.y : -inner.y, (k & 4) ? inner.z : -inner.z};
        const Vector3 s{(k & 1) ? 1.f : -1.f, (k & 2) ? 1.f : -1.f, (k & 4) ? 1.f : -1.f};
        m.hull.push_back(corner + Vector3{s.x * radius, 0, 0});
        m.hull.push_back(corner + Vector3{0, s.y * radius, 0});
        m.hull.push_back(corner + Vector3{0, 0, s.z * radius});
        // 0.57735 is 1 / sqrt(3), which brings the diagonal s down to length 1, so the point lies
        // on the corner's sphere.
        m.hull.push_back(corner + s * (radius * 0.57735f));
    }
    return m;
}

// A rounded box of the fewest triangles: each face one quad, each edge one bevel strip and each
// corner one triangle, all made of the faces' own corners, so the normals turn from face to face
// across the bevel and light it much as the rounding would.
MeshData BevelledBox(Vector3 h, Vector3 inner, Color c) {
    // Makes 24 vertices, four per face, and 44 triangles: 12 for the faces, 8 for the corners and
    // 24 for the bevels. The order in which the vertices go in is what `at` counts on.
    MeshData m;
    for (int axis = 0; axis < 3; ++axis)
        for (int sign = -1; sign <= 1; sign += 2) {
            const int ua = (axis + 1) % 3, va = (axis + 2) % 3;
            // Components are picked by counting from x, which relies on x, y and z lying side by
            // side.
            Vector3 n{};
            (&n.x)[axis] = static_cast<float>(sign);
            for (int k = 0; k < 4; ++k) {
                const float su = (k == 1 || k == 2) ? 1.f : -1.f, sv = (k >= 2) ? 1.f : -1.f;
                Vector3 p{};
                (&p.x)[axis] = static_cast<float>(sign) * (&h.x)[axis];
                (&p.x)[ua] = su * (&inner.x)[ua];
                (&p.x)[va] = sv * (&inner.x)[va];
                m.vertices.push_back({p, n, c, {(su + 1) / 2, (sv + 1) / 2}});
            }
        }
    // The corner of face (axis, sign) on the side given by s (a sign per axis).
    auto at = [](int axis, int sign, const int s[3]) {
        // Undoes the corner order used above. For face +x and s = (1, -1, 1), su is -1 and sv is
        // 1, so k = 3 and the vertex is (0 * 2 + 1) * 4 + 3 = 7.
        const int su = s[(axis + 1) % 3], sv = s[(axis + 2) % 3];
        const int k = sv < 0 ? (su < 0 ? 0 : 1) : (su > 0 ? 2 : 3);
        return static_cast<uint32_t>((axis * 2 + (sign > 0 ? 1 : 0)) * 4 + k);
    };
    auto tri = [&](uint32_t a, uint32_t b, uint32_t d) { m.indices.insert(m.indices.end(), {a, b, d}); };
    for (uint32_t f = 0; f < 6; ++f) {
        tri(f * 4, f * 4 + 1, f * 4 + 2);
        tri(f * 4, f * 4 + 2, f * 4 + 3);
    }
    for (int x = -1; x <= 1; x += 2)
        for (int y = -1; y <= 1; y += 2)
            for (int z = -1; z <= 1; z += 2) {
                const int s[3] = {x, y, z};
                tri(at(0, x, s), at(1, y, s), at(2, z, s));
                // The bevels of the edges running from this corner towards +x, +y or +z.
                for (int e = 0; e < 3; ++e) {
                    // An edge is met from both its ends; building it just from the negative one
                    // avoids a second copy.
                    if (s[e] > 0) continue;
                    const int a1 = (e + 1) % 3, a2 = (e + 2) % 3;
                    // The same corner with axis e moved to its positive side, the far end of the
                    // edge.
                    const int o[3] = {e == 0 ? 1 : x, e == 1 ? 1 : y, e == 2 ? 1 : z};
                    tri(at(a1, s[a1], s), at(a2, s[a2], s), at(a2, s[a2], o));
                    tri(at(a1, s[a1], s), at(a2, s[a2], o), at(a1, s[a1], o));
                }
            }
    // The solid is convex about the origin: each triangle faces away from it. Where the rounding
    // takes a whole side, that side's faces have no area and go.
    std::vector<uint32_t> kept;
    for (size_t i = 0; i < m.indices.size(); i += 3) {
        uint32_t t[3] = {m.indices[i], m.indices[i + 1], m.indices[i + 2]};
        const Vector3 a = m.vertices[t[0]].position, b = m.vertices[t[1]].position, d = m.vertices[t[2]].position;
        const Vector3 n = Vector3::Cross(b - a, d - a);
        // A length of 1e-6 or less here means an area of at most half that, which is a collapsed
        // triangle with no usable direction.
        if (n.SqrMagnitude() <= 1e-12f) continue;
        // The sum of the corners is three times the centre, and its direction is what matters.
        // This settles the winding, so the triangles above could be listed in either order.
        if (Vector3::Dot(n, a + b + d) < 0) std::swap(t[1], t[2]);
        kept.insert(kept.end(), t, t + 3);
    }
    m.indices = std::move(kept);
    return m;
}

}  // namespace

// Limits the radius to the smallest half side, then picks a shape: a plain box for almost no
// radius, the bevelled one for `steps` of 0 or less, else a curved grid per face. The hull is
// rounded for both of the latter.
MeshData MeshGen::RoundedBox(Vector3 size, float radius, Color c, int steps) {
    const Vector3 h = size * 0.5f;
    radius = std::clamp(radius, 0.0f, std::min({h.x, h.y, h.z}));
    if (radius <= 1e-5f) return Box(size, c);
    const Vector3 inner = h - Vector3::one() * radius;
    if (steps <= 0) return WithRoundedHull(BevelledBox(h, inner, c), inner, radius);
    steps = std::max(1, steps);
    MeshData m;
    // Grid lines on each axis: the rounded band, then the flat middle, then the band again.
    auto lines = [&](float half, float in) {
        std::vector<float> v;
        // For in = 1, radius 0.5 and 2 steps the lines are -1.5, -1.354, -1, 1, 1.354, 1.5, with
        // the flat middle between -1 and 1.
        for (int i = 0; i <= steps; ++i) v.push_back(-in - radius * std::cos(Mathf::PI / 2 * i / steps));
        for (int i = steps; i >= 0; --i) v.push_back(in + radius * std::cos(Mathf::PI / 2 * i / steps));
        if (in <= 1e-6f) v.erase(v.begin() + steps);  // no flat middle: do not repeat the centre line
        (void)half;
        return v;
    };
    const std::vector<float> L[3] = {lines(h.x, inner.x), lines(h.y, inner.y), lines(h.z, inner.z)};
    for (int axis = 0; axis < 3; ++axis) {
        for (int sign = -1; sign <= 1; sign += 2) {
            const int ua = (axis + 1) % 3, va = (axis + 2) % 3;
            const auto& U = L[ua];
            const auto& V = L[va];
            const uint32_t base = static_cast<uint32_t>(m.vertices.size());
            for (size_t j = 0; j < V.size(); ++j) {
                for (size_t i = 0; i < U.size(); ++i) {
                    float p[3];
                    p[axis] = sign * (&h.x)[axis];
                    p[ua] = U[i];
                    p[va] = V[j];
                    const float in[3] = {inner.x, inner.y, inner.z};
                    float q[3];
                    // The nearest point of the inner box, from which the vertex is set out by the
                    // radius. With half size 1 and radius 0.25, (1, 1, 0) has core (0.75, 0.75, 0)
                    // and moves to about (0.927, 0.927, 0); (1, 0.2, 0) stays put.
                    for (int k = 0; k < 3; ++k) q[k] = std::clamp(p[k], -in[k], in[k]);
                    const Vector3 core{q[0], q[1], q[2]};
                    const Vector3 dir = (Vector3{p[0], p[1], p[2]} - core).Normalized();
                    m.vertices.push_back({core + dir * radius, dir, c,
                                          {static_cast<float>(i) / (U.size() - 1), static_cast<float>(j) / (V.size() - 1)}});
                }
            }
            const uint32_t w = static_cast<uint32_t>(U.size());
            for (uint32_t j = 0; j + 1 < V.size(); ++j)
                for (uint32_t i = 0; i + 1 < w; ++i) {
                    const uint32_t a = base + j * w + i, b = a + 1, d = a + w, e = d + 1;
                    // Opposite faces use the same two axes in the same order, so one of them needs
                    // its triangles reversed.
                    if (sign > 0)
                        m.indices.insert(m.indices.end(), {a, b, e, a, e, d});
                    else
                        m.indices.insert(m.indices.end(), {a, e, b, a, d, e});
                }
        }
    }
    OrientOutwards(m);
    return WithRoundedHull(std::move(m), inner, radius);
}

MeshData MeshGen::Cylinder(float radius, float height, Color c, int segments) {
    const float h = height / 2;
    // The rim points are sharp, so the flat caps and the wall keep separate normals; the points at
    // radius 0 close the caps.
    return Lathe({{0, -h, c}, {radius, -h, c, true}, {radius, h, c, true}, {0, h, c}}, segments);
}

MeshData MeshGen::Cone(float radius, float height, Color c, int segments) {
    const float h = height / 2;
    // The tip is sharp so that it takes the slope's normal; otherwise it would point straight up
    // and blur the shading there.
    return Lathe({{0, -h, c}, {radius, -h, c, true}, {0, h, c, true}}, segments);
}

MeshData MeshGen::Torus(float majorRadius, float minorRadius, Color c, int segments, int sides) {
    std::vector<LathePoint> loop;
    for (int i = 0; i < sides; ++i) {
        // Starts at the bottom of the tube and climbs its outer side first, the direction Lathe
        // needs. The tube's radius should stay below the ring's, as nothing here holds r above 0.
        const float a = -Mathf::PI / 2 + TAU * i / sides;
        loop.push_back({majorRadius + minorRadius * std::cos(a), minorRadius * std::sin(a), c});
    }
    return Lathe(loop, segments, true);
}

MeshData MeshGen::Capsule(float radius, float height, Color c, int segments) {
    // `height` includes the round ends: height 2 with radius 0.5 leaves a wall from -0.5 to 0.5.
    // Anything shorter than two radii becomes a sphere of that radius.
    const float half = std::max(0.0f, height / 2 - radius);
    std::vector<LathePoint> p = Arc(0, -half, radius, radius, -Mathf::PI / 2, 0, 6, c);
    // The second arc's first point is kept, because the step between the two arcs is the straight
    // wall.
    AddAll(p, Arc(0, half, radius, radius, 0, Mathf::PI / 2, 6, c), false);
    return Lathe(p, segments);
}

}  // namespace engine
