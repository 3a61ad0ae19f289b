#include <benchmark/benchmark.h>

#include <string>

#include "data/UI_Config.h"

namespace {

// A soldier table of `count` records with ids 1..count in file order, like a large
// content set; the lookup scans from the first record.
void FillSoldiers(int count) {
    UI_Config::soldierConfig.soldiers.clear();
    for (int i = 1; i <= count; ++i) {
        SoldierData s;
        s.id = i;
        s.blood = 100 + i;
        s.prefab = "Prefabs/Soldier/Soldier_" + std::to_string(i);
        UI_Config::soldierConfig.soldiers.push_back(s);
    }
}

// Lookups spread over the whole table, as the units of a level ask for their kinds.
void BM_GetSoldierData(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    FillSoldiers(count);
    int id = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(UI_Config::GetSoldierData(id));
        id = id % count + 1;
    }
    state.SetItemsProcessed(state.iterations());
    UI_Config::soldierConfig = {};
}
BENCHMARK(BM_GetSoldierData)->Arg(50)->Arg(300)->Arg(1000);

// The worst case: an id that is not in the table scans every record.
void BM_GetSoldierDataMissing(benchmark::State& state) {
    FillSoldiers(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(UI_Config::GetSoldierData(-1));
    UI_Config::soldierConfig = {};
}
BENCHMARK(BM_GetSoldierDataMissing)->Arg(300);

}  // namespace
