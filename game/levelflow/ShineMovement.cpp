#include "game/levelflow/ShineMovement.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace VornBase {

void ShineMovement::Update() {
    engine::Transform* t = transform();
    t->SetPosition(t->position() + t->right() * (speed * engine::Time::unscaledDeltaTime));
    // Every frame spent past the end starts a return; the last of them sets the pause's end.
    if (endPos && t->position().x > endPos->transform()->position().x) StartCoroutine(BackToStart());
}

engine::Routine ShineMovement::BackToStart() {
    co_await engine::WaitForSecondsRealtime{timeBetweenEachShine};
    if (startPos) transform()->SetPosition(startPos->transform()->position());
}

}  // namespace VornBase
