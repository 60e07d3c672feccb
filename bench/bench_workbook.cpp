// Appending one session's row to a results workbook of 10,000 rows, as the
// export does (open, find the first empty row, write the row, save), against
// Python's openpyxl loading, appending and saving the same workbook in the
// same run. The built-in engine is to be at least 30 times faster: read the
// ratio counter, the ratio of the two medians (openpyxl_ms, builtin_ms). The parts the
// append does not change are copied as they are stored, a sheet without
// formulas is read and written as a stream, and only the deflate blocks of
// the sheet near its changes are packed again (BM_ToolExport100k shows the
// memory this takes).
#include "core/exportplan.h"
#include "workbook/workbookooxml.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>
#include <zip.h>

using namespace quillet;

namespace {

constexpr int ResultRows = 10000;
constexpr int Columns = 15; // client, date, total, three sub-scales, nine answers

QList<CellValue> ResultRow(int i) {
    QList<CellValue> row{CellValue::Text(QStringLiteral("Client %1").arg(i)),
                         CellValue::Date(QDate(2026, 1, 1).addDays(i % 365)), CellValue::Number(i % 40)};
    for (int c = 4; c <= Columns; ++c) {
        row.append(CellValue::Number((i + c) % 6));
    }
    return row;
}

// A workbook with the title, the header row and 10,000 result rows.
const QString& ResultsWorkbook() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("results.xlsx"));
        OoxmlWorkbookEngine engine;
        engine.add();
        engine.setCell(1, 1, CellValue::Text(QStringLiteral("Study Skills Inventory")));
        for (int c = 1; c <= Columns; ++c) {
            engine.setCell(3, c, CellValue::Text(QStringLiteral("Column %1").arg(c)));
        }
        for (int i = 0; i < ResultRows; ++i) {
            const QList<CellValue> row = ResultRow(i);
            for (int c = 0; c < row.size(); ++c) {
                engine.setCell(4 + i, c + 1, row[c]);
            }
        }
        engine.saveAs(p);
        return p;
    }();
    return path;
}

QString PythonWithOpenpyxl() {
    for (const QString& python :
         {QStringLiteral("/usr/bin/python3"), QStandardPaths::findExecutable(QStringLiteral("python3"))}) {
        if (python.isEmpty()) {
            continue;
        }
        QProcess p;
        p.start(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
        if (p.waitForFinished(60000) && p.exitCode() == 0) {
            return python;
        }
    }
    return {};
}

// openpyxl's load, append and save of a fresh copy, timed inside Python so
// that the interpreter's start is not counted against it. Seconds, or < 0.
double OpenpyxlSeconds(const QString& python, const QString& copy) {
    const QString script = QStringLiteral("import sys, time, datetime, openpyxl\n"
                                          "t = time.perf_counter()\n"
                                          "wb = openpyxl.load_workbook(sys.argv[1])\n"
                                          "ws = wb.worksheets[0]\n"
                                          "r = 3\n"
                                          "while ws.cell(r, 1).value not in (None, ''):\n"
                                          "    r += 1\n"
                                          "values = ['Smith', datetime.date(2026, 3, 14), 17] + [3] * 12\n"
                                          "for c, v in enumerate(values, 1):\n"
                                          "    ws.cell(r, c, v)\n"
                                          "wb.save(sys.argv[1])\n"
                                          "print(time.perf_counter() - t)\n");
    QProcess p;
    p.start(python, {QStringLiteral("-c"), script, copy});
    if (!p.waitForFinished(300000) || p.exitCode() != 0) {
        return -1;
    }
    return p.readAllStandardOutput().trimmed().toDouble();
}

void FreshCopy(const QString& copy) {
    QFile::remove(copy);
    QFile::copy(ResultsWorkbook(), copy);
}

void BM_AppendRow_BuiltIn(benchmark::State& state) {
    const QString copy = QFileInfo(ResultsWorkbook()).dir().filePath(QStringLiteral("ours.xlsx"));
    const QList<CellValue> row = ResultRow(ResultRows);
    for (auto _ : state) {
        state.PauseTiming();
        FreshCopy(copy);
        state.ResumeTiming();
        OoxmlWorkbookEngine engine;
        RememberedFailure failure;
        failure.remember(engine.open(copy));
        const int r = FirstEmptyExportRow(engine);
        WriteExportRow(engine, r, row, failure);
        failure.remember(engine.save());
        if (failure.remembered() || r != 4 + ResultRows) {
            state.SkipWithError("the append failed");
            break;
        }
    }
}
BENCHMARK(BM_AppendRow_BuiltIn)->Unit(benchmark::kMillisecond);

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : (n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

// Our append of a fresh copy, in seconds, or < 0 when it failed.
double BuiltInSeconds(const QString& copy, const QList<CellValue>& row) {
    FreshCopy(copy);
    const auto start = std::chrono::steady_clock::now();
    OoxmlWorkbookEngine engine;
    RememberedFailure failure;
    failure.remember(engine.open(copy));
    const int r = FirstEmptyExportRow(engine);
    WriteExportRow(engine, r, row, failure);
    failure.remember(engine.save());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return failure.remembered() || r != 4 + ResultRows ? -1 : seconds;
}

// The ratio is that of medians: each openpyxl run is followed by a few runs
// of ours on the same file, on the same machine at the same moment, so that
// a busy machine slows both alike and one slow run moves neither figure.
void BM_AppendRow_Openpyxl(benchmark::State& state) {
    const QString python = PythonWithOpenpyxl();
    if (python.isEmpty()) {
        state.SkipWithError("Python's openpyxl is not installed (python3-openpyxl)");
        return;
    }
    const QString dir = QFileInfo(ResultsWorkbook()).dir().path();
    const QString copy = QDir(dir).filePath(QStringLiteral("theirs.xlsx"));
    const QString mine = QDir(dir).filePath(QStringLiteral("ours-ratio.xlsx"));
    const QList<CellValue> row = ResultRow(ResultRows);
    constexpr int OursPerRun = 3;
    std::vector<double> theirs;
    std::vector<double> ours;
    for (auto _ : state) {
        FreshCopy(copy);
        const double seconds = OpenpyxlSeconds(python, copy);
        if (seconds < 0) {
            state.SkipWithError("openpyxl failed");
            return;
        }
        state.SetIterationTime(seconds);
        theirs.push_back(seconds);
        for (int i = 0; i < OursPerRun; ++i) {
            const double s = BuiltInSeconds(mine, row);
            if (s < 0) {
                state.SkipWithError("the append failed");
                return;
            }
            ours.push_back(s);
        }
    }
    if (!theirs.empty()) {
        state.counters["openpyxl_ms"] = 1000 * Median(theirs);
        state.counters["builtin_ms"] = 1000 * Median(ours);
        state.counters["ratio"] = Median(theirs) / Median(ours);
    }
}
BENCHMARK(BM_AppendRow_Openpyxl)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// A workbook of `rows` result rows, made once per size.
QString WorkbookOfRows(int rows) {
    static QTemporaryDir dir;
    const QString p = dir.filePath(QStringLiteral("rows-%1.xlsx").arg(rows));
    if (QFile::exists(p)) {
        return p;
    }
    OoxmlWorkbookEngine engine;
    engine.add();
    for (int i = 0; i < rows; ++i) {
        const QList<CellValue> row = ResultRow(i);
        for (int c = 0; c < row.size(); ++c) {
            engine.setCell(4 + i, c + 1, row[c]);
        }
    }
    engine.saveAs(p);
    return p;
}

// Peak memory of a quillet-tool export into `workbook`, in MB, as
// /usr/bin/time reports it (a child started from this large process would
// count this process's memory as its own); < 0 when the export failed.
double ToolExportPeakMb(const QString& workbook) {
    const QString test = QStringLiteral(QUILLET_SOURCE_DATA_DIR "/samples/Study Skills Inventory.qvr");
    const bool timed = QFileInfo::exists(QStringLiteral("/usr/bin/time"));
    QProcess p;
    QStringList args{QStringLiteral(QUILLET_TOOL), QStringLiteral("export"), test,
                     QStringLiteral("--workbook"), workbook};
    if (timed) {
        args = QStringList{QStringLiteral("-f"), QStringLiteral("peak %M")} + args;
    }
    p.start(timed ? QStringLiteral("/usr/bin/time") : QStringLiteral(QUILLET_TOOL),
            timed ? args : args.mid(1));
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        return -1;
    }
    const QString err = QString::fromUtf8(p.readAllStandardError());
    const qsizetype at = err.lastIndexOf(QStringLiteral("peak "));
    return at >= 0 ? err.mid(at + 5).trimmed().toDouble() / 1024 : 0;
}

// quillet-tool export appending to a workbook of 100,000 rows, as a process
// of its own: its time and its peak memory (peak_rss_MB) beside the sheet's
// unpacked size (sheet_MB), and beside the same export into a workbook of
// one row (baseline_rss_MB: the program and its libraries). The difference
// is what the large sheet costs.
void BM_ToolExport100k(benchmark::State& state) {
    const QString source = WorkbookOfRows(100000);
    const QString copy = QFileInfo(source).dir().filePath(QStringLiteral("tool-100k.xlsx"));
    double peakMb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(copy);
        QFile::copy(source, copy);
        state.ResumeTiming();
        const double mb = ToolExportPeakMb(copy);
        if (mb < 0) {
            state.SkipWithError("the export failed");
            break;
        }
        peakMb = std::max(peakMb, mb);
    }
    const QString small = QFileInfo(source).dir().filePath(QStringLiteral("tool-1.xlsx"));
    QFile::remove(small);
    QFile::copy(WorkbookOfRows(1), small);
    state.counters["baseline_rss_MB"] = ToolExportPeakMb(small);
    state.counters["peak_rss_MB"] = peakMb;
    state.counters["sheet_MB"] = 0;
    int error = 0;
    if (zip_t* archive = zip_open(QFile::encodeName(source).constData(), ZIP_RDONLY, &error)) {
        zip_stat_t st;
        if (zip_stat(archive, "xl/worksheets/sheet1.xml", 0, &st) == 0) {
            state.counters["sheet_MB"] = static_cast<double>(st.size) / (1024 * 1024);
        }
        zip_discard(archive);
    }
}
BENCHMARK(BM_ToolExport100k)->Unit(benchmark::kMillisecond)->Iterations(3);

// A workbook of ours (title, header) whose sheet is a million result rows
// written without their optional row and cell numbers, as some writers
// leave them: a sheet of about 250 MB packed into a few hundred kilobytes.
QString WorkbookOfRowsWithoutNumbers() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString base = dir.filePath(QStringLiteral("base.xlsx"));
        {
            OoxmlWorkbookEngine engine;
            engine.add();
            engine.setCell(1, 1, CellValue::Text(QStringLiteral("Study Skills Inventory")));
            engine.saveAs(base);
        }
        std::string sheet =
            R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
            R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
            R"(<sheetData><row><c t="inlineStr"><is><t>Study Skills Inventory</t></is></c></row>)"
            R"(<row/><row>)";
        for (int c = 1; c <= Columns; ++c) {
            sheet += "<c t=\"inlineStr\"><is><t>Column " + std::to_string(c) + "</t></is></c>";
        }
        sheet += "</row>";
        std::string row = R"(<row><c t="inlineStr"><is><t>Client</t></is></c><c><v>46000</v></c>)";
        for (int c = 3; c <= Columns; ++c) {
            row += "<c><v>" + std::to_string(c % 6) + "</v></c>";
        }
        row += "</row>";
        constexpr int Rows = 1000000;
        sheet.reserve(sheet.size() + row.size() * Rows + 64);
        for (int i = 0; i < Rows; ++i) {
            sheet += row;
        }
        sheet += "</sheetData></worksheet>";

        const QString p = dir.filePath(QStringLiteral("rows-without-numbers.xlsx"));
        int error = 0;
        zip_t* in = zip_open(QFile::encodeName(base).constData(), ZIP_RDONLY, &error);
        zip_t* out = zip_open(QFile::encodeName(p).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (!in || !out) {
            return QString();
        }
        std::vector<std::string> parts;
        parts.reserve(static_cast<std::size_t>(zip_get_num_entries(in, 0)));
        for (zip_int64_t i = 0; i < zip_get_num_entries(in, 0); ++i) {
            const std::string name = zip_get_name(in, static_cast<zip_uint64_t>(i), 0);
            if (name == "xl/worksheets/sheet1.xml") {
                parts.push_back(sheet);
            } else {
                zip_stat_t st;
                zip_stat_index(in, static_cast<zip_uint64_t>(i), 0, &st);
                std::string data(st.size, '\0');
                zip_file_t* f = zip_fopen_index(in, static_cast<zip_uint64_t>(i), 0);
                zip_fread(f, data.data(), st.size);
                zip_fclose(f);
                parts.push_back(std::move(data));
            }
            zip_source_t* source = zip_source_buffer(out, parts.back().data(), parts.back().size(), 0);
            zip_file_add(out, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        }
        const bool written = zip_close(out) == 0;
        zip_discard(in);
        return written ? p : QString();
    }();
    return path;
}

// quillet-tool export appending to that workbook, as a process of its own:
// the rows without numbers are read as a stream, as numbered ones are, and
// only the deflate blocks near the new row are packed again. Time, peak
// memory (peak_rss_MB) beside the sheet's unpacked size (sheet_MB) and the
// file's size (file_KB).
void BM_ToolExportRowsWithoutNumbers(benchmark::State& state) {
    const QString source = WorkbookOfRowsWithoutNumbers();
    if (source.isEmpty()) {
        state.SkipWithError("the workbook could not be made");
        return;
    }
    const QString copy = QFileInfo(source).dir().filePath(QStringLiteral("tool-without-numbers.xlsx"));
    double peakMb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(copy);
        QFile::copy(source, copy);
        state.ResumeTiming();
        const double mb = ToolExportPeakMb(copy);
        if (mb < 0) {
            state.SkipWithError("the export failed");
            break;
        }
        peakMb = std::max(peakMb, mb);
    }
    state.counters["peak_rss_MB"] = peakMb;
    state.counters["file_KB"] = static_cast<double>(QFileInfo(source).size()) / 1024;
    state.counters["sheet_MB"] = 0;
    int error = 0;
    if (zip_t* archive = zip_open(QFile::encodeName(source).constData(), ZIP_RDONLY, &error)) {
        zip_stat_t st;
        if (zip_stat(archive, "xl/worksheets/sheet1.xml", 0, &st) == 0) {
            state.counters["sheet_MB"] = static_cast<double>(st.size) / (1024 * 1024);
        }
        zip_discard(archive);
    }
}
BENCHMARK(BM_ToolExportRowsWithoutNumbers)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
