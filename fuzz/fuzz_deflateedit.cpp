// Edits deflate streams by reusing their blocks, and traps when the edited
// stream does not inflate to exactly the edited data, or when its checksum
// or sizes are wrong.
//
// The first byte chooses the stream: even, the rest of the input is a raw
// deflate stream as it is (any stream zlib accepts: stored blocks at odd
// places, fixed and dynamic codes, long matches); odd, the rest is data that
// zlib packs, repeated, at a level, strategy and flush pattern the next
// bytes choose.
// The edits come from the input's own bytes.
#include "support/rawdeflate.h"
#include "workbook/deflateedit.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace quillet;
using namespace quillet::testing;

namespace {

constexpr qint64 MaxInflated = 1 << 20;

// A small generator drawn from the input, for the edits.
struct Draw {
    uint64_t state;
    uint64_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return state >> 33;
    }
    qint64 below(qint64 n) { return n <= 0 ? 0 : static_cast<qint64>(next() % static_cast<uint64_t>(n)); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 5) {
        return 0;
    }
    QByteArray packed;
    if (data[0] % 2 == 0) {
        packed = QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    } else {
        const int level = data[1] % 10;
        const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
        const std::size_t flushEvery = 1 + data[2] * 7;
        // Repeated (each copy a little different), so that blocks lie beyond
        // the reach of the edits and are reused.
        std::vector<uint8_t> plain;
        const int copies = 1 + data[3] % 128;
        for (int c = 0; c < copies; ++c) {
            plain.insert(plain.end(), data + 4, data + size);
            plain[plain.size() - 1 - (c % (size - 4))] ^= static_cast<uint8_t>(c);
        }
        packed = RawDeflate(reinterpret_cast<const char*>(plain.data()), static_cast<qsizetype>(plain.size()),
                            level, strategies[data[1] / 10 % 5], static_cast<qsizetype>(flushEvery));
    }
    uint64_t seed = 1469598103934665603ULL;
    for (std::size_t i = 0; i < size; ++i) {
        seed = (seed ^ data[i]) * 1099511628211ULL;
    }
    Draw draw{seed};

    QByteArray inflated;
    DeflateIndexer indexer(
        [&](const char* bytes, qint64 n) {
            inflated.append(bytes, n);
            return inflated.size() <= MaxInflated;
        },
        draw.below(3) * 40000);
    const qint64 feed = 1 + draw.below(5000);
    for (qint64 at = 0; at < packed.size(); at += feed) {
        if (!indexer.feed(packed.constData() + at, std::min<qint64>(feed, packed.size() - at))) {
            return 0;
        }
    }
    if (!indexer.finished()) {
        return 0;
    }
    const DeflateIndex& index = indexer.index();
    if (index.size != inflated.size() || index.compressedSize != packed.size() ||
        index.crc != static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(inflated.constData()),
                                                static_cast<uInt>(inflated.size())))) {
        std::abort();
    }

    std::vector<ByteSplice> splices;
    const int count = static_cast<int>(draw.below(6));
    qint64 at = 0;
    for (int i = 0; i < count && at <= inflated.size(); ++i) {
        at += draw.below(std::max<qint64>(1, inflated.size() / 3));
        if (at > inflated.size()) {
            break;
        }
        const qint64 length = draw.below(std::min<qint64>(inflated.size() - at, 300) + 1);
        splices.push_back({at, length, QByteArray(static_cast<qsizetype>(draw.below(300)), 'a' + i)});
        at += length;
    }
    const StreamReader old = [&packed](qint64 from, char* bytes, qint64 n) -> qint64 {
        if (from < 0 || from > packed.size()) {
            return -1;
        }
        const qint64 got = std::min<qint64>(n, packed.size() - from);
        std::memcpy(bytes, packed.constData() + from, static_cast<std::size_t>(got));
        return got;
    };
    DeflatePlan plan;
    QString why;
    if (!PlanDeflateEdit(index, splices, old, static_cast<int>(draw.below(10)), &plan, &why)) {
        std::abort(); // a stream that was indexed can always be edited
    }
    QByteArray edited;
    DeflatePlanWriter writer(plan, old);
    const qint64 chunk = 1 + draw.below(9000);
    std::vector<char> buffer(static_cast<std::size_t>(chunk));
    for (;;) {
        const qint64 n = writer.read(buffer.data(), chunk);
        if (n < 0) {
            std::abort();
        }
        if (n == 0) {
            break;
        }
        edited.append(buffer.data(), n);
    }
    QByteArray expected;
    qint64 from = 0;
    for (const ByteSplice& s : splices) {
        expected += inflated.mid(from, s.at - from) + s.text;
        from = s.at + s.length;
    }
    expected += inflated.mid(from);
    bool complete = false;
    const QByteArray inflatedAgain = RawInflate(edited, &complete, 2 * MaxInflated);
    if (!complete || edited.size() != plan.compressedSize || inflatedAgain != expected ||
        plan.size != expected.size() ||
        plan.crc != static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(expected.constData()),
                                               static_cast<uInt>(expected.size())))) {
        std::abort();
    }
    return 0;
}
