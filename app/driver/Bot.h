#pragma once
// A bot that plays one level through the driver's commands, seeing what a player sees: the
// items in the play area, the bar, the objectives and the letter row. It never reads hidden
// state such as the random seed.
#include <string>

#include "app/driver/Driver.h"

namespace app {

struct BotLevelResult {
    int level = 0;
    std::string result;  // "win", "lose" or "stuck"
    std::string reason;  // for a loss: "full bar" or "time"
    int stars = 0;
    double timeLeft = 0;
    int taps = 0;
    double wallSeconds = 0;
    bool hammer = false;  // a won level's hammer was found (it shows from level 20 on)
};

class Bot {
public:
    using Json = Driver::Json;

    // `tapSeconds`: the pause after each pick, a player's pace.
    Bot(Driver& driver, double tapSeconds) : driver_(driver), tapSeconds_(tapSeconds) {}

    // Plays the level that is open until it is won, lost, or makes no progress for long.
    BotLevelResult Play(int level);

    // The play-area index to tap next, or -1 for none worth tapping. Public for tests.
    static int ChooseTap(const Json& level);

private:
    Json Command(const Json& c);
    bool HandleTutorial(const Json& state);
    Driver& driver_;
    double tapSeconds_;
};

}  // namespace app
