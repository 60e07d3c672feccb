/*
 * Changes parts of a raw deflate stream without packing all of it again. DeflateIndexer inflates
 * the stream once and notes at which bit each block starts, its checksum, and now and then a
 * checkpoint from which inflating can start again. PlanDeflateEdit takes that index and a sorted
 * list of changes and lays out the new stream as pieces: runs of old blocks to copy bit by bit,
 * and newly packed data. DeflatePlanWriter then delivers the pieces as bytes, reading the copied
 * runs from the old stream. The old stream must therefore still be the one that was indexed, since
 * all places in it are bit positions.
 */
#include "workbook/deflateedit.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace quillet {

namespace {

// How far back a deflate block may refer.
constexpr qint64 Window = 32768;
// Size in bytes of the working buffers, and the most that fill stages of a copied run at a time.
constexpr qint64 Chunk = 1 << 16;

// zlib counts in uInt, so long data goes in steps of at most 1 << 30 bytes. A size of 0 never
// reaches crc32, which would answer a null pointer with the initial value: Packer::add(nullptr, 0,
// ...) depends on this to keep its checksum.
quint32 Crc(quint32 crc, const char* data, qint64 size) {
    while (size > 0) {
        const auto n = static_cast<uInt>(std::min<qint64>(size, 1 << 30));
        crc = static_cast<quint32>(crc32(crc, reinterpret_cast<const Bytef*>(data), n));
        data += n;
        size -= n;
    }
    return crc;
}

// Gives the checksum of two runs of data joined together from their own checksums. Only the length
// of the second is needed, and a first checksum of 0 stands for no data yet, so totals can start
// from 0.
quint32 CrcCombine(quint32 first, quint32 second, qint64 secondSize) {
    return static_cast<quint32>(crc32_combine(first, second, static_cast<z_off_t>(secondSize)));
}

} // namespace

// ---------------------------------------------------------------------------
// Indexing while inflating

struct DeflateIndexer::State {
    Sink sink;
    qint64 spacing;
    z_stream z{};
    bool ready = false;
    bool failed = false;
    bool halted = false;
    bool done = false;
    DeflateIndex index;
    // Covers the inflated bytes since the current block's start; closeBlock hands it over and sets
    // it back to 0.
    quint32 blockCrc = 0;
    // The place in the inflated data where the last checkpoint was made, from which the spacing is
    // measured.
    qint64 lastCheckpoint = 0;
    // The last compressed byte inflate took, for the header of a block that
    // starts within it.
    unsigned char lastByte = 0;
    // A block whose header's first bits are known, waiting for the next byte.
    bool headerPending = false;
    unsigned pendingBits = 0;
    unsigned pendingValue = 0;
    std::vector<char> out = std::vector<char>(Chunk);

    // A block's first three header bits: BFINAL, then the two of BTYPE.
    void setHeader(unsigned header) {
        const bool last = (header & 1) != 0;
        const bool stored = ((header >> 1) & 3) == 0;
        // A last block would end the new stream where it is copied to. A stored block pads its
        // header to a byte boundary, so it breaks when it is moved to another bit offset. A header
        // value of 4 is neither: BFINAL 0 and BTYPE 2. Bits above the third are ignored, so
        // callers may pass whole bytes.
        index.blocks.back().reusable = !last && !stored;
    }

    // The header starts `bits` bits before the next byte; those bits are the
    // high ones of the last byte taken.
    void startHeader(unsigned bits, const unsigned char* next, qint64 available) {
        // With 2 bits left and a last byte of 0x80, low is 0x80 >> 6 = 2. If the next byte's
        // lowest bit is 0, the header is 2, which means BFINAL 0 and BTYPE 1.
        const unsigned low = bits > 0 ? static_cast<unsigned>(lastByte) >> (8 - bits) : 0;
        if (bits >= 3) {
            setHeader(low);
        } else if (available > 0) {
            setHeader(low | (static_cast<unsigned>(*next) << bits));
        } else {
            // The input ended in the middle of the header, so feed completes it with the first
            // byte of its next call.
            headerPending = true;
            pendingBits = bits;
            pendingValue = low;
        }
    }

    // The block ends at `end` of the inflated data; the stream's checksum
    // is made of its blocks' own.
    void closeBlock(qint64 end) {
        // Works on the newest block, so it must run before the next one is added to the index.
        DeflateBlock& block = index.blocks.back();
        block.crc = blockCrc;
        index.crc = CrcCombine(index.crc, blockCrc, end - block.out);
        blockCrc = 0;
    }
};

DeflateIndexer::DeflateIndexer(Sink sink, qint64 checkpointSpacing) : state(std::make_unique<State>()) {
    state->sink = std::move(sink);
    // A checkpoint holds up to 32768 bytes of window, so a spacing of at least that keeps the
    // windows from outgrowing the inflated data.
    state->spacing = std::max<qint64>(checkpointSpacing, Window);
    // Negative window bits tell zlib that the stream is raw deflate, with no zlib or gzip header
    // around it.
    state->ready = inflateInit2(&state->z, -MAX_WBITS) == Z_OK;
    state->failed = !state->ready;
    // The first block and a checkpoint without a window are there before any byte arrives, so
    // closeBlock has a block to close and CheckpointBefore has one to fall back on.
    state->index.blocks.push_back({});
    state->index.checkpoints.push_back({});
}

DeflateIndexer::~DeflateIndexer() {
    if (state->ready) {
        inflateEnd(&state->z);
    }
}

bool DeflateIndexer::finished() const {
    // Both are needed: bytes that follow the stream's end set failed after done was already true.
    return state->done && !state->failed;
}

bool DeflateIndexer::stopped() const {
    return state->halted;
}

const DeflateIndex& DeflateIndexer::index() const {
    return state->index;
}

// Takes the compressed stream in pieces of any size. False means the stream failed or the sink
// asked to stop, and every later call then gives false too. An empty piece changes nothing.
bool DeflateIndexer::feed(const char* data, qint64 size) {
    State& s = *state;
    if (s.failed || s.halted) {
        return false;
    }
    if (size <= 0) {
        return true;
    }
    if (s.done) {
        s.failed = true; // bytes after the stream's end
        return false;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    // No byte has been taken yet, so the low three bits of this first byte are the first block's
    // header.
    if (s.z.total_in == 0 && s.index.blocks.size() == 1) {
        s.setHeader(bytes[0]);
    } else if (s.headerPending) {
        s.headerPending = false;
        s.setHeader(s.pendingValue | (static_cast<unsigned>(bytes[0]) << s.pendingBits));
    }
    qint64 left = size;
    while (left > 0) {
        const auto n = static_cast<uInt>(std::min<qint64>(left, 1 << 30));
        s.z.next_in = const_cast<Bytef*>(bytes + (size - left));
        s.z.avail_in = n;
        for (;;) {
            s.z.next_out = reinterpret_cast<Bytef*>(s.out.data());
            s.z.avail_out = static_cast<uInt>(s.out.size());
            const Bytef* before = s.z.next_in;
            // Z_BLOCK makes inflate return at each block's end, where data_type tells how many
            // bits of the last byte are unused. Without it the block boundaries would pass unseen.
            const int ret = inflate(&s.z, Z_BLOCK);
            // When a call takes no input, the byte remembered from before stays the last one
            // taken, even across two calls of feed.
            if (s.z.next_in > before) {
                s.lastByte = s.z.next_in[-1];
            }
            const auto produced = static_cast<qint64>(s.out.size() - s.z.avail_out);
            if (produced > 0) {
                // Output that came with this call still belongs to the block that may just have
                // ended, so it must be counted before closeBlock runs below.
                s.blockCrc = Crc(s.blockCrc, s.out.data(), produced);
                if (!s.sink(s.out.data(), produced)) {
                    s.halted = true;
                    return false;
                }
            }
            if (ret == Z_STREAM_END) {
                s.closeBlock(static_cast<qint64>(s.z.total_out));
                s.index.blocks.back().reusable = false;
                s.index.size = static_cast<qint64>(s.z.total_out);
                s.index.compressedSize = static_cast<qint64>(s.z.total_in);
                s.done = true;
                if (s.z.avail_in > 0 || left > static_cast<qint64>(n)) {
                    s.failed = true; // bytes after the stream's end
                    return false;
                }
                return true;
            }
            // zlib reports that it could make no progress. With all input used this is no damage.
            if (ret == Z_BUF_ERROR && s.z.avail_in == 0) {
                break; // the next bytes are needed
            }
            if (ret != Z_OK) {
                s.failed = true;
                return false;
            }
            // Bit 128 says that a block has just ended and bit 64 that it was the last. Closing it
            // is left to the Z_STREAM_END branch, so that it happens once.
            if ((s.z.data_type & 128) && (s.z.data_type & 64)) {
                continue; // the last block ended: the next call meets the stream's end
            }
            if (s.z.data_type & 128) {
                // A block ended and the next one's header comes next.
                s.closeBlock(static_cast<qint64>(s.z.total_out));
                const auto bits = static_cast<unsigned>(s.z.data_type & 7);
                DeflateBlock block;
                // Unused bits of the last byte taken already belong to the new block. With 100
                // bytes taken and 3 bits unused, it starts at bit 797, which is bit 5 of byte 99.
                block.bit = static_cast<qint64>(s.z.total_in) * 8 - bits;
                block.out = static_cast<qint64>(s.z.total_out);
                s.index.blocks.push_back(block);
                s.startHeader(bits, s.z.next_in, s.z.avail_in);
                // Checkpoints are made only at block starts, because Restart takes its bit
                // position from the block.
                if (block.out - s.lastCheckpoint >= s.spacing) {
                    DeflateCheckpoint checkpoint;
                    checkpoint.block = s.index.blocks.size() - 1;
                    checkpoint.window.resize(Window);
                    uInt length = 0;
                    if (inflateGetDictionary(&s.z, reinterpret_cast<Bytef*>(checkpoint.window.data()),
                                             &length) == Z_OK) {
                        // Early in the stream there can be less than a full window. If zlib gives
                        // none, lastCheckpoint stays, so the next block tries again.
                        checkpoint.window.resize(static_cast<qsizetype>(length));
                        s.index.checkpoints.push_back(std::move(checkpoint));
                        s.lastCheckpoint = block.out;
                    }
                }
            }
            // Room left in the output means that inflate held nothing back. With a full buffer it
            // may have more to give, so it is called again even without input.
            if (s.z.avail_in == 0 && s.z.avail_out != 0) {
                break;
            }
        }
        left -= n;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Planning an edited stream

namespace {

// Inflates the old stream from a block boundary on.
class Restart {
public:
    // Keeps a reference to the reader, which must therefore outlive this object.
    Restart(const DeflateIndex& index, const DeflateCheckpoint& checkpoint, const StreamReader& old)
        : old(old) {
        ready = inflateInit2(&z, -MAX_WBITS) == Z_OK;
        const DeflateBlock& block = index.blocks[checkpoint.block];
        position = block.out;
        at = block.bit / 8;
        const int bits = static_cast<int>(block.bit % 8);
        if (ready && bits != 0) {
            char first = 0;
            if (old(at, &first, 1) != 1) {
                ready = false;
                return;
            }
            ++at;
            // inflate takes whole bytes, so the rest of a shared first byte is handed over
            // separately. For bit 797, byte 99 is shifted right by 5 and its upper 3 bits are
            // primed; normal reading goes on at byte 100.
            const int value = static_cast<unsigned char>(first) >> bits;
            ready = inflatePrime(&z, 8 - bits, value) == Z_OK;
        }
        if (ready && !checkpoint.window.isEmpty()) {
            // The first block after the checkpoint may refer back to data before it, which this
            // inflater has never seen.
            ready = inflateSetDictionary(&z, reinterpret_cast<const Bytef*>(checkpoint.window.constData()),
                                         static_cast<uInt>(checkpoint.window.size())) == Z_OK;
        }
    }
    ~Restart() { inflateEnd(&z); }
    Restart(const Restart&) = delete;
    Restart& operator=(const Restart&) = delete;

    bool ok() const { return ready; }
    qint64 inflated() const { return position; }

    // Up to `size` inflated bytes into data, stopping at `limit`. The count,
    // 0 at the stream's end, < 0 on a failure.
    qint64 read(char* data, qint64 size, qint64 limit) {
        // Stopping at the limit lets the caller halt exactly where a change or a piece begins,
        // although inflate knows no such place.
        const qint64 want = std::min(size, limit - position);
        if (want <= 0 || ended) {
            return 0;
        }
        z.next_out = reinterpret_cast<Bytef*>(data);
        z.avail_out = static_cast<uInt>(want);
        while (z.avail_out > 0 && !ended) {
            if (z.avail_in == 0 && !exhausted) {
                const qint64 n = old(at, input.data(), static_cast<qint64>(input.size()));
                if (n < 0) {
                    return -1;
                }
                // After the reader's end inflate is still called once more, as it may hold output
                // back. Only when it then makes no progress is the stream cut short.
                exhausted = n == 0;
                at += n;
                z.next_in = reinterpret_cast<Bytef*>(input.data());
                z.avail_in = static_cast<uInt>(n);
            }
            const int ret = inflate(&z, Z_NO_FLUSH);
            if (ret == Z_STREAM_END) {
                ended = true;
            } else if (ret != Z_OK && !(ret == Z_BUF_ERROR && !exhausted)) {
                return -1; // damaged, or the stream ends before its last block
            }
        }
        const qint64 got = want - z.avail_out;
        position += got;
        return got;
    }

    // The window before the current position.
    QByteArray window() {
        QByteArray w(static_cast<qsizetype>(Window), Qt::Uninitialized);
        uInt length = 0;
        if (inflateGetDictionary(&z, reinterpret_cast<Bytef*>(w.data()), &length) != Z_OK) {
            return {};
        }
        w.resize(static_cast<qsizetype>(length));
        return w;
    }

private:
    const StreamReader& old;
    z_stream z{};
    bool ready = false;
    bool ended = false;
    bool exhausted = false; // every compressed byte was read
    qint64 position = 0;    // in the inflated data
    qint64 at = 0;          // the next compressed byte to read
    std::vector<char> input = std::vector<char>(Chunk);
};

// Deflates a piece of the new stream.
class Packer {
public:
    // The dictionary is the data just before the piece, so that the new blocks can refer back to
    // it as the old ones did. It must match what the new stream holds there.
    Packer(int level, const QByteArray& dictionary) {
        ready = deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        if (ready && !dictionary.isEmpty()) {
            ready = deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.constData()),
                                         static_cast<uInt>(dictionary.size())) == Z_OK;
        }
    }
    ~Packer() { deflateEnd(&z); }
    Packer(const Packer&) = delete;
    Packer& operator=(const Packer&) = delete;

    bool ok() const { return ready; }

    // Packs the data onto the end of packed, and counts it in crc and inflated as part of the new
    // contents. The loop gives deflate more room until it is through.
    bool add(const char* data, qint64 size, int flush = Z_NO_FLUSH) {
        crc = Crc(crc, data, size);
        inflated += size;
        z.next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>(data));
        z.avail_in = static_cast<uInt>(size);
        for (;;) {
            const qsizetype had = packed.size();
            const qsizetype room = std::max<qsizetype>(Chunk, static_cast<qsizetype>(size) / 4);
            packed.resize(had + room);
            z.next_out = reinterpret_cast<Bytef*>(packed.data() + had);
            z.avail_out = static_cast<uInt>(room);
            const int ret = deflate(&z, flush);
            // Cuts the array back to what deflate wrote, so the next round appends right behind
            // it.
            packed.resize(had + room - static_cast<qsizetype>(z.avail_out));
            if (ret == Z_STREAM_ERROR) {
                return false;
            }
            // Finishing is complete only at Z_STREAM_END. Otherwise all input must be taken and
            // some room left over, since a full buffer may mean that output is still waiting.
            if (flush == Z_FINISH ? ret == Z_STREAM_END : (z.avail_in == 0 && z.avail_out != 0)) {
                return true;
            }
        }
    }

    QByteArray packed;
    quint32 crc = 0;
    qint64 inflated = 0;

private:
    z_stream z{};
    bool ready = false;
};

// The checkpoint nearest before the inflated offset `at`.
const DeflateCheckpoint& CheckpointBefore(const DeflateIndex& index, qint64 at) {
    // Checkpoints stand in stream order, so the last one that starts at or before the offset wins.
    const DeflateCheckpoint* checkpoint = &index.checkpoints.front();
    for (const DeflateCheckpoint& c : index.checkpoints) {
        if (index.blocks[c.block].out <= at) {
            checkpoint = &c;
        }
    }
    return *checkpoint;
}

// The bytes of a copy of old bits [from, to) with the empty stored block
// that closes it.
qint64 CopySize(qint64 fromBit, qint64 toBit) {
    // The three header bits use the copy's spare bits where they fit, then LEN and NLEN take 4
    // bytes. For 21 bits that is 3 + 4 = 7 bytes; for 22 bits the header needs a byte more, giving
    // 8.
    return (toBit - fromBit + 3 + 7) / 8 + 4;
}

} // namespace

// Changes must be sorted by place and must not overlap, though one may begin where the last ended.
// On failure the plan is emptied and why holds the reason.
bool PlanDeflateEdit(const DeflateIndex& index, const std::vector<ByteSplice>& splices,
                     const StreamReader& old, int level, DeflatePlan* plan, QString* why) {
    *plan = DeflatePlan();
    const auto fail = [&](const QString& reason) {
        *why = reason;
        *plan = DeflatePlan();
        return false;
    };
    if (index.blocks.empty() || index.checkpoints.empty()) {
        return fail(QStringLiteral("the stream was not indexed"));
    }
    qint64 previousEnd = 0;
    for (const ByteSplice& s : splices) {
        if (s.at < previousEnd || s.length < 0 || s.at + s.length > index.size) {
            return fail(QStringLiteral("the changes overlap or lie outside the data"));
        }
        previousEnd = s.at + s.length;
    }
    const std::size_t count = index.blocks.size();
    const auto blockEnd = [&](std::size_t i) { return i + 1 < count ? index.blocks[i + 1].out : index.size; };
    // A block is reused when no change reaches it or the window before it.
    std::vector<bool> reuse(count, false);
    for (std::size_t i = 0; i < count; ++i) {
        // The last block is always packed again, even without any change, so the final piece can
        // end the new stream itself.
        if (!index.blocks[i].reusable || i + 1 == count) {
            continue;
        }
        // A block may copy from the 32768 bytes before it, so a change there would alter what it
        // inflates to. For a block from 100000 to 130000, from is 67232: a change ending at 67232
        // does no harm, one ending at 67233 rules the block out.
        const qint64 from = index.blocks[i].out - Window;
        const qint64 to = blockEnd(i);
        // The first change that ends after `from` (the ends rise with the places).
        const auto first =
            std::upper_bound(splices.begin(), splices.end(), from,
                             [](qint64 x, const ByteSplice& s) { return x < s.at + s.length; });
        // An insertion exactly at the block's end does not touch it; it goes in front of what
        // follows.
        reuse[i] = first == splices.end() || first->at >= to;
    }

    auto nextSplice = splices.begin();
    std::vector<char> buffer(Chunk);
    std::size_t i = 0;
    while (i < count) {
        const std::size_t first = i;
        if (reuse[i]) {
            DeflatePiece piece;
            piece.copy = true;
            quint32 crc = 0;
            qint64 inflated = 0;
            while (i < count && reuse[i]) {
                const qint64 size = blockEnd(i) - index.blocks[i].out;
                // The checksums noted while indexing are joined, so copied blocks need not be
                // inflated here.
                crc = CrcCombine(crc, index.blocks[i].crc, size);
                inflated += size;
                ++i;
            }
            piece.fromBit = index.blocks[first].bit;
            piece.toBit = index.blocks[i].bit; // i < count: the last block is never reused
            piece.size = CopySize(piece.fromBit, piece.toBit);
            plan->crc = CrcCombine(plan->crc, crc, inflated);
            plan->size += inflated;
            plan->compressedSize += piece.size;
            plan->pieces.push_back(std::move(piece));
            continue;
        }
        while (i < count && !reuse[i]) {
            // Neighbouring blocks that cannot be reused form one piece, which saves restarting the
            // inflater and the packer for each.
            ++i;
        }
        const qint64 a = index.blocks[first].out;
        const bool last = i == count;
        const qint64 b = last ? index.size : index.blocks[i].out;
        // Inflate from the nearest checkpoint before the piece.
        Restart restart(index, CheckpointBefore(index, a), old);
        if (!restart.ok()) {
            return fail(QStringLiteral("the stored data cannot be read again"));
        }
        // Data between the checkpoint and the piece is inflated and thrown away; this also fills
        // the window needed next.
        while (restart.inflated() < a) {
            const qint64 n = restart.read(buffer.data(), static_cast<qint64>(buffer.size()), a);
            if (n <= 0) {
                return fail(QStringLiteral("the stored data cannot be read again"));
            }
        }
        // The old window is right for the new stream too: the piece follows a reused block, and no
        // change reaches that block or the 32768 bytes before it.
        Packer packer(level, a > 0 ? restart.window() : QByteArray());
        if (!packer.ok()) {
            return fail(QStringLiteral("the data cannot be packed"));
        }
        // Runs on past the last old byte while a change is still due at b, as with text added at
        // the very end. For b = 100 and a change at 40 replacing 10 bytes with 3, it packs 40, 3
        // and 50 bytes, 93 in all.
        while (restart.inflated() < b || (nextSplice != splices.end() && nextSplice->at <= b)) {
            if (nextSplice != splices.end() && nextSplice->at == restart.inflated() &&
                (nextSplice->at < b || last)) {
                // The change in place of the old bytes it replaces.
                if (!packer.add(nextSplice->text.constData(), nextSplice->text.size())) {
                    return fail(QStringLiteral("the data cannot be packed"));
                }
                // Replaced bytes are inflated and dropped, since a deflate stream cannot be
                // skipped through.
                for (qint64 left = nextSplice->length; left > 0;) {
                    const qint64 n = restart.read(buffer.data(), std::min<qint64>(left, Chunk), b);
                    if (n <= 0) {
                        return fail(QStringLiteral("the stored data cannot be read again"));
                    }
                    left -= n;
                }
                ++nextSplice;
                continue;
            }
            // A change that sits exactly on b, when more blocks follow, is left for a later piece.
            if (restart.inflated() >= b) {
                break;
            }
            qint64 limit = b;
            if (nextSplice != splices.end() && nextSplice->at < b) {
                limit = nextSplice->at;
            }
            const qint64 n = restart.read(buffer.data(), static_cast<qint64>(buffer.size()), limit);
            if (n <= 0) {
                return fail(QStringLiteral("the stored data cannot be read again"));
            }
            if (!packer.add(buffer.data(), n)) {
                return fail(QStringLiteral("the data cannot be packed"));
            }
        }
        // Z_SYNC_FLUSH closes the piece with an empty stored block and so on a byte boundary,
        // where the next copy can start. Z_FINISH marks the end of the whole stream instead.
        if (!packer.add(nullptr, 0, last ? Z_FINISH : Z_SYNC_FLUSH)) {
            return fail(QStringLiteral("the data cannot be packed"));
        }
        DeflatePiece piece;
        piece.bytes = std::move(packer.packed);
        piece.size = piece.bytes.size();
        // Pieces are joined in stream order, because combining checksums depends on which data
        // comes first.
        plan->crc = CrcCombine(plan->crc, packer.crc, packer.inflated);
        plan->size += packer.inflated;
        plan->packedAgain += packer.inflated;
        plan->compressedSize += piece.size;
        plan->pieces.push_back(std::move(piece));
    }
    if (nextSplice != splices.end()) {
        return fail(QStringLiteral("a change lies outside the data"));
    }
    return true;
}

// Gives the sink the inflated bytes from `from` up to `to`. A sink that returns false ends the
// reading early, and the result is still true; false means bad bounds or unreadable data.
bool InflateRange(const DeflateIndex& index, const StreamReader& old, qint64 from, qint64 to,
                  const std::function<bool(const char* data, qint64 size)>& sink) {
    if (index.blocks.empty() || index.checkpoints.empty() || from < 0 || to > index.size || from > to) {
        return false;
    }
    Restart restart(index, CheckpointBefore(index, from), old);
    if (!restart.ok()) {
        return false;
    }
    std::vector<char> buffer(Chunk);
    while (restart.inflated() < to) {
        const bool wanted = restart.inflated() >= from;
        // Reading first stops exactly at from, so no buffer mixes bytes before the range with
        // bytes in it.
        const qint64 n = restart.read(buffer.data(), static_cast<qint64>(buffer.size()), wanted ? to : from);
        if (n <= 0) {
            return false;
        }
        if (wanted && !sink(buffer.data(), n)) {
            return true;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Writing the planned stream

DeflatePlanWriter::DeflatePlanWriter(const DeflatePlan& plan, StreamReader old)
    : plan(plan), old(std::move(old)) {}

// Stages the next bytes of a copied run, moved so that its first bit becomes bit 0 of a byte. Bits
// 797 to 818 make 21 bits: 3 output bytes, built from the 4 old bytes 99 to 102.
bool DeflatePlanWriter::fill() {
    const DeflatePiece& p = plan.pieces[piece];
    const qint64 bits = p.toBit - p.fromBit;
    const qint64 dataBytes = (bits + 7) / 8;
    const int shift = static_cast<int>(p.fromBit % 8);
    const qint64 firstByte = p.fromBit / 8;
    const qint64 lastByte = (p.toBit - 1) / 8; // the last old byte holding a copied bit
    staged.clear();
    stagedAt = 0;
    if (inPiece >= dataBytes) {
        // The empty stored block: its three header bits (zero) and padding,
        // then LEN 0 and NLEN 0xffff.
        QByteArray tail(static_cast<qsizetype>(p.size - dataBytes), '\0');
        // The tail is 4 bytes when the header's bits fit into the last data byte, else 5.
        tail[tail.size() - 2] = '\xff';
        tail[tail.size() - 1] = '\xff';
        staged = tail.mid(static_cast<qsizetype>(inPiece - dataBytes));
        return true;
    }
    // A negative value marks the start of a run. From then on oldBytes begins with the old byte
    // numbered firstByte + inPiece.
    if (oldByte < 0) {
        oldByte = firstByte;
        oldBytes.clear();
    }
    // Old bytes for the next output bytes, and one more for the shift.
    const qint64 want = std::min<qint64>(Chunk, dataBytes - inPiece);
    const qint64 needed = std::min<qint64>(want + 1, lastByte + 1 - (firstByte + inPiece));
    while (oldBytes.size() < needed) {
        // Never past the run's last byte: the next piece reads on from there.
        const qint64 room =
            std::min<qint64>(std::max<qint64>(needed - oldBytes.size(), Chunk), lastByte + 1 - oldByte);
        if (room <= 0) {
            return false;
        }
        const qsizetype had = oldBytes.size();
        oldBytes.resize(had + static_cast<qsizetype>(room));
        const qint64 n = old(oldByte, oldBytes.data() + had, room);
        // The reader may give less than was asked for, and the loop goes on; nothing at all means
        // that the old stream is shorter than its index says.
        if (n <= 0) {
            return false;
        }
        oldBytes.resize(had + static_cast<qsizetype>(n));
        oldByte += n;
    }
    staged.resize(static_cast<qsizetype>(want));
    const auto* in = reinterpret_cast<const unsigned char*>(oldBytes.constData());
    const qint64 available = oldBytes.size();
    for (qint64 k = 0; k < want; ++k) {
        const unsigned low = in[k];
        const unsigned high = k + 1 < available ? in[k + 1] : 0;
        // With a shift of 5, old bytes 0xA0 and 0x03 give 0x05 | 0x18 = 0x1D.
        staged[static_cast<qsizetype>(k)] =
            static_cast<char>(shift == 0 ? low : ((low >> shift) | (high << (8 - shift))) & 0xff);
    }
    // Bits above the run's end come from the next old block. They must be zero, because the
    // closing block's header starts there: with 5 bits used the mask is 0x1F.
    if (inPiece + want == dataBytes && bits % 8 != 0) {
        const unsigned mask = (1u << (bits % 8)) - 1;
        staged[static_cast<qsizetype>(want - 1)] =
            static_cast<char>(static_cast<unsigned char>(staged[static_cast<qsizetype>(want - 1)]) & mask);
    }
    // The extra byte read for the shift stays, as it is the first one the next call needs.
    oldBytes.remove(0, static_cast<qsizetype>(want));
    return true;
}

// Fills data across piece borders and gives fewer bytes than asked only at the plan's end, where
// it gives 0. After a failure it keeps returning -1, and bytes already put into data by that call
// do not count.
qint64 DeflatePlanWriter::read(char* data, qint64 size) {
    if (failed) {
        return -1;
    }
    qint64 given = 0;
    while (given < size && piece < plan.pieces.size()) {
        const DeflatePiece& p = plan.pieces[piece];
        if (inPiece >= p.size) {
            ++piece;
            inPiece = 0;
            // Makes fill start afresh if the next piece is a copy.
            oldByte = -1;
            staged.clear();
            stagedAt = 0;
            continue;
        }
        if (!p.copy) {
            const qint64 n = std::min(size - given, p.size - inPiece);
            std::memcpy(data + given, p.bytes.constData() + inPiece, static_cast<std::size_t>(n));
            given += n;
            inPiece += n;
            continue;
        }
        if (stagedAt >= staged.size() && !fill()) {
            failed = true;
            return -1;
        }
        const qint64 n = std::min<qint64>(size - given, staged.size() - stagedAt);
        std::memcpy(data + given, staged.constData() + stagedAt, static_cast<std::size_t>(n));
        stagedAt += static_cast<qsizetype>(n);
        given += n;
        // Must move together with stagedAt, because fill works out its place in the old stream
        // from it.
        inPiece += n;
    }
    return given;
}

} // namespace quillet
