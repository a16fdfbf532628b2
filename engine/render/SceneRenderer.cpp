#include "engine/render/SceneRenderer.h"

#include <algorithm>

#include "engine/assets/MeshGen.h"
#include "engine/assets/MeshRenderer.h"
#include "engine/assets/MeshOutline.h"
#include "engine/core/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/UI.h"

namespace engine {

namespace {

// The full local-to-world matrix, so non-uniform parent scales come out as in the scene.
Matrix4 WorldMatrix(const Transform* t) {
    Matrix4 m = Matrix4::TRS(t->localPosition, t->localRotation, t->localScale);
    for (const Transform* p = t->parent(); p; p = p->parent()) m = Matrix4::TRS(p->localPosition, p->localRotation, p->localScale) * m;
    return m;
}

TextStyle::HAlign HAlignOf(TextAnchor a) {
    switch (a) {
        case TextAnchor::UpperLeft: case TextAnchor::MiddleLeft: case TextAnchor::LowerLeft: return TextStyle::HAlign::Left;
        case TextAnchor::UpperRight: case TextAnchor::MiddleRight: case TextAnchor::LowerRight: return TextStyle::HAlign::Right;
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

// Flat things (tiles, coins lying down) are pictured from above, the rest from a three-quarter view.
Quaternion PictureRotation(const GpuMesh& m) {
    const Vector3 size = m.BoundsMax() - m.BoundsMin();
    if (size.y < 0.5f * std::max(size.x, size.z)) return Quaternion::AngleAxis(-75, Vector3::right());
    return Quaternion::Euler(-20, 25, 0);
}

float ZRotation(const Transform* t) {
    float z = t->rotation().EulerAngles().z;
    if (z > 180) z -= 360;
    return z;
}

}  // namespace

std::shared_ptr<GpuMesh> SceneRenderer::Upload(const std::shared_ptr<const MeshData>& mesh) {
    if (!mesh || mesh->Empty()) return nullptr;
    auto it = meshes_.find(mesh.get());
    if (it != meshes_.end() && it->second.source.lock() == mesh) return it->second.gpu;
    auto gpu = GpuMesh::Upload(*mesh);
    meshes_[mesh.get()] = {mesh, gpu};
    return gpu;
}

void SceneRenderer::Forget() {
    // Meshes nobody holds any more leave the GPU.
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.source.expired())
            it = meshes_.erase(it);
        else
            ++it;
    }
}

void SceneRenderer::RegisterTexture(const std::string& name, std::shared_ptr<Texture> texture) { sprites_[name] = std::move(texture); }

std::shared_ptr<Texture> SceneRenderer::ItemPicture(const std::string& meshKey) {
    if (!engine_) return nullptr;
    for (const auto& go : engine_->objects()) {
        if (!go || go->IsDestroyRequested()) continue;
        for (auto* mr : go->GetComponents<MeshRenderer>()) {
            if (mr->meshKey != meshKey || !mr->mesh) continue;
            auto gpu = Upload(mr->mesh);
            if (!gpu) return nullptr;
            return renderer_.RenderPicture(*gpu, PICTURE_SIZE, PictureRotation(*gpu), mr->tint);
        }
    }
    return nullptr;
}

std::shared_ptr<Texture> SceneRenderer::Icon(const std::string& name) {
    struct IconMesh {
        const char* name;
        MeshData (*make)();
        Quaternion rotation;
    };
    static const IconMesh icons[] = {
        {"star", [] { return MeshGen::Star(Color{1.0f, 0.8f, 0.15f}); }, Quaternion{}},
        {"heart", [] { return MeshGen::Heart(Color{0.95f, 0.2f, 0.3f}); }, Quaternion{}},
        {"life", [] { return MeshGen::Heart(Color{0.95f, 0.2f, 0.3f}); }, Quaternion{}},
        {"coin", [] { return MeshGen::Cylinder(0.45f, 0.12f, Color{1.0f, 0.78f, 0.2f}, 32); }, Quaternion::AngleAxis(-80, Vector3::right())},
        {"hammer", [] { return MeshGen::Hammer(Color{0.7f, 0.72f, 0.78f}, Color{0.6f, 0.4f, 0.22f}); }, Quaternion::Euler(0, 0, 30)},
        {"gem", [] { return MeshGen::Gem(Color{0.3f, 0.75f, 1.0f}); }, Quaternion::Euler(-25, 20, 0)},
        {"chest", [] { return MeshGen::RoundedBox({0.9f, 0.6f, 0.6f}, 0.08f, Color{0.75f, 0.48f, 0.22f}); }, Quaternion::Euler(-20, 30, 0)},
        {"gift", [] { return MeshGen::RoundedBox({0.8f, 0.8f, 0.8f}, 0.06f, Color{0.9f, 0.3f, 0.45f}); }, Quaternion::Euler(-20, 30, 0)},
        {"bell", [] { return MeshGen::Bell(Color{1.0f, 0.8f, 0.2f}); }, Quaternion::Euler(-15, 0, 0)},
        {"magnet", [] { return MeshGen::Torus(0.32f, 0.1f, Color{0.9f, 0.2f, 0.2f}); }, Quaternion::AngleAxis(-90, Vector3::right())},
        {"clock", [] { return MeshGen::Cylinder(0.45f, 0.15f, Color{0.4f, 0.75f, 1.0f}, 32); }, Quaternion::AngleAxis(-80, Vector3::right())},
    };
    for (const auto& i : icons) {
        if (name != i.name) continue;
        auto mesh = std::make_shared<const MeshData>(i.make());
        auto gpu = GpuMesh::Upload(*mesh);
        return renderer_.RenderPicture(*gpu, PICTURE_SIZE, i.rotation);
    }
    return nullptr;
}

std::shared_ptr<Texture> SceneRenderer::Sprite(const std::string& name) {
    if (name.empty()) return nullptr;
    if (auto it = sprites_.find(name); it != sprites_.end() && it->second) return it->second;
    std::shared_ptr<Texture> t;
    if (name.rfind("item:", 0) == 0) t = ItemPicture(name);
    else if (name.rfind("icon:", 0) == 0) t = Icon(name.substr(5));
    for (size_t i = 0; !t && i < sources_.size(); ++i) t = sources_[i](name);
    if (t) {
        sprites_[name] = t;
    } else if (!missingReported_[name]) {
        // Item pictures may come later (their template not built yet); others are worth a word.
        if (name.rfind("item:", 0) != 0) Log::Warning("[Renderer] no picture named \"" + name + "\"; drawn as plain colour");
        missingReported_[name] = true;
    }
    return t;
}

void SceneRenderer::Render(Engine& engine, int width, int height, RenderTarget* target) {
    engine_ = &engine;
    Camera* cam = Camera::main();
    const Color clear = cam ? cam->backgroundColor : Color{0.2f, 0.3f, 0.45f, 1};
    if (target)
        renderer_.BeginFrame(*target, clear);
    else
        renderer_.BeginFrame(width, height, clear);

    std::vector<Canvas*> canvases;
    for (Component* c : engine.components()) {
        auto* cv = dynamic_cast<Canvas*>(c);
        if (cv && cv->isActiveAndEnabled() && !cv->transform()->parent()) canvases.push_back(cv);
    }
    std::stable_sort(canvases.begin(), canvases.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    size_t next = 0;
    for (; next < canvases.size() && canvases[next]->sortingOrder < 0; ++next) DrawCanvas(*canvases[next]);
    Draw3D(engine);
    renderer_.Flush3D();
    for (; next < canvases.size(); ++next) DrawCanvas(*canvases[next]);
    renderer_.EndFrame();
    if (++frames_ % 300 == 0) Forget();
}

void SceneRenderer::Draw3D(Engine& engine) {
    Camera* cam = Camera::main();
    if (!cam) return;
    const Transform* ct = cam->transform();
    const float aspect = renderer_.Height() > 0 ? static_cast<float>(renderer_.Width()) / renderer_.Height() : 1.0f;
    const Matrix4 proj = cam->orthographic
                             ? Matrix4::Orthographic(cam->orthographicSize, aspect, cam->nearClipPlane, cam->farClipPlane)
                             : Matrix4::Perspective(cam->fieldOfView, aspect, cam->nearClipPlane, cam->farClipPlane);
    renderer_.SetCamera(Matrix4::View(ct->position(), ct->rotation()), proj, ct->position());
    // Outline widths are set for a 1080-pixel-wide screen.
    const float outlineScale = renderer_.Width() / 1080.0f;
    for (Component* c : engine.components()) {
        auto* mr = dynamic_cast<MeshRenderer*>(c);
        if (!mr || !mr->isActiveAndEnabled() || mr->IsDestroyRequested()) continue;
        auto gpu = Upload(mr->mesh);
        if (!gpu) continue;
        const Matrix4 model = WorldMatrix(mr->transform());
        renderer_.DrawMesh(*gpu, model, mr->tint, mr->castShadows);
        for (auto* o : mr->gameObject()->GetComponents<MeshOutline>())
            if (o->enabled()) renderer_.DrawOutline(*gpu, model, o->OutlineColor, std::max(1.0f, o->OutlineWidth * outlineScale));
    }
}

void SceneRenderer::DrawCanvas(Canvas& canvas) { DrawUiObject(canvas.gameObject(), canvas.ScaleFactor()); }

void SceneRenderer::DrawUiObject(GameObject* go, float scale) {
    if (!go->activeInHierarchy()) return;
    auto* rt = go->GetComponent<RectTransform>();
    for (auto* g : go->GetComponents<Graphic>()) {
        if (!g->enabled() || !rt) continue;
        const Rect r = rt->WorldRect();
        ScreenRect px{r.x * scale, r.y * scale, r.width * scale, r.height * scale};
        const float alpha = g->color.a * GroupAlpha(go);
        if (alpha <= 0.001f) continue;
        const Color color{g->color.r, g->color.g, g->color.b, alpha};
        const float rotation = ZRotation(go->transform());
        if (auto* img = dynamic_cast<Image*>(g)) {
            auto tex = Sprite(img->sprite);
            ImageFill fill;
            if (img->type == ImageType::Filled) {
                fill.method = img->fillMethod == FillMethod::Horizontal ? ImageFill::Method::Horizontal
                              : img->fillMethod == FillMethod::Vertical ? ImageFill::Method::Vertical
                                                                        : ImageFill::Method::Radial360;
                fill.amount = img->fillAmount;
                fill.origin = img->fillOrigin;
                fill.clockwise = img->fillClockwise;
            }
            if (tex && img->preserveAspect && tex->Height() > 0 && px.height > 0) {
                const float want = static_cast<float>(tex->Width()) / tex->Height();
                if (px.width / px.height > want) {
                    const float w = px.height * want;
                    px.x += (px.width - w) * 0.5f;
                    px.width = w;
                } else {
                    const float h = px.width / want;
                    px.y += (px.height - h) * 0.5f;
                    px.height = h;
                }
            }
            if (tex)
                renderer_.DrawImage(*tex, px, color, fill, img->cornerRadius * scale, rotation);
            else if (img->sprite.empty() || img->sprite.rfind("item:", 0) != 0)
                renderer_.DrawImage(renderer_.WhiteTexture(), px, color, fill, img->cornerRadius * scale, rotation);
        } else if (auto* raw = dynamic_cast<RawImage*>(g)) {
            if (auto tex = Sprite(raw->texture)) renderer_.DrawImage(*tex, px, color, {}, 0, rotation);
        } else if (auto* text = dynamic_cast<Text*>(g)) {
            if (text->text.empty()) continue;
            TextStyle s;
            s.size = text->fontSize * scale;
            s.color = color;
            s.hAlign = HAlignOf(text->alignment);
            s.vAlign = VAlignOf(text->alignment);
            s.bold = text->bold;
            s.shrinkToFit = true;
            s.minSize = std::max(8.0f, s.size * 0.4f);
            if (text->outlineColor.a > 0) {
                s.outlineColor = {text->outlineColor.r, text->outlineColor.g, text->outlineColor.b, text->outlineColor.a * GroupAlpha(go)};
                s.outlineWidth = std::max(1.0f, s.size * 0.07f);
            }
            renderer_.DrawText(text->text, px, s, rotation);
        }
    }
    for (auto* ch : go->transform()->children()) DrawUiObject(ch->gameObject(), scale);
}

}  // namespace engine
