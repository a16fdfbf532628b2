#pragma once
// The designers' level generator: random test levels drawn from weighted tables, or re-rolls of a
// hand-made level, played at once in the test copy of the level scene. It outlives reloads of that
// scene so the designer can step from one test level to the next. Nothing it makes is stored.
//
// The draws work on any record with the level description's fields, so the same code fills the
// scene's levels (item templates) and the command-line tool's (item names).
#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Random.h"
#include "engine/ui/UI.h"
#include "game/content/ItemTemplateData.h"
#include "game/levelplay/Level.h"
#include "game/levelplay/TestLevelSource.h"
#include "game/shared/Singleton.h"

namespace VornBase {

class LevelGenerator : public Singleton<LevelGenerator>, public TestLevelSource {
public:
    using Table = std::vector<int>;
    using Table2D = std::vector<std::vector<int>>;
    using ItemTemplate = decltype(LevelGroupTarget::levelItem);

    static constexpr const char* TEST_SCENE_NAME = "3-GameLevelCopia";
    static constexpr int MAX_CARDS = 6;

    // Scene settings.
    bool manual = false;
    int numOfLevels = 20;
    bool newItemsObjective = false;
    bool newItemsGroup = false;
    std::vector<ItemTemplate> itemsForObjectives;
    std::vector<ItemTemplate> itemsInGame;
    Level newLevelManual;

    // Handed over by the level screen on its start.
    engine::Ref<engine::Text> levelText;

    std::vector<Level> levelsGenerated;
    std::vector<Level> finalLevels;
    int actualLevelTest = 0;
    std::vector<int> cardsToShow;

    // A draw picks one entry uniformly, so repeated values weight the outcome.
    Table cardsNumDist = {1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
                          4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6};
    Table groupsNumDist = {6, 6, 7, 7, 7, 7, 8, 8, 8, 8, 8, 9, 9, 9, 9, 9, 9, 9, 10, 10};
    Table secondsDistA = {120, 120, 130, 130, 150, 150, 150, 180, 180, 180, 180, 180, 210, 210, 210, 240};
    Table secondsDistB = {120, 130, 150, 150, 180, 180, 180, 180, 210, 210, 210, 210, 210, 240, 240, 240};

    // Objective quantities (in triples), one table per number of cards; a row gives the cards in order.
    Table2D cards1dist = {{6}};
    Table2D cards2dist = {{3, 3}, {4, 4}, {5, 5}, {3, 2}, {3, 4}, {3, 5}, {4, 2}, {5, 3}};
    Table2D cards3dist = {{2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5},
                          {1, 2, 3}, {2, 4, 6}, {3, 2, 2}, {4, 3, 2}};
    Table2D cards4dist = {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}, {4, 4, 4, 4},
                          {2, 1, 1, 1}, {2, 2, 1, 1}, {2, 2, 3, 3}, {2, 1, 3, 2}};
    Table2D cards5dist = {{2, 2, 2, 2, 2}, {3, 3, 3, 3, 3}, {3, 3, 2, 3, 3}, {4, 2, 2, 2, 4},
                          {1, 2, 3, 2, 1}, {2, 4, 1, 2, 3}, {3, 2, 2, 1, 1}};
    Table2D cards6dist = {{1, 1, 1, 1, 1, 1}, {1, 1, 2, 2, 1, 1}};

    void Awake() override;
    void Start() override;
    void Update() override;

    // Copy of one row of a table; empty for a row that does not exist.
    static std::vector<int> GetRow(const Table2D& matrix, int row);

    // The next-level button, the G key and GenerateNewLevel: re-roll (manual) or move on, then play.
    void NextTestLevel() override;
    int TestLevelIndex() const override { return actualLevelTest; }
    std::vector<Level>& TestLevels() override { return levelsGenerated; }
    void GenerateNewLevel();
    void GenerateManualLevel();
    // Keeps the current manual level among the run's levels.
    void SaveLevels();
    void SetLevelText();
    void LoadPlayScene();

    // Random mode: appends `count` levels to levelsGenerated and finalLevels. False (logged, and
    // nothing added) when the pools are refused.
    bool AddRandomLevels(int count);

    // Why these pools cannot feed the random draws ("" when they can). The redraw loops only end
    // when there are enough distinct items, so short pools are refused before any draw.
    template <class Item>
    std::string CheckRandomPools(const std::vector<Item>& forObjectives, const std::vector<Item>& inGame) const;
    // The same for a re-roll of `level` with the given flags.
    template <class LevelT, class Item>
    std::string CheckManualPool(const LevelT& level, const std::vector<Item>& inGame, bool newObjectives,
                                bool newGroups) const;
    // Table mistakes a scene could make that would index past a table ("" when none).
    std::string CheckTables() const;

    // One random level (normal, no label, no letters), using cardsToShow as the working row. The
    // pools must have passed CheckRandomPools.
    template <class LevelT, class Item>
    LevelT RandomLevel(const std::vector<Item>& forObjectives, const std::vector<Item>& inGame);
    // The manual re-roll of one level in place. The pool must have passed CheckManualPool.
    template <class LevelT, class Item>
    static void RerollLevel(LevelT& level, const std::vector<Item>& inGame, bool newObjectives, bool newGroups);

    // The single draws, in the order RandomLevel makes them.
    int DrawCardCount() const { return cardsNumDist[DrawIndex(cardsNumDist.size())]; }
    const Table2D& CardsTable(int cards) const;
    int DrawGroupCount() const { return groupsNumDist[DrawIndex(groupsNumDist.size())]; }
    // Group quantities are drawn from [6, bound).
    static int GroupQuantityBound(int groups) { return groups < 9 ? 10 : 8; }
    const Table& SecondsTableFor(int itemTotal) const { return itemTotal <= 190 ? secondsDistA : secondsDistB; }
    int DrawSecondsLevel(int itemTotal) const;
    static int DrawThreeStarCut(int secondsLevel);
    static int DrawTwoStarCut(int secondsFor3Stars);
    // Items the level puts in the play area before screen extras: three per triple.
    template <class LevelT>
    static int ItemTotal(const LevelT& level);

    // Content's ordinary items: both pools of the test scene and of the command-line tool.
    static std::vector<std::string> OrdinaryItemNames(const std::vector<ItemTemplateData>& items);

private:
    static std::size_t DrawIndex(std::size_t size) { return std::size_t(engine::Random::Range(0, int(size))); }

    template <class Item>
    static bool IsAbsent(const Item& item) {
        if constexpr (std::is_pointer_v<Item>) return item == nullptr;
        else if constexpr (std::is_same_v<Item, std::string>) return item.empty();
        else return !item;
    }
    template <class Item>
    static std::size_t CountDistinct(const std::vector<Item>& pool);
    template <class Item>
    static bool Contains(const std::vector<Item>& pool, const Item& item);
    template <class Item>
    static std::string CheckPresent(const std::vector<Item>& pool, const char* name);

    // Brings levelsGenerated up to `index` + 1 entries.
    bool EnsureLevel(int index);
    bool RerollManualLevel();
};

// ---- templates ----

template <class Item>
std::size_t LevelGenerator::CountDistinct(const std::vector<Item>& pool) {
    std::size_t distinct = 0;
    for (std::size_t i = 0; i < pool.size(); ++i) {
        bool seen = false;
        for (std::size_t k = 0; k < i && !seen; ++k) seen = pool[k] == pool[i];
        if (!seen) ++distinct;
    }
    return distinct;
}

template <class Item>
bool LevelGenerator::Contains(const std::vector<Item>& pool, const Item& item) {
    for (const auto& p : pool)
        if (p == item) return true;
    return false;
}

template <class Item>
std::string LevelGenerator::CheckPresent(const std::vector<Item>& pool, const char* name) {
    for (std::size_t i = 0; i < pool.size(); ++i)
        if (IsAbsent(pool[i])) return std::string(name) + "[" + std::to_string(i) + "] is empty";
    return "";
}

template <class Item>
std::string LevelGenerator::CheckRandomPools(const std::vector<Item>& forObjectives,
                                             const std::vector<Item>& inGame) const {
    std::vector<std::string> problems;
    if (auto t = CheckTables(); !t.empty()) problems.push_back(t);
    if (auto p = CheckPresent(forObjectives, "itemsForObjectives"); !p.empty()) problems.push_back(p);
    if (auto p = CheckPresent(inGame, "itemsInGame"); !p.empty()) problems.push_back(p);

    // Every card of a level needs its own item.
    std::size_t objectives = CountDistinct(forObjectives);
    if (objectives < std::size_t(MAX_CARDS))
        problems.push_back("itemsForObjectives holds " + std::to_string(objectives) +
                           " distinct items; it needs at least " + std::to_string(MAX_CARDS) +
                           " (one per objective card), so add " + std::to_string(MAX_CARDS - objectives) + " more");

    // A group that repeats an earlier group's item is redrawn only when that item is one of the
    // level's objectives, so the draw always ends once some item can never be an objective of
    // the level: one outside itemsForObjectives, or more distinct items than a level has cards.
    if (inGame.empty()) problems.push_back("itemsInGame is empty; item groups need an item that is never an objective");
    bool outsider = false;
    for (const auto& item : inGame) outsider = outsider || !Contains(forObjectives, item);
    std::size_t groupItems = CountDistinct(inGame);
    if (!inGame.empty() && !outsider && groupItems <= std::size_t(MAX_CARDS))
        problems.push_back("itemsInGame has no item that is never an objective: add an item that is not in "
                           "itemsForObjectives (it holds " +
                           std::to_string(groupItems) + " distinct items, all of them objective items)");

    std::string text;
    for (const auto& p : problems) text += (text.empty() ? "" : "; ") + p;
    return text;
}

template <class LevelT, class Item>
std::string LevelGenerator::CheckManualPool(const LevelT& level, const std::vector<Item>& inGame,
                                            bool newObjectives, bool newGroups) const {
    if (auto p = CheckPresent(inGame, "itemsInGame"); !p.empty()) return p;
    bool draws = false;
    for (const auto& o : level.levelObjectives) draws = draws || newObjectives || o.change;
    for (const auto& g : level.levelItemGroups) draws = draws || newGroups || g.change;
    if (draws && inGame.empty()) return "itemsInGame is empty, so no item can be drawn for the re-roll";
    return "";
}

template <class LevelT>
int LevelGenerator::ItemTotal(const LevelT& level) {
    long long triples = 0;
    for (const auto& g : level.levelItemGroups) triples += g.levelItemQty;
    for (const auto& o : level.levelObjectives) triples += o.levelItemQty;
    return int(3 * triples);
}

template <class LevelT, class Item>
LevelT LevelGenerator::RandomLevel(const std::vector<Item>& forObjectives, const std::vector<Item>& inGame) {
    using Entry = typename decltype(LevelT::levelObjectives)::value_type;
    LevelT level{};
    level.levelType = decltype(level.levelType){};  // normal

    const int cards = DrawCardCount();
    cardsToShow.assign(std::size_t(cards), 0);
    if (cards >= 1 && cards <= MAX_CARDS) {
        const Table2D& table = CardsTable(cards);
        cardsToShow = GetRow(table, engine::Random::Range(0, int(table.size())));
    }

    // Each card asks for its own item: a repeat is drawn again and checked from the first card.
    level.levelObjectives.assign(std::size_t(cards), Entry{});
    for (int j = 0; j < cards; ++j) {
        Item item = forObjectives[DrawIndex(forObjectives.size())];
        if (cards >= 2) {
            for (int k = 0; k < j;) {
                if (level.levelObjectives[std::size_t(k)].levelItem == item) {
                    item = forObjectives[DrawIndex(forObjectives.size())];
                    k = 0;
                } else {
                    ++k;
                }
            }
        }
        Entry& entry = level.levelObjectives[std::size_t(j)];
        entry.levelItem = item;
        entry.levelItemQty = cardsToShow[std::size_t(j)];
    }

    // A filler may repeat an earlier filler, or use an objective's item once, but not both: an
    // objective item in two groups would flood the board with the very item the cards ask for.
    const int groups = DrawGroupCount();
    const int bound = GroupQuantityBound(groups);
    level.levelItemGroups.assign(std::size_t(groups), Entry{});
    for (int j = 0; j < groups; ++j) {
        Item item = inGame[DrawIndex(inGame.size())];
        int quantity = engine::Random::Range(6, bound);
        if (groups >= 2) {
            bool redrawn = true;
            while (redrawn) {
                redrawn = false;
                for (int k = 0; k < j && !redrawn; ++k) {
                    if (!(level.levelItemGroups[std::size_t(k)].levelItem == item)) continue;
                    for (const auto& objective : level.levelObjectives) {
                        if (objective.levelItem == item) {
                            item = inGame[DrawIndex(inGame.size())];
                            redrawn = true;
                            break;
                        }
                    }
                }
            }
        }
        Entry& entry = level.levelItemGroups[std::size_t(j)];
        entry.levelItem = item;
        entry.levelItemQty = quantity;
    }
    level.specialItems.clear();

    level.secondsLevel = DrawSecondsLevel(ItemTotal(level));
    level.secondsFor3Stars = level.secondsLevel - DrawThreeStarCut(level.secondsLevel);
    level.seconsFor2Stars = level.secondsFor3Stars - DrawTwoStarCut(level.secondsFor3Stars);
    return level;
}

template <class LevelT, class Item>
void LevelGenerator::RerollLevel(LevelT& level, const std::vector<Item>& inGame, bool newObjectives, bool newGroups) {
    using Entry = typename decltype(LevelT::levelObjectives)::value_type;
    // The new entries carry no change mark, so a second re-roll follows only the two flags.
    for (auto& old : level.levelObjectives) {
        Entry entry{};
        entry.levelItem = (newObjectives || old.change) ? inGame[DrawIndex(inGame.size())] : old.levelItem;
        entry.levelItemQty = old.levelItemQty;
        old = entry;
    }
    for (auto& old : level.levelItemGroups) {
        Entry entry{};
        entry.levelItem = (newGroups || old.change) ? inGame[DrawIndex(inGame.size())] : old.levelItem;
        entry.levelItemQty = old.levelItemQty != 0 ? old.levelItemQty : engine::Random::Range(3, 6);
        old = entry;
    }
}

}  // namespace VornBase
