/*
 * Times decoding and encoding of one generated JSON document. Its text is built and encoded once,
 * on first use, and both benchmarks start from it: one decodes it in every iteration, the other
 * decodes it once up front and then encodes that table in every iteration. Both report bytes per
 * second and the text's size.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "data/XJson.h"
#include "data/XJsonValue.h"

namespace {

// A save-like document of about 100 KB: a list of unit records, each with texts (some
// non-ASCII), numbers of every shape, booleans, null, a nested table and a list.
XJsonValue::Table BuildDocument() {
    XJsonValue::List units;
    for (int i = 0; units.size() < 305; ++i) {
        // Unit 1 gets hp 107, attack 12.75, range 0.25 and armor -0.0625; unit 0's range is 1/3,
        // which has no short decimal form.
        XJsonValue::Table stats{{"hp", 100 + i * 7},
                                {"attack", 12.5 + i * 0.25},
                                {"range", 1.0 / (i + 3)},
                                {"armor", -0.0625 * i},
                                {"spawned", 1.6e12 + i}};
        XJsonValue::List path;
        // Six points of three numbers; for unit 10, p = 2 gives [3.0, 1, -2].
        for (int p = 0; p < 6; ++p) path.emplace_back(XJsonValue::List{p * 1.5, i % 9, -p});
        units.emplace_back(XJsonValue::Table{
            {"id", i},
            {"name", "Soldier_" + std::to_string(i) + (i % 5 == 0 ? " \xE9\x87\x91\xE5\xB8\x81" : "")},
            {"description", "Guards the \"north\" gate\tuntil relieved / level " + std::to_string(i % 30)},
            {"alive", i % 3 != 0},
            {"target", nullptr},
            {"stats", stats},
            {"path", path}});
    }
    return XJsonValue::Table{{"version", 3}, {"player", "commander"}, {"units", units}};
}

const std::string& DocumentText() {
    // Both callers fetch this before their loops, so building it is never timed.
    static const std::string text = *XJson::jsonEncode(BuildDocument());
    return text;
}

void BM_XJsonDecode100K(benchmark::State& state) {
    const std::string& text = DocumentText();
    for (auto _ : state) {
        std::optional<XJsonValue::Table> table = XJson::jsonDecode(text);
        if (!table) {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(table);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["doc_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_XJsonDecode100K)->Unit(benchmark::kMicrosecond);

void BM_XJsonEncode100K(benchmark::State& state) {
    const std::optional<XJsonValue::Table> table = XJson::jsonDecode(DocumentText());
    if (!table) {
        state.SkipWithError("decode failed");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        std::optional<std::string> text = XJson::jsonEncode(*table);
        if (!text) {
            state.SkipWithError("encode failed");
            break;
        }
        // The text dies with its iteration, so its size is kept for the totals below.
        bytes = text->size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.counters["doc_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_XJsonEncode100K)->Unit(benchmark::kMicrosecond);

}  // namespace
