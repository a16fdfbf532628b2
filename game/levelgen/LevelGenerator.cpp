/*
 * Builds test levels in one of two modes and loads the test scene to play them. In random mode
 * Start fills levelsGenerated up front, and NextTestLevel moves actualLevelTest along that list,
 * adding levels when it runs out. In manual mode newLevelManual is re-rolled in place and a copy
 * of it takes slot 0 of the same list. Both modes check the pools before the first draw, because
 * the draws index pools and tables without a range check of their own.
 */
#include "game/levelgen/LevelGenerator.h"

#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"

namespace VornBase {

void LevelGenerator::Awake() {
    Singleton<LevelGenerator>::Awake();
    // The designer moves between test levels by reloading the test scene; the run's lists stay.
    if (gameObject() && !gameObject()->transform()->parent()) engine::DontDestroyOnLoad(gameObject());
}

void LevelGenerator::Start() {
    if (manual) {
        GenerateManualLevel();
        return;
    }
    // Only the playable list starts afresh; finalLevels keeps what it already holds, and the new
    // levels are added behind it.
    levelsGenerated.clear();
    AddRandomLevels(numOfLevels);
}

void LevelGenerator::Update() {
    if (engine::Input::GetKeyDown(engine::KeyCode::G)) NextTestLevel();
}

std::vector<int> LevelGenerator::GetRow(const Table2D& matrix, int row) {
    if (row < 0 || std::size_t(row) >= matrix.size()) return {};
    return matrix[std::size_t(row)];
}

const LevelGenerator::Table2D& LevelGenerator::CardsTable(int cards) const {
    // A number outside 1 to 6, such as 0 or 7, lands on the six-card table, so RandomLevel checks
    // the range before it asks.
    switch (cards) {
        case 1: return cards1dist;
        case 2: return cards2dist;
        case 3: return cards3dist;
        case 4: return cards4dist;
        case 5: return cards5dist;
        default: return cards6dist;
    }
}

int LevelGenerator::DrawSecondsLevel(int itemTotal) const {
    // Item totals come in threes: 189 items still draw from secondsDistA, while 192 draw from
    // secondsDistB.
    const Table& table = SecondsTableFor(itemTotal);
    return table[DrawIndex(table.size())];
}

int LevelGenerator::DrawThreeStarCut(int secondsLevel) {
    // The upper bound is never drawn: a level of 120 seconds loses 30 to 59, which puts its
    // three-star time at 61 to 90.
    return secondsLevel >= 180 ? engine::Random::Range(60, 100) : engine::Random::Range(30, 60);
}

int LevelGenerator::DrawTwoStarCut(int secondsFor3Stars) {
    // Depends on the three-star time, so that must be settled first. With the default tables the
    // tightest case is 120 - 59 = 61, then 61 - 34 = 27, so the two-star time stays above zero.
    return secondsFor3Stars >= 90 ? engine::Random::Range(30, 60) : engine::Random::Range(15, 35);
}

std::string LevelGenerator::CheckTables() const {
    std::vector<std::string> problems;
    auto nonEmpty = [&](const Table& t, const char* name) {
        if (t.empty()) problems.push_back(std::string(name) + " is empty");
    };
    nonEmpty(cardsNumDist, "cardsNumDist");
    nonEmpty(groupsNumDist, "groupsNumDist");
    nonEmpty(secondsDistA, "secondsDistA");
    nonEmpty(secondsDistB, "secondsDistB");
    // One bad entry is enough to refuse the table, so the loop stops at the first.
    for (int c : cardsNumDist)
        if (c < 1 || c > MAX_CARDS) {
            problems.push_back("cardsNumDist holds " + std::to_string(c) + "; a level has 1 to 6 cards");
            break;
        }
    for (int g : groupsNumDist)
        if (g < 0) {
            problems.push_back("groupsNumDist holds " + std::to_string(g));
            break;
        }
    for (int cards = 1; cards <= MAX_CARDS; ++cards) {
        const Table2D& table = CardsTable(cards);
        std::string name = "cards" + std::to_string(cards) + "dist";
        if (table.empty()) problems.push_back(name + " has no rows");
        // RandomLevel reads one quantity per card from the drawn row, so a row {3, 3} in the
        // three-card table would be read past its end.
        for (std::size_t r = 0; r < table.size(); ++r)
            if (table[r].size() != std::size_t(cards)) {
                problems.push_back(name + " row " + std::to_string(r) + " has " + std::to_string(table[r].size()) +
                                   " quantities instead of " + std::to_string(cards));
                break;
            }
    }
    std::string text;
    for (const auto& p : problems) text += (text.empty() ? "" : "; ") + p;
    return text;
}

bool LevelGenerator::AddRandomLevels(int count) {
    if (count <= 0) return true;
    // One check covers the whole batch, since the draws change neither pools nor tables; a refusal
    // therefore never leaves a batch half added.
    std::string refused = CheckRandomPools(itemsForObjectives, itemsInGame);
    if (!refused.empty()) {
        engine::Log::Error("LevelGenerator: cannot generate levels: " + refused);
        return false;
    }
    for (int i = 0; i < count; ++i) {
        Level level = RandomLevel<Level>(itemsForObjectives, itemsInGame);
        // The copy must come before the move below, which may leave the local level empty.
        levelsGenerated.push_back(level);
        finalLevels.push_back(std::move(level));
    }
    return true;
}

bool LevelGenerator::EnsureLevel(int index) {
    if (index < 0) return false;
    if (std::size_t(index) < levelsGenerated.size()) return true;
    // With 20 levels and index 20 this asks for 20 + 1 - 20 = 1 more.
    return AddRandomLevels(int(std::size_t(index) + 1 - levelsGenerated.size()));
}

void LevelGenerator::NextTestLevel() {
    if (manual) {
        if (!RerollManualLevel()) return;
    } else {
        // Past the end of the list the designer gets fresh levels rather than nothing.
        if (!EnsureLevel(actualLevelTest + 1)) return;
        // Moves on only once the level exists, so a refused draw leaves the index where it was.
        ++actualLevelTest;
    }
    LoadPlayScene();
}

void LevelGenerator::GenerateNewLevel() { NextTestLevel(); }

void LevelGenerator::GenerateManualLevel() { RerollManualLevel(); }

bool LevelGenerator::RerollManualLevel() {
    std::string refused = CheckManualPool(newLevelManual, itemsInGame, newItemsObjective, newItemsGroup);
    if (!refused.empty()) {
        engine::Log::Error("LevelGenerator: cannot re-roll the manual level: " + refused);
        return false;
    }
    // Changes newLevelManual itself, so the next re-roll starts from this result and SaveLevels
    // keeps what was rolled last.
    RerollLevel(newLevelManual, itemsInGame, newItemsObjective, newItemsGroup);
    // An empty list would leave the re-roll nowhere to be played from.
    if (levelsGenerated.empty())
        levelsGenerated.push_back(newLevelManual);
    else
        levelsGenerated[0] = newLevelManual;
    return true;
}

void LevelGenerator::SaveLevels() {
    // A snapshot: the next re-roll must not rewrite a level the designer chose to keep.
    finalLevels.push_back(newLevelManual);
    SetLevelText();
}

void LevelGenerator::SetLevelText() {
    if (levelText) levelText->text = std::to_string(finalLevels.size());
}

void LevelGenerator::LoadPlayScene() { engine::SceneManager::LoadScene(TEST_SCENE_NAME); }

std::vector<std::string> LevelGenerator::OrdinaryItemNames(const std::vector<ItemTemplateData>& items) {
    std::vector<std::string> names;
    for (const auto& item : items)
        if (item.tag == "Items") names.push_back(item.name);
    return names;
}

}  // namespace VornBase
