#pragma once
// Draws what the engine holds: the main camera's view of every active MeshRenderer (with its
// MeshOutline) on the layers in its culling mask, then the canvases of the UI model on top.
// Canvases with a negative sorting order are backdrops and go behind the 3D items. Cameras with a
// target texture draw into it first; a RawImage shows it by the texture's name.
//
// Picture names of images: "" plain colour, "item:<id>" the picture of the mesh whose
// MeshRenderer has that meshKey, "icon:<name>" an icon of IconSet, anything else a registered
// texture or a sprite source's answer.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/assets/MeshLod.h"
#include "engine/assets/PictureCache.h"
#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"

namespace engine {

class Camera;
class Canvas;
class RenderTexture;

class SceneRenderer {
public:
    using SpriteSource = std::function<std::shared_ptr<Texture>(const std::string& name)>;

    // Pictures are kept in `pictureFolder` between runs (see PictureCache); "" keeps none.
    explicit SceneRenderer(Renderer& renderer, std::string pictureFolder = PictureCache::DefaultFolder())
        : renderer_(renderer), pictures_(std::move(pictureFolder)) {}

    // The scene's lighting. An active DirectionalLight in the scene gives the direction (its
    // forward axis), as it would in an editor's scene.
    Light light;

    // A whole frame into the window (target null) or a render target, width x height pixels.
    // Screen::width/height should match, as the UI and camera maths use them.
    void Render(Engine& engine, int width, int height, RenderTarget* target = nullptr);

    // The texture for a picture name (cached); null for plain colour or an unknown name.
    std::shared_ptr<Texture> Sprite(const std::string& name);
    void RegisterTexture(const std::string& name, std::shared_ptr<Texture> texture);
    void AddSpriteSource(SpriteSource source) { sources_.push_back(std::move(source)); }
    // Pictures are this many pixels square.
    static constexpr int PICTURE_SIZE = 256;

private:
    struct Cached;
    std::shared_ptr<GpuMesh> Upload(const std::shared_ptr<const MeshData>& mesh);
    // With nearMesh, that is drawn from LOD_PIXELS to NEAR_PIXELS instead of a copy of the mesh.
    Cached* Uploaded(const std::shared_ptr<const MeshData>& mesh, const std::shared_ptr<const MeshData>& nearMesh = nullptr);
    // Asks for the depth-only copies the shadow pass draws for `drawn`, a tier of the mesh;
    // UploadCasters makes them and hands them to it.
    void MakeCasters(Cached& c, const std::shared_ptr<const MeshData>& mesh, const GpuMesh& drawn);
    void UploadCasters();
    // The mesh drawn for a tier: 0 the full one, 1 near, 2 coarse (empty: the full one serves).
    static MeshData TierMesh(const MeshData& mesh, int tier);
    std::shared_ptr<Texture> ItemPicture(const std::string& meshKey);
    std::shared_ptr<Texture> Icon(const std::string& name);
    // The picture of a mesh: from the picture cache, else drawn and kept there.
    std::shared_ptr<Texture> Picture(const MeshData& data, const GpuMesh& gpu, Quaternion rotation, Color tint);
    void Draw3D(Engine& engine, Camera* cam);
    // Cameras with a target texture draw into it before the screen is drawn.
    void RenderCameraTextures(Engine& engine);
    void DrawCanvas(Canvas& canvas);
    void DrawUiObject(GameObject* go, float scale);
    void Forget();

    Renderer& renderer_;
    PictureCache pictures_;
    Engine* engine_ = nullptr;
    struct Cached {
        std::weak_ptr<const MeshData> source;
        std::weak_ptr<const MeshData> nearSource;
        std::shared_ptr<GpuMesh> gpu;
        // Drawn instead where the mesh is smaller on screen than LOD_PIXELS; null when the full
        // mesh is coarse enough already.
        std::shared_ptr<GpuMesh> coarse;
        // Drawn below NEAR_PIXELS: the renderer's near mesh, else a copy coarser where the surface
        // is plain, its colour patterns and bevels as in the full mesh.
        std::shared_ptr<GpuMesh> near;
        float radius = 0;  // of the bounds, around the mesh's origin
        bool castersMade[3] = {};  // of gpu, near and coarse
    };
    // Across, in pixels: below it an item shows none of its fine detail. At 80 the marbles of a
    // level-1 window lost their swirl; at 44 the gallery and the 252-item level keep full meshes.
    static constexpr float LOD_PIXELS = 44.0f;
    static constexpr float NEAR_PIXELS = 80.0f;
    // How far (of the mesh's size) the near copy's surface may move: at 3 % cushions showed
    // facets at 80 pixels.
    static constexpr float NEAR_ERROR = 0.02f;
    // How far (of the mesh's size) the shadow pass's copies may move; the renderer draws the
    // coarsest one within a fraction of a shadow-map texel. A level's map has a texel for every
    // 0.007-0.014 units and an item is about 0.8 across: 1 % is half a texel to a texel.
    static constexpr float CASTER_ERRORS[] = {0.0f, 0.004f, 0.006f, 0.008f, 0.01f, 0.013f, 0.016f};
    struct PendingCasters {
        std::shared_ptr<const MeshData> mesh, nearMesh;
        int tier;
        std::shared_ptr<GpuMesh> gpu;
        std::vector<DepthMesh> copies;
    };
    static constexpr size_t CASTER_WORKERS = 4;
    std::vector<PendingCasters> pendingCasters_;
    std::unordered_map<const MeshData*, Cached> meshes_;
    std::unordered_map<std::string, std::shared_ptr<Texture>> sprites_;
    std::unordered_map<std::string, bool> missingReported_;
    std::unordered_map<std::string, int> lastMiss_;
    static constexpr int RETRY_FRAMES = 30;
    std::vector<SpriteSource> sources_;
    struct CameraTarget {
        std::weak_ptr<const RenderTexture> source;
        std::unique_ptr<RenderTarget> target;
    };
    std::unordered_map<std::string, CameraTarget> cameraTargets_;
    int frames_ = 0;
};

}  // namespace engine
