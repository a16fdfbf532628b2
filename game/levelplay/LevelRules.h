#pragma once
// The rules of one level as plain state: the seven-slot bar and its order, triples and their
// merges, the full-bar loss, the objective and letter tallies, the combo count, the stars, and what
// the boosters do to all of these. It knows no engine and no clock: items come in as handles that
// it looks into only through Traits (an item's id, -1 once it is gone; letter or hammer; a
// template's id), what happens goes out through LevelEvents, and the presenter waits between the
// steps of a merge and then calls the step that follows.
//
// Traits supplies: using Item, Template; static int32_t IdOf(const Item&), IdOf(const Template&)
// (-1 for a gone item or an absent template); static bool Gone(const Item&); static bool
// IsLetter(const Item&), IsHammer(const Item&) (false for a gone item).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "game/levelplay/LevelType.h"
#include "game/shared/DataToSave.h"

namespace VornBase {

enum class Booster { Magnet, Eraser, Clock, Shuffle };

enum class TapVerdict { Ignore, Hop, Pick };

// What the rules tell the presenter, in the order it happens. Every hook is optional.
template <class Item, class Template>
class LevelEvents {
public:
    virtual ~LevelEvents() = default;
    // A tapped item is now last in the bar.
    virtual void EnteredBar(const Item&) {}
    // itemNumObjective[k] changed.
    virtual void ObjectiveChanged(std::size_t k) {}
    // collectedList holds a triple of the bar; a merge run starts.
    virtual void TripleFound() {}
    // The hammer stands in the bar; the presenter collects it (TakeHammer).
    virtual void HammerInBar(const Item&) {}
    // The merged triple is about to leave the bar; `middle` is where it merged.
    virtual void Merging(const Item& middle) {}
    // A combo-level merge raised comboCounter.
    virtual void ComboRaised(const Item& middle) {}
    // The letter row's slot got its letter.
    virtual void LetterCompleted(std::size_t slot, const Template& letter) {}
    // The level's goal is met; `first` only for the first winning test.
    virtual void Won(int stars, bool first) {}
    // gameOver is now set.
    virtual void Lost(bool fullBar) {}
    // Boosters.
    virtual void OutOfStock(Booster) {}
    virtual void Help(Booster) {}
    virtual void StockUsed(Booster) {}
    virtual void MagnetTook(const Item&) {}
    // The eraser sends `item` back: the presenter makes the copy that lands in the play area.
    virtual Item EraserCopy(const Item& item) { return item; }
    virtual void Erased(const Item& item, const Item& copy) {}
    virtual void Froze() {}
    virtual void Shuffled() {}
    virtual void TutorialItemPlaced(const Item&) {}
};

template <class Traits>
class LevelRules {
public:
    using Item = typename Traits::Item;
    using Template = typename Traits::Template;
    using Events = LevelEvents<Item, Template>;

    static constexpr int BAR_SLOTS = 7;
    static constexpr float CLOCK_FREEZE_TIME = 10.0f;
    static constexpr float SHUFFLE_WAIT = 3.0f;
    static constexpr int BOOSTERS_PER_PURCHASE = 3;
    // Draws before the eraser tutorial's set-up stops hoping for a suitable item by chance.
    static constexpr int MAX_TUTORIAL_DRAWS = 10000;

    // The level.
    LevelType levelType = LevelType::normal;
    int32_t secondsFor3Stars = 0;
    int32_t seconsFor2Stars = 0;

    // Items.
    std::vector<Item> itemsInCurrentLevel;
    std::vector<Item> tileBar;
    std::vector<Item> collectedList;
    std::vector<int32_t> groupToMatch;
    std::vector<Template> itemObjectives;
    std::vector<Item> itemObjectivesInBar;
    std::vector<int32_t> itemIDObjective;
    std::vector<int32_t> itemNumObjective;
    std::vector<Template> levelMapping;  // the letter each slot waits for, absent when none

    // Counters and flags.
    int32_t numberOfLetterLeft = 0;
    int32_t comboCounter = 0;
    int32_t boosterImanQty = 3;
    int32_t boosterBorradorQty = 3;
    int32_t boosterGelQty = 3;
    int32_t boosterRemoliQty = 3;
    float clockPowerupTimeRemaining = 0;
    bool clockPowerup = false;
    float shuffleTimer = SHUFFLE_WAIT;
    bool shuffleReady = true;
    bool boosterBusy = false;
    bool gameOver = false;
    bool itemCatchBlocked = false;
    bool isMerging = false;
    bool isNotExplodeYet = true;
    bool hammerFounded = false;
    Item specialItem{};
    bool saved = false;
    bool hasAddPoint = false;
    int32_t collectedPoint = 0;
    int32_t totalPoint = 0;

    // Where events go; none is fine.
    Events* events = nullptr;
    // A whole number in [lo, hi), for the boosters' draws.
    std::function<int(int, int)> randomRange = [](int lo, int) { return lo; };

    // ---- the level ----

    // 3, 2 or 1 stars for the time left.
    static int StarsFor(float timeRemaining, int32_t three, int32_t two) {
        if (timeRemaining >= float(three)) return 3;
        if (timeRemaining >= float(two)) return 2;
        return 1;
    }
    // First slot of a word of `letters` letters centred in a row of `slots`.
    static int WordStart(int slots, int letters) { return slots / 2 - letters / 2; }
    // Extra triples per item group for a screen of width/height ratio r and that many groups.
    static int ExtraTriples(float r, std::size_t groupCount) {
        int e = r >= 0.7f ? 3 : r >= 0.59f ? 2 : r >= 0.5f ? 1 : 0;
        if (r >= 0.5f && groupCount > 4) e -= 1;
        return e;
    }

    // Objectives of a normal level: item ids, and per objective that many triples.
    void SetObjectives(const std::vector<int32_t>& ids, const std::vector<int32_t>& triples) {
        itemIDObjective = ids;
        itemNumObjective.assign(ids.size(), 0);
        for (std::size_t k = 0; k < ids.size() && k < triples.size(); ++k) itemNumObjective[k] = 3 * triples[k];
    }
    // The letters still to complete.
    void CountLetters() {
        for (const Template& m : levelMapping)
            if (Traits::IdOf(m) != -1) ++numberOfLetterLeft;
    }

    // ---- picking and the bar ----

    static int32_t KeyOf(const Item& item) { return Traits::IdOf(item); }
    bool IsInBar(const Item& item) const { return std::find(tileBar.begin(), tileBar.end(), item) != tileBar.end(); }
    void RemoveFromPlayArea(const Item& item) {
        auto it = std::find(itemsInCurrentLevel.begin(), itemsInCurrentLevel.end(), item);
        if (it != itemsInCurrentLevel.end()) itemsInCurrentLevel.erase(it);
    }

    // What a tap does to an item, pause and tutorials aside.
    TapVerdict Tap(const Item& item) const {
        if (gameOver || IsInBar(item)) return TapVerdict::Ignore;
        return itemCatchBlocked ? TapVerdict::Hop : TapVerdict::Pick;
    }
    // A picked item goes last into the bar and counts against the objectives.
    void EnterBar(const Item& item) {
        tileBar.push_back(item);
        RemoveFromPlayArea(item);
        if (events) events->EnteredBar(item);
        CountIn(Traits::IdOf(item));
    }

    // Groups in the order their ids first entered the bar, arrival order within a group, items
    // that are gone first.
    void OrderBar() {
        keys_.clear();
        for (const Item& item : tileBar) {
            const int32_t key = KeyOf(item);
            if (std::find(keys_.begin(), keys_.end(), key) == keys_.end()) keys_.push_back(key);
        }
        sorted_.clear();
        for (const Item& item : tileBar)
            if (Traits::Gone(item)) sorted_.push_back(item);
        for (int32_t key : keys_) {
            if (key == -1) continue;
            for (const Item& item : tileBar)
                if (KeyOf(item) == key) sorted_.push_back(item);
        }
        // Items without an id (not expected) keep their place after the known groups.
        for (const Item& item : tileBar)
            if (!Traits::Gone(item) && KeyOf(item) == -1) sorted_.push_back(item);
        tileBar.swap(sorted_);
    }

    // Finds a triple to merge (ids that stand exactly three times; gone items never match) and the
    // hammer. Runs every frame, so a standing triple starts a merge run in each frame until it leaves.
    void FindTriples() {
        groupToMatch.clear();
        Group(tileBar, keys_, counts_);
        for (std::size_t g = 0; g < keys_.size(); ++g)
            if (counts_[g] == 3 && keys_[g] != -1) groupToMatch.push_back(keys_[g]);
        if (!groupToMatch.empty()) {
            collectedList.clear();
            for (const Item& item : tileBar)
                if (KeyOf(item) == groupToMatch[0]) collectedList.push_back(item);
            isMerging = true;
            if (events) events->TripleFound();
        }
        // A collected hammer leaves the bar at once, so the one behind it is not looked at.
        for (std::size_t s = 0; s < tileBar.size(); ++s) {
            if (!Traits::IsHammer(tileBar[s])) continue;
            const Item hammer = tileBar[s];
            specialItem = hammer;
            if (events) events->HammerInBar(hammer);
        }
    }
    // The hammer leaves the bar and counts as found.
    void TakeHammer(const Item& item) {
        auto it = std::find(tileBar.begin(), tileBar.end(), item);
        if (it != tileBar.end()) tileBar.erase(it);
        hammerFounded = true;
    }

    // Seven items and no merge under way lose the level. True when it did.
    bool CheckFullBar() {
        if (tileBar.size() < std::size_t(BAR_SLOTS) || isMerging) return false;
        gameOver = true;
        if (events) events->Lost(true);
        return true;
    }
    // The countdown reached zero.
    void TimeOut() {
        gameOver = true;
        if (events) events->Lost(false);
    }
    // A frame in which the countdown stands still runs the freeze down.
    void RunDownFreeze(float dt) {
        clockPowerupTimeRemaining -= dt;
        if (clockPowerupTimeRemaining <= 0) clockPowerup = false;
    }

    // ---- merges ----

    // The merged triple leaves the bar. With a merge still to finish (collectedList not empty):
    // letters and combo counted, the items removed. False when a letter was completed, which ends
    // this run without a win test; true when the win test follows.
    bool CompleteMerge(double now, double comboWindow) {
        if (collectedList.empty()) return true;
        int32_t letter = -1;
        if (collectedList.size() > 1 && Traits::IsLetter(collectedList[1])) {
            letter = KeyOf(collectedList[1]);
            --numberOfLetterLeft;
        }
        const Item middle = collectedList.size() > 1 ? collectedList[1] : Item{};
        if (events) events->Merging(middle);
        if (levelType == LevelType::combo) {
            RaiseCombo(now, comboWindow);
            if (events) events->ComboRaised(middle);
        }
        for (const Item& item : collectedList) {
            auto it = std::find(tileBar.begin(), tileBar.end(), item);
            if (it != tileBar.end()) tileBar.erase(it);
        }
        collectedList.clear();
        isMerging = false;
        isNotExplodeYet = true;
        if (letter == -1) return true;
        for (std::size_t i = 0; i < levelMapping.size(); ++i) {
            if (Traits::IdOf(levelMapping[i]) != letter) continue;
            const Template waiting = levelMapping[i];
            levelMapping[i] = Template{};
            if (events) events->LetterCompleted(i, waiting);
            return false;
        }
        return true;
    }

    // A lone merge opens a window for a second one; from the second merge on every further merge
    // before the window closes raises the multiplier again.
    void RaiseCombo(double now, double window) {
        if (comboCounter == 1 && now - lastComboMerge_ > window) comboCounter = 0;
        ++comboCounter;
        lastComboMerge_ = now;
    }

    // The win test, with the countdown's time left. Every kind of win is recorded once (`saved`);
    // later winning tests report again with first = false.
    void CheckWin(float timeRemaining) {
        const int stars = StarsFor(timeRemaining, secondsFor3Stars, seconsFor2Stars);
        bool won = false;
        switch (levelType) {
            case LevelType::normal:
                won = std::all_of(itemNumObjective.begin(), itemNumObjective.end(), [](int32_t n) { return n < 1; });
                break;
            case LevelType::letters:
                won = numberOfLetterLeft <= 0;
                if (won && !hasAddPoint) {
                    hasAddPoint = true;
                    totalPoint += collectedPoint;
                }
                break;
            case LevelType::combo: won = itemsInCurrentLevel.empty(); break;
        }
        if (!won) return;
        const bool first = !saved;
        saved = true;
        if (events) events->Won(stars, first);
    }

    // Objectives count items as they enter the bar and give them back when a booster takes them
    // out; the counts may go below zero.
    void CountIn(int32_t id) { Count(id, -1); }
    void CountBack(int32_t id) { Count(id, +1); }

    // ---- boosters ----

    int32_t& Stock(Booster b) {
        switch (b) {
            case Booster::Magnet: return boosterImanQty;
            case Booster::Eraser: return boosterBorradorQty;
            case Booster::Clock: return boosterGelQty;
            case Booster::Shuffle: break;
        }
        return boosterRemoliQty;
    }
    void TakeFromStock(Booster b) {
        Stock(b) = std::max(0, Stock(b) - 1);
        if (events) events->StockUsed(b);
    }
    // Three more for `price` coins; false (nothing changed) when the coins do not reach.
    bool Buy(Booster b, int price, int32_t& coins) {
        if (coins < price) return false;
        Stock(b) = AddCapped(std::max(0, Stock(b)), BOOSTERS_PER_PURCHASE);
        coins -= price;
        return true;
    }

    // The magnet brings the items that complete a triple of an objective.
    void UseMagnet(bool freeUse) {
        if (boosterImanQty < 1) {
            if (events) events->OutOfStock(Booster::Magnet);
            return;
        }
        if (boosterBusy) return;  // the last use is still settling
        if (tileBar.empty()) {
            MagnetFromEmptyBar(freeUse);
            return;
        }
        itemObjectivesInBar.clear();
        for (const Item& item : tileBar) {
            const int32_t key = KeyOf(item);
            if (std::any_of(itemObjectives.begin(), itemObjectives.end(),
                            [key](const Template& t) { return Traits::IdOf(t) == key; }))
                itemObjectivesInBar.push_back(item);
        }
        if (itemObjectivesInBar.empty()) {
            // No objective in the bar: three of one, if they fit.
            if (tileBar.size() <= std::size_t(BAR_SLOTS) - 3) MagnetFromEmptyBar(freeUse);
            return;
        }
        std::vector<int32_t> singles, pairs;
        Group(itemObjectivesInBar, keys_, counts_);
        for (std::size_t g = 0; g < keys_.size(); ++g) {
            if (counts_[g] == 1) singles.push_back(keys_[g]);
            if (counts_[g] == 2) pairs.push_back(keys_[g]);
        }
        // A single needs two free slots, a pair one.
        const std::size_t inBar = tileBar.size();
        if (inBar >= std::size_t(BAR_SLOTS)) AskHelp(Booster::Magnet);
        else if (!pairs.empty()) MagnetForGroups(freeUse, pairs);
        else if (inBar == std::size_t(BAR_SLOTS) - 1) AskHelp(Booster::Magnet);
        else if (!singles.empty()) MagnetForGroups(freeUse, singles);
        else AskHelp(Booster::Magnet);
    }
    // The target is drawn among the objective entries of these ids, so each id in proportion to
    // the entries it has left.
    void MagnetForGroups(bool freeUse, const std::vector<int32_t>& barGroupList) {
        std::vector<Template> entries;
        for (int32_t id : barGroupList)
            for (const Template& t : itemObjectives)
                if (Traits::IdOf(t) == id) entries.push_back(t);
        if (entries.empty()) return;  // every id came from the objective list
        TakeForMagnet(freeUse, entries[std::size_t(randomRange(0, int(entries.size())))]);
    }
    void MagnetFromEmptyBar(bool freeUse) {
        if (itemObjectives.empty()) return;  // nothing to bring: the stock is kept
        TakeForMagnet(freeUse, itemObjectives[std::size_t(randomRange(0, int(itemObjectives.size())))]);
    }
    // Up to three items of the chosen template's id, the first in the play area, until a triple stands.
    void TakeForMagnet(bool freeUse, const Template& chosen) {
        const int32_t target = Traits::IdOf(chosen);
        Item taken[3] = {};
        std::size_t takenCount = 0;
        for (std::size_t i = 0; i < itemsInCurrentLevel.size(); ++i) {
            const Item item = itemsInCurrentLevel[i];
            if (HoldsTriple()) continue;  // the magnet has done its work
            if (Traits::Gone(item) || KeyOf(item) != target || takenCount == 3) continue;
            taken[takenCount++] = item;
            boosterBusy = true;
            tileBar.push_back(item);
            if (events) events->MagnetTook(item);
            CountIn(target);
        }
        if (boosterBusy) {
            for (std::size_t pass = 0; pass < 3; ++pass) {
                auto entry = std::find(itemObjectives.begin(), itemObjectives.end(), chosen);
                if (entry != itemObjectives.end()) itemObjectives.erase(entry);
                if (pass < takenCount) RemoveFromPlayArea(taken[pass]);
            }
        }
        // A use that found nothing left to take still counts.
        if (!freeUse) TakeFromStock(Booster::Magnet);
    }

    // The eraser sends the bar back into the play area. Items sent back a moment ago wait in the
    // bar list to be cleared and are not sent twice.
    void UseEraser(bool freeUse) {
        std::vector<Item> toErase;
        for (const Item& item : tileBar)
            if (!Traits::Gone(item) && std::find(erased_.begin(), erased_.end(), item) == erased_.end())
                toErase.push_back(item);
        const bool acts = !toErase.empty() && !gameOver && (freeUse || boosterBorradorQty >= 1);
        if (!acts) {
            if (toErase.empty()) AskHelp(Booster::Eraser);
            else if (!freeUse && boosterBorradorQty < 1 && events) events->OutOfStock(Booster::Eraser);
            return;
        }
        for (const Item& item : toErase) {
            const Item copy = events ? events->EraserCopy(item) : item;
            CountBack(KeyOf(copy));
            itemsInCurrentLevel.push_back(copy);
            erased_.push_back(item);
            if (events) events->Erased(item, copy);
        }
        if (!freeUse) TakeFromStock(Booster::Eraser);
    }
    // The erased items leave the bar list; an item picked in the meantime stays.
    void ClearErased() {
        if (erased_.empty()) return;
        std::erase_if(tileBar, [this](const Item& item) {
            return std::find(erased_.begin(), erased_.end(), item) != erased_.end();
        });
        erased_.clear();
    }

    // The clock freezes the countdown, once at a time.
    void UseClock(bool freeUse) {
        if (boosterGelQty < 1) {
            if (events) events->OutOfStock(Booster::Clock);
        } else if (!gameOver && clockPowerupTimeRemaining <= 0) {
            clockPowerup = true;
            clockPowerupTimeRemaining = CLOCK_FREEZE_TIME;
            if (events) events->Froze();
            if (!freeUse) TakeFromStock(Booster::Clock);
        }
    }

    // The shuffle blows the play area about, then waits before it may blow again.
    void UseShuffle(bool freeUse) {
        if (shuffleReady && boosterRemoliQty >= 1 && !gameOver) {
            if (events) events->Shuffled();
            shuffleReady = false;
            if (!freeUse) TakeFromStock(Booster::Shuffle);
        }
        if (boosterRemoliQty < 1 && events) events->OutOfStock(Booster::Shuffle);
    }
    void EndShuffleWait() {
        shuffleReady = true;
        shuffleTimer = SHUFFLE_WAIT;
    }

    // The eraser tutorial level starts with three non-objective items in the bar, no two after one
    // another of one id. With too few suitable items it places what it can; returns how many.
    int PlaceTutorialItems() {
        int32_t previous = 0;  // so an item of id 0 is never placed first
        auto suitable = [&](const Item& item) {
            const int32_t id = KeyOf(item);
            if (id == -1 || id == previous) return false;
            return std::find(itemIDObjective.begin(), itemIDObjective.end(), id) == itemIDObjective.end();
        };
        for (int placed = 0; placed < 3; ++placed) {
            if (std::none_of(itemsInCurrentLevel.begin(), itemsInCurrentLevel.end(), suitable)) return placed;
            Item chosen{};
            bool found = false;
            for (int draws = 0; !found && draws < MAX_TUTORIAL_DRAWS; ++draws) {
                const Item& drawn = itemsInCurrentLevel[std::size_t(randomRange(0, int(itemsInCurrentLevel.size())))];
                if (suitable(drawn)) chosen = drawn, found = true;
            }
            // A hopeless run of draws: the first item that may follow.
            if (!found) chosen = *std::find_if(itemsInCurrentLevel.begin(), itemsInCurrentLevel.end(), suitable);
            tileBar.push_back(chosen);
            RemoveFromPlayArea(chosen);
            if (events) events->TutorialItemPlaced(chosen);
            CountIn(KeyOf(chosen));
            previous = KeyOf(chosen);
        }
        return 3;
    }

private:
    static void Group(const std::vector<Item>& items, std::vector<int32_t>& keys, std::vector<int>& counts) {
        keys.clear();
        counts.clear();
        for (const Item& item : items) {
            const int32_t key = KeyOf(item);
            auto it = std::find(keys.begin(), keys.end(), key);
            if (it == keys.end()) {
                keys.push_back(key);
                counts.push_back(1);
            } else {
                ++counts[std::size_t(it - keys.begin())];
            }
        }
    }
    bool HoldsTriple() {
        Group(tileBar, keys_, counts_);
        return std::find(counts_.begin(), counts_.end(), 3) != counts_.end();
    }
    void AskHelp(Booster b) {
        if (events) events->Help(b);
    }
    void Count(int32_t id, int delta) {
        if (id == -1) return;
        for (std::size_t k = 0; k < itemIDObjective.size() && k < itemNumObjective.size(); ++k) {
            if (id != itemIDObjective[k]) continue;
            itemNumObjective[k] += delta;
            if (events) events->ObjectiveChanged(k);
        }
    }

    double lastComboMerge_ = -1e9;
    // Bar items sent back by the eraser, waiting to leave the bar list.
    std::vector<Item> erased_;
    // Scratch space of the per-frame steps, kept to avoid allocations.
    std::vector<Item> sorted_;
    std::vector<int32_t> keys_;
    std::vector<int> counts_;
};

}  // namespace VornBase
