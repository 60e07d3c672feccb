/*
 * Checks a workbook engine by writing cells, saving, and reading the result back through the
 * engine, through the raw zip parts and, where installed, through LibreOffice and openpyxl. Tests
 * work on files in a temporary folder of their own, and fixtures are copied or read into memory
 * first, so no test depends on what another left behind. The usual path is add or open, setCell,
 * save or saveAs, quit, then open again, so that values compared at the end come from disk rather
 * than from memory. Other tests build or alter a package part by part to reach forms the engine
 * does not write itself. Failures are judged by the error number, often by the path in the
 * description, and by the bytes left on disk.
 */
#include "spreadsheetapps.h"
#include "workbook/workbookooxml.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <zip.h>

using namespace quillet;
using namespace quillet::testing;

// Lets CellValue travel through QVariant, which the CellValue columns of the data-driven tests and
// QFETCH rely on. The macro specialises a Qt template, so it has to stand outside the namespaces
// and name the type in full.
Q_DECLARE_METATYPE(quillet::CellValue)

namespace {

// How each part is stored, in the package's order: name, method, packed
// size and checksum.
QStringList StoredParts(const QString& path) {
    // An archive that cannot be opened gives an empty list, the same as one without entries. The
    // caller therefore compares the list's size with the number of parts it got from ZipEntries
    // before relying on it.
    QStringList parts;
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive) {
        return parts;
    }
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // The fields are joined with spaces, name first, so a caller can get the name back by
        // cutting at the first space. The checksum is padded to eight hex digits: 0x1a2b becomes
        // 00001a2b. Equal lines mean the same method, packed size and checksum, which is a
        // stricter test than equal unpacked content, since packing the same bytes anew may give
        // another size.
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st) == 0) {
            parts.append(QStringLiteral("%1 %2 %3 %4")
                             .arg(QString::fromUtf8(st.name))
                             .arg(st.comp_method)
                             .arg(st.comp_size)
                             .arg(st.crc, 8, 16, QLatin1Char('0')));
        }
    }
    // Closes the archive without writing anything, which suits a handle opened only for reading,
    // and frees it.
    zip_discard(archive);
    return parts;
}

// A file that cannot be opened reads as an empty array, just like an empty file.
QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole content, creating the file if need be. QVERIFY leaves the function it stands
// in with a plain return, so a helper that uses it has to return void.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// QUILLET_FIXTURES is joined to the literal beside it by the preprocessor, so it must be defined
// as a quoted string when this is compiled.
QString Fixture(const QString& name) {
    return QStringLiteral(QUILLET_FIXTURES "/export/") + name;
}

// The cellXfs list of a styles part, without its count.
QString CellFormats(const QByteArray& styles) {
    // The list is taken from between the cellXfs tags because a styles part may hold xf elements
    // in other lists too, such as cellStyleXfs, which must not be counted. Leaving out the opening
    // tag leaves out its count attribute, which changes when a format is added. The dot does not
    // match a line break, so the list has to stand on one line; without a match the result is
    // empty.
    const QRegularExpression re(QStringLiteral("<cellXfs[^>]*>(.*)</cellXfs>"));
    return re.match(QString::fromUtf8(styles)).captured(1);
}

// Makes a folder that even root cannot write into; false when the system
// offers no way to.
bool MakeUnwritable(const QString& folder) {
    ::chmod(QFile::encodeName(folder).constData(), 0555);
    // Root is not held back by permission bits, so the chmod above proves nothing by itself.
    // Trying to create a file shows whether the folder really refuses this user.
    QFile probe(QDir(folder).filePath(QStringLiteral(".probe")));
    if (!probe.open(QIODevice::WriteOnly)) {
        return true;
    }
    // The probe has to go before the folder is made immutable: after that nothing in it can be
    // removed, and the leftover would show up in the test's listing of the folder.
    probe.close();
    probe.remove();
    // The immutable flag stops root as well. The call gives a nonzero result when chattr is
    // absent, lacks the rights or meets a file system without the flag, and the caller then skips
    // its test.
    return QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder}) == 0;
}

void MakeWritable(const QString& folder) {
    // The flag is cleared before the permissions are restored, because an immutable folder refuses
    // chmod too. The result is ignored since the flag may never have been set, as when the
    // permission bits alone were enough.
    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), folder});
    ::chmod(QFile::encodeName(folder).constData(), 0755);
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data is not a
// test: it runs before the slot of the same name and supplies its rows, and the test then runs
// once for each row. The class has no data members, so tests share nothing through it.
class TestWorkbook : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void cellsAreKeptInSheetOrder();
    void openedWorkbookKeepsEverythingElse();
    void cellsInEveryFormTheyAreSaved();
    void foreignRowsAndDayNumbersBeyondDates_data();
    void foreignRowsAndDayNumbersBeyondDates();
    void dateStyleIsAddedOnce();
    void unreadableStylesAreKept();
    void dateFormatsThatCannotServe_data();
    void dateFormatsThatCannotServe();
    void stylesRelationshipThatLeadsAstray_data();
    void stylesRelationshipThatLeadsAstray();
    void lockFileRefusesTheWorkbook_data();
    void lockFileRefusesTheWorkbook();
    void openFailures_data();
    void openFailures();
    void alteredPartIsRefused();
    void saveAsKeepsAFileItCouldNotRead();
    void failedSaveLeavesWorkbookAsItWas();
    void saveAsIntoMissingFolder();
    void fileForUser();
    void libreOfficeReadsWhatWeWrite();
    void openpyxlReadsWhatWeWrite();
    void libreOfficeWorkbookKeepsSheetAndFormatting();

private:
    // A new workbook holding a results title, header and one row.
    static void writeResultsSheet(WorkbookEngine& engine);
};

void TestWorkbook::valuesRoundTrip_data() {
    // Two columns are needed because some values are meant to come back changed: line breaks are
    // normalised and overlong text is cut. For the rest both columns hold the same value.
    QTest::addColumn<CellValue>("written");
    QTest::addColumn<CellValue>("read");
    QTest::newRow("text") << CellValue::Text("Smith") << CellValue::Text("Smith");
    QTest::newRow("surrounding spaces") << CellValue::Text(" Q.4 ") << CellValue::Text(" Q.4 ");
    QTest::newRow("CR LF becomes a cell line break")
        << CellValue::Text("first\r\nsecond") << CellValue::Text("first\nsecond");
    QTest::newRow("markup characters") << CellValue::Text("<b> & \"x\"") << CellValue::Text("<b> & \"x\"");
    // XML 1.0 cannot hold U+0001 even as a character reference, so the character survives only if
    // it is written in the escaped form _x0001_ and decoded on reading. The letter after it is z
    // because a C++ hex escape takes in all hex digits that follow: "\x01b" would be one
    // character, 0x1b.
    QTest::newRow("control character")
        << CellValue::Text(QStringLiteral("a\x01z")) << CellValue::Text(QStringLiteral("a\x01z"));
    // In a workbook _x0041_ stands for the character with code 0x41, the letter A. Text that
    // happens to look like this must have its underscore escaped when written, or it would come
    // back as "A".
    QTest::newRow("text that looks like an escape")
        << CellValue::Text("_x0041_") << CellValue::Text("_x0041_");
    QTest::newRow("non-Latin text") << CellValue::Text(QStringLiteral("Zoë Ωmega 日本"))
                                    << CellValue::Text(QStringLiteral("Zoë Ωmega 日本"));
    // The text of 40000 characters is longer than the limit, so exactly the first MaxTextLength
    // characters are expected back, with no error.
    QTest::newRow("over the cell limit is cut")
        << CellValue::Text(QString(40000, u'x'))
        << CellValue::Text(QString(OoxmlWorkbookEngine::MaxTextLength, u'x'));
    QTest::newRow("integer") << CellValue::Number(42) << CellValue::Number(42);
    // 500 times 32767 is 16383500, far outside what a 16-bit integer can hold, so a number
    // narrowed on its way through the engine would show here.
    QTest::newRow("beyond 16 bits") << CellValue::Number(500.0 * 32767) << CellValue::Number(500.0 * 32767);
    QTest::newRow("negative fraction") << CellValue::Number(-3.25) << CellValue::Number(-3.25);
    QTest::newRow("boolean") << CellValue::Boolean(true) << CellValue::Boolean(true);
    QTest::newRow("date") << CellValue::Date(QDate(2026, 3, 14)) << CellValue::Date(QDate(2026, 3, 14));
    QTest::newRow("empty text") << CellValue::Text("") << CellValue::Text("");
}

void TestWorkbook::valuesRoundTrip() {
    QFETCH(CellValue, written);
    QFETCH(CellValue, read);
    QTemporaryDir dir;
    const QString path = dir.filePath("values.exl");
    OoxmlWorkbookEngine engine;
    QCOMPARE(engine.add().number, 0);
    QCOMPARE(engine.setCell(2, 3, written).number, 0);
    // The cell is compared with the expected value before anything is saved, so changes such as CR
    // LF to LF must already be made by setCell. The engine then answers the same before and after
    // a round trip.
    QCOMPARE(engine.cell(2, 3), read);
    QCOMPARE(engine.saveAs(path).number, 0);
    engine.quit();
    // After quit the old cells must be gone. This makes sure that the value compared below was
    // read from the file.
    QVERIFY(engine.cell(2, 3).isEmpty());
    QCOMPARE(engine.open(path).number, 0);
    QCOMPARE(engine.cell(2, 3), read);
    // Neighbours to the left and above stay empty, which would not hold if a row or column were
    // off by one.
    QVERIFY(engine.cell(2, 2).isEmpty());
    QVERIFY(engine.cell(1, 3).isEmpty());
}

void TestWorkbook::cellsAreKeptInSheetOrder() {
    QTemporaryDir dir;
    const QString path = dir.filePath("order.exl");
    OoxmlWorkbookEngine engine;
    engine.add();
    // Cells are set out of order in both directions, and one of them twice, so the order in the
    // file cannot come from the order of the calls.
    engine.setCell(5, 4, CellValue::Number(54));
    engine.setCell(3, 2, CellValue::Number(32));
    engine.setCell(5, 1, CellValue::Number(51));
    // Column 28 is AB, since 26 columns take single letters and AB is the second after them. It
    // must follow B3 although "AB3" sorts before "B3" as text, so columns have to be ordered by
    // number.
    engine.setCell(3, 28, CellValue::Number(328));
    engine.setCell(5, 4, CellValue::Text("replaced"));
    QCOMPARE(engine.saveAs(path).number, 0);
    const QString sheet = QString::fromUtf8(ZipEntries(path).value("xl/worksheets/sheet1.xml"));
    // Spreadsheet applications need rows and cells in ascending order.
    const QStringList refs = [&] {
        QStringList out;
        // The letters are optional in the pattern, so it catches row numbers such as "3" as well
        // as cell references such as "B3". One list then shows both the order of the rows and the
        // order of the cells inside them.
        for (const auto& m :
             QRegularExpression(QStringLiteral("<(?:row|c) r=\"([A-Z]*[0-9]+)\"")).globalMatch(sheet)) {
            out << m.captured(1);
        }
        return out;
    }();
    // D5 appears once although it was set twice: the later value took the place of the earlier
    // one.
    QCOMPARE(refs, QStringList({"3", "B3", "AB3", "5", "A5", "D5"}));
    engine.quit();
    QCOMPARE(engine.open(path).number, 0);
    QCOMPARE(engine.cell(5, 4), CellValue::Text("replaced"));
    QCOMPARE(engine.cell(3, 28), CellValue::Number(328));
}

void TestWorkbook::openedWorkbookKeepsEverythingElse() {
    QTemporaryDir dir;
    const QString path = dir.filePath("results.exl");
    QVERIFY(QFile::copy(Fixture("libreoffice-results.xlsx"), path));
    const QMap<QString, QByteArray> before = ZipEntries(path);
    QVERIFY(!before.isEmpty());
    const QStringList storedBefore = StoredParts(path);
    // Equal sizes show that StoredParts could open the archive and describe each entry; otherwise
    // the comparison after the save would work on an incomplete list.
    QCOMPARE(storedBefore.size(), before.size());

    OoxmlWorkbookEngine engine;
    QCOMPARE(engine.open(path).number, 0);
    // Shared strings and numbers as LibreOffice saved them.
    QCOMPARE(engine.cell(1, 1), CellValue::Text("Anxiety Scale"));
    // The trailing space belongs to the text and must survive reading.
    QCOMPARE(engine.cell(3, 3), CellValue::Text("Q.1 "));
    QCOMPARE(engine.cell(4, 1), CellValue::Text("Jones"));
    QCOMPARE(engine.cell(4, 2), CellValue::Number(12));
    QVERIFY(engine.cell(2, 1).isEmpty());
    QVERIFY(engine.cell(5, 1).isEmpty());

    // The three kinds of value reach different parts: text and number need only the sheet, while
    // the date also needs a cell format and so changes the styles. Zero is written to column C as
    // a real value, which carries the used range to C5.
    engine.setCell(5, 1, CellValue::Text("Smith"));
    engine.setCell(5, 2, CellValue::Date(QDate(2026, 3, 14)));
    engine.setCell(5, 3, CellValue::Number(0));
    QCOMPARE(engine.save().number, 0);

    const QMap<QString, QByteArray> after = ZipEntries(path);
    // The keys of a QMap are sorted, so this shows that no part was added, dropped or renamed. The
    // order inside the package is checked separately below.
    QCOMPARE(after.keys(), before.keys());
    // The parts that change: the sheet written, the styles (a date style),
    // the workbook (recalculation on opening) and the other sheet, whose
    // formula drops its cached result. Everything else is as LibreOffice
    // stored it.
    const QStringList changed{"xl/worksheets/sheet1.xml", "xl/styles.xml", "xl/workbook.xml",
                              "xl/worksheets/sheet2.xml"};
    // Compares the unpacked contents and names the part that differs on failure.
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (!changed.contains(it.key())) {
            QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
        }
    }
    // The parts keep their order, and those that do not change are copied
    // as LibreOffice packed them, byte for byte.
    const QStringList storedAfter = StoredParts(path);
    // The sizes must agree before the loop, which uses one index for both lists.
    QCOMPARE(storedAfter.size(), storedBefore.size());
    for (int i = 0; i < storedBefore.size(); ++i) {
        const QString name = storedBefore[i].section(u' ', 0, 0);
        QCOMPARE(storedAfter[i].section(u' ', 0, 0), name);
        if (!changed.contains(name)) {
            QCOMPARE(storedAfter[i], storedBefore[i]);
        }
    }
    // The first check shows that the fixture really has a cached result to lose. Afterwards the
    // formula and the cell's style remain and only the value is gone, so no reader can take 3 for
    // a result worked out after the change.
    QVERIFY(before.value("xl/worksheets/sheet2.xml").contains(R"(<f aca="false">1+2</f><v>3</v>)"));
    QVERIFY(
        after.value("xl/worksheets/sheet2.xml").contains(R"(<c r="B1" s="0"><f aca="false">1+2</f></c>)"));
    QVERIFY(!before.value("xl/workbook.xml").contains("fullCalcOnLoad"));
    // The calculation settings already there are kept, and the request to recalculate is added to
    // the same element.
    QVERIFY(after.value("xl/workbook.xml")
                .contains(R"(<calcPr iterateCount="100" refMode="A1" iterate="false" iterateDelta="0.001" )"
                          R"(fullCalcOnLoad="1"/>)"));
    // Existing styles keep their numbers; ours comes after them.
    const QString formatsBefore = CellFormats(before.value("xl/styles.xml"));
    QVERIFY(!formatsBefore.isEmpty());
    // A cell names its format by position in this list. A new format may therefore only be added
    // at the end: one put in front would shift the positions and give existing cells another look.
    QVERIFY(CellFormats(after.value("xl/styles.xml")).startsWith(formatsBefore));
    const QString sheet = QString::fromUtf8(after.value("xl/worksheets/sheet1.xml"));
    // The untouched title still points to entry 0 of the shared strings and keeps its style. The
    // shared strings part is not among the changed ones, so its numbering has to stay valid.
    QVERIFY(sheet.contains(R"(<c r="A1" s="1" t="s"><v>0</v></c>)"));
    QVERIFY(sheet.contains(R"(<col collapsed="false" customWidth="true")"));
    // The used range has to take in the row just written: column C and row 5 give A1:C5.
    QVERIFY(sheet.contains(R"(<dimension ref="A1:C5"/>)"));

    engine.quit();
    QCOMPARE(engine.open(path).number, 0);
    QCOMPARE(engine.cell(4, 1), CellValue::Text("Jones"));
    QCOMPARE(engine.cell(5, 1), CellValue::Text("Smith"));
    QCOMPARE(engine.cell(5, 2), CellValue::Date(QDate(2026, 3, 14)));
}

void TestWorkbook::cellsInEveryFormTheyAreSaved() {
    // A workbook as other writers save it: a namespace prefix, rows and cells
    // without numbers, formula results, rich and inline text, ISO dates, a
    // sheet that is not the first part of the package.
    const QMap<QString, QByteArray> package{
        {"[Content_Types].xml",
         R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
         R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
         R"(<Default Extension="xml" ContentType="application/xml"/></Types>)"},
        {"_rels/.rels",
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship )"
         R"(Id="r1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" )"
         R"(Target="/book/main.xml"/></Relationships>)"},
        {"book/main.xml",
         R"(<x:workbook xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
         R"(xmlns:rel="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><x:sheets>)"
         R"(<x:sheet name="Data" sheetId="7" rel:id="s7"/></x:sheets></x:workbook>)"},
        {"book/_rels/main.xml.rels",
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship )"
         R"(Id="s7" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" )"
         R"(Target="sheets/../sheets/data.xml"/></Relationships>)"},
        {"book/sheets/data.xml",
         R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData>)"
         R"(<x:row><x:c t="str"><x:f>"a"&amp;"b"</x:f><x:v>ab</x:v></x:c><x:c><x:f>1+2</x:f><x:v>3</x:v></x:c>)"
         R"(<x:c t="b"><x:v>1</x:v></x:c><x:c t="e" t="n"><x:v>#DIV/0!</x:v></x:c></x:row>)"
         R"(<x:row><x:c t="inlineStr"><x:is><x:r><x:t xml:space="preserve">rich </x:t></x:r><x:r><x:t>text</x:t>)"
         R"(</x:r></x:is></x:c><x:c t="d"><x:v>2026-03-14T00:00:00</x:v></x:c><x:c t="inlineStr"><x:is>)"
         R"(<x:t>line_x000D_</x:t></x:is></x:c></x:row></x:sheetData></x:worksheet>)"}};
    // Finding the sheet takes three steps: the root relationship leads to /book/main.xml, the
    // sheet's rel:id s7 is looked up in the relationships beside that part, and the target
    // sheets/../sheets/data.xml is resolved against book/ to book/sheets/data.xml. Neither fixed
    // part names nor the usual prefixes would get there.
    QTemporaryDir dir;
    const QString path = dir.filePath("foreign.exl");
    QVERIFY(WriteZip(path, package));
    OoxmlWorkbookEngine engine;
    QCOMPARE(engine.open(path).number, 0);
    // Rows and cells carry no references here, so their positions count: the first c in the first
    // row is A1, the next B1. Both formula cells read as their saved results, one as text and the
    // other as a number.
    QCOMPARE(engine.cell(1, 1), CellValue::Text("ab"));
    QCOMPARE(engine.cell(1, 2), CellValue::Number(3));
    QCOMPARE(engine.cell(1, 3), CellValue::Boolean(true));
    // This cell gives its type twice, as e and then n, and the first one counts. The inner
    // parentheses are needed because the preprocessor would otherwise split the macro's arguments
    // at the commas between the braces.
    QCOMPARE(engine.cell(1, 4), (CellValue{CellValue::Kind::Error, "#DIV/0!", 0, {}}));
    // The two runs are joined in order, and the space at the end of the first one is kept.
    QCOMPARE(engine.cell(2, 1), CellValue::Text("rich text"));
    QCOMPARE(engine.cell(2, 2), CellValue::Date(QDate(2026, 3, 14)));
    // The escape _x000D_ stands for a carriage return, code 0x0D, and is decoded in inline text
    // too.
    QCOMPARE(engine.cell(2, 3), CellValue::Text("line\r"));
    QVERIFY(engine.cell(3, 1).isEmpty());

    // Writing over a formula leaves a plain value; a workbook without styles
    // gets a style sheet for the date; a cell typed twice over takes the new
    // type alone.
    engine.setCell(1, 2, CellValue::Number(7));
    engine.setCell(3, 1, CellValue::Date(QDate(2026, 3, 15)));
    engine.setCell(1, 4, CellValue::Text("written"));
    QCOMPARE(engine.save().number, 0);
    engine.quit();
    QCOMPARE(engine.open(path).number, 0);
    // A formula keeps no result from before the save: it is worked out anew
    // when a spreadsheet application opens the workbook.
    QVERIFY(engine.cell(1, 1).isEmpty());
    // The three written cells read as plain values. D1 would still read as an error if either of
    // its old types had been left on it.
    QCOMPARE(engine.cell(1, 2), CellValue::Number(7));
    QCOMPARE(engine.cell(3, 1), CellValue::Date(QDate(2026, 3, 15)));
    QCOMPARE(engine.cell(1, 4), CellValue::Text("written"));
    const QMap<QString, QByteArray> after = ZipEntries(path);
    // The formula that was overwritten is gone, while the one in A1 keeps its text and only lost
    // its result.
    QVERIFY(!after.value("book/sheets/data.xml").contains("<x:f>1+2</x:f>"));
    QVERIFY(after.value("book/sheets/data.xml").contains("<x:f>\"a\"&amp;\"b\"</x:f>"));
    // A new part needs more than its file. The package declares xml files as plain
    // application/xml, so the styles need an entry of their own by part name, and the workbook
    // needs a relationship to them. The relationship's target is relative to book/, while the
    // content type names the part from the package root.
    QVERIFY(after.contains("book/styles.xml"));
    QVERIFY(after.value("[Content_Types].xml").contains("PartName=\"/book/styles.xml\""));
    QVERIFY(after.value("book/_rels/main.xml.rels").contains("Target=\"styles.xml\""));
}

void TestWorkbook::foreignRowsAndDayNumbersBeyondDates_data() {
    // Each row gives the content of sheetData, the answer expected from firstEmptyRow(4), and the
    // value expected in B4. Where B4 is filled the first empty row is 5; where row 4 exists only
    // in a foreign namespace it is still 4.
    QTest::addColumn<QByteArray>("sheetData");
    QTest::addColumn<int>("firstEmpty");
    QTest::addColumn<CellValue>("b4");
    // The workbook's second cell format is its date format.
    QTest::newRow("a row of another namespace is no row")
        << QByteArray(R"(<row r="3"><c r="A3" t="inlineStr"><is><t>Client</t></is></c></row>)"
                      R"(<p:row xmlns:p="urn:p" r="4"><c r="A4" t="inlineStr"><is><t>x</t></is></c></p:row>)")
        << 4 << CellValue();
    // Day 46095 is 14 March 2026, and the fraction .5 is noon of that day. The date is expected
    // without its time.
    QTest::newRow("a date-styled day number")
        << QByteArray(R"(<row r="4"><c r="B4" s="1"><v>46095.5</v></c></row>)") << 5
        << CellValue::Date(QDate(2026, 3, 14));
    // Day 2958465 is the last one with a four-digit year. The next case is one day later and shows
    // the border from the other side: the same style, but the value remains a number.
    QTest::newRow("the last day of 9999")
        << QByteArray(R"(<row r="4"><c r="B4" s="1"><v>2958465</v></c></row>)") << 5
        << CellValue::Date(QDate(9999, 12, 31));
    QTest::newRow("a day number past 9999 stays a number")
        << QByteArray(R"(<row r="4"><c r="B4" s="1"><v>2958466</v></c></row>)") << 5
        << CellValue::Number(2958466);
    // A value this large does not fit in any built-in integer type, so its range has to be checked
    // before it is converted to a day. The negative case asks the same at the other end.
    QTest::newRow("4.6e35 stays a number")
        << QByteArray(R"(<row r="4"><c r="B4" s="1"><v>4.6e35</v></c></row>)") << 5
        << CellValue::Number(4.6e35);
    QTest::newRow("-4.6e35 stays a number")
        << QByteArray(R"(<row r="4"><c r="B4" s="1"><v>-4.6e35</v></c></row>)") << 5
        << CellValue::Number(-4.6e35);
}

// The sheet with a foreign row is read whole (the scanner leaves it to the
// full reader), the others as a stream.
void TestWorkbook::foreignRowsAndDayNumbersBeyondDates() {
    QFETCH(QByteArray, sheetData);
    QFETCH(int, firstEmpty);
    QFETCH(CellValue, b4);
    QTemporaryDir dir;
    const QString path = dir.filePath("book.exl");
    {
        // The engine first makes a workbook with a date in it, so that the package has a date
        // format for s="1" to refer to. The block ends the engine's life before the file is taken
        // apart and written anew.
        OoxmlWorkbookEngine engine;
        QCOMPARE(engine.add().number, 0);
        QCOMPARE(engine.setCell(1, 2, CellValue::Date(QDate(2026, 3, 14))).number, 0);
        QCOMPARE(engine.saveAs(path).number, 0);
    }
    QMap<QString, QByteArray> parts = ZipEntries(path);
    QVERIFY(parts.value("xl/styles.xml").contains("yyyy-mm-dd"));
    // Only the sheet is replaced. Styles, relationships and content types stay as the engine wrote
    // them, so what is read differs only through the row under test.
    parts["xl/worksheets/sheet1.xml"] =
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
        sheetData + "</sheetData></worksheet>";
    QVERIFY(WriteZip(path, parts));
    OoxmlWorkbookEngine engine;
    QCOMPARE(engine.open(path).number, 0);
    QCOMPARE(engine.firstEmptyRow(4), firstEmpty);
    QCOMPARE(engine.cell(4, 2), b4);
    // A4 is empty in each case. In the first one this means that the x in the foreign row was not
    // taken for a cell.
    QCOMPARE(engine.cell(4, 1), CellValue());
}

void TestWorkbook::dateStyleIsAddedOnce() {
    QTemporaryDir dir;
    const QString path = dir.filePath("dates.exl");
    QVERIFY(QFile::copy(Fixture("libreoffice-results.xlsx"), path));
    OoxmlWorkbookEngine engine;
    // Each pass opens the file afresh and writes one date, 5, 6 and then 7 March. From the second
    // pass on the engine has to find the date format in the saved styles instead of adding
    // another.
    for (int row = 5; row <= 7; ++row) {
        QCOMPARE(engine.open(path).number, 0);
        engine.setCell(row, 2, CellValue::Date(QDate(2026, 3, row)));
        QCOMPARE(engine.save().number, 0);
        engine.quit();
    }
    const QByteArray styles = ZipEntries(path).value("xl/styles.xml");
    // The format code is there once, and the cell formats have grown by one, not by three. Both
    // are counted, since either list could grow without the other.
    QCOMPARE(styles.count("formatCode=\"yyyy-mm-dd\""), 1);
    const QByteArray original = ZipEntries(Fixture("libreoffice-results.xlsx")).value("xl/styles.xml");
    QCOMPARE(CellFormats(styles).count("<xf "), CellFormats(original).count("<xf ") + 1);
    QCOMPARE(engine.open(path).number, 0);
    QCOMPARE(engine.cell(7, 2), CellValue::Date(QDate(2026, 3, 7)));
}

void TestWorkbook::unreadableStylesAreKept() {
    // A styles part cut short after its cell formats: no date can be given a
    // format, however often one is written, and the part is saved as it was.
    QMap<QString, QByteArray> package = ZipEntries(Fixture("libreoffice-results.xlsx"));
    QByteArray& styles = package["xl/styles.xml"];
    QVERIFY(styles.contains("</cellXfs>"));
    // The closing tag is ten characters long, so the cut falls right after it: the cell formats
    // are complete, but the root element is never closed. Because styles refers to the entry
    // inside package, the shortened bytes are both what goes into the file and what is compared at
    // the end.
    styles.truncate(styles.indexOf("</cellXfs>") + 10);
    QTemporaryDir dir;
    const QString path = dir.filePath("results.exl");
    QVERIFY(WriteZip(path, package));
    OoxmlWorkbookEngine engine;
    QCOMPARE(engine.open(path).number, 0);
    // The second attempt must fail like the first. A refused date may not leave anything behind
    // that makes a later one seem to succeed.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        QCOMPARE(engine.setCell(9, 2, CellValue::Date(QDate(2026, 3, 14))).number,
                 WorkbookError::DamagedWorkbook);
    }
    // Values that need no format are still accepted, and the workbook can be saved despite its
    // damaged styles.
    QCOMPARE(engine.setCell(9, 1, CellValue::Text("Smith")).number, 0);
    QCOMPARE(engine.save().number, 0);
    QCOMPARE(ZipEntries(path).value("xl/styles.xml"), styles);
}

void TestWorkbook::dateFormatsThatCannotServe_data() {
    QTest::addColumn<QByteArray>("formats"); // numFmts and cellXfs of the styles part
    // A cell format refers to a number format by its numFmtId. Without one there is nothing to
    // refer to, so finding the format code alone is not enough.
    QTest::newRow("our format without a number") << QByteArray(
        R"(<numFmts count="1"><numFmt formatCode="yyyy-mm-dd"/></numFmts>)"
        R"(<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellXfs>)");
    // The only cell format here is number 0, which is also the one that applies to cells naming no
    // style.
    QTest::newRow("our format in the default style") << QByteArray(
        R"(<numFmts count="1"><numFmt numFmtId="164" formatCode="yyyy-mm-dd"/></numFmts>)"
        R"(<cellXfs count="1"><xf numFmtId="164" fontId="0" fillId="0" borderId="0"/></cellXfs>)");
}

void TestWorkbook::dateFormatsThatCannotServe() {
    // Styles an earlier export seems to have left: a date written now must
    // still read back as a date.
    QFETCH(QByteArray, formats);
    QTemporaryDir dir;
    const QString path = dir.filePath("results.exl");
    OoxmlWorkbookEngine engine;
    engine.add();
    QCOMPARE(engine.saveAs(path).number, 0);
    QMap<QString, QByteArray> package = ZipEntries(path);
    package["xl/styles.xml"] =
        R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" + formats +
        "</styleSheet>";
    // The engine's own package is used with just the styles exchanged, so the sheet and
    // relationships around them are known to fit.
    QVERIFY(WriteZip(path, package));
    QCOMPARE(engine.open(path).number, 0);
    QCOMPARE(engine.setCell(4, 2, CellValue::Date(QDate(2026, 3, 14))).number, 0);
    QCOMPARE(engine.save().number, 0);
    // A second engine reads the file, so the date can only come from what was saved.
    OoxmlWorkbookEngine reader;
    QCOMPARE(reader.open(path).number, 0);
    QCOMPARE(reader.cell(4, 2), CellValue::Date(QDate(2026, 3, 14)));
    QVERIFY(reader.cell(4, 1).isEmpty());
}

void TestWorkbook::stylesRelationshipThatLeadsAstray_data() {
    QTest::addColumn<QByteArray>("target"); // the styles relationship's target, as the file has it
    QTest::addColumn<bool>("dateWritten");
    // A relationship to a part that is not there leaves room for a new style sheet, so the date is
    // accepted.
    QTest::newRow("missing part") << QByteArray(R"(Target="gone.xml")") << true;
    // With the target given twice the first one counts, and it leads nowhere, so the outcome is
    // the same as for a missing part.
    QTest::newRow("target repeated, the first one missing")
        << QByteArray(R"(Target="gone.xml" Target="worksheets/sheet1.xml")") << true;
    // Here the target exists but is the worksheet. Writing styles there would destroy the cells,
    // so the date has to be refused.
    QTest::newRow("the worksheet") << QByteArray(R"(Target="worksheets/sheet1.xml")") << false;
}

void TestWorkbook::stylesRelationshipThatLeadsAstray() {
    // The workbook's styles relationship leads to a part that is not there, or
    // to one that is no style sheet, while a part called styles.xml lies there
    // unused. A date written now reads back as a date or is refused, and no
    // other part is taken for the styles.
    QFETCH(QByteArray, target);
    QFETCH(bool, dateWritten);
    QTemporaryDir dir;
    const QString path = dir.filePath("results.exl");
    OoxmlWorkbookEngine engine;
    engine.add();
    QCOMPARE(engine.setCell(3, 1, CellValue::Text("Smith")).number, 0);
    QCOMPARE(engine.saveAs(path).number, 0);
    QMap<QString, QByteArray> package = ZipEntries(path);
    QByteArray& rels = package["xl/_rels/workbook.xml.rels"];
    // QByteArray::replace does nothing when the text is not found, so the expected target is
    // checked first. Without this the test could run on an unchanged relationship.
    QVERIFY(rels.contains(R"(Target="styles.xml")"));
    rels.replace(R"(Target="styles.xml")", target);
    // Taken before the save, as the state xl/styles.xml must still have at the end: the part is in
    // the package but no relationship leads to it.
    const QByteArray unused = package.value("xl/styles.xml");
    QVERIFY(WriteZip(path, package));
    QCOMPARE(engine.open(path).number, 0);
    const int written = engine.setCell(4, 2, CellValue::Date(QDate(2026, 3, 14))).number;
    // The cast gives both branches the type int, the type of written.
    QCOMPARE(written, dateWritten ? 0 : int(WorkbookError::DamagedWorkbook));
    QCOMPARE(engine.save().number, 0);
    OoxmlWorkbookEngine reader;
    QCOMPARE(reader.open(path).number, 0);
    // The save goes through whether or not the date was accepted, and the text set earlier is
    // still there, so the sheet was not overwritten by styles.
    QCOMPARE(reader.cell(3, 1), CellValue::Text("Smith"));
    QCOMPARE(reader.cell(4, 2), dateWritten ? CellValue::Date(QDate(2026, 3, 14)) : CellValue::Empty());
    QCOMPARE(ZipEntries(path).value("xl/styles.xml"), unused);
}

void TestWorkbook::lockFileRefusesTheWorkbook_data() {
    QTest::addColumn<QString>("lockName");
    // Both names are built from the workbook's own: LibreOffice puts .~lock. before it and # after
    // it, Excel puts ~$ before it. The lock lies in the same folder as the workbook.
    QTest::newRow("LibreOffice") << ".~lock.results.exl#";
    QTest::newRow("Excel") << "~$results.exl";
}

void TestWorkbook::lockFileRefusesTheWorkbook() {
    QFETCH(QString, lockName);
    QTemporaryDir dir;
    const QString path = dir.filePath("results.exl");
    QVERIFY(QFile::copy(Fixture("libreoffice-results.xlsx"), path));
    // The content is arbitrary text, so the presence of the file has to be enough.
    WriteBytes(dir.filePath(lockName), "locked");
    const QByteArray bytes = ReadBytes(path);

    OoxmlWorkbookEngine engine;
    const WorkbookFailure failure = engine.open(path);
    QCOMPARE(failure.number, WorkbookError::FileInUse);
    QVERIFY(failure.description.contains(path));
    QVERIFY(engine.cell(1, 1).isEmpty());
    // The lock also has to hold when the engine comes with a new workbook and wants to save over
    // the locked file. The bytes compared at the end show that neither call touched it.
    engine.add();
    QCOMPARE(engine.saveAs(path).number, WorkbookError::FileInUse);
    QCOMPARE(ReadBytes(path), bytes);
}

void TestWorkbook::openFailures_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("number");
    // The content is not used in this case: exists is false, so no file is created.
    QTest::newRow("missing") << QByteArray() << false << WorkbookError::FileNotFound;
    QTest::newRow("not a zip") << QByteArray("Client,Date\nSmith,2026-03-14\n") << true
                               << WorkbookError::DamagedWorkbook;
    QTest::newRow("empty file") << QByteArray() << true << WorkbookError::DamagedWorkbook;
    QByteArray flipped = ReadBytes(Fixture("libreoffice-results.xlsx"));
    // Exclusive or with a nonzero value is certain to change the byte, whatever it was. The length
    // stays the same, so the file still has the outline of a zip and the damage lies inside it.
    flipped[flipped.size() / 3] = static_cast<char>(flipped[flipped.size() / 3] ^ 0x55);
    QTest::newRow("damaged entry") << flipped << true << WorkbookError::DamagedWorkbook;
    // A zip keeps its directory of entries at the end, so the first 2000 bytes have lost it.
    QTest::newRow("truncated workbook") << ReadBytes(Fixture("libreoffice-results.xlsx")).left(2000) << true
                                        << WorkbookError::DamagedWorkbook;
}

void TestWorkbook::openFailures() {
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    QFETCH(int, number);
    QTemporaryDir dir;
    const QString path = dir.filePath("results.exl");
    if (exists) {
        WriteBytes(path, content);
    }
    OoxmlWorkbookEngine engine;
    const WorkbookFailure failure = engine.open(path);
    QCOMPARE(failure.number, number);
    // The message must name the file, so that the user can tell which one could not be opened.
    QVERIFY(failure.description.contains(path));
}

void TestWorkbook::alteredPartIsRefused() {
    // Stored parts, one of them changed after its checksum was written: the
    // change reads as plausible XML, so only the checksum tells.
    const QByteArray altered = ReadBytes(Fixture("altered-part.xlsx"));
    // The parts are stored uncompressed, so the name can be found and changed directly in the
    // zip's bytes. Finding it exactly once means the replacement below touches nothing else.
    QCOMPARE(altered.count("Smyth"), 1);
    QTemporaryDir dir;
    const QString path = dir.filePath("results.exl");
    // Smith and Smyth have the same length, so the offsets and sizes in the zip stay right. With
    // Smith the checksum fits and the file opens, which shows that the one letter is all that is
    // wrong with the fixture. The copy is needed because replace changes the array it is called
    // on.
    WriteBytes(path, QByteArray(altered).replace("Smyth", "Smith"));
    OoxmlWorkbookEngine engine;
    QCOMPARE(engine.open(path).number, 0);
    QCOMPARE(engine.cell(4, 1), CellValue::Text("Smith"));
    engine.quit();

    WriteBytes(path, altered);
    const WorkbookFailure failure = engine.open(path);
    QCOMPARE(failure.number, WorkbookError::DamagedWorkbook);
    QVERIFY(failure.description.contains(path));
    // Nothing from the refused file may be left in the engine, not even the parts that could be
    // read.
    QVERIFY(engine.cell(4, 1).isEmpty());
}

void TestWorkbook::saveAsKeepsAFileItCouldNotRead() {
    QTemporaryDir dir;
    const QString path = dir.filePath("results.exl");
    WriteBytes(path, "not a workbook");
    OoxmlWorkbookEngine engine;
    QCOMPARE(engine.open(path).number, WorkbookError::DamagedWorkbook);
    // A failed open does not stop the engine from starting a new workbook. Saving it under the
    // same path would replace a file the engine could not read, so it is refused and the content
    // stays.
    engine.add();
    engine.setCell(1, 1, CellValue::Text("Title"));
    const WorkbookFailure failure = engine.saveAs(path);
    QCOMPARE(failure.number, WorkbookError::FileAlreadyExists);
    QVERIFY(failure.description.contains(path));
    QCOMPARE(ReadBytes(path), QByteArray("not a workbook"));
}

void TestWorkbook::failedSaveLeavesWorkbookAsItWas() {
    QTemporaryDir dir;
    const QString folder = dir.filePath("locked");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/results.exl";
    QVERIFY(QFile::copy(Fixture("libreoffice-results.xlsx"), path));
    const QByteArray bytes = ReadBytes(path);

    OoxmlWorkbookEngine engine;
    QCOMPARE(engine.open(path).number, 0);
    engine.setCell(5, 1, CellValue::Text("Smith"));
    // The folder is restored even when it could not be locked, since the permission bits may have
    // been changed by then and QTemporaryDir has to be able to delete it.
    if (!MakeUnwritable(folder)) {
        MakeWritable(folder);
        QSKIP("This system offers no way to make a folder unwritable for this user");
    }
    const WorkbookFailure failure = engine.save();
    // Comes before the comparisons because a failing one leaves the function at once. The folder
    // would then stay locked and the temporary folder could not be removed.
    MakeWritable(folder);
    QCOMPARE(failure.number, WorkbookError::PermissionDenied);
    QVERIFY2(failure.description.contains(folder), qPrintable(failure.description));
    QCOMPARE(ReadBytes(path), bytes);
    // Hidden files are listed too, so a temporary file left over from the failed save would be
    // seen.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"results.exl"});
    // Once the folder can be written again, the same workbook saves.
    QCOMPARE(engine.save().number, 0);
    engine.quit();
    QCOMPARE(engine.open(path).number, 0);
    QCOMPARE(engine.cell(5, 1), CellValue::Text("Smith"));
}

void TestWorkbook::saveAsIntoMissingFolder() {
    QTemporaryDir dir;
    OoxmlWorkbookEngine engine;
    engine.add();
    const QString path = dir.filePath("no such folder/results.exl");
    const WorkbookFailure failure = engine.saveAs(path);
    QCOMPARE(failure.number, WorkbookError::PathAccess);
    // The message names the folder that is missing, which is what the user has to put right.
    QVERIFY(failure.description.contains(dir.filePath("no such folder")));
    QCOMPARE(engine.save().number, WorkbookError::PathAccess); // still no file of its own
}

void TestWorkbook::fileForUser() {
    QTemporaryDir dir;
    OoxmlWorkbookEngine engine;
    // The folder does not exist yet. It is made when a copy is first needed, further down.
    engine.userCopyFolder = dir.filePath("copies");
    WorkbookFailure failure;
    QVERIFY(engine.fileForUser(&failure).isEmpty());
    QCOMPARE(failure.number, WorkbookError::NoWorkbook);

    const QString path = dir.filePath("results.exl");
    engine.add();
    engine.setCell(1, 1, CellValue::Text("Title"));
    QCOMPARE(engine.saveAs(path).number, 0);
    // With nothing unsaved the workbook's own path is returned and no copy is made. The failure
    // still holds NoWorkbook from the call before, so the next line also shows that success resets
    // it.
    QCOMPARE(engine.fileForUser(&failure), path);
    QCOMPARE(failure.number, 0);

    // Unsaved changes go to a copy; the workbook's own file is left alone.
    const QByteArray saved = ReadBytes(path);
    engine.setCell(4, 1, CellValue::Text("unsaved"));
    const QString copy = engine.fileForUser(&failure);
    QCOMPARE(failure.number, 0);
    // The copy keeps the file name and differs only in its folder, so the user sees the name they
    // know.
    QCOMPARE(copy, dir.filePath("copies/results.exl"));
    QCOMPARE(ReadBytes(path), saved);
    OoxmlWorkbookEngine reader;
    QCOMPARE(reader.open(copy).number, 0);
    QCOMPARE(reader.cell(4, 1), CellValue::Text("unsaved"));
    // The copy holds a client's results: only the user may look into its folder.
    const QFile::Permissions others = QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    QCOMPARE(QFileInfo(dir.filePath("copies")).permissions() & others, QFile::Permissions());

    // A folder left open to others is closed; one that is not a folder of the
    // user's own (a link someone put there) is not used.
    QVERIFY(QDir().mkpath(dir.filePath("open")));
    // Gives group and others the right to list and enter the folder, so that there is something
    // for the engine to take away.
    QVERIFY(QFile::setPermissions(dir.filePath("open"), QFile::permissions(dir.filePath("open")) | others));
    engine.userCopyFolder = dir.filePath("open");
    // The change in A4 is still unsaved, since making a copy does not count as saving. The call
    // therefore asks for a copy again, now in the other folder.
    QCOMPARE(engine.fileForUser(&failure), dir.filePath("open/results.exl"));
    QCOMPARE(QFileInfo(dir.filePath("open")).permissions() & others, QFile::Permissions());
    // The link leads to a folder the engine has just accepted, so the refusal can only be due to
    // the link itself.
    QVERIFY(QFile::link(dir.filePath("open"), dir.filePath("link")));
    engine.userCopyFolder = dir.filePath("link");
    QVERIFY(engine.fileForUser(&failure).isEmpty());
    QCOMPARE(failure.number, WorkbookError::PathAccess);
    QVERIFY(failure.description.contains(dir.filePath("link")));
}

// Takes the engine through its base class and leaves it unsaved, so each caller can choose the
// file name. Row 2 stays empty between title and header, which lets the readers show that a row
// left out of the sheet does not move the ones below it.
void TestWorkbook::writeResultsSheet(WorkbookEngine& engine) {
    engine.add();
    engine.setCell(1, 1, CellValue::Text("Anxiety Scale"));
    // The trailing spaces in the last two headers are deliberate: a reader drops them unless the
    // file marks them as significant.
    const QStringList headers{"Client", "Date", "Total Score", "Worry", "Q.1 ", "Q.2 "};
    for (int c = 0; c < headers.size(); ++c) {
        engine.setCell(3, c + 1, CellValue::Text(headers[c]));
    }
    engine.setCell(4, 1, CellValue::Text("Smith"));
    engine.setCell(4, 2, CellValue::Date(QDate(2026, 3, 14)));
    engine.setCell(4, 3, CellValue::Number(17));
    engine.setCell(4, 4, CellValue::Number(9));
    engine.setCell(4, 5, CellValue::Number(3));
    // The comma makes the CSV export put this field in quotes, so it is clear that it arrived as
    // one cell.
    engine.setCell(4, 6, CellValue::Text("felt, fine"));
}

void TestWorkbook::libreOfficeReadsWhatWeWrite() {
    // QSKIP leaves the test and reports it as skipped, so a machine without the program does not
    // count as a failure.
    if (LibreOfficeProgram().isEmpty()) {
        QSKIP("LibreOffice (soffice) is not installed; scripts/install-deps --ci installs it");
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("results.exl");
    OoxmlWorkbookEngine engine;
    writeResultsSheet(engine);
    QCOMPARE(engine.saveAs(path).number, 0);
    QString error;
    const QString csv = ConvertWithLibreOffice(path, "csv", dir.path(), &error);
    QVERIFY2(!csv.isEmpty(), qPrintable(error));
    // The sheet is six columns wide, so the title and the empty row are filled up to five commas.
    // The date appears as 2026-03-14 because the export writes cells as they are displayed, which
    // shows that LibreOffice applied the date format.
    QCOMPARE(QString::fromUtf8(ReadBytes(csv)), QStringLiteral("Anxiety Scale,,,,,\n"
                                                               ",,,,,\n"
                                                               "Client,Date,Total Score,Worry,Q.1 ,Q.2 \n"
                                                               "Smith,2026-03-14,17,9,3,\"felt, fine\"\n"));
}

void TestWorkbook::openpyxlReadsWhatWeWrite() {
    if (PythonWithOpenpyxl().isEmpty()) {
        QSKIP("Python's openpyxl is not installed; scripts/install-deps --ci installs python3-openpyxl");
    }
    QTemporaryDir dir;
    // openpyxl insists on a known extension; the content is the same.
    const QString path = dir.filePath("results.xlsx");
    OoxmlWorkbookEngine engine;
    writeResultsSheet(engine);
    QCOMPARE(engine.saveAs(path).number, 0);
    // Prints the Python type next to the value, since text "17" and the number 17 would look the
    // same otherwise. is_date depends on the cell's number format, so it checks the style and not
    // just the value.
    const QString script = QStringLiteral("import sys, openpyxl\n"
                                          "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                          "for ref in ['A1', 'A2', 'A3', 'E3', 'A4', 'B4', 'C4', 'F4']:\n"
                                          "    v = ws[ref].value\n"
                                          "    print(ref, type(v).__name__, v, ws[ref].is_date)\n");
    QString error;
    const QString out = RunPython(script, path, &error);
    QVERIFY2(!out.isEmpty(), qPrintable(error));
    // E3 is followed by two spaces: one belongs to the header "Q.1 " and the other is the
    // separator print puts between its arguments.
    QCOMPARE(out, QStringLiteral("A1 str Anxiety Scale False\n"
                                 "A2 NoneType None False\n"
                                 "A3 str Client False\n"
                                 "E3 str Q.1  False\n"
                                 "A4 str Smith False\n"
                                 "B4 datetime 2026-03-14 00:00:00 True\n"
                                 "C4 int 17 False\n"
                                 "F4 str felt, fine False\n"));
}

void TestWorkbook::libreOfficeWorkbookKeepsSheetAndFormatting() {
    if (LibreOfficeProgram().isEmpty() || PythonWithOpenpyxl().isEmpty()) {
        QSKIP("Needs LibreOffice (soffice) and Python's openpyxl; scripts/install-deps --ci installs both");
    }
    QTemporaryDir dir;
    // LibreOffice itself saves the workbook: two sheets, a bold yellow title
    // cell, a column width and a formula on the second sheet.
    QVERIFY(QFile::copy(Fixture("libreoffice-results.fods"), dir.filePath("results.fods")));
    QString error;
    const QString saved = ConvertWithLibreOffice(dir.filePath("results.fods"), "xlsx", dir.path(), &error);
    QVERIFY2(!saved.isEmpty(), qPrintable(error));

    // The column width LibreOffice writes depends on the fonts of the
    // machine (19.46 characters here, 17.01 there): what matters is that the
    // append keeps the width LibreOffice wrote.
    const QString widthScript = QStringLiteral("import sys, openpyxl\n"
                                               "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                               "d = ws.column_dimensions['A']\n"
                                               "print(d.customWidth, round(d.width, 2))\n");
    const QString widthBefore = RunPython(widthScript, saved, &error);
    // The width must be set explicitly and must not be openpyxl's default, or the comparison after
    // the save would hold even if the engine had dropped it.
    QVERIFY2(widthBefore.startsWith("True "), qPrintable(widthBefore + error));
    QVERIFY(widthBefore.trimmed() != "True 13.0"); // not openpyxl's default

    OoxmlWorkbookEngine engine;
    QCOMPARE(engine.open(saved).number, 0);
    QCOMPARE(engine.cell(4, 1), CellValue::Text("Jones"));
    // The new row follows Jones in row 4. Its date goes in column C, under no date format of the
    // sheet's own, so the engine has to bring one along.
    engine.setCell(5, 1, CellValue::Text("Smith"));
    engine.setCell(5, 2, CellValue::Number(21));
    engine.setCell(5, 3, CellValue::Date(QDate(2026, 3, 14)));
    QCOMPARE(engine.save().number, 0);

    // Loaded without data_only, the workbook gives formulas as their text, so B1 on the second
    // sheet prints as =1+2. Calling date() on C5 makes the script fail if the cell is not read as
    // a date.
    const QString script = QStringLiteral(
        "import sys, openpyxl\n"
        "wb = openpyxl.load_workbook(sys.argv[1])\n"
        "print(wb.sheetnames)\n"
        "ws, notes = wb.worksheets\n"
        "print(ws['A1'].value, ws['A1'].font.b, ws['A1'].fill.fgColor.rgb)\n"
        "d = ws.column_dimensions['A']\n"
        "print(d.customWidth, round(d.width, 2))\n"
        "print(ws['A4'].value, ws['B4'].value, ws['A5'].value, ws['B5'].value, ws['C5'].value.date())\n"
        "print(notes['A1'].value, notes['B1'].value)\n");
    const QString out = RunPython(script, saved, &error);
    QVERIFY2(!out.isEmpty(), qPrintable(error));
    // The width line measured before the save is set into the expected text as it is. It ends with
    // the line break print added, so the next line follows directly.
    QCOMPARE(out, QStringLiteral("['Results', 'Notes']\n"
                                 "Anxiety Scale True FFFFFF00\n") +
                      widthBefore +
                      QStringLiteral("Jones 12 Smith 21 2026-03-14\n"
                                     "Kept by hand =1+2\n"));

    // And LibreOffice reads our row back from the workbook it saved.
    QDir().mkpath(dir.filePath("csv"));
    // Goes into a folder of its own, apart from the workbook and its source.
    const QString csv = ConvertWithLibreOffice(saved, "csv", dir.filePath("csv"), &error);
    QVERIFY2(!csv.isEmpty(), qPrintable(error));
    // Only the last two rows are compared: the one LibreOffice saved itself and the one the engine
    // added below it. On failure the whole CSV is shown.
    QVERIFY2(QString::fromUtf8(ReadBytes(csv)).endsWith("Jones,12,3\nSmith,21,2026-03-14\n"),
             ReadBytes(csv).constData());
}

// Runs the tests under QCoreApplication, so no display is needed. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestWorkbook)
#include "test_workbook.moc"
