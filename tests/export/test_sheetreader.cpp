// The streaming sheet reader on crafted packages: what counts as a row and a
// cell (namespaces, missing references), values and their types, and the
// failures that name the part and the cell; files that are not workbooks.
#include "spreadsheetapps.h"

#include "workbook/foreignfile.h"
#include "workbook/sheetreader.h"
#include "workbook/workbookooxml.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <zip.h>

#include <cstring>

using namespace quillet;
using namespace quillet::testing;

namespace {

// The parts built below share this namespace, and the reader goes by it rather than by the prefix,
// as the cases with x: and p: names show.
const QByteArray Main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// Builds the entries of a package with one sheet, keyed by their path in the archive for
// WriteZip(). The strings and styles arguments are the inner XML of their parts, while sheet is a
// complete document, so that a case can damage its root as well.
QMap<QString, QByteArray> Package(const QByteArray& sheet, const QByteArray& strings = {},
                                  const QByteArray& styles = {}, const QByteArray& workbookPr = {}) {
    QMap<QString, QByteArray> entries;
    entries[QStringLiteral("[Content_Types].xml")] =
        R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)";
    entries[QStringLiteral("_rels/.rels")] =
        R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
    // The workbookPr text goes in front of the sheets element. The case with 1904 dates uses it to
    // switch the date system; the other cases leave it empty.
    entries[QStringLiteral("xl/workbook.xml")] =
        R"(<?xml version="1.0"?><workbook xmlns=")" + Main +
        R"(" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)" + workbookPr +
        R"(<sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)";
    QByteArray rels =
        R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)";
    // With no strings, both the part and its relationship are left out. That gives the case in
    // which a cell refers to a shared string although the workbook has no such part.
    if (!strings.isEmpty()) {
        rels +=
            R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)";
        entries[QStringLiteral("xl/sharedStrings.xml")] = "<sst xmlns=\"" + Main + "\">" + strings + "</sst>";
    }
    if (!styles.isEmpty()) {
        // This target starts with a slash and so counts from the root of the package, while the
        // other two are relative to xl/. The date cases pass only if the reader resolves this form
        // too.
        rels +=
            R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="/xl/styles.xml"/>)";
        entries[QStringLiteral("xl/styles.xml")] =
            "<styleSheet xmlns=\"" + Main + "\">" + styles + "</styleSheet>";
    }
    // The list is closed only here, after the optional relationships have been appended to it.
    entries[QStringLiteral("xl/_rels/workbook.xml.rels")] = rels + "</Relationships>";
    entries[QStringLiteral("xl/worksheets/sheet1.xml")] = sheet;
    return entries;
}

// Wraps rows in a well-formed sheet of the main namespace. Cases about the root element, prefixes
// or content outside sheetData write the whole document themselves.
QByteArray Sheet(const QByteArray& rows) {
    return "<?xml version=\"1.0\"?><worksheet xmlns=\"" + Main + "\"><sheetData>" + rows +
           "</sheetData></worksheet>";
}

// The rows as "row:column=value" lists: texts as they are, numbers with #,
// dates with @, truth values with ?, errors with !.
QString Dump(SheetReader& reader, int columns = 8) {
    QStringList rows;
    // nextRow() returns false at the end of the sheet and at a failure alike, so the text may hold
    // just the rows before the damage. The caller has to look at reader.failure() to tell the two
    // apart.
    while (reader.nextRow(columns)) {
        QStringList cells;
        for (int c = 0; c < columns; ++c) {
            const CellValue& v = reader.cells()[c];
            QString text;
            switch (v.kind) {
            // The continue belongs to the for loop, so an empty cell adds nothing to the list. An
            // empty text is a different kind and still shows, as in "E=".
            case CellValue::Kind::Empty:
                continue;
            case CellValue::Kind::Text:
                text = v.text;
                break;
            case CellValue::Kind::Number:
                text = u'#' + v.toString();
                break;
            case CellValue::Kind::Date:
                text = u'@' + v.toString();
                break;
            case CellValue::Kind::Boolean:
                text = u'?' + v.toString();
                break;
            case CellValue::Kind::Error:
                text = u'!' + v.text;
                break;
            }
            // The cells are indexed from 0 and the letters counted from 1, so index 1 becomes B.
            cells << QStringLiteral("%1=%2").arg(ColumnLetters(c + 1), text);
        }
        // A row without cells is listed too, as its number and a colon, so "5:" shows that the
        // reader reported an empty row 5.
        rows << QStringLiteral("%1:").arg(reader.row()) + cells.join(u',');
    }
    return rows.join(u';');
}

// A cell's s attribute is an index into cellXfs, counted from 0. Index 1 is a built-in date
// format, index 2 the custom year-month-day format, and index 3 a format of elapsed hours, which
// must not turn a number into a date.
const QByteArray DateStyles =
    R"(<numFmts count="2"><numFmt numFmtId="164" formatCode="yyyy\-mm\-dd"/><numFmt numFmtId="165" formatCode="[h]:mm"/></numFmts>)"
    R"(<cellXfs count="4"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/></cellXfs>)";

} // namespace

class TestSheetReader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reads_data();
    void reads();
    void filesThatAreNotWorkbooks();
    void anOverLargePartIsTooLarge();
    void resultsOfADamagedWorkbookAreAFailure();
};

// The first four columns are the arguments of Package() and the last is what Dump() must give. A
// failure is matched by part of its words, so a case can name just the text that matters to it.
void TestSheetReader::reads_data() {
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<QByteArray>("strings");
    QTest::addColumn<QByteArray>("styles");
    QTest::addColumn<QByteArray>("workbookPr");
    // Either the rows read or, starting with "failure: ", words of the failure.
    QTest::addColumn<QString>("expected");
    const QByteArray none;
    // C2 stands before A2 in the file, so the values must be placed by their references and not by
    // the order in which they arrive.
    QTest::newRow("references")
        << Sheet(R"(<row r="2"><c r="C2"><v>1.5</v></c><c r="A2" t="inlineStr"><is><t>a</t></is></c></row>)")
        << none << none << none << QStringLiteral("2:A=a,C=#1.5");
    // Without a reference, a row or cell takes the place after the one before it. The rows come
    // out as 1, 2, 5 and 6, and in row 2 the cell after B2 becomes C2.
    QTest::newRow("rows and cells without references")
        << Sheet(
               R"(<row><c t="inlineStr"><is><t>a</t></is></c><c><v>2</v></c></row><row><c r="B2"><v>3</v></c><c><v>4</v></c></row><row r="5"/><row><c><v>6</v></c></row>)")
        << none << none << none << QStringLiteral("1:A=a,B=#2;2:B=#3,C=#4;5:;6:A=#6");
    QTest::newRow("any prefix of the namespace")
        << QByteArray(
               R"(<x:worksheet xmlns:x=")" + Main +
               R"("><x:sheetData><x:row r="2"><x:c r="B2"><x:v>5</x:v></x:c></x:row></x:sheetData></x:worksheet>)")
        << none << none << none << QStringLiteral("2:B=#5");
    // Row 4 is skipped with everything in it, even though its cell is in the main namespace. In
    // row 5 the foreign cell B5 is dropped and A5 stays.
    QTest::newRow("rows of another namespace do not count")
        << QByteArray(
               R"(<worksheet xmlns=")" + Main +
               R"(" xmlns:p="urn:other"><sheetData><p:row r="4"><c r="A4"><v>9</v></c></p:row><row r="5"><c r="A5"><v>1</v></c><p:c r="B5"><v>2</v></p:c></row></sheetData></worksheet>)")
        << none << none << none << QStringLiteral("5:A=#1");
    // The default namespace declared on row 1 also covers the cells inside it, so the whole row
    // drops out. It ends with the row, and row 2 is read again.
    QTest::newRow("a default namespace of another kind on a row")
        << Sheet(R"(<row r="1" xmlns="urn:other"><c><v>1</v></c></row><row r="2"><c><v>2</v></c></row>)")
        << none << none << none << QStringLiteral("2:A=#2");
    QTest::newRow("rows outside sheetData do not count")
        << QByteArray(
               R"(<worksheet xmlns=")" + Main +
               R"("><extLst><row r="1"><c><v>7</v></c></row></extLst><sheetData><row r="3"><c><v>3</v></c></row></sheetData></worksheet>)")
        << none << none << none << QStringLiteral("3:A=#3");
    // The pieces of A1 must join into one text: the entity, the character reference, the CDATA
    // section taken literally, and _x000A_ turned into a line feed. In B1 the formula text is left
    // out, and the carriage return written as a reference survives.
    QTest::newRow("references, CDATA, escapes, a '>' in an attribute")
        << Sheet(
               R"(<row r="1"><c r="A1" t="inlineStr" x="a>b"><is><t>A &amp; B&#x263A;<![CDATA[<x>]]>_x000A_z</t></is></c>)"
               R"(<c r="B1" t="str"><f>A1</f><v>r&#13;&#10;n</v></c></row>)")
        << none << none << none << QStringLiteral("1:A=A & B\u263a<x>\nz,B=r\r\nn");
    // The index " 1 " is read despite the spaces around it. The second string joins its two runs
    // to "yz".
    QTest::newRow("shared strings, runs, phonetic runs left out")
        << Sheet(R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v> 1 </v></c></row>)")
        << QByteArray(
               R"(<si><t>x</t></si><si><r><t>y</t></r><r><rPr/><t>z</t></r><rPh><t>ignored</t></rPh></si>)")
        << none << none << QStringLiteral("1:A=x,B=yz");
    // Two strings make 0 and 1 the valid indices, so 2 is the first one past the end. A7 is fine,
    // which shows that the message names the cell at fault and not the row's first cell.
    QTest::newRow("a shared string that is not there")
        << Sheet(R"(<row r="7"><c r="A7" t="s"><v>0</v></c><c r="B7" t="s"><v>2</v></c></row>)")
        << QByteArray(R"(<si><t>x</t></si><si><t>y</t></si>)") << none << none
        << QStringLiteral("failure: xl/worksheets/sheet1.xml, cell B7 refers to shared string 2");
    QTest::newRow("shared strings without a part")
        << Sheet(R"(<row r="3"><c r="D3" t="s"><v>0</v></c></row>)") << none << none << none
        << QStringLiteral("failure: cell D3 refers to shared string 0");
    // Serial 45658 is 2025-01-01, and the .75 of the next cell is a time of day that the date
    // leaves out. Under a date style, 4.6e35 and -1 stay numbers because they give no date. Style
    // 9 lies past the four defined and counts as no date style; type d holds the date as text.
    QTest::newRow("date styles")
        << Sheet(
               R"(<row r="1"><c r="A1" s="1"><v>45658</v></c><c r="B1" s="2"><v>45658.75</v></c><c r="C1" s="3"><v>0.5</v></c>)"
               R"(<c r="D1" s="1"><v>4.6e35</v></c><c r="E1" s="1"><v>-1</v></c><c r="F1" s="9"><v>1</v></c><c r="G1" t="d"><v>2026-03-01T00:00:00</v></c></row>)")
        << none << DateStyles << none
        << QStringLiteral("1:A=@2025-01-01,B=@2025-01-01,C=#0.5,D=#4.6e+35,E=#-1,F=#1,G=@2026-03-01");
    // In the 1904 system day 0 is 1904-01-01, so the same style gives a date for 0 here. The flag
    // is written as the word true, which must count like a 1.
    QTest::newRow("1904 dates") << Sheet(R"(<row r="1"><c r="A1" s="1"><v>0</v></c></row>)") << none
                                << DateStyles << QByteArray(R"(<workbookPr date1904="true"/>)")
                                << QStringLiteral("1:A=@1904-01-01");
    // D1 has no content and is empty, so it is missing from the list. E1 is declared as an inline
    // string, which makes it an empty text instead.
    QTest::newRow("truth values and errors")
        << Sheet(
               R"(<row r="1"><c r="A1" t="b"><v>1</v></c><c r="B1" t="b"><v>0</v></c><c r="C1" t="e"><v>#DIV/0!</v></c><c r="D1"/><c r="E1" t="inlineStr"/></row>)")
        << none << none << none << QStringLiteral("1:A=?TRUE,B=?FALSE,C=!#DIV/0!,E=");
    QTest::newRow("a number that is none")
        << Sheet(R"(<row r="5"><c r="C5"><v>abc</v></c></row>)") << none << none << none
        << QStringLiteral("failure: xl/worksheets/sheet1.xml, cell C5 holds \"abc\", which is not a number");
    // Row numbers must rise. Row 3 after row 5 is damage and is not sorted into place.
    QTest::newRow("rows out of order") << Sheet(R"(<row r="5"/><row r="3"/>)") << none << none << none
                                       << QStringLiteral("failure: has row 3 after row 5");
    QTest::newRow("a cell reference that is none")
        << Sheet(R"(<row r="2"><c r="2B"><v>1</v></c></row>)") << none << none << none
        << QStringLiteral("failure: has a cell named \"2B\" in row 2");
    QTest::newRow("a worksheet in no namespace")
        << QByteArray(R"(<worksheet><sheetData><row r="1"><c><v>1</v></c></row></sheetData></worksheet>)")
        << none << none << none << QStringLiteral("failure: xl/worksheets/sheet1.xml holds no worksheet");
    QTest::newRow("a document type") << QByteArray("<!DOCTYPE x [<!ENTITY a \"b\">]>") + Sheet("") << none
                                     << none << none
                                     << QStringLiteral("failure: a document type declaration");
    // The end tag of the cell arrives while its v element is still open.
    QTest::newRow("a mismatched end tag")
        << Sheet(R"(<row r="1"><c><v>1</c></v></row>)") << none << none << none
        << QStringLiteral("failure: an end tag that closes no open element");
    // The first 90 bytes end inside the namespace of the root's start tag, so the reader runs out
    // of input before the root element is complete.
    QTest::newRow("cut short") << Sheet(R"(<row r="1"><c><v>1</v></c></row>)").left(90) << none << none
                               << none << QStringLiteral("failure: xl/worksheets/sheet1.xml cannot be read");
}

void TestSheetReader::reads() {
    QFETCH(QByteArray, sheet);
    QFETCH(QByteArray, strings);
    QFETCH(QByteArray, styles);
    QFETCH(QByteArray, workbookPr);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crafted.xlsx"));
    QVERIFY(WriteZip(path, Package(sheet, strings, styles, workbookPr)));
    SheetReader reader;
    const WorkbookFailure opened = reader.open(path);
    // Opening must succeed even for the damaged sheets. Their failures appear only while Dump()
    // pulls the rows, which is why failure() is checked after it.
    QVERIFY2(!opened.failed(), qPrintable(opened.description));
    const QString rows = Dump(reader);
    if (expected.startsWith(QStringLiteral("failure: "))) {
        QVERIFY2(reader.failure().failed(), qPrintable(rows));
        QCOMPARE(reader.failure().number, WorkbookError::DamagedWorkbook);
        // "failure: " has nine characters, so mid(9) leaves the words to look for.
        QVERIFY2(reader.failure().description.contains(expected.mid(9)),
                 qPrintable(reader.failure().description));
        QVERIFY(reader.failure().description.contains(path));
    } else {
        QVERIFY2(!reader.failure().failed(), qPrintable(reader.failure().description));
        QCOMPARE(rows, expected);
    }
}

void TestSheetReader::filesThatAreNotWorkbooks() {
    struct Case {
        const char* name;
        QByteArray bytes;
        QString says;
    };
    // Writes each character followed by a zero byte, which is UTF-16 in little-endian order, as
    // compound files store the names of their streams. It fits plain ASCII names, such as the ones
    // used here.
    auto utf16 = [](const char* text) {
        QByteArray wide;
        for (const char* p = text; *p; ++p) {
            wide += *p;
            wide += '\0';
        }
        return wide;
    };
    // Eight leading bytes and 504 zeros make a block of 512 bytes. The stream names that tell the
    // cases apart follow after it.
    const QByteArray ole = QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(504, '\0');
    const QString advice = QStringLiteral("save it as an Excel workbook (.xlsx) without a password");
    const Case cases[] = {
        {"encrypted.xlsx", ole + utf16("EncryptionInfo") + QByteArray(50, '\0') + utf16("EncryptedPackage"),
         QStringLiteral("is a password-protected (encrypted) workbook")},
        {"old.xls", ole + utf16("Workbook"), QStringLiteral("is a workbook in the old Excel format (.xls)")},
        {"other.doc", ole + utf16("WordDocument"),
         QStringLiteral("is an older Office file (an OLE compound file")},
        {"text.exl", "just some text", QStringLiteral("is not a workbook that can be read (")},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        // Closing writes out what is still buffered, so the reader finds the complete bytes on
        // disk.
        file.close();
        SheetReader reader;
        const WorkbookFailure read = reader.open(path);
        QVERIFY2(read.description.contains(c.says), qPrintable(read.description));
        QVERIFY(read.description.contains(path));
        // The advice to save the file again must appear for the three compound files and be absent
        // for the plain text, which has no workbook inside to save.
        QCOMPARE(read.description.contains(advice), IsOleContainer(c.bytes));
        // The export says the same.
        OoxmlWorkbookEngine engine;
        QCOMPARE(engine.open(path).description, read.description);
    }
    SheetReader reader;
    // A missing file has its own error number, and a folder is turned away before anything is read
    // from it.
    QCOMPARE(reader.open(dir.filePath(QStringLiteral("none.xlsx"))).number, WorkbookError::FileNotFound);
    QVERIFY(reader.open(dir.path()).description.contains(QStringLiteral("is not a regular file")));
}

void TestSheetReader::anOverLargePartIsTooLarge() {
    // Valid shared strings that unpack to 305 MB: too large, with the limit,
    // not a damaged entry. Written as a stream (spaces inside one text).
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge strings.xlsx"));
    // Passing a string here makes Package() write the relationship to the shared strings. Only the
    // part is then removed, so the entry added later under the same name is the one that the
    // relationship leads to.
    QMap<QString, QByteArray> entries =
        Package(Sheet(R"(<row r="1"><c t="s"><v>0</v></c></row>)"), "<si><t>x</t></si>");
    entries.remove(QStringLiteral("xl/sharedStrings.xml"));
    QVERIFY(WriteZip(path, entries));
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), 0, &error);
    QVERIFY(archive);
    // The size is that of the whole part, with head and tail included, and done is the position of
    // the next byte to hand out.
    struct Spaces {
        QByteArray head;
        QByteArray tail;
        zip_uint64_t size;
        zip_uint64_t done = 0;
    };
    // 305 shifted by 20 bits is 319,815,680 bytes, which is the 305 MB that the message must name.
    Spaces spaces{"<sst xmlns=\"" + Main + "\"><si><t>", "</t></si></sst>", zip_uint64_t(305) << 20};
    // The lambda captures nothing, so that it converts to the plain function pointer libzip takes.
    // What it needs reaches it through state.
    const auto callback = [](void* state, void* data, zip_uint64_t length,
                             zip_source_cmd_t cmd) -> zip_int64_t {
        auto* s = static_cast<Spaces*>(state);
        switch (cmd) {
        case ZIP_SOURCE_OPEN:
            // Rewinding at each open lets the source be read from its start again.
            s->done = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            auto* out = static_cast<char*>(data);
            zip_uint64_t n = 0;
            // Fills the buffer until it is full or the part ends. Once done has reached size, the
            // loop does not run and the 0 returned tells libzip that the data is over.
            while (n < length && s->done < s->size) {
                const zip_uint64_t at = s->done;
                // The tail takes the last bytes of the part. Positions before the head's length
                // come from head, those from tailAt on from tail, and what lies between is a
                // space, so the part stays well-formed XML.
                const zip_uint64_t tailAt = s->size - zip_uint64_t(s->tail.size());
                char c = ' ';
                if (at < zip_uint64_t(s->head.size())) {
                    c = s->head[qsizetype(at)];
                } else if (at >= tailAt) {
                    c = s->tail[qsizetype(at - tailAt)];
                }
                out[n++] = c;
                ++s->done;
            }
            return zip_int64_t(n);
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->size = s->size;
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        // There is nothing to release, since the state is a local variable of the test.
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                  ZIP_SOURCE_STAT, ZIP_SOURCE_FREE, ZIP_SOURCE_ERROR, -1);
        default:
            return 0;
        }
    };
    // The source keeps a pointer to spaces and reads through it while the archive is closed, so
    // spaces has to live until zip_close() has returned.
    zip_source_t* source = zip_source_function(archive, callback, &spaces);
    QVERIFY(source);
    const zip_int64_t index = zip_file_add(archive, "xl/sharedStrings.xml", source, 0);
    QVERIFY(index >= 0);
    // The long run of spaces deflates to very little, so the file on disk stays small although the
    // part is huge when unpacked.
    zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
    // libzip writes its changes on closing. Without this the shared strings would not be in the
    // file.
    QCOMPARE(zip_close(archive), 0);

    SheetReader reader;
    const WorkbookFailure read = reader.open(path);
    // Here open() itself fails, unlike the damaged cells above, and the number differs from
    // DamagedWorkbook.
    QCOMPARE(read.number, WorkbookError::OutOfMemory);
    QCOMPARE(read.description,
             QStringLiteral("The workbook '%1' is too large to read: its part "
                            "xl/sharedStrings.xml unpacks to 305 MB, more than the limit of "
                            "256 MB for one part")
                 .arg(path));
}

void TestSheetReader::resultsOfADamagedWorkbookAreAFailure() {
    // A damaged cell deep in the sessions fails the whole read: no table of
    // the rows before it.
    QByteArray rows =
        R"(<row r="1"><c r="A1" t="inlineStr"><is><t>T</t></is></c></row>)"
        R"(<row r="3"><c r="A3" t="inlineStr"><is><t>Client</t></is></c><c r="B3" t="inlineStr"><is><t>Total Score</t></is></c></row>)";
    // Rows 4 to 599 are 596 sound sessions. The first arg() fills in the row number at its three
    // places, the second a total from 0 to 6.
    for (int r = 4; r < 600; ++r) {
        rows += QStringLiteral(R"(<row r="%1"><c r="A%1" t="s"><v>0</v></c><c r="B%1"><v>%2</v></c></row>)")
                    .arg(r)
                    .arg(r % 7)
                    .toUtf8();
    }
    // The workbook has a single shared string, index 0, so index 1 makes this last row the damaged
    // one.
    rows += R"(<row r="600"><c r="A600" t="s"><v>1</v></c></row>)";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("damaged.xlsx"));
    QVERIFY(WriteZip(path, Package(Sheet(rows), "<si><t>Ann</t></si>")));
    const ResultsLoad load = ReadResultsWorkbook(path);
    QVERIFY(load.failure.failed());
    QVERIFY2(load.failure.description.contains(QStringLiteral("xl/worksheets/sheet1.xml, cell A600")),
             qPrintable(load.failure.description));
    QCOMPARE(load.table.rowCount(), 0);

    // Without the damage, the same rows read.
    rows.replace(R"(<v>1</v></c></row>)", R"(<v>0</v></c></row>)");
    QVERIFY(WriteZip(path, Package(Sheet(rows), "<si><t>Ann</t></si>")));
    const ResultsLoad good = ReadResultsWorkbook(path);
    QVERIFY2(!good.failure.failed(), qPrintable(good.failure.description));
    // 596 rows from the loop and row 600 make 597. Counted from 0, the last is 596, the row that
    // was damaged before.
    QCOMPARE(good.table.rowCount(), 597);
    QCOMPARE(good.table.cell(596, 0), CellValue::Text(QStringLiteral("Ann")));
}

QTEST_MAIN(TestSheetReader)
#include "test_sheetreader.moc"
