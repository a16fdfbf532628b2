#pragma once
// Warns that the bar is nearly full: from WARN_AT taken slots the tray and its slots pulse red and
// the warning sound plays once. Items of a triple that is merging do not count: their slots are
// about to free. The warning ends as soon as the bar has room again, and while the game is paused.
#include <string>
#include <vector>

#include "engine/assets/MeshRenderer.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/levelplay/WarningPulse.h"

namespace VornBase {

class GameManager;

class BarWarning : public engine::Component {
public:
    static constexpr int WARN_AT = 6;
    static constexpr const char* SOUND = "warning";

    // The tray and the slot backgrounds; their calm colours are their tints at Start.
    std::vector<engine::Ref<engine::MeshRenderer>> renderers;
    engine::Color alarmColour{0.93f, 0.22f, 0.25f, 1};
    // Objects that swell about their own centres at the peak of a pulse (the slot backgrounds).
    std::vector<engine::Ref<engine::GameObject>> swells;
    float swellScale = 1.08f;

    bool warning() const { return pulse_.on(); }
    // Slots that stay taken: the bar's items less those of a merging triple.
    static int SlotsTaken(const GameManager& gm);

    void Start() override;
    void Update() override;
    std::string TypeName() const override { return "VornBase.BarWarning"; }

private:
    void Show(float k);
    std::vector<engine::Color> calm_;
    std::vector<engine::Vector3> swellBase_;
    WarningPulse pulse_;
};

}  // namespace VornBase
