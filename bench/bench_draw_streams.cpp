// What preparing a mesh for the driver costs at upload (paid once a look, before its first frame),
// and what it saves: the vertices a draw shades, counted as counters beside the time.
#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

#include "engine/assets/DrawStreams.h"
#include "game/content/ItemMeshes.h"

namespace {

// Every trinket look the game ships, in one colour.
const std::vector<engine::MeshData>& Looks() {
    static const std::vector<engine::MeshData> looks = [] {
        std::vector<engine::MeshData> v;
        for (const auto& name : VornBase::ItemMeshes::TrinketNames())
            v.push_back(VornBase::ItemMeshes::MakeTrinket(name, engine::Color{0.8f, 0.3f, 0.2f}, std::nullopt).mesh);
        return v;
    }();
    return looks;
}

void BM_PrepareDrawStreamsOfEveryLook(benchmark::State& state) {
    const auto& looks = Looks();
    size_t before = 0, after = 0;
    for (auto _ : state) {
        before = after = 0;
        for (const auto& m : looks) {
            const engine::DrawStreams s = engine::PrepareDrawStreams(m);
            before += m.vertices.size();
            after += s.vertices.size();
            benchmark::DoNotOptimize(s.vertices.data());
        }
    }
    state.counters["looks"] = static_cast<double>(looks.size());
    state.counters["vertices"] = static_cast<double>(before);
    state.counters["vertices_drawn"] = static_cast<double>(after);
}
BENCHMARK(BM_PrepareDrawStreamsOfEveryLook)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
