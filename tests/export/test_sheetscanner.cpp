// The sheet scanner on small crafted sheets: which it places and which it
// leaves to be read whole, and where it places the rows. Every sheet is fed
// whole, byte by byte and in small chunks, which must all place it alike; the
// rows of a sheet it places are read back with pugixml, as the engine later
// takes them.
#include "workbook/sheetscanner.h"

#include <QTest>

#include <pugixml.hpp>

#include <optional>
#include <string>

using namespace quillet;

namespace {

// The head ends right after the sheetData start tag, so the rows follow it directly. offsets()
// looks for the A1:B2 of this dimension.
const std::string Head = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                         R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                         R"(<dimension ref="A1:B2"/><sheetData>)";
// The closing line feed lies after the root element, so most sheets built here also check that
// white space there is accepted.
const std::string Tail = "</sheetData><pageMargins left=\"0.7\" right=\"0.7\"/></worksheet>\n";

std::string Sheet(const std::string& rows) {
    return Head + rows + Tail;
}

// Nothing comes back when a piece is refused or when finish() finds the sheet incomplete, so a
// partly filled layout does not reach the tests. The chunk must be above 0, or the loop would not
// advance.
std::optional<SheetLayout> Scan(const std::string& xml, std::size_t chunk) {
    SheetLayout layout;
    SheetScanner scanner(layout);
    for (std::size_t at = 0; at < xml.size(); at += chunk) {
        if (!scanner.feed(xml.data() + at, static_cast<qint64>(std::min(chunk, xml.size() - at)))) {
            return std::nullopt;
        }
    }
    if (!scanner.finish()) {
        return std::nullopt;
    }
    return layout;
}

// "r" for a row without a value, "r*" for one with, "r[i,j]" with the shared
// strings it shows, separated by spaces.
QString Rows(const SheetLayout& layout) {
    QStringList rows;
    for (const RowSpan& span : layout.rows) {
        // Both marks can stand together: "2*[3]" is row 2 with a value of its own and a cell
        // showing shared string 3.
        QString row = QString::number(span.r) + (span.value ? QStringLiteral("*") : QString());
        if (!span.shared.empty()) {
            QStringList indices;
            for (const int index : span.shared) {
                indices << QString::number(index);
            }
            row += QLatin1Char('[') + indices.join(QLatin1Char(',')) + QLatin1Char(']');
        }
        rows << row;
    }
    return rows.join(QLatin1Char(' '));
}

// Rows count from 1, so a badRow of 0 spoils none. Otherwise that one row gets an unknown
// reference in place of the known one.
std::string ManyRows(int count, int badRow) {
    std::string rows;
    for (int r = 1; r <= count; ++r) {
        rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) +
                "\" t=\"inlineStr\"><is><t>" + (r == badRow ? "a &foo; b" : "a &amp; b") +
                "</t></is></c></row>";
    }
    return rows;
}

} // namespace

class TestSheetScanner : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sheets_data();
    void sheets();
    void offsets();
};

void TestSheetScanner::sheets_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("placed");
    QTest::addColumn<QString>("rows"); // as Rows() gives them, when placed

    const auto add = [](const char* name, const std::string& xml, bool placed, const char* rows = "") {
        QTest::newRow(name) << QByteArray::fromStdString(xml) << placed << QString::fromLatin1(rows);
    };
    add("values and an empty row", Sheet(R"(<row r="1"><c r="A1"><v>5</v></c></row><row r="2"/>)"), true,
        "1* 2");
    // The second index has a space in front and must still be read as 17. Cells with shared
    // strings alone do not give the row a star.
    add("shared strings",
        Sheet(R"(<row r="1"><c r="A1" t="s"><v>3</v></c><c r="B1" t="s"><v> 17</v></c></row>)"), true,
        "1[3,17]");
    // A blank is no value for a cell of numbers, but it is one for a cell of text, so row 2 alone
    // gets the star.
    add("white space is no number",
        Sheet(R"(<row r="1"><c r="A1"><v> </v></c></row><row r="2"><c r="A2" t="str"><v> </v></c></row>)"),
        true, "1 2*");
    add("inline rich text", Sheet(R"(<row r="4"><c r="A4" t="inlineStr"><is><r><t>x</t></r></is></c></row>)"),
        true, "4*");
    add("prefixed names",
        R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData>)"
        R"(<x:row r="1"><x:c r="A1"><x:v>1</x:v></x:c></x:row></x:sheetData></x:worksheet>)",
        true, "1*");
    add("single quotes, '>' in a value, white space around '='",
        Sheet(R"(<row r='1' spans='1:2' note="a>b" ht = "15"><c r='A1' ><v>2</v ></c></row >)"), true, "1*");
    add("CDATA value", Sheet(R"(<row r="1"><c r="A1" t="str"><v><![CDATA[a<b&c]]></v></c></row>)"), true,
        "1*");
    add("comment in a row", Sheet(R"(<row r="1"><!-- <c r="A1"><v>1</v></c> --><c r="B1"/></row>)"), true,
        "1");
    add("known references",
        Sheet(
            R"(<row r="1" x="&quot;&apos;"><c r="A1" t="inlineStr"><is><t>&lt;&gt;&amp;&#65;&#x1F600;</t></is></c></row>)"),
        true, "1*");
    // The inner row element lies inside a cell. Taking it for a row of the sheet would end row 1
    // too early and spoil the spans after it.
    add("a row-named element inside a cell",
        Sheet(R"(<row r="1"><c r="A1"><extLst><row></row></extLst><v>1</v></c></row><row r="2"/>)"), true,
        "1* 2");
    add("document type without declarations",
        R"(<?xml version="1.0"?><!DOCTYPE worksheet><worksheet><sheetData><row r="1"/></sheetData></worksheet>)",
        true, "1");
    add("empty sheet data",
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData/></worksheet>)",
        true, "");
    // The empty list does not mean that no rows are expected: sheets() then skips the comparison
    // with the list and still checks the rows against pugixml.
    add("5,000 rows", Sheet(ManyRows(5000, 0)), true, "");
    // The '<' in an attribute and the unknown reference would be refused inside a row. Here they
    // stand outside the sheet data and do not matter.
    add("outside the rows, values are not judged",
        R"(<worksheet xmlns="a<b"><sheetData><row r="1"/></sheetData><headerFooter x="&nbsp;"/></worksheet>)",
        true, "1");

    // Depending on where the declaration is taken to end, the first or the second worksheet is the
    // sheet. Offsets into the wrong one would be useless, so it is not placed.
    add("a declaration that a '/>' ends early",
        R"(<?xml version="1.0" encoding="x"/><a/><worksheet><sheetData><row r="1"/></sheetData></worksheet>?>)"
        R"(<worksheet><sheetData><row r="1"/></sheetData></worksheet>)",
        false);
    add("a second sheet data",
        Head + R"(<row r="1"/></sheetData><sheetData><row r="2"/></sheetData></worksheet>)", false);
    // A foreign row is not skipped over: the whole sheet is refused. The same goes for an
    // undeclared prefix and for a namespace declared on the row itself.
    add("a row of another namespace", Sheet(R"(<row r="1"/><p:row xmlns:p="urn:p" r="4"/>)"), false);
    add("a row of another prefix", Sheet(R"(<row r="1"/><p:row r="4"/>)"), false);
    add("a namespace declared on a row", Sheet(R"(<row r="1" xmlns="urn:p"/>)"), false);
    add("sheet data of another prefix",
        R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
        R"(<row r="1"/></sheetData></x:worksheet>)",
        false);
    add("unknown reference", Sheet(R"(<row r="1"><c r="A1" t="str"><v>&foo;</v></c></row>)"), false);
    // The damage is in the last row, so 4,999 good rows before it must not be enough to place the
    // sheet.
    add("unknown reference in row 5,000", Sheet(ManyRows(5000, 5000)), false);
    add("reference without ';'", Sheet(R"(<row r="1"><c r="A1" t="str"><v>a &amp b</v></c></row>)"), false);
    add("reference to character 0", Sheet(R"(<row r="1"><c r="A1" t="str"><v>&#0;</v></c></row>)"), false);
    add("reference in an attribute", Sheet(R"(<row r="1" x="&nbsp;"><c r="A1"/></row>)"), false);
    add("'<' in an attribute", Sheet(R"(<row r="1"><c r="A1" x="a<b"/></row>)"), false);
    add("attribute without quotes", Sheet(R"(<row r="1"><c r=A1/></row>)"), false);
    add("attributes run together", Sheet(R"(<row r="1"><c r="A1"t="s"/></row>)"), false);
    add("attribute without value", Sheet(R"(<row r="1"><c r="A1" hidden/></row>)"), false);
    add("end tag that does not match", Sheet(R"(<row r="1"><c r="A1"><v>1</c></v></row>)"), false);
    add("end tag of another prefix", Sheet(R"(<row r="1"><c r="A1"><v>1</x:v></c></row>)"), false);
    add("unclosed cell", Sheet(R"(<row r="1"><c r="A1"></row>)"), false);
    add("'<' and a space", Sheet(R"(<row r="1">< c r="A1"/></row>)"), false);
    add("processing instruction in a row", Sheet(R"(<row r="1"><?x y?><c r="A1"/></row>)"), false);
    add("declaration in a row", Sheet(R"(<row r="1"><!ENTITY a "b"><c r="A1"/></row>)"), false);
    // The zero byte is added as a character, since a string literal converted to std::string would
    // end at it.
    add("NUL in a row",
        Sheet(std::string("<row r=\"1\"><c r=\"A1\" t=\"str\"><v>a") + '\0' + "b</v></c></row>"), false);
    // One formula is enough to have the sheet read whole, even when it comes after rows that could
    // be placed.
    add("formula in a later row",
        Sheet(R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="2"><c r="A2"><f>A1+1</f><v>2</v></c></row>)"),
        false);
    add("rows out of order", Sheet(R"(<row r="2"/><row r="1"/>)"), false);
    add("the same row twice", Sheet(R"(<row r="1"/><row r="1"/>)"), false);
    // A row without a number takes the one after the row before: 1, 2, then the given 5, then 6.
    add("rows without numbers follow the ones before",
        Sheet(R"(<row><c><v>1</v></c></row><row/><row r="5"><c t="s"><v>2</v></c></row><row></row>)"), true,
        "1* 2 5[2] 6");
    // The third cell follows C2 and so needs no reference. Its value gives the star, the first
    // cell the index 3.
    add("cells without references",
        Sheet(R"(<row r="2"><c t="s"><v>3</v></c><c r="C2"/><c><v>1</v></c></row>)"), true, "2*[3]");
    // 1048576 is the last row a sheet can have, so the row that follows would get a number past
    // the end.
    add("a row without number after the last row", Sheet(R"(<row r="1048576"/><row/>)"), false);
    // The row in the middle becomes row 4, so the numbered row 4 after it is a repetition and not
    // a step forward.
    add("a numbered row before the one it would follow", Sheet(R"(<row r="3"/><row/><row r="4"/>)"), false);
    add("an empty row number", Sheet(R"(<row r=""/>)"), false);
    add("an empty cell reference", Sheet(R"(<row r="1"><c r=""/></row>)"), false);
    add("row number that is no number", Sheet(R"(<row r="1x"/>)"), false);
    add("row 0", Sheet(R"(<row r="0"/>)"), false);
    add("row past the last", Sheet(R"(<row r="1048577"/>)"), false);
    add("document type with declarations",
        R"(<!DOCTYPE worksheet [<!ENTITY a "b">]><worksheet><sheetData/></worksheet>)", false);
    // The end tag of the worksheet is missing. Each piece so far may be in order, so it takes the
    // end of the input to show it.
    add("cut short", Head + R"(<row r="1"><c r="A1"><v>1</v></c></row></sheetData>)", false);
    add("a second root", Sheet("") + "<worksheet><sheetData/></worksheet>", false);
}

void TestSheetScanner::sheets() {
    QFETCH(QByteArray, xml);
    QFETCH(bool, placed);
    QFETCH(QString, rows);
    const std::string sheet = xml.toStdString();

    const std::optional<SheetLayout> whole = Scan(sheet, sheet.size());
    QCOMPARE(whole.has_value(), placed);
    // Small pieces cut through tags, references and end marks at many places, so state carried
    // from one feed() to the next is put to the test.
    for (const std::size_t chunk : {1, 3, 64}) {
        const std::optional<SheetLayout> cut = Scan(sheet, chunk);
        QCOMPARE(cut.has_value(), placed);
        if (placed) {
            QCOMPARE(Rows(*cut), Rows(*whole));
            QCOMPARE(cut->rows.size(), whole->rows.size());
            for (std::size_t i = 0; i < cut->rows.size(); ++i) {
                // Positions count from the start of the sheet and not of the piece, so they must
                // agree whatever the chunk size.
                QCOMPARE(cut->rows[i].begin, whole->rows[i].begin);
                QCOMPARE(cut->rows[i].end, whole->rows[i].end);
            }
        }
    }
    if (!placed) {
        return;
    }
    // An empty list beside rows that were found means that the case leaves them out, as the 5,000
    // rows do. When both are empty they are still compared.
    if (!rows.isEmpty() || whole->rows.empty()) {
        QCOMPARE(Rows(*whole), rows);
    }
    // Each row on its own, and all of them in one batch, read as the engine
    // reads them, and the rows of the whole sheet are exactly these; a row
    // without its number is the one after the row before.
    const auto number = [](pugi::xml_node row, int previous) {
        return row.attribute("r") ? row.attribute("r").as_int() : previous + 1;
    };
    std::string batch = "<batch>";
    int previous = 0;
    for (const RowSpan& span : whole->rows) {
        // The end is exclusive, so end minus begin is the length of the row with its tags.
        const std::string bytes = sheet.substr(static_cast<std::size_t>(span.begin),
                                               static_cast<std::size_t>(span.end - span.begin));
        pugi::xml_document doc;
        // pugixml does not resolve namespaces, so a row such as x:row can be parsed without the
        // root that declares its prefix.
        QVERIFY2(doc.load_buffer(bytes.data(), bytes.size()), bytes.c_str());
        QCOMPARE(doc.document_element().name(), whole->prefix + "row");
        QCOMPARE(number(doc.document_element(), previous), span.r);
        previous = span.r;
        // A span that reached into the next row would leave a second element here.
        QVERIFY(!doc.document_element().next_sibling());
        batch += bytes;
    }
    batch += "</batch>";
    pugi::xml_document rowsDoc;
    QVERIFY(rowsDoc.load_buffer(batch.data(), batch.size()));
    pugi::xml_document sheetDoc;
    QVERIFY(sheetDoc.load_buffer(sheet.data(), sheet.size()));
    const std::string sheetData = whole->prefix + "sheetData";
    const std::string row = whole->prefix + "row";
    std::size_t i = 0;
    previous = 0;
    // Walks the direct children of the sheet data, so a row element nested in a cell is not
    // counted, just as the scanner leaves it out.
    for (pugi::xml_node n = sheetDoc.document_element().child(sheetData.c_str()).child(row.c_str()); n;
         n = n.next_sibling(row.c_str()), ++i) {
        QVERIFY(i < whole->rows.size());
        QCOMPARE(number(n, previous), whole->rows[i].r);
        previous = whole->rows[i].r;
    }
    // The check inside the loop catches rows that the scanner missed; this one catches spans for
    // which the sheet has no row.
    QCOMPARE(i, whole->rows.size());
}

// Where the dimension's ref and the end of the sheet data are, for the
// engine's splices.
void TestSheetScanner::offsets() {
    const std::string sheet = Sheet(R"(<row r="1"><c r="A1"><v>5</v></c></row>)");
    // Fed in one piece and byte by byte, the offsets must come out the same.
    for (const std::size_t chunk : {sheet.size(), std::size_t{1}}) {
        const std::optional<SheetLayout> layout = Scan(sheet, chunk);
        QVERIFY(layout);
        QCOMPARE(layout->dimensionRef, std::string("A1:B2"));
        // The span covers the value without its quotes, so it can be replaced in place.
        QCOMPARE(sheet.substr(static_cast<std::size_t>(layout->dimensionBegin),
                              static_cast<std::size_t>(layout->dimensionEnd - layout->dimensionBegin)),
                 std::string("A1:B2"));
        // The offset points at the '<' of the end tag, which is 12 characters long. Text inserted
        // there lands after the last row.
        QCOMPARE(sheet.compare(static_cast<std::size_t>(layout->sheetDataClose), 12, "</sheetData>"), 0);
        // -1 means that the sheet data is not written as a single self-closing tag.
        QCOMPARE(layout->selfClosingBegin, qint64(-1));
        QCOMPARE(layout->prefix, std::string());
    }
    // With self-closing sheet data there is no end tag to insert before, so the layout gives the
    // span of the whole tag instead. The pieces of 5 bytes split the names.
    const std::string empty = "<x:worksheet xmlns:x=\"n\"><x:sheetData/></x:worksheet>";
    const std::optional<SheetLayout> layout = Scan(empty, 5);
    QVERIFY(layout);
    QCOMPARE(empty.substr(static_cast<std::size_t>(layout->selfClosingBegin),
                          static_cast<std::size_t>(layout->selfClosingEnd - layout->selfClosingBegin)),
             std::string("<x:sheetData/>"));
    // The prefix includes its colon, so a name is built by simply putting it in front, and it is
    // empty for a sheet without prefixes.
    QCOMPARE(layout->prefix, std::string("x:"));
    QCOMPARE(layout->dimensionBegin, qint64(-1));
}

QTEST_GUILESS_MAIN(TestSheetScanner)
#include "test_sheetscanner.moc"
