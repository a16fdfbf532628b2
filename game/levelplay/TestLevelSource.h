#pragma once
// Where the test copy of the level scene takes its levels from: the designers' level generator.
#include <vector>

#include "game/levelplay/Level.h"

namespace VornBase {

class TestLevelSource {
public:
    virtual ~TestLevelSource() = default;
    // Index of the test level to play.
    virtual int TestLevelIndex() const = 0;
    // The run's levels; the controller plays from this very list.
    virtual std::vector<Level>& TestLevels() = 0;
    // Moves on to the next test level (or re-rolls it) and plays it.
    virtual void NextTestLevel() = 0;
};

}  // namespace VornBase
