#include "game/levelplay/ItemCollect.h"

#include "engine/assets/MeshOutline.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/boosters/TutorialsMngGameplay.h"
#include "game/levelflow/MenuManager.h"
#include "game/levelplay/GameManager.h"
#include "game/levelplay/ItemId.h"

namespace VornBase {

void ItemCollect::OnMouseUpAsButton() {
    GameManager* gm = GameManager::instance.get();
    if (!gm) return;
    if (gm->gameOver || MenuManager::gameIsPause) return;
    if (gm->tutorialsMng && gm->tutorialsMng->tutorialActive) return;
    // Already in the bar (its shape should be off there): never picked twice.
    if (gm->IsInBar(gameObject())) return;

    auto* rb = GetComponent<engine::Rigidbody>();
    if (gm->itemCatchBlocked) {
        // A merge is starting: the item hops instead.
        if (rb) {
            float x = float(engine::Random::Range(-2, 2));
            float z = float(engine::Random::Range(-2, 2));
            rb->AddForce({x, 2, z}, engine::ForceMode::Impulse);
        }
        return;
    }

    engine::GameObject* go = gameObject();
    if (auto* outline = GetComponent<engine::MeshOutline>()) outline->SetEnabled(false);
    gm->PlaySound("pick");
    gm->tileBar.emplace_back(go);
    gm->RemoveFromPlayArea(go);
    if (auto* item = GetComponent<ItemId>()) item->isInTileBar = true;
    if (rb) rb->isKinematic = true;
    for (auto* c : go->GetComponents<engine::Collider>()) c->SetEnabled(false);
    gm->PostJumpingIcon();
    gm->CheckForObjectives(go);
}

}  // namespace VornBase
