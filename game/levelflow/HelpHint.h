#pragma once
// A press on the help icon also shows a way on: for a moment it outlines the items of the play area
// that would make a triple with what the bar holds, or any three of one kind when the bar holds
// nothing to finish. The finger's own outline (OutlineSelection) keeps its look over a hinted item.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace VornBase {

class GameManager;

class HelpHint : public engine::Component {
public:
    static constexpr float HINT_SECONDS = 2.0f;
    static constexpr engine::Color HINT_COLOR{1.0f, 0.78f, 0.10f, 1};
    static constexpr float HINT_WIDTH = 10.0f;

    // The items outlined now; empty when no hint shows.
    std::vector<engine::Ref<engine::GameObject>> hinted;
    float timeLeft = 0;

    // Bound to the help icon's button. A second press starts the hint afresh.
    void Show();
    void Clear();
    // Items of `gm`'s play area to outline: those that complete a group of the bar (a pair before a
    // single, and only when they fit), else three of one id, an objective's first; none otherwise.
    static std::vector<engine::GameObject*> Choose(const GameManager& gm);

    void LateUpdate() override;
    void OnDisable() override { Clear(); }
    std::string TypeName() const override { return "VornBase.HelpHint"; }

private:
    void Apply(bool on);
};

}  // namespace VornBase
