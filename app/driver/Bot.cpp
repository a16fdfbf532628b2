#include "app/driver/Bot.h"

#include <chrono>
#include <map>

namespace app {

using Json = Bot::Json;

namespace {

constexpr int BAR_SLOTS = 7;
// Game seconds without a pick, a merge or a tutorial step before the bot gives a level up.
constexpr double STUCK_SECONDS = 30.0;

std::vector<int> Ids(const Json& level, const char* key) {
    std::vector<int> out;
    if (level.contains(key) && level[key].is_array())
        for (const auto& v : level[key]) out.push_back(v.is_number_integer() ? v.get<int>() : -1);
    return out;
}

bool Flag(const Json& j, const char* key) { return j.contains(key) && j[key].is_boolean() && j[key].get<bool>(); }

bool Has(const Json& popups, const std::string& id) {
    for (const auto& p : popups)
        if (p.is_string() && p.get<std::string>() == id) return true;
    return false;
}

}  // namespace

int Bot::ChooseTap(const Json& level) {
    const std::vector<int> play = Ids(level, "itemsInCurrentLevel");
    const std::vector<int> bar = Ids(level, "tileBar");
    if (play.empty()) return -1;
    const std::string type = level.value("levelType", "normal");

    std::map<int, int> inBar, inPlay;
    for (int id : bar) ++inBar[id];
    for (int id : play) ++inPlay[id];

    // How many more of an id the goal still wants, from what the cards and the letter row show.
    std::map<int, int> wanted;
    if (type == "normal") {
        std::vector<int> ids = Ids(level, "itemIDObjective"), left = Ids(level, "itemNumObjective");
        for (size_t k = 0; k < ids.size() && k < left.size(); ++k) wanted[ids[k]] += std::max(0, left[k]);
    } else if (type == "letters") {
        // Each awaited letter slot takes one merged triple; the bar's letters already count.
        for (int id : Ids(level, "levelMapping"))
            if (id >= 0) wanted[id] += 3;
        for (auto& [id, n] : wanted) n = std::max(0, n - inBar[id]);
    }

    // The hammer leaves the bar the moment it arrives: take it whenever it shows.
    if (level.contains("hammerId") && level["hammerId"].is_number_integer()) {
        const int hammer = level["hammerId"].get<int>();
        for (size_t i = 0; i < play.size(); ++i)
            if (play[i] == hammer) return int(i);
    }

    const int free = BAR_SLOTS - int(bar.size());
    int bestId = -1;
    long bestScore = -1;
    for (const auto& [id, available] : inPlay) {
        if (id < 0) continue;
        const int k = inBar[id];
        if (k >= 3) continue;  // merging already
        const int need = 3 - k;
        if (available < need || need > free) continue;  // could not finish this triple in the bar
        const bool useful = type == "combo" || wanted[id] > 0;
        // Finish what the bar holds first (it frees slots), then the goal, then anything safe.
        long score = long(k) * 1000 + (useful ? 500 : 0) + std::min(available, 99);
        if (score > bestScore) {
            bestScore = score;
            bestId = id;
        }
    }
    if (bestId < 0) {
        // Nothing can be finished safely: take what the bar holds most of, hoping for a merge.
        int most = -1;
        for (const auto& [id, available] : inPlay)
            if (most < 0 || inBar[id] > inBar[most]) most = id;
        bestId = most;
    }
    for (size_t i = 0; i < play.size(); ++i)
        if (play[i] == bestId) return int(i);
    return -1;
}

Json Bot::Command(const Json& c) { return driver_.Handle(c); }

bool Bot::HandleTutorial(const Json& state) {
    // A tutorial overlay holds the level until one of its own buttons is pressed; a booster
    // overlay's button tries the booster for free.
    const Json& level = state["level"];
    if (!level.contains("tutorialButtons")) return false;
    for (const auto& b : level["tutorialButtons"])
        if (b.is_string() && Command({{"cmd", "press"}, {"button", b.get<std::string>()}}).value("ok", false)) return true;
    return false;
}

BotLevelResult Bot::Play(int level) {
    auto wallStart = std::chrono::steady_clock::now();
    BotLevelResult r;
    r.level = level;
    double lastProgress = 0;
    for (;;) {
        Json state = Command({{"cmd", "state"}});
        const double now = state.value("time", 0.0);
        const Json& lv = state["level"];
        const Json& popups = state["popups"];
        if (!lv.is_object()) {
            r.result = "stuck";
            r.reason = "no level scene";
            break;
        }
        if (Flag(lv, "isWinning") || Has(popups, "winpopup")) {
            r.result = "win";
            r.timeLeft = lv.value("timeRemaining", 0.0);
            const Json& bridge = state["bridge"];
            if (bridge.is_object()) {
                r.stars = bridge.value("earnedStars", 0);
                r.hammer = bridge.value("hammerFounded", false);
            }
            break;
        }
        if (Flag(lv, "gameOver")) {
            // The lose popup follows the loss 0.2 s later; wait for it to know which it was.
            Command({{"cmd", "wait"}, {"seconds", 0.3}});
            Json after = Command({{"cmd", "state"}});
            r.result = "lose";
            r.reason = Has(after["popups"], "losepopupnotime") ? "time" : "full bar";
            r.timeLeft = lv.value("timeRemaining", 0.0);
            break;
        }
        if (now - lastProgress > STUCK_SECONDS) {
            r.result = "stuck";
            r.reason = "no progress for " + std::to_string(int(STUCK_SECONDS)) + " s";
            r.timeLeft = lv.value("timeRemaining", 0.0);
            break;
        }
        if (Flag(lv, "tutorialActive")) {
            if (HandleTutorial(state)) lastProgress = now;
            Command({{"cmd", "wait"}, {"seconds", 0.25}});
            continue;
        }
        if (Flag(lv, "isMerging") || Flag(lv, "gameIsPause")) {
            Command({{"cmd", "frames"}, {"n", 3}});
            continue;
        }
        int k = ChooseTap(lv);
        if (k >= 0 && Command({{"cmd", "tap"}, {"item", k}}).value("ok", false)) {
            ++r.taps;
            lastProgress = now;
            Command({{"cmd", "wait"}, {"seconds", tapSeconds_}});
        } else {
            // Freshly spawned items cannot be tapped for half a second.
            Command({{"cmd", "frames"}, {"n", 3}});
        }
    }
    r.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    return r;
}

}  // namespace app
