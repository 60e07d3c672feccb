// The results overview on a workbook of 100,000 sessions of a test of 40
// multiple-choice questions in four sub-scales, with the test beside it: a
// letter typed into the client filter (the rows shown, their percentile
// ranks, the figures, the histogram and the scale analysis worked out again
// on the interface thread) and the answer columns switched between values
// and option numbers. Real time per change: what the user waits for.
#include "core/appstate.h"
#include "itemfixtures.h"
#include "results/frmresults.h"
#include "resultsfixtures.h"
#include "support/scriptedplatform.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <random>

using namespace quillet;

namespace {

// The generator and the check after loading both rely on these: 4 scales of 10 give 40 questions,
// and a row has 2 + 4 + 40 = 46 cells.
constexpr int Sessions = 100000;
constexpr int Scales = 4;
constexpr int PerScale = 10;

// Writes a test and its results workbook to a temporary folder, opens the workbook in a real
// window and returns from the constructor only when it is loaded and analysed. The member order
// matters: app is built on platform, and window, declared last, is destroyed before the state and
// the folder it uses.
struct Overview {
    Overview() : app(platform) {
        QByteArray test = "[TITLE]Large[/TITLE]\n[SUBSCALES]";
        QStringList headers = {QStringLiteral("Client"), QStringLiteral("Total Score")};
        for (int s = 1; s <= Scales; ++s) {
            test += "[S]Scale " + QByteArray::number(s) + "[/S]";
            headers.append(QStringLiteral("Scale %1").arg(s));
        }
        test += "[/SUBSCALES]\n";
        for (int q = 0; q < Scales * PerScale; ++q) {
            test += "[Q]Question";
            for (int o = 1; o <= 5; ++o) {
                // Every third question is scored in reverse: for q = 2, option 1 carries the value
                // 5 and option 5 the value 1.
                test += "[A]o[v=" + QByteArray::number(q % 3 == 2 ? 6 - o : o) + "][/A]";
            }
            // Sub-scales count from 1: questions 0 to 9 belong to scale 1, questions 30 to 39 to
            // scale 4.
            test += "[SS=" + QByteArray::number(q / PerScale + 1) + "][/Q]\n";
            headers.append(QStringLiteral("Q.%1 ").arg(q + 1));
        }
        QList<QList<CellValue>> rows;
        rows.reserve(Sessions);
        // A fixed seed repeats the same data on each run, which keeps timings comparable.
        std::mt19937 engine(11);
        std::uniform_int_distribution<int> noise(-1, 1);
        std::uniform_int_distribution<int> level(1, 5);
        for (int r = 0; r < Sessions; ++r) {
            QList<CellValue> row{CellValue::Text(QStringLiteral("Client %1").arg(r)), CellValue::Number(0)};
            QList<CellValue> items;
            int total = 0;
            for (int s = 0; s < Scales; ++s) {
                // One level per scale and session, with noise of at most one step, makes the
                // answers within a scale agree, as the analysis would find in real data.
                const int latent = level(engine);
                int sum = 0;
                for (int i = 0; i < PerScale; ++i) {
                    const int value = std::clamp(latent + noise(engine), 1, 5);
                    const int q = s * PerScale + i;
                    // The workbook holds option numbers, not values. A value of 5 on a reversed
                    // question is stored as option 1, which the test scores as 5 again, so the
                    // sums match the answers.
                    items.append(CellValue::Number(q % 3 == 2 ? 6 - value : value));
                    sum += value;
                }
                row.append(CellValue::Number(sum));
                total += sum;
            }
            row[1] = CellValue::Number(total);
            rows.append(row + items);
        }
        workbook = folder.filePath(QStringLiteral("large.exl"));
        if (!WriteResultsWorkbook(workbook, QStringLiteral("Large"), headers, rows) ||
            !WriteText(folder.filePath(QStringLiteral("large.qvr")), test)) {
            std::abort();
        }
        window = std::make_unique<frmResults>(app);
        window->show();
        QEventLoop loop;
        // Connected before the load starts, so that its end is not missed; the timer caps the wait
        // at 600,000 ms, ten minutes.
        QObject::connect(window.get(), &frmResults::loadFinished, &loop, &QEventLoop::quit);
        QTimer::singleShot(600000, &loop, &QEventLoop::quit);
        window->openWorkbook(workbook);
        loop.exec();
        // Catches a load that ran out of time as well as a test that was not picked up: timings of
        // a half-filled window would mean nothing.
        if (window->loading() || window->scaleAnalysis().scales.size() != Scales) {
            std::abort();
        }
    }
    QTemporaryDir folder;
    ScriptedPlatform platform;
    AppState app;
    QString workbook;
    std::unique_ptr<frmResults> window;
};

// The window is built once and shared, so each benchmark has to leave it as the next one expects
// it.
Overview& Shared() {
    static Overview overview;
    return overview;
}

void BM_TypeIntoClientFilter(benchmark::State& state) {
    Overview& o = Shared();
    auto* client = o.window->findChild<QLineEdit*>(QStringLiteral("txtClient"));
    bool narrow = false;
    for (auto _ : state) {
        narrow = !narrow;
        // Each pass makes one change, in turn to the filter "7" and back to none, so the reported
        // time averages narrowing and widening.
        client->setText(narrow ? QStringLiteral("7") : QString());
        QCoreApplication::processEvents();
    }
    client->clear();
}
BENCHMARK(BM_TypeIntoClientFilter)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SwitchAnswerColumns(benchmark::State& state) {
    Overview& o = Shared();
    auto* values = o.window->findChild<QCheckBox*>(QStringLiteral("chkItemValues"));
    for (auto _ : state) {
        values->toggle();
        QCoreApplication::processEvents();
    }
    // An odd number of toggles would leave the box flipped; this sets a known state whatever the
    // iteration count was.
    values->setChecked(true);
}
BENCHMARK(BM_SwitchAnswerColumns)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication, which chooses its platform plugin when constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
