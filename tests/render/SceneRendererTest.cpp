#include "engine/render/SceneRenderer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "RenderTestSupport.h"
#include "engine/assets/DirectionalLight.h"
#include "engine/assets/IconSet.h"
#include "engine/assets/MeshGen.h"
#include "engine/assets/MeshRenderer.h"
#include "engine/assets/MeshOutline.h"
#include "engine/assets/RenderTexture.h"
#include "engine/core/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/particles/UIParticleEffect.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/UI.h"

using namespace engine;

namespace {

constexpr int W = 270, H = 480;

struct Stage {
    Engine eng;
    GameObject* camera;
    GameObject* canvas;
    Stage() {
        Screen::Set(W, H);
        camera = GameObject::Create("Main Camera");
        camera->tag = "MainCamera";
        auto* cam = camera->AddComponent<Camera>();
        cam->backgroundColor = Color{0, 0, 0, 1};
        camera->transform()->localPosition = {0, 0, -10};
        canvas = GameObject::Create("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
    }
    GameObject* Item(const char* name, Vector3 at, Color c, const char* key = "") {
        auto* go = GameObject::Create(name);
        go->transform()->localPosition = at;
        auto* mr = go->AddComponent<MeshRenderer>();
        mr->mesh = std::make_shared<const MeshData>(MeshGen::Sphere(0.5f, c));
        mr->meshKey = key;
        return go;
    }
    GameObject* Panel(Transform* parent, Vector2 pos, Vector2 size) {
        auto* go = CreateUIObject("panel", parent);
        auto* rt = go->GetComponent<RectTransform>();
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        return go;
    }
    ImageData Draw(SceneRenderer& sr) {
        auto target = RenderTarget::Create(W, H);
        sr.Render(eng, W, H, target.get());
        return rendertest::Shared().renderer->ReadPixels();
    }
};

// Screen pixel (x from the left, y from the bottom) of a top-row-first image.
const uint8_t* At(const ImageData& img, int x, int yFromBottom) { return img.Pixel(x, img.height - 1 - yFromBottom); }
bool Reddish(const uint8_t* p) { return p[0] > 100 && p[1] < 60 && p[2] < 60; }

}  // namespace

TEST(SceneRenderer, DrawsActiveMeshesThroughTheMainCamera) {
    REQUIRE_GPU();
    Stage s;
    s.Item("shown", {0, 0, 0}, Color{1, 0, 0});
    s.Item("hidden", {2, 0, 0}, Color{1, 0, 0})->SetActive(false);
    auto* off = s.Item("disabled", {-2, 0, 0}, Color{1, 0, 0});
    off->GetComponent<MeshRenderer>()->SetEnabled(false);
    SceneRenderer sr(gpu);
    const auto img = s.Draw(sr);
    EXPECT_TRUE(Reddish(At(img, W / 2, H / 2)));
    // 2 units to the side at 10 units with a 60 degree view: about 0.19 of the height off centre.
    const int side = static_cast<int>(2.0f / (10 * std::tan(30 * Mathf::Deg2Rad)) * H / 2);
    EXPECT_FALSE(Reddish(At(img, W / 2 + side, H / 2)));
    EXPECT_FALSE(Reddish(At(img, W / 2 - side, H / 2)));

    // Moving the camera moves the picture: the same sphere now sits in the left half.
    s.camera->transform()->localPosition = {1.5f, 0, -10};
    const auto moved = s.Draw(sr);
    EXPECT_FALSE(Reddish(At(moved, W / 2, H / 2)));
    EXPECT_TRUE(Reddish(At(moved, W / 2 - static_cast<int>(1.5f / (10 * std::tan(30 * Mathf::Deg2Rad)) * H / 2), H / 2)));
}

// A renderer's near mesh is what shows between the two LOD sizes; larger, the full mesh, and
// smaller, the coarse copy of the full mesh.
TEST(SceneRenderer, TheNearMeshShowsOnlyAtMiddleSizes) {
    REQUIRE_GPU();
    Stage s;
    auto* item = s.Item("item", {0, 0, 0}, Color{1, 0, 0});
    item->GetComponent<MeshRenderer>()->nearMesh = std::make_shared<const MeshData>(MeshGen::Sphere(0.5f, Color{0, 1, 0}, 12, 8));
    SceneRenderer sr(gpu);
    // One unit at 10 units' depth with a 60 degree view is about 42 pixels of 480.
    struct Case {
        float scale;
        bool near;
    } cases[] = {{0.8f, false}, {1.5f, true}, {2.5f, false}};
    for (const Case& c : cases) {
        item->transform()->localScale = Vector3::one() * c.scale;
        const auto img = s.Draw(sr);
        const uint8_t* p = At(img, W / 2, H / 2);
        EXPECT_EQ(c.near, p[1] > 100 && p[0] < 60) << "scale " << c.scale;
        EXPECT_EQ(!c.near, Reddish(p)) << "scale " << c.scale;
    }
}

// The light comes from the scene's light component: lit from the right, the right side is brighter.
// From a caster's first frame the shadow pass draws coarse depth-only copies of what is shown:
// two balls far out of view widen the light's box until a copy of a few triangles will do.
TEST(SceneRenderer, CastersDrawDepthCopiesFromTheirFirstFrame) {
    REQUIRE_GPU();
    Stage s;
    for (float x : {0.0f, -20.0f, 20.0f}) s.Item("ball", {x, 0, 0}, Color{1, 0, 0});
    SceneRenderer sr(gpu);
    s.Draw(sr);
    const Renderer::Stats& st = gpu.LastFrameStats();
    const long lit = st.triangles - st.shadowTriangles;  // the one ball in view
    EXPECT_GT(st.shadowTriangles, 0);
    // Each of the three casts a copy with a fifth fewer triangles than the ball shown, or fewer.
    EXPECT_LT(st.shadowTriangles * 5, 3 * lit * 4);
}

TEST(SceneRenderer, TheSceneLightObjectSetsTheLightDirection) {
    REQUIRE_GPU();
    Stage s;
    s.Item("item", {0, 0, 0}, Color{1, 1, 1});
    auto* sun = GameObject::Create("Directional Light");
    sun->AddComponent<DirectionalLight>();
    SceneRenderer sr(gpu);
    const int dx = static_cast<int>(0.35f / (10 * std::tan(30 * Mathf::Deg2Rad)) * H / 2);
    auto brightness = [&](const ImageData& img, int x) { return At(img, x, H / 2)[0] + At(img, x, H / 2)[1]; };
    sun->transform()->localRotation = Matrix4::LookRotation({-1, 0, 0.3f});  // shining towards -x
    const auto fromRight = s.Draw(sr);
    EXPECT_GT(brightness(fromRight, W / 2 + dx), brightness(fromRight, W / 2 - dx) + 40);
    sun->transform()->localRotation = Matrix4::LookRotation({1, 0, 0.3f});
    const auto fromLeft = s.Draw(sr);
    EXPECT_GT(brightness(fromLeft, W / 2 - dx), brightness(fromLeft, W / 2 + dx) + 40);
}

// Round and flat-faced alike: a box seen square-on through the level's orthographic camera has its
// side faces exactly edge-on.
TEST(SceneRenderer, MeshOutlineDrawsARimWhileEnabled) {
    REQUIRE_GPU();
    for (bool box : {false, true}) {
        SCOPED_TRACE(box ? "box" : "sphere");
        Stage s;
        auto* item = s.Item("item", {0, 0, 0}, Color{1, 0, 0});
        if (box) {
            item->GetComponent<MeshRenderer>()->mesh = std::make_shared<const MeshData>(MeshGen::Box({1, 1, 1}, Color{1, 0, 0}));
            s.camera->GetComponent<Camera>()->orthographic = true;
            s.camera->GetComponent<Camera>()->orthographicSize = 2;
        }
        auto* outline = item->AddComponent<MeshOutline>();
        outline->OutlineColor = Color{0, 1, 0, 1};
        outline->OutlineWidth = 20;  // at 1080 wide: 5 px here
        SceneRenderer sr(gpu);
        auto countGreen = [](const ImageData& img) {
            int n = 0;
            for (size_t i = 0; i < img.rgba.size(); i += 4) n += (img.rgba[i + 1] > 200 && img.rgba[i] < 60) ? 1 : 0;
            return n;
        };
        EXPECT_GT(countGreen(s.Draw(sr)), 100);
        outline->SetEnabled(false);
        EXPECT_EQ(countGreen(s.Draw(sr)), 0);
    }
}

TEST(SceneRenderer, CanvasesDrawOverTheMeshesAndBackdropsUnder) {
    REQUIRE_GPU();
    Stage s;
    s.Item("item", {0, 0, 0}, Color{1, 0, 0});
    // A blue panel at the bottom (reference canvas units), over nothing.
    auto* bottom = s.Panel(s.canvas->transform(), {0, -700}, {600, 200});
    bottom->AddComponent<Image>()->color = Color{0, 0, 1, 1};
    // A white square over the centre, half transparent through its group.
    auto* centre = s.Panel(s.canvas->transform(), {0, 0}, {100, 100});
    centre->AddComponent<Image>()->color = Color::white();
    centre->AddComponent<CanvasGroup>()->alpha = 0.5f;
    // A full-screen green backdrop behind everything.
    auto* back = GameObject::Create("Backdrop");
    back->AddComponent<RectTransform>();
    back->AddComponent<Canvas>()->sortingOrder = -1;
    auto* fill = s.Panel(back->transform(), {0, 0}, {0, 0});
    fill->GetComponent<RectTransform>()->StretchToParent();
    fill->AddComponent<Image>()->color = Color{0, 0.5f, 0, 1};

    SceneRenderer sr(gpu);
    const auto img = s.Draw(sr);
    const float scale = s.canvas->GetComponent<Canvas>()->ScaleFactor();
    const auto* b = At(img, W / 2, static_cast<int>((960 - 700) * scale));
    EXPECT_GT(b[2], 240);
    EXPECT_LT(b[0], 10);
    const auto* c = At(img, W / 2, H / 2);  // half white over the red sphere
    EXPECT_GT(c[0], 200);
    EXPECT_GT(c[1], 90);
    EXPECT_LT(c[1], 170);
    const auto* corner = At(img, 3, H - 3);  // the backdrop shows where nothing else is
    EXPECT_NEAR(corner[1], 128, 3);
    EXPECT_LT(corner[0], 10);
}

TEST(SceneRenderer, ItemPicturesAndTextsInTheUi) {
    REQUIRE_GPU();
    if (!gpu.HasFont()) GTEST_SKIP() << "no font installed (fonts-dejavu-core)";
    Stage s;
    s.Item("template", {0, 0, 0}, Color{1, 0, 0}, "item:7")->SetActive(false);  // templates stay inactive
    auto* pic = s.Panel(s.canvas->transform(), {0, 300}, {300, 300});
    pic->AddComponent<Image>()->sprite = "item:7";
    auto* label = s.Panel(s.canvas->transform(), {0, -300}, {900, 200});
    auto* text = label->AddComponent<Text>();
    text->text = "LEVEL 7";
    text->fontSize = 120;
    text->color = Color{1, 1, 0, 1};
    auto* missing = s.Panel(s.canvas->transform(), {0, -700}, {100, 100});
    missing->AddComponent<Image>()->sprite = "item:999";  // not built yet: nothing, no white box

    SceneRenderer sr(gpu);
    const auto img = s.Draw(sr);
    img.SavePng((std::filesystem::temp_directory_path() / "trinket-render-tests" / "ui.png").string());
    const float scale = s.canvas->GetComponent<Canvas>()->ScaleFactor();
    EXPECT_TRUE(Reddish(At(img, W / 2, static_cast<int>((960 + 300) * scale))));
    int yellow = 0;
    for (int y = static_cast<int>((960 - 400) * scale); y < static_cast<int>((960 - 200) * scale); ++y)
        for (int x = 0; x < W; ++x) {
            const auto* p = At(img, x, y);
            yellow += (p[0] > 200 && p[1] > 200 && p[2] < 80) ? 1 : 0;
        }
    EXPECT_GT(yellow, 150);
    const auto* m = At(img, W / 2, static_cast<int>((960 - 700) * scale));
    EXPECT_LT(m[0] + m[1] + m[2], 30);
    IconSet::Register("star", [] { return MeshGen::Sphere(0.5f, Color{1.0f, 0.8f, 0.15f}); });
    EXPECT_TRUE(sr.Sprite("icon:star"));
    EXPECT_FALSE(sr.Sprite("icon:no-such-icon"));
}

TEST(SceneRenderer, APictureIsKeptOnDiskAndShownAgainFromThere) {
    REQUIRE_GPU();
    const auto folder = std::filesystem::temp_directory_path() / ("trinket-pictures-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    auto files = [&] {
        std::error_code ec;
        int n = 0;
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) ++n;
        return n;
    };
    Stage s;
    auto* item = s.Item("template", {0, 0, 0}, Color{1, 0, 0}, "item:7");
    item->SetActive(false);
    s.Panel(s.canvas->transform(), {0, 0}, {600, 600})->AddComponent<Image>()->sprite = "item:7";
    s.camera->SetActive(false);  // the picture alone

    SceneRenderer drawn(gpu, folder.string());
    const ImageData first = s.Draw(drawn);
    EXPECT_TRUE(Reddish(At(first, W / 2, H / 2)));
    EXPECT_EQ(files(), 1);
    SceneRenderer again(gpu, folder.string());
    const ImageData second = s.Draw(again);
    EXPECT_EQ(second.rgba, first.rgba) << "the kept picture shows as it was drawn";
    EXPECT_EQ(files(), 1);

    item->GetComponent<MeshRenderer>()->tint = Color{0.2f, 1, 0.2f};  // another picture, kept beside it
    SceneRenderer tinted(gpu, folder.string());
    const ImageData green = s.Draw(tinted);
    EXPECT_FALSE(Reddish(At(green, W / 2, H / 2)));
    EXPECT_EQ(files(), 2);
    std::filesystem::remove_all(folder);
}

TEST(SceneRenderer, MasksClipTheirChildrenAndParticlesShow) {
    REQUIRE_GPU();
    Stage s;
    // A mask over the left half of the screen; its child spans the whole width.
    auto* viewport = s.Panel(s.canvas->transform(), {-270, 0}, {540, 1920});
    viewport->AddComponent<RectMask2D>();
    auto* wide = s.Panel(viewport->transform(), {270, 0}, {1080, 400});
    wide->AddComponent<Image>()->color = Color{0, 1, 0, 1};
    // A burst of red sparks in the middle of the top half.
    auto* sparks = s.Panel(s.canvas->transform(), {0, 600}, {100, 100});
    auto* fx = sparks->AddComponent<UIParticleEffect>();
    fx->burstCount = 20;
    fx->duration = 0;
    fx->lifetime = 5;
    fx->startColor = fx->endColor = Color{1, 0, 0, 1};
    fx->Play();
    s.eng.StepFrames(3);
    ASSERT_GT(fx->particleCount(), 0);

    SceneRenderer sr(gpu);
    const auto img = s.Draw(sr);
    EXPECT_GT(At(img, W / 4, H / 2)[1], 240);
    EXPECT_LT(At(img, 3 * W / 4, H / 2)[1], 10);
    int red = 0;
    for (int y = H / 2; y < H; ++y)
        for (int x = 0; x < W; ++x) red += Reddish(At(img, x, y)) ? 1 : 0;
    EXPECT_GT(red, 50);
}

// A second camera with a target texture draws only the layers it culls in, and a raw image
// naming the texture shows that picture in the UI; the main camera leaves those layers out.
TEST(SceneRenderer, CameraWithATargetTextureIsShownByARawImage) {
    REQUIRE_GPU();
    Stage s;
    s.camera->GetComponent<Camera>()->cullingMask = ~(1u << 5);
    s.Item("sparkle", {50, 0, 0}, Color{1, 0, 0})->layer = 5;
    auto* camObj = GameObject::Create("ParticlesCamera");
    camObj->transform()->localPosition = {50, 0, -3};
    auto* cam = camObj->AddComponent<Camera>();
    cam->cullingMask = 1u << 5;
    cam->backgroundColor = Color{0, 0, 0, 0};
    cam->targetTexture = std::make_shared<RenderTexture>(64, 64, 32);
    s.Item("around", {50, 0, 0}, Color{0, 0, 1})->transform()->localScale = {3, 3, 3};  // layer 0: not its layer
    s.Item("culled", {0, 3, 0}, Color{1, 0, 0})->layer = 5;  // in the main camera's view, but not its layer
    auto* shown = s.Panel(s.canvas->transform(), {0, 0}, {400, 400});
    shown->AddComponent<RawImage>()->texture = cam->targetTexture->name();
    SceneRenderer sr(gpu);
    const auto img = s.Draw(sr);
    EXPECT_TRUE(Reddish(At(img, W / 2, H / 2))) << "the sphere seen by the second camera, in the UI";
    const int up = static_cast<int>(3.0f / (10 * std::tan(30 * Mathf::Deg2Rad)) * H / 2);
    EXPECT_FALSE(Reddish(At(img, W / 2, H / 2 + up)));
    const auto* corner = At(img, 3, 3);
    EXPECT_LT(corner[0] + corner[1] + corner[2], 30) << "the main camera's clear colour elsewhere";
}

// An icon may work out its turn from its built mesh: it is drawn turned as one given its turn
// up front, here a bar along x stood upright.
TEST(SceneRenderer, IconsTurnedByTheirMeshAreDrawnTurned) {
    REQUIRE_GPU();
    Stage s;
    const auto bar = [] { return MeshGen::Box({1.0f, 0.2f, 0.2f}, Color{1, 0, 0}); };
    const Quaternion upright = Quaternion::AngleAxis(90, Vector3::forward());
    IconSet::Register("test-bar-given", bar, upright);
    IconSet::Register("test-bar-worked-out", bar, [upright](const MeshData& m) { return m.Empty() ? Quaternion{} : upright; });
    const float xs[] = {-270, 270};
    const char* names[] = {"icon:test-bar-given", "icon:test-bar-worked-out"};
    for (int i = 0; i < 2; ++i) s.Panel(s.canvas->transform(), {xs[i], 0}, {400, 400})->AddComponent<Image>()->sprite = names[i];
    SceneRenderer sr(gpu);
    const auto img = s.Draw(sr);
    const float scale = s.canvas->GetComponent<Canvas>()->ScaleFactor();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        const int cx = static_cast<int>((540 + xs[i]) * scale), cy = static_cast<int>(960 * scale);
        const int off = static_cast<int>(120 * scale);
        EXPECT_TRUE(Reddish(At(img, cx, cy + off)));  // upright: red above the middle
        const auto* side = At(img, cx + off, cy);     // and nothing beside it
        EXPECT_LT(side[0] + side[1] + side[2], 60);
    }
}
