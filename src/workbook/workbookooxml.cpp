/*
 * Opens an xlsx package, picks one worksheet in it and reads or edits its cells in memory. Opening
 * lists the zip entries and follows the package's relationships to the sheet, its styles and its
 * shared strings, then either scans the sheet as a stream, noting where its rows lie, or parses it
 * whole. Both ways meet in the map of row numbers to XML nodes that cell lookups and edits go
 * through; in streamed mode rows enter that map as they are asked for. Shared strings and styles
 * are read at first need and remembered. A newly opened or added workbook replaces the active one
 * after it has loaded, so a failed open leaves the old one in place.
 */
#include "workbook/workbookooxml.h"
#include "workbook/workbookooxml_p.h"

#include "workbook/sheetscanner.h"

#include "platform/savefile.h"
#include "workbook/deflateedit.h"
#include "workbook/foreignfile.h"
#include "workbook/numberformats.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quillet {

using namespace ooxml;

namespace {

const char* const StylesType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
const char* const StylesContentType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
// ISO dates sort as text too and read the same in every locale.
const char* const DateFormatCode = "yyyy-mm-dd";

// Cell text escapes: characters XML cannot carry are written as _xHHHH_, and
// an underscore that would read as such an escape is itself escaped.
bool IsEscapeAt(const QString& s, qsizetype i) {
    // An escape is seven characters long, so i + 6 must still be inside the string. In "_x0041_"
    // at i = 0 the fixed characters are at 0, 1 and 6 and the hex digits at 2 to 5.
    if (i + 6 >= s.size() || s[i] != u'_' || s[i + 1] != u'x' || s[i + 6] != u'_') {
        return false;
    }
    for (int k = 2; k < 6; ++k) {
        // isxdigit is defined for the values of an unsigned char, so a character beyond ASCII is
        // replaced by 'g', which is no hex digit and ends the test.
        if (!isxdigit(s[i + k].unicode() < 128 ? s[i + k].toLatin1() : 'g')) {
            return false;
        }
    }
    return true;
}

// The reverse of UnescapeCellText. The literal text "_x0041_" becomes "_x005F_x0041_": its first
// underscore is replaced and the rest is copied, so reading it back gives the same text and not
// "A".
QString EscapeCellText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (IsEscapeAt(text, i)) {
            out += QStringLiteral("_x005F_");
            continue;
        }
        // Tab and line feed stay as they are. A carriage return does not, since an XML parser
        // would turn it into a line feed: it is written as "_x000D_".
        if ((c.unicode() < 0x20 && c != u'\t' && c != u'\n') || c.unicode() == 0xFFFE ||
            c.unicode() == 0xFFFF) {
            // The digits are wanted in upper case and the x in lower case. Uppercasing the whole
            // escape and then putting the x back does that, as no hex digit is an X.
            out += QStringLiteral("_x%1_")
                       .arg(c.unicode(), 4, 16, QLatin1Char('0'))
                       .toUpper()
                       .replace(u'X', u'x');
            continue;
        }
        out += c;
    }
    return out;
}

// Decodes in a single pass and does not look again at what it has put out: "_x005F_x0041_" gives
// an underscore and then the plain text "x0041_", not the letter A. Text without "_x" is returned
// at once.
QString UnescapeCellText(const QString& text) {
    if (!text.contains(QStringLiteral("_x"))) {
        return text;
    }
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (IsEscapeAt(text, i)) {
            out += QChar(text.mid(i + 2, 4).toUShort(nullptr, 16));
            // Six characters are skipped here and the seventh by the loop's own step.
            i += 6;
            continue;
        }
        out += text[i];
    }
    return out;
}

// The text of a string item (<si> or <is>): its <t>, or its runs' <t>s;
// phonetic runs are not part of the value.
QString StringItemText(pugi::xml_node item) {
    QString text;
    for (pugi::xml_node n = item.first_child(); n; n = n.next_sibling()) {
        const std::string local = LocalName(n.name());
        if (local == "t") {
            text += QString::fromUtf8(n.child_value());
        } else if (local == "r") {
            if (pugi::xml_node t = Child(n, "t")) {
                text += QString::fromUtf8(t.child_value());
            }
        }
    }
    // The runs are joined before the escapes are decoded, so the text is decoded as one string.
    return UnescapeCellText(text);
}

// Uses the fewest digits that read back as the same double, with a point in every locale: 0.1 is
// written as "0.1", not with seventeen digits.
std::string NumberText(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest).toStdString();
}

// The parts of an empty workbook, which add() loads by the same path as those of an opened file.
// The targets in the relationships and the part names in the content types must agree with the
// names add() gives the entries.
const char* const NewContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/></Types>)";
const char* const NewRootRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
const char* const NewWorkbook =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>)";
const char* const NewWorkbookRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>)";
const char* const NewSheet =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData/></worksheet>)";
// Also given to an opened workbook that has no style sheet. It holds a single cell format, number
// 0, so the first date style added to it gets number 1.
const char* const NewStyles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><fonts count="1"><font><sz val="11"/><name val="Calibri"/><family val="2"/></font></fonts><fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills><borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders><cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs><cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs><cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles></styleSheet>)";

} // namespace

// Column numbers start at 1 and there is no zero digit, hence the column - 1 in both steps. For
// 28, 27 % 26 = 1 gives B and 27 / 26 = 1 is left, which gives A: "AB". Zero or less gives an
// empty string.
QString ColumnLetters(int column) {
    QString letters;
    while (column > 0) {
        const int digit = (column - 1) % 26;
        letters.prepend(QChar(u'A' + digit));
        column = (column - 1) / 26;
    }
    return letters;
}

// Looks beside the workbook for the two kinds of lock file spreadsheet applications leave: for
// "book.xlsx" they are ".~lock.book.xlsx#" and "~$book.xlsx". Returns the first that exists, or an
// empty string.
QString WorkbookLockFile(const QString& path) {
    const QFileInfo info(path);
    const QDir folder = info.absoluteDir();
    for (const QString& name : {QStringLiteral(".~lock.") + info.fileName() + QLatin1Char('#'),
                                QStringLiteral("~$") + info.fileName()}) {
        const QString lock = folder.filePath(name);
        if (QFileInfo::exists(lock)) {
            return lock;
        }
    }
    return {};
}

// Needs the entries to be listed already. Each step finds the next part by the relationships of
// the one before: package, workbook, sheet, styles, shared strings. The name passed in serves the
// messages alone.
WorkbookFailure OoxmlWorkbookEngine::Workbook::load(const QString& where) {
    // A part that could not be read because the system failed is reported as that failure and not
    // as damage, so readError is looked at first.
    const auto damaged = [&](const QString& why) {
        if (readError != 0) {
            return SystemFailure(readError, QStringLiteral("read the workbook"), where);
        }
        return Failure(
            WorkbookError::DamagedWorkbook,
            QStringLiteral("The file '%1' is not a workbook that can be read (%2)").arg(where, why));
    };
    pugi::xml_document rootRels;
    if (!parse(rootRels, "_rels/.rels")) {
        return damaged(QStringLiteral("no package relationships"));
    }
    workbookPart = ResolvePart("", RelationshipTarget(rootRels, "/officeDocument"));
    pugi::xml_document& workbook = workbookDoc;
    if (!parse(workbook, workbookPart)) {
        return damaged(QStringLiteral("no workbook part"));
    }
    workbookRelsPart = RelsPartOf(workbookPart);
    if (!parse(workbookRels, workbookRelsPart)) {
        return damaged(QStringLiteral("no workbook relationships"));
    }
    const pugi::xml_node workbookElement = workbook.document_element();
    // Decides which day the date numbers of this workbook count from; valueOf and setCell both go
    // by it.
    if (pugi::xml_node pr = Child(workbookElement, "workbookPr")) {
        const std::string value = pr.attribute("date1904").value();
        date1904 = value == "1" || value == "true";
    }
    // The row goes to the sheet the user sees first: the active tab when it
    // is a worksheet (not a chart sheet), otherwise the first worksheet.
    std::vector<std::string> worksheetIds;
    // Holds the sheets in tab order whatever their kind, because activeTab counts chart sheets
    // too. With a chart sheet first and a worksheet second, an activeTab of 1 means the worksheet,
    // while worksheetIds has just one element, at 0.
    std::vector<std::string> sheetIds;
    for (pugi::xml_node n = Child(workbookElement, "sheets").first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element || LocalName(n.name()) != "sheet") {
            continue;
        }
        const std::string id = Attribute(n, "id").value();
        sheetIds.push_back(id);
        for (pugi::xml_node r = workbookRels.document_element().first_child(); r; r = r.next_sibling()) {
            if (!id.empty() && id == r.attribute("Id").value() &&
                EndsWith(r.attribute("Type").value(), "/worksheet")) {
                worksheetIds.push_back(id);
                break;
            }
        }
    }
    // A missing activeTab counts as the first tab. A negative one, one past the last sheet or one
    // that is not a worksheet falls through to the first worksheet.
    const int activeTab =
        Child(Child(workbookElement, "bookViews"), "workbookView").attribute("activeTab").as_int(0);
    std::string sheetId;
    if (activeTab >= 0 && activeTab < static_cast<int>(sheetIds.size()) &&
        std::find(worksheetIds.begin(), worksheetIds.end(), sheetIds[static_cast<std::size_t>(activeTab)]) !=
            worksheetIds.end()) {
        sheetId = sheetIds[static_cast<std::size_t>(activeTab)];
    } else if (!worksheetIds.empty()) {
        sheetId = worksheetIds.front();
    } else if (!sheetIds.empty()) {
        sheetId = sheetIds.front(); // checked below: it must still be a worksheet
    }
    if (sheetId.empty()) {
        return damaged(QStringLiteral("no worksheet"));
    }
    sheetPart = ResolvePart(workbookPart, RelationshipTarget(workbookRels, "", sheetId));
    // Styles and shared strings are optional: an empty part name stands for a workbook without
    // them.
    const std::string styles = RelationshipTarget(workbookRels, "/styles");
    stylesPart = styles.empty() ? std::string() : ResolvePart(workbookPart, styles);
    const std::string strings = RelationshipTarget(workbookRels, "/sharedStrings");
    sharedStringsPart = strings.empty() ? std::string() : ResolvePart(workbookPart, strings);
    // Judged here because readSharedStrings runs later, in the middle of reading a cell, and has
    // no way to report a failure.
    if (WorkbookFailure f = checkSharedStrings(where); f.failed()) {
        return f;
    }

    // A part already in memory has nothing to gain from the scan. Once streamed is set, the sheet
    // and sheetData documents stay empty, and rows are found through the layout until they are
    // taken in.
    if (const Entry* sheetEntry = find(sheetPart); sheetEntry && !sheetEntry->loaded && scanSheet()) {
        streamed = true;
        sheetIndex = sheetEntry->sourceIndex;
        prefix = layout.prefix;
        return {};
    }
    // A sheet the scanner could not place is read whole, as a document: one
    // that would take more memory than a set budget is refused as too large.
    if (Entry* sheetEntry = find(sheetPart)) {
        if (const QByteArray* data = content(*sheetEntry)) {
            if (const quint64 memory = DocumentMemory(*data); memory > documentBudget) {
                return TooLargeToReadWholeFailure(where, QString::fromStdString(sheetPart), memory,
                                                  documentBudget);
            }
        }
    }
    if (!parse(sheet, sheetPart)) {
        return damaged(QStringLiteral("the worksheet cannot be read"));
    }
    // Writing never adds a formula: a sheet without one needs no look for them.
    sheetMayHoldFormulas = MayHoldFormulas(find(sheetPart)->data);
    pugi::xml_node worksheet = sheet.document_element();
    if (LocalName(worksheet.name()) != "worksheet") {
        return damaged(QStringLiteral("the sheet is not a worksheet"));
    }
    prefix = Prefix(worksheet.name());
    // The sheet's own elements have its prefix: another namespace's
    // <p:sheetData> or <p:row> is not the sheet's data.
    sheetData = worksheet.child(element("sheetData").c_str());
    if (!sheetData) {
        // sheetData follows the sheet's properties and precedes everything else.
        pugi::xml_node before;
        // With cols followed by mergeCells, the new sheetData goes between the two. If the sheet
        // has nothing beyond the properties named here, it is appended.
        for (pugi::xml_node n = worksheet.first_child(); n; n = n.next_sibling()) {
            const std::string local = LocalName(n.name());
            if (n.type() == pugi::node_element && local != "sheetPr" && local != "dimension" &&
                local != "sheetViews" && local != "sheetFormatPr" && local != "cols") {
                before = n;
                break;
            }
        }
        sheetData = before ? worksheet.insert_child_before(element("sheetData").c_str(), before)
                           : worksheet.append_child(element("sheetData").c_str());
    }
    indexRows();
    return {};
}

// Maps the numbers of the rows to their nodes, for lookup and for finding where a new row goes.
// Rows numbered 5, none, none are mapped as 5, 6 and 7. If a number is written twice, the later
// row is the one mapped.
void OoxmlWorkbookEngine::Workbook::indexRows() {
    rows.clear();
    int previous = 0;
    const std::string rowName = element("row");
    for (pugi::xml_node row = sheetData.first_child(); row; row = row.next_sibling()) {
        if (row.name() != rowName) {
            continue;
        }
        int r = row.attribute("r").as_int(0);
        if (r <= 0) {
            // Rows without a number follow the previous one; numbering them
            // changes nothing and lets new rows be placed among them.
            if (previous >= MaxRows) {
                continue; // past the worksheet's last row: no cell can be there
            }
            r = previous + 1;
            row.append_attribute("r") = r;
        }
        previous = r;
        // A row numbered past the limit stays in the document but is not mapped, so no lookup
        // reaches it; it still counts as the previous row for those that follow.
        if (r <= MaxRows) {
            rows[r] = row;
        }
    }
}

// Unpacks the sheet from its start in 64 KB pieces. False means that the part could not be opened
// or read. A sink that returns false ends the reading with true, so a caller that needs the whole
// sheet must ask its sink as well, as scanSheet does with finish().
bool OoxmlWorkbookEngine::Workbook::streamSheet(const std::function<bool(const char*, qint64)>& sink) const {
    const Entry* entry = find(sheetPart);
    zip_file_t* f =
        entry ? zip_fopen_index(source, static_cast<zip_uint64_t>(entry->sourceIndex), 0) : nullptr;
    if (!f) {
        return false;
    }
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    for (;;) {
        const zip_int64_t n = zip_fread(f, buffer.data(), buffer.size());
        if (n < 0) {
            ok = false; // a damaged part fails its checksum here
            break;
        }
        if (n == 0 || !sink(buffer.data(), n)) {
            break;
        }
    }
    zip_fclose(f);
    return ok;
}

// Tries two ways. A plainly deflated, unencrypted sheet whose checksum and size are known is
// inflated by indexSheet, which also makes later jumps into it possible. A sheet stored otherwise,
// or one whose stream cannot be indexed, goes through libzip. On false the layout is left empty
// and the caller parses the sheet whole.
bool OoxmlWorkbookEngine::Workbook::scanSheet() {
    const Entry* entry = find(sheetPart);
    zip_stat_t stored;
    zip_stat_init(&stored);
    if (entry && zip_stat_index(source, static_cast<zip_uint64_t>(entry->sourceIndex), 0, &stored) == 0 &&
        (stored.valid & ZIP_STAT_COMP_METHOD) && stored.comp_method == ZIP_CM_DEFLATE &&
        (stored.valid & ZIP_STAT_ENCRYPTION_METHOD) && stored.encryption_method == ZIP_EM_NONE &&
        (stored.valid & ZIP_STAT_CRC) && (stored.valid & ZIP_STAT_SIZE)) {
        // The scanner keeps references into the layout, so the layout must be reset before the
        // scanner is made and not while it is in use.
        layout = SheetLayout();
        SheetScanner scanner(layout);
        const SheetIndexing indexing = indexSheet(scanner, stored);
        if (indexing == SheetIndexing::Indexed) {
            return true;
        }
        // The scanner has refused what the sheet contains. Feeding it the same bytes through
        // libzip would end the same way, so the second attempt is skipped.
        if (indexing == SheetIndexing::ReadWhole) {
            layout = SheetLayout();
            return false;
        }
    }
    // A sheet stored otherwise is unpacked by libzip, and packed anew at the save.
    layout = SheetLayout();
    // A new scanner over an empty layout: the first attempt may have stopped midway, and its rows
    // would otherwise be placed twice.
    SheetScanner scanner(layout);
    const bool read = streamSheet([&](const char* data, qint64 size) { return scanner.feed(data, size); });
    if (read && scanner.finish()) {
        return true;
    }
    layout = SheetLayout();
    return false;
}

// Inflates the stored sheet itself, indexing its deflate stream on the way.
// The index is kept only when the sheet was scanned and indexed; a stream
// that could not be indexed is left to libzip to unpack.
OoxmlWorkbookEngine::Workbook::SheetIndexing
OoxmlWorkbookEngine::Workbook::indexSheet(SheetScanner& scanner, const zip_stat_t& stored) {
    const Entry* entry = find(sheetPart);
    // The distance between checkpoints grows with the sheet, which keeps their number to about
    // sixteen: 8 MiB unpacked gives the floor of 1 MiB, 160 MiB gives 10 MiB.
    const qint64 spacing = std::max<qint64>(qint64(1) << 20, static_cast<qint64>(stored.size) / 16);
    DeflateIndexer indexer([&](const char* data, qint64 size) { return scanner.feed(data, size); }, spacing);
    StoredPartReader reader(source, entry->sourceIndex);
    std::vector<char> buffer(1 << 16);
    bool fed = true;
    for (qint64 at = 0;;) {
        const qint64 n = reader.read(at, buffer.data(), static_cast<qint64>(buffer.size()));
        if (n <= 0) {
            // Zero is the end of the stored bytes, a negative count a failed read.
            fed = n == 0;
            break;
        }
        at += n;
        // The indexer stops either because the scanner refused the sheet or because the stream
        // itself does not inflate. stopped() tells the two apart below, and they lead to different
        // results.
        if (!indexer.feed(buffer.data(), n)) {
            fed = false;
            break;
        }
    }
    // An index left from before must not outlive a failed attempt, since loadRow would use it to
    // jump into the stream.
    sheetDeflate = DeflateIndex();
    if (indexer.stopped()) {
        return SheetIndexing::ReadWhole;
    }
    const DeflateIndex& index = indexer.index();
    // The checksum and size libzip would have checked.
    if (!fed || !indexer.finished() || index.crc != stored.crc ||
        index.size != static_cast<qint64>(stored.size) ||
        ((stored.valid & ZIP_STAT_COMP_SIZE) &&
         index.compressedSize != static_cast<qint64>(stored.comp_size)) ||
        !scanner.finish()) {
        return SheetIndexing::NotIndexable;
    }
    sheetDeflate = index;
    return SheetIndexing::Indexed;
}

// A binary search, which relies on the scanner placing rows in rising order. The pointer leads
// into layout.rows and holds until the layout is changed. Null means the sheet has no such row.
const RowSpan* OoxmlWorkbookEngine::Workbook::spanOf(int row) const {
    const auto it = std::lower_bound(layout.rows.begin(), layout.rows.end(), row,
                                     [](const RowSpan& span, int r) { return span.r < r; });
    return it != layout.rows.end() && it->r == row ? &*it : nullptr;
}

// Takes a row of the streamed sheet into a document, with the rows that
// follow it (up to a batch, none already taken): reading a sheet row by row
// would otherwise unpack the sheet again for every row. Rows taken only to be
// read are never written back; the splices come from the written rows.
pugi::xml_node OoxmlWorkbookEngine::Workbook::loadRow(int row) const {
    // A row that is not in the sheet gives an empty node and nothing more. One that is there but
    // cannot be taken also sets streamDamaged.
    const RowSpan* span = spanOf(row);
    if (!span) {
        return {};
    }
    constexpr std::ptrdiff_t RowBatch = 4096;
    const RowSpan* const end = layout.rows.data() + layout.rows.size();
    const RowSpan* last = span;
    // The run ends at 4096 rows, at the last row of the sheet, or before a row already taken.
    // Taking that one again would replace its node in the map and lose what was written to it:
    // with row 12 taken, a request for row 10 brings in 10 and 11.
    while (last + 1 < end && last + 1 - span < RowBatch && last[1].begin >= last->end &&
           rows.find(last[1].r) == rows.end()) {
        ++last;
    }
    QByteArray bytes;
    if (sheetIndexed()) {
        // From the nearest checkpoint of the sheet's stream, not from its start.
        StoredPartReader reader(source, sheetIndex);
        if (!InflateRange(sheetDeflate, reader.reader(), span->begin, last->end,
                          [&](const char* data, qint64 size) {
                              bytes.append(data, size);
                              return true;
                          })) {
            // Part of the range is of no use. Emptied, the bytes fail the length checks below and
            // the row is reported as damaged.
            bytes.clear();
        }
    } else {
        qint64 at = 0;
        streamSheet([&](const char* data, qint64 size) {
            // Keeps the part of this piece that lies in the wanted range. For rows at 250 to 400
            // and a piece at 200 to 300, from is 250 and to is 300, so 50 bytes are copied from
            // offset 50 of the piece.
            const qint64 from = std::max(span->begin, at);
            const qint64 to = std::min(last->end, at + size);
            if (from < to) {
                bytes.append(data + (from - at), to - from);
            }
            at += size;
            // Ends the unpacking once the last wanted byte has been seen.
            return at < last->end;
        });
    }
    // To the caller this is still a read: the map serves as a cache of the sheet's rows.
    auto& self = const_cast<Workbook&>(*this);
    if (last > span && bytes.size() == last->end - span->begin) {
        auto doc = std::make_unique<pugi::xml_document>();
        // Rows side by side have no common root, and an XML document needs one. pugixml does not
        // resolve namespaces, so prefixes declared on the worksheet element do no harm here.
        const QByteArray wrapped = "<batch>" + bytes + "</batch>";
        if (ParseEntry(*doc, wrapped)) {
            std::vector<pugi::xml_node> taken;
            for (pugi::xml_node n = doc->document_element().first_child(); n; n = n.next_sibling()) {
                if (n.type() == pugi::node_element) {
                    taken.push_back(n);
                }
            }
            // Nodes and spans are paired by position, so their numbers must agree. Taking the row
            // number from the span and not from the node also covers rows written without one.
            if (static_cast<std::ptrdiff_t>(taken.size()) == last - span + 1) {
                for (std::size_t i = 0; i < taken.size(); ++i) {
                    self.rows[span[i].r] = taken[i];
                }
                // The nodes in the map are handles into this document. It must be kept as long as
                // they are, and moving the pointer leaves the document itself where it was.
                rowDocuments.push_back(std::move(doc));
                return rows.at(row);
            }
        }
        // Not a run of whole rows: the row alone, as it is.
        bytes = bytes.left(span->end - span->begin);
    }
    auto doc = std::make_unique<pugi::xml_document>();
    pugi::xml_node node;
    // Reached for a single row, or for the first of a run that did not parse as one. The length
    // must be exactly that of the row.
    if (bytes.size() == span->end - span->begin && ParseEntry(*doc, bytes)) {
        node = doc->document_element();
    }
    if (!node) {
        // A row that cannot be taken must not be written anew beside the old one.
        streamDamaged = true;
        return {};
    }
    self.rows[row] = node;
    rowDocuments.push_back(std::move(doc));
    return node;
}

// Answers from the scan, without unpacking the row. Shared strings are read only when nothing else
// has settled it, and a row showing nothing but empty ones counts as free. An index past the end
// of the list counts as a value, since what it stands for cannot be known.
bool OoxmlWorkbookEngine::Workbook::rowHolds(const RowSpan& span) const {
    if (span.value) {
        return true;
    }
    if (span.shared.empty()) {
        return false;
    }
    readSharedStrings();
    for (const int index : span.shared) {
        if (index >= static_cast<int>(sharedStrings.size()) ||
            !sharedStrings[static_cast<std::size_t>(index)].isEmpty()) {
            return true;
        }
    }
    return false;
}

// Changes no cell, though in a streamed sheet it may take rows in. An empty node means there is no
// such cell.
pugi::xml_node OoxmlWorkbookEngine::Workbook::findCell(int row, int column) const {
    auto it = rows.find(row);
    if (it == rows.end() && streamed && loadRow(row)) {
        it = rows.find(row);
    }
    if (it == rows.end()) {
        return {};
    }
    int previous = 0;
    for (pugi::xml_node c = it->second.first_child(); c; c = c.next_sibling()) {
        if (LocalName(c.name()) != "c") {
            continue;
        }
        // A cell without a reference stands one column after the cell before it. Cells B2, one
        // without a reference and F2 are in columns 2, 3 and 6.
        int col = previous + 1;
        int r = 0;
        if (const char* ref = c.attribute("r").value(); *ref) {
            ParseReference(ref, col, r);
        }
        previous = col;
        if (col == column) {
            return c;
        }
        // Cells are expected in column order, so the first one further right ends the search.
        if (col > column) {
            break;
        }
    }
    return {};
}

// Finds the cell or creates it in its place, and records its row as written. An empty node means
// that the row is in the sheet but could not be taken.
pugi::xml_node OoxmlWorkbookEngine::Workbook::makeCell(int row, int column) {
    pugi::xml_node rowNode;
    // Gives the row itself or else the next one below it, which is where a new row is inserted:
    // with rows 3 and 8, row 5 goes before 8.
    const auto it = rows.lower_bound(row);
    if (it != rows.end() && it->first == row) {
        rowNode = it->second;
    } else if (streamed) {
        // A row of the sheet is taken from it; a new one starts a document.
        rowNode = spanOf(row) ? loadRow(row) : pugi::xml_node();
        if (!rowNode) {
            // Tells a row that failed to load from one the sheet does not have. Only the second
            // may be created, or the sheet would end up with two rows of one number.
            if (spanOf(row)) {
                return {};
            }
            // The new row stands in a document of its own, tied to the sheet by nothing but its
            // number in the map.
            auto doc = std::make_unique<pugi::xml_document>();
            rowNode = doc->append_child(element("row").c_str());
            rowNode.append_attribute("r") = row;
            rows[row] = rowNode;
            rowDocuments.push_back(std::move(doc));
        }
    } else {
        // Rows stay in rising order, and a row beyond the last mapped one is appended.
        rowNode = it != rows.end() ? sheetData.insert_child_before(element("row").c_str(), it->second)
                                   : sheetData.append_child(element("row").c_str());
        rowNode.append_attribute("r") = row;
        rows[row] = rowNode;
    }
    // The spans hint would no longer cover the row's cells. A row of the
    // sheet that had no number is written with its own.
    rowNode.remove_attribute("spans");
    if (!rowNode.attribute("r")) {
        rowNode.prepend_attribute("r") = row;
    }
    // Sets the edited rows apart from those taken in just to be read.
    writtenRows.insert(row);
    // Zero stands for nothing written yet. Without this first step the minimums below would stay
    // at 0 for good.
    if (lastWrittenRow == 0) {
        firstWrittenRow = lastWrittenRow = row;
        firstWrittenColumn = lastWrittenColumn = column;
    }
    // Together these are the smallest rectangle around what was written: cells B7 and D3 give rows
    // 3 to 7 and columns 2 to 4.
    firstWrittenRow = std::min(firstWrittenRow, row);
    firstWrittenColumn = std::min(firstWrittenColumn, column);
    lastWrittenRow = std::max(lastWrittenRow, row);
    lastWrittenColumn = std::max(lastWrittenColumn, column);

    int previous = 0;
    pugi::xml_node after;
    for (pugi::xml_node c = rowNode.first_child(); c; c = c.next_sibling()) {
        if (LocalName(c.name()) != "c") {
            continue;
        }
        int col = previous + 1;
        int r = 0;
        if (const char* ref = c.attribute("r").value(); *ref) {
            ParseReference(ref, col, r);
        } else {
            // Cells passed on the way get the reference they had by position, so a cell after B5
            // without one becomes C5.
            c.append_attribute("r") = (ColumnLetters(col) + QString::number(row)).toLatin1().constData();
        }
        previous = col;
        if (col == column) {
            return c;
        }
        // The first cell to the right is where the new one is inserted, which keeps the row in
        // column order. Without one the cell is appended.
        if (col > column) {
            after = c;
            break;
        }
    }
    pugi::xml_node cell = after ? rowNode.insert_child_before(element("c").c_str(), after)
                                : rowNode.append_child(element("c").c_str());
    cell.append_attribute("r") = (ColumnLetters(column) + QString::number(row)).toLatin1().constData();
    return cell;
}

// True for a shared-string cell whose index leads to no string. valueOf shows such a cell as
// empty, so firstEmptyRow asks here as well, to agree with what rowHolds says of a row not yet
// taken in.
bool OoxmlWorkbookEngine::Workbook::unreadSharedString(pugi::xml_node c) const {
    const pugi::xml_node v = Child(c, "v");
    if (std::string_view(c.attribute("t").value()) != "s" || !v) {
        return false;
    }
    readSharedStrings();
    const int index = v.text().as_int(-1);
    return index < 0 || index >= static_cast<int>(sharedStrings.size());
}

// Refuses a part whose document would need more memory than the budget. A part that is absent or
// cannot be read is no failure here.
WorkbookFailure OoxmlWorkbookEngine::Workbook::checkSharedStrings(const QString& where) {
    const Entry* entry = sharedStringsPart.empty() ? nullptr : find(sharedStringsPart);
    if (!entry) {
        return {};
    }
    DocumentMemoryCount count;
    if (entry->loaded) {
        // Data already in memory is counted directly.
        count.feed(entry->data.constData(), entry->data.size());
    } else {
        zip_stat_t st;
        zip_stat_init(&st);
        // The unpacked size alone gives an upper bound on the memory, so a part whose worst case
        // fits the budget is not unpacked just to be counted.
        if (!source || entry->sourceIndex < 0 ||
            zip_stat_index(source, static_cast<zip_uint64_t>(entry->sourceIndex), 0, &st) != 0 ||
            !(st.valid & ZIP_STAT_SIZE) || DocumentMemoryCount::mostFor(st.size) <= documentBudget) {
            return {}; // small enough whatever it holds, or not to be read at all
        }
        // Counted as it is unpacked, never held: only a part read to its end
        // (its checksum met) is judged; a damaged one reads as before.
        zip_file_t* f = zip_fopen_index(source, static_cast<zip_uint64_t>(entry->sourceIndex), 0);
        if (!f) {
            return {};
        }
        std::vector<char> buffer(1 << 16);
        // Declared outside the loop because its last value is needed after it: zero for a part
        // read to its end, negative for one that failed.
        zip_int64_t n = 0;
        while ((n = zip_fread(f, buffer.data(), buffer.size())) > 0) {
            count.feed(buffer.data(), n);
        }
        zip_fclose(f);
        if (n < 0) {
            return {};
        }
    }
    if (const quint64 memory = count.memory(); memory > documentBudget) {
        return TooLargeSharedStringsFailure(where, QString::fromStdString(sharedStringsPart), memory,
                                            documentBudget);
    }
    return {};
}

// Fills the list that shared-string cells index into.
void OoxmlWorkbookEngine::Workbook::readSharedStrings() const {
    if (sharedStringsRead) {
        return;
    }
    // Set before the attempt, so a part that cannot be parsed is tried once. The list then stays
    // empty and every index counts as one that cannot be read.
    sharedStringsRead = true;
    pugi::xml_document doc;
    if (sharedStringsPart.empty() || !const_cast<Workbook*>(this)->parse(doc, sharedStringsPart)) {
        return;
    }
    for (pugi::xml_node si = doc.document_element().first_child(); si; si = si.next_sibling()) {
        // Other children are passed over, because an index is a position among the string items
        // alone.
        if (LocalName(si.name()) == "si") {
            sharedStrings.push_back(StringItemText(si));
        }
    }
}

// Loads the style sheet and fills dateStyles with one flag per cell format, in their order, so
// that a cell's s attribute can index it directly. Runs once; later calls repeat the first result,
// failure included.
WorkbookFailure OoxmlWorkbookEngine::Workbook::readStyles() {
    if (stylesRead) {
        return stylesFailure;
    }
    stylesRead = true;
    // Null both when no relationship names a style sheet and when the part it names is not in the
    // package.
    Entry* entry = stylesPart.empty() ? nullptr : find(stylesPart);
    if (!entry) {
        // A workbook without styles gets the minimal style sheet, registered in
        // the package as a spreadsheet application would.
        styles.load_string(NewStyles, ParseOptions);
        // A part name of its own: a part already called styles.xml that the
        // workbook does not use as its styles is left as it is.
        std::string name = "styles.xml";
        // Tries styles.xml, styles1.xml, styles2.xml and so on until a name is free. The name is
        // relative to the workbook part, and so serves as the relationship's target below.
        for (int k = 1; find(ResolvePart(workbookPart, name)); ++k) {
            name = "styles" + std::to_string(k) + ".xml";
        }
        stylesPart = ResolvePart(workbookPart, name);
        // It has no place in the source archive, hence the index of -1.
        entries.push_back(Entry{stylesPart, {}, true, true, -1});
        stylesChanged = true;
        if (parse(contentTypes, "[Content_Types].xml")) {
            pugi::xml_node o = contentTypes.document_element().append_child("Override");
            o.append_attribute("PartName") = ("/" + stylesPart).c_str();
            o.append_attribute("ContentType") = StylesContentType;
        }
        // A styles relationship whose part is missing now leads to the new
        // part; readers take the first one, so a second would not be seen.
        pugi::xml_node root = workbookRels.document_element();
        // Matched by the ending of the type, as the part of the address before it can differ
        // between workbooks.
        pugi::xml_node rel;
        for (pugi::xml_node r = root.first_child(); r && !rel; r = r.next_sibling()) {
            const std::string type = r.attribute("Type").value();
            const std::string suffix = "/styles";
            if (type.size() >= suffix.size() &&
                type.compare(type.size() - suffix.size(), suffix.size(), suffix) == 0) {
                rel = r;
            }
        }
        if (!rel) {
            int n = 1;
            std::string id;
            // Takes the first of rId1, rId2 and so on that no relationship uses: a repeated Id
            // would make both ambiguous.
            do {
                id = "rId" + std::to_string(n++);
            } while (root.find_child_by_attribute("Id", id.c_str()));
            rel = root.append_child("Relationship");
            rel.append_attribute("Id") = id.c_str();
            rel.append_attribute("Type") = StylesType;
        }
        while (rel.remove_attribute("Target")) {
            // a repeated attribute would still be read first
        }
        rel.append_attribute("Target") = name.c_str();
        packageChanged = true;
    } else if (stylesPart == sheetPart || stylesPart == workbookPart || stylesPart == sharedStringsPart ||
               !parse(styles, stylesPart) || LocalName(styles.document_element().name()) != "styleSheet") {
        // What was parsed before the fault must not be used, nor saved; a
        // relationship that leads to another kind of part is a damaged one.
        styles.reset();
        stylesFailure =
            Failure(WorkbookError::DamagedWorkbook, QStringLiteral("The workbook's styles cannot be read"));
        return stylesFailure;
    }
    // Whether each format the workbook defines itself shows a date, by its number.
    std::map<int, bool> customDate;
    for (pugi::xml_node f : Child(styles.document_element(), "numFmts").children()) {
        customDate[f.attribute("numFmtId").as_int()] = IsDateFormatCode(f.attribute("formatCode").value());
    }
    for (pugi::xml_node xf : Child(styles.document_element(), "cellXfs").children()) {
        if (LocalName(xf.name()) != "xf") {
            continue;
        }
        const int id = xf.attribute("numFmtId").as_int();
        const auto custom = customDate.find(id);
        // The workbook's own definition goes before the built-in meaning of the same number.
        dateStyles.push_back(custom != customDate.end() ? custom->second : IsBuiltInDateFormat(id));
    }
    return {};
}

// Gives the index of a cell format that shows dates as DateFormatCode, adding the number format
// and the cell format if they are not there. The index is remembered. -1 means the styles cannot
// be read or have no list of cell formats.
int OoxmlWorkbookEngine::Workbook::ensureDateStyle() {
    if (dateStyle >= 0) {
        return dateStyle;
    }
    if (readStyles().failed()) {
        return -1;
    }
    pugi::xml_node sheetRoot = styles.document_element();
    const std::string p = Prefix(sheetRoot.name());
    pugi::xml_node numFmts = Child(sheetRoot, "numFmts");
    int formatId = -1;
    // The floor makes the first added format 164. With formats 164 and 170 present the next one is
    // 171, so no number in use is taken.
    int highest = 163; // custom formats are numbered from 164
    for (pugi::xml_node f : numFmts.children()) {
        const int id = f.attribute("numFmtId").as_int();
        highest = std::max(highest, id);
        // Ours is always a custom format; a number of the built-in ones (or
        // none) cannot be it.
        if (id > 163 && std::string(f.attribute("formatCode").value()) == DateFormatCode) {
            formatId = id;
        }
    }
    pugi::xml_node cellXfs = Child(sheetRoot, "cellXfs");
    if (!cellXfs) {
        return -1;
    }
    // Reuse our style when an earlier export added it.
    if (formatId >= 0) {
        // Counts the xf elements alone, as readStyles does, so that index means the same in both.
        // The font, fill and border must be the default ones, or dates would take on the look of
        // some other style.
        int index = 0;
        for (pugi::xml_node xf : cellXfs.children()) {
            if (LocalName(xf.name()) != "xf") {
                continue;
            }
            // The first style is every unstyled cell's, never a date's.
            if (index > 0 && xf.attribute("numFmtId").as_int() == formatId &&
                xf.attribute("fontId").as_int() == 0 && xf.attribute("fillId").as_int() == 0 &&
                xf.attribute("borderId").as_int() == 0) {
                dateStyle = index;
                return dateStyle;
            }
            ++index;
        }
    }
    if (formatId < 0) {
        if (!numFmts) {
            // The schema wants numFmts before the other children of the style sheet.
            numFmts = sheetRoot.prepend_child((p + "numFmts").c_str());
            numFmts.append_attribute("count") = 0;
        }
        formatId = highest + 1;
        pugi::xml_node f = numFmts.append_child((p + "numFmt").c_str());
        f.append_attribute("numFmtId") = formatId;
        f.append_attribute("formatCode") = DateFormatCode;
        if (pugi::xml_attribute count = numFmts.attribute("count")) {
            count = static_cast<int>(std::distance(numFmts.children().begin(), numFmts.children().end()));
        }
    }
    // Appended at the end: the cells refer to formats by position, and one inserted earlier would
    // shift the look of existing cells.
    pugi::xml_node xf = cellXfs.append_child((p + "xf").c_str());
    xf.append_attribute("numFmtId") = formatId;
    xf.append_attribute("fontId") = 0;
    xf.append_attribute("fillId") = 0;
    xf.append_attribute("borderId") = 0;
    xf.append_attribute("xfId") = 0;
    xf.append_attribute("applyNumberFormat") = 1;
    // dateStyles has one flag per cell format, so its size is the index of the one just added:
    // with a single format before, the new one is 1 and the count becomes 2.
    dateStyle = static_cast<int>(dateStyles.size());
    // Keeps the flags in step with the formats. Without it a date just written would read back as
    // a number.
    dateStyles.push_back(true);
    if (pugi::xml_attribute count = cellXfs.attribute("count")) {
        count = dateStyle + 1;
    } else {
        cellXfs.append_attribute("count") = dateStyle + 1;
    }
    stylesChanged = true;
    return dateStyle;
}

// The user's id is part of the folder's name, so users who share a temporary folder do not get the
// same one.
OoxmlWorkbookEngine::OoxmlWorkbookEngine()
    : userCopyFolder(QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                         .filePath(QStringLiteral("quillet-unsaved-workbooks-%1").arg(::geteuid()))) {}

OoxmlWorkbookEngine::~OoxmlWorkbookEngine() = default;

// Running out of memory while opening becomes an ordinary failure. The active workbook is
// untouched, since openFile replaces it in its last step.
WorkbookFailure OoxmlWorkbookEngine::open(const QString& path) {
    try {
        return openFile(path);
    } catch (const std::bad_alloc&) {
        return OutOfMemory(path);
    }
}

// Goes from the cheapest test to the dearest: lock file, kind of file, zip directory, sizes of the
// parts, and only then their contents.
WorkbookFailure OoxmlWorkbookEngine::openFile(const QString& path) {
    if (const QString lock = WorkbookLockFile(path); !lock.isEmpty()) {
        return Failure(
            WorkbookError::FileInUse,
            QStringLiteral(
                "The workbook '%1' is open in a spreadsheet application (its lock file '%2' exists)")
                .arg(path, lock));
    }
    const QByteArray native = QFile::encodeName(path);
    // Not blocking: a FIFO named as the workbook must not wait for a writer.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) {
            return Failure(WorkbookError::FileNotFound,
                           QStringLiteral("The workbook '%1' does not exist").arg(path));
        }
        return SystemFailure(errno, QStringLiteral("open the workbook"), path);
    }
    struct stat st {};
    // Asked of the open descriptor and not of the path, so the answer is about the very file that
    // will be read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Failure(WorkbookError::PathAccess,
                       QStringLiteral("Path/File access error: '%1' is not a regular file").arg(path));
    }
    auto workbook = std::make_unique<Workbook>();
    workbook->sourceFile = fd;
    workbook->sourceStat = st;
    workbook->documentBudget = documentMemoryBudget;
    // The package is read from the file as its parts are needed; libzip
    // reads through a descriptor of its own.
    const int readFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    FILE* stream = readFd >= 0 ? ::fdopen(readFd, "rb") : nullptr;
    if (!stream) {
        // Saved first, because close may change errno.
        const int error = errno;
        if (readFd >= 0) {
            ::close(readFd);
        }
        return SystemFailure(error, QStringLiteral("read the workbook"), path);
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_filep_create(stream, 0, -1, &error);
    // Until there is a source the stream is still ours to close; afterwards the source does it.
    if (!source) {
        ::fclose(stream);
    }
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (!archive) {
        const QString why = QString::fromLocal8Bit(zip_error_strerror(&error));
        const int readError = ReadErrorOf(&error);
        // An archive that opens takes over the source. One that does not leaves it to be freed
        // here.
        if (source) {
            zip_source_free(source);
        }
        zip_error_fini(&error);
        if (readError != 0) {
            // The file system failed to give the bytes: that says nothing of what they are.
            return SystemFailure(readError, QStringLiteral("read the workbook"), path);
        }
        // An old binary or a password-protected workbook is told as what it is.
        return NotAZipFailure(path, why);
    }
    zip_error_fini(&error);
    workbook->source = archive;
    const auto damaged = [&](const QString& why) {
        return Failure(
            WorkbookError::DamagedWorkbook,
            QStringLiteral("The file '%1' is not a workbook that can be read (%2)").arg(path, why));
    };
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    quint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t entryStat;
        zip_stat_init(&entryStat);
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (!name || zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &entryStat) != 0 ||
            !(entryStat.valid & ZIP_STAT_SIZE)) {
            // Without a name and a size the entry can neither be found nor be held to the limits
            // below.
            return damaged(QStringLiteral("a damaged entry"));
        }
        if (entryStat.size > MaxPartSize) {
            // A valid part, only too large to unpack: said as the results reader says it.
            return TooLargeFailure(path, QString::fromUtf8(name), entryStat.size, MaxPartSize);
        }
        // The sizes that the parts claim bound what unpacking them can take:
        // a part that unpacks to more fails its checksum.
        total += entryStat.size;
        // Tested after each addition. As no single part exceeds MaxPartSize, the sum is stopped
        // just past the limit and cannot overflow.
        if (total > MaxTotalSize) {
            return damaged(QStringLiteral("its parts unpack to more than %1 MB").arg(MaxTotalSize >> 20));
        }
        // Records the name and the position in the archive; the contents are not unpacked yet.
        Workbook::Entry entry{name, {}, false, false, i};
        // A name ending in a slash is a folder. Marked as loaded with no data, it has nothing left
        // to unpack.
        if (!entry.name.empty() && entry.name.back() == '/') {
            entry.loaded = true;
        }
        workbook->entries.push_back(std::move(entry));
    }

    if (WorkbookFailure f = workbook->load(path); f.failed()) {
        return f;
    }
    // Made absolute, so that a later change of the working directory does not point it elsewhere.
    workbook->path = QFileInfo(path).absoluteFilePath();
    active = std::move(workbook);
    return {};
}

// Builds the workbook from the parts above and puts it through the same load as an opened one, so
// the rest of the engine needs no special case for it.
WorkbookFailure OoxmlWorkbookEngine::add() {
    auto workbook = std::make_unique<Workbook>();
    workbook->entries = {
        {"[Content_Types].xml", NewContentTypes}, {"_rels/.rels", NewRootRels},
        {"xl/workbook.xml", NewWorkbook},         {"xl/_rels/workbook.xml.rels", NewWorkbookRels},
        {"xl/worksheets/sheet1.xml", NewSheet},   {"xl/styles.xml", NewStyles}};
    if (WorkbookFailure f = workbook->load(QStringLiteral("new workbook")); f.failed()) {
        return f;
    }
    // It exists nowhere but in memory, so it counts as changed from the start.
    workbook->dirty = true;
    active = std::move(workbook);
    return {};
}

// With no workbook open, every cell reads as empty.
CellValue OoxmlWorkbookEngine::cell(int row, int column) const {
    if (!active) {
        return {};
    }
    return valueOf(active->findCell(row, column));
}

// Counts up from the given row to the first that shows nothing. If rows 1, 2 and 4 hold values,
// starting at 1 gives 3. There is no upper limit here: when the rows are filled down to MaxRows
// the result lies beyond it, and setCell refuses it.
int OoxmlWorkbookEngine::firstEmptyRow(int from) const {
    if (!active) {
        return from;
    }
    for (int row = from;; ++row) {
        // Rows taken in are judged by their nodes first, since edits are made there and the layout
        // still describes the sheet as it was scanned.
        if (const auto it = active->rows.find(row); it != active->rows.end()) {
            bool empty = true;
            for (pugi::xml_node c = it->second.first_child(); c && empty; c = c.next_sibling()) {
                // A formula keeps its row even when its result shows nothing;
                // so does a shared string that cannot be read, as in a streamed row.
                empty = LocalName(c.name()) != "c" ||
                        (!Child(c, "f") && valueOf(c).isEmpty() && !active->unreadSharedString(c));
            }
            if (empty) {
                return row;
            }
            continue;
        }
        // A row not taken in is judged from the scan, so looking for a free row does not unpack
        // the sheet again.
        if (active->streamed) {
            if (const RowSpan* span = active->spanOf(row); span && active->rowHolds(*span)) {
                continue;
            }
        }
        return row;
    }
}

// The t attribute decides how the cell is read, and a cell without one is a number. An empty node,
// as findCell gives for a missing cell, reads as empty.
CellValue OoxmlWorkbookEngine::valueOf(pugi::xml_node c) const {
    if (!c) {
        return {};
    }
    const std::string type = c.attribute("t").value();
    const pugi::xml_node v = Child(c, "v");
    const char* text = v.child_value();
    // Comes before the test for v, because inline text is held in an is element and such a cell
    // has no v.
    if (type == "inlineStr") {
        return CellValue::Text(StringItemText(Child(c, "is")));
    }
    if (!v) {
        return {};
    }
    if (type == "s") {
        active->readSharedStrings();
        const int index = v.text().as_int(-1);
        // An index that leads to no string reads as empty.
        if (index < 0 || index >= static_cast<int>(active->sharedStrings.size())) {
            return {};
        }
        return CellValue::Text(active->sharedStrings[static_cast<std::size_t>(index)]);
    }
    if (type == "str") {
        return CellValue::Text(UnescapeCellText(QString::fromUtf8(text)));
    }
    if (type == "b") {
        return CellValue::Boolean(v.text().as_int() != 0);
    }
    if (type == "e") {
        return CellValue{CellValue::Kind::Error, QString::fromUtf8(text), 0, {}};
    }
    if (type == "d") {
        // The first ten characters are the date, so "2024-03-05T10:00:00" reads as 5 March 2024.
        // Text that is no date is kept as text.
        const QDate date = QDate::fromString(QString::fromUtf8(text).left(10), Qt::ISODate);
        return date.isValid() ? CellValue::Date(date) : CellValue::Text(QString::fromUtf8(text));
    }
    bool ok = false;
    const double number = QString::fromUtf8(text).trimmed().toDouble(&ok);
    // Content that is not a number, under a type not handled above, reads as empty.
    if (!ok) {
        return {};
    }
    // Style 0 is that of unstyled cells and is not taken for a date, so a sheet without styled
    // numbers does not cause the styles to be read.
    const int style = c.attribute("s").as_int(0);
    auto* self = active.get();
    // The order matters: readStyles fills dateStyles, whose size is tested next.
    if (style > 0 && !self->readStyles().failed() && style < static_cast<int>(self->dateStyles.size()) &&
        self->dateStyles[static_cast<std::size_t>(style)]) {
        // A day number beyond the years 1 to 9999 is no date a spreadsheet
        // shows: it stays the number it is.
        const QDate base = self->date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
        // Drops the time of day: 45000.75 gives the same date as 45000. The range is tested while
        // the value is still a double, as converting one too large for the integer type is
        // undefined.
        const double day = std::floor(number);
        if (std::isfinite(day) && day >= static_cast<double>(base.daysTo(QDate(1, 1, 1))) &&
            day <= static_cast<double>(base.daysTo(QDate(9999, 12, 31)))) {
            return CellValue::Date(base.addDays(static_cast<qint64>(day)));
        }
    }
    return CellValue::Number(number);
}

// Checks what can fail first and then replaces the cell's contents. Rows and columns count from 1.
WorkbookFailure OoxmlWorkbookEngine::setCell(int row, int column, const CellValue& value) {
    if (!active) {
        return Failure(WorkbookError::NoWorkbook, QStringLiteral("There is no open workbook"));
    }
    if (row < 1 || row > MaxRows || column < 1 || column > MaxColumns) {
        return Failure(WorkbookError::BadCell,
                       QStringLiteral("The cell (%1, %2) is outside the worksheet").arg(row).arg(column));
    }
    int dateStyle = -1;
    // Done before the cell is touched, so that styles which cannot take a date leave the sheet as
    // it was.
    if (value.kind == CellValue::Kind::Date) {
        dateStyle = active->ensureDateStyle();
        if (dateStyle < 0) {
            return Failure(WorkbookError::DamagedWorkbook,
                           QStringLiteral("The workbook's styles cannot take a date format"));
        }
    }
    pugi::xml_node c = active->makeCell(row, column);
    if (!c) {
        return Failure(WorkbookError::DamagedWorkbook,
                       QStringLiteral("The row %1 of the workbook's sheet cannot be read").arg(row));
    }
    // Takes away the old value, and a formula with it. The style attribute stays, so the cell
    // keeps its look unless a date is written.
    while (pugi::xml_node child = c.first_child()) {
        c.remove_child(child);
    }
    // Every copy: a cell written twice over by a careless writer must not keep
    // an old type that would be read before the new one.
    for (const char* name : {"t", "vm", "cm"}) {
        while (c.remove_attribute(name)) {
        }
    }
    const std::string& p = active->prefix;
    switch (value.kind) {
    case CellValue::Kind::Empty:
        // Leaves the cell in place with its style and no value, which reads back as empty.
        break;
    case CellValue::Kind::Text:
    case CellValue::Kind::Error: {
        // Spreadsheet cells break lines with LF alone.
        QString text = value.text;
        // The order counts. Line breaks are joined first, so each takes one character of the
        // limit. The text is cut before it is escaped, so the limit applies to characters shown
        // and the cut cannot fall inside an escape.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text = EscapeCellText(text.left(MaxTextLength));
        c.append_attribute("t") = "inlineStr";
        pugi::xml_node t = c.append_child((p + "is").c_str()).append_child((p + "t").c_str());
        // Without this attribute a reader may drop spaces at the ends.
        if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace() || text.contains(u'\n'))) {
            t.append_attribute("xml:space") = "preserve";
        }
        t.text() = text.toUtf8().constData();
        break;
    }
    case CellValue::Kind::Number:
        // With t removed above, the cell reads as a number by default.
        c.append_child((p + "v").c_str()).text() = NumberText(value.number).c_str();
        break;
    case CellValue::Kind::Boolean:
        c.append_attribute("t") = "b";
        c.append_child((p + "v").c_str()).text() = value.number != 0 ? "1" : "0";
        break;
    case CellValue::Kind::Date: {
        const QDate base = active->date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
        // The date style replaces the cell's own, as a day number is told from any other number by
        // its style alone.
        while (c.remove_attribute("s")) {
        }
        c.append_attribute("s") = dateStyle;
        // The whole days from the base: 15 March 2023 is 45000, or 43538 in a workbook that counts
        // from 1904.
        c.append_child((p + "v").c_str()).text() = std::to_string(base.daysTo(value.date)).c_str();
        break;
    }
    }
    active->dirty = true;
    return {};
}

// Lets go of the workbook without saving it from here. With none open it does nothing.
void OoxmlWorkbookEngine::quit() {
    active.reset();
}

} // namespace quillet
