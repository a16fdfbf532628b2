/*
 * Turns flat outlines into index triangles by ear clipping. GroupHoles sorts raw outlines by
 * winding into outers with the holes they contain, and Triangulate takes one such pair, splices
 * each hole into the outer ring along a bridge, then cuts corners off the single ring until three
 * points remain. Nothing is kept between calls. Winding must be right on entry, outers
 * counter-clockwise and holes clockwise, because the corner and bridge tests read it from the sign
 * of Cross.
 */
#include "engine/assets/Polygon2D.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {
// Twice the signed area of triangle abc: positive when c lies left of the line from a to b. (0,0),
// (1,0), (0,1) gives 1; swapping the last two gives -1.
float Cross(Vector2 a, Vector2 b, Vector2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// Expects a, b, c counter-clockwise. A point on an edge counts as inside, so an ear with another
// vertex on its border is refused.
bool InTriangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c) {
    return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}

// Both tests are strict, so segments that only touch or share an end do not cross. Triangulate
// relies on this: a bridge ends on a ring vertex and must not be blocked by the two edges that
// meet there.
bool SegmentsCross(Vector2 p1, Vector2 p2, Vector2 q1, Vector2 q2) {
    const float d1 = Cross(q1, q2, p1), d2 = Cross(q1, q2, p2);
    const float d3 = Cross(p1, p2, q1), d4 = Cross(p1, p2, q2);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

struct Node {
    Vector2 p;
    uint32_t index;
};
}  // namespace

float Polygon2D::SignedArea(const Outline& o) {
    double a = 0;
    for (size_t i = 0, n = o.size(); i < n; ++i) {
        const Vector2 p = o[i], q = o[(i + 1) % n];
        a += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    }
    return static_cast<float>(a * 0.5);
}

bool Polygon2D::Contains(const Outline& o, Vector2 p) {
    bool in = false;
    // For an empty outline j wraps to a huge value, but the loop body does not run and the answer
    // is false.
    for (size_t i = 0, j = o.size() - 1; i < o.size(); j = i++) {
        const Vector2 a = o[i], b = o[j];
        // Flips for each edge that a ray to the right crosses. One end must be above p.y and the
        // other not, which skips horizontal edges and so keeps the divisor from being zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

Polygon2D::Outline Polygon2D::Clean(const Outline& o, float epsilon) {
    Outline out = o;
    bool changed = true;
    while (changed && out.size() >= 3) {
        changed = false;
        for (size_t i = 0; i < out.size() && out.size() >= 3; ++i) {
            const size_t n = out.size();
            const Vector2 a = out[(i + n - 1) % n], b = out[i], c = out[(i + 1) % n];
            const float len = (c - a).Magnitude();
            // Cross divided by the length of a-c is b's height over that line, so b goes when it
            // stands no more than epsilon off it.
            if ((b - a).Magnitude() <= epsilon || std::fabs(Cross(a, b, c)) <= epsilon * std::max(len, 1e-6f)) {
                out.erase(out.begin() + static_cast<long>(i));
                changed = true;
                // The next point has moved into slot i. At i = 0 this wraps, and the loop's ++i
                // brings it back to 0.
                --i;
            }
        }
    }
    if (out.size() < 3) out.clear();
    return out;
}

std::vector<Polygon2D::Shape> Polygon2D::GroupHoles(const std::vector<Outline>& outlines) {
    std::vector<Shape> shapes;
    std::vector<const Outline*> holes;
    for (const auto& o : outlines) {
        if (o.size() < 3) continue;
        if (SignedArea(o) > 0)
            shapes.push_back({o, {}});
        else
            holes.push_back(&o);
    }
    for (const Outline* h : holes) {
        // The smallest outer outline that holds the hole owns it.
        Shape* best = nullptr;
        float bestArea = std::numeric_limits<float>::infinity();
        for (auto& s : shapes) {
            const float a = SignedArea(s.outer);
            // Only the hole's first point is tested, so outlines are expected not to cross each
            // other. With nested outers of area 100 and 9 around the hole, the one of 9 wins.
            if (a < bestArea && Contains(s.outer, (*h)[0])) {
                best = &s;
                bestArea = a;
            }
        }
        // best points into shapes, which no longer grows here, so it stays valid. A hole that lies
        // in no outer is dropped.
        if (best) best->holes.push_back(*h);
    }
    return shapes;
}

std::vector<uint32_t> Polygon2D::Triangulate(const Outline& outer, const std::vector<Outline>& holes) {
    std::vector<Node> ring;
    uint32_t next = 0;
    for (Vector2 p : outer) ring.push_back({p, next++});

    // Bridge each hole into the ring, rightmost holes first, through a vertex the hole can see.
    struct HoleRef {
        const Outline* o;
        uint32_t first;
        size_t right;
    };
    std::vector<HoleRef> order;
    for (const auto& h : holes) {
        if (h.size() < 3) {
            // A hole too small to use still takes up its index numbers, so later holes keep
            // matching the caller's point order.
            next += static_cast<uint32_t>(h.size());
            continue;
        }
        size_t r = 0;
        for (size_t i = 1; i < h.size(); ++i)
            if (h[i].x > h[r].x) r = i;
        order.push_back({&h, next, r});
        next += static_cast<uint32_t>(h.size());
    }
    // Going from right to left lets a later hole bridge to one that is already part of the ring.
    std::sort(order.begin(), order.end(), [](const HoleRef& a, const HoleRef& b) {
        return (*a.o)[a.right].x > (*b.o)[b.right].x;
    });
    for (size_t k = 0; k < order.size(); ++k) {
        const HoleRef& h = order[k];
        const Vector2 m = (*h.o)[h.right];
        size_t best = ring.size();
        float bestDist = std::numeric_limits<float>::infinity();
        for (size_t i = 0; i < ring.size(); ++i) {
            const Vector2 v = ring[i].p;
            const float d = (v - m).Magnitude();
            if (d >= bestDist) continue;
            bool blocked = false;
            for (size_t j = 0; j < ring.size() && !blocked; ++j)
                blocked = SegmentsCross(m, v, ring[j].p, ring[(j + 1) % ring.size()].p);
            // Holes before k are in the ring already or were left out; this one and those still
            // waiting have to be tested separately.
            for (size_t q = k; q < order.size() && !blocked; ++q) {
                const Outline& o = *order[q].o;
                for (size_t j = 0; j < o.size() && !blocked; ++j) blocked = SegmentsCross(m, v, o[j], o[(j + 1) % o.size()]);
            }
            // The bridge must leave the vertex into the inside of the polygon.
            if (!blocked) {
                const Vector2 a = ring[(i + ring.size() - 1) % ring.size()].p, c = ring[(i + 1) % ring.size()].p;
                // At a convex corner m must not be right of either edge; at a reflex corner it is
                // enough that it is not right of both.
                const bool convex = Cross(a, v, c) >= 0;
                const bool inside = convex ? (Cross(a, v, m) >= 0 && Cross(v, c, m) >= 0)
                                           : !(Cross(a, v, m) < 0 && Cross(v, c, m) < 0);
                if (!inside) blocked = true;
            }
            if (!blocked) {
                best = i;
                bestDist = d;
            }
        }
        if (best == ring.size()) continue;  // no visible vertex: leave the hole out rather than tear the cap
        std::vector<Node> merged(ring.begin(), ring.begin() + static_cast<long>(best) + 1);
        const Outline& o = *h.o;
        // Runs one step past the end so the hole's starting vertex appears twice; with the ring
        // vertex repeated below, the bridge is walked in and back out. A ring of 4 and a hole of 4
        // become 4 + 5 + 1 = 10 nodes, which clip into 8 triangles.
        for (size_t s = 0; s <= o.size(); ++s) {
            const size_t j = (h.right + s) % o.size();
            merged.push_back({o[j], h.first + static_cast<uint32_t>(j)});
        }
        merged.push_back(ring[best]);
        merged.insert(merged.end(), ring.begin() + static_cast<long>(best) + 1, ring.end());
        ring = std::move(merged);
    }

    // Ear clipping.
    std::vector<uint32_t> tris;
    std::vector<Node> v = ring;
    // Every pass clips one corner, so the loop ends; the bound only guards against a logic slip.
    const size_t maxPasses = v.size();
    for (size_t pass = 0; v.size() > 3 && pass < maxPasses; ++pass) {
        bool clipped = false;
        const size_t n = v.size();
        for (size_t i = 0; i < n; ++i) {
            const Node& a = v[(i + n - 1) % n];
            const Node& b = v[i];
            const Node& c = v[(i + 1) % n];
            if (Cross(a.p, b.p, c.p) <= 0) continue;
            bool empty = true;
            for (size_t j = 0; j < n && empty; ++j) {
                const Vector2 p = v[j].p;
                // Compared by position, not index: bridge ends exist twice, and a copy lying on a
                // corner would otherwise block the ear.
                if (p == a.p || p == b.p || p == c.p) continue;
                if (InTriangle(p, a.p, b.p, c.p)) empty = false;
            }
            if (!empty) continue;
            tris.insert(tris.end(), {a.index, b.index, c.index});
            v.erase(v.begin() + static_cast<long>(i));
            clipped = true;
            // a, b and c refer into v and are stale after the erase, so leave and search the
            // shorter ring afresh.
            break;
        }
        if (!clipped) {
            // Only degenerate corners are left (collinear or doubled points): cut the flattest one.
            size_t pick = 0;
            float bestArea = std::numeric_limits<float>::infinity();
            for (size_t i = 0; i < n; ++i) {
                const float a = std::fabs(Cross(v[(i + n - 1) % n].p, v[i].p, v[(i + 1) % n].p));
                if (a < bestArea) {
                    bestArea = a;
                    pick = i;
                }
            }
            // Emitting this sliver as well keeps the total at two triangles fewer than the ring
            // has nodes.
            tris.insert(tris.end(), {v[(pick + n - 1) % n].index, v[pick].index, v[(pick + 1) % n].index});
            v.erase(v.begin() + static_cast<long>(pick));
        }
    }
    if (v.size() == 3) tris.insert(tris.end(), {v[0].index, v[1].index, v[2].index});
    return tris;
}

}  // namespace engine
