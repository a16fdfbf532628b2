#pragma once
// Procedural meshes for the items: every shape is centred on the origin, about one unit across,
// y up, with a coarse convex point list for its collision hull. No GPU needed, so the headless game
// and physics use the same shapes the window draws.
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Font.h"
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
    static MeshData RoundedBox(Vector3 size, float radius, Color c, int steps = 4);
    static MeshData Cylinder(float radius, float height, Color c, int segments = 24);
    static MeshData Cone(float radius, float height, Color c, int segments = 24);
    static MeshData Torus(float majorRadius, float minorRadius, Color c, int segments = 32, int sides = 14);
    static MeshData Capsule(float radius, float height, Color c, int segments = 20);
    static MeshData Star(Color c, int points = 5);
    static MeshData Heart(Color c);
    static MeshData Gem(Color c, int facets = 8);
    static MeshData Pyramid(Color c);
    static MeshData Ring(Color band, Color stone);
    static MeshData Banana(Color c);
    static MeshData Crescent(Color c);
    static MeshData Cross(Color c);
    static MeshData Egg(Color c);
    static MeshData Donut(Color icing);
    static MeshData Mushroom(Color cap);
    static MeshData Bottle(Color c);
    static MeshData Cup(Color c);
    static MeshData Bell(Color c);
    // A tile with its letter standing out of the +z face, reading upright (y up) seen from +z,
    // the face the tile bar's turn shows to a camera looking down on the table.
    // Without a font the tile comes without the letter.
    static MeshData LetterTile(char32_t letter, Color tile, Color glyph, const Font* font = Font::Default());
    static MeshData Hammer(Color head, Color handle);

    // By an item template's shape name ("sphere", "star", "letter", ...). An unknown name logs a
    // warning and gives a sphere, so a typo in the content shows up without stopping the level.
    static MeshData Make(std::string_view shape, Color color, char32_t letter = 0);
    static const std::vector<std::string>& ShapeNames();
};

}  // namespace engine
