// Listing a folder of tests, as the main menu does at start-up: every *.qvr
// file is read and its title taken. The listing must stay linear in the
// number of files (compare items_per_second across the sizes), and the main
// menu must be on screen well within half a second with 1,000 tests in its
// folder (BM_MainMenuFirstShow, real time per showing).
#include "core/appstate.h"
#include "core/listtests.h"
#include "shell/loadingtest.h"
#include "support/scriptedplatform.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace {

// A small but complete test of about 2 KB, as the samples are.
QByteArray generatedTest(int n) {
    QByteArray content = "[TITLE]Generated test " + QByteArray::number(n) + "[/TITLE]\r\n" +
                         "[INTRODUCTION]An introduction that runs<P>over two lines.[/INTRODUCTION]\r\n" +
                         "[INSTRUCTIONS]Choose the answer that fits best.[/INSTRUCTIONS]\r\n" +
                         "[TEMPLATE][A]Never[v=0][/A][A]Sometimes[v=1][/A][A]Often[v=2][/A][/TEMPLATE]\r\n";
    for (int q = 1; q <= 20; ++q) {
        content += "[Q]Statement number " + QByteArray::number(q) + " of this generated test.[/Q]\r\n";
    }
    return content;
}

// Folders of generated tests, made once per size.
const QString& folderWith(int files) {
    static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
    auto& folder = folders[files];
    if (!folder) {
        folder = std::make_unique<QTemporaryDir>();
        for (int i = 0; i < files; ++i) {
            QFile file(
                QDir(folder->path()).filePath(QStringLiteral("test %1.qvr").arg(i, 4, 10, QLatin1Char('0'))));
            if (file.open(QIODevice::WriteOnly)) {
                file.write(generatedTest(i));
            }
        }
    }
    static QString path;
    path = folder->path();
    return path;
}

void BM_ListTests(benchmark::State& state) {
    const int files = static_cast<int>(state.range(0));
    const QString folder = folderWith(files);
    quillet::TestDocument doc;
    for (auto _ : state) {
        const auto tests = quillet::ListTestsInFolder(doc, folder);
        benchmark::DoNotOptimize(tests.size());
        if (tests.size() != files) {
            state.SkipWithError("not every file was listed");
        }
    }
    state.SetItemsProcessed(state.iterations() * files);
    state.SetComplexityN(files);
}
BENCHMARK(BM_ListTests)
    ->RangeMultiplier(4)
    ->Range(16, 4096)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The main menu built, loaded (settings, listing, first selection) and shown.
void BM_MainMenuFirstShow(benchmark::State& state) {
    const QString folder = folderWith(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        quillet::ScriptedPlatform platform;
        quillet::AppState app(platform);
        app.applicationFolder = folder;
        quillet::ShowMainMenu(app);
        QCoreApplication::processEvents();
        state.PauseTiming();
        delete app.mainMenu.data();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MainMenuFirstShow)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
