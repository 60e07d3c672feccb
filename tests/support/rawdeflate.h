// Raw deflate streams (no zlib or gzip wrapper) made and read with zlib
// itself, for checks of code that edits such streams.
#pragma once

#include <QByteArray>

#include <zlib.h>

#include <algorithm>

namespace quillet::testing {

// Packs data at a level and strategy, flushing every `flushEvery` bytes with
// the flushes of every kind in turn (none, sync, full, block, partial).
inline QByteArray RawDeflate(const char* data, qsizetype size, int level, int strategy,
                             qsizetype flushEvery) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, strategy);
    QByteArray out;
    const int flushes[] = {Z_NO_FLUSH, Z_SYNC_FLUSH, Z_FULL_FLUSH, Z_BLOCK, Z_PARTIAL_FLUSH};
    int round = 0;
    for (qsizetype at = 0;;) {
        const qsizetype n = std::min(flushEvery, size - at);
        const bool last = at + n >= size;
        const int flush = last ? Z_FINISH : flushes[round++ % 5];
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data + at));
        z.avail_in = static_cast<uInt>(n);
        int ret;
        do {
            char buffer[16384];
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            ret = deflate(&z, flush);
            out.append(buffer, static_cast<qsizetype>(sizeof buffer - z.avail_out));
        } while (last ? ret != Z_STREAM_END : z.avail_out == 0);
        at += n;
        if (last) {
            break;
        }
    }
    deflateEnd(&z);
    return out;
}

// Inflates a raw stream whole (at most about `limit` bytes); *ok is false when
// it is no complete stream or bytes follow its end.
inline QByteArray RawInflate(const QByteArray& packed, bool* ok, qsizetype limit = qsizetype(1) << 30) {
    z_stream z{};
    inflateInit2(&z, -MAX_WBITS);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    z.avail_in = static_cast<uInt>(packed.size());
    QByteArray out;
    int ret;
    do {
        char buffer[65536];
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        ret = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - z.avail_out));
    } while (ret == Z_OK && out.size() <= limit);
    *ok = ret == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return out;
}

} // namespace quillet::testing
