// The item analysis on 100,000 sessions of a test of 40 multiple-choice
// questions in four sub-scales: what the results overview works out when a
// filter changes (the reliability table, the percentile ranks of the total
// and the sub-scales, the figures of every column), and the answer columns
// turned into values when the test becomes known.
#include "core/itemanalysis.h"
#include "core/resultstable.h"
#include "itemfixtures.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <random>

using namespace quillet;

namespace {

constexpr int Sessions = 100000;
constexpr int Scales = 4;
constexpr int PerScale = 10;

// Builds the test once, writes it to a file and reads it back, so that the document comes from the
// real reader. The temporary folder is removed when the lambda returns; only the document remains.
const TestDocument& Document() {
    static const TestDocument doc = [] {
        QByteArray text = "[TITLE]Large[/TITLE]\n[SUBSCALES]";
        for (int s = 1; s <= Scales; ++s) {
            text += "[S]Scale " + QByteArray::number(s) + "[/S]";
        }
        text += "[/SUBSCALES]\n";
        for (int q = 0; q < Scales * PerScale; ++q) {
            text += "[Q]Question";
            for (int o = 1; o <= 5; ++o) {
                // Reversed scoring on every third question: for q = 2, option 2 is worth 4.
                text += "[A]o[v=" + QByteArray::number(q % 3 == 2 ? 6 - o : o) + "][/A]";
            }
            text += "[SS=" + QByteArray::number(q / PerScale + 1) + "][/Q]\n";
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("large.qvr"));
        if (!WriteText(path, text)) {
            std::abort();
        }
        return ReadTestText(path);
    }();
    return doc;
}

// Builds the results in memory, without a workbook. The headings and the cells must keep the same
// order: client, total, the four scales, then the 40 answers.
const ResultsTable& Table() {
    static const ResultsTable table = [] {
        ResultsTable t;
        t.headers = {QStringLiteral("Client"), QStringLiteral("Total Score")};
        for (int s = 1; s <= Scales; ++s) {
            t.headers.append(QStringLiteral("Scale %1").arg(s));
        }
        for (int q = 1; q <= Scales * PerScale; ++q) {
            t.headers.append(QStringLiteral("Q.%1 ").arg(q));
        }
        // Seeded with a constant, so that every run measures the same table.
        std::mt19937 engine(7);
        std::uniform_int_distribution<int> noise(-1, 1);
        std::uniform_int_distribution<int> level(1, 5);
        for (int r = 0; r < Sessions; ++r) {
            QList<CellValue> row{CellValue::Text(QStringLiteral("Client %1").arg(r)), CellValue::Number(0)};
            QList<CellValue> items;
            int total = 0;
            for (int s = 0; s < Scales; ++s) {
                const int latent = level(engine);
                int sum = 0;
                for (int i = 0; i < PerScale; ++i) {
                    const int q = s * PerScale + i;
                    int option = std::clamp(latent + noise(engine), 1, 5);
                    // Up to here the number is a value; on a reversed question it is flipped into
                    // the option that carries it, so a value of 2 is stored as option 4.
                    option = q % 3 == 2 ? 6 - option : option;
                    // Leaves gaps: 0 stands for no answer. Session 3 skips question 3, session 53
                    // does too, and sessions whose remainder is 40 to 49 skip none. That is one
                    // blank in 80% of the sessions and 2,000 blanks per question.
                    if (r % 50 == q) {
                        option = 0;
                    }
                    items.append(CellValue::Number(option));
                    // Turns the option back into its value for the sum: option 4 on a reversed
                    // question adds 2, and a blank adds nothing.
                    sum += option == 0 ? 0 : (q % 3 == 2 ? 6 - option : option);
                }
                row.append(CellValue::Number(sum));
                total += sum;
            }
            // The total is known only after the scales, so it replaces the 0 put in as a
            // placeholder.
            row[1] = CellValue::Number(total);
            t.appendRow(row + items);
        }
        ClassifyColumns(t);
        return t;
    }();
    return table;
}

void BM_FindItemColumns(benchmark::State& state) {
    for (auto _ : state) {
        // DoNotOptimize keeps the compiler from dropping a call whose result is otherwise unused.
        benchmark::DoNotOptimize(FindItemColumns(Table(), Document()));
    }
}
BENCHMARK(BM_FindItemColumns)->Unit(benchmark::kMicrosecond);

void BM_AnalyzeItems(benchmark::State& state) {
    // The columns and the row list are worked out ahead of the loop, which then times the analysis
    // alone.
    const QList<ItemColumn> items = FindItemColumns(Table(), Document());
    const QList<qsizetype> rows = AllRows(Table());
    for (auto _ : state) {
        const ItemAnalysis analysis = AnalyzeItems(Table(), Document(), items, rows);
        // A result short of a scale would look like a fast one, so the run is reported as an error
        // instead.
        if (analysis.scales.size() != Scales) {
            state.SkipWithError("the scales were not all analysed");
        }
        benchmark::DoNotOptimize(analysis.scales.size());
    }
    state.counters["sessions"] = Sessions;
}
BENCHMARK(BM_AnalyzeItems)->Unit(benchmark::kMillisecond);

void BM_PercentileRanks(benchmark::State& state) {
    const QList<ItemColumn> items = FindItemColumns(Table(), Document());
    const QList<int> scores = ScoreColumns(Table(), &Document(), items);
    const QList<qsizetype> rows = AllRows(Table());
    for (auto _ : state) {
        // One iteration ranks all score columns; divide the time by the "columns" counter to get
        // the cost of one.
        for (const int column : scores) {
            benchmark::DoNotOptimize(PercentileRanks(Table(), column, rows));
        }
    }
    state.counters["columns"] = double(scores.size());
}
BENCHMARK(BM_PercentileRanks)->Unit(benchmark::kMillisecond);

void BM_TableWithItemValues(benchmark::State& state) {
    const QList<ItemColumn> items = FindItemColumns(Table(), Document());
    for (auto _ : state) {
        // Each pass converts the whole table into a new one; the row count is read only so that
        // the result is used.
        benchmark::DoNotOptimize(TableWithItemValues(Table(), Document(), items).rowCount());
    }
}
BENCHMARK(BM_TableWithItemValues)->Unit(benchmark::kMillisecond);

// What the overview does when a filter changes: the rows shown, their
// percentile ranks written into the table, the reliability and the figures.
void BM_FilterChange(benchmark::State& state) {
    const QList<ItemColumn> items = FindItemColumns(Table(), Document());
    // A table of its own, as ranks are written into it while the one from Table() is shared and
    // constant.
    ResultsTable shown = TableWithItemValues(Table(), Document(), items);
    const QList<int> scores = ScoreColumns(Table(), &Document(), items);
    QList<int> rankColumns;
    for (const int column : scores) {
        // The index is taken before the heading is appended: with 46 columns so far, the first
        // rank column is number 46. Headings and kinds grow together, to keep one kind per column.
        rankColumns.append(int(shown.headers.size()));
        shown.headers.append(PercentileHeader(shown.headers.at(column)));
        shown.kinds.append(ColumnKind::Number);
    }
    ResultsFilter filter;
    filter.client = QStringLiteral("1");
    for (auto _ : state) {
        const QList<qsizetype> rows = FilteredRows(shown, filter);
        for (int i = 0; i < scores.size(); ++i) {
            // Clears the column in all rows, not just the filtered ones; a row the filter leaves
            // out would otherwise keep a rank from an earlier pass.
            for (qsizetype r = 0; r < shown.rowCount(); ++r) {
                shown.setCell(r, rankColumns.at(i), CellValue());
            }
            const std::vector<std::optional<double>> ranks = PercentileRanks(shown, scores.at(i), rows);
            for (qsizetype j = 0; j < rows.size(); ++j) {
                // Ranks run parallel to the filtered rows, not to the table: if rows holds 1 and
                // 10, ranks[1] belongs to table row 10. A row without a rank keeps the blank just
                // written.
                if (ranks[size_t(j)]) {
                    shown.setCell(rows.at(j), rankColumns.at(i), CellValue::Number(*ranks[size_t(j)]));
                }
            }
        }
        // The analysis reads the original table, whose option numbers the item columns were found
        // in. The row numbers fit both tables, as the values table keeps the rows in order.
        benchmark::DoNotOptimize(AnalyzeItems(Table(), Document(), items, rows).scales.size());
        // Comes after the ranks are written, so the rank columns are summarised too.
        benchmark::DoNotOptimize(SummarizeColumns(shown, rows).size());
    }
}
BENCHMARK(BM_FilterChange)->Unit(benchmark::kMillisecond);

} // namespace

// The stock main is enough here: no widget or event loop is involved, so no application object is
// made.
BENCHMARK_MAIN();
