// Every item drawn alone as the tile bar shows it, through the level's camera and light: within
// each shipped level no two items may share both their outline and their colour family, or a
// player would have to tell them apart by a detail (or, colour-blind, not at all).
// TRINKET_ITEM_SHEET=FILE.png also writes every item's picture into one sheet for looking at.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/DirectionalLight.h"
#include "engine/assets/ImageData.h"
#include "engine/assets/MeshRenderer.h"
#include "engine/core/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/SceneRenderer.h"
#include "engine/storage/Paths.h"
#include "game/content/ContentLoader.h"
#include "game/content/ItemMeshes.h"
#include "game/levelplay/GameManager.h"
#include "tests/render/RenderTestSupport.h"

using namespace engine;
using VornBase::ItemMeshes;
using VornBase::ItemTemplateData;

namespace {

// Measures how alike two items look by reducing each to a silhouette mask and a colour histogram.
// Studio holds one scene whose single object takes each mesh in turn, and it renders that object
// on two backgrounds to separate item from background. The test fills a map of pictures by item
// name first, then compares the pairs within each level through Overlap and SameColours. Masks are
// compared index by index, so pictures must share the S by S size.
constexpr int S = 96;

// The mask holds one entry per pixel of the image, and Draw leaves the colour weights summing to
// 1, or all zero when no pixel belongs to the item.
struct Picture {
    ImageData image;
    std::vector<bool> mask;
    std::array<float, 15> colours{};  // 12 hues of 30 degrees, then dark, middle and light greys
};

// Weight of a lit pixel in the colour families, hues shared between the two nearest.
void AddColour(std::array<float, 15>& h, const uint8_t* p) {
    const float r = p[0] / 255.0f, g = p[1] / 255.0f, b = p[2] / 255.0f;
    const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
    // The test on mx keeps pure black from dividing by zero.
    const float sat = mx > 0 ? (mx - mn) / mx : 0;
    // Dark colours read as black whatever their hue.
    if (sat < 0.25f || mx < 0.3f) {
        // Grey pixels put their whole weight in one slot: a brightest channel of 0.2 goes to 12,
        // 0.5 to 13 and 0.9 to 14. Past this branch mx - mn is at least 0.075, so the hue
        // divisions below are safe from zero.
        h[mx < 0.3f ? 12 : mx < 0.7f ? 13 : 14] += 1;
        return;
    }
    float hue = 0;
    // Adding 6 before the modulo wraps negative hues: red 1, green 0, blue 0.5 gives -0.5, which
    // becomes 5.5, or 330 degrees.
    if (mx == r) hue = std::fmod((g - b) / (mx - mn) + 6, 6.0f);
    else if (mx == g) hue = (b - r) / (mx - mn) + 2;
    else hue = (r - g) / (mx - mn) + 4;
    const float bucket = hue * 2;  // 0..12
    // A family's centre lies half a bucket in, so a hue of 15 degrees (bucket 0.5) falls wholly in
    // family 0. Pure red (bucket 0) gives floor -1, which wraps to 11, and t = 0.5 splits it
    // evenly between 11 and 0. The two shares add up to 1, the same weight as a grey pixel.
    const int lo = static_cast<int>(std::floor(bucket - 0.5f) + 12) % 12;
    const float t = bucket - 0.5f - std::floor(bucket - 0.5f);
    h[static_cast<size_t>(lo)] += 1 - t;
    h[static_cast<size_t>((lo + 1) % 12)] += t;
}

class Studio {
public:
    explicit Studio(Renderer& gpu) : sr_(gpu) {
        Screen::Set(S, S);
        camera_ = GameObject::Create("Main Camera");
        camera_->tag = "MainCamera";
        camera_->transform()->localPosition = {0, 10, 0};
        camera_->transform()->localRotation = Quaternion::Euler(90, 0, 0);
        cam_ = camera_->AddComponent<Camera>();
        cam_->orthographic = true;
        cam_->orthographicSize = 0.62f;
        cam_->nearClipPlane = 0.3f;
        cam_->farClipPlane = 20;
        GameObject* light = GameObject::Create("Directional Light");
        light->transform()->localRotation = Quaternion::Euler(60, -30, 0);
        light->AddComponent<DirectionalLight>();
        item_ = GameObject::Create("item");
        renderer_ = item_->AddComponent<MeshRenderer>();
    }

    // The item turned as the tile bar turns it (or `rotation`), seen from the level's camera.
    Picture Draw(const MeshData& mesh, Quaternion rotation) {
        // The renderer gets its own copy of the mesh, so the caller's may go away after the call.
        renderer_->mesh = std::make_shared<const MeshData>(mesh);
        item_->transform()->localRotation = rotation;
        // Drawn on black and on white: a pixel of the item is the same on both.
        const ImageData dark = Shot({0, 0, 0, 1}), light = Shot({1, 1, 1, 1});
        Picture p;
        p.image = dark;
        p.mask.resize(static_cast<size_t>(S * S));
        for (int i = 0; i < S * S; ++i) {
            const uint8_t* a = &dark.rgba[static_cast<size_t>(i) * 4];
            const uint8_t* b = &light.rgba[static_cast<size_t>(i) * 4];
            // Background pixels differ by about 255 between the shots. Edge pixels blended with
            // the background also differ by more than 8 and stay out of both mask and colours.
            const bool in = std::abs(a[0] - b[0]) < 8 && std::abs(a[1] - b[1]) < 8 && std::abs(a[2] - b[2]) < 8;
            p.mask[static_cast<size_t>(i)] = in;
            if (in) AddColour(p.colours, a);
        }
        float sum = 0;
        for (float v : p.colours) sum += v;
        // Dividing by the total makes small and large items comparable; an item with no pixels
        // keeps its zeros.
        if (sum > 0)
            for (float& v : p.colours) v /= sum;
        return p;
    }

private:
    ImageData Shot(Color background) {
        cam_->backgroundColor = background;
        auto target = RenderTarget::Create(S, S);
        sr_.Render(eng_, S, S, target.get());
        // The pixels come back through the shared test renderer, so Studio has to be built on that
        // same renderer, and the read must follow Render.
        return rendertest::Shared().renderer->ReadPixels();
    }

    // Declared before sr_, so it is constructed first and destroyed last. The raw pointers below
    // are never deleted here.
    Engine eng_;
    SceneRenderer sr_;
    GameObject* camera_ = nullptr;
    Camera* cam_ = nullptr;
    GameObject* item_ = nullptr;
    MeshRenderer* renderer_ = nullptr;
};

float Overlap(const Picture& a, const Picture& b) {
    int both = 0, either = 0;
    for (size_t i = 0; i < a.mask.size(); ++i) {
        both += a.mask[i] && b.mask[i];
        either += a.mask[i] || b.mask[i];
    }
    // Shared area over combined area: 2000 common pixels out of 2500 give 0.8. Two empty masks
    // count as identical.
    return either ? static_cast<float>(both) / either : 1.0f;
}

float SameColours(const Picture& a, const Picture& b) {
    float s = 0;
    // Sums the smaller share per family: 0.7 and 0.3 against 0.4 and 0.6 gives 0.4 + 0.3 = 0.7.
    // Identical histograms reach 1, disjoint ones 0.
    for (size_t i = 0; i < a.colours.size(); ++i) s += std::min(a.colours[i], b.colours[i]);
    return s;
}

int Area(const Picture& p) { return static_cast<int>(std::count(p.mask.begin(), p.mask.end(), true)); }

void WriteSheet(const std::string& path, const std::vector<std::pair<std::string, const Picture*>>& pictures) {
    // Rounds up so a partly filled last row gets its space: 23 pictures need 3 rows.
    const int columns = 10, rows = static_cast<int>((pictures.size() + columns - 1) / columns);
    ImageData sheet;
    sheet.width = columns * S;
    sheet.height = rows * S;
    sheet.rgba.assign(static_cast<size_t>(sheet.width * sheet.height * 4), 40);
    for (size_t k = 0; k < pictures.size(); ++k) {
        const ImageData& img = pictures[k].second->image;
        // Cells fill left to right, then down: picture 23 starts at x = 288, y = 192.
        const int ox = static_cast<int>(k % columns) * S, oy = static_cast<int>(k / columns) * S;
        for (int y = 0; y < S; ++y)
            for (int x = 0; x < S; ++x)
                for (int c = 0; c < 4; ++c)
                    sheet.rgba[(static_cast<size_t>(oy + y) * sheet.width + ox + x) * 4 + c] = img.Pixel(x, y)[c];
    }
    sheet.SavePng(path);
}

}  // namespace

TEST(ItemSilhouettes, NoTwoItemsOfALevelShareOutlineAndColourFamily) {
    REQUIRE_GPU();
    const std::string dir = Paths::ContentPath();
    auto items = VornBase::LoadItems(dir + "/items.json");
    ASSERT_TRUE(items.Ok()) << items.Error();
    auto levels = VornBase::LoadLevels(dir + "/levels.json", items.value);
    ASSERT_TRUE(levels.Ok()) << levels.Error();

    Studio studio(gpu);
    const Quaternion bar = Quaternion::Euler(VornBase::GameManager::BAR_EULER);
    // The sheet keeps pointers into this map, which stay valid because std::map does not move its
    // elements on insertion.
    std::map<std::string, Picture> pictures;
    std::vector<std::pair<std::string, const Picture*>> sheet;
    for (const ItemTemplateData& d : items.value) {
        // Letter tiles are told apart by their letters, not their outline.
        if (d.tag == "Letters") continue;
        const auto look = ItemMeshes::ForItem(d);
        Picture& p = pictures[d.name] = studio.Draw(look.mesh, bar);
        sheet.push_back({d.name, &p});
        // The threshold is 768 of the 9216 pixels.
        EXPECT_GT(Area(p), S * S / 12) << d.name << " hardly shows in the bar";
    }
    if (const char* out = std::getenv("TRINKET_ITEM_SHEET")) WriteSheet(out, sheet);

    // Kept across levels, so a pair is reported only for the first level where it clashes.
    std::set<std::string> reported;
    for (const auto& level : levels.value) {
        std::vector<std::string> names;
        // Merges the three lists without duplicates. Names without a picture, such as letter
        // tiles, drop out here, so the lookups below cannot insert empty pictures.
        for (const auto* list : {&level.levelItemGroups, &level.levelObjectives, &level.specialItems})
            for (const auto& g : *list)
                if (pictures.count(g.levelItem) && std::find(names.begin(), names.end(), g.levelItem) == names.end())
                    names.push_back(g.levelItem);
        for (size_t i = 0; i < names.size(); ++i)
            for (size_t j = i + 1; j < names.size(); ++j) {
                const Picture &a = pictures[names[i]], &b = pictures[names[j]];
                const float outline = Overlap(a, b), colours = SameColours(a, b);
                // Alphabetical order gives a pair the same key whichever item a level lists first.
                const std::string pair = std::min(names[i], names[j]) + " and " + std::max(names[i], names[j]);
                // Both limits must be met, and the insert comes last so that only clashing pairs
                // are recorded.
                if (outline >= 0.8f && colours >= 0.5f && reported.insert(pair).second)
                    ADD_FAILURE() << "level " << level.levelNum << ": " << pair << " share outline (overlap " << outline << ") and colours (" << colours << ")";
            }
    }
}
