/*
 * Helpers for tests that check workbooks with outside programs and with zip packages built on the
 * spot. One half finds soffice and a python3, runs them as child processes and answers an empty
 * string on failure; the other half reads and writes zip files through libzip. The zip writers
 * share one pattern: open the path, add a source for each part, then call zip_close, the step that
 * reads the sources and puts the file on disk. Whatever a source points at must therefore live
 * until zip_close, and a failure before it discards the archive unwritten.
 */
#include "spreadsheetapps.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace quillet::testing {

QString LibreOfficeProgram() {
    // findExecutable searches the PATH and answers an empty string when nothing is found, which is
    // the "not installed" answer callers test for.
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

QString PythonWithOpenpyxl() {
    // Debian's python3 first: python3-openpyxl is installed for it, while a
    // python3 earlier on the PATH may be another one.
    QStringList candidates{QStringLiteral("/usr/bin/python3"),
                           QStandardPaths::findExecutable(QStringLiteral("python3"))};
    // The first candidate that really imports openpyxl wins; a missing module makes python exit
    // with a nonzero code, and the loop moves on. Each try may take up to 60 seconds.
    for (const QString& python : candidates) {
        if (python.isEmpty() || !QFileInfo(python).isExecutable()) {
            continue;
        }
        QProcess p;
        p.start(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
        if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) {
            return python;
        }
    }
    return {};
}

QString ConvertWithLibreOffice(const QString& source, const QString& format, const QString& outFolder,
                               QString* error) {
    // A profile of its own, so that a desktop session's LibreOffice or a
    // parallel test does not get in the way.
    const QString profile =
        QUrl::fromLocalFile(QDir(outFolder).filePath(QStringLiteral("lo-profile"))).toString();
    QProcess p;
    // Both output channels go into one, so that readAll below can put whatever soffice printed
    // into the error text.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(LibreOfficeProgram(),
            {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
             QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), outFolder, source});
    if (!p.waitForFinished(180000)) {
        p.kill();
        *error = QStringLiteral("LibreOffice did not finish");
        return {};
    }
    // soffice picks the output name itself, so it is worked out again here: the source's name
    // without its last suffix, plus the part of format before the first colon. "a.b.xlsx" with
    // "csv" gives "a.b.csv".
    const QString converted = QDir(outFolder).filePath(
        QFileInfo(source).completeBaseName() + QLatin1Char('.') + format.section(QLatin1Char(':'), 0, 0));
    // Success is judged by the file alone, not by the exit code. A file of that name already in
    // outFolder would count as the result, so give each conversion a folder without one.
    if (!QFileInfo::exists(converted)) {
        *error = QStringLiteral("LibreOffice did not convert: ") + QString::fromLocal8Bit(p.readAll());
        return {};
    }
    return converted;
}

QString RunPython(const QString& script, const QString& path, QString* error) {
    QProcess p;
    // With -c the script text is argv[0]'s place holder and path becomes argv[1]. A script that
    // raises an exception exits with a nonzero code, and its traceback is then the error text.
    p.start(PythonWithOpenpyxl(), {QStringLiteral("-c"), script, path});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        *error = QString::fromLocal8Bit(p.readAllStandardError());
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

QMap<QString, QByteArray> ZipEntries(const QString& path) {
    QMap<QString, QByteArray> entries;
    int err = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    // An archive that cannot be opened answers the same empty map as one without entries; callers
    // that care must check for the names they expect.
    if (!archive) {
        return entries;
    }
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st) != 0) {
            continue;
        }
        QByteArray data(static_cast<qsizetype>(st.size), '\0');
        zip_file_t* f = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (f) {
            zip_fread(f, data.data(), st.size);
            zip_fclose(f);
        }
        // The map sorts by name, so the order inside the archive is lost, and of two entries with
        // one name the later replaces the earlier.
        entries.insert(QString::fromUtf8(st.name), data);
    }
    zip_discard(archive);
    return entries;
}

bool WriteZip(const QString& path, const QMap<QString, QByteArray>& entries) {
    int err = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!archive) {
        return false;
    }
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        // The last argument 0 leaves the bytes with the map: libzip only points at them until
        // zip_close has packed them, so entries must not change before then.
        zip_source_t* source = zip_source_buffer(archive, it.value().constData(),
                                                 static_cast<zip_uint64_t>(it.value().size()), 0);
        if (!source || zip_file_add(archive, it.key().toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

// A zip whose parts each unpack to partSize zero bytes, written without
// holding them in memory.
bool WriteZipOfZeros(const QString& path, int parts, unsigned long long partSize) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        return false;
    }
    // The state of one generated part. Each part gets its own on the heap, because libzip asks for
    // the bytes during zip_close, after the loop that added the parts; the FREE command deletes
    // it.
    struct Zeros {
        zip_uint64_t size;
        zip_uint64_t done = 0;
    };
    const auto callback = [](void* state, void* data, zip_uint64_t length,
                             zip_source_cmd_t cmd) -> zip_int64_t {
        auto* z = static_cast<Zeros*>(state);
        switch (cmd) {
        case ZIP_SOURCE_OPEN:
            z->done = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            // Gives no more than is left and answers 0 at the end, which tells libzip the part is
            // complete. With size 10000 and requests of 8192 the answers are 8192, 1808 and 0.
            const zip_uint64_t n = std::min(length, z->size - z->done);
            std::memset(data, 0, n);
            z->done += n;
            return static_cast<zip_int64_t>(n);
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->size = z->size;
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_FREE:
            delete z;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                  ZIP_SOURCE_STAT, ZIP_SOURCE_FREE, ZIP_SOURCE_ERROR, -1);
        default:
            return 0;
        }
    };
    for (int i = 0; i < parts; ++i) {
        zip_source_t* source = zip_source_function(archive, callback, new Zeros{partSize});
        const std::string name = "xl/media/part" + std::to_string(i) + ".bin";
        if (!source || zip_file_add(archive, name.c_str(), source, 0) < 0) {
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

bool WriteZipWithRepeatedPart(const QString& path, const QMap<QString, QByteArray>& entries,
                              const QString& name, const RepeatedPart& part) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        return false;
    }
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        zip_source_t* source = zip_source_buffer(archive, it.value().constData(),
                                                 static_cast<zip_uint64_t>(it.value().size()), 0);
        if (!source || zip_file_add(archive, it.key().toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // zip_file_add takes over a source only when it succeeds, so a refused one still
            // belongs to this function and is freed here.
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    struct Repeats {
        RepeatedPart part;
        unsigned long long at = 0; // bytes given so far
    };
    const auto callback = [](void* state, void* data, zip_uint64_t length,
                             zip_source_cmd_t cmd) -> zip_int64_t {
        auto* r = static_cast<Repeats*>(state);
        switch (cmd) {
        case ZIP_SOURCE_OPEN:
            r->at = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            char* out = static_cast<char*>(data);
            zip_uint64_t n = 0;
            // The position alone decides where the next bytes come from, so a read may start or
            // stop anywhere. With a head of 3, a unit of 4, count 2 and a tail of 2, body is 11
            // and the size 13; at position 9 the offset in the unit is (9 - 3) % 4 = 2, leaving 2
            // bytes of that repeat. Position 11 is the tail's first byte.
            const unsigned long long head = r->part.head.size();
            const unsigned long long unit = r->part.unit.size();
            const unsigned long long body = head + unit * r->part.count;
            while (n < length && r->at < r->part.size()) {
                const char* from = nullptr;
                unsigned long long left = 0;
                if (r->at < head) {
                    from = r->part.head.constData() + r->at;
                    left = head - r->at;
                } else if (r->at < body) {
                    const unsigned long long in = (r->at - head) % unit;
                    from = r->part.unit.constData() + in;
                    left = unit - in;
                } else {
                    from = r->part.tail.constData() + (r->at - body);
                    left = r->part.size() - r->at;
                }
                const zip_uint64_t take = std::min<zip_uint64_t>(left, length - n);
                std::memcpy(out + n, from, take);
                n += take;
                r->at += take;
            }
            return static_cast<zip_int64_t>(n);
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->size = r->part.size();
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_FREE:
            delete r;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                  ZIP_SOURCE_STAT, ZIP_SOURCE_FREE, ZIP_SOURCE_ERROR, -1);
        default:
            return 0;
        }
    };
    // An empty unit would make the remainder in the callback a division by zero. With count 0 it
    // is harmless, since body then equals head and the middle branch is not reached.
    if (part.unit.isEmpty() && part.count > 0) {
        zip_discard(archive);
        return false;
    }
    zip_source_t* source = zip_source_function(archive, callback, new Repeats{part});
    if (!source || zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        zip_discard(archive);
        return false;
    }
    return zip_close(archive) == 0;
}

} // namespace quillet::testing
