// Placing the rows of a worksheet read as a stream: the scan of a generated
// sheet of 10,000 and 100,000 result rows (15 cells a row, as an export writes
// them: a text, a date, numbers), fed in 64 KB chunks as the unpacking gives
// them. Read the bytes_per_second counter (MB/s of sheet XML).
#include "workbook/sheetscanner.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>

using namespace quillet;

namespace {

std::string Column(int c) {
    std::string letters;
    for (; c > 0; c = (c - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    }
    return letters;
}

// A sheet with the title, the header row and `rows` result rows.
std::string Sheet(int rows) {
    constexpr int Columns = 15;
    std::string xml = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><dimension ref="A1:O)";
    xml += std::to_string(rows + 3) +
           R"("/><sheetViews><sheetView workbookViewId="0"/></sheetViews><sheetData>)";
    xml += R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Study Skills Inventory</t></is></c></row>)";
    xml += R"(<row r="3">)";
    for (int c = 1; c <= Columns; ++c) {
        xml += "<c r=\"" + Column(c) + "3\" t=\"inlineStr\"><is><t>Column " + std::to_string(c) +
               "</t></is></c>";
    }
    xml += "</row>";
    for (int i = 0; i < rows; ++i) {
        const std::string r = std::to_string(4 + i);
        xml += "<row r=\"" + r + "\">";
        xml += "<c r=\"A" + r + "\" t=\"inlineStr\"><is><t>Client " + std::to_string(i) + "</t></is></c>";
        xml += "<c r=\"B" + r + "\" s=\"1\"><v>" + std::to_string(46023 + i % 365) + "</v></c>";
        xml += "<c r=\"C" + r + "\"><v>" + std::to_string(i % 40) + "</v></c>";
        for (int c = 4; c <= Columns; ++c) {
            xml += "<c r=\"" + Column(c) + r + "\"><v>" + std::to_string((i + c) % 6) + "</v></c>";
        }
        xml += "</row>";
    }
    xml +=
        R"(</sheetData><pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/></worksheet>)";
    return xml;
}

void BM_ScanSheet(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const std::string xml = Sheet(rows);
    constexpr std::size_t Chunk = 1 << 16;
    for (auto _ : state) {
        SheetLayout layout;
        SheetScanner scanner(layout);
        bool ok = true;
        for (std::size_t at = 0; ok && at < xml.size(); at += Chunk) {
            ok = scanner.feed(xml.data() + at, static_cast<qint64>(std::min(Chunk, xml.size() - at)));
        }
        if (!ok || !scanner.finish() || layout.rows.size() != static_cast<std::size_t>(rows + 2)) {
            state.SkipWithError("the sheet was not placed");
            break;
        }
        benchmark::DoNotOptimize(layout.rows.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(xml.size()));
    state.counters["sheet_MB"] = static_cast<double>(xml.size()) / 1e6;
}

} // namespace

BENCHMARK(BM_ScanSheet)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
