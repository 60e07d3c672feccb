// Reading results workbooks as a stream: a wide sheet (64 rows of 16,384
// columns), quillet-tool summary of 100,000 sessions of 28 columns made by
// openpyxl (against openpyxl's read-only mode), the overview's load of the
// same workbook, and a workbook of 1,000,000 rows; each with its peak memory
// where it runs as a process of its own.
//
// Run with `bench_resultsread --overview-child WORKBOOK` the program is the
// overview's child: it opens the workbook in the window and prints the
// milliseconds the load took.
#include "core/appstate.h"
#include "results/frmresults.h"
#include "support/scriptedplatform.h"
#include "workbook/sheetreader.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <zip.h>

#include <cstring>

using namespace quillet;

namespace {

// Generates workbooks in a temporary folder, each on first use and then kept in a function-local
// static, and times programs reading them. The wide sheet is read in this process; the other
// benchmarks start a child through Timed and hand a measured time to SetIterationTime, so peak
// memory belongs to the child. The program has two roles: main either runs the benchmarks or, as
// the child that BM_OverviewLoad100kx28 starts from this same executable, opens one workbook and
// prints its load time.
QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

// Gives the first interpreter that can import openpyxl, or an empty string. The answer is cached,
// so the trial imports run once per process.
QString PythonWithOpenpyxl() {
    static const QString found = [] {
        for (const QString& python : {QStringLiteral("/usr/bin/python3"),
                                      QStandardPaths::findExecutable(QStringLiteral("python3"))}) {
            if (python.isEmpty()) {
                continue;
            }
            QProcess p;
            p.start(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
            // The import itself is the test: Python exits with a non-zero code when the module is
            // missing, and the wait also fails if the interpreter does not start.
            if (p.waitForFinished(60000) && p.exitCode() == 0) {
                return python;
            }
        }
        return QString();
    }();
    return found;
}

// Writes a package with the given sheet, stored deflated.
bool WriteSheetPackage(const QString& path, const QByteArray& sheet) {
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    // Ends in a slash so that a relationship's name can be appended; the workbook part needs the
    // bare namespace, hence chopped(1) there.
    const QByteArray type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const QByteArray rels =
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    // Owns the bytes of the parts until the function returns. The zip sources below point into
    // them without a copy, and libzip reads them as late as zip_close, so the list must outlive
    // that call.
    const QList<std::pair<const char*, QByteArray>> parts = {
        {"[Content_Types].xml",
         R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
         R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
         R"(<Default Extension="xml" ContentType="application/xml"/>)"
         R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
         R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
         R"(</Types>)"},
        {"_rels/.rels", rels + R"(<Relationship Id="r1" Type=")" + type +
                            R"(officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
        {"xl/workbook.xml",
         "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + type.chopped(1) +
             "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"r1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", rels + R"(<Relationship Id="r1" Type=")" + type +
                                           R"(worksheet" Target="worksheets/sheet1.xml"/></Relationships>)"},
        {"xl/worksheets/sheet1.xml", sheet},
    };
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        return false;
    }
    for (const auto& [name, bytes] : parts) {
        zip_source_t* source = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!source || zip_file_add(archive, name, source, 0) < 0) {
            zip_discard(archive);
            return false;
        }
    }
    // Compressing and writing happen here, so a full disk or an unwritable folder shows up in this
    // result rather than in the calls above.
    return zip_close(archive) == 0;
}

// Column letters from a 1-based number, last letter first. There is no zero digit, hence the c -
// 1: 28 gives B (27 % 26 = 1), then c = 27 / 26 = 1 gives A, so "AB"; 16384 gives "XFD".
QString ColumnName(int column) {
    QString letters;
    for (int c = column; c > 0; c = (c - 1) / 26) {
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    }
    return letters;
}

// 64 rows of 16,384 columns: the title, the headers, 61 sessions of numbers.
const QString& WideWorkbook() {
    static const QString path = [] {
        const QString p = Folder().filePath(QStringLiteral("wide.xlsx"));
        QByteArray sheet =
            "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
            "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Wide</t></is></c></row>";
        // Row 2 is left out of the XML, row 3 has the headers, and rows 4 to 64 are the 61
        // sessions that BM_ReadWide64x16384 checks for.
        for (int r = 3; r <= 64; ++r) {
            sheet += "<row r=\"" + QByteArray::number(r) + "\">";
            for (int c = 1; c <= 16384; ++c) {
                const QByteArray ref = ColumnName(c).toLatin1() + QByteArray::number(r);
                if (r == 3) {
                    sheet += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>H" + QByteArray::number(c) +
                             "</t></is></c>";
                } else if (c == 1) {
                    sheet += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>Client " + QByteArray::number(r) +
                             "</t></is></c>";
                } else {
                    // Whole numbers from 0 to 96; row 4, column 30 holds 120 % 97 = 23.
                    sheet += "<c r=\"" + ref + "\"><v>" + QByteArray::number((r * c) % 97) + "</v></c>";
                }
            }
            sheet += "</row>";
        }
        sheet += "</sheetData></worksheet>";
        if (!WriteSheetPackage(p, sheet)) {
            std::abort();
        }
        return p;
    }();
    return path;
}

// 100,000 sessions of 28 columns, written by openpyxl as a user's script
// would; empty when openpyxl is not there.
const QString& TallWorkbook() {
    // The return type is written out because a lambda cannot deduce one from the `return {}`
    // branches.
    static const QString path = []() -> QString {
        const QString python = PythonWithOpenpyxl();
        if (python.isEmpty()) {
            return {};
        }
        const QString p = Folder().filePath(QStringLiteral("tall.xlsx"));
        // The empty append keeps row 2 blank, so the headers land in row 3 as in the other
        // workbooks; 3 + 5 + 20 of them make the 28 columns. Each scale sums four answers. For r =
        // 0 the scales are 8, 6, 9, 7 and 10, a total of 40, and the total is 40 in every row
        // because 20 answers run four times through 0 to 4.
        const QString script = QStringLiteral(
            "import sys, datetime, openpyxl\n"
            "wb = openpyxl.Workbook(write_only=True)\n"
            "ws = wb.create_sheet('Results')\n"
            "ws.append(['Stress Check'])\n"
            "ws.append([])\n"
            "ws.append(['Client', 'Date', 'Total Score'] + ['Scale %d' % i for i in range(1, 6)] +\n"
            "          ['Q.%d' % i for i in range(1, 21)])\n"
            "start = datetime.date(2025, 1, 1)\n"
            "for r in range(100000):\n"
            "    answers = [(r * 7 + q * 3) % 5 for q in range(20)]\n"
            "    scales = [sum(answers[s * 4:(s + 1) * 4]) for s in range(5)]\n"
            "    ws.append(['Client %d' % (r + 1), start + datetime.timedelta(days=r % 365), sum(scales)] +\n"
            "              scales + answers)\n"
            "wb.save(sys.argv[1])\n");
        QProcess make;
        make.start(python, {QStringLiteral("-c"), script, p});
        // Allows ten minutes. A failure is cached as an empty path too, and both benchmarks that
        // use this workbook then report themselves as skipped.
        if (!make.waitForFinished(600000) || make.exitCode() != 0) {
            return {};
        }
        return p;
    }();
    return path;
}

// 1,000,000 sessions of 4 columns: about 10 MB packed.
const QString& MillionWorkbook() {
    static const QString path = [] {
        const QString p = Folder().filePath(QStringLiteral("million.xlsx"));
        QByteArray sheet =
            "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
            "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Million</t></is></c></row>"
            "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>Client</t></is></c>"
            "<c r=\"B3\" t=\"inlineStr\"><is><t>Total Score</t></is></c>"
            "<c r=\"C3\" t=\"inlineStr\"><is><t>Sleep</t></is></c>"
            "<c r=\"D3\" t=\"inlineStr\"><is><t>Tension</t></is></c></row>";
        // Covers about the first 126 MB, which spares the string much of its regrowing and
        // copying; beyond that it still grows by itself.
        sheet.reserve(qsizetype(120) << 20);
        for (int i = 0; i < 1000000; ++i) {
            // Sessions start under the header in row 3, so i = 0 is row 4 and the last is row
            // 1,000,003, within the format's limit of 1,048,576 rows.
            const QByteArray r = QByteArray::number(i + 4);
            sheet += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"inlineStr\"><is><t>C" +
                     QByteArray::number(i % 5000) + "</t></is></c><c r=\"B" + r + "\"><v>" +
                     QByteArray::number(i % 23) + "</v></c><c r=\"C" + r + "\"><v>" +
                     QByteArray::number(i % 7) + "</v></c><c r=\"D" + r + "\"><v>" +
                     QByteArray::number(i % 11) + "</v></c></row>";
        }
        sheet += "</sheetData></worksheet>";
        if (!WriteSheetPackage(p, sheet)) {
            std::abort();
        }
        return p;
    }();
    return path;
}

// openpyxl's read-only mode working out the summary's figures (count,
// mean, sample SD, min, max of every number column below the header row),
// timed inside Python. Seconds, or < 0.
double OpenpyxlSummarySeconds(const QString& workbook) {
    const QString python = PythonWithOpenpyxl();
    if (python.isEmpty()) {
        return -1;
    }
    // The clock starts after the imports, so interpreter start-up is not counted, but opening the
    // workbook is. Reading ends at the first row with an empty first cell. Booleans are excluded
    // by name because Python's bool is a kind of int. The deviation comes from running sums: for
    // 1, 2, 3 it is sqrt((14 - 3 * 4) / 2) = 1, and max(0.0, ...) keeps a rounding error from
    // reaching sqrt as a negative number.
    const QString script = QStringLiteral(
        "import sys, time, math, openpyxl\n"
        "t = time.perf_counter()\n"
        "wb = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
        "ws = wb.worksheets[0]\n"
        "head = None\n"
        "sums = {}\n"
        "for i, row in enumerate(ws.iter_rows(min_row=3, values_only=True)):\n"
        "    if i == 0:\n"
        "        head = row\n"
        "        continue\n"
        "    if not row or row[0] is None:\n"
        "        break\n"
        "    for c, v in enumerate(row):\n"
        "        if isinstance(v, (int, float)) and not isinstance(v, bool):\n"
        "            s = sums.setdefault(c, [0, 0.0, 0.0, v, v])\n"
        "            s[0] += 1; s[1] += v; s[2] += v * v; s[3] = min(s[3], v); s[4] = max(s[4], v)\n"
        "for c, s in sums.items():\n"
        "    mean = s[1] / s[0]\n"
        "    sd = math.sqrt(max(0.0, (s[2] - s[0] * mean * mean) / (s[0] - 1))) if s[0] > 1 else None\n"
        "print(time.perf_counter() - t)\n");
    QProcess p;
    p.start(python, {QStringLiteral("-c"), script, workbook});
    if (!p.waitForFinished(1200000) || p.exitCode() != 0) {
        return -1;
    }
    // Output that is not a number becomes 0 here, so callers should treat only a value above 0 as
    // a measurement.
    return p.readAllStandardOutput().trimmed().toDouble();
}

// What one child process gave back. The other fields are filled in even when ok is false, so look
// at ok first.
struct ChildRun {
    bool ok = false;
    double seconds = 0;
    // In units of 1024 KB; 0 when the peak could not be measured.
    double peakMb = 0;
    QByteArray out;
};

// Runs a program under /usr/bin/time (a child of this large process would
// count this process's memory as its own): its wall time and peak memory.
ChildRun Timed(const QString& program, const QStringList& args) {
    ChildRun run;
    const bool timed = QFileInfo::exists(QStringLiteral("/usr/bin/time"));
    QProcess p;
    QElapsedTimer clock;
    // Started before the process, so the wall time includes launching it.
    clock.start();
    if (timed) {
        // GNU time prints the %M figure, the largest resident size in KB, on standard error, which
        // leaves the program's own output clean for the callers. It also passes on the program's
        // exit code, so the check below still sees a failure.
        p.start(QStringLiteral("/usr/bin/time"),
                QStringList{QStringLiteral("-f"), QStringLiteral("peak %M"), program} + args);
    } else {
        p.start(program, args);
    }
    run.ok = p.waitForFinished(600000) && p.exitCode() == 0;
    run.seconds = double(clock.nsecsElapsed()) / 1e9;
    run.out = p.readAllStandardOutput();
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // The last match is taken because time writes its line after the program has ended, behind
    // whatever the program itself put on standard error. "peak 51200" becomes 51200 / 1024 = 50.
    const qsizetype at = err.lastIndexOf(QStringLiteral("peak "));
    run.peakMb = at >= 0 ? err.mid(at + 5).trimmed().toDouble() / 1024 : 0;
    return run;
}

void BM_ReadWide64x16384(benchmark::State& state) {
    const QString& path = WideWorkbook();
    for (auto _ : state) {
        const ResultsLoad load = ReadResultsWorkbook(path);
        if (load.failure.failed() || load.table.rowCount() != 61 || load.table.columnCount() != 16384) {
            state.SkipWithError("the wide workbook did not read whole");
            return;
        }
        benchmark::DoNotOptimize(load.table.rowCount());
    }
    // Run after the loop, outside the timed part, and static so that repetitions of the benchmark
    // reuse the one slow measurement. Without openpyxl the counter shows -1.
    static const double openpyxl = OpenpyxlSummarySeconds(path);
    state.counters["cells"] = 64.0 * 16384;
    state.counters["openpyxl_readonly_s"] = openpyxl;
}
BENCHMARK(BM_ReadWide64x16384)->Unit(benchmark::kMillisecond)->Iterations(5);

// quillet-tool summary of the openpyxl-made 100,000 x 28 workbook, as a
// process: wall time (start included), peak memory, and how many times
// faster than openpyxl's read-only mode doing the same figures.
void BM_ToolSummary100kx28(benchmark::State& state) {
    const QString& path = TallWorkbook();
    if (path.isEmpty()) {
        state.SkipWithError("openpyxl (python3-openpyxl) is not installed: no workbook to read");
        return;
    }
    double best = 1e9;
    double peak = 0;
    for (auto _ : state) {
        const ChildRun run = Timed(QStringLiteral(QUILLET_TOOL), {QStringLiteral("summary"), path});
        // The exit code alone would not reveal a short read, so the session count in the printed
        // summary is checked as well.
        if (!run.ok || !run.out.contains("100000 sessions")) {
            state.SkipWithError("quillet-tool summary failed");
            return;
        }
        state.SetIterationTime(run.seconds);
        best = std::min(best, run.seconds);
        peak = std::max(peak, run.peakMb);
    }
    static const double openpyxl = OpenpyxlSummarySeconds(path);
    state.counters["peak_rss_MB"] = peak;
    state.counters["openpyxl_readonly_s"] = openpyxl;
    // Uses the fastest of the runs: 30 s against a best of 1.5 s gives 20. It is 0 when openpyxl
    // gave no time.
    state.counters["times_faster"] = openpyxl > 0 ? openpyxl / best : 0;
}
// With manual time the result is what SetIterationTime received; this process itself does little
// but wait for the child.
BENCHMARK(BM_ToolSummary100kx28)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The overview opening the same workbook, in a process of its own: the
// load's time as the window measures it, and the process's peak memory.
void BM_OverviewLoad100kx28(benchmark::State& state) {
    const QString& path = TallWorkbook();
    if (path.isEmpty()) {
        state.SkipWithError("openpyxl (python3-openpyxl) is not installed: no workbook to read");
        return;
    }
    double peak = 0;
    for (auto _ : state) {
        const ChildRun run =
            Timed(QCoreApplication::applicationFilePath(), {QStringLiteral("--overview-child"), path});
        // The child prints just the milliseconds. Empty or unreadable output turns into 0, which
        // the next check rejects.
        const double ms = run.out.trimmed().toDouble();
        if (!run.ok || ms <= 0) {
            state.SkipWithError("the overview did not load the workbook");
            return;
        }
        // The child's own figure is used instead of run.seconds, which would add the start of the
        // application and the window.
        state.SetIterationTime(ms / 1000);
        peak = std::max(peak, run.peakMb);
    }
    state.counters["peak_rss_MB"] = peak;
}
BENCHMARK(BM_OverviewLoad100kx28)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// quillet-tool summary of a 1,000,000-row workbook (about 10 MB packed).
void BM_ToolSummaryMillionRows(benchmark::State& state) {
    const QString& path = MillionWorkbook();
    double peak = 0;
    for (auto _ : state) {
        const ChildRun run = Timed(QStringLiteral(QUILLET_TOOL), {QStringLiteral("summary"), path});
        if (!run.ok || !run.out.contains("1000000 sessions")) {
            state.SkipWithError("quillet-tool summary failed");
            return;
        }
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peakMb);
    }
    state.counters["package_MB"] = double(QFileInfo(path).size()) / (1 << 20);
    state.counters["peak_rss_MB"] = peak;
}
BENCHMARK(BM_ToolSummaryMillionRows)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Returns 1 when the load times out, yields no rows or leaves a platform message, which the parent
// sees as a failed run.
int OverviewChild(int argc, char** argv, const QString& workbook) {
    // Has to come before QApplication, which picks its platform plugin on construction; offscreen
    // lets the window open without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ScriptedPlatform platform;
    AppState app(platform);
    frmResults window(app);
    window.show();
    // Connected before the load begins, so that loadFinished cannot be emitted unseen.
    QSignalSpy done(&window, &frmResults::loadFinished);
    QElapsedTimer clock;
    clock.start();
    window.openWorkbook(workbook);
    // Waiting runs an event loop, for up to ten minutes, so the window can go on working
    // meanwhile.
    if (!done.wait(600000) || window.model().rowCount() == 0 || !platform.messages.isEmpty()) {
        return 1;
    }
    // Standard output must carry nothing else, since the parent converts all of it to one number.
    std::printf("%.1f\n", double(clock.nsecsElapsed()) / 1e6);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Decided before an application object exists: the child needs a QApplication, the benchmarks
    // a QCoreApplication, and a process may have just one at a time.
    if (argc == 3 && std::strcmp(argv[1], "--overview-child") == 0) {
        return OverviewChild(argc, argv, QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
