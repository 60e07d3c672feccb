// quillet-tool json end to end, in the process: read a 1.5 or 2.8 MB test
// from its file, parse it, build the JSON and write it out (to /dev/null).
// The command is to run at 50 MB/s or more of test file: read
// bytes_per_second, and BM_JsonCommandReadOnly for the reader's own share.
#include "document/testwriter.h"
#include "toolcommands.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

using namespace quillet;

namespace {

QString Prose(int length, int seed) {
    static const QString words[] = {QStringLiteral("often"),      QStringLiteral("sleep"),
                                    QStringLiteral("mostly"),     QStringLiteral("quiet"),
                                    QStringLiteral("\"rested\""), QStringLiteral("café"),
                                    QStringLiteral("evening")};
    QString text;
    for (int i = 0; text.size() < length; ++i) {
        text += words[(seed + i * 3) % 7] + (i % 11 == 10 ? QStringLiteral("\r\n") : QStringLiteral(" "));
    }
    return text;
}

// 500 questions of 10 options each with texts of a few hundred characters:
// scale 1 is about 1.5 MB, scale 2 about 3 MB.
QString TestFile(int scale) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large-%1.qvr").arg(scale));
    if (QFile::exists(path)) {
        return path;
    }
    TestDocument doc;
    doc.TestTitle = QStringLiteral("Large");
    doc.TestIntroduction = Prose(2000, 1);
    doc.QuestionCount = 500;
    for (int q = 1; q <= 500; ++q) {
        doc.QuestionText(q) = Prose(700 * scale, q);
        doc.QuestionType(q) = OwnChoice;
        doc.AnswerCount(q) = 10;
        for (int a = 1; a <= 10; ++a) {
            doc.AnswerText(q, a) = Prose(200 * scale, q + a);
            doc.AnswerValue(q, a) = static_cast<Number>(a);
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return {};
    }
    file.write(TestFileBytes(doc));
    return path;
}

void BM_JsonCommand(benchmark::State& state) {
    const QString path = TestFile(static_cast<int>(state.range(0)));
    const qint64 size = QFileInfo(path).size();
    std::FILE* sink = std::fopen("/dev/null", "wb");
    for (auto _ : state) {
        TestDocument doc;
        if (tool::ReadTestForCommand(QStringLiteral("json"), path, doc) != tool::ExitOk) {
            state.SkipWithError("the test could not be read");
            break;
        }
        const QByteArray json = tool::DocumentJson(doc);
        std::fwrite(json.constData(), 1, static_cast<std::size_t>(json.size()), sink);
    }
    std::fclose(sink);
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["file_MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(BM_JsonCommand)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The reading alone (the application's reader), to tell the JSON's share.
void BM_JsonCommandReadOnly(benchmark::State& state) {
    const QString path = TestFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TestDocument doc;
        if (tool::ReadTestForCommand(QStringLiteral("json"), path, doc) != tool::ExitOk) {
            state.SkipWithError("the test could not be read");
            break;
        }
        benchmark::DoNotOptimize(doc.QuestionCount);
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}
BENCHMARK(BM_JsonCommandReadOnly)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
