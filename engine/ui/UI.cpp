/*
 * Works out UI rectangles in canvas units, combines group settings, runs button actions and finds
 * the object under a screen point. Layout is computed on demand by walking up the transform tree,
 * so a changed anchor, scale or screen size shows in the next call. A hit test converts the point
 * for each root canvas, lists its graphics in draw order and tries them from the top down against
 * rectangle, groups and masks.
 */
#include "engine/ui/UI.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/RectMask2D.h"

namespace engine {

Canvas* RectTransform::canvas() const { return gameObject()->GetComponentInParent<Canvas>(); }

// Recurses to the parent's rectangle, places the anchors in it, then adds offset and size. With a
// parent 1000 wide at x 0, centre anchors and pivot, sizeDelta.x 100 and localScale.x 2, the width
// is 200 and x is 500 - 100 = 400.
Rect RectTransform::WorldRect() const {
    const Transform* t = transform();
    Rect parentRect;
    Vector2 parentScale{1, 1};
    const Transform* p = t->parent();
    RectTransform* prt = p ? p->gameObject()->GetComponent<RectTransform>() : nullptr;
    Canvas* own = gameObject()->GetComponent<Canvas>();
    // A canvas fills its own space from (0, 0), whatever its anchors say; this also ends the
    // recursion.
    if (own) {
        Vector2 s = own->CanvasSize();
        return {0, 0, s.x, s.y};
    }
    if (prt) {
        parentRect = prt->WorldRect();
    } else {
        Vector2 s{1080, 1920};
        if (auto* c = canvas()) s = c->CanvasSize();
        parentRect = {0, 0, s.x, s.y};
    }
    // Scales of the parents already shrink parentRect; our offsets shrink with them.
    for (const Transform* q = p; q && !q->gameObject()->GetComponent<Canvas>(); q = q->parent()) {
        // The canvas object's own scale is left out, because its rectangle comes from CanvasSize
        // alone.
        parentScale.x *= q->localScale.x;
        parentScale.y *= q->localScale.y;
    }
    Vector2 aMin{parentRect.x + parentRect.width * anchorMin.x, parentRect.y + parentRect.height * anchorMin.y};
    Vector2 aMax{parentRect.x + parentRect.width * anchorMax.x, parentRect.y + parentRect.height * anchorMax.y};
    Vector2 size{aMax.x - aMin.x + sizeDelta.x * parentScale.x, aMax.y - aMin.y + sizeDelta.y * parentScale.y};
    Vector2 ref{Mathf::Lerp(aMin.x, aMax.x, pivot.x), Mathf::Lerp(aMin.y, aMax.y, pivot.y)};
    Vector2 pivotPos{ref.x + anchoredPosition.x * parentScale.x, ref.y + anchoredPosition.y * parentScale.y};
    // Own scale is applied after pivotPos is fixed, so the rectangle grows about its pivot and the
    // pivot stays put.
    size.x *= t->localScale.x;
    size.y *= t->localScale.y;
    return {pivotPos.x - size.x * pivot.x, pivotPos.y - size.y * pivot.y, size.x, size.y};
}

// Gives screen pixels per canvas unit: a 2160 x 3840 screen on the default reference gives 2.
// Blending the logarithms makes opposite ratios cancel: 2 in width and 0.5 in height give 1 at an
// even match, not 1.25. The lower bound keeps log2 finite for a zero-sized screen.
float Canvas::ScaleFactor() const {
    float w = float(Screen::width) / referenceResolution.x;
    float h = float(Screen::height) / referenceResolution.y;
    float lw = std::log2(std::max(w, 1e-6f)), lh = std::log2(std::max(h, 1e-6f));
    return std::pow(2.0f, Mathf::Lerp(lw, lh, matchWidthOrHeight));
}
Vector2 Canvas::CanvasSize() const {
    float s = ScaleFactor();
    return {float(Screen::width) / s, float(Screen::height) / s};
}
Vector2 Canvas::ScreenToCanvas(Vector2 screen) const { return screen / ScaleFactor(); }
Vector2 Canvas::CanvasToScreen(Vector2 c) const { return c * ScaleFactor(); }

namespace {
template <class Fn>
void WalkGroups(const GameObject* go, Fn fn) {
    // Nearest group first. A disabled group is skipped together with its ignoreParentGroups, while
    // an enabled one that sets the flag still counts itself before the walk ends.
    for (const Transform* t = go->transform(); t; t = t->parent()) {
        for (auto* g : t->gameObject()->GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            if (!fn(*g)) return;
            if (g->ignoreParentGroups) return;
        }
    }
}
}  // namespace

float GroupAlpha(const GameObject* go) {
    float a = 1;
    WalkGroups(go, [&](const CanvasGroup& g) { a *= g.alpha; return true; });
    return a;
}
bool GroupInteractable(const GameObject* go) {
    bool on = true;
    WalkGroups(go, [&](const CanvasGroup& g) { on = on && g.interactable; return on; });
    return on;
}
bool GroupBlocksRaycasts(const GameObject* go) {
    bool on = true;
    WalkGroups(go, [&](const CanvasGroup& g) { on = on && g.blocksRaycasts; return on; });
    return on;
}

RectTransform* Graphic::rectTransform() const { return gameObject()->GetComponent<RectTransform>(); }

bool Button::IsInteractable() const {
    return interactable && isActiveAndEnabled() && GroupInteractable(gameObject());
}

bool Button::Click() {
    if (!IsInteractable()) return false;
    // Iterating over a copy keeps the loop valid when an action adds or clears listeners; such
    // changes take effect from the next click.
    auto actions = onClick;  // an action may rebind the button
    for (auto& a : actions) {
        // Caught per action, so one that fails with a std::exception does not stop those after it,
        // and the click still returns true.
        try {
            if (a) a();
        } catch (const std::exception& e) {
            Log::Error("Button '" + gameObject()->name + "' action failed: " + e.what());
        }
    }
    return true;
}

GameObject* CreateUIObject(const std::string& name, Transform* parent) {
    GameObject* go = GameObject::Create(name, parent);
    go->AddComponent<RectTransform>();
    return go;
}

namespace {
// Depth-first draw order; later entries are drawn on top.
void CollectGraphics(GameObject* go, std::vector<Graphic*>& out) {
    // An inactive object drops its whole subtree. A disabled graphic drops only itself, and its
    // children are still visited.
    if (!go->activeInHierarchy()) return;
    for (auto* g : go->GetComponents<Graphic>())
        if (g->enabled()) out.push_back(g);
    for (auto* ch : go->transform()->children()) CollectGraphics(ch->gameObject(), out);
}
}  // namespace

namespace {
// Outside the rectangle of a mask above it, a graphic cannot be hit.
bool MaskedOut(const Graphic* g, Vector2 p) {
    // Starts at the parent, so a mask does not cut off a graphic on its own object.
    for (const Transform* t = g->transform()->parent(); t; t = t->parent()) {
        auto* m = t->gameObject()->GetComponent<RectMask2D>();
        auto* rt = t->gameObject()->GetComponent<RectTransform>();
        if (m && m->enabled() && rt && !rt->WorldRect().Contains(p)) return true;
    }
    return false;
}
}  // namespace

GameObject* RaycastUI(Vector2 screen) {
    std::vector<Canvas*> canvases;
    for (Component* c : Engine::Get().ComponentsOfType<Canvas>()) {
        auto* cv = static_cast<Canvas*>(c);
        // Nested canvases are left out here; their graphics are reached through the root canvas's
        // tree.
        if (cv->isActiveAndEnabled() && !cv->transform()->parent()) canvases.push_back(cv);
    }
    // Topmost canvas first; among equals the later-created one is on top.
    std::stable_sort(canvases.begin(), canvases.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder > b->sortingOrder; });
    std::vector<Canvas*> ordered;
    for (size_t i = 0; i < canvases.size();) {
        size_t j = i;
        while (j < canvases.size() && canvases[j]->sortingOrder == canvases[i]->sortingOrder) ++j;
        // Turns each run of equal sortingOrder around. Canvases A, B, C with orders 0, 1, 0 sort
        // to B, A, C and end as B, C, A.
        for (size_t k = j; k-- > i;) ordered.push_back(canvases[k]);
        i = j;
    }
    for (Canvas* cv : ordered) {
        // Converted per canvas, since each may have its own scale factor.
        Vector2 p = cv->ScreenToCanvas(screen);
        std::vector<Graphic*> graphics;
        CollectGraphics(cv->gameObject(), graphics);
        for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) {
            Graphic* g = *it;
            if (!g->raycastTarget) continue;
            auto* rt = g->rectTransform();
            if (!rt || !rt->WorldRect().Contains(p)) continue;
            // A graphic refused here does not stop the search: the point falls through to what
            // lies beneath, on lower canvases too.
            if (!GroupBlocksRaycasts(g->gameObject()) || MaskedOut(g, p)) continue;
            return g->gameObject();
        }
    }
    return nullptr;
}

void InstallUIRaycaster() { Engine::Get().input().uiRaycaster = [](Vector2 p) { return RaycastUI(p); }; }

}  // namespace engine
