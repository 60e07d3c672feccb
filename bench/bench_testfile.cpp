#include "document/testreader.h"
#include "document/testwriter.h"

#include <benchmark/benchmark.h>

static void BM_Placeholder(benchmark::State& state) {
    for (auto _ : state) {
        quillet::TestDocument doc;
        benchmark::DoNotOptimize(doc.QuestionCount);
    }
}
BENCHMARK(BM_Placeholder);
BENCHMARK_MAIN();
