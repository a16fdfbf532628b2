// Encode + decode of the player record in both stored forms: the cost of one save/load or one
// cloud round trip, without the disk or the network.
#include <benchmark/benchmark.h>

#include <memory>

#include "game/shared/DataToSaveBinary.h"
#include "game/shared/DataToSaveJson.h"

using VornBase::DataToSave;

namespace {

DataToSave Record() {
    DataToSave r;
    r.actualLevel = 137;
    r.goldCoins = 4250;
    r.totalStars = 311;
    r.totalHammers = 6;
    r.lastDailyReward = 1700000000;
    r.roomNumber = 4;
    r.roomObjectsUnlocked = std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{1, 1, 0, 1, 0});
    r.boosterIman = r.boosterBorrador = r.boosterRemoli = r.boosterGel = 3;
    return r;
}

void BinaryRoundTrip(benchmark::State& state) {
    const DataToSave r = Record();
    for (auto _ : state) {
        auto bytes = VornBase::DataToSaveBinary::Write(r);
        auto read = VornBase::DataToSaveBinary::Read(bytes);
        if (!read) state.SkipWithError(read.error.c_str());
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BinaryRoundTrip);

void JsonRoundTrip(benchmark::State& state) {
    const DataToSave r = Record();
    for (auto _ : state) {
        auto text = VornBase::DataToSaveJson::Write(r);
        auto read = VornBase::DataToSaveJson::Read(text);
        if (!read) state.SkipWithError(read.error.c_str());
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(JsonRoundTrip);

}  // namespace

BENCHMARK_MAIN();
