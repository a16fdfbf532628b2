// The level's rules alone, without the engine: one tap into a bar of six (order, triple search,
// full-bar test: the frame that follows a pick), and one tap that completes a triple and merges it.
// Each iteration starts from the same bar and play area.
#include <benchmark/benchmark.h>

#include <deque>
#include <vector>

#include "game/levelplay/LevelRules.h"

namespace {

struct Toy {
    int id;
};

struct ToyItems {
    using Item = const Toy*;
    using Template = const Toy*;
    static int32_t IdOf(const Toy* t) { return t ? t->id : -1; }
    static bool Gone(const Toy* t) { return !t; }
    static bool IsLetter(const Toy*) { return false; }
    static bool IsHammer(const Toy*) { return false; }
};

using Rules = VornBase::LevelRules<ToyItems>;

struct Board {
    std::deque<Toy> toys;
    std::vector<const Toy*> bar, playArea;
    Board() {
        // Bar A A B B C D; play area holds 250 items of six kinds, an A first.
        for (int id : {1, 1, 2, 2, 3, 4}) bar.push_back(&toys.emplace_back(Toy{id}));
        for (int k = 0; k < 250; ++k) playArea.push_back(&toys.emplace_back(Toy{1 + (k % 6)}));
    }
};

void Objectives(Rules& rules) { rules.SetObjectives({1, 2, 3}, {2, 2, 2}); }

}  // namespace

static void BM_TapIntoABarOfSix(benchmark::State& state) {
    Board board;
    Rules rules;
    Objectives(rules);
    const Toy* e = board.playArea[4];  // a kind not yet in the bar: the bar fills and the level is lost
    for (auto _ : state) {
        rules.tileBar = board.bar;
        rules.itemsInCurrentLevel = board.playArea;
        rules.gameOver = false;
        rules.EnterBar(e);
        rules.OrderBar();
        rules.FindTriples();
        benchmark::DoNotOptimize(rules.CheckFullBar());
    }
    state.counters["ops/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TapIntoABarOfSix);

static void BM_TapThatMerges(benchmark::State& state) {
    Board board;
    Rules rules;
    Objectives(rules);
    const Toy* a = board.playArea[0];
    for (auto _ : state) {
        rules.tileBar = board.bar;
        rules.itemsInCurrentLevel = board.playArea;
        rules.EnterBar(a);
        rules.OrderBar();
        rules.FindTriples();
        rules.CheckFullBar();
        benchmark::DoNotOptimize(rules.CompleteMerge(0, 4));
        rules.CheckWin(60);
    }
    state.counters["ops/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TapThatMerges);
BENCHMARK_MAIN();
