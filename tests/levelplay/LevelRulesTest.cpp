// The level's rules on their own: plain items, no engine, no clock. Each case builds a bar and a
// play area from letters (one letter per item id), runs one rule and reads the state and the
// events it reported.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "game/levelplay/LevelRules.h"

namespace {

using VornBase::Booster;
using VornBase::LevelType;
using VornBase::TapVerdict;

// Runs the level rules on small structs in place of game objects, with every clock value and
// random draw given by the test. ToyItems tells the rules how to read an item, and Recorder turns
// the events they report into text lines. The fixture puts items in the play area, moves them to
// the bar with Tap and EnterBar, and plays a frame's steps in Frame. A merge ends when a test
// calls CompleteMerge, so states in the middle of a merge can be held and examined.
struct Toy {
    int id;
    char tag = ' ';  // 'L' letter, 'H' hammer
};

// The rules are a template over this adapter. A null pointer plays the part of a destroyed item,
// so the functions accept null; its id of -1 lies outside the letters' ids, which start at 1.
struct ToyItems {
    using Item = const Toy*;
    using Template = const Toy*;
    static int32_t IdOf(const Toy* t) { return t ? t->id : -1; }
    static bool Gone(const Toy* t) { return !t; }
    static bool IsLetter(const Toy* t) { return t && t->tag == 'L'; }
    static bool IsHammer(const Toy* t) { return t && t->tag == 'H'; }
};

using Rules = VornBase::LevelRules<ToyItems>;

const char* Name(Booster b) {
    switch (b) {
        case Booster::Magnet: return "magnet";
        case Booster::Eraser: return "eraser";
        case Booster::Clock: return "clock";
        case Booster::Shuffle: return "shuffle";
    }
    // Reached just for a value outside the enumerators above.
    return "?";
}

// Writes down what the rules report, one short line each.
struct Recorder : VornBase::LevelEvents<const Toy*, const Toy*> {
    std::vector<std::string> log;
    // A deque keeps its elements in place when it grows at the end, so pointers handed out by
    // EraserCopy stay valid.
    std::deque<Toy> copies;
    // Needed by the triple, hammer and combo events. Tests that build their own Recorder leave it
    // null and must not trigger those three.
    Rules* rules = nullptr;
    void ObjectiveChanged(size_t k) override { log.push_back("objective " + std::to_string(k)); }
    // Reads the first collected item, so the rules must have filled collectedList before they
    // report the triple.
    void TripleFound() override { log.push_back("triple " + std::to_string(rules->collectedList.front()->id)); }
    void HammerInBar(const Toy* const& h) override {
        log.push_back("hammer");
        // The hammer is taken out from within the event, so its place is free again before the
        // rules go on.
        rules->TakeHammer(h);
    }
    void Merging(const Toy* const& m) override { log.push_back("merging " + std::to_string(m->id)); }
    // Logs the counter as it stands after the raise: the first merge gives "combo 1".
    void ComboRaised(const Toy* const&) override { log.push_back("combo " + std::to_string(rules->comboCounter)); }
    void LetterCompleted(size_t slot, const Toy* const&) override { log.push_back("letter " + std::to_string(slot)); }
    void Won(int stars, bool first) override {
        log.push_back("won " + std::to_string(stars) + (first ? " first" : ""));
    }
    void Lost(bool fullBar) override { log.push_back(fullBar ? "lost full bar" : "lost time"); }
    void OutOfStock(Booster b) override { log.push_back(std::string("offer ") + Name(b)); }
    void Help(Booster b) override { log.push_back(std::string("help ") + Name(b)); }
    void StockUsed(Booster b) override { log.push_back(std::string("stock ") + Name(b)); }
    void Froze() override { log.push_back("froze"); }
    void Shuffled() override { log.push_back("shuffled"); }
    // The copy is a new item with the same id and tag. The original stays in the bar list until
    // ClearErased.
    const Toy* EraserCopy(const Toy* const& item) override {
        copies.push_back(*item);
        return &copies.back();
    }
};

// Letters A..G are item ids 1..7; an objective letter is upper case in `objectives`.
int IdOf(char c) { return c - 'A' + 1; }

class RulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        rules.events = &events;
        // The link goes both ways: the rules report to the recorder, and the recorder reads and
        // changes the rules from inside an event.
        events.rules = &rules;
    }
    // A fresh item of this letter (a lone 'h' is the hammer, 'l' marks the next letter item).
    const Toy* Make(char c, char tag = ' ') {
        // Two calls with the same letter give different items with equal ids. The deque keeps
        // earlier pointers valid while more toys are added.
        toys.push_back({IdOf(c), tag});
        return &toys.back();
    }
    void Play(const std::string& kinds) {
        for (char c : kinds) rules.itemsInCurrentLevel.push_back(Make(c));
    }
    // Picks the first item of that letter lying in the play area.
    void Pick(char c) {
        for (const Toy* t : rules.itemsInCurrentLevel)
            if (t->id == IdOf(c)) {
                // Tap only judges; EnterBar does the move. The assertion ends this helper, not the
                // test that called it.
                ASSERT_EQ(rules.Tap(t), TapVerdict::Pick);
                rules.EnterBar(t);
                // EnterBar has just removed the item from the list being looped over, so the loop
                // must not go on.
                return;
            }
        FAIL() << "no " << c << " in the play area";
    }
    void PickAll(const std::string& kinds) {
        Play(kinds);
        // No frame step runs between the picks, so a test can pass three of a kind or seven items
        // before a rule reacts.
        for (char c : kinds) Pick(c);
    }
    // The frame loop's rule steps.
    void Frame() {
        // The order matters. Sorting brings equal items together, FindTriples then marks a merge
        // as running, and CheckFullBar spares a full bar while one runs. With the check first, a
        // seventh item that completes a triple would lose the level.
        rules.OrderBar();
        rules.FindTriples();
        rules.CheckFullBar();
    }
    // Reads the id of each item, so the bar must hold no null here; the test with gone items looks
    // at tileBar directly.
    std::string Bar() const {
        std::string s;
        for (const Toy* t : rules.tileBar) s += char('A' + t->id - 1);
        return s;
    }
    // Objectives as letter and triples, e.g. {{'A', 1}}.
    void Objectives(std::vector<std::pair<char, int>> list) {
        std::vector<int32_t> ids, triples;
        for (auto [c, q] : list) {
            ids.push_back(IdOf(c));
            triples.push_back(q);
            const Toy* t = Make(c);
            // One entry per item still to bring, not per triple: A with 1 and B with 2 give three
            // entries of A and then six of B. The magnet draws from this list.
            for (int k = 0; k < 3 * q; ++k) rules.itemObjectives.push_back(t);
        }
        rules.SetObjectives(ids, triples);
    }

    std::deque<Toy> toys;
    Rules rules;
    Recorder events;
};

// ---- the bar ----

struct OrderCase {
    // The letters picked first, in pick order; the test sorts them before the new item arrives.
    const char* before;
    char pick;
    const char* after;
};

class BarOrder : public RulesTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(BarOrder, NewItemJoinsItsKind) {
    const OrderCase c = GetParam();
    PickAll(c.before);
    rules.OrderBar();
    PickAll(std::string(1, c.pick));
    rules.OrderBar();
    EXPECT_EQ(Bar(), c.after);
}

// Kinds stand in order of first arrival, not by id: "BA" plus B gives "BBA". "ABCA" is first
// sorted to "AABC", and B then joins its kind to give "AABBC".
INSTANTIATE_TEST_SUITE_P(Cases, BarOrder,
                         ::testing::Values(OrderCase{"AAB", 'A', "AAAB"}, OrderCase{"AAB", 'C', "AABC"},
                                           OrderCase{"ABC", 'B', "ABBC"}, OrderCase{"BA", 'B', "BBA"},
                                           OrderCase{"ABCA", 'B', "AABBC"}, OrderCase{"", 'C', "C"}));

TEST_F(RulesTest, GoneItemsSortFirstAndNeverMatch) {
    PickAll("AB");
    // Three nulls share one id and would pass for a triple if gone items were counted.
    rules.tileBar.push_back(nullptr);
    rules.tileBar.push_back(nullptr);
    rules.tileBar.push_back(nullptr);
    rules.OrderBar();
    EXPECT_EQ(rules.tileBar[0], nullptr);
    EXPECT_EQ(rules.tileBar[2], nullptr);
    rules.FindTriples();
    EXPECT_TRUE(rules.groupToMatch.empty());
}

TEST_F(RulesTest, TapVerdicts) {
    Play("AB");
    const Toy* a = rules.itemsInCurrentLevel[0];
    EXPECT_EQ(rules.Tap(a), TapVerdict::Pick);
    rules.EnterBar(a);
    EXPECT_EQ(rules.Tap(a), TapVerdict::Ignore) << "already in the bar";
    // The first item has left the list, so index 0 is now the B.
    const Toy* b = rules.itemsInCurrentLevel[0];
    rules.itemCatchBlocked = true;
    EXPECT_EQ(rules.Tap(b), TapVerdict::Hop);
    // The catch block is still set, so this also shows that a lost level outranks the hop.
    rules.gameOver = true;
    EXPECT_EQ(rules.Tap(b), TapVerdict::Ignore);
    EXPECT_EQ(rules.itemsInCurrentLevel.size(), 1u);
}

// Seven without a merge lose at once; a seventh that completes a triple never does.
struct FullCase {
    const char* picks;
    bool lost;
};

class FullBar : public RulesTest, public ::testing::WithParamInterface<FullCase> {};

TEST_P(FullBar, LosesOnlyWithoutAMerge) {
    for (char c : std::string(GetParam().picks)) {
        PickAll(std::string(1, c));
        // A frame after each pick, as in play. With "AABBCCB" the seventh item makes three Bs, so
        // a merge is running when the full bar is checked; with "AABBCCD" nothing merges and the
        // level is lost.
        Frame();
    }
    EXPECT_EQ(rules.gameOver, GetParam().lost);
    EXPECT_EQ(!events.log.empty() && events.log.back() == "lost full bar", GetParam().lost);
}

INSTANTIATE_TEST_SUITE_P(Cases, FullBar,
                         ::testing::Values(FullCase{"AABBCCD", true}, FullCase{"AABBCCB", false},
                                           FullCase{"AABBCC", false}, FullCase{"ABCDEFG", true}));

TEST_F(RulesTest, FullBarWaitsForTheMergeThenLoses) {
    for (char c : std::string("AABBCCA")) PickAll(std::string(1, c));
    Frame();
    ASSERT_TRUE(rules.isMerging);
    // Picks are still taken during a merge, so the bar now holds ten items without a loss.
    PickAll("DEF");
    Frame();
    EXPECT_FALSE(rules.gameOver);
    EXPECT_TRUE(rules.CompleteMerge(0, 4));
    // The merge took three of the ten. The seven left contain no triple, so this frame's check
    // ends the level.
    Frame();
    EXPECT_EQ(Bar(), "BBCCDEF");
    EXPECT_TRUE(rules.gameOver);
}

// ---- triples and merges ----

TEST_F(RulesTest, TripleMergesAndTheBarClosesUp) {
    PickAll("AABBA");
    Frame();
    // The kind is listed once, while collectedList holds its three items.
    EXPECT_EQ(rules.groupToMatch, (std::vector<int32_t>{IdOf('A')}));
    EXPECT_EQ(rules.collectedList.size(), 3u);
    // Every frame the triple stands starts another run on the same three items.
    Frame();
    EXPECT_EQ(events.log, (std::vector<std::string>{"triple 1", "triple 1"}));
    EXPECT_TRUE(rules.CompleteMerge(0, 4));
    EXPECT_EQ(Bar(), "BB");
    EXPECT_FALSE(rules.isMerging);
    EXPECT_TRUE(rules.collectedList.empty());
    // A later run finds it done and only tests the win again.
    EXPECT_TRUE(rules.CompleteMerge(0, 4));
    EXPECT_EQ(Bar(), "BB");
}

TEST_F(RulesTest, FourOfAKindNeverMatch) {
    // All four arrive before triples are looked for. A match needs exactly three, so the count has
    // already gone past it.
    PickAll("AAAA");
    rules.OrderBar();
    rules.FindTriples();
    EXPECT_TRUE(rules.groupToMatch.empty());
    EXPECT_FALSE(rules.isMerging);
}

TEST_F(RulesTest, TwoTriplesMergeNearestTheStartFirst) {
    PickAll("BBAABA");
    Frame();
    EXPECT_EQ(Bar(), "BBBAAA");
    EXPECT_EQ(rules.groupToMatch, (std::vector<int32_t>{IdOf('B'), IdOf('A')}));
    // One call finishes the front group alone. The next frame then collects the As, which have
    // moved up to the start of the bar.
    rules.CompleteMerge(0, 4);
    Frame();
    EXPECT_EQ(rules.collectedList.front()->id, IdOf('A'));
}

TEST_F(RulesTest, HammerLeavesTheBarAtOnceAndNeverFillsIt) {
    PickAll("AABBCC");
    // With six items in the bar the hammer is the seventh, and no triple is there to save the
    // level. It must be gone before the full bar is checked.
    rules.itemsInCurrentLevel.push_back(Make('G', 'H'));
    Pick('G');
    Frame();
    EXPECT_TRUE(rules.hammerFounded);
    EXPECT_EQ(Bar(), "AABBCC");
    EXPECT_FALSE(rules.gameOver);
}

// Objectives count at the pick, before any merge, and may go below zero.
TEST_F(RulesTest, ObjectivesCountItemsAsTheyEnterAndLeave) {
    Objectives({{'A', 1}, {'B', 1}});
    PickAll("AAB");
    // Each objective starts at 3 items: A is down two, B down one.
    EXPECT_EQ(rules.itemNumObjective, (std::vector<int32_t>{1, 2}));
    rules.CountBack(IdOf('A'));
    EXPECT_EQ(rules.itemNumObjective[0], 2);
    for (int k = 0; k < 4; ++k) rules.CountIn(IdOf('B'));
    // B stood at 2 and four more came in; the count is not held at zero.
    EXPECT_EQ(rules.itemNumObjective[1], -2);
    rules.CountIn(IdOf('E'));  // not an objective
    EXPECT_EQ(rules.itemNumObjective, (std::vector<int32_t>{2, -2}));
}

// A repeated letter fills the first slot waiting for it, then the other; the last one wins.
TEST_F(RulesTest, LettersFillTheirSlotsInOrder) {
    rules.levelType = LevelType::letters;
    const Toy* a = Make('A', 'L');
    const Toy* b = Make('B', 'L');
    rules.levelMapping = {nullptr, a, b, a, nullptr};
    // The empty slots at both ends are skipped, and both As count, which makes three.
    rules.CountLetters();
    ASSERT_EQ(rules.numberOfLetterLeft, 3);
    auto mergeLetter = [&](const Toy* letter) {
        // These are new items that share just the id and the tag with the one in the slot, so a
        // slot is matched by id and not by pointer. They go straight into the bar, past the play
        // area and the objectives.
        for (int k = 0; k < 3; ++k) rules.tileBar.push_back(Make(char('A' + letter->id - 1), 'L'));
        Frame();
        return rules.CompleteMerge(0, 4);
    };
    EXPECT_FALSE(mergeLetter(a)) << "a completed letter ends the run without a win test";
    EXPECT_FALSE(mergeLetter(a));
    EXPECT_FALSE(mergeLetter(b));
    // A filled slot is set to null, which is why the second A goes on to slot 3.
    EXPECT_EQ(rules.levelMapping, (std::vector<const Toy*>(5, nullptr)));
    EXPECT_EQ(rules.numberOfLetterLeft, 0);
    std::vector<std::string> letters;
    for (const auto& line : events.log)
        if (line.rfind("letter", 0) == 0) letters.push_back(line);
    EXPECT_EQ(letters, (std::vector<std::string>{"letter 1", "letter 3", "letter 2"}));
    // The star limits were not set in this test, and 10 seconds left are enough for three stars.
    rules.CheckWin(10);
    EXPECT_EQ(events.log.back(), "won 3 first");
}

// A lone merge opens a window; a second inside it starts the combo, one after it starts over.
TEST_F(RulesTest, ComboCountsMergesInsideTheWindow) {
    struct Step {
        double at;
        int counter;
    };
    // The merge at 3 falls inside the window opened at 0 and makes 2. The one at 20 comes 17 s
    // later and still makes 3, because the gap is no longer looked at once the counter has passed
    // 1.
    const Step steps[] = {{0, 1}, {3, 2}, {20, 3}, {21, 4}};
    for (const Step& s : steps) {
        rules.RaiseCombo(s.at, 4);
        EXPECT_EQ(rules.comboCounter, s.counter) << s.at;
    }
    // Back to a lone merge, whose time is still 21. A merge at 23 falls inside the window, while
    // the one at 40 opens a new window and leaves the counter at 1.
    rules.comboCounter = 1;
    rules.RaiseCombo(23, 4);
    EXPECT_EQ(rules.comboCounter, 2);
    rules.comboCounter = 1;
    rules.RaiseCombo(40, 4);
    EXPECT_EQ(rules.comboCounter, 1) << "17 s after the last merge";
}

TEST_F(RulesTest, ComboLevelMergesRaiseTheCounter) {
    rules.levelType = LevelType::combo;
    PickAll("AAA");
    Frame();
    rules.CompleteMerge(0, 4);
    // Merging is reported before the counter goes up, and even the first merge reports a combo of
    // 1.
    EXPECT_EQ(events.log, (std::vector<std::string>{"triple 1", "merging 1", "combo 1"}));
}

// ---- winning ----

struct StarCase {
    float left;
    int stars;
};

class Stars : public RulesTest, public ::testing::WithParamInterface<StarCase> {};

TEST_P(Stars, ForTheTimeLeft) { EXPECT_EQ(Rules::StarsFor(GetParam().left, 40, 20), GetParam().stars); }

// Both limits belong to the higher rating: 40.0 gives three stars and 39.9 two, 20.0 gives two and
// 19.9 one. A win with no time left still earns one star.
INSTANTIATE_TEST_SUITE_P(Cases, Stars,
                         ::testing::Values(StarCase{45.5f, 3}, StarCase{40.0f, 3}, StarCase{39.9f, 2},
                                           StarCase{20.0f, 2}, StarCase{19.9f, 1}, StarCase{0, 1}));

TEST_F(RulesTest, WinIsRecordedOnceAndReportedOnEveryWinningTest) {
    rules.secondsFor3Stars = 40;
    rules.seconsFor2Stars = 20;
    Objectives({{'A', 1}});
    PickAll("AA");
    rules.CheckWin(50);
    // Two of the three As are in, so one is missing. The picks may have logged objective lines,
    // hence the look at the last line only.
    EXPECT_TRUE(events.log.empty() || events.log.back().rfind("won", 0) != 0);
    PickAll("A");
    // The third pick completes the objective without a merge. 30 lies between the limits 20 and 40
    // and gives two stars; the second test at 10 reports one star and is no longer the first.
    rules.CheckWin(30);
    rules.CheckWin(10);
    EXPECT_EQ(std::vector<std::string>(events.log.end() - 2, events.log.end()),
              (std::vector<std::string>{"won 2 first", "won 1"}));
    EXPECT_TRUE(rules.saved);
}

TEST_F(RulesTest, WinTestPerLevelType) {
    struct Case {
        LevelType type;
        std::string playArea;
        int lettersLeft;
        bool won;
    };
    // A normal level looks at its objectives, a letters level at the letters left and a combo
    // level at an empty play area. The other values are set against the result to show that they
    // are ignored: items still lying there, or three letters left in a combo level.
    const Case cases[] = {{LevelType::normal, "AB", 0, true},  // no objectives: won
                          {LevelType::letters, "", 1, false},
                          {LevelType::letters, "AB", 0, true},
                          {LevelType::combo, "A", 0, false},
                          {LevelType::combo, "", 3, true}};
    for (const Case& c : cases) {
        Rules r;
        Recorder rec;
        r.events = &rec;
        r.levelType = c.type;
        r.numberOfLetterLeft = c.lettersLeft;
        for (char k : c.playArea) r.itemsInCurrentLevel.push_back(Make(k));
        r.CheckWin(100);
        EXPECT_EQ(!rec.log.empty(), c.won) << int(c.type) << " " << c.playArea;
    }
}

TEST_F(RulesTest, TimeOutAndFreeze) {
    rules.TimeOut();
    EXPECT_TRUE(rules.gameOver);
    EXPECT_EQ(events.log.back(), "lost time");
    rules.clockPowerup = true;
    rules.clockPowerupTimeRemaining = 0.5f;
    // Of 0.5 s about 0.1 s is left, so the freeze holds; the next call uses that up and ends it.
    rules.RunDownFreeze(0.4f);
    EXPECT_TRUE(rules.clockPowerup);
    rules.RunDownFreeze(0.1f);
    EXPECT_FALSE(rules.clockPowerup);
}

// ---- boosters ----

// The magnet's choice for a bar and the objectives; a `draw` picks among the candidate entries.
struct MagnetCase {
    const char* name;
    const char* bar;         // already in the bar
    const char* objectives;  // one triple of each
    int stock;
    const char* expect;      // the bar after the use, or the help line
    int stockAfter;
};

class Magnet : public RulesTest, public ::testing::WithParamInterface<MagnetCase> {};

TEST_P(Magnet, BringsWhatCompletesATriple) {
    const MagnetCase c = GetParam();
    std::vector<std::pair<char, int>> objectives;
    for (char o : std::string(c.objectives)) objectives.push_back({o, 1});
    Objectives(objectives);
    PickAll(c.bar);
    // Three each of A to E lie ready, so a refusal is not caused by missing items.
    Play("AAABBBCCCDDDEEE");
    rules.boosterImanQty = c.stock;
    // Drops the lines from the picks, so a help line, if there is one, comes first.
    events.log.clear();
    rules.UseMagnet(false);
    // Brought items are sorted in with their kind: "ABCDE" and two more As read "AAABCDE".
    rules.OrderBar();
    const bool helped = !events.log.empty() && events.log.front().rfind("help", 0) == 0;
    EXPECT_EQ(helped ? events.log.front() : Bar(), c.expect);
    EXPECT_EQ(rules.boosterImanQty, c.stockAfter);
}

// The bar may hold seven after the use. A pair among six needs one more, a single among five two,
// an absent kind among four three, and each makes exactly seven. Singles among six would make
// eight and get the help line; five items without the objective get nothing and keep the stock.
// The lambda names the tests, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, Magnet,
    ::testing::Values(MagnetCase{"PairOfSixGetsItsThird", "AABCDE", "A", 3, "AAABCDE", 2},
                      MagnetCase{"SinglesInAFullishBarNeedHelp", "ABCDEF", "AB", 3, "help magnet", 3},
                      MagnetCase{"SingleOfFiveGetsTwo", "ABCDE", "A", 3, "AAABCDE", 2},
                      MagnetCase{"NoObjectiveInFiveDoesNothing", "BCDEF", "A", 3, "BCDEF", 3},
                      MagnetCase{"SevenNeedHelp", "AABBCDE", "A", 3, "help magnet", 3},
                      MagnetCase{"EmptyBarBringsThree", "", "B", 3, "BBB", 2},
                      MagnetCase{"NoObjectiveInFourBringsThree", "CDEF", "B", 3, "CDEFBBB", 2},
                      MagnetCase{"EmptyStockOffersMore", "A", "A", 0, "A", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RulesTest, MagnetDrawsInProportionToTheEntriesLeft) {
    Objectives({{'A', 1}, {'B', 2}});  // 3 entries of A, then 6 of B
    Play("AAABBB");
    std::vector<std::pair<int, int>> draws;
    rules.randomRange = [&](int lo, int hi) {
        draws.push_back({lo, hi});
        return 3;  // the first entry of B
    };
    rules.UseMagnet(true);
    // The upper bound is exclusive: nine entries have indices 0 to 8. Index 3 is the first B, and
    // B is drawn with a chance of 6 in 9. One draw decides the kind for all three items.
    EXPECT_EQ(draws, (std::vector<std::pair<int, int>>{{0, 9}}));
    EXPECT_EQ(Bar(), "BBB");
    // The three entries of the items brought are taken off the list, so later draws follow what is
    // still needed.
    EXPECT_EQ(rules.itemObjectives.size(), 6u);
    EXPECT_EQ(rules.boosterImanQty, 3) << "a free use";
    EXPECT_TRUE(rules.boosterBusy);
    rules.UseMagnet(false);
    EXPECT_EQ(Bar(), "BBB") << "busy";
}

TEST_F(RulesTest, MagnetWithNothingLeftToTakeStillCounts) {
    Objectives({{'A', 1}});
    Play("BBB");
    rules.UseMagnet(false);
    EXPECT_TRUE(rules.tileBar.empty());
    // The entries stay, since no A could be brought, yet the use is paid for.
    EXPECT_EQ(rules.itemObjectives.size(), 3u);
    EXPECT_EQ(rules.boosterImanQty, 2);
    EXPECT_EQ(events.log.back(), "stock magnet");
}

TEST_F(RulesTest, EraserSendsTheBarBackAndClearsItLater) {
    Objectives({{'A', 1}});
    PickAll("AAB");
    const size_t inPlay = rules.itemsInCurrentLevel.size();
    rules.UseEraser(false);
    EXPECT_EQ(rules.itemsInCurrentLevel.size(), inPlay + 3);
    // Two As had come in and left the count at 1; sending them back restores 3.
    EXPECT_EQ(rules.itemNumObjective[0], 3);
    EXPECT_EQ(rules.boosterBorradorQty, 2);
    // Pressed again before the bar list clears: nothing is sent twice.
    rules.UseEraser(false);
    EXPECT_EQ(rules.itemsInCurrentLevel.size(), inPlay + 3);
    PickAll("C");  // picked in the meantime: stays
    rules.ClearErased();
    EXPECT_EQ(Bar(), "C");
}

TEST_F(RulesTest, EraserRefusals) {
    struct Case {
        const char* bar;
        int stock;
        bool free, over;
        const char* line;  // the one event, "" for none
    };
    // The empty bar is tested before the stock, so with both at zero the player gets help and not
    // an offer. After a loss the press does nothing at all.
    const Case cases[] = {{"", 0, false, false, "help eraser"},
                          {"A", 0, false, false, "offer eraser"},
                          {"A", 3, false, true, ""},
                          {"A", 0, true, false, "stock none"}};
    for (const Case& c : cases) {
        Rules r;
        Recorder rec;
        r.events = &rec;
        for (char k : std::string(c.bar)) r.tileBar.push_back(Make(k));
        r.boosterBorradorQty = c.stock;
        r.gameOver = c.over;
        r.UseEraser(c.free);
        // "stock none" is a marker of this test and not an event: it stands for a free use, which
        // sends the item back with an empty stock and logs nothing.
        if (std::string(c.line) == "stock none") {
            EXPECT_TRUE(rec.log.empty()) << "a free use takes nothing";
            EXPECT_EQ(r.itemsInCurrentLevel.size(), 1u);
        } else {
            EXPECT_EQ(rec.log, (c.line[0] ? std::vector<std::string>{c.line} : std::vector<std::string>{})) << c.bar;
        }
    }
}

TEST_F(RulesTest, ClockFreezesOnceAtATime) {
    rules.UseClock(false);
    EXPECT_TRUE(rules.clockPowerup);
    EXPECT_EQ(rules.clockPowerupTimeRemaining, 10.0f);
    // Pressed while the time is frozen: no second freeze, and the stock stays at 2.
    rules.UseClock(false);
    EXPECT_EQ(rules.boosterGelQty, 2);
    rules.RunDownFreeze(10);
    rules.UseClock(true);
    EXPECT_EQ(rules.boosterGelQty, 2);
    EXPECT_EQ(events.log, (std::vector<std::string>{"froze", "stock clock", "froze"}));
    rules.boosterGelQty = 0;
    // The freeze from the last use is still running, so the stock check comes before that test
    // too.
    rules.UseClock(true);
    EXPECT_EQ(events.log.back(), "offer clock") << "the stock check comes first, also when free";
}

TEST_F(RulesTest, ShuffleWaitsAndOffersWhenEmpty) {
    rules.boosterRemoliQty = 1;
    rules.UseShuffle(false);
    EXPECT_FALSE(rules.shuffleReady);
    // The use takes the last one, and the offer follows at once instead of waiting for the next
    // press.
    EXPECT_EQ(events.log, (std::vector<std::string>{"shuffled", "stock shuffle", "offer shuffle"}));
    rules.boosterRemoliQty = 2;
    rules.UseShuffle(false);
    EXPECT_EQ(rules.boosterRemoliQty, 2) << "still waiting";
    rules.EndShuffleWait();
    // The wait is over, so the loss alone must block this use.
    rules.gameOver = true;
    rules.UseShuffle(false);
    EXPECT_EQ(rules.boosterRemoliQty, 2) << "after a loss";
}

TEST_F(RulesTest, BuyingRaisesANegativeStockFromZero) {
    int32_t coins = 300;
    rules.boosterImanQty = -2;
    EXPECT_TRUE(rules.Buy(Booster::Magnet, 290, coins));
    // The negative stock is lifted to 0 first and then gains three; added straight to -2 it would
    // be 1.
    EXPECT_EQ(rules.boosterImanQty, 3);
    EXPECT_EQ(coins, 10);
    // 10 coins do not cover 120, so neither the stock nor the coins change.
    EXPECT_FALSE(rules.Buy(Booster::Eraser, 120, coins));
    EXPECT_EQ(rules.boosterBorradorQty, 3);
    EXPECT_EQ(coins, 10);
}

// Three non-objective items, never two of one id one after another; with too few it stops.
TEST_F(RulesTest, TutorialItemsAvoidObjectivesAndRepeats) {
    Objectives({{'A', 1}});
    Play("AAABBBCCC");
    int next = 0;
    // Counts up through 0, 1, 2 and so on; the remainder keeps each draw inside the range asked
    // for.
    rules.randomRange = [&](int, int hi) { return next++ % hi; };
    EXPECT_EQ(rules.PlaceTutorialItems(), 3);
    // B comes twice, but not in a row, and no A is taken although three lie in front.
    EXPECT_EQ(Bar(), "BCB");

    Rules few;
    few.itemsInCurrentLevel = {Make('B'), Make('B')};
    // After the first B just another B is left, which would repeat the id, so the search gives up
    // and returns the number placed.
    EXPECT_EQ(few.PlaceTutorialItems(), 1);
}

}  // namespace
