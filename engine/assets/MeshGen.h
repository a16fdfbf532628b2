#pragma once
// Tools for building meshes in the program: lathes, extrusions and the basic solids, each centred
// on the origin, y up, with a coarse convex point list for its collision hull. No GPU needed, so
// the headless game and physics use the same shapes the window draws. Meshes kept by name live
// in MeshLibrary.
#include <functional>
#include <vector>

#include "engine/assets/MeshData.h"
#include "engine/assets/Polygon2D.h"

namespace engine {

class MeshGen {
public:
    struct LathePoint {
        float r, y;
        Color color = Color::white();
        bool sharp = false;  // a crease: the two sides keep their own normals
    };

    // Turns a profile (radius, height) about the y axis. An open profile should start and end on the
    // axis (r = 0) to be closed; a closed loop (torus) wraps around.
    static MeshData Lathe(const std::vector<LathePoint>& profile, int segments, bool closedLoop = false);
    // Extrudes counter-clockwise outlines (clockwise holes) in the xy plane along z, front face at
    // -depth/2. A bulge raises both faces into a low pyramid over the origin (outlines without holes
    // that are star-shaped about the origin; flat faces otherwise).
    static MeshData Extrude(const std::vector<Polygon2D::Outline>& outlines, float depth, Color color,
                            float bulge = 0);

    static MeshData Sphere(float radius, Color c, int segments = 24, int rings = 14);
    static MeshData Box(Vector3 size, Color c);
    // steps: segments of each face's half of the rounding. 0 gives the fewest triangles: one flat
    // bevel per edge whose normals carry the rounding, for boxes drawn small.
    static MeshData RoundedBox(Vector3 size, float radius, Color c, int steps = 4);
    static MeshData Cylinder(float radius, float height, Color c, int segments = 24);
    static MeshData Cone(float radius, float height, Color c, int segments = 24);
    static MeshData Torus(float majorRadius, float minorRadius, Color c, int segments = 32, int sides = 14);
    static MeshData Capsule(float radius, float height, Color c, int segments = 20);

    // Pieces for shapes of one's own.
    // Joins two rings of equal length (the last vertex repeats the first's position); a pole ring
    // (all on one point) gets no collapsed triangles.
    static void Strip(MeshData& m, const std::vector<MeshVertex>& a, const std::vector<MeshVertex>& b, bool aPole,
                      bool bPole);
    // Turns a closed mesh whose triangles all wind inwards the right way out.
    static void OrientOutwards(MeshData& m);
    // Points on an elliptic arc for a lathe profile, radius clamped at the axis.
    static std::vector<LathePoint> Arc(float cx, float cy, float rx, float ry, float from, float to, int steps, Color c);
    // A lathe whose turn follows a section outline instead of a circle: each profile point scales
    // the section (x, z in the xz plane, counter-clockwise seen from above) by r at height y. Star,
    // heart and gem solids come from this; normals are smoothed up to the crease angle.
    static MeshData Loft(const Polygon2D::Outline& section, const std::vector<LathePoint>& profile,
                         float creaseDegrees = 50);
    struct SweepPoint {
        Vector3 at;
        float radius;
        Color color = Color::white();
    };
    // A tube along a path, closed at both ends: stems, seams, handles, ribbons. Normals are smooth.
    static MeshData Sweep(const std::vector<SweepPoint>& path, int sides = 8);
    // Normals anew from the triangles: faces meeting at a shared position are averaged unless they
    // meet at more than the crease angle, so seams between parts of one solid disappear.
    static void SmoothNormals(MeshData& m, float creaseDegrees = 60);
    // The mesh without its triangles that face along `dir`: sides of a part that lie against or
    // inside another, where no one sees them.
    static MeshData Without(MeshData m, Vector3 dir);
    // Recolours vertex by vertex: stripes, spots, halves.
    static void Paint(MeshData& m, const std::function<Color(const MeshVertex&)>& paint);
    // Moves every vertex and hull point, then smooths the normals anew: bends, bumps, dents.
    static void Deform(MeshData& m, const std::function<Vector3(Vector3)>& move, float creaseDegrees = 60);
    // The rotation taking direction `from` onto direction `to`.
    static Quaternion FromTo(Vector3 from, Vector3 to);
    static MeshData Placed(MeshData m, Vector3 t, Quaternion r = {}, Vector3 s = Vector3::one());
    // The colour scaled by k, channels capped at 1.
    static Color Shade(Color c, float k);

    // While one is alive on a thread, lathes, spheres, cylinders, cones, tori and arcs made there
    // turn in about `share` of their segments, an even count kept even: a look for where it is
    // drawn small, same surface and colours. Parts of 8 segments or fewer keep theirs; Detail(1)
    // inside another gives a part its full count.
    class Detail {
    public:
        explicit Detail(float share);
        ~Detail();
        Detail(const Detail&) = delete;
        Detail& operator=(const Detail&) = delete;
        // n as the innermost live Detail scales it.
        static int Segments(int n);
        // The innermost live Detail's share (1 with none): looks choose their small parts by it.
        static float Share();

    private:
        float before_;
    };
};

}  // namespace engine
