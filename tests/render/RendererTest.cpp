#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "RenderTestSupport.h"
#include "engine/assets/MeshGen.h"
#include "engine/assets/MeshLod.h"
#include "engine/render/GL.h"

using namespace engine;
using rendertest::CountUnlike;

namespace {

struct Scene {
    std::vector<std::shared_ptr<GpuMesh>> meshes;
};

// Camera 6 units in front of the origin looking at it, like the level's view of the table.
void LookAtOrigin(Renderer& r, float aspect) {
    const Vector3 eye{0, 2.5f, -6};
    // The rotation comes from the direction to the origin, so moving `eye` keeps the origin in the
    // centre of the picture. As set, the view looks down by about 23 degrees (2.5 up over 6 back).
    const Quaternion rot = Matrix4::LookRotation(Vector3{0, 0, 0} - eye);
    r.SetCamera(Matrix4::View(eye, rot), Matrix4::Perspective(40, aspect, 0.3f, 50), eye);
}

// Safe to call repeatedly: create_directories does not fail on a directory that already exists.
// Files from an earlier run stay there until they are overwritten.
std::filesystem::path OutDir() {
    auto dir = std::filesystem::temp_directory_path() / "trinket-render-tests";
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace

// Every kind of solid, each in its own cell: a cell left blank means a shape that does not draw.
TEST(Renderer, EveryShapeDrawsLitAndShadowed) {
    // Expands to several statements, declares the local `gpu` and may return from the test, so it
    // has to stand directly in the test body, ahead of any drawing.
    REQUIRE_GPU();
    const Color c{0.9f, 0.35f, 0.3f};
    const std::vector<MeshData> shapes{
        MeshGen::Sphere(0.5f, c), MeshGen::Box({0.8f, 0.8f, 0.8f}, c), MeshGen::RoundedBox({0.8f, 0.8f, 0.8f}, 0.15f, c),
        MeshGen::Cylinder(0.35f, 0.8f, c), MeshGen::Cone(0.42f, 0.9f, c), MeshGen::Torus(0.32f, 0.14f, c),
        MeshGen::Capsule(0.25f, 1.0f, c),
        MeshGen::Extrude({{{0.5f, -0.4f}, {0.0f, 0.5f}, {-0.5f, -0.4f}}}, 0.2f, c, 0.1f),
    };
    // Rounds the rows up: 8 shapes give (8 + 3) / 4 = 2 rows, a ninth would give 3. The target is
    // then 640 x 320.
    const int cols = 4, rows = static_cast<int>((shapes.size() + cols - 1) / cols), cell = 160;
    auto target = RenderTarget::Create(cols * cell, rows * cell);
    ASSERT_TRUE(target);
    std::vector<std::shared_ptr<GpuMesh>> meshes;
    for (const auto& m : shapes) meshes.push_back(GpuMesh::Upload(m));
    auto floor = GpuMesh::Upload(MeshGen::Box({1, 1, 1}, Color{0.55f, 0.75f, 0.95f}));

    gpu.BeginFrame(*target, Color{0.1f, 0.1f, 0.15f, 1});
    // Half sizes of the view in world units: 1.2 high and 2.4 wide, the same 2:1 as the target, so
    // each 160 px cell covers 1.2 units and shapes are not stretched.
    const float halfH = rows * 0.6f, halfW = cols * 0.6f;
    const Vector3 eye{0, 14, -8};
    // An orthographic view shows every cell at the same scale, near or far.
    gpu.SetCamera(Matrix4::View(eye, Matrix4::LookRotation(-eye)), Matrix4::Orthographic(halfH, halfW / halfH, 0.1f, 60), eye);
    for (size_t i = 0; i < shapes.size(); ++i) {
        // For i = 5 the cell is column 1, row 1, placed at x = (1 - 1.5) * 1.2 = -0.6 and z = (0.5
        // - 1) * 1.44 = -0.72. The second 1.2 on z makes up for the slanted view, which shortens
        // depth to about 0.87.
        const int cx = static_cast<int>(i) % cols, cy = static_cast<int>(i) / cols;
        // Cells run left to right, top to bottom as the camera sees the table.
        const Vector3 at{(cx - (cols - 1) * 0.5f) * 1.2f, 0.5f, ((rows - 1) * 0.5f - cy) * 1.2f * 1.2f};
        gpu.DrawMesh(*meshes[i], Matrix4::TRS(at, Quaternion::Euler(-20, 30, 0), Vector3::one()));
    }
    // Centred 0.1 below zero and 0.2 thick, so its top lies at y = 0 under the shapes. At 5.6 x
    // 3.2 units it reaches past the edges of the view.
    gpu.DrawMesh(*floor, Matrix4::TRS({0, -0.1f, 0}, {}, {cols * 1.4f, 0.2f, rows * 1.6f}), Color::white(), false);
    gpu.EndFrame();
    const ImageData img = gpu.ReadPixels();
    ASSERT_EQ(img.width, cols * cell);
    img.SavePng((OutDir() / "shapes.png").string());

    // A lit, shadowed table has many shades; an unlit or missing pass leaves few.
    std::set<uint32_t> shades;
    // Packs red, green and blue into one number so that the set counts distinct colours; alpha is
    // left out.
    for (size_t i = 0; i < img.rgba.size(); i += 4) shades.insert(img.rgba[i] << 16 | img.rgba[i + 1] << 8 | img.rgba[i + 2]);
    EXPECT_GT(shades.size(), 500u);
}

TEST(Renderer, MeshesShowInTheirColourAndOutlinesAroundThem) {
    REQUIRE_GPU();
    auto target = RenderTarget::Create(200, 200);
    ASSERT_TRUE(target);
    auto sphere = GpuMesh::Upload(MeshGen::Sphere(0.8f, Color{1, 0, 0}));
    // Must match the clear colour in `draw`, or every background pixel would count as covered.
    const uint8_t background[4] = {0, 0, 255, 255};

    // Each call is a complete frame of the same scene, so the two pictures differ only by the
    // outline. Shadows are off to leave plain shading.
    auto draw = [&](float outline) {
        gpu.BeginFrame(*target, Color{0, 0, 1, 1});
        LookAtOrigin(gpu, 1.0f);
        Light l;
        l.shadows = false;
        gpu.SetLight(l);
        gpu.DrawMesh(*sphere, Matrix4::Identity());
        if (outline > 0) gpu.DrawOutline(*sphere, Matrix4::Identity(), Color{0, 1, 0, 1}, outline);
        gpu.EndFrame();
        return gpu.ReadPixels();
    };
    auto count = [](const ImageData& img, auto pred) {
        int n = 0;
        for (size_t i = 0; i < img.rgba.size(); i += 4) n += pred(img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]) ? 1 : 0;
        return n;
    };
    const auto plain = draw(0);
    const int covered = CountUnlike(plain, background);
    // The sphere's radius comes out near 34 px, about 3600 pixels. The limits catch a missing mesh
    // and one that fills the view.
    EXPECT_GT(covered, 2000);
    EXPECT_LT(covered, 200 * 200 / 2);
    const auto centre = plain.Pixel(100, 100);
    EXPECT_GT(centre[0], 120);
    EXPECT_LT(centre[1], 80);
    // No bright green without an outline, so all green counted in the next picture belongs to it.
    EXPECT_EQ(count(plain, [](int r, int g, int b) { return g > 200 && r < 60 && b < 60; }), 0);

    const auto outlined = draw(5);
    const int green = count(outlined, [](int r, int g, int b) { return g > 200 && r < 60 && b < 60; });
    // A ring about 5 px wide around a disc of `covered` pixels.
    const float radius = std::sqrt(covered / 3.14159f);
    // The radius is worked back from the disc's area. With 3600 covered pixels it is about 34, so
    // a 5 px ring holds about 1060 pixels; half of that either way is accepted, a width of roughly
    // 2.5 to 7.5 px.
    EXPECT_NEAR(green, 2 * 3.14159f * radius * 5, 2 * 3.14159f * radius * 2.5f);
    EXPECT_EQ(outlined.Pixel(100, 100)[1], centre[1]) << "the outline must not cover the mesh itself";
}

TEST(Renderer, TextIsDrawnInsideItsRectangleAndAligned) {
    REQUIRE_GPU();
    if (!gpu.HasFont()) GTEST_SKIP() << "no font installed (fonts-dejavu-core)";
    auto target = RenderTarget::Create(400, 120);
    ASSERT_TRUE(target);
    const uint8_t black[4] = {0, 0, 0, 255};
    // Finds the first and last column holding a bright pixel. With nothing drawn it returns
    // {width, -1}.
    auto bounds = [&](const ImageData& img) {
        int x0 = img.width, x1 = -1;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                if (img.Pixel(x, y)[0] > 128) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                }
        return std::pair{x0, x1};
    };
    auto draw = [&](const char* text, TextStyle::HAlign align, float size = 40) {
        gpu.BeginFrame(*target, Color{0, 0, 0, 1});
        TextStyle s;
        s.size = size;
        s.hAlign = align;
        // The rectangle runs from x = 20 to 380, which gives the limits and the centre of 200
        // checked below.
        gpu.DrawText(text, {20, 20, 360, 80}, s);
        gpu.EndFrame();
        return gpu.ReadPixels();
    };
    const auto centred = draw("Nivel 12", TextStyle::HAlign::Center);
    // Needed beside the position checks: an empty picture has bounds {400, -1}, whose middle,
    // 199.5, would pass for centred.
    EXPECT_GT(CountUnlike(centred, black, 100), 300);
    const auto [c0, c1] = bounds(centred);
    EXPECT_GE(c0, 20);
    EXPECT_LE(c1, 380);
    EXPECT_NEAR((c0 + c1) / 2.0, 200, 6);
    const auto left = draw("Nivel 12", TextStyle::HAlign::Left);
    // A few pixels of play, because a glyph's ink need not start right at the edge of its box.
    EXPECT_NEAR(bounds(left).first, 22, 4);
    const auto right = draw("Nivel 12", TextStyle::HAlign::Right);
    EXPECT_NEAR(bounds(right).second, 378, 4);

    // Accented letters of the game's languages come out; unknown bytes do not break the line.
    EXPECT_GT(CountUnlike(draw("Configuració · ¡Año!", TextStyle::HAlign::Center), black, 100), 300);
    // 0xff and 0xfe never occur in UTF-8. The space after \xfe is needed: without it the b of
    // "bytes" would be read as another hex digit of the escape.
    EXPECT_GT(CountUnlike(draw("bad \xff\xfe bytes", TextStyle::HAlign::Center), black, 100), 100);

    TextStyle s;
    s.size = 40;
    const Vector2 a = gpu.MeasureText("Play", s), b = gpu.MeasureText("Play again", s);
    EXPECT_GT(b.x, a.x * 1.5f);
    // "Play again later" does not fit into 150 px on one line, so a limit that works shows up as a
    // height of about two lines or more.
    const Vector2 wrapped = gpu.MeasureText("Play again later", s, 150);
    EXPECT_LE(wrapped.x, 150);
    EXPECT_GT(wrapped.y, a.y * 1.8f);
}

// Fits are remembered between frames: a text drawn again with one thing of its style or box
// changed must look as it does drawn by a renderer that never saw it before.
TEST(Renderer, TextsDrawnAgainWithAnotherStyleOrBoxAreFittedAnew) {
    REQUIRE_GPU();
    if (!gpu.HasFont()) GTEST_SKIP() << "no font installed (fonts-dejavu-core)";
    auto target = RenderTarget::Create(400, 120);
    ASSERT_TRUE(target);
    auto draw = [&](Renderer& r, const std::string& text, ScreenRect box, const TextStyle& s) {
        r.BeginFrame(*target, Color{0, 0, 0, 1});
        r.DrawText(text, box, s);
        r.EndFrame();
        return r.ReadPixels();
    };
    TextStyle base;
    base.size = 40;
    base.shrinkToFit = true;
    base.minSize = 8;
    const ScreenRect wide{20, 20, 360, 80};
    struct Case {
        const char* text;
        ScreenRect boxB;
        std::function<void(TextStyle&)> changeB;
    };
    const std::vector<Case> cases{
        {"Play again later", {20, 20, 110, 80}, [](TextStyle&) {}},
        {"Level complete", {20, 20, 360, 26}, [](TextStyle&) {}},
        {"Coins 120", wide, [](TextStyle& s) { s.size = 22; }},
        {"Out of moves today", {20, 20, 90, 80}, [](TextStyle& s) { s.minSize = 30; }},
        {"Keep going now", {20, 20, 150, 80}, [](TextStyle& s) { s.shrinkToFit = false; }},
        {"Tap to start", {20, 20, 150, 80}, [](TextStyle& s) { s.shrinkToFit = false, s.wrap = false; }},
        {"Daily gift", wide, [](TextStyle& s) { s.bold = true; }},
        {"Two short lines", {20, 10, 170, 100}, [](TextStyle& s) { s.shrinkToFit = false, s.size = 30, s.lineSpacing = 1.6f; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TextStyle b = base;
        c.changeB(b);
        // Two new renderers: which glyphs an atlas already holds moves where new ones go, and
        // that alone may shift a pixel.
        auto seen = Renderer::Create(&Window::GetProcAddress);
        auto fresh = Renderer::Create(&Window::GetProcAddress);
        ASSERT_TRUE(seen && fresh);
        draw(*seen, c.text, wide, base);
        const ImageData again = draw(*seen, c.text, c.boxB, b);
        const ImageData first = draw(*fresh, c.text, c.boxB, b);
        ASSERT_EQ(again.rgba.size(), first.rgba.size());
        EXPECT_TRUE(again.rgba == first.rgba);
    }
}

TEST(Renderer, RoundedRectsAndFills) {
    REQUIRE_GPU();
    auto target = RenderTarget::Create(100, 100);
    ASSERT_TRUE(target);
    const uint8_t whitePixel[4] = {255, 255, 255, 255};
    // A single white texel, so the fill alone decides which pixels light up.
    auto white = Texture::Create(1, 1, Texture::Format::RGBA8, whitePixel);
    // Runs `draw` inside a frame of its own on a black target, so nothing is left over from the
    // picture before.
    auto read = [&](auto draw) {
        gpu.BeginFrame(*target, Color{0, 0, 0, 1});
        draw();
        gpu.EndFrame();
        return gpu.ReadPixels();
    };
    auto lit = [](const ImageData& img, int x, int y) { return img.Pixel(x, y)[0] > 128; };
    // Rows come back top first: Pixel(x, y) is y rows down from the top.
    const auto rounded = read([&] { gpu.DrawRect({0, 0, 100, 100}, Color::white(), 30); });
    EXPECT_FALSE(lit(rounded, 2, 2));
    EXPECT_TRUE(lit(rounded, 50, 50));
    EXPECT_TRUE(lit(rounded, 50, 1));

    struct Case {
        const char* name;
        ImageFill fill;
        std::vector<std::pair<int, int>> on, off;
    };
    // The points are the middles of the quadrants or halves, well away from any fill edge. A
    // clockwise quarter from the top sweeps 12 to 3 o'clock and lights only (75, 25). Three
    // quarters from the bottom pass left, top and right, leaving (75, 75) dark.
    const std::vector<Case> cases{
        {"radial quarter from the top, clockwise", {ImageFill::Method::Radial360, 0.25f, 2, true}, {{75, 25}}, {{25, 25}, {25, 75}, {75, 75}}},
        {"radial quarter from the top, anticlockwise", {ImageFill::Method::Radial360, 0.25f, 2, false}, {{25, 25}}, {{75, 25}, {75, 75}}},
        {"radial three quarters from the bottom", {ImageFill::Method::Radial360, 0.75f, 0, true}, {{25, 75}, {25, 25}, {75, 25}}, {{75, 75}}},
        {"horizontal half from the left", {ImageFill::Method::Horizontal, 0.5f, 0, true}, {{25, 50}}, {{75, 50}}},
        {"vertical half from the bottom", {ImageFill::Method::Vertical, 0.5f, 0, true}, {{50, 75}}, {{50, 25}}},
        {"empty", {ImageFill::Method::Radial360, 0.0f, 0, true}, {}, {{25, 25}, {75, 75}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto img = read([&] { gpu.DrawImage(*white, {0, 0, 100, 100}, Color::white(), c.fill); });
        for (auto [x, y] : c.on) EXPECT_TRUE(lit(img, x, y)) << x << "," << y;
        for (auto [x, y] : c.off) EXPECT_FALSE(lit(img, x, y)) << x << "," << y;
    }

    // Opacity groups multiply; a clip keeps drawing inside its rectangle.
    const auto faded = read([&] {
        // Two halves give 0.25, and 255 * 0.25 is about 64. Each push has its pop, because a level
        // left behind would dim whatever the shared renderer draws next.
        gpu.PushOpacity(0.5f);
        gpu.PushOpacity(0.5f);
        gpu.DrawRect({0, 0, 100, 100}, Color::white());
        gpu.PopOpacity();
        gpu.PopOpacity();
    });
    EXPECT_NEAR(faded.Pixel(50, 50)[0], 64, 3);
    const auto clipped = read([&] {
        gpu.PushClip({0, 0, 50, 100});
        gpu.DrawRect({0, 0, 100, 100}, Color::white());
        gpu.PopClip();
    });
    EXPECT_TRUE(lit(clipped, 25, 50));
    EXPECT_FALSE(lit(clipped, 75, 50));
}

// Item pictures: the mesh fills a clear square, and shows upright when drawn in the UI.
TEST(Renderer, MeshPicturesAreUprightOnAClearBackground) {
    REQUIRE_GPU();
    auto cone = GpuMesh::Upload(MeshGen::Cone(0.5f, 1.0f, Color{1, 0.8f, 0}));
    auto picture = gpu.RenderPicture(*cone, 128, {});
    ASSERT_TRUE(picture);
    auto target = RenderTarget::Create(128, 128);
    // Cleared to zero alpha, so alpha alone tells the cone from its surroundings.
    gpu.BeginFrame(*target, Color{0, 0, 0, 0});
    gpu.DrawImage(*picture, {0, 0, 128, 128});
    gpu.EndFrame();
    const auto img = gpu.ReadPixels();
    EXPECT_EQ(img.Pixel(2, 2)[3], 0);
    EXPECT_GT(img.Pixel(64, 64)[3], 200);
    auto rowWidth = [&](int y) {
        int n = 0;
        for (int x = 0; x < img.width; ++x) n += img.Pixel(x, y)[3] > 128 ? 1 : 0;
        return n;
    };
    // Rows count from the top, so row 35 is nearer the tip and must be narrower than row 95. An
    // upside-down picture would reverse the two.
    EXPECT_LT(rowWidth(35), rowWidth(95)) << "the tip should be at the top";
}

// Items of one kind are drawn together: each instance must keep its own place and tint however
// the draws were interleaved, and each mesh costs one draw call.
TEST(Renderer, InterleavedDrawsOfTwoMeshesKeepEachInstancesPlaceAndTint) {
    REQUIRE_GPU();
    auto target = RenderTarget::Create(180, 180);
    ASSERT_TRUE(target);
    auto cube = GpuMesh::Upload(MeshGen::Box({0.8f, 0.8f, 0.8f}, Color::white()));
    auto ball = GpuMesh::Upload(MeshGen::Sphere(0.45f, Color::white()));
    const Color tints[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    gpu.BeginFrame(*target, Color{0, 0, 0, 1});
    const Vector3 eye{0, 10, 0};
    gpu.SetCamera(Matrix4::View(eye, Matrix4::LookRotation(-eye, Vector3{0, 0, 1})), Matrix4::Orthographic(1.5f, 1.0f, 0.1f, 20), eye);
    Light l;
    l.shadows = false;
    gpu.SetLight(l);
    for (int i = 0; i < 9; ++i) {
        const Vector3 at{(i % 3 - 1) * 1.0f, 0, (1 - i / 3) * 1.0f};
        gpu.DrawMesh(i % 2 ? *ball : *cube, Matrix4::TRS(at, {}, Vector3::one()), tints[(i * 2) % 3]);
    }
    gpu.EndFrame();
    const ImageData img = gpu.ReadPixels();
    for (int i = 0; i < 9; ++i) {
        // Cells run left to right, top to bottom on screen.
        const int x = 30 + (i % 3) * 60, y = 30 + (i / 3) * 60;
        const auto px = img.Pixel(x, y);
        const int want = (i * 2) % 3;
        for (int c = 0; c < 3; ++c) {
            if (c == want) continue;
            EXPECT_GT(px[want], px[c] + 60) << "cell " << i << " channel " << c;
        }
    }
    const Renderer::Stats& st = gpu.LastFrameStats();
    EXPECT_EQ(st.drawCalls, 2);
    EXPECT_EQ(st.instances, 9);
    EXPECT_EQ(st.triangles, 5L * cube->TriangleCount() + 4L * ball->TriangleCount());
}

// A pile at rest keeps its shadow map; a caster that moves, or a light that turns, draws it anew.
TEST(Renderer, ShadowMapIsReusedUntilACasterOrTheLightMoves) {
    REQUIRE_GPU();
    auto target = RenderTarget::Create(160, 160);
    ASSERT_TRUE(target);
    auto cube = GpuMesh::Upload(MeshGen::Box({1, 1, 1}, Color{0.9f, 0.9f, 0.9f}));
    auto floor = GpuMesh::Upload(MeshGen::Box({6, 0.2f, 6}, Color{0.9f, 0.9f, 0.9f}));
    auto draw = [&](float cubeX, Vector3 lightDir) {
        gpu.BeginFrame(*target, Color{0, 0, 0, 1});
        const Vector3 eye{0, 10, 0};
        gpu.SetCamera(Matrix4::View(eye, Matrix4::LookRotation(-eye, Vector3{0, 0, 1})), Matrix4::Orthographic(3, 1.0f, 0.1f, 20), eye);
        Light l;
        l.direction = lightDir;
        gpu.SetLight(l);
        gpu.DrawMesh(*floor, Matrix4::TRS({0, -0.1f, 0}, {}, Vector3::one()), Color::white(), false);
        gpu.DrawMesh(*cube, Matrix4::TRS({cubeX, 1.5f, 0}, {}, Vector3::one()));
        gpu.EndFrame();
        return gpu.ReadPixels();
    };
    const Vector3 down{0.3f, -1, 0.2f};
    const ImageData first = draw(-1, down);
    EXPECT_EQ(gpu.LastFrameStats().shadowMaps, 1);
    const ImageData again = draw(-1, down);
    EXPECT_EQ(gpu.LastFrameStats().shadowMaps, 0);
    EXPECT_EQ(first.rgba, again.rgba);
    const uint8_t black[4] = {0, 0, 0, 255};
    const ImageData moved = draw(1, down);
    EXPECT_EQ(gpu.LastFrameStats().shadowMaps, 1);
    // The floor beside the cube's old place got its light back.
    int lighter = 0;
    for (size_t i = 0; i < first.rgba.size(); i += 4) lighter += moved.rgba[i] > first.rgba[i] + 40 ? 1 : 0;
    EXPECT_GT(lighter, 100);
    EXPECT_GT(CountUnlike(moved, black), 160 * 160 / 2);
    draw(1, Vector3{-0.3f, -1, 0.2f});
    EXPECT_EQ(gpu.LastFrameStats().shadowMaps, 1);
    // Drawn anew for the first place, the map gives the pixels the kept one gave.
    EXPECT_EQ(draw(-1, down).rgba, first.rgba);
    EXPECT_EQ(gpu.LastFrameStats().shadowMaps, 1);
}

// The shadow pass draws the coarsest depth-only copy of a mesh that keeps within a fraction of a
// texel: fewer triangles, the same shadow on the floor and on the balls themselves, within a few
// pixels at its edges.
TEST(Renderer, ShadowsCastByADepthCopyMatchTheFullMesh) {
    REQUIRE_GPU();
    auto target = RenderTarget::Create(240, 240);
    ASSERT_TRUE(target);
    const MeshData ballMesh = MeshGen::Sphere(0.4f, Color{0.9f, 0.8f, 0.3f}, 32, 18);
    auto ball = GpuMesh::Upload(ballMesh);
    auto floor = GpuMesh::Upload(MeshGen::Box({12, 0.2f, 12}, Color{0.9f, 0.9f, 0.9f}));
    auto draw = [&] {
        gpu.BeginFrame(*target, Color{0, 0, 0, 1});
        const Vector3 eye{0, 1.6f, -2.6f};
        gpu.SetCamera(Matrix4::View(eye, Matrix4::LookRotation(Vector3{0, 0.3f, 0} - eye)), Matrix4::Perspective(40, 1.0f, 0.3f, 50), eye);
        gpu.SetLight(Light{});
        gpu.DrawMesh(*floor, Matrix4::TRS({0, -0.1f, 0}, {}, Vector3::one()), Color::white(), false);
        // Two in view; two far out of it widen the light's box to a level's, where a texel is
        // about a sixtieth of an item.
        for (Vector3 at : {Vector3{-0.5f, 0.4f, 0}, Vector3{0.5f, 0.5f, 0.3f}, Vector3{-5, 0.4f, -5}, Vector3{5, 0.4f, 5}})
            gpu.DrawMesh(*ball, Matrix4::TRS(at, Quaternion::Euler(10, 30 * at.x, 0), Vector3::one()));
        gpu.EndFrame();
        return gpu.ReadPixels();
    };
    const ImageData full = draw();
    EXPECT_EQ(gpu.LastFrameStats().shadowTriangles, 4L * ball->TriangleCount());
    for (const DepthMesh& copy : DepthCopies(ballMesh, {0.0f, 0.005f, 0.01f})) ball->AddCaster(GpuMesh::UploadDepth(copy.positions, copy.indices), copy.error);
    const ImageData coarse = draw();
    const long cast = gpu.LastFrameStats().shadowTriangles;
    EXPECT_LT(cast * 3, 4L * ball->TriangleCount() * 2);
    // A copy far coarser than a texel is never drawn: the same casters keep the map drawn before.
    const DepthMesh rough = DepthCopy(ballMesh, 0.1f);
    ball->AddCaster(GpuMesh::UploadDepth(rough.positions, rough.indices), rough.error);
    EXPECT_EQ(draw().rgba, coarse.rgba);
    EXPECT_EQ(gpu.LastFrameStats().shadowMaps, 0);
    int unlike = 0, far = 0;
    for (size_t i = 0; i < full.rgba.size(); i += 4) {
        int d = 0;
        for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(full.rgba[i + c]) - int(coarse.rgba[i + c])));
        unlike += d > 4 ? 1 : 0;
        far += d > 40 ? 1 : 0;
    }
    EXPECT_LT(unlike, 240 * 240 / 200);
    EXPECT_EQ(far, 0);
}

// The window's swap handed to the next frame runs once in it, while the window still shows the
// frame before, whether that frame draws its shadow map again or keeps it; the next frame's
// pixels are those it has when drawn on its own.
TEST(Renderer, ASwapHandedToTheNextFrameRunsBeforeItDrawsToTheWindow) {
    REQUIRE_GPU();
    const int w = rendertest::Shared().window->DrawableWidth(), h = rendertest::Shared().window->DrawableHeight();
    auto cube = GpuMesh::Upload(MeshGen::Box({1, 1, 1}, Color{0.9f, 0.5f, 0.3f}));
    auto floor = GpuMesh::Upload(MeshGen::Box({6, 0.2f, 6}, Color{0.9f, 0.9f, 0.9f}));
    auto draw = [&](float cubeX, Color floorTint) {
        gpu.BeginFrame(w, h, Color{0, 0, 1, 1});
        LookAtOrigin(gpu, float(w) / float(h));
        gpu.DrawMesh(*floor, Matrix4::TRS({0, -0.1f, 0}, {}, Vector3::one()), floorTint, false);
        gpu.DrawMesh(*cube, Matrix4::TRS({cubeX, 0.6f, 0}, Quaternion::Euler(0, 30, 0), Vector3::one()));
        gpu.Flush3D();
        gpu.DrawRect({10, 10, 60, 30}, Color{1, 0, 0, 1});
        gpu.EndFrame();
        return gpu.ReadPixels();
    };
    // What the window shows, read past the renderer so nothing of a frame in progress is flushed.
    auto window = [&] {
        ImageData img;
        img.width = w;
        img.height = h;
        img.rgba.resize(size_t(w) * size_t(h) * 4);
        GLint draw = 0, read = 0;
        gl::GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
        gl::GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
        gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl::ReadBuffer(GL_BACK);
        gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
        gl::ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
        gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw));
        gl::BindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
        img.FlipRows();
        return img;
    };
    struct Case {
        const char* name;
        float cubeX;  // the cube casts: moving it draws the shadow map again
        Color floorTint;
        int shadowMaps;
    };
    for (const Case& c : {Case{"shadow drawn again", 0.8f, Color::white(), 1}, Case{"shadow kept", -0.4f, Color{1, 0.8f, 0.8f, 1}, 0}}) {
        SCOPED_TRACE(c.name);
        const ImageData alone = draw(c.cubeX, c.floorTint);
        const ImageData before = draw(-0.4f, Color::white());
        ASSERT_NE(before.rgba, alone.rgba);
        int runs = 0;
        ImageData shown;
        gpu.PresentLater([&] {
            ++runs;
            shown = window();
        });
        const ImageData after = draw(c.cubeX, c.floorTint);
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(gpu.LastFrameStats().shadowMaps, c.shadowMaps);
        EXPECT_EQ(shown.rgba, before.rgba);
        EXPECT_EQ(after.rgba, alone.rgba);
        gpu.PresentNow();
        EXPECT_EQ(runs, 1);
    }
}

// A window frame drawn from the same meshes, camera and light as the one before puts that 3D
// layer back instead of drawing it, pixel for pixel; the 2D over it is drawn fresh each frame,
// and anything that shows in 3D draws the layer anew.
TEST(Renderer, StillWindowFramesKeepTheir3DLayerAndDraw2DOverIt) {
    REQUIRE_GPU();
    const int w = rendertest::Shared().window->DrawableWidth(), h = rendertest::Shared().window->DrawableHeight();
    auto cube = GpuMesh::Upload(MeshGen::Box({1, 1, 1}, Color{0.9f, 0.5f, 0.3f}));
    auto ball = GpuMesh::Upload(MeshGen::Sphere(0.4f, Color{0.3f, 0.8f, 0.4f}));
    auto floor = GpuMesh::Upload(MeshGen::Box({6, 0.2f, 6}, Color{0.9f, 0.9f, 0.9f}));
    struct Frame {
        float cubeX = -0.4f;
        Color tint = Color::white();
        Vector3 eye{0, 2.5f, -6};
        Vector3 light = Light{}.direction;
        Color clear{0, 0, 1, 1};
        float outline = 3;
        float ballX = 1.2f;   // far outside the view it shows nothing
        bool backdrop = false;  // 2D drawn before the 3D
        float rectX = 10;
        // Two casters at the corners, so the shadow's fit holds while a third, small one moves.
        bool posts = false;
        float pebbleX = 0.9f;
        bool pebbleCasts = true;
    };
    bool kept = false, patched = false;
    int mapsInPart = 0;
    auto draw = [&](const Frame& f) {
        gpu.BeginFrame(w, h, f.clear);
        if (f.backdrop) gpu.DrawRect({0, 0, float(w), float(h) / 3}, Color{0, 1, 0, 1});
        gpu.SetCamera(Matrix4::View(f.eye, Matrix4::LookRotation(-f.eye)), Matrix4::Perspective(40, float(w) / float(h), 0.3f, 50), f.eye);
        Light l;
        l.direction = f.light;
        gpu.SetLight(l);
        gpu.DrawMesh(*floor, Matrix4::TRS({0, -0.1f, 0}, {}, Vector3::one()), Color::white(), false);
        const Matrix4 model = Matrix4::TRS({f.cubeX, 0.6f, 0}, Quaternion::Euler(0, 30, 0), Vector3::one());
        gpu.DrawMesh(*cube, model, f.tint);
        gpu.DrawMesh(*ball, Matrix4::TRS({f.ballX, 0.4f, -0.5f}, {}, Vector3::one()), Color::white(), false);
        if (f.posts) {
            gpu.DrawMesh(*ball, Matrix4::TRS({-2.5f, -0.6f, 2.5f}, {}, Vector3::one()));
            gpu.DrawMesh(*ball, Matrix4::TRS({2.5f, 1.6f, -2.5f}, {}, Vector3::one()));
            gpu.DrawMesh(*ball, Matrix4::TRS({f.pebbleX, 0.9f, 0.8f}, {}, Vector3::one() * 0.5f), Color::white(), f.pebbleCasts);
        }
        gpu.DrawOutline(*cube, model, Color{1, 1, 0, 1}, f.outline);
        gpu.Flush3D();
        gpu.DrawRect({f.rectX, 10, 60, 30}, Color{1, 0, 0, 1});
        gpu.EndFrame();
        kept = gpu.LastFrameStats().layerKept;
        patched = gpu.LastFrameStats().layerPatched;
        mapsInPart = gpu.LastFrameStats().shadowMapsInPart;
        return gpu.ReadPixels();
    };
    const Frame still;
    // A frame from another camera first: what an earlier test drew last may share this one's
    // camera and light, and a frame after one drawn from those is copied as it is drawn.
    Frame elsewhere = still;
    elsewhere.eye = {1.5f, 3, -5};
    draw(elsewhere);
    Frame moved2D = still;
    moved2D.rectX = 150;
    const ImageData fresh2 = draw(moved2D);
    EXPECT_FALSE(kept);
    const ImageData fresh = draw(still);
    EXPECT_FALSE(kept);
    EXPECT_NE(fresh.rgba, fresh2.rgba);
    EXPECT_EQ(draw(moved2D).rgba, fresh2.rgba);
    EXPECT_TRUE(kept);
    EXPECT_EQ(draw(still).rgba, fresh.rgba);
    EXPECT_TRUE(kept);

    struct Change {
        const char* what;
        std::function<void(Frame&)> apply;
    };
    const Change changes[] = {
        {"a mesh moves", [](Frame& f) { f.cubeX = 0.4f; }},
        {"a tint", [](Frame& f) { f.tint = Color{0.5f, 0.5f, 1, 1}; }},
        {"the camera", [](Frame& f) { f.eye = {0.5f, 2.6f, -6}; }},
        {"the light", [](Frame& f) { f.light = {-0.4f, -1, 0.3f}; }},
        {"the clear colour", [](Frame& f) { f.clear = {0.2f, 0, 1, 1}; }},
        {"an outline's width", [](Frame& f) { f.outline = 6; }},
        {"a mesh comes into view", [](Frame& f) { f.ballX = 0.2f; }},
        {"2D under the 3D", [](Frame& f) { f.backdrop = true; }},
    };
    for (const Change& c : changes) {
        Frame f = still;
        c.apply(f);
        EXPECT_NE(draw(f).rgba, fresh.rgba) << c.what;
        EXPECT_FALSE(kept) << c.what;
        // Back to the still scene: drawn (whole or in part) until kept again.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(draw(still).rgba, fresh.rgba) << c.what << " " << i;
        EXPECT_TRUE(kept) << c.what;
    }

    // A mesh that casts nothing moves a little: only the pixels around it are drawn again, as a
    // whole frame would draw them.
    Frame nudged = still;
    nudged.ballX = 1.0f;
    Frame cubeMoved = still;
    cubeMoved.cubeX = 0.4f;
    draw(cubeMoved);
    const ImageData whole = draw(nudged);
    EXPECT_FALSE(patched);
    draw(nudged);
    EXPECT_EQ(draw(still).rgba, fresh.rgba);
    EXPECT_TRUE(patched);
    EXPECT_EQ(draw(nudged).rgba, whole.rgba);
    EXPECT_TRUE(patched);
    EXPECT_EQ(draw(nudged).rgba, whole.rgba);
    EXPECT_TRUE(kept);

    // A small caster moves a little, then stops casting (as a picked item does), while the
    // shadow's fit holds: the shadow map and the layer are drawn again only where that can show,
    // and each frame equals one drawn whole. Whole: after a change of light, both are drawn anew.
    {
        Frame posts = still;
        posts.posts = true;
        std::vector<Frame> steps;
        for (float x : {0.95f, 1.0f, 1.1f}) {
            Frame f = posts;
            f.pebbleX = x;
            steps.push_back(f);
        }
        steps.push_back(steps.back());
        steps.back().pebbleCasts = false;
        steps.push_back(steps.back());
        steps.back().pebbleCasts = true;
        std::vector<ImageData> wholes;
        for (const Frame& f : steps) {
            Frame lit = f;
            lit.light = {-0.4f, -1, 0.3f};
            draw(lit);
            wholes.push_back(draw(f));
            EXPECT_FALSE(patched);
            EXPECT_EQ(mapsInPart, 0);
        }
        draw(posts);
        draw(posts);
        draw(posts);
        EXPECT_TRUE(kept);
        for (size_t i = 0; i < steps.size(); ++i) {
            EXPECT_EQ(draw(steps[i]).rgba, wholes[i].rgba) << "step " << i;
            EXPECT_TRUE(patched) << "step " << i;
            EXPECT_EQ(mapsInPart, 1) << "step " << i;
        }
    }

    // A mesh moving out of sight changes nothing drawn.
    Frame away = still;
    away.ballX = 40;
    const ImageData gone = draw(away);
    draw(away);
    away.ballX = 60;
    EXPECT_EQ(draw(away).rgba, gone.rgba);
    EXPECT_TRUE(kept);
}

// Window frames smooth the stairs along 3D edges; pictures and other targets are left as drawn.
TEST(Renderer, WindowFramesSmoothMeshEdgesAndTargetsDoNot) {
    REQUIRE_GPU();
    const int w = rendertest::Shared().window->DrawableWidth(), h = rendertest::Shared().window->DrawableHeight();
    auto target = RenderTarget::Create(w, h);
    ASSERT_TRUE(target);
    auto cube = GpuMesh::Upload(MeshGen::Box({1.2f, 1.2f, 1.2f}, Color{1, 0, 0}));
    auto draw = [&](RenderTarget* into) {
        if (into)
            gpu.BeginFrame(*into, Color{0, 0, 1, 1});
        else
            gpu.BeginFrame(w, h, Color{0, 0, 1, 1});
        LookAtOrigin(gpu, float(w) / float(h));
        Light l;
        l.shadows = false;
        gpu.SetLight(l);
        gpu.DrawMesh(*cube, Matrix4::TRS({}, Quaternion::Euler(0, 0, 25), Vector3::one()));
        gpu.EndFrame();
        return gpu.ReadPixels();
    };
    // Pixels between the red of the cube and the blue behind it.
    auto blended = [](const ImageData& img) {
        int n = 0;
        for (size_t i = 0; i < img.rgba.size(); i += 4) n += img.rgba[i] > 40 && img.rgba[i + 2] > 40 ? 1 : 0;
        return n;
    };
    const ImageData plain = draw(target.get());
    const ImageData smooth = draw(nullptr);
    EXPECT_GT(blended(smooth), blended(plain) + 100);
    const uint8_t* a = plain.Pixel(w / 2, h / 2);
    const uint8_t* b = smooth.Pixel(w / 2, h / 2);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(a[c], b[c], 2) << "inside a face the colour stays";
    EXPECT_NEAR(smooth.Pixel(3, 3)[2], 255, 2) << "the background stays";
}

// Window frames light their opaque meshes once per pixel after drawing them; targets light each
// mesh as it is drawn. Both must show the same light, shadow, highlight and see-through meshes:
// only the edge pass may tell them apart, along silhouettes.
TEST(Renderer, WindowFramesShowTheLightOfTargets) {
    REQUIRE_GPU();
    const int w = rendertest::Shared().window->DrawableWidth(), h = rendertest::Shared().window->DrawableHeight();
    auto target = RenderTarget::Create(w, h);
    ASSERT_TRUE(target);
    auto floor = GpuMesh::Upload(MeshGen::Box({8, 0.2f, 8}, Color{0.8f, 0.75f, 0.7f}));
    auto cube = GpuMesh::Upload(MeshGen::Box({1, 1, 1}, Color{0.2f, 0.5f, 0.9f}));
    auto ball = GpuMesh::Upload(MeshGen::Sphere(0.6f, Color{0.9f, 0.3f, 0.2f}));
    auto draw = [&](RenderTarget* into) {
        if (into)
            gpu.BeginFrame(*into, Color{0.1f, 0.1f, 0.2f, 1});
        else
            gpu.BeginFrame(w, h, Color{0.1f, 0.1f, 0.2f, 1});
        LookAtOrigin(gpu, float(w) / float(h));
        gpu.DrawMesh(*floor, Matrix4::TRS({0, -0.6f, 0}, {}, Vector3::one()), Color::white(), false);
        gpu.DrawMesh(*cube, Matrix4::TRS({-0.9f, 0.2f, 0}, Quaternion::Euler(0, 30, 0), Vector3::one()));
        gpu.DrawMesh(*ball, Matrix4::TRS({0.9f, 0.4f, -0.3f}, {}, Vector3::one()));
        gpu.DrawMesh(*ball, Matrix4::TRS({0, 0.2f, -1.6f}, {}, {0.6f, 0.6f, 0.6f}), Color{0.3f, 1, 0.3f, 0.5f});
        gpu.EndFrame();
        return gpu.ReadPixels();
    };
    const ImageData forward = draw(target.get());
    const ImageData window = draw(nullptr);
    ASSERT_EQ(window.rgba.size(), forward.rgba.size());
    // Pixels two or more away from any edge: the edge pass leaves them as they are.
    auto flat = [&](int x, int y) {
        const uint8_t* c = forward.Pixel(x, y);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                for (int k = 0; k < 3; ++k)
                    if (std::abs(int(forward.Pixel(x + dx, y + dy)[k]) - int(c[k])) > 8) return false;
        return true;
    };
    int compared = 0, unlike = 0;
    for (int y = 2; y < h - 2; ++y)
        for (int x = 2; x < w - 2; ++x) {
            if (!flat(x, y)) continue;
            ++compared;
            for (int k = 0; k < 3; ++k)
                if (std::abs(int(forward.Pixel(x, y)[k]) - int(window.Pixel(x, y)[k])) > 2) {
                    ++unlike;
                    break;
                }
        }
    EXPECT_GT(compared, w * h / 2);
    EXPECT_LE(unlike, compared / 1000) << "away from edges, the window frame shows the target's light";
    const uint8_t clear[4] = {26, 26, 51, 255};
    EXPECT_GT(CountUnlike(window, clear), w * h / 2) << "the meshes fill most of the frame";
}

// A picture made halfway through a window frame (the first time an item picture is needed) must
// not wipe what the frame already holds, in 3D or in 2D.
TEST(Renderer, PictureMadeMidFrameKeepsTheWindowFrame) {
    REQUIRE_GPU();
    // Drawable pixels, which SDL may report differently from the window size on a high-density
    // display; the positions read back below count in them.
    const int w = rendertest::Shared().window->DrawableWidth(), h = rendertest::Shared().window->DrawableHeight();
    auto cube = GpuMesh::Upload(MeshGen::Box({1, 1, 1}, Color{0, 1, 0}));
    gpu.BeginFrame(w, h, Color{0, 0, 1, 1});
    LookAtOrigin(gpu, float(w) / float(h));
    gpu.DrawMesh(*cube, Matrix4::Identity(), Color::white(), false);
    // In 2D drawing y = 0 is the bottom edge, while Pixel counts rows from the top, hence h - 10
    // for this bar further down.
    gpu.DrawRect({0, 0, float(w) / 2, 40}, Color{1, 0, 0, 1});  // flushes the 3D queue first
    // Draws into a texture of its own while the window's frame is still open, so the renderer has
    // to return to the window afterwards for the next DrawImage and EndFrame.
    auto picture = gpu.RenderPicture(*cube, 64, {});
    ASSERT_TRUE(picture);
    gpu.DrawImage(*picture, {float(w) / 2, 0, 64, 64});
    gpu.EndFrame();
    const ImageData img = gpu.ReadPixels();
    ASSERT_EQ(img.width, w);
    const auto corner = img.Pixel(w - 3, 3);  // top right: only the clear colour
    EXPECT_GT(corner[2], 200);
    EXPECT_LT(corner[0], 40);
    const auto bar = img.Pixel(10, h - 10);  // the red rectangle at the bottom left
    EXPECT_GT(bar[0], 200);
    EXPECT_LT(bar[2], 40);
    const auto mid = img.Pixel(w / 2, h / 2);  // the cube, straight ahead of the camera
    EXPECT_GT(mid[1], 60);
    // Low blue is what separates the cube from the clear colour, whose blue is at full strength.
    EXPECT_LT(mid[2], 100);
}

// The clear of a frame waits for its first draw (after the shadow pass); whatever that draw is,
// nothing of the frame before shows through.
TEST(Renderer, EveryFrameIsClearedWhateverComesFirstInIt) {
    REQUIRE_GPU();
    const int w = 96, h = 96;
    auto target = RenderTarget::Create(w, h);
    ASSERT_TRUE(target);
    auto cube = GpuMesh::Upload(MeshGen::Box({1, 1, 1}, Color{0, 1, 0}));
    struct Case {
        const char* what;
        std::function<void()> draw;
    };
    const Case cases[] = {
        {"nothing drawn", [] {}},
        {"a picture made first", [&] {
             auto picture = gpu.RenderPicture(*cube, 32, {});
             ASSERT_TRUE(picture);
             gpu.DrawImage(*picture, {0, 0, 32, 32});
         }},
        {"a shadowed mesh", [&] {
             LookAtOrigin(gpu, 1.0f);
             gpu.SetLight(Light{});
             gpu.DrawMesh(*cube, Matrix4::Identity());
         }},
        {"a panel, then a mesh", [&] {
             gpu.DrawRect({0, 0, 20, 20}, Color{1, 1, 1, 1});
             LookAtOrigin(gpu, 1.0f);
             gpu.DrawMesh(*cube, Matrix4::Identity());
         }},
    };
    for (const Case& c : cases) {
        gpu.BeginFrame(*target, Color{1, 0, 0, 1});
        gpu.DrawRect({0, 0, float(w), float(h)}, Color{1, 1, 0, 1});
        gpu.EndFrame();
        gpu.BeginFrame(*target, Color{0, 0, 1, 1});
        c.draw();
        gpu.EndFrame();
        const ImageData img = gpu.ReadPixels();
        const auto corner = img.Pixel(w - 2, 1);
        EXPECT_LT(corner[0], 10) << c.what;
        EXPECT_LT(corner[1], 10) << c.what;
        EXPECT_GT(corner[2], 245) << c.what;
    }
}

TEST(Renderer, ScreenshotIsAPngFile) {
    REQUIRE_GPU();
    auto target = RenderTarget::Create(64, 48);
    gpu.BeginFrame(*target, Color{0.2f, 0.4f, 0.6f, 1});
    gpu.DrawRect({8, 8, 20, 20}, Color::white(), 4);
    const auto path = OutDir() / "screenshot.png";
    // A file from an earlier run would otherwise satisfy the checks below. Removing one that is
    // not there is no error.
    std::filesystem::remove(path);
    // Taken before EndFrame, so saving has to work while a frame is open.
    ASSERT_TRUE(gpu.SaveScreenshot(path.string()));
    gpu.EndFrame();
    std::ifstream in(path, std::ios::binary);
    char magic[8] = {};
    in.read(magic, 8);
    // A PNG file starts with the byte 0x89 followed by the letters PNG, hence the offset of 1.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    // Signature, header, an empty data chunk and the end chunk already take 8 + 25 + 12 + 12 = 57
    // bytes, so a larger file holds some picture data.
    EXPECT_GT(std::filesystem::file_size(path), 60u);
    // A missing directory is reported as false.
    EXPECT_FALSE(gpu.SaveScreenshot((OutDir() / "no-such-dir" / "x.png").string()));
}
