#include "engine/assets/MeshGen.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {

namespace {
constexpr float TAU = 2.0f * Mathf::PI;

// Closed meshes may come out inside out when a parametrisation runs the other way: the signed
// volume tells, and the whole part is turned.
void OrientOutwards(MeshData& m) {
    double vol = 0;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const Vector3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
                      c = m.vertices[m.indices[i + 2]].position;
        vol += Vector3::Dot(a, Vector3::Cross(b, c));
    }
    if (vol < 0)
        for (size_t i = 0; i + 2 < m.indices.size(); i += 3) std::swap(m.indices[i + 1], m.indices[i + 2]);
}

// Joins two rings of equal length (the last vertex repeats the first's position). Triangles that
// would collapse on an axis point are left out, so poles stay closed without slivers.
void Strip(MeshData& m, const std::vector<MeshVertex>& a, const std::vector<MeshVertex>& b, bool aPole, bool bPole) {
    const uint32_t baseA = static_cast<uint32_t>(m.vertices.size());
    m.vertices.insert(m.vertices.end(), a.begin(), a.end());
    const uint32_t baseB = static_cast<uint32_t>(m.vertices.size());
    m.vertices.insert(m.vertices.end(), b.begin(), b.end());
    for (uint32_t i = 0; i + 1 < a.size(); ++i) {
        if (!bPole) m.indices.insert(m.indices.end(), {baseA + i, baseB + i, baseB + i + 1});
        if (!aPole) m.indices.insert(m.indices.end(), {baseA + i, baseB + i + 1, baseA + i + 1});
    }
}

Vector2 SegmentNormal(const MeshGen::LathePoint& a, const MeshGen::LathePoint& b) {
    // (radius, height) of the outward normal of a profile running bottom to top.
    const Vector2 n{b.y - a.y, -(b.r - a.r)};
    const float len = n.Magnitude();
    return len > 0 ? n / len : Vector2{1, 0};
}

Vector2 Normalized2(Vector2 v) {
    const float len = v.Magnitude();
    return len > 0 ? v / len : Vector2{1, 0};
}

MeshData Placed(MeshData m, Vector3 t, Quaternion r = {}, Vector3 s = Vector3::one()) {
    m.Transform(t, r, s);
    return m;
}

Color Shade(Color c, float k) { return {std::min(1.f, c.r * k), std::min(1.f, c.g * k), std::min(1.f, c.b * k), c.a}; }

std::vector<MeshGen::LathePoint> Arc(float cx, float cy, float rx, float ry, float from, float to, int steps, Color c) {
    std::vector<MeshGen::LathePoint> pts;
    for (int i = 0; i <= steps; ++i) {
        const float a = from + (to - from) * i / steps;
        pts.push_back({std::max(0.0f, cx + rx * std::cos(a)), cy + ry * std::sin(a), c});
    }
    return pts;
}

void AddAll(std::vector<MeshGen::LathePoint>& dst, const std::vector<MeshGen::LathePoint>& src, bool skipFirst) {
    dst.insert(dst.end(), src.begin() + (skipFirst ? 1 : 0), src.end());
}
}  // namespace

MeshData MeshGen::Lathe(const std::vector<LathePoint>& profile, int segments, bool closedLoop) {
    MeshData m;
    const size_t n = profile.size();
    segments = std::max(3, segments);
    if (n < 2) return m;
    const size_t segCount = closedLoop ? n : n - 1;
    std::vector<Vector2> segNormals(segCount);
    for (size_t j = 0; j < segCount; ++j) segNormals[j] = SegmentNormal(profile[j], profile[(j + 1) % n]);
    const float eps = 1e-6f;

    // Normal of point j as seen from segment s (s is j's segment before or after it).
    auto pointNormal = [&](size_t j, size_t s) -> Vector2 {
        const LathePoint& p = profile[j];
        const bool hasPrev = closedLoop || j > 0, hasNext = closedLoop || j + 1 < n;
        if (p.sharp || !hasPrev || !hasNext) {
            if (p.r < eps && !p.sharp) return {0, segNormals[s].y >= 0 ? 1.0f : -1.0f};
            return segNormals[s];
        }
        if (p.r < eps) return {0, segNormals[s].y >= 0 ? 1.0f : -1.0f};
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
        const Color color = profile[a].color;
        const float va = static_cast<float>(a) / (n - 1), vb = static_cast<float>(s + 1) / (n - 1);
        Strip(m, ring(a, pointNormal(a, s), color, va), ring(b, pointNormal(b, s), color, vb), profile[a].r < eps,
              profile[b].r < eps);
    }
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

MeshData MeshGen::Extrude(const std::vector<Polygon2D::Outline>& outlines, float depth, Color color, float bulge) {
    MeshData m;
    const float h = depth * 0.5f;
    std::vector<Polygon2D::Outline> cleaned;
    for (const auto& o : outlines) {
        auto c = Polygon2D::Clean(o);
        if (c.size() >= 3) cleaned.push_back(std::move(c));
    }
    auto add = [&](Vector3 p, Vector3 n) {
        m.vertices.push_back({p, n, color, {p.x, p.y}});
        return static_cast<uint32_t>(m.vertices.size() - 1);
    };

    for (const auto& shape : Polygon2D::GroupHoles(cleaned)) {
        // Faces.
        bool fan = bulge > 0 && shape.holes.empty();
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
                    if (side < 0) n = -n;
                    const uint32_t ia = add(a, n), ib = add(b, n), it = add(tip, n);
                    if (side > 0)
                        m.indices.insert(m.indices.end(), {it, ia, ib});
                    else
                        m.indices.insert(m.indices.end(), {it, ib, ia});
                }
            }
        } else {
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
                edgeN[i] = Vector3{d.y, -d.x, 0}.Normalized();
            }
            const float smoothCos = std::cos(35.0f * Mathf::Deg2Rad);
            auto cornerNormal = [&](size_t corner, size_t edge) {
                const size_t prev = (corner + n - 1) % n;
                if (Vector3::Dot(edgeN[prev], edgeN[corner]) >= smoothCos) return (edgeN[prev] + edgeN[corner]).Normalized();
                return edgeN[edge];
            };
            for (size_t i = 0; i < n; ++i) {
                const size_t j = (i + 1) % n;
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
            const float su = (k == 1 || k == 2) ? 1.f : -1.f, sv = (k >= 2) ? 1.f : -1.f;
            const Vector3 p = Vector3::Scale(n + u * su + v * sv, h);
            m.vertices.push_back({p, n, c, {(su + 1) / 2, (sv + 1) / 2}});
        }
        m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    OrientOutwards(m);
    for (int k = 0; k < 8; ++k) m.hull.push_back({(k & 1) ? h.x : -h.x, (k & 2) ? h.y : -h.y, (k & 4) ? h.z : -h.z});
    return m;
}

MeshData MeshGen::RoundedBox(Vector3 size, float radius, Color c, int steps) {
    const Vector3 h = size * 0.5f;
    radius = std::clamp(radius, 0.0f, std::min({h.x, h.y, h.z}));
    if (radius <= 1e-5f) return Box(size, c);
    steps = std::max(1, steps);
    const Vector3 inner = h - Vector3::one() * radius;
    // Grid lines on each axis: the rounded band, then the flat middle, then the band again.
    auto lines = [&](float half, float in) {
        std::vector<float> v;
        for (int i = 0; i <= steps; ++i) v.push_back(-in - radius * std::cos(Mathf::PI / 2 * i / steps));
        for (int i = steps; i >= 0; --i) v.push_back(in + radius * std::cos(Mathf::PI / 2 * i / steps));
        if (in <= 1e-6f) v.erase(v.begin() + steps);  // no flat middle: do not repeat the centre line
        (void)half;
        return v;
    };
    const std::vector<float> L[3] = {lines(h.x, inner.x), lines(h.y, inner.y), lines(h.z, inner.z)};
    MeshData m;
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
                    if (sign > 0)
                        m.indices.insert(m.indices.end(), {a, b, e, a, e, d});
                    else
                        m.indices.insert(m.indices.end(), {a, e, b, a, d, e});
                }
        }
    }
    OrientOutwards(m);
    // Hull: the corner spheres' extreme points are enough for a rounded box.
    for (int k = 0; k < 8; ++k) {
        const Vector3 corner{(k & 1) ? inner.x : -inner.x, (k & 2) ? inner.y : -inner.y, (k & 4) ? inner.z : -inner.z};
        const Vector3 s{(k & 1) ? 1.f : -1.f, (k & 2) ? 1.f : -1.f, (k & 4) ? 1.f : -1.f};
        m.hull.push_back(corner + Vector3{s.x * radius, 0, 0});
        m.hull.push_back(corner + Vector3{0, s.y * radius, 0});
        m.hull.push_back(corner + Vector3{0, 0, s.z * radius});
        m.hull.push_back(corner + s * (radius * 0.57735f));
    }
    return m;
}

MeshData MeshGen::Cylinder(float radius, float height, Color c, int segments) {
    const float h = height / 2;
    return Lathe({{0, -h, c}, {radius, -h, c, true}, {radius, h, c, true}, {0, h, c}}, segments);
}

MeshData MeshGen::Cone(float radius, float height, Color c, int segments) {
    const float h = height / 2;
    return Lathe({{0, -h, c}, {radius, -h, c, true}, {0, h, c, true}}, segments);
}

MeshData MeshGen::Torus(float majorRadius, float minorRadius, Color c, int segments, int sides) {
    std::vector<LathePoint> loop;
    for (int i = 0; i < sides; ++i) {
        const float a = -Mathf::PI / 2 + TAU * i / sides;
        loop.push_back({majorRadius + minorRadius * std::cos(a), minorRadius * std::sin(a), c});
    }
    return Lathe(loop, segments, true);
}

MeshData MeshGen::Capsule(float radius, float height, Color c, int segments) {
    const float half = std::max(0.0f, height / 2 - radius);
    std::vector<LathePoint> p = Arc(0, -half, radius, radius, -Mathf::PI / 2, 0, 6, c);
    AddAll(p, Arc(0, half, radius, radius, 0, Mathf::PI / 2, 6, c), false);
    return Lathe(p, segments);
}

MeshData MeshGen::Star(Color c, int points) {
    points = std::max(3, points);
    Polygon2D::Outline o;
    for (int i = 0; i < points * 2; ++i) {
        const float a = Mathf::PI / 2 + Mathf::PI * i / points;
        const float r = (i % 2 == 0) ? 0.5f : 0.22f;
        o.push_back({r * std::cos(a), r * std::sin(a) - 0.03f});
    }
    MeshData m = Extrude({o}, 0.16f, c, 0.1f);
    return m;
}

MeshData MeshGen::Heart(Color c) {
    Polygon2D::Outline o;
    const int steps = 48;
    for (int i = 0; i < steps; ++i) {
        const float t = TAU * i / steps;
        const float x = 16 * std::pow(std::sin(t), 3.0f);
        const float y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
        // Centred so that the fan point sits between the lobes and the tip.
        o.push_back({x / 34.0f, (y + 3.0f) / 34.0f});
    }
    if (Polygon2D::SignedArea(o) < 0) std::reverse(o.begin(), o.end());
    return Extrude({o}, 0.2f, c, 0.1f);
}

MeshData MeshGen::Gem(Color c, int facets) {
    MeshData m = Lathe({{0, -0.42f, c, true},
                        {0.45f, 0.04f, c, true},
                        {0.45f, 0.1f, c, true},
                        {0.28f, 0.28f, c, true},
                        {0, 0.28f, c, true}},
                       std::max(3, facets));
    m.Flatten();
    return m;
}

MeshData MeshGen::Pyramid(Color c) {
    MeshData m = Lathe({{0, -0.38f, c, true}, {0.6f, -0.38f, c, true}, {0, 0.42f, c, true}}, 4);
    m.Flatten();
    m.Transform({}, Quaternion::AngleAxis(45, Vector3::up()));
    return m;
}

MeshData MeshGen::Ring(Color band, Color stone) {
    MeshData m = Placed(Torus(0.32f, 0.06f, band, 36, 12), {0, -0.08f, 0}, Quaternion::AngleAxis(90, Vector3::right()));
    m.Append(Gem(stone, 8), {0, 0.33f, 0}, {}, {0.3f, 0.3f, 0.3f});
    return m;
}

MeshData MeshGen::Banana(Color c) {
    // A tapered tube swept along an arc, closed by a point at each end.
    MeshData m;
    const int along = 24, around = 12;
    const float bend = 0.75f, span = 0.85f, thick = 0.14f;
    const Color tip = Shade(Color{0.45f, 0.32f, 0.12f}, 1.0f);
    std::vector<MeshVertex> prev;
    bool prevPole = false;
    for (int k = 0; k <= along; ++k) {
        const float t = static_cast<float>(k) / along;
        const float a = (t - 0.5f) * 2 * span;
        const Vector3 centre{bend * std::sin(a), bend * (1 - std::cos(a)) - 0.18f, 0};
        const Vector3 inward{-std::sin(a), std::cos(a), 0};  // towards the bend's centre
        const float r = (k == 0 || k == along) ? 0 : thick * std::pow(std::sin(Mathf::PI * t), 0.6f) + 0.015f;
        const Color col = (t < 0.07f || t > 0.95f) ? tip : c;
        std::vector<MeshVertex> ring;
        for (int i = 0; i <= around; ++i) {
            const float v = (i == around) ? 0 : TAU * i / around;
            const Vector3 n = (inward * std::cos(v) + Vector3{0, 0, 1} * std::sin(v)).Normalized();
            const Vector3 tangent{std::cos(a), std::sin(a), 0};
            ring.push_back({centre + n * r, r > 0 ? n : (k == 0 ? -tangent : tangent), col,
                            {t, static_cast<float>(i) / around}});
        }
        const bool pole = r == 0;
        if (k > 0) Strip(m, prev, ring, prevPole, pole);
        if (k % 3 == 0 || pole)
            for (int i = 0; i < around; i += 2) m.hull.push_back(ring[static_cast<size_t>(i)].position);
        prev = std::move(ring);
        prevPole = pole;
    }
    OrientOutwards(m);
    return m;
}

MeshData MeshGen::Crescent(Color c) {
    const float R = 0.5f, R2 = 0.42f, d = 0.24f;
    const float x = (R * R - R2 * R2 + d * d) / (2 * d);
    const float y = std::sqrt(std::max(0.0f, R * R - x * x));
    const float a0 = std::atan2(y, x), a1 = TAU - a0;
    const float b0 = std::atan2(-y, x - d) + TAU, b1 = std::atan2(y, x - d);
    Polygon2D::Outline o;
    const int steps = 28;
    for (int i = 0; i <= steps; ++i) {
        const float a = a0 + (a1 - a0) * i / steps;
        o.push_back({R * std::cos(a), R * std::sin(a)});
    }
    for (int i = 1; i < steps; ++i) {
        const float b = b0 + (b1 - b0) * i / steps;
        o.push_back({d + R2 * std::cos(b), R2 * std::sin(b)});
    }
    for (auto& p : o) p.x += 0.12f;  // centre the visible sliver
    return Extrude({o}, 0.2f, c);
}

MeshData MeshGen::Cross(Color c) {
    const float a = 0.16f, b = 0.48f;
    Polygon2D::Outline o{{a, -b}, {a, -a}, {b, -a}, {b, a}, {a, a}, {a, b}, {-a, b}, {-a, a}, {-b, a}, {-b, -a}, {-a, -a}, {-a, -b}};
    return Extrude({o}, 0.24f, c, 0.05f);
}

MeshData MeshGen::Egg(Color c) {
    std::vector<LathePoint> p;
    const int steps = 16;
    for (int i = 0; i <= steps; ++i) {
        const float phi = Mathf::PI * i / steps;
        const float y = -std::cos(phi) * 0.5f;
        const float r = std::sin(phi) * 0.36f * (1.0f - 0.28f * y);
        p.push_back({i == 0 || i == steps ? 0.0f : r, y, c});
    }
    return Lathe(p, 24);
}

MeshData MeshGen::Donut(Color icing) {
    const Color dough{0.85f, 0.6f, 0.33f};
    const int sides = 16;
    const float R = 0.3f, r = 0.17f;
    std::vector<LathePoint> loop;
    for (int i = 0; i < sides; ++i) {
        const float a = -Mathf::PI / 2 + TAU * i / sides;
        const float s = std::sin(a), s2 = std::sin(a + TAU / sides);
        // Icing covers the upper half: a segment is iced when both its ends are above the middle.
        const bool iced = s > -0.2f && s2 > -0.2f;
        loop.push_back({R + r * std::cos(a), r * s * 0.85f, iced ? icing : dough});
    }
    return Lathe(loop, 32, true);
}

MeshData MeshGen::Mushroom(Color cap) {
    const Color stem{0.96f, 0.92f, 0.82f};
    MeshData m = Lathe({{0, -0.45f, stem}, {0.15f, -0.45f, stem, true}, {0.17f, -0.38f, stem}, {0.13f, -0.1f, stem},
                        {0.12f, 0.06f, stem, true}, {0, 0.06f, stem}},
                       18);
    std::vector<LathePoint> top{{0, 0.0f, cap}};
    AddAll(top, Arc(0, 0.02f, 0.5f, 0.45f, 0.0f, Mathf::PI / 2, 10, cap), false);
    top[1].sharp = true;  // the rim
    top.back().r = 0;
    m.Append(Lathe(top, 28));
    // White spots sitting on the dome.
    const Vector3 spots[] = {{0.0f, 0.47f, 0.0f}, {0.3f, 0.36f, 0.1f}, {-0.22f, 0.38f, 0.24f}, {-0.12f, 0.36f, -0.3f},
                             {0.2f, 0.36f, -0.26f}};
    for (Vector3 s : spots) {
        const Vector3 up = (s - Vector3{0, 0.02f, 0}).Normalized();
        const Vector3 axis = Vector3::Cross(Vector3::up(), up);
        const float angle = std::acos(std::clamp(Vector3::Dot(Vector3::up(), up), -1.0f, 1.0f)) * Mathf::Rad2Deg;
        const Quaternion q = axis.SqrMagnitude() > 1e-8f ? Quaternion::AngleAxis(angle, axis) : Quaternion{};
        m.Append(Sphere(0.5f, Color::white(), 12, 6), s, q, {0.16f, 0.05f, 0.16f});
    }
    return m;
}

MeshData MeshGen::Bottle(Color c) {
    const Color cork{0.62f, 0.44f, 0.26f};
    return Lathe({{0, -0.5f, c},
                  {0.2f, -0.5f, c},
                  {0.24f, -0.46f, c},
                  {0.25f, -0.4f, c},
                  {0.25f, 0.02f, c},
                  {0.22f, 0.14f, c},
                  {0.14f, 0.22f, c},
                  {0.09f, 0.28f, c},
                  {0.09f, 0.36f, c, true},
                  {0.105f, 0.36f, cork, true},
                  {0.105f, 0.5f, cork, true},
                  {0, 0.5f, cork}},
                 24);
}

MeshData MeshGen::Cup(Color c) {
    MeshData m = Lathe({{0, -0.4f, c},
                        {0.27f, -0.4f, c, true},
                        {0.32f, 0.35f, c, true},
                        {0.28f, 0.35f, c, true},
                        {0.235f, -0.32f, c, true},
                        {0, -0.32f, c}},
                       28);
    m.Append(Torus(0.15f, 0.04f, c, 20, 10), {0.33f, 0.0f, 0}, Quaternion::AngleAxis(90, Vector3::right()));
    return m;
}

MeshData MeshGen::Bell(Color c) {
    MeshData m = Lathe({{0, -0.28f, c},
                        {0.40f, -0.38f, c, true},
                        {0.44f, -0.34f, c},
                        {0.36f, -0.24f, c},
                        {0.27f, 0.0f, c},
                        {0.23f, 0.2f, c},
                        {0.16f, 0.31f, c},
                        {0, 0.35f, c}},
                       28);
    m.Append(Torus(0.07f, 0.025f, c, 16, 8), {0, 0.4f, 0}, Quaternion::AngleAxis(90, Vector3::right()));
    m.Append(Sphere(0.07f, Shade(c, 0.7f), 12, 8), {0, -0.38f, 0});
    return m;
}

MeshData MeshGen::LetterTile(char32_t letter, Color tile, Color glyph, const Font* font) {
    // The tile stands in the xy plane; the letter stands out of its +z face. That is the face the
    // tile bar turns up towards the camera above the table.
    const float depth = 0.26f;
    MeshData m = RoundedBox({0.9f, 0.9f, depth}, 0.08f, tile, 3);
    if (!font) {
        Log::Warning("[MeshGen] no font: letter tiles come without letters");
        return m;
    }
    auto outlines = font->GlyphOutlines(letter, 5);
    if (outlines.empty()) return m;
    Vector2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
    for (const auto& o : outlines)
        for (Vector2 p : o) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
    const Vector2 centre = (lo + hi) * 0.5f;
    const float extent = std::max(hi.x - lo.x, hi.y - lo.y);
    const float scale = extent > 0 ? 0.62f / extent : 1.0f;
    for (auto& o : outlines)
        for (auto& p : o) p = (p - centre) * scale;
    const float glyphDepth = 0.08f;
    MeshData g = Extrude(outlines, glyphDepth, glyph);
    // The glyph reads from its -z side; turned half round it reads from +z, upright.
    m.Append(g, {0, 0, depth / 2 + glyphDepth / 2 - 0.02f}, Quaternion::AngleAxis(180, Vector3::up()));
    return m;
}

MeshData MeshGen::Hammer(Color head, Color handle) {
    MeshData m = Placed(Cylinder(0.055f, 0.78f, handle, 16), {0, -0.1f, 0});
    m.Append(RoundedBox({0.56f, 0.2f, 0.22f}, 0.05f, head, 2), {0, 0.36f, 0});
    m.Append(Cylinder(0.07f, 0.06f, Shade(handle, 0.8f), 16), {0, -0.5f, 0});
    return m;
}

const std::vector<std::string>& MeshGen::ShapeNames() {
    static const std::vector<std::string> names{"sphere", "box", "roundedbox", "cylinder", "cone",    "torus",
                                                "capsule", "star", "heart", "gem", "pyramid", "ring",
                                                "banana", "crescent", "cross", "egg", "donut", "mushroom",
                                                "bottle", "cup", "bell", "letter", "hammer"};
    return names;
}

MeshData MeshGen::Make(std::string_view shape, Color c, char32_t letter) {
    if (shape == "sphere") return Sphere(0.5f, c);
    if (shape == "box") return Box({0.8f, 0.8f, 0.8f}, c);
    if (shape == "roundedbox") return RoundedBox({0.8f, 0.8f, 0.8f}, 0.15f, c);
    if (shape == "cylinder") return Cylinder(0.35f, 0.8f, c);
    if (shape == "cone") return Cone(0.42f, 0.9f, c);
    if (shape == "torus") return Torus(0.32f, 0.14f, c);
    if (shape == "capsule") return Capsule(0.25f, 1.0f, c);
    if (shape == "star") return Star(c);
    if (shape == "heart") return Heart(c);
    if (shape == "gem") return Gem(c);
    if (shape == "pyramid") return Pyramid(c);
    if (shape == "ring") return Ring(Color{1.0f, 0.8f, 0.25f}, c);
    if (shape == "banana") return Banana(c);
    if (shape == "crescent") return Crescent(c);
    if (shape == "cross") return Cross(c);
    if (shape == "egg") return Egg(c);
    if (shape == "donut") return Donut(c);
    if (shape == "mushroom") return Mushroom(c);
    if (shape == "bottle") return Bottle(c);
    if (shape == "cup") return Cup(c);
    if (shape == "bell") return Bell(c);
    if (shape == "letter") return LetterTile(letter ? letter : U'A', Color{0.98f, 0.93f, 0.8f}, c);
    if (shape == "hammer") return Hammer(c, Color{0.6f, 0.4f, 0.22f});
    Log::Warning("[MeshGen] unknown shape \"" + std::string(shape) + "\", drawn as a sphere");
    return Sphere(0.5f, c);
}

}  // namespace engine
