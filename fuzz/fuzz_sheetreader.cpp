// Reads arbitrary bytes as results: bytes that begin as a zip does are the
// workbook file; any other bytes are its sheet, in a package around them.
// Besides crashes and sanitizer reports it traps on a broken promise: the
// XML stream gives the same events whatever pieces its input comes in (one
// byte at a time, seven at a time, all at once).
#include "workbook/sheetreader.h"
#include "workbook/xmlstream.h"

#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace quillet;

namespace {

// One temporary directory serves all runs of the process: it is made on the first call and removed
// when the process exits. Each input therefore writes to the same path inside it.
const QTemporaryDir& Folder() {
    static const QTemporaryDir folder;
    return folder;
}

// Wraps the sheet in the smallest set of parts that leads a reader to it: the root relationships
// name the workbook, whose sheet entry r1 is looked up in the workbook's own relationships. The
// other parts give cells something to refer to: shared strings 0 to 2 and cell styles 0 and 1, the
// second with a date format.
bool WritePackage(const QString& path, const std::string& sheet) {
    // Only the opening tag; each part that starts with it appends its own entries and the closing
    // tag.
    static const std::string rels =
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    // Ends with a slash so that a relationship kind can be appended directly; the workbook's r
    // namespace is the same text without that slash.
    static const std::string type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const std::pair<const char*, std::string> parts[] = {
        {"_rels/.rels", rels + "<Relationship Id=\"r1\" Type=\"" + type +
                            "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml",
         "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"" +
             type.substr(0, type.size() - 1) +
             "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"r1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         rels + "<Relationship Id=\"r1\" Type=\"" + type + "worksheet\" Target=\"worksheets/sheet1.xml\"/>" +
             "<Relationship Id=\"r2\" Type=\"" + type + "sharedStrings\" Target=\"sharedStrings.xml\"/>" +
             "<Relationship Id=\"r3\" Type=\"" + type + "styles\" Target=\"styles.xml\"/></Relationships>"},
        {"xl/sharedStrings.xml",
         "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<si><t>Client</t></si><si><t>Total Score</t></si><si><t>Ann</t></si></sst>"},
        {"xl/styles.xml", "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                          "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>"},
        {"xl/worksheets/sheet1.xml", sheet},
    };
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        return false;
    }
    for (const auto& [name, bytes] : parts) {
        // The zero leaves the buffer with us: libzip does not copy it and reads it only in
        // zip_close, so parts must live until then.
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        if (!source || zip_file_add(archive, name, source, 0) < 0) {
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

// The events of the stream over bytes handed over `piece` at a time.
std::string Events(const std::string& bytes, std::size_t piece) {
    std::size_t at = 0;
    XmlStream xml([&](char* data, std::int64_t capacity) -> std::int64_t {
        // With 10 bytes and pieces of 7, and room for them, the calls return 7, 3 and then 0,
        // which marks the end of the input.
        const std::size_t n = std::min({bytes.size() - at, piece, std::size_t(capacity)});
        std::memcpy(data, bytes.data() + at, n);
        at += n;
        return std::int64_t(n);
    });
    std::string events;
    std::string text;
    // The limit counts events, not reads, so a stream cut off here is cut at the same place
    // however its input was split, and the summaries stay comparable.
    for (int i = 0; i < 100000; ++i) {
        const XmlStream::Event event = xml.next();
        switch (event) {
        case XmlStream::Event::Start:
            // The namespace is part of the summary, so a prefix resolved differently at a piece
            // boundary shows up as a difference.
            events += "<" + std::to_string(int(xml.ns())) + std::string(xml.localName());
            break;
        case XmlStream::Event::End:
            events += "</" + std::string(xml.localName());
            break;
        case XmlStream::Event::Text:
            // appendText adds to what is there, so the text of an earlier event has to go first.
            text.clear();
            if (!xml.appendText(text)) {
                return events + "!text";
            }
            events += "\"" + text;
            break;
        case XmlStream::Event::Finished:
            return events + "$";
        case XmlStream::Event::Failed:
            return events + "!";
        }
    }
    return events + "...";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Larger inputs are skipped, as the XML stream alone goes over each sheet three times, once
    // byte by byte.
    if (size > (std::size_t(1) << 20)) {
        return 0;
    }
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const QString path = Folder().filePath(QStringLiteral("fuzz.xlsx"));
    if (bytes.rfind("PK", 0) == 0) {
        // Opening for writing alone empties the file of the previous run. The file is closed at
        // the end of this block, so its bytes are on disk before the workbook is read.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(bytes.data(), qint64(bytes.size())) != qint64(size)) {
            return 0;
        }
    } else {
        // A piece larger than the input never limits a read. Malformed XML is no reason to stop:
        // its summary just ends in "!", must match for the other piece sizes, and the sheet is
        // still packed and read as a workbook.
        const std::string whole = Events(bytes, bytes.size() + 1);
        if (Events(bytes, 1) != whole || Events(bytes, 7) != whole) {
            std::abort();
        }
        if (!WritePackage(path, bytes)) {
            return 0;
        }
    }
    const ResultsLoad load = ReadResultsWorkbook(path);
    if (load.failure.failed() && load.table.rowCount() != 0) {
        std::abort(); // a failed read shows no rows
    }
    // The texts are thrown away; converting each cell is what lets the sanitizers see bad values.
    for (qsizetype r = 0; r < load.table.rowCount(); ++r) {
        for (int c = 0; c < load.table.columnCount(); ++c) {
            (void)load.table.cell(r, c).toString();
        }
    }
    return 0;
}
