#include "game/levelplay/ItemCollect.h"

#include "engine/assets/MeshOutline.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/levelplay/GameManager.h"
#include "game/levelplay/ItemId.h"
#include "game/levelplay/TutorialGate.h"

namespace VornBase {

void ItemCollect::OnMouseUpAsButton() {
    GameManager* gm = GameManager::instance.get();
    if (!gm) return;
    if (LevelSession::Read().gameIsPause) return;
    if (gm->tutorialsMng && gm->tutorialsMng->tutorialActive) return;
    // Ignored after a loss and in the bar (its shape should be off there): never picked twice.
    const GameManager::ItemRef self(gameObject());
    const TapVerdict verdict = gm->Tap(self);
    if (verdict == TapVerdict::Ignore) return;

    if (verdict == TapVerdict::Hop) {
        auto* rb = GetComponent<engine::Rigidbody>();
        // A merge is starting: the item hops instead.
        if (rb) {
            float x = float(engine::Random::Range(-2, 2));
            float z = float(engine::Random::Range(-2, 2));
            rb->AddForce({x, 2, z}, engine::ForceMode::Impulse);
        }
        return;
    }

    if (auto* outline = GetComponent<engine::MeshOutline>()) outline->SetEnabled(false);
    gm->PlaySound("pick");
    gm->EnterBar(self);
}

}  // namespace VornBase
