#include "game/levelflow/OutlineSelection.h"

#include <algorithm>

#include "engine/assets/MeshOutline.h"
#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/shared/GameMaster.h"

namespace VornBase {

namespace {

void SetOutline(engine::GameObject* go, bool on) {
    if (!go) return;
    if (auto* o = go->GetComponent<engine::MeshOutline>()) o->SetEnabled(on);
}

void SetUniformScale(engine::GameObject* go, float s) { go->transform()->localScale = {s, s, s}; }

// The object a hit stands for: the body the collider belongs to, else the collider's own object.
engine::GameObject* HitObject(const engine::RaycastHit& hit) {
    if (hit.rigidbody) return hit.rigidbody->gameObject();
    return hit.gameObject();
}

}  // namespace

float OutlineSelection::HighlightScale() { return GameMaster::ITEM_SIZE + 0.05f; }

bool OutlineSelection::IsCollectable(const engine::GameObject* go) const {
    return std::find(collectables.begin(), collectables.end(), go->tag) != collectables.end();
}

void OutlineSelection::Update() {
    if (highlight) {
        SetUniformScale(highlight.raw(), HighlightScale());
        SetOutline(highlight.raw(), false);
        highlight = nullptr;
    }

    engine::InputSystem& input = engine::Engine::Get().input();
    const engine::Vector2 pointer = input.mousePosition();
    engine::Camera* cam = engine::Camera::main();
    engine::RaycastHit hit;
    // Asked every frame: the world as the step left it is close enough for a hover outline.
    if (cam && engine::Physics::RaycastAsStepped(cam->ScreenPointToRay(pointer), hit)) {
        engine::GameObject* go = HitObject(hit);
        const bool outline = go && IsCollectable(go) && !selection.Is(go);
        // A pointer over the UI outlines nothing. The UI test walks the whole canvas, so it is
        // asked only when there is an outline to withhold; any other hit outlines nothing anyway.
        if (!outline || !(input.uiRaycaster && input.uiRaycaster(pointer))) {
            raycastHit = go;
            highlight = outline ? go : nullptr;
            if (outline) {
                if (auto* o = go->GetComponent<engine::MeshOutline>()) {
                    SetUniformScale(go, HighlightScale());
                    o->SetEnabled(true);
                } else {
                    o = go->AddComponent<engine::MeshOutline>();
                    o->SetEnabled(true);
                    o->OutlineColor = engine::Color{1, 1, 1, 1};
                    o->OutlineWidth = OUTLINE_WIDTH;
                }
            }
        }
    }

    if (input.GetMouseButtonUp()) {
        if (highlight) {
            SetOutline(selection.get(), false);
            selection = raycastHit;
            SetOutline(selection.get(), false);
            highlight = nullptr;
        } else if (selection) {
            SetOutline(selection.raw(), false);
            selection = nullptr;
        }
    }
}

}  // namespace VornBase
