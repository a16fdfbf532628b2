/*
 * Turns the engine's objects into Renderer calls, one frame per Render. Cameras with a target
 * texture are drawn first, so the main frame can show their pictures; then come canvases with a
 * negative order, the main camera's meshes and the remaining canvases. Draw3D uploads meshes
 * through a cache keyed by mesh address, picks a detail tier and queues the draws, and the shadow
 * copies it asks for must be finished before the queue is flushed. DrawUiObject walks a canvas
 * tree and finds pictures by name through Sprite, which caches hits and remembers misses. Forget
 * drops entries whose source is gone.
 */
#include "engine/render/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <thread>

#include "engine/assets/DirectionalLight.h"
#include "engine/assets/IconSet.h"
#include "engine/assets/MeshLod.h"
#include "engine/assets/RenderTexture.h"
#include "engine/assets/MeshRenderer.h"
#include "engine/assets/MeshOutline.h"
#include "engine/core/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/particles/UIParticleEffect.h"
#include "engine/ui/Outline.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/Shadow.h"
#include "engine/ui/UI.h"

namespace engine {

namespace {

// The full local-to-world matrix, so non-uniform parent scales come out as in the scene.
Matrix4 WorldMatrix(const Transform* t) {
    Matrix4 m = Matrix4::TRS(t->localPosition, t->localRotation, t->localScale);
    // Each parent multiplies from the left, so a point goes through the object's own transform
    // first and the root's last.
    for (const Transform* p = t->parent(); p; p = p->parent()) m = Matrix4::TRS(p->localPosition, p->localRotation, p->localScale) * m;
    return m;
}

TextStyle::HAlign HAlignOf(TextAnchor a) {
    switch (a) {
        case TextAnchor::UpperLeft: case TextAnchor::MiddleLeft: case TextAnchor::LowerLeft: return TextStyle::HAlign::Left;
        case TextAnchor::UpperRight: case TextAnchor::MiddleRight: case TextAnchor::LowerRight: return TextStyle::HAlign::Right;
        // The centre column lands here, along with any value not named above.
        default: return TextStyle::HAlign::Center;
    }
}

TextStyle::VAlign VAlignOf(TextAnchor a) {
    switch (a) {
        case TextAnchor::UpperLeft: case TextAnchor::UpperCenter: case TextAnchor::UpperRight: return TextStyle::VAlign::Top;
        case TextAnchor::LowerLeft: case TextAnchor::LowerCenter: case TextAnchor::LowerRight: return TextStyle::VAlign::Bottom;
        default: return TextStyle::VAlign::Middle;
    }
}

// Things flat in z (letter tiles, stars, hearts) show their +z face, the one the tile bar turns
// up; things lying flat are pictured from above; the rest from a three-quarter view.
Quaternion PictureRotation(const GpuMesh& m) {
    // The z test comes first, so a rod of 1 x 0.2 x 0.2 counts as flat in z although it is just as
    // thin in y. A 1 x 0.3 x 1 plate fails it (1 is not below 0.5) and passes the y test (0.3 is).
    const Vector3 size = m.BoundsMax() - m.BoundsMin();
    if (size.z < 0.5f * std::max(size.x, size.y)) return Quaternion::Euler(-8, 172, 0);
    if (size.y < 0.5f * std::max(size.x, size.z)) return Quaternion::AngleAxis(-75, Vector3::right());
    return Quaternion::Euler(-20, 25, 0);
}

float ZRotation(const Transform* t) {
    float z = t->rotation().EulerAngles().z;
    // Brings the upper half of the circle to negative angles: 350 becomes -10.
    if (z > 180) z -= 360;
    return z;
}

}  // namespace

// The result shares ownership with the cache, so it outlives the entry if Forget drops that. Null
// for a missing or empty mesh, or when the upload fails.
std::shared_ptr<GpuMesh> SceneRenderer::Upload(const std::shared_ptr<const MeshData>& mesh) {
    const Cached* c = Uploaded(mesh);
    return c ? c->gpu : nullptr;
}

// Tier 2 is the coarsest, tier 1 the near look and anything else a copy of the full mesh.
// MakeCasters and UploadCasters use the same numbers, so the three must change together.
MeshData SceneRenderer::TierMesh(const MeshData& mesh, int tier) {
    return tier == 2 ? CoarseMesh(mesh) : tier == 1 ? CoarseMesh(mesh, 0.35f, NEAR_ERROR, true) : mesh;
}

// Finds or builds the cache entry of a mesh: its full upload, its lower tiers and its radius. An
// entry made with another near mesh is built anew when a near mesh is asked for; a call without
// one accepts whatever entry is there.
SceneRenderer::Cached* SceneRenderer::Uploaded(const std::shared_ptr<const MeshData>& mesh,
                                               const std::shared_ptr<const MeshData>& nearMesh) {
    if (!mesh || mesh->Empty()) return nullptr;
    // An empty near mesh counts as none, so the near tier is then derived from the full mesh.
    if (nearMesh && nearMesh->Empty()) return Uploaded(mesh);
    auto it = meshes_.find(mesh.get());
    // A freed mesh's address can be taken by a new one, so finding the key is not enough: the weak
    // pointer must still lead to this very mesh.
    if (it != meshes_.end() && it->second.source.lock() == mesh && (!nearMesh || it->second.nearSource.lock() == nearMesh))
        return &it->second;
    Cached c{mesh, nearMesh, GpuMesh::Upload(*mesh), nullptr, nullptr, 0};
    if (!c.gpu) return nullptr;
    // Measured from the local origin, not the middle of the bounds, so a sphere of this radius
    // around the object's position holds the mesh however it is turned.
    for (const auto& v : mesh->vertices) c.radius = std::max(c.radius, v.position.Magnitude());
    // An empty result leaves the tier null, and Draw3D then goes on to a finer one.
    if (MeshData coarse = TierMesh(*mesh, 2); !coarse.Empty()) c.coarse = GpuMesh::Upload(coarse);
    if (nearMesh)
        c.near = GpuMesh::Upload(*nearMesh);
    else if (MeshData near = TierMesh(*mesh, 1); !near.Empty())
        c.near = GpuMesh::Upload(near);
    // Stored only once complete, so a failed upload leaves no half-filled entry behind.
    return &(meshes_[mesh.get()] = std::move(c));
}

// Made when a tier first casts a shadow (pictures, meshes that cast none and tiers never drawn
// never need them), on a few worker threads before the frame's flush. Each tier casts copies of
// itself, so a look's shadow is its drawn shape's.
void SceneRenderer::MakeCasters(Cached& c, const std::shared_ptr<const MeshData>& mesh, const GpuMesh& drawn) {
    // The tier is recognised by which of the entry's meshes is being drawn; one that is neither
    // coarse nor near is the full one.
    const int tier = &drawn == c.coarse.get() ? 2 : &drawn == c.near.get() ? 1 : 0;
    if (c.castersMade[tier]) return;
    // Set when the job is queued, not when it is done, so further objects with the same look in
    // this frame do not queue it again.
    c.castersMade[tier] = true;
    const std::shared_ptr<GpuMesh>& gpu = tier == 2 ? c.coarse : tier == 1 ? c.near : c.gpu;
    // The near source is null when none was given or it has since been freed; UploadCasters then
    // derives tier 1 from the full mesh.
    pendingCasters_.push_back({mesh, c.nearSource.lock(), tier, gpu, {}});
}

// Works through the queued jobs in two stages: the copies are computed in parallel, then uploaded
// from the calling thread. It returns only when the queue is empty.
void SceneRenderer::UploadCasters() {
    if (pendingCasters_.empty()) return;
    // A few workers share the jobs rather than a thread each: a level's first frame asks for a
    // copy set of every look at once, and each thread that allocates may keep a heap arena.
    std::atomic<size_t> next{0};
    auto work = [&] {
        const std::vector<float> errors(std::begin(CASTER_ERRORS), std::end(CASTER_ERRORS));
        // The atomic counter gives each index to a single thread, so a job's copies are written
        // without a lock. The queue itself must not grow or shrink while the workers run.
        for (size_t i; (i = next.fetch_add(1)) < pendingCasters_.size();) {
            PendingCasters& p = pendingCasters_[i];
            // The tier's mesh again: only the full one and a near look are kept here.
            if (p.tier == 1 && p.nearMesh)
                p.copies = DepthCopies(*p.nearMesh, errors);
            else
                p.copies = DepthCopies(p.tier == 0 ? *p.mesh : TierMesh(*p.mesh, p.tier), errors);
        }
    };
    std::vector<std::thread> workers;
    // The calling thread works too, hence one helper fewer: a single job starts no thread. The
    // subtraction cannot wrap on an empty queue, which returned above.
    const size_t helpers = std::min<size_t>(CASTER_WORKERS, pendingCasters_.size()) - 1;
    for (size_t k = 0; k < helpers; ++k) workers.emplace_back(work);
    work();
    // The copies may be read only after every worker has ended. The uploads stay on this thread
    // because a GL context is current on one thread at a time.
    for (auto& w : workers) w.join();
    for (const PendingCasters& p : pendingCasters_)
        for (const DepthMesh& copy : p.copies) p.gpu->AddCaster(GpuMesh::UploadDepth(copy.positions, copy.indices), copy.error);
    pendingCasters_.clear();
}

void SceneRenderer::Forget() {
    // Cameras' textures nobody holds any more go with their pictures.
    for (auto it = cameraTargets_.begin(); it != cameraTargets_.end();) {
        if (it->second.source.expired()) {
            // The picture goes first, while the iterator still holds the name it is filed under.
            sprites_.erase(it->first);
            it = cameraTargets_.erase(it);
        } else {
            ++it;
        }
    }
    // Meshes nobody holds any more leave the GPU.
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.source.expired())
            it = meshes_.erase(it);
        else
            ++it;
    }
}

// Replaces any picture of that name. The recorded miss is cleared too, so if a null texture is
// registered the next Sprite call searches at once.
void SceneRenderer::RegisterTexture(const std::string& name, std::shared_ptr<Texture> texture) {
    sprites_[name] = std::move(texture);
    lastMiss_.erase(name);
}

// Pictures the first object whose renderer carries this key, in that renderer's tint. The key is
// compared with its "item:" prefix, and objects about to be destroyed are passed over. Null before
// the first Render, when no engine is known.
std::shared_ptr<Texture> SceneRenderer::ItemPicture(const std::string& meshKey) {
    if (!engine_) return nullptr;
    for (const auto& go : engine_->objects()) {
        if (!go || go->IsDestroyRequested()) continue;
        for (auto* mr : go->GetComponents<MeshRenderer>()) {
            if (mr->meshKey != meshKey || !mr->mesh) continue;
            auto gpu = Upload(mr->mesh);
            if (!gpu) return nullptr;
            return Picture(*mr->mesh, *gpu, PictureRotation(*gpu), mr->tint);
        }
    }
    return nullptr;
}

// The mesh is built and uploaded just for its picture and is released on return; it never enters
// the mesh cache.
std::shared_ptr<Texture> SceneRenderer::Icon(const std::string& name) {
    const IconSet::Icon* icon = IconSet::Find(name);
    if (!icon || !icon->build) return nullptr;
    const MeshData mesh = icon->build();
    if (mesh.Empty()) return nullptr;
    auto gpu = GpuMesh::Upload(mesh);
    return Picture(mesh, *gpu, icon->RotationFor(mesh), Color::white());
}

// Takes the picture from the picture cache when one was stored under the same key, and otherwise
// renders and stores it. The key covers device, size, rotation, tint, light colours and the mesh's
// bytes, so a change in any of them gives a new picture. Anything new that alters the result
// belongs in the key as well.
std::shared_ptr<Texture> SceneRenderer::Picture(const MeshData& data, const GpuMesh& gpu, Quaternion rotation, Color tint) {
    // Twelve floats exactly means no padding bytes, whose random content would change the key from
    // run to run.
    static_assert(sizeof(MeshVertex) == 12 * sizeof(float), "vertices are hashed as their bytes");
    const Light& l = renderer_.CurrentLight();
    PictureKey key;
    key.Add(renderer_.DeviceName()).AddValue(PICTURE_SIZE).AddValue(rotation).AddValue(tint);
    key.AddValue(l.color).AddValue(l.intensity).AddValue(l.sky).AddValue(l.ground);
    key.Add(data.vertices.data(), data.vertices.size() * sizeof(MeshVertex));
    key.Add(data.indices.data(), data.indices.size() * sizeof(data.indices[0]));
    // Stored levels that do not make a texture fall through to a fresh render, which is stored
    // under the same key.
    if (auto levels = pictures_.Load(key.Value()))
        if (auto texture = Texture::FromLevels(*levels)) return texture;
    std::vector<ImageData> levels;
    auto texture = renderer_.RenderPicture(gpu, PICTURE_SIZE, rotation, tint, &levels);
    if (texture) pictures_.Store(key.Value(), levels);
    return texture;
}

// Looks in the cache, then by prefix, then in the registered sources in order, where the first to
// answer wins. Null means no picture for now, and the caller decides what to draw instead.
std::shared_ptr<Texture> SceneRenderer::Sprite(const std::string& name) {
    if (name.empty()) return nullptr;
    if (auto it = sprites_.find(name); it != sprites_.end() && it->second) return it->second;
    // A name that found nothing is tried again only now and then: looking for an item's
    // template walks every object.
    if (auto miss = lastMiss_.find(name); miss != lastMiss_.end() && frames_ - miss->second < RETRY_FRAMES) return nullptr;
    std::shared_ptr<Texture> t;
    // An item keeps its prefix because mesh keys contain it; an icon loses the five characters of
    // "icon:".
    if (name.rfind("item:", 0) == 0) t = ItemPicture(name);
    else if (name.rfind("icon:", 0) == 0) t = Icon(name.substr(5));
    for (size_t i = 0; !t && i < sources_.size(); ++i) t = sources_[i](name);
    if (t) {
        sprites_[name] = t;
        lastMiss_.erase(name);
        return t;
    }
    lastMiss_[name] = frames_;
    if (!missingReported_[name]) {
        // Item pictures may come later (their template not built yet); others are worth a word.
        if (name.rfind("item:", 0) != 0) Log::Warning("[Renderer] no picture named \"" + name + "\"; drawn as plain colour");
        // Set for items as well, so each name passes through this block once.
        missingReported_[name] = true;
    }
    return t;
}

void SceneRenderer::RenderCameraTextures(Engine& engine) {
    for (Component* c : engine.cameras()) {
        auto* cam = static_cast<Camera*>(c);
        if ( !cam->isActiveAndEnabled() || !cam->targetTexture) continue;
        const RenderTexture& tex = *cam->targetTexture;
        if (tex.width < 1 || tex.height < 1) continue;
        auto& slot = cameraTargets_[tex.name()];
        // The slot is filed by name, so it is made again when a different texture object takes
        // that name, and also when the last attempt gave no target.
        if (slot.source.lock() != cam->targetTexture || !slot.target) {
            slot.source = cam->targetTexture;
            slot.target = RenderTarget::Create(tex.width, tex.height);
            // The slot stays without a target, which makes the next frame try again.
            if (!slot.target) continue;
            RegisterTexture(tex.name(), slot.target->ColorTexture());
        }
        renderer_.BeginFrame(*slot.target, cam->backgroundColor);
        Draw3D(engine, cam);
        // Ending the frame renders the queued meshes, so no explicit flush is needed here.
        renderer_.EndFrame();
    }
}

// Draws into the given target, or into the window when it is null; width and height matter only
// for the window. Without a main camera the canvases are still drawn, over a fallback colour.
void SceneRenderer::Render(Engine& engine, int width, int height, RenderTarget* target) {
    // Kept for ItemPicture, which searches the objects while the canvases are being drawn.
    engine_ = &engine;
    RenderCameraTextures(engine);
    Camera* cam = Camera::main();
    const Color clear = cam ? cam->backgroundColor : Color{0.2f, 0.3f, 0.45f, 1};
    if (target)
        renderer_.BeginFrame(*target, clear);
    else
        renderer_.BeginFrame(width, height, clear);

    std::vector<Canvas*> canvases;
    for (Component* c : engine.ComponentsOfType<Canvas>()) {
        auto* cv = static_cast<Canvas*>(c);
        // A canvas below another object is left out here, as the walk from its root canvas reaches
        // it; starting there too would draw it twice.
        if (cv->isActiveAndEnabled() && !cv->transform()->parent()) canvases.push_back(cv);
    }
    // Stable, so canvases of equal order keep the engine's order and do not swap between frames.
    std::stable_sort(canvases.begin(), canvases.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    size_t next = 0;
    // With orders -1, 0 and 5, the first is drawn here behind the meshes and the other two after
    // the flush.
    for (; next < canvases.size() && canvases[next]->sortingOrder < 0; ++next) DrawCanvas(*canvases[next]);
    if (cam) Draw3D(engine, cam);
    renderer_.Flush3D();
    for (; next < canvases.size(); ++next) DrawCanvas(*canvases[next]);
    renderer_.EndFrame();
    // Runs after EndFrame because queued draws hold plain pointers to meshes that Forget may free.
    // The counter is also the clock for Sprite's retries.
    if (++frames_ % 300 == 0) Forget();
}

// Queues the camera's meshes and outlines in a frame that has already begun, since the aspect and
// pixel sizes come from the current target. Nothing is rendered until the flush.
void SceneRenderer::Draw3D(Engine& engine, Camera* cam) {
    const Transform* ct = cam->transform();
    const float aspect = renderer_.Height() > 0 ? static_cast<float>(renderer_.Width()) / renderer_.Height() : 1.0f;
    const Matrix4 proj = cam->orthographic
                             ? Matrix4::Orthographic(cam->orthographicSize, aspect, cam->nearClipPlane, cam->farClipPlane)
                             : Matrix4::Perspective(cam->fieldOfView, aspect, cam->nearClipPlane, cam->farClipPlane);
    renderer_.SetCamera(Matrix4::View(ct->position(), ct->rotation()), proj, ct->position());
    Light l = light;
    // The scene's sun gives only the direction; colours and strength stay those of the light
    // member.
    if (auto* sun = FindObjectOfType<DirectionalLight>()) l.direction = sun->transform()->forward();
    renderer_.SetLight(l);
    // Outline widths are set for a 1080-pixel-wide screen.
    const float outlineScale = renderer_.Width() / 1080.0f;
    // Pixels across of one unit at one unit's depth (or at any depth, seen orthographically).
    const float halfHeight = 0.5f * static_cast<float>(renderer_.Height());
    // A 60 degree view 1920 pixels high gives 960 / tan(30) = about 1663 pixels; an orthographic
    // size of 5 at 1000 pixels gives 500 / 5 = 100.
    const float pixelsPerUnit = cam->orthographic ? halfHeight / std::max(cam->orthographicSize, 1e-6f)
                                                  : halfHeight / std::tan(cam->fieldOfView * 0.5f * Mathf::Deg2Rad);
    const Vector3 eye = ct->position();
    const Vector3 ahead = ct->forward();
    for (Component* c : engine.ComponentsOfType<MeshRenderer>()) {
        auto* mr = static_cast<MeshRenderer*>(c);
        if (!mr->isActiveAndEnabled() || mr->IsDestroyRequested()) continue;
        const int layer = mr->gameObject()->layer;
        // The mask has 32 bits, so a layer outside 0 to 31 cannot be tested and is drawn by every
        // camera.
        if (layer >= 0 && layer < 32 && !(cam->cullingMask >> layer & 1u)) continue;
        Cached* cached = Uploaded(mr->mesh, mr->nearMesh);
        if (!cached) continue;
        const Matrix4 model = WorldMatrix(mr->transform());
        const GpuMesh* gpu = cached->gpu.get();
        if (cached->coarse || cached->near) {
            const Vector3 s = mr->transform()->lossyScale();
            // The largest axis scale keeps the estimate on the high side. Radius 0.5 at scale 2
            // and 1663 pixels per unit gives 3326, which at depth 10 is about 333 pixels on
            // screen.
            const float across = 2.0f * cached->radius * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}) * pixelsPerUnit;
            const float depth = cam->orthographic ? 1.0f : Vector3::Dot(mr->transform()->position() - eye, ahead);
            // Both sides are multiplied by depth instead of dividing by it. An object whose origin
            // is behind the camera keeps its full mesh, as part of it may still reach into view.
            if (depth > 0 && across < LOD_PIXELS * depth && cached->coarse)
                gpu = cached->coarse.get();
            else if (depth > 0 && across < NEAR_PIXELS * depth && cached->near)
                gpu = cached->near.get();
        }
        // Asked for the tier actually drawn, after the choice above, so the shadow matches the
        // visible shape.
        if (mr->castShadows) MakeCasters(*cached, mr->mesh, *gpu);
        renderer_.DrawMesh(*gpu, model, mr->tint, mr->castShadows);
        // The rim follows the same tier as the mesh. On a 540-pixel-wide target a width of 4
        // becomes 2, and it never falls below one pixel.
        for (auto* o : mr->gameObject()->GetComponents<MeshOutline>())
            if (o->enabled()) renderer_.DrawOutline(*gpu, model, o->OutlineColor, std::max(1.0f, o->OutlineWidth * outlineScale));
    }
    // Must run before the flush, when the shadow pass picks among the copies added here.
    UploadCasters();
}

// The scale factor turns canvas units into target pixels and is handed down the whole tree
// unchanged.
void SceneRenderer::DrawCanvas(Canvas& canvas) { DrawUiObject(canvas.gameObject(), canvas.ScaleFactor()); }

// Draws an object's graphics, then its particles, then its children, so children cover their
// parents. An inactive object ends the walk for everything below it. Without a RectTransform the
// graphics are skipped, but particles and children still go on.
void SceneRenderer::DrawUiObject(GameObject* go, float scale) {
    if (!go->activeInHierarchy()) return;
    auto* rt = go->GetComponent<RectTransform>();
    const float groupAlpha = GroupAlpha(go);
    const float rotation = ZRotation(go->transform());
    ScreenRect px;
    if (rt) {
        const Rect r = rt->WorldRect();
        px = {r.x * scale, r.y * scale, r.width * scale, r.height * scale};
    }
    // A rect mask clips the object and everything under it.
    auto* mask = go->GetComponent<RectMask2D>();
    const bool clipping = mask && mask->enabled() && rt;
    // Paired with the pop at the end, so no return may be added in between or the clip would stay
    // on for later objects.
    if (clipping) renderer_.PushClip(px);

    // Shadows and outlines (UI effects) of this object's graphic.
    std::vector<const Shadow*> shadows;
    const Outline* outline = nullptr;
    for (auto* sh : go->GetComponents<Shadow>()) {
        if (!sh->enabled()) continue;
        // An Outline is itself a Shadow and has to be told apart by its type. Shadows add up,
        // while of several enabled outlines the last one counts.
        if (auto* o = dynamic_cast<const Outline*>(sh))
            outline = o;
        else
            shadows.push_back(sh);
    }
    auto effectColor = [&](const Shadow& sh, float graphicAlpha) {
        Color c = sh.effectColor;
        // An effect alpha of 0.5 with graphic 0.8 and group 0.5 gives 0.2, or 0.25 when the
        // graphic's alpha is not used.
        c.a *= groupAlpha * (sh.useGraphicAlpha ? graphicAlpha : 1.0f);
        return c;
    };

    for (auto* g : go->GetComponents<Graphic>()) {
        if (!g->enabled() || !rt) continue;
        const float alpha = g->color.a * groupAlpha;
        // An all but invisible graphic drops its shadows and outline too, and its picture is not
        // looked up.
        if (alpha <= 0.001f) continue;
        const Color color{g->color.r, g->color.g, g->color.b, alpha};
        if (auto* img = dynamic_cast<Image*>(g)) {
            auto tex = Sprite(img->sprite);
            // Drawing on would show a plain block in the picture's place; other images without a
            // picture use the white texel in their own colour.
            if (!tex && !img->sprite.empty() && img->sprite.rfind("item:", 0) == 0) continue;  // picture not made yet
            const Texture& t = tex ? *tex : renderer_.WhiteTexture();
            ImageFill fill;
            if (img->type == ImageType::Filled) {
                fill.method = img->fillMethod == FillMethod::Horizontal ? ImageFill::Method::Horizontal
                              : img->fillMethod == FillMethod::Vertical ? ImageFill::Method::Vertical
                                                                        : ImageFill::Method::Radial360;
                fill.amount = img->fillAmount;
                fill.origin = img->fillOrigin;
                fill.clockwise = img->fillClockwise;
            }
            ScreenRect r = px;
            // Shrinks the longer side and centres the picture: a 200 x 100 texture in a 100 x 100
            // rectangle wants 2 against 1, so the height becomes 50 and y moves up by 25.
            if (tex && img->preserveAspect && tex->Height() > 0 && r.height > 0) {
                const float want = static_cast<float>(tex->Width()) / tex->Height();
                if (r.width / r.height > want) {
                    const float w = r.height * want;
                    r.x += (r.width - w) * 0.5f;
                    r.width = w;
                } else {
                    const float h = r.width / want;
                    r.y += (r.height - h) * 0.5f;
                    r.height = h;
                }
            }
            const float radius = img->cornerRadius * scale;
            auto copy = [&](Vector2 offset, Color c) {
                renderer_.DrawImage(t, {r.x + offset.x * scale, r.y + offset.y * scale, r.width, r.height}, c, fill, radius, rotation);
            };
            // Painted from back to front: shadows, then the outline's copies, then the image
            // itself.
            for (const Shadow* sh : shadows) copy(sh->effectDistance, effectColor(*sh, g->color.a));
            if (outline) {
                const Vector2 d = outline->effectDistance;
                // The outline is four copies moved to the corners, which show as a rim around the
                // image drawn over them.
                for (Vector2 o : {Vector2{d.x, d.y}, Vector2{-d.x, d.y}, Vector2{d.x, -d.y}, Vector2{-d.x, -d.y}})
                    copy(o, effectColor(*outline, g->color.a));
            }
            renderer_.DrawImage(t, r, color, fill, radius, rotation);
        } else if (auto* raw = dynamic_cast<RawImage*>(g)) {
            // Unlike an Image, a raw image without a picture draws nothing.
            if (auto tex = Sprite(raw->texture)) renderer_.DrawImage(*tex, px, color, {}, 0, rotation);
        } else if (auto* text = dynamic_cast<Text*>(g)) {
            if (text->text.empty()) continue;
            TextStyle st;
            st.size = text->fontSize * scale;
            st.color = color;
            st.hAlign = HAlignOf(text->alignment);
            st.vAlign = VAlignOf(text->alignment);
            st.bold = text->bold;
            st.shrinkToFit = true;
            // Size 50 may shrink to 20; at size 15 the share would be 6, so the floor of 8
            // applies.
            st.minSize = std::max(8.0f, st.size * 0.4f);
            if (text->outlineColor.a > 0) {
                st.outlineColor = {text->outlineColor.r, text->outlineColor.g, text->outlineColor.b, text->outlineColor.a * groupAlpha};
                // Seven hundredths of the size: 48 gives about 3.4 pixels.
                st.outlineWidth = std::max(1.0f, st.size * 0.07f);
            }
            // An Outline component overrides the text's own outline set just above.
            if (outline) {
                // The distance field draws an even rim instead of four offset copies.
                st.outlineColor = effectColor(*outline, g->color.a);
                // The larger offset counts, whatever its sign: (2, -3) at scale 1.5 gives 4.5
                // pixels.
                st.outlineWidth = std::max(1.0f, std::max(std::fabs(outline->effectDistance.x), std::fabs(outline->effectDistance.y)) * scale);
            }
            for (const Shadow* sh : shadows) {
                // A copy of the finished style, so size and line breaks match the text above it;
                // only the colours differ.
                TextStyle shadow = st;
                shadow.color = effectColor(*sh, g->color.a);
                shadow.outlineColor = Color::clear();
                renderer_.DrawText(text->text, {px.x + sh->effectDistance.x * scale, px.y + sh->effectDistance.y * scale, px.width, px.height},
                                   shadow, rotation);
            }
            renderer_.DrawText(text->text, px, st, rotation);
        }
    }

    for (auto* fx : go->GetComponents<UIParticleEffect>()) {
        if (!fx->isActiveAndEnabled()) continue;
        auto tex = Sprite(fx->sprite);
        for (const UIParticle& p : fx->particles()) {
            const float size = p.size * scale;
            const Color c{p.color.r, p.color.g, p.color.b, p.color.a * groupAlpha};
            // A particle's position is its centre, while the rectangle starts at its lower left
            // corner, hence half the size off each.
            const ScreenRect r{p.position.x * scale - size / 2, p.position.y * scale - size / 2, size, size};
            if (tex)
                renderer_.DrawImage(*tex, r, c, {}, 0, p.rotation);
            else
                renderer_.DrawRect(r, c, size / 2, p.rotation);  // a round spark
        }
    }

    // Drawn before the clip is popped, so the mask holds for the whole subtree.
    for (auto* ch : go->transform()->children()) DrawUiObject(ch->gameObject(), scale);
    if (clipping) renderer_.PopClip();
}

}  // namespace engine
