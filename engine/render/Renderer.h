#pragma once
// Draws the game with OpenGL 3.3: lit meshes with soft shadows and outlines, then the 2D layer
// (rounded panels, pictures with fills, text) on top. Needs a current GL context (Window).
//
// A frame: Begin (window or render target) -> 3D draws are queued -> the first 2D draw or End
// renders the queue (shadow pass, lit pass, outlines) -> 2D draws go straight to the target.
//
// A window frame is drawn into a layer of its own up to and with its 3D pass; the edge pass takes
// the layer to the window, and the 2D over the 3D goes straight to the window.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/assets/Font.h"
#include "engine/assets/ImageData.h"
#include "engine/assets/PictureCache.h"
#include "engine/render/ChangedRecords.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/GL.h"
#include "engine/render/GpuMesh.h"
#include "engine/render/Matrix4.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace engine {

// Pixels of the target, origin at the bottom-left, y up.
struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0;
};

// Whole pixels of a target, x1 and y1 one past the last.
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int Width() const { return x1 - x0; }
    int Height() const { return y1 - y0; }
};

struct Light {
    Vector3 direction{0.3f, -1.0f, 0.55f};  // the way the light travels
    Color color{1.0f, 0.97f, 0.92f};
    float intensity = 0.65f;
    // Ambient from above and below; with the light they add up to about 1 on a lit top face, so
    // bright colours keep their hue instead of washing out to white.
    Color sky{0.46f, 0.47f, 0.52f};
    Color ground{0.3f, 0.27f, 0.26f};
    bool shadows = true;
};

struct ImageFill {
    enum class Method { None, Horizontal, Vertical, Radial360 };
    Method method = Method::None;
    float amount = 1;
    // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right, 2 top, 3 left.
    int origin = 0;
    bool clockwise = true;
};

struct TextStyle {
    enum class HAlign { Left, Center, Right };
    enum class VAlign { Top, Middle, Bottom };
    float size = 48;  // em size in pixels
    Color color = Color::white();
    HAlign hAlign = HAlign::Center;
    VAlign vAlign = VAlign::Middle;
    bool wrap = true;
    bool shrinkToFit = false;  // lower the size (down to minSize) until the text fits the rectangle
    float minSize = 10;
    bool bold = false;
    Color outlineColor = Color::clear();
    float outlineWidth = 0;  // pixels
    float lineSpacing = 1;
};

class Renderer {
public:
    // Null (logged) when the GL functions or shaders are not available.
    // Linked shader programs are kept in `programFolder` between runs (see Shader::Build); ""
    // keeps none.
    static std::unique_ptr<Renderer> Create(gl::Loader loader, std::string programFolder = PictureCache::DefaultFolder());
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Hands the window's buffer swap of the frame just ended to the next frame, which runs it once
    // its shadow map is drawn, or before it draws anything to the window, whichever comes first:
    // a software driver rasterises the ended frame while the next one is being prepared. A swap
    // still waiting when another is handed over, or at PresentNow, runs at once.
    void PresentLater(std::function<void()> present);
    void PresentNow();

    void BeginFrame(int width, int height, Color clear);
    void BeginFrame(RenderTarget& target, Color clear);
    void EndFrame();

    // 3D. Meshes must stay alive until the frame ends.
    void SetCamera(const Matrix4& view, const Matrix4& projection, Vector3 position);
    void SetLight(const Light& light) { light_ = light; }
    const Light& CurrentLight() const { return light_; }
    void DrawMesh(const GpuMesh& mesh, const Matrix4& model, Color tint = Color::white(), bool castShadow = true);
    // A coloured rim of `widthPixels` around the mesh's silhouette, drawn over everything.
    void DrawOutline(const GpuMesh& mesh, const Matrix4& model, Color color, float widthPixels);
    void Flush3D();

    // 2D.
    void DrawRect(const ScreenRect& r, Color color, float cornerRadius = 0, float rotationDeg = 0);
    void DrawImage(const Texture& texture, const ScreenRect& r, Color tint = Color::white(), const ImageFill& fill = {},
                   float cornerRadius = 0, float rotationDeg = 0);
    void DrawText(std::string_view utf8, const ScreenRect& r, const TextStyle& style, float rotationDeg = 0);
    // Size the text takes at style.size; with maxWidth > 0 and wrap on, lines break to fit it.
    Vector2 MeasureText(std::string_view utf8, const TextStyle& style, float maxWidth = 0);
    void PushOpacity(float alpha);
    void PopOpacity();
    void PushClip(const ScreenRect& r);
    void PopClip();

    // A picture of a mesh on a clear background, framed to fill the square (item pictures).
    // Its mipmap levels are made here rather than by the driver (a software driver compiles a
    // shader for that); `levels`, when given, receives them, largest first.
    std::shared_ptr<Texture> RenderPicture(const GpuMesh& mesh, int size, Quaternion rotation, Color tint = Color::white(),
                                           std::vector<ImageData>* levels = nullptr);

    // What the current target shows, top row first.
    ImageData ReadPixels();
    bool SaveScreenshot(const std::string& path);

    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::string& DeviceName() const { return device_; }
    bool HasFont() const { return regular_ != nullptr; }
    // A plain white texel: images without a picture are drawn with it.
    const Texture& WhiteTexture() const { return *white_; }

    // What the 3D passes of the last finished frame sent to the driver, shadow pass and the
    // pictures made inside that frame included.
    struct Stats {
        int drawCalls = 0;
        int instances = 0;
        long triangles = 0;
        long shadowTriangles = 0;  // of triangles, drawn into the shadow map
        int shadowMaps = 0;  // shadow maps drawn; a still scene reuses the last one
        int shadowMapsInPart = 0;  // of them, drawn again only where casters moved
        // The window's 3D layer was put back from the copy of an earlier frame drawn from the
        // same meshes, camera and light; nothing of it went to the driver.
        bool layerKept = false;
        // Only the part of it that can have changed was drawn again.
        bool layerPatched = false;
    };
    const Stats& LastFrameStats() const { return lastStats_; }

private:
    Renderer() = default;
    bool Init();
    void Begin(unsigned framebuffer, int width, int height, Color clear);
    void ClearIfPending();
    // Colour, depth and stencil of the bound target, inside the scissor when it is on.
    void ClearAll(Color c);
    void Bind2D();
    void ApplyClip();
    void ApplyClip(const PixelRect* within);
    FontAtlas* AtlasFor(bool bold);
    struct Line {
        std::u32string text;
        float width;
    };
    std::vector<Line> Layout(const std::u32string& text, FontAtlas& atlas, float scale, float maxWidth, bool wrap);
    // The size a text is drawn at in its rectangle (shrunk to fit if asked) and its lines there.
    struct TextFit {
        float size;
        std::vector<Line> lines;
    };
    const TextFit& FitText(std::string_view utf8, const ScreenRect& r, const TextStyle& style, FontAtlas& atlas);
    // The world box around every mesh that casts; false when none does.
    bool CasterBox(Vector3& lo, Vector3& hi) const;
    // What each caster draws into the shadow map (casterOf_): the coarsest copy of its mesh whose
    // surface stays within CASTER_TEXELS of a texel. Under the shadow filter's 4x4 texels an edge
    // moved by four fifths of one shifts the soft edge by less than a window pixel, and the depth
    // bias is about three texels deep, so a copy's surface never shades itself.
    void PickCasters();
    static constexpr float CASTER_TEXELS = 0.8f;
    std::vector<const GpuMesh*> casterOf_;
    // Binds a target to draw into; the window (0) only after the last frame's swap has run.
    void BindTarget(unsigned framebuffer);
    // The shadow map of a flush: fitted around the casters and keyed by them (shadowPlan_), then
    // drawn whole, drawn again only where casters moved, or kept.
    void PlanShadowMap();
    void RenderShadowMap();
    struct ShadowPlan {
        bool any = false;   // something casts
        bool draw = false;  // the map is drawn (whole, or in part when `part`)
        bool part = false;
        PixelRect texels;   // drawn in part: the texels that can change
        Extent changed;     // ... and the map coordinates (-1..1) of the casters that moved
        Matrix4 viewProj;
    };
    struct Instance {
        float model[16];
        float normal[12];  // three columns, each padded to four floats
        float tint[4];
    };
    // Runs of instances that share a mesh, drawn with one call each.
    struct Batch {
        const GpuMesh* mesh;
        size_t first, count;
    };
    void UploadInstances();
    // The layer of a window frame: made (or resized) on demand; false when the driver refuses it.
    bool EnsureLayer(int width, int height);
    void DeleteLayer();
    // Puts the layer on the window, the edges inside the rectangle smoothed; later draws go
    // straight to the window.
    void LeaveLayer(ScreenRect area);
    // Later draws go straight to the window, the layer left as it is.
    void ToWindow();
    ScreenRect ScreenArea(const Matrix4& viewProj, Vector3 lo, Vector3 hi) const;
    void DrawBatch(const Batch& b);
    // Draws the batches with a flush after each of `parts` shares of their triangles, so the
    // software driver's threads rasterise one share while this thread prepares the next.
    void DrawBatchesInParts(const std::vector<Batch>& batches, int parts);
    static constexpr int SHADOW_PARTS = 3, LIT_PARTS = 3;
    static Instance MakeInstance(const Matrix4& model, Color tint);

    struct MeshDraw {
        const GpuMesh* mesh;
        Matrix4 model;
        Color tint;
        bool castShadow;
    };
    struct OutlineDraw {
        const GpuMesh* mesh;
        Matrix4 model;
        Color color;
        float width;
    };
    std::vector<MeshDraw> meshes_;
    std::vector<OutlineDraw> outlines_;
    std::vector<Instance> instances_;
    std::vector<Batch> casterBatches_, opaqueBatches_, clearBatches_;
    unsigned instanceVbo_ = 0;
    size_t instanceCapacity_ = 0;
    // The shadow map is drawn again only when a caster, the light or the map's size changed.
    // The key: the light and the map's size (SHADOW_HEAD floats), then per caster its mesh and
    // model (CASTER floats), with the map coordinates it may cover in shadowRects_.
    static constexpr size_t SHADOW_HEAD = 4, CASTER = 18;
    std::vector<float> shadowKey_, planKey_;
    std::vector<ScreenRect> shadowRects_, planRects_;
    std::vector<int> casterSlot_;  // of meshes_: its place among the casters, or -1
    Matrix4 shadowViewProj_;
    ShadowPlan shadowPlan_;
    std::vector<size_t> onlyNow_, onlyWas_;
    // A window frame's 3D layer (the clear, meshes, outlines, edge smoothing) is copied once two
    // frames in a row drew it from the same inputs, and put back while they stay the same; the
    // 2D layer is drawn over it every frame. Only a frame's first 3D flush with no 2D before it
    // is kept: the copy holds colour, not depth.
    //
    // The key: the frame's settings and the shadow map's fit (its first layerRest_ floats), three
    // counts, then one record of CASTER floats per caster (as in the shadow key, with the map
    // coordinates each may cover in planRects_), and of RECORD floats per mesh shown and per
    // outline, with the pixels each may touch in layerRects_.
    void LayerKey(std::vector<float>& key, const ScreenRect& area, const Matrix4& viewProj);
    static constexpr size_t RECORD = 23;
    // Where this frame's layer differs from the kept one, when only records and casters changed:
    // the records' pixels, and those that may take their shadow from the changed part of the map.
    bool ChangedArea(ScreenRect& changed, const Matrix4& viewProj);
    // The pixels of meshes shown that may look up the shadow map within `changed` (map
    // coordinates, -1..1).
    Extent ShadowReceivers(const std::vector<ScreenRect>& changed, const Matrix4& viewProj) const;
    std::vector<ScreenRect> changedLight_;
    // This frame's settings, camera, light and shadow fit are the last frame's.
    bool SameRest() const;
    void KeepLayer();
    void CopyLayer();
    bool PutLayerBack();
    std::vector<float> layerKey_, lastLayerKey_, keptLayerKey_;
    size_t layerRest_ = 0, keptRest_ = 0;
    std::vector<ScreenRect> layerRects_, keptRects_, meshRects_, keptCasterRects_;
    std::vector<char> visible_;  // of meshes_, in the view
    bool layerValid_ = false;  // the window copy holds the kept layer
    // The layer target holds the kept frame's pixels and depth (nothing drawn into it since), so a
    // small change can be drawn into it in part.
    bool layerHoldsKept_ = false;
    // A change over more of the window than this share is drawn whole. Measured on the level's
    // pile, a part drawn again cost less than the whole frame at every size up to the window's.
    static constexpr float PATCH_MOST = 1.0f;
    // How far from a changed pixel the edge pass's result may change, with room to spare.
    static constexpr int EDGE_REACH = 9;
    bool patching_ = false, lastStill_ = false;
    PixelRect patch_, patchInner_;  // drawn again in the layer; put on the window, smoothed
    bool drawn2D_ = false, flushed3D_ = false;  // in this frame, before the current flush
    Color clear_;
    Stats stats_, lastStats_;
    bool windowMultisampled_ = false;
    // A copy of the finished window: the kept 3D layer, made when first kept.
    void BindWindowCopy();
    unsigned smoothTex_ = 0;
    int smoothWidth_ = 0, smoothHeight_ = 0;

    struct Layer {
        unsigned fbo = 0;  // colour + depth/stencil: everything up to the edge pass
        unsigned color = 0, depth = 0;
        int width = 0, height = 0;
        bool failed = false;
    };
    Layer layer_;
    bool inLayer_ = false;

    PictureCache programs_{""};
    std::unique_ptr<Shader> lit_, litOpaque_, depth_, outline_, shape_, text_, smooth_, copy_;
    unsigned quadVao_ = 0, quadVbo_ = 0, textVao_ = 0, textVbo_ = 0;
    unsigned shadowFbo_ = 0, shadowTex_ = 0;
    int shadowSize_ = 1024;
    std::shared_ptr<Texture> white_;

    std::unique_ptr<Font> boldFont_;
    const Font* regular_ = nullptr;
    std::unique_ptr<FontAtlas> regularAtlas_, boldAtlas_;
    // Fits of the texts drawn lately: the same labels are fitted again every frame.
    std::unordered_map<std::string, TextFit> textFits_;

    Matrix4 view_, projection_;
    Vector3 cameraPos_;
    Light light_;
    int width_ = 0, height_ = 0;
    unsigned framebuffer_ = 0;
    bool in2D_ = false;
    std::optional<Color> pendingClear_;
    std::vector<float> opacity_{1.0f};
    std::vector<ScreenRect> clips_;
    std::string device_;
    std::function<void()> present_;
};

}  // namespace engine
