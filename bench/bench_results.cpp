// The results overview's work on a workbook of 100,000 sessions: reading it
// into a table (what the overview's worker does while the progress bar runs),
// the figures of every number column, and a filter by client name.
#include "core/resultstable.h"
#include "resultsfixtures.h"
#include "workbook/sheetreader.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

using namespace quillet;

namespace {

// Times reading, summarising and filtering on one generated workbook, which is written to a
// temporary folder the first time it is asked for. The read benchmark goes through the file anew
// in each iteration, while the other two share one table that was read before their loops start,
// so the reading does not count in their figures.
constexpr int Sessions = 100000;

const QString& LargeWorkbook() {
    // Declared before the path, whose initialiser needs it; being static, the folder lasts until
    // the program ends and is then removed with the workbook.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("large.exl"));
        if (!WriteLargeResultsWorkbook(p, Sessions)) {
            std::abort();
        }
        return p;
    }();
    return path;
}

const ResultsTable& LargeTable() {
    static const ResultsTable table = [] { return ReadResultsWorkbook(LargeWorkbook()).table; }();
    return table;
}

void BM_ReadResultsWorkbook(benchmark::State& state) {
    const QString& path = LargeWorkbook();
    for (auto _ : state) {
        const ResultsLoad load = ReadResultsWorkbook(path, [](qsizetype, double) { return true; });
        // A read that stopped early would look fast, so a wrong row count turns the result into an
        // error.
        if (load.table.rowCount() != Sessions) {
            state.SkipWithError("the workbook did not read whole");
        }
        benchmark::DoNotOptimize(load.table.rowCount());
    }
    state.counters["sessions"] = Sessions;
}
BENCHMARK(BM_ReadResultsWorkbook)->Unit(benchmark::kMillisecond);

void BM_SummarizeColumns(benchmark::State& state) {
    const ResultsTable& table = LargeTable();
    const QList<qsizetype> rows = AllRows(table);
    for (auto _ : state) {
        benchmark::DoNotOptimize(SummarizeColumns(table, rows));
    }
}
BENCHMARK(BM_SummarizeColumns)->Unit(benchmark::kMillisecond);

void BM_FilterByClient(benchmark::State& state) {
    const ResultsTable& table = LargeTable();
    const ResultsFilter filter{{}, {}, QStringLiteral("client 99")};
    for (auto _ : state) {
        benchmark::DoNotOptimize(FilteredRows(table, filter));
    }
}
BENCHMARK(BM_FilterByClient)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
