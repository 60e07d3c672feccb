// Reading and writing the largest test the editor can save (500 questions of
// 10 options, 50 sub-scales of 50 ranges, 50 total ranges, texts of a few
// hundred characters: about a megabyte), and a test of half its size. Reading
// must be linear in the file's size: compare the two bytes_per_second figures.
//
// The peak heap use of one read (decoding, joining, parsing, the document
// itself) is counted by wrapping the C allocator, and reported as peak_heap
// and as a multiple of the file's size (peak_per_file_byte).
#include "core/testfiles.h"
#include "document/testreader.h"
#include "document/testwriter.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cstddef>

// The program's allocator: glibc's, counted while a measurement is armed.
extern "C" {
// Times parsing and writing a large generated test, and measures the heap peak of one read. The
// program defines malloc, calloc, realloc and free itself and passes each call on to these glibc
// entry points, adding to the shared counters only while armed is set. BM_ParseTestFile runs its
// timed loop unarmed and then arms the counters for one extra read, so the counting does not weigh
// on the timing.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
}

namespace {

std::atomic<bool> armed{false};
// The net change since arming, not the whole heap: freeing a block that was allocated earlier can
// take it below zero.
std::atomic<long long> liveBytes{0};
std::atomic<long long> peakBytes{0};

// Adds the change and raises the peak if needed. A failed exchange reloads peak with the stored
// value, so the loop ends once this thread's figure is in or another thread has put in one at
// least as high.
void counted(long long delta) {
    const long long now = liveBytes.fetch_add(delta) + delta;
    long long peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
}

} // namespace

extern "C" void* malloc(std::size_t size) {
    void* block = __libc_malloc(size);
    if (block && armed.load(std::memory_order_relaxed)) {
        // Counts the usable size, not the requested one, because free knows nothing but the
        // pointer; both sides must use the same measure or the balance would drift.
        counted(static_cast<long long>(malloc_usable_size(block)));
    }
    return block;
}

extern "C" void* calloc(std::size_t count, std::size_t size) {
    void* block = __libc_calloc(count, size);
    if (block && armed.load(std::memory_order_relaxed)) {
        counted(static_cast<long long>(malloc_usable_size(block)));
    }
    return block;
}

extern "C" void* realloc(void* block, std::size_t size) {
    // Read once, so that the sizes before and after are either both counted or both ignored.
    const bool counting = armed.load(std::memory_order_relaxed);
    // Must be taken before the call, after which the old block may no longer exist.
    const long long before = counting && block ? static_cast<long long>(malloc_usable_size(block)) : 0;
    void* moved = __libc_realloc(block, size);
    // A null result for a non-zero size means failure: the old block is still there, so nothing
    // changes. With size 0 it means the block was freed, and its whole size is subtracted.
    if (counting && (moved || size == 0)) {
        counted((moved ? static_cast<long long>(malloc_usable_size(moved)) : 0) - before);
    }
    return moved;
}

extern "C" void free(void* block) {
    if (block && armed.load(std::memory_order_relaxed)) {
        // The size has to be asked for while the block is still allocated.
        counted(-static_cast<long long>(malloc_usable_size(block)));
    }
    __libc_free(block);
}

namespace {

using namespace quillet;

// Exactly `length` characters cut from a repeating text, starting at seed * 7, so that
// neighbouring entries differ but every run gets the same ones.
QString prose(int length, int seed) {
    static const QString words = QStringLiteral(
        "How often in the last four weeks did you find it hard to settle, wake before the alarm, "
        "feel rested on waking, or need a nap after lunch? Think of ordinary days at work and at home. ");
    QString out;
    out.reserve(length);
    for (int i = 0; out.size() < length; ++i) {
        out += words[(seed * 7 + i) % words.size()];
    }
    return out;
}

// The largest document, or half of it (half the questions, sub-scales and
// total ranges; entries of the same size).
TestDocument largestDocument(bool half) {
    const int part = half ? 2 : 1;
    TestDocument doc;
    doc.TestTitle = prose(60, 1);
    doc.TestIntroduction = prose(400, 2) + LineBreak + prose(300, 3);
    doc.TestInstructions = prose(300, 4) + LineBreak + prose(200, 5);
    doc.TestCompletionMessage = prose(200, 6);
    doc.SubscaleCount = Number(SubscaleCapacity / part);
    for (int s = 1; s <= doc.SubscaleCount; ++s) {
        doc.SubscaleName(s) = prose(30, s);
        doc.SubscaleAnalysisCount(s) = RangeCapacity;
        for (int k = 1; k <= RangeCapacity; ++k) {
            // Ranges that adjoin without overlapping: 10 to 19, 20 to 29 and so on.
            doc.SubscaleAnalysisLow(s, k) = Number(k * 10);
            doc.SubscaleAnalysisHigh(s, k) = Number(k * 10 + 9);
            doc.SubscaleAnalysisText(s, k) = prose(250, s + k);
        }
    }
    doc.TotalAnalysisCount = Number(RangeCapacity / part);
    for (int k = 1; k <= doc.TotalAnalysisCount; ++k) {
        // These ranges nest instead: -100 to 100, then -200 to 200.
        doc.TotalAnalysisLow(k) = Number(-k * 100);
        doc.TotalAnalysisHigh(k) = Number(k * 100);
        doc.TotalAnalysisText(k) = prose(250, k);
    }
    doc.TemplateCount = OptionCapacity;
    for (int k = 1; k <= OptionCapacity; ++k) {
        doc.TemplateAnswerText(k) = prose(40, k);
        doc.TemplateAnswerValue(k) = Number(k);
    }
    doc.QuestionCount = Number(QuestionCapacity / part);
    for (int q = 1; q <= doc.QuestionCount; ++q) {
        doc.QuestionText(q) = prose(300, q);
        doc.QuestionType(q) = OwnChoice;
        // Spreads the questions over the sub-scales in turn, staying within 1 to SubscaleCount:
        // with 50 of them, question 49 gets 50 and question 50 gets 1.
        doc.QuestionSubscale(q) = Number(1 + q % doc.SubscaleCount);
        doc.AnswerCount(q) = OptionCapacity;
        for (int a = 1; a <= OptionCapacity; ++a) {
            doc.AnswerText(q, a) = prose(40, q + a);
            doc.AnswerValue(q, a) = Number(a - 5);
        }
    }
    for (int i = 1; i <= TestOptionCount; ++i) {
        doc.TestOptions(i) = true;
    }
    for (int i = 1; i <= ReportOptionCount; ++i) {
        doc.ReportOptions(i) = true;
    }
    doc.ReportDirectory = QStringLiteral("/home/administrator/Quillet Creator/Reports");
    doc.ExcelDirectory = QStringLiteral("/home/administrator/Quillet Creator/Workbooks");
    doc.ExcelFileName = QStringLiteral("Results");
    doc.AutosaveFileName = QStringLiteral("Report");
    return doc;
}

// The first call builds both files, whichever is asked for; benchmarks call it before their loops,
// so that work is not timed.
const QByteArray& fileBytes(bool half) {
    static const QByteArray full = TestFileBytes(largestDocument(false));
    static const QByteArray halfFile = TestFileBytes(largestDocument(true));
    return half ? halfFile : full;
}

// What LoadTestFile and ParseTest do after the file's bytes are in memory.
void readTest(const QByteArray& bytes, TestDocument& doc) {
    doc.TestFileName = QStringLiteral("/home/administrator/Quillet Creator/Largest.qvr");
    // ParseTest is handed nothing but the document, so the joined text must be in it first.
    doc.TestFileText = JoinTestFileLines(DecodeTestFileBytes(bytes));
    ParseTest(doc);
}

void BM_ParseTestFile(benchmark::State& state) {
    const QByteArray& bytes = fileBytes(state.range(0) == 1);
    for (auto _ : state) {
        TestDocument doc;
        readTest(bytes, doc);
        benchmark::DoNotOptimize(doc.QuestionCount);
        if (doc.QuestionCount == 0) {
            state.SkipWithError("the test read back without questions");
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes.size());
    state.counters["file_bytes"] = static_cast<double>(bytes.size());

    // The library may call this function several times, so each measurement starts from zero.
    liveBytes = 0;
    peakBytes = 0;
    armed = true;
    {
        // The inner block destroys the document while counting is still on; the peak keeps the
        // highest point reached before that.
        TestDocument doc;
        readTest(bytes, doc);
        benchmark::DoNotOptimize(doc.QuestionCount);
    }
    armed = false;
    state.counters["peak_heap"] = static_cast<double>(peakBytes.load());
    state.counters["peak_per_file_byte"] =
        static_cast<double>(peakBytes.load()) / static_cast<double>(bytes.size());
}
BENCHMARK(BM_ParseTestFile)->ArgName("half")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_WriteTestFile(benchmark::State& state) {
    const TestDocument doc = largestDocument(state.range(0) == 1);
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const QByteArray out = TestFileBytes(doc);
        // Summed over the iterations, so the total goes to SetBytesProcessed without multiplying.
        bytes += out.size();
        benchmark::DoNotOptimize(out.constData());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_WriteTestFile)->ArgName("half")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
