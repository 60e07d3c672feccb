// Editing a deflate stream by reusing the blocks the edits leave alone: the
// edited stream must inflate to exactly the edited data, with the right
// CRC-32 and sizes, whatever the old stream's blocks look like (stored blocks,
// flushes, fixed codes, a stream already edited before), and it must really
// reuse blocks where edits are few.
#include "support/rawdeflate.h"
#include "workbook/deflateedit.h"

#include <QRandomGenerator>
#include <QTest>

#include <zlib.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

// Rows of a worksheet, varied enough that deflate makes many blocks.
QByteArray SheetLike(int rows, quint32 seed) {
    // The seed fixes every value, so two calls with the same rows and seed give the same bytes.
    // The damaged-stream test relies on that to rebuild its data.
    QRandomGenerator random(seed);
    // The dimension stays A1:O9 whatever the number of rows: it is a fixed marker that the tests
    // find with indexOf and replace.
    QByteArray data = R"(<?xml version="1.0"?><worksheet><dimension ref="A1:O9"/><sheetData>)";
    for (int r = 1; r <= rows; ++r) {
        data += "<row r=\"" + QByteArray::number(r) + "\">";
        for (int c = 0; c < 15; ++c) {
            data += "<c r=\"" + QByteArray(1, char('A' + c)) + QByteArray::number(r) + "\"><v>" +
                    QByteArray::number(random.bounded(100000)) + "</v></c>";
        }
        data += "</row>";
    }
    return data + "</sheetData></worksheet>";
}

// How the old stream was made.
enum class Making { Default, Fast, Stored, Fixed, Flushes, Huffman };

QByteArray Deflate(const QByteArray& data, Making making) {
    // Default and Flushes keep both defaults and differ only in the step below. Stored uses level
    // 0, which makes zlib copy the data without compressing it.
    int level = Z_DEFAULT_COMPRESSION;
    int strategy = Z_DEFAULT_STRATEGY;
    switch (making) {
    case Making::Fast:
        level = 1;
        break;
    case Making::Stored:
        level = 0;
        break;
    case Making::Fixed:
        strategy = Z_FIXED;
        break;
    case Making::Huffman:
        strategy = Z_HUFFMAN_ONLY;
        break;
    default:
        break;
    }
    // Flushes of every kind between pieces of odd sizes.
    const qsizetype step = making == Making::Flushes ? 7777 : std::max<qsizetype>(data.size(), 1);
    // The other kinds pass the whole size as the step. For empty data the max above makes it 1, so
    // the step is never zero.
    return RawDeflate(data.constData(), data.size(), level, strategy, step);
}

QByteArray Inflate(const QByteArray& packed, bool* ok) {
    return RawInflate(packed, ok);
}

StreamReader ReaderOf(const QByteArray& bytes) {
    // The reader holds a reference, so the bytes must outlive it. Reading at the very end answers
    // 0 and outside the data -1; a read that crosses the end is cut short, so 20 bytes asked for
    // at 90 of 100 give 10.
    return [&bytes](qint64 at, char* data, qint64 size) -> qint64 {
        if (at < 0 || at > bytes.size()) {
            return -1;
        }
        const qint64 n = std::min<qint64>(size, bytes.size() - at);
        std::memcpy(data, bytes.constData() + at, static_cast<std::size_t>(n));
        return n;
    };
}

QByteArray Applied(const QByteArray& data, const std::vector<ByteSplice>& splices) {
    // The plain way to edit, used as the yardstick for the stream editor. Positions refer to the
    // old data and must ascend without overlap. For "abcdef" with {1, 2, "X"} and {4, 0, "Y"} it
    // takes "a", "X", "d", "Y" and then "ef", giving "aXdYef".
    QByteArray out;
    qint64 at = 0;
    for (const ByteSplice& s : splices) {
        out += data.mid(at, s.at - at) + s.text;
        at = s.at + s.length;
    }
    return out + data.mid(at);
}

quint32 CrcOf(const QByteArray& data) {
    return static_cast<quint32>(
        crc32(0, reinterpret_cast<const Bytef*>(data.constData()), static_cast<uInt>(data.size())));
}

// What Edit hands back. An empty packed means that a step failed and a warning says which; callers
// check it before they look at the plan.
struct Edited {
    QByteArray packed;
    DeflatePlan plan;
    qint64 blocks = 0;
};

// Indexes `packed` (fed in pieces of `feedSize`), checks what the index says
// against the data, then edits it.
Edited Edit(const QByteArray& packed, const QByteArray& data, const std::vector<ByteSplice>& splices,
            qint64 feedSize, qint64 spacing) {
    Edited result;
    QByteArray seen;
    // The indexer passes on the inflated bytes as it goes; they are collected so that the index
    // can be checked against the real data before anything is edited with it.
    DeflateIndexer indexer(
        [&](const char* bytes, qint64 size) {
            seen.append(bytes, size);
            return true;
        },
        spacing);
    // The last piece is whatever remains. With feedSize 1 every header and code of the stream is
    // split across calls, so the indexer has to keep its state between them.
    for (qint64 at = 0; at < packed.size(); at += feedSize) {
        if (!indexer.feed(packed.constData() + at, std::min(feedSize, packed.size() - at))) {
            qWarning("the stream was refused at %lld", at);
            return result;
        }
    }
    if (!indexer.finished()) {
        qWarning("the stream did not end");
        return result;
    }
    const DeflateIndex& index = indexer.index();
    if (seen != data || index.size != data.size() || index.crc != CrcOf(data) ||
        index.compressedSize != packed.size()) {
        qWarning("the index does not match the data");
        return result;
    }
    // A block covers the data from its own out to the next block's, and the last one runs to the
    // end. Blocks at 0 and 500 of 800 bytes are checked as [0, 500) and [500, 800).
    for (std::size_t i = 0; i < index.blocks.size(); ++i) {
        const qint64 end = i + 1 < index.blocks.size() ? index.blocks[i + 1].out : index.size;
        if (index.blocks[i].crc != CrcOf(data.mid(index.blocks[i].out, end - index.blocks[i].out))) {
            qWarning("block %zu has a wrong checksum", i);
            return result;
        }
    }
    result.blocks = static_cast<qint64>(index.blocks.size());
    QString why;
    if (!PlanDeflateEdit(index, splices, ReaderOf(packed), 6, &result.plan, &why)) {
        qWarning("no plan: %s", qPrintable(why));
        return result;
    }
    DeflatePlanWriter writer(result.plan, ReaderOf(packed));
    char buffer[3001]; // an odd size, so that reads end within pieces
    // The writer answers the number of bytes given, 0 at the end and a negative number on failure.
    for (;;) {
        const qint64 n = writer.read(buffer, sizeof buffer);
        if (n < 0) {
            qWarning("the writer failed");
            // Bytes already read are dropped, so that half a stream is not taken for a result.
            result.packed.clear();
            return result;
        }
        if (n == 0) {
            break;
        }
        result.packed.append(buffer, n);
    }
    return result;
}

} // namespace

// Each slot is a test run by Qt Test; one named with _data at the end fills the table for the test
// of the same name, which then runs once per row.
class TestDeflateEdit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void editedStreamInflatesToTheEditedData_data();
    void editedStreamInflatesToTheEditedData();
    void anExportsEditsReuseAlmostEveryBlock();
    void streamsEditedAgainAndAgainStayExact();
    void rangesInflateFromTheNearestCheckpoint();
    void damagedStreamsAreRefused_data();
    void damagedStreamsAreRefused();
    void editsOutsideTheDataAreRefused();
};

// Six kinds of stream times three sets of edits make 18 rows fed in large pieces. Two of the kinds
// also run byte by byte on 300 rows, which adds 6, and the empty data makes 25.
void TestDeflateEdit::editedStreamInflatesToTheEditedData_data() {
    QTest::addColumn<int>("making");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("edits"); // 0: none, 1: the export's two, 2: many scattered
    QTest::addColumn<qint64>("feedSize");
    const QList<QPair<const char*, Making>> makings{
        {"default", Making::Default}, {"fast", Making::Fast},       {"stored", Making::Stored},
        {"fixed", Making::Fixed},     {"flushes", Making::Flushes}, {"huffman", Making::Huffman}};
    for (const auto& [name, making] : makings) {
        for (const int edits : {0, 1, 2}) {
            for (const qint64 feed : {qint64(1) << 16, qint64(1)}) {
                if (feed == 1 && making != Making::Default && making != Making::Flushes) {
                    continue; // byte by byte is slow; two kinds show it
                }
                QTest::addRow("%s, edits %d, fed %lld", name, edits, feed)
                    << int(making) << (feed == 1 ? 300 : 3000) << edits << feed;
            }
        }
    }
    QTest::addRow("empty data") << int(Making::Default) << 0 << 1 << qint64(1);
}

void TestDeflateEdit::editedStreamInflatesToTheEditedData() {
    QFETCH(int, making);
    QFETCH(int, rows);
    QFETCH(int, edits);
    QFETCH(qint64, feedSize);
    const QByteArray data = rows > 0 ? SheetLike(rows, 7) : QByteArray();
    const QByteArray packed = Deflate(data, static_cast<Making>(making));
    std::vector<ByteSplice> splices;
    // The two edits of an export. For 3000 rows, "A1:O9" becomes "A1:O3001", three bytes longer,
    // which moves everything after it; the new row is a pure insertion of length 0.
    if (edits == 1 && rows > 0) {
        const qint64 dimension = data.indexOf("A1:O9");
        splices.push_back({dimension, 5, "A1:O" + QByteArray::number(rows + 1)});
        splices.push_back(
            {data.indexOf("</sheetData>"), 0, "<row r=\"99999\"><c r=\"A99999\"><v>1</v></c></row>"});
    } else if (edits == 1) {
        splices.push_back({0, 0, "<new/>"});
    } else if (edits == 2) {
        QRandomGenerator random(11);
        qint64 at = 0;
        // Every step moves at least one byte past the end of the splice before, which keeps the
        // list in order and free of overlaps. Lengths and texts may be zero, so deletions,
        // insertions and splices that do nothing all occur.
        while (true) {
            at += random.bounded(1, 40000);
            const qint64 length = random.bounded(0, 60);
            if (at + length > data.size()) {
                break;
            }
            splices.push_back({at, length, QByteArray(random.bounded(0, 80), 'x')});
            at += length;
        }
    }
    const Edited edited = Edit(packed, data, splices, feedSize, 20000);
    // Edit answers an empty stream when it failed, so this stops the test before the comparisons
    // below can mislead.
    QVERIFY(!edited.packed.isEmpty());
    const QByteArray expected = Applied(data, splices);
    bool ok = false;
    QCOMPARE(Inflate(edited.packed, &ok), expected);
    QVERIFY(ok);
    // The plan states the size, packed size and checksum of the result; all three are held against
    // what the writer really gave.
    QCOMPARE(edited.plan.size, expected.size());
    QCOMPARE(edited.plan.compressedSize, edited.packed.size());
    QCOMPARE(edited.plan.crc, CrcOf(expected));
}

void TestDeflateEdit::anExportsEditsReuseAlmostEveryBlock() {
    // The dimension at the start and a row before the end: only the blocks
    // near them are packed again, and the stream stays about as small.
    const QByteArray data = SheetLike(20000, 3);
    const QByteArray packed = Deflate(data, Making::Default);
    const std::vector<ByteSplice> splices{
        {data.indexOf("A1:O9"), 5, "A1:O20001"},
        {data.indexOf("</sheetData>"), 0, "<row r=\"20001\"><c r=\"A20001\"><v>5</v></c></row>"}};
    const Edited edited = Edit(packed, data, splices, 1 << 16, 1 << 20);
    QVERIFY(!edited.packed.isEmpty());
    // With few blocks the limits below would say little, since one repacked block could already be
    // a large share of the data.
    QVERIFY2(edited.blocks > 20, "the test needs a stream of many blocks");
    QVERIFY2(
        edited.plan.packedAgain < data.size() / 10,
        qPrintable(
            QStringLiteral("%1 of %2 bytes packed again").arg(edited.plan.packedAgain).arg(data.size())));
    // The edited stream may be at most a fiftieth larger than the old one: 1,000,000 packed bytes
    // may grow to 1,020,000.
    QVERIFY(edited.packed.size() < packed.size() + packed.size() / 50);
    bool ok = false;
    QCOMPARE(Inflate(edited.packed, &ok), Applied(data, splices));
    QVERIFY(ok);
}

void TestDeflateEdit::streamsEditedAgainAndAgainStayExact() {
    // Each export reads the stream the one before it wrote: its copied runs,
    // stored blocks and flushes are read and reused in turn.
    QByteArray data = SheetLike(4000, 5);
    QByteArray packed = Deflate(data, Making::Default);
    QRandomGenerator random(17);
    for (int round = 0; round < 12; ++round) {
        std::vector<ByteSplice> splices;
        const qint64 dimension = data.indexOf("<dimension");
        // Puts the tag name back with 0 to 2 spaces after it. The search text survives, so the
        // next round finds it again, while the data after it may shift.
        splices.push_back({dimension, 10, "<dimension" + QByteArray(random.bounded(0, 3), ' ')});
        if (round % 3 == 1) {
            // A row rewritten in the middle, as a free row is filled.
            const qint64 at = data.indexOf("<row", data.size() / 2);
            // Replaces four bytes by the same four. The data does not change, but the edit lands
            // in the middle in rounds 1, 4, 7 and 10, so blocks there are touched too.
            splices.push_back({at, 4, "<row"});
        }
        splices.push_back(
            {data.indexOf("</sheetData>"), 0, "<row r=\"" + QByteArray::number(5000 + round) + "\"/>"});
        const Edited edited = Edit(packed, data, splices, 1 << 16, 100000);
        QVERIFY2(!edited.packed.isEmpty(), qPrintable(QStringLiteral("round %1").arg(round)));
        data = Applied(data, splices);
        bool ok = false;
        QCOMPARE(Inflate(edited.packed, &ok), data);
        QVERIFY(ok);
        QCOMPARE(edited.plan.crc, CrcOf(data));
        // Reuse must not wear off over the rounds: even with the extra edit in the middle, less
        // than half the data may be packed again.
        QVERIFY2(edited.plan.packedAgain < data.size() / 2,
                 qPrintable(QStringLiteral("round %1").arg(round)));
        // The output becomes the next round's input, so an error in one round would be carried
        // into the later ones.
        packed = edited.packed;
    }
}

void TestDeflateEdit::rangesInflateFromTheNearestCheckpoint() {
    const QByteArray data = SheetLike(6000, 9);
    for (const Making making : {Making::Default, Making::Flushes}) {
        const QByteArray packed = Deflate(data, making);
        DeflateIndexer indexer([](const char*, qint64) { return true; }, 40000);
        QVERIFY(indexer.feed(packed.constData(), packed.size()));
        QVERIFY(indexer.finished());
        QVERIFY2(indexer.index().checkpoints.size() > 10, "the test needs checkpoints to start from");
        QRandomGenerator random(23);
        for (int i = 0; i < 40; ++i) {
            // from is always inside the data. The first range runs to the very end; the others
            // cover up to 199,999 bytes, are cut at the end and may be empty.
            const qint64 from = random.bounded(static_cast<int>(data.size()));
            const qint64 to =
                i == 0 ? data.size() : std::min<qint64>(data.size(), from + random.bounded(200000));
            QByteArray range;
            QVERIFY(
                InflateRange(indexer.index(), ReaderOf(packed), from, to, [&](const char* bytes, qint64 n) {
                    range.append(bytes, n);
                    return true;
                }));
            QVERIFY2(range == data.mid(from, to - from),
                     qPrintable(QStringLiteral("[%1, %2)").arg(from).arg(to)));
        }
        const auto none = [](const char*, qint64) { return true; };
        // An end past the data and an end before the start are both refused.
        QVERIFY(!InflateRange(indexer.index(), ReaderOf(packed), 10, data.size() + 1, none));
        QVERIFY(!InflateRange(indexer.index(), ReaderOf(packed), 10, 5, none));
    }
}

void TestDeflateEdit::damagedStreamsAreRefused_data() {
    QTest::addColumn<QByteArray>("packed");
    const QByteArray good = Deflate(SheetLike(500, 1), Making::Default);
    QByteArray flipped = good;
    // XOR with a nonzero value changes the byte for certain, whatever it was.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x5a);
    QTest::newRow("cut short") << good.left(good.size() / 2);
    QTest::newRow("bytes after the end") << good + "junk";
    // The length is given because the bytes include zeros, at which a plain C string would stop.
    QTest::newRow("a reserved block type") << QByteArray("\x07\x00\x00", 3);
    QTest::newRow("garbage") << QByteArray("PK\x03\x04 no deflate here at all");
    QTest::newRow("a flipped byte") << flipped;
}

void TestDeflateEdit::damagedStreamsAreRefused() {
    QFETCH(QByteArray, packed);
    // The same rows and seed as the good stream of the table, so this is what an undamaged one
    // would inflate to.
    const QByteArray data = SheetLike(500, 1);
    QByteArray seen;
    DeflateIndexer indexer(
        [&](const char* bytes, qint64 size) {
            seen.append(bytes, size);
            return true;
        },
        1 << 20);
    // A stream counts as refused when feed fails or when it does not finish. Bytes after the end
    // may come behind the complete data, so that row depends on these two and not on the
    // comparison.
    const bool fed = indexer.feed(packed.constData(), packed.size());
    // A flipped byte may still inflate; then what it gives is not the data.
    QVERIFY(!fed || !indexer.finished() || seen != data);
}

void TestDeflateEdit::editsOutsideTheDataAreRefused() {
    const QByteArray data = SheetLike(50, 2);
    const QByteArray packed = Deflate(data, Making::Default);
    DeflateIndexer indexer([](const char*, qint64) { return true; }, 1 << 20);
    QVERIFY(indexer.feed(packed.constData(), packed.size()));
    QVERIFY(indexer.finished());
    DeflatePlan plan;
    QString why;
    const qint64 size = data.size();
    // In turn: a splice that runs three bytes past the end, a second one starting at 12 inside a
    // first that covers 10 to 14, an insertion one past the end, and a negative position. An
    // insertion exactly at the end is not among them.
    for (const std::vector<ByteSplice>& splices :
         {std::vector<ByteSplice>{{size - 2, 5, "x"}}, std::vector<ByteSplice>{{10, 5, "a"}, {12, 1, "b"}},
          std::vector<ByteSplice>{{size + 1, 0, "x"}}, std::vector<ByteSplice>{{-1, 0, "x"}}}) {
        QVERIFY(!PlanDeflateEdit(indexer.index(), splices, ReaderOf(packed), 6, &plan, &why));
        QVERIFY(!why.isEmpty());
        // A refused edit leaves no pieces behind, so a caller cannot write a half-made plan by
        // mistake.
        QVERIFY(plan.pieces.empty());
    }
}

// These tests use no widgets, so they need no display.
QTEST_GUILESS_MAIN(TestDeflateEdit)
#include "test_deflateedit.moc"
