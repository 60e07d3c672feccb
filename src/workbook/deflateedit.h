// Editing a deflate stream without packing it all again.
//
// A large worksheet changes in a few places when a row is added: its
// dimension near the start, the new row near the end. Inflating it to find
// its rows is cheap, but deflating it all again is not. So the stream is
// indexed while it is inflated (where each block starts, in bits and in the
// inflated data, and the CRC-32 of what each block gives), and an edited copy
// reuses the compressed blocks that the edits leave alone, as they are: only
// the blocks around the edits are packed again.
//
// A block can be reused when neither it nor the 32 KiB before it (as far back
// as a deflate block may refer) are touched by an edit, when it is not the
// stream's last block, and when it is not a stored block (whose padding
// depends on where it starts within a byte). A run of reused blocks is copied
// bit for bit to the start of a byte and closed with an empty stored block,
// which brings the stream back to a byte boundary; the parts packed again end
// with a sync flush, which does the same. Every piece of the new stream
// therefore starts at a byte boundary.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace quillet {

// A change of a byte sequence: text put in place of `length` bytes at `at`.
struct ByteSplice {
    qint64 at = 0;
    qint64 length = 0;
    QByteArray text;
};

// Where a block of a raw deflate stream starts, and what it inflates to.
struct DeflateBlock {
    qint64 bit = 0;        // of its header, from the stream's start
    qint64 out = 0;        // offset of its first inflated byte
    quint32 crc = 0;       // CRC-32 of its inflated bytes
    bool reusable = false; // neither stored nor the last block
};

// A block boundary where inflating can begin again: the window a deflate
// block may refer back into is kept with it.
struct DeflateCheckpoint {
    std::size_t block = 0;
    QByteArray window; // the up to 32 KiB inflated before the block
};

struct DeflateIndex {
    std::vector<DeflateBlock> blocks;
    std::vector<DeflateCheckpoint> checkpoints; // the first is the stream's start
    qint64 size = 0;                            // inflated bytes
    qint64 compressedSize = 0;                  // bytes the stream takes
    quint32 crc = 0;                            // of the inflated bytes
};

// Inflates a raw deflate stream fed in pieces, hands the inflated bytes to a
// sink and indexes the stream on the way. Checkpoints are kept about every
// `checkpointSpacing` inflated bytes.
class DeflateIndexer {
public:
    using Sink = std::function<bool(const char* data, qint64 size)>;
    DeflateIndexer(Sink sink, qint64 checkpointSpacing);
    ~DeflateIndexer();
    DeflateIndexer(const DeflateIndexer&) = delete;
    DeflateIndexer& operator=(const DeflateIndexer&) = delete;

    // The next compressed bytes. False when the stream is damaged, when bytes
    // follow its end, or when the sink returned false (stopped() tells).
    bool feed(const char* data, qint64 size);
    // True when the whole stream was read: its last block ended.
    bool finished() const;
    bool stopped() const;
    const DeflateIndex& index() const;

private:
    struct State;
    std::unique_ptr<State> state;
};

// Reads a stream's compressed bytes: up to `size` bytes from byte `at` on.
// Returns the bytes read (0 at the end), < 0 on a failure. Reads mostly come
// in order, from where the last one ended.
using StreamReader = std::function<qint64(qint64 at, char* data, qint64 size)>;

// Hands the indexed stream's inflated bytes [from, to) to the sink, inflating
// from the nearest checkpoint before them rather than from the start. False
// when the stream cannot be read so (or the range lies outside it).
bool InflateRange(const DeflateIndex& index, const StreamReader& old, qint64 from, qint64 to,
                  const std::function<bool(const char* data, qint64 size)>& sink);

// One piece of an edited stream: new compressed bytes, or old blocks copied.
struct DeflatePiece {
    bool copy = false;
    QByteArray bytes;              // the new bytes (a piece that is not a copy)
    qint64 fromBit = 0, toBit = 0; // a copy: the old stream's bits [fromBit, toBit)
    qint64 size = 0;               // the piece's bytes in the new stream
};

struct DeflatePlan {
    std::vector<DeflatePiece> pieces;
    qint64 size = 0;           // inflated bytes of the new stream
    qint64 compressedSize = 0; // bytes of the new stream
    quint32 crc = 0;           // of the new stream's inflated bytes
    qint64 packedAgain = 0;    // inflated bytes that were deflated anew
};

// zlib's usual level, for the parts packed again.
constexpr int DeflateLevel = 6;

// Plans the stream that inflates to the indexed stream's data with the
// splices made (sorted by place, not overlapping, inside the data). The old
// stream is read through `old` where parts of it have to be packed again.
// False, with the reason, when the old stream cannot be read as indexed.
bool PlanDeflateEdit(const DeflateIndex& index, const std::vector<ByteSplice>& splices,
                     const StreamReader& old, int level, DeflatePlan* plan, QString* why);

// Writes a planned stream's bytes in order, reading the copied blocks from
// the old stream as it goes.
class DeflatePlanWriter {
public:
    DeflatePlanWriter(const DeflatePlan& plan, StreamReader old);
    // The next bytes of the new stream: the count given (0 at the end), < 0
    // when the old stream could not be read.
    qint64 read(char* data, qint64 size);

private:
    bool fill(); // the next bytes of the current copy into `staged`
    const DeflatePlan& plan;
    StreamReader old;
    std::size_t piece = 0;
    qint64 inPiece = 0;  // bytes of the current piece already given
    qint64 oldByte = -1; // the next old byte a copy reads
    QByteArray staged;   // shifted bytes of a copy, not yet given
    qsizetype stagedAt = 0;
    QByteArray oldBytes; // old bytes read and not yet shifted
    bool failed = false;
};

} // namespace quillet
