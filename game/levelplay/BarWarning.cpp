#include "game/levelplay/BarWarning.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/levelplay/GameManager.h"
#include "game/levelplay/WarningPulse.h"

namespace VornBase {

int BarWarning::SlotsTaken(const GameManager& gm) {
    int taken = 0;
    for (const auto& item : gm.tileBar) {
        if (!item) continue;
        const bool merging = std::find(gm.collectedList.begin(), gm.collectedList.end(), item) != gm.collectedList.end();
        if (!merging) ++taken;
    }
    return taken;
}

void BarWarning::Start() {
    calm_.clear();
    for (const auto& r : renderers) calm_.push_back(r ? r->tint : engine::Color::white());
    swellBase_.clear();
    for (const auto& go : swells) swellBase_.push_back(go ? go->transform()->localScale : engine::Vector3::one());
}

void BarWarning::Update() {
    GameManager* gm = GameManager::instance.get();
    // Quiet under the pause popup and the win screen (both pause); it stays under a lose popup,
    // where it shows why the level was lost.
    const bool now = gm && !LevelSession::Read().gameIsPause && SlotsTaken(*gm) >= WARN_AT;
    // Real time, so the beat keeps its pace whatever game time does.
    if (pulse_.Step(now, engine::Time::unscaledDeltaTime) && gm) gm->PlaySound(SOUND);
    if (pulse_.Showing()) Show(pulse_.Level());
}

void BarWarning::Show(float k) {
    for (size_t i = 0; i < renderers.size() && i < calm_.size(); ++i)
        if (renderers[i]) renderers[i]->tint = engine::Color::Lerp(calm_[i], alarmColour, k);
    const float s = engine::Mathf::Lerp(1.0f, swellScale, k);
    for (size_t i = 0; i < swells.size() && i < swellBase_.size(); ++i)
        if (swells[i]) swells[i]->transform()->localScale = swellBase_[i] * s;
}

}  // namespace VornBase
