// Opens arbitrary bytes as a workbook, reads its cells, writes one and saves
// it under another name. Besides crashes and sanitizer reports it traps on
// broken promises: a workbook we could open and save opens again, and keeps
// the cell we wrote.
//
// Bytes that begin as a zip does are the workbook file itself. Any other
// bytes are one XML part (the first worksheet, or the styles, workbook or
// workbook relationships part, by its root element) put into a workbook our
// engine wrote: changed zip bytes mostly fail their checksum, and this way
// the parts' reading is reached too.
//
// Those other bytes also go to the sheet scanner as they are, whole and in
// pieces: when it places the sheet, each row's bytes read with pugixml as one
// element of the sheet's row name with the row's number (or none, for the row
// after the one before), and the rows pugixml finds in the whole sheet (when
// it reads it) are exactly the rows placed.
#include "workbook/sheetscanner.h"
#include "workbook/workbookooxml.h"

#include <QFile>
#include <QTemporaryDir>

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

namespace {

const QTemporaryDir& Folder() {
    static const QTemporaryDir folder;
    return folder;
}

using Parts = std::map<std::string, std::string>;

// The parts of a small workbook of ours: a title, a header, a dated row.
const Parts& BaseParts() {
    static const Parts parts = [] {
        const QString path = Folder().filePath(QStringLiteral("base.exl"));
        quillet::OoxmlWorkbookEngine engine;
        engine.add();
        engine.setCell(1, 1, quillet::CellValue::Text(QStringLiteral("Title")));
        engine.setCell(3, 1, quillet::CellValue::Text(QStringLiteral("Client")));
        engine.setCell(3, 2, quillet::CellValue::Text(QStringLiteral("Date")));
        engine.setCell(4, 1, quillet::CellValue::Text(QStringLiteral("Smith")));
        engine.setCell(4, 2, quillet::CellValue::Date(QDate(2026, 3, 14)));
        if (engine.saveAs(path).failed()) {
            std::abort();
        }
        Parts read;
        zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, nullptr);
        if (!archive) {
            std::abort();
        }
        for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
            zip_stat_t st;
            zip_file_t* f = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
            if (!f || zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st) != 0) {
                std::abort();
            }
            std::string data(st.size, '\0');
            if (zip_fread(f, data.data(), st.size) != static_cast<zip_int64_t>(st.size)) {
                std::abort();
            }
            zip_fclose(f);
            read[st.name] = data;
        }
        zip_discard(archive);
        return read;
    }();
    return parts;
}

std::string PartFor(const std::string& xml) {
    if (xml.find("<styleSheet") != std::string::npos) {
        return "xl/styles.xml";
    }
    if (xml.find("<Relationships") != std::string::npos) {
        return "xl/_rels/workbook.xml.rels";
    }
    if (xml.find("<workbook") != std::string::npos) {
        return "xl/workbook.xml";
    }
    return "xl/worksheets/sheet1.xml";
}

// Writes the base workbook with xml in place of its part, the parts stored.
bool WritePackage(const QString& path, const std::string& xml) {
    Parts parts = BaseParts();
    parts[PartFor(xml)] = xml;
    QFile::remove(path);
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
    if (!archive) {
        return false;
    }
    for (const auto& [name, data] : parts) {
        zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
        const zip_int64_t index = source ? zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    return zip_close(archive) == 0;
}

bool WriteBytes(const QString& path, const char* data, std::size_t size) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(data, static_cast<qint64>(size)) == static_cast<qint64>(size);
}

// Reads every cell of the first rows and columns, as the export's row search
// and a reader of the results would.
void ReadCells(const quillet::WorkbookEngine& engine) {
    for (int row = 1; row <= 12; ++row) {
        for (int column = 1; column <= 12; ++column) {
            (void)engine.cell(row, column).toString();
        }
    }
    (void)engine.cell(quillet::OoxmlWorkbookEngine::MaxRows, quillet::OoxmlWorkbookEngine::MaxColumns);
}

bool Place(const std::string& xml, std::size_t chunk, quillet::SheetLayout& layout) {
    quillet::SheetScanner scanner(layout);
    for (std::size_t at = 0; at < xml.size(); at += chunk) {
        if (!scanner.feed(xml.data() + at, static_cast<qint64>(std::min(chunk, xml.size() - at)))) {
            return false;
        }
    }
    return scanner.finish();
}

void CheckScanner(const std::string& xml) {
    constexpr unsigned Options = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single;
    quillet::SheetLayout layout;
    const bool placed = Place(xml, xml.size() + 1, layout);
    quillet::SheetLayout cut;
    const std::size_t chunk = xml.empty() ? 1 : 1 + static_cast<unsigned char>(xml[xml.size() / 2]) % 13;
    if (Place(xml, chunk, cut) != placed) {
        std::abort();
    }
    if (!placed) {
        return;
    }
    if (cut.rows.size() != layout.rows.size() || cut.prefix != layout.prefix ||
        cut.dimensionBegin != layout.dimensionBegin || cut.sheetDataClose != layout.sheetDataClose) {
        std::abort();
    }
    const std::string rowName = layout.prefix + "row";
    std::string batch = "<batch>";
    for (std::size_t i = 0; i < layout.rows.size(); ++i) {
        const quillet::RowSpan& span = layout.rows[i];
        if (cut.rows[i].begin != span.begin || cut.rows[i].end != span.end || cut.rows[i].r != span.r ||
            cut.rows[i].value != span.value ||
            !std::equal(span.shared.begin(), span.shared.end(), cut.rows[i].shared.begin(),
                        cut.rows[i].shared.end())) {
            std::abort();
        }
        if (span.begin < 0 || span.end > static_cast<qint64>(xml.size()) || span.begin >= span.end) {
            std::abort();
        }
        const std::string bytes =
            xml.substr(static_cast<std::size_t>(span.begin), static_cast<std::size_t>(span.end - span.begin));
        pugi::xml_document doc;
        if (!doc.load_buffer(bytes.data(), bytes.size(), Options)) {
            std::abort();
        }
        // A row without its number is the one after the row before.
        const pugi::xml_node element = doc.document_element();
        const int previous = i == 0 ? 0 : layout.rows[i - 1].r;
        const int number = element.attribute("r") ? element.attribute("r").as_int() : previous + 1;
        if (rowName != element.name() || number != span.r || element.next_sibling()) {
            std::abort();
        }
        batch += bytes;
    }
    batch += "</batch>";
    pugi::xml_document rows;
    if (!rows.load_buffer(batch.data(), batch.size(), Options)) {
        std::abort();
    }
    pugi::xml_document sheet;
    if (!sheet.load_buffer(xml.data(), xml.size(), Options)) {
        return; // the scanner does not judge what lies outside the rows
    }
    const std::string sheetData = layout.prefix + "sheetData";
    std::size_t i = 0;
    for (pugi::xml_node n = sheet.document_element().child(sheetData.c_str()).child(rowName.c_str()); n;
         n = n.next_sibling(rowName.c_str()), ++i) {
        const int previous = i == 0 ? 0 : layout.rows[i - 1].r;
        if (i >= layout.rows.size() ||
            (n.attribute("r") ? n.attribute("r").as_int() : previous + 1) != layout.rows[i].r) {
            std::abort();
        }
    }
    if (i != layout.rows.size()) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!Folder().isValid()) {
        std::abort();
    }
    const QString input = Folder().filePath(QStringLiteral("input.exl"));
    const QString output = Folder().filePath(QStringLiteral("output.exl"));
    QFile::remove(output);
    const char* bytes = reinterpret_cast<const char*>(data);
    const bool zipped = size >= 2 && bytes[0] == 'P' && bytes[1] == 'K';
    if (!zipped) {
        CheckScanner(std::string(bytes, size));
    }
    if (zipped ? !WriteBytes(input, bytes, size) : !WritePackage(input, std::string(bytes, size))) {
        std::abort();
    }

    quillet::OoxmlWorkbookEngine engine;
    if (engine.open(input).failed()) {
        return 0;
    }
    ReadCells(engine);

    // The row below the last filled one of column 1, as the export finds it.
    int row = 3;
    while (row < 200 && !engine.cell(row, 1).isEmpty()) {
        ++row;
    }
    // Cells break lines with LF alone, so the text read back has no CR.
    const quillet::CellValue written = quillet::CellValue::Text(QStringLiteral("fuzz_x0041_ \n\x01 text "));
    if (engine.setCell(row, 1, written).failed() ||
        engine.setCell(row, 2, quillet::CellValue::Number(-12.5)).failed()) {
        std::abort();
    }
    // A date needs a style; a workbook whose styles cannot be read refuses it.
    const bool dated = !engine.setCell(row, 3, quillet::CellValue::Date(QDate(2026, 3, 14))).failed();
    ReadCells(engine);
    if (engine.saveAs(output).failed()) {
        return 0;
    }
    engine.quit();

    quillet::OoxmlWorkbookEngine reader;
    if (reader.open(output).failed()) {
        std::abort();
    }
    // A number keeps the cell's own format, which may show it as a date.
    const quillet::CellValue number = reader.cell(row, 2);
    if (!(reader.cell(row, 1) == written) ||
        !(number == quillet::CellValue::Number(-12.5) || number.kind == quillet::CellValue::Kind::Date)) {
        std::abort();
    }
    if (dated && !(reader.cell(row, 3) == quillet::CellValue::Date(QDate(2026, 3, 14)))) {
        std::abort();
    }
    ReadCells(reader);
    return 0;
}
