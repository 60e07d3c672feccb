// The HTML converter and the composing of page files.
#include "core/resultsfile.h"
#include "document/testreader.h"
#include "document/testwriter.h"
#include "web/htmlconverter.h"
#include "web/webpage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quillet;
using namespace Qt::StringLiterals;

namespace {

// "\n" in a literal of this file stands for LineBreak.
QString crlf(QString text) {
    // Turns each line feed into the converter's line break. The literals passed in must not hold
    // "\r\n" already, or the carriage return would be doubled. A "\\r\\n" in an expected value is
    // untouched, as it consists of backslashes and letters.
    return text.replace(QStringLiteral("\n"), LineBreak);
}

TestDocument parsedTest(const QString& fileText) {
    // No file is read: the name is made up and the text is placed in the document by hand.
    // ParseTest takes it from there, so the text must be set before the call.
    TestDocument doc;
    doc.TestFileName = QStringLiteral("/tests/Sample.qvr");
    doc.TestFileText = JoinTestFileLines(fileText);
    ParseTest(doc);
    return doc;
}

QString converted(const QString& fileText, const QString& templateLines,
                  const HtmlPageValues& addresses = {}) {
    // Skips the template file: the text goes through RebuildLines, as its line feeds have to
    // become CR LF before the conversion. The state is new for each call, so no section of an
    // earlier template can slip into the result.
    const TestDocument doc = parsedTest(fileText);
    HtmlConverterState state;
    ConvertTemplateText(doc, RebuildLines(templateLines), addresses, state);
    return state.HtmlPage;
}

// Reports failure to the caller instead of ending the run, so a test can wrap the call in QVERIFY
// and fail alone. A short write counts as a failure.
bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    // The marker keeps an unreadable file apart from an empty one when the bytes are compared.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// One question of type 2, a short answer. A question ends with two line breaks even when the
// template has no section for it, which is where the "\n\n" at the end of many expected pages
// comes from.
const QString minimalTest = QStringLiteral("[TITLE]T[/TITLE][Q]Only[QT]2[/QT][/Q]");

} // namespace

// Goes from the inside out: the escaping of single texts, the conversion of template text held in
// memory, reading templates from disk, composing a complete page or inserting into one, and
// writing the file. The tests of the inner steps use no files, those of the outer ones work in a
// temporary folder of their own.
class TestHtmlConverter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void escapeQuotes_data();
    void escapeQuotes();
    void convert_data();
    void convert();
    void documentBuiltInMemory();
    void resultsPlaceholders_data();
    void resultsPlaceholders();
    void unusedPlaceholdersChangeNothing();
    void fingerprint();
    void pageCarriesTheFingerprint();
    void rebuildLines_data();
    void rebuildLines();
    void templateFileEncodings();
    void missingTemplate();
    void unclosedSection_data();
    void unclosedSection();
    void relativeTemplateIsTakenInTheWorkingFolder();
    void description();
    void shippedTemplateIsBodyContent();
    void insertion_data();
    void insertion();
    void newPage();
    void nextPagePlaceholder();
    void freeTestId_data();
    void freeTestId();
    void declareUtf8_data();
    void declareUtf8();
    void hostPageEncodings();
    void twoTestsOnOnePage();
    void writePageFile();
    void writeFailureKeepsTheOldFile();
};

// The result is meant to stand between single quotes in a script. Apostrophes, backslashes and
// line breaks are escaped, and so are the sequences that an HTML parser would act on inside a
// script element. The C++ literals double each backslash, so "Don\\'t" is one backslash and an
// apostrophe.
void TestHtmlConverter::escapeQuotes_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("apostrophe") << u"Don't"_s << u"Don\\'t"_s;
    QTest::newRow("double quotes and markup stay") << u"<b>\"x\"</b>"_s << u"<b>\"x\"<\\/b>"_s;
    QTest::newRow("backslash") << u"a\\b"_s << u"a\\\\b"_s;
    // The order of the escapes shows here. The backslash becomes two and the apostrophe gets one
    // of its own, three in all. Escaping the apostrophe first and the backslashes afterwards would
    // double the added one and let the apostrophe end the string.
    QTest::newRow("backslash before apostrophe") << u"\\'"_s << u"\\\\\\'"_s;
    // A carriage return and a line feed are escaped one by one, so the three kinds of line end
    // stay distinguishable in the script.
    QTest::newRow("line breaks") << u"one\r\ntwo\nthree\r"_s << u"one\\r\\ntwo\\nthree\\r"_s;
    // "</" gets a backslash, which a script string ignores but which hides the end tag from the
    // HTML parser. In "<script" the "<" itself is written as \x3C.
    QTest::newRow("script end") << u"</script><script>alert(1)"_s << u"<\\/script>\\x3Cscript>alert(1)"_s;
    // "<!--" then "<script" would make a later "</script>" part of the script.
    QTest::newRow("comment and script start") << u"<!--<script>"_s << u"\\x3C!--\\x3Cscript>"_s;
    QTest::newRow("script start in any case") << u"a<SCRIPT b<Script"_s << u"a\\x3CSCRIPT b\\x3CScript"_s;
    // Just the complete sequences "</", "<!--" and "<script" are changed. "<!-" and "<scrip" fall
    // one character short and stay as they are.
    QTest::newRow("other markup and near misses stay")
        << u"<b>x</b> <!- <scrip <s> -->"_s << u"<b>x<\\/b> <!- <scrip <s> -->"_s;
    // A "<" that is not directly followed by "/" is no end tag, so the space between the two
    // characters is enough to leave both alone.
    QTest::newRow("lone < and / stay") << u"a < b / c <"_s << u"a < b / c <"_s;
    QTest::newRow("unicode") << u"Übung – 日本 😀"_s << u"Übung – 日本 😀"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestHtmlConverter::escapeQuotes() {
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(EscapeQuotes(value), expected);
}

// Each row converts a test text with a template and an e-mail address. The templates are cut down
// to the tags in question. Rows without questions show the sections alone; the others also carry
// the line breaks that follow each question.
void TestHtmlConverter::convert_data() {
    QTest::addColumn<QString>("test");
    QTest::addColumn<QString>("templateLines");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("expected");

    // The two kinds of placeholder differ when there is nothing to put in: a text missing from the
    // test leaves its tag in the page, a missing address is replaced by nothing.
    QTest::newRow("empty instructions stay, empty e-mail is replaced")
        << minimalTest << u"[HEADER]<[INSTRUCTIONS]|[EMAIL]|[NEXT PAGE]>[/HEADER]"_s << QString()
        << crlf(u"<[INSTRUCTIONS]||>\n\n"_s);
    // The reader accepts "<P>" in either case as a line break inside a text. In these three texts
    // the converter writes the break as "<P>" again, in capitals whatever the test had.
    QTest::newRow("two-line texts are joined by <P>")
        << u"[TITLE]T[/TITLE][INSTRUCTIONS]one<P>two[/INSTRUCTIONS][INTRODUCTION]a<p>b[/INTRODUCTION]"
           "[COMPLETION MESSAGE]x<P>y[/COMPLETION MESSAGE]"_s
        << u"[HEADER][INSTRUCTIONS]/[INTRODUCTION]/[COMPLETION MESSAGE][/HEADER]"_s << QString()
        << u"one<P>two/a<P>b/x<P>y"_s;
    // The same question appears twice: with an escaped apostrophe in the script list and unchanged
    // in its own block. In the list of sub-scale numbers a question without one counts as 0, hence
    // "1,0". Type 2 takes the short section and type 3 the long one.
    QTest::newRow("apostrophes escaped in lists, plain in the question block")
        << u"[TITLE]T[/TITLE][SUBSCALES][S]Don't[/S][S]Mood[/S][/SUBSCALES]"
           "[Q]Don't stop[QT]2[/QT][SS=1][/Q][Q]Two[QT]3[/QT][/Q]"_s
        << u"[HEADER]s=[SUBSCALE TEXT ARRAY];q=[QUESTION TEXT ARRAY];ss=[QUESTION SUBSCALE ARRAY]\n[/HEADER]"
           "[SHORT ANSWER]S[QUESTION NO]:[QUESTION TEXT][/SHORT ANSWER]"
           "[LONG ANSWER]L[QUESTION NO]:[QUESTION TEXT][/LONG ANSWER][FOOTER]end[/FOOTER]"_s
        << QString()
        << crlf(u"s='Don\\'t','Mood';q='Don\\'t stop','Two';ss=1,0\nS1:Don't stop\n\nL2:Two\n\nend"_s);
    // The section is repeated for each range, numbered from 1. Bounds may be negative and "to" may
    // be in either case. The total has no sub-scale, so that placeholder is left as it stands.
    QTest::newRow("analysis texts: apostrophe escaped, line break written as \\r\\n, no <P>")
        << u"[TITLE]T[/TITLE][TOTAL][SIG]0 to 5=It's<P>fine[/SIG][SIG]-3 TO -1=low[/SIG][/TOTAL]"_s
        << u"[HEADER]n=[TOTAL NUMBER OF ANALYSIS]:[TOTAL ANALYSIS]{[ANALYSIS NUMBER],[ANALYSIS LOW],"
           "[ANALYSIS HIGH],'[ANALYSIS TEXT]',[ANALYSIS SUBSCALE TYPE]}[/TOTAL ANALYSIS]![/HEADER]"_s
        << QString()
        << crlf(
               u"n=2:{1,0,5,'It\\'s\\r\\nfine',[ANALYSIS SUBSCALE TYPE]}{2,-3,-1,'low',[ANALYSIS SUBSCALE TYPE]}!"_s);
    QTest::newRow("no total ranges: the section and its tags disappear")
        << minimalTest << u"[HEADER]a[TOTAL ANALYSIS]{[ANALYSIS TEXT]}[/TOTAL ANALYSIS]b[/HEADER]"_s
        << QString() << crlf(u"ab\n\n"_s);
    // Sections are found without regard to case, but the replacing looks for the exact capitals.
    // The lower case section is thus recognised and still comes out unexpanded.
    QTest::newRow("analysis tags in lower case are found but not replaced")
        << u"[TITLE]T[/TITLE][TOTAL][SIG]0 to 5=x[/SIG][/TOTAL]"_s
        << u"[HEADER]a[total analysis]{[ANALYSIS TEXT]}[/total analysis]b[/HEADER]"_s << QString()
        << crlf(u"a[total analysis]{[ANALYSIS TEXT]}[/total analysis]b"_s);
    // The number runs on from one sub-scale to the next: A has ranges 1 and 2, B goes on with 3, 4
    // and 5. The second value is the number of the sub-scale and starts again with its ranges, so
    // 3 belongs to 2.
    QTest::newRow("sub-scale ranges numbered across sub-scales")
        << u"[TITLE]T[/TITLE][SUBSCALES][S]A[SIG]0 to 1=a1[/SIG][SIG]2 to 3=a2[/SIG][/S]"
           "[S]B[SIG]0 to 1=b1[/SIG][SIG]2 to 3=b2[/SIG][SIG]4 to 9=b3[/SIG][/S][/SUBSCALES]"_s
        << u"[HEADER][TOTAL NUMBER OF SUBSCALES]/[TOTAL NUMBER OF SUBSCALE ANALYSIS]:[SUBSCALE ANALYSIS]"
           "([ANALYSIS NUMBER] [ANALYSIS SUBSCALE TYPE] [ANALYSIS LOW]-[ANALYSIS HIGH] [ANALYSIS TEXT])"
           "[/SUBSCALE ANALYSIS][/HEADER]"_s
        << QString() << crlf(u"2/5:(1 1 0-1 a1)(2 1 2-3 a2)(3 2 0-1 b1)(4 2 2-3 b2)(5 2 4-9 b3)"_s);
    // Text before [Q] and between [/Q] and [A] is dropped. The question block comes once, with the
    // answer placeholders emptied, then one block for each option, then the tail, in which
    // placeholders are not replaced. Each of these ends with a line break, and an empty line
    // closes the question.
    QTest::newRow("own options: question block, three answers, tail, empty line")
        << u"[TITLE]T[/TITLE][Q]Pick[A]x[V=1][/A][A]y[V=-2][/A][A]z[V=30][/A][/Q]"_s
        << u"[MULTICHOICE]skipped[Q]<[QUESTION NO] [QUESTION TEXT][ANSWER][ANSWER VALUE]>[/Q]between"
           "[A]([ANSWER]=[ANSWER VALUE])[/A]tail [QUESTION NO][/MULTICHOICE]"_s
        << QString() << crlf(u"<1 Pick>\n(x=1)\n(y=-2)\n(z=30)\ntail [QUESTION NO]\n\n"_s);
    // A question without options of its own takes those of the test's [TEMPLATE] part. The tail is
    // whatever follows [/A], even when it looks like a broken tag.
    QTest::newRow("template options for a question without its own, tail kept literally")
        << u"[TITLE]T[/TITLE][TEMPLATE][A]No[V=0][/A][A]Yes[V=5][/A][/TEMPLATE][Q]Sure?[/Q]"_s
        << u"[MULTICHOICE][Q]Q[QUESTION NO][/Q][A]-[ANSWER]:[ANSWER VALUE][/A][/fieldset [QUESTION NO]"
           "[/MULTICHOICE]"_s
        << QString() << crlf(u"Q1\n-No:0\n-Yes:5\n[/fieldset [QUESTION NO]\n\n"_s);
    // The sections are found by their tags, so their order in the template and the line ends
    // between them do not matter. The short answer section goes unused, as there is no question
    // for it.
    QTest::newRow("no questions: the header followed by the footer")
        << u"[TITLE]T[/TITLE]"_s
        << u"[HEADER]head[/HEADER]\n[FOOTER]foot[/FOOTER]\n[SHORT ANSWER]S[/SHORT ANSWER]"_s << QString()
        << u"headfoot"_s;
    // The four breaks are those of an empty question block, one empty option block, the empty tail
    // and the closing empty line. The number therefore grows with the options, even though nothing
    // is shown.
    QTest::newRow("no multichoice section: a choice question still gives its line breaks")
        << u"[TITLE]T[/TITLE][Q]Pick[A]x[V=1][/A][/Q]"_s << u"[HEADER]h[/HEADER][FOOTER]f[/FOOTER]"_s
        << QString() << crlf(u"h\n\n\n\nf"_s);
    // The comparison with the example address ignores the surrounding spaces and the case of the
    // letters.
    QTest::newRow("the shipped example addresses count as none")
        << u"[TITLE]T[/TITLE]"_s << u"[HEADER]<[EMAIL]>[/HEADER]"_s << u" Administrator@Example.org "_s
        << u"<>"_s;
    QTest::newRow("an address loses its surrounding spaces")
        << u"[TITLE]T[/TITLE]"_s << u"[HEADER]<[EMAIL]>[/HEADER]"_s << u" me@clinic.example "_s
        << u"<me@clinic.example>"_s;
    // An option missing from the test is written as false, so the script gets a valid value in
    // each place and not an empty one.
    QTest::newRow("report options as script values")
        << u"[TITLE]T[/TITLE][REPORT TOTAL SCORE][REPORT ANALYSIS]"_s
        << u"[HEADER][REPORTS SUBSCALE SCORES],[REPORTS TOTAL SCORE],[REPORTS ANALYSIS][/HEADER]"_s
        << QString() << u"false,true,true"_s;
    // The placeholder for the id is gone from the template by the time the title is put in. The
    // one that comes with the title is therefore text and stays.
    QTest::newRow("the test id is replaced first: a text holding it keeps it")
        << u"[TITLE]My [TEST ID][/TITLE]"_s << u"[HEADER]<div id=\"[TEST ID]\">[TEST TITLE][/HEADER]"_s
        << QString() << u"<div id=\"qc1\">My [TEST ID]"_s;
    // The address is filled in after the title, so a tag inside the title is replaced as well. The
    // tag in lower case shows that the replacing minds the case.
    QTest::newRow("a title holding [EMAIL] receives the address")
        << u"[TITLE]Mail [EMAIL] me[/TITLE]"_s << u"[HEADER][TEST TITLE] [email][/HEADER]"_s
        << u"a@b.example"_s << u"Mail a@b.example me [email]"_s;
    // In the script lists the end tag and the line break are made harmless to the script. The
    // question block is page content, where the same text goes in as the author of the test wrote
    // it, with a real line break.
    QTest::newRow("texts that would break a script: escaped in lists only")
        << u"[TITLE]T[/TITLE][SUBSCALES][S]a\\b[/S][/SUBSCALES][Q]x</script>y<P>z[QT]2[/QT][/Q]"_s
        << u"[HEADER]s=[SUBSCALE TEXT ARRAY];q=[QUESTION TEXT ARRAY]\n[/HEADER]"
           "[SHORT ANSWER][QUESTION TEXT][/SHORT ANSWER]"_s
        << QString() << crlf(u"s='a\\\\b';q='x<\\/script>y\\r\\nz'\nx</script>y\nz\n\n"_s);
    // The second option has a value but no text. It is skipped, and z is still number 3, so the
    // number in the page remains the option's place in the test.
    QTest::newRow("an option without a text gives no answer block; the others keep their numbers")
        << u"[TITLE]T[/TITLE][Q]Pick[A]x[V=1][/A][A][V=5][/A][A]z[V=3][/A][/Q]"_s
        << u"[MULTICHOICE][Q]<[QUESTION NO]:[ANSWER NO]>[/Q][A]([ANSWER NO] [ANSWER]=[ANSWER VALUE])[/A]|"
           "[/MULTICHOICE]"_s
        << QString() << crlf(u"<1:>\n(1 x=1)\n(3 z=3)\n|\n\n"_s);
    QTest::newRow("a template option without a text is left out too")
        << u"[TITLE]T[/TITLE][TEMPLATE][A][V=9][/A][A]Yes[V=5][/A][/TEMPLATE][Q]Sure?[/Q]"_s
        << u"[MULTICHOICE][Q]Q[/Q][A]-[ANSWER NO][ANSWER]:[ANSWER VALUE][/A][/MULTICHOICE]"_s << QString()
        << crlf(u"Q\n-2Yes:5\n\n\n"_s);
    // Three questions without a section give two line breaks each, the six before the footer.
    // Anything the test does not have is counted as 0.
    QTest::newRow("counts")
        << u"[TITLE]T[/TITLE][Q]a[QT]2[/QT][/Q][Q]b[QT]3[/QT][/Q][Q]c[QT]2[/QT][/Q]"_s
        << u"[FOOTER][TOTAL NUMBER OF QUESTIONS] [TOTAL NUMBER OF SUBSCALES] [TOTAL NUMBER OF ANALYSIS] "
           "[TOTAL NUMBER OF SUBSCALE ANALYSIS][/FOOTER]"_s
        << QString() << crlf(u"\n\n\n\n\n\n3 0 0 0"_s);
}

void TestHtmlConverter::convert() {
    QFETCH(QString, test);
    QFETCH(QString, templateLines);
    QFETCH(QString, email);
    QFETCH(QString, expected);
    // The next page is left empty here; nextPagePlaceholder covers that address.
    QCOMPARE(converted(test, templateLines, HtmlPageValues{email, QString()}), expected);
}

void TestHtmlConverter::resultsPlaceholders_data() {
    QTest::addColumn<QString>("test");
    QTest::addColumn<QString>("resultsUrl");
    QTest::addColumn<QString>("expected");
    // Shared by the first rows. It has the address in an attribute, where quotes and markup could
    // end it, and the two prompts as script values.
    const QString page = u"[HEADER]<p data-url=\"[RESULTS URL]\">'[TEST FINGERPRINT]' "
                         "[PROMPTS CLIENT NAME],[PROMPTS TESTER NAME]</p>[/HEADER]"_s;
    // Added last, so the template is the last value in each row. The values of a row have to come
    // in the order in which the columns were added.
    QTest::addColumn<QString>("templateLines");
    QTest::newRow("nothing set, nothing prompted")
        << u"[TITLE]T[/TITLE]"_s << QString() << u"<p data-url=\"\">'sha256:ab' false,false</p>"_s << page;
    QTest::newRow("the address without its surrounding spaces; both names prompted")
        << u"[TITLE]T[/TITLE][PROMPT CLIENT NAME][PROMPT TESTER NAME]"_s
        << u"  http://127.0.0.1:8080/results  "_s
        << u"<p data-url=\"http://127.0.0.1:8080/results\">'sha256:ab' true,true</p>"_s << page;
    QTest::newRow("the tester's name only") << u"[TITLE]T[/TITLE][PROMPT TESTER NAME]"_s << QString()
                                            << u"<p data-url=\"\">'sha256:ab' false,true</p>"_s << page;
    // Neither an attribute nor a script string can be left by the address.
    QTest::newRow("markup, quotes, a backslash and control characters are made safe")
        << u"[TITLE]T[/TITLE]"_s << u"http://h/r?a=1&b=\"x'<script>\\\t\u007f"_s
        << u"<p data-url=\"http://h/r?a=1&amp;b=&quot;x&#39;&lt;script&gt;%5C%09%7F\">'sha256:ab' false,false</p>"_s
        << page;
    // The apostrophe is written as an HTML entity, which means nothing to a script, so the string
    // does not end early. It is not the backslash escape that the texts of the lists get.
    QTest::newRow("the address in a script string")
        << u"[TITLE]T[/TITLE]"_s << u"https://x.example/a'b"_s << u"u='https://x.example/a&#39;b'"_s
        << u"[HEADER]u='[RESULTS URL]'[/HEADER]"_s;
    // These placeholders are filled in before the title. Compare the e-mail address in
    // convert_data, which comes later and is replaced inside a title too.
    QTest::newRow("a test text holding a placeholder keeps it")
        << u"[TITLE][RESULTS URL] [TEST FINGERPRINT][/TITLE]"_s << u"http://h/"_s
        << u"[RESULTS URL] [TEST FINGERPRINT]|http://h/"_s
        << u"[HEADER][TEST TITLE]|[RESULTS URL][/HEADER]"_s;
}

void TestHtmlConverter::resultsPlaceholders() {
    QFETCH(QString, test);
    QFETCH(QString, resultsUrl);
    QFETCH(QString, expected);
    QFETCH(QString, templateLines);
    HtmlPageValues values;
    values.resultsUrl = resultsUrl;
    // A short made-up value. The converter puts it in as given, so the expected texts need no real
    // hash.
    values.fingerprint = u"sha256:ab"_s;
    QCOMPARE(converted(test, templateLines, values), expected);
}

// A template that does not use the results placeholders gives the same page
// whatever they are set to.
void TestHtmlConverter::unusedPlaceholdersChangeNothing() {
    // The test asks for the client's name and has options, but the template uses neither the
    // prompts nor the results placeholders.
    const QString test = u"[TITLE]T[/TITLE][PROMPT CLIENT NAME][Q]Pick[A]x[V=1][/A][/Q]"_s;
    const QString templateLines = u"[HEADER]<h1>[TEST TITLE]</h1>[/HEADER][MULTICHOICE][Q][QUESTION TEXT][/Q]"
                                  "[A][ANSWER][/A][/MULTICHOICE][FOOTER]<a href=\"[EMAIL]\">[/FOOTER]"_s;
    HtmlPageValues values;
    values.email = u"a@b.example"_s;
    // Converted before the two values are set, as the reference for the second conversion.
    const QString plain = converted(test, templateLines, values);
    values.resultsUrl = u"http://127.0.0.1:9/results"_s;
    values.fingerprint = u"sha256:00"_s;
    QCOMPARE(converted(test, templateLines, values), plain);
    // Makes sure that a real page was compared. Two empty results would be equal as well.
    QVERIFY(plain.contains(u"<h1>T</h1>"_s));
}

// The fingerprint is the SHA-256 of the bytes a save writes: the same after
// saving and reading again, another one after any change of the test.
void TestHtmlConverter::fingerprint() {
    // Covers the parts that have to survive a round of saving and reading: line ends, options with
    // values, a sub-scale and a prompt.
    const TestDocument doc =
        parsedTest(u"[TITLE]Mood[/TITLE]\r\n[Q]How are you?[A]Well[V=1][/A][A]Not well[V=5][/A]"
                   "[SS=1][/Q][SUBSCALES][S]Mood[/S][/SUBSCALES][PROMPT CLIENT NAME]"_s);
    const QString fingerprint = TestFingerprint(doc);
    // Computed here a second time from the bytes of the save, so a change of the hash, the prefix
    // or the bytes used would be noticed.
    QCOMPARE(fingerprint,
             u"sha256:"_s +
                 QString::fromLatin1(
                     QCryptographicHash::hash(TestFileBytes(doc), QCryptographicHash::Sha256).toHex()));
    // Seven characters for "sha256:" and 64 hexadecimal digits for the 32 bytes of the hash.
    QCOMPARE(fingerprint.size(), 7 + 64);
    QCOMPARE(fingerprint, fingerprint.toLower());
    // Saved and read again, twice.
    TestDocument saved = parsedTest(DecodeTestFileBytes(TestFileBytes(doc)));
    QCOMPARE(TestFingerprint(saved), fingerprint);
    // The second round starts from the result of the first. It would show a text that changes a
    // little with each save, such as a growing number of line breaks.
    saved = parsedTest(DecodeTestFileBytes(TestFileBytes(saved)));
    QCOMPARE(TestFingerprint(saved), fingerprint);
    // The file name and where it was read from are no part of the test.
    saved.TestFileName = u"/elsewhere/Copy.qvr"_s;
    QCOMPARE(TestFingerprint(saved), fingerprint);
    TestDocument changed = saved;
    // Questions and options count from 1, and the access gives a reference: this sets the second
    // option of the first question from 5 to 4.
    changed.AnswerValue(1, 2) = 4;
    QVERIFY(TestFingerprint(changed) != fingerprint);
    // Starts from the unchanged test again, so that the title is the sole difference. One space at
    // its end is enough for another fingerprint.
    changed = saved;
    changed.TestTitle = u"Mood "_s;
    QVERIFY(TestFingerprint(changed) != fingerprint);
}

// The page made for a test names it by its fingerprint, filled in when the
// caller gives none.
void TestHtmlConverter::pageCarriesTheFingerprint() {
    QTemporaryDir dir;
    const QString templatePath = dir.filePath(u"t.qvm"_s);
    QVERIFY(writeBytes(templatePath, "[HEADER]<p data-f=\"[TEST FINGERPRINT]\">[/HEADER]"));
    const TestDocument doc = parsedTest(u"[TITLE]T[/TITLE][Q]Only[QT]2[/QT][/Q]"_s);
    QString message;
    const std::optional<QString> page =
        MakePageContent(doc, templatePath, QString(), HtmlPageValues{}, PageRequest{}, &message);
    QVERIFY2(page, qPrintable(message));
    QVERIFY2(page->contains(u"<p data-f=\""_s + TestFingerprint(doc) + u"\">"_s), qPrintable(*page));
}

// Texts the reader cannot produce (a "[" inside a question text, a type
// outside 0..3) reach the converter from the editor.
void TestHtmlConverter::documentBuiltInMemory() {
    TestDocument doc;
    // Without the reader the counts must be set by hand and agree with the entries below, which
    // are numbered from 1.
    doc.QuestionCount = 3;
    doc.QuestionText(1) = u"Is [ANSWER] right?"_s;
    doc.QuestionType(1) = OwnChoice;
    doc.AnswerCount(1) = 2;
    doc.AnswerText(1, 1) = u"x"_s;
    doc.AnswerText(1, 2) = u"y"_s;
    doc.QuestionText(2) = u"ignored"_s;
    // No section belongs to this type. The question is passed over completely, without even the
    // line breaks that a question with a missing section gives.
    doc.QuestionType(2) = 7;
    doc.QuestionText(3) = u"no template"_s;
    // The test has no template options, so this question gets its question block, the tail and the
    // empty line, with no option block between them.
    doc.QuestionType(3) = TemplateChoice;
    HtmlConverterState state;
    ConvertTemplateText(doc,
                        RebuildLines(u"[MULTICHOICE][Q]{[QUESTION TEXT]}[/Q][A]{[QUESTION TEXT]}[/A]|"
                                     "[/MULTICHOICE]"_s),
                        {}, state);
    // The question's text is put in before [ANSWER] is replaced, so the tag inside the text is
    // filled too: with nothing in the question block, which leaves two spaces, and with x and y in
    // the option blocks.
    QCOMPARE(state.HtmlPage,
             crlf(u"{Is  right?}\n{Is x right?}\n{Is y right?}\n|\n\n{no template}\n|\n\n"_s));
    // The sections are kept as they stand in the template, with their placeholders. They serve for
    // one question after the other, so filling them in place would repeat the first question's
    // text.
    QCOMPARE(state.QuestionSection, u"{[QUESTION TEXT]}"_s);
    QCOMPARE(state.AnswerSection, u"{[QUESTION TEXT]}"_s);
    QCOMPARE(state.MultichoiceTail, u"|"_s);
}

// CR LF counts as one line end, a lone CR and a lone LF as one each. The result has CR LF after
// each line, including a last line that had none, while an empty file stays empty.
void TestHtmlConverter::rebuildLines_data() {
    QTest::addColumn<QString>("decoded");
    QTest::addColumn<QString>("expected");
    QTest::newRow("CR LF") << u"a\r\nb\r\n"_s << u"a\r\nb\r\n"_s;
    QTest::newRow("LF, last line unended") << u"a\nb"_s << u"a\r\nb\r\n"_s;
    QTest::newRow("lone CR") << u"a\rb\r"_s << u"a\r\nb\r\n"_s;
    // The breaks are read as CR LF, LF and CR, so a and b have two empty lines between them.
    QTest::newRow("mixed with empty lines") << u"a\r\n\n\rb"_s << u"a\r\n\r\n\r\nb\r\n"_s;
    // In this order the two characters do not form a pair, and an empty line comes between a and
    // b.
    QTest::newRow("LF CR is two line ends") << u"a\n\rb"_s << u"a\r\n\r\nb\r\n"_s;
    QTest::newRow("empty file") << QString() << QString();
}

void TestHtmlConverter::rebuildLines() {
    QFETCH(QString, decoded);
    QFETCH(QString, expected);
    QCOMPARE(RebuildLines(decoded), expected);
}

void TestHtmlConverter::templateFileEncodings() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The title has a letter outside ASCII, so a template read with the wrong encoding and a
    // damaged test text can be told apart in the result.
    const TestDocument doc = parsedTest(u"[TITLE]Caf\u00e9[/TITLE]"_s);
    struct Case {
        QByteArray bytes;
        QString expected;
    };
    // The first template is UTF-8 with a byte order mark, which must not appear in the page. The
    // second is not valid UTF-8 and is read as Windows-1252, where 0x80 is the euro sign. They end
    // a line with LF and CR, and both come out as CR LF.
    const Case cases[] = {
        {QByteArray("\xEF\xBB\xBF[HEADER]\xC3\xBC[TEST TITLE]\n[/HEADER]"), u"\u00fcCaf\u00e9\r\n"_s},
        {QByteArray("[HEADER]\x80 \xFC[TEST TITLE]\r[/HEADER]"), u"\u20ac \u00fcCaf\u00e9\r\n"_s},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("t.qvm"));
        // Both cases use the same path, and opening for writing alone empties the file first.
        QVERIFY(writeBytes(path, c.bytes));
        HtmlConverterState state;
        QString message;
        QVERIFY(BuildHtmlPage(doc, path, QString(), {}, state, &message));
        QCOMPARE(state.HtmlPage, c.expected);
    }
}

void TestHtmlConverter::missingTemplate() {
    QTemporaryDir dir;
    const TestDocument doc = parsedTest(minimalTest);
    HtmlConverterState state;
    // The state may have been used before. A failed conversion must clear the page, or a caller
    // could go on with the old one.
    state.HtmlPage = QStringLiteral("left from an earlier conversion");
    QString message;
    // The folder is given separately and the message repeats the name as the caller wrote it. An
    // unclosed section, in contrast, is reported with the full path.
    QVERIFY(!BuildHtmlPage(doc, QStringLiteral("No Such.qvm"), dir.path(), {}, state, &message));
    QCOMPARE(message, u"Error loading HTML template file: No Such.qvm"_s);
    QCOMPARE(state.HtmlPage, QString());
    // A folder is no template either.
    QVERIFY(!BuildHtmlPage(doc, dir.path(), QString(), {}, state, &message));
    QCOMPARE(message, u"Error loading HTML template file: "_s + dir.path());
}

// An end tag is looked for when its section is read. The rows have it missing from a section of
// the template, from a part inside another section, and from a section whose start tag is in lower
// case; the message names the tag in capitals in each case.
void TestHtmlConverter::unclosedSection_data() {
    QTest::addColumn<QString>("templateLines");
    QTest::addColumn<QString>("endTag");
    QTest::newRow("header") << u"[HEADER]x\n[FOOTER]y[/FOOTER]"_s << u"[/HEADER]"_s;
    // The outer section is complete, so the fault shows when its inside is split into question,
    // options and tail.
    QTest::newRow("answer inside multichoice")
        << u"[HEADER]x[/HEADER][MULTICHOICE][Q]q[/Q][A]a[/MULTICHOICE]"_s << u"[/A]"_s;
    QTest::newRow("total analysis in lower case")
        << u"[HEADER][total analysis]x[/HEADER]"_s << u"[/TOTAL ANALYSIS]"_s;
}

void TestHtmlConverter::unclosedSection() {
    QFETCH(QString, templateLines);
    QFETCH(QString, endTag);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Broken.qvm"));
    // The template exists and can be read, so the failure comes from its content and not from
    // loading it.
    QVERIFY(writeBytes(path, templateLines.toUtf8()));
    const TestDocument doc = parsedTest(minimalTest);
    HtmlConverterState state;
    QString message;
    QVERIFY(!BuildHtmlPage(doc, QStringLiteral("Broken.qvm"), dir.path(), {}, state, &message));
    // The reader's fatal report, naming the template rather than the test.
    QCOMPARE(message, u"I can't find the "_s + endTag + u"tag in the file: "_s + path);
    // The conversion stops without leaving a half finished page in the state.
    QCOMPARE(state.HtmlPage, QString());
}

void TestHtmlConverter::relativeTemplateIsTakenInTheWorkingFolder() {
    QTemporaryDir dir;
    // The name has a space and no folder. It is found in the folder passed as the third argument,
    // wherever the process happens to run.
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("HTML Template.qvm")), "[HEADER]ok [EMAIL][/HEADER]"));
    HtmlConverterState state;
    QString message;
    QVERIFY(BuildHtmlPage(parsedTest(minimalTest), QStringLiteral("HTML Template.qvm"), dir.path(),
                          HtmlPageValues{u"me@x.example"_s, QString()}, state, &message));
    QCOMPARE(state.HtmlPage, u"ok me@x.example\r\n\r\n"_s);
    // The header is kept in its finished form, with the address filled in and without the line
    // breaks of the question that follow it in the page.
    QCOMPARE(state.HeaderSection, u"ok me@x.example"_s);
}

void TestHtmlConverter::description() {
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.qvm"));
    const QString broken = dir.filePath(QStringLiteral("broken.qvm"));
    // The start tag is in lower case, text stands before it, and the header after it is never
    // closed. The description can still be read, so the rest of the template is not checked here.
    // Its line feed comes back as CR LF.
    QVERIFY(writeBytes(good, "x[description]One\nTwo[/DESCRIPTION][HEADER]"));
    QVERIFY(writeBytes(broken, "[DESCRIPTION]never closed"));
    QCOMPARE(TemplateDescription(good, QString()), std::optional<QString>(u"One\r\nTwo"_s));
    QCOMPARE(TemplateDescription(broken, QString()), std::nullopt);
    QCOMPARE(TemplateDescription(dir.filePath(QStringLiteral("none.qvm")), QString()), std::nullopt);
    // Replaces the good file. A template without a description is valid and gives an empty text,
    // while no value at all means that the file could not be read or the tag is not closed. The
    // dialog shows its error text for the latter.
    QVERIFY(writeBytes(good, "no description here"));
    QCOMPARE(TemplateDescription(good, QString()), std::optional<QString>(QString()));
}

// The default template's page goes into a page's body: it holds no document
// structure of its own, and a full test leaves none of its placeholders.
void TestHtmlConverter::shippedTemplateIsBodyContent() {
    TestDocument doc;
    // The folder is a string literal supplied by the build, so the pieces are joined by the
    // compiler and the test uses the files in the source tree from any current folder.
    QVERIFY(LoadTestFile(doc, QStringLiteral(QUILLET_SOURCE_DATA_DIR "/samples/Sleep Habits.qvr")));
    ParseTest(doc);
    HtmlConverterState state;
    QString message;
    QVERIFY2(BuildHtmlPage(doc, QStringLiteral(QUILLET_SOURCE_DATA_DIR "/samples/HTML Template.qvm"),
                           QString(), HtmlPageValues{u"a@example.org"_s, u"next.html"_s}, state, &message),
             qPrintable(message));
    // Searched without regard to case and without the closing bracket, so tags with attributes are
    // found. For the same reason a "<header" element would match "<head" and fail the check.
    for (const QString& structure : {u"<!doctype"_s, u"<html"_s, u"<head"_s, u"<body"_s, u"<meta"_s}) {
        QVERIFY2(!state.HtmlPage.contains(structure, Qt::CaseInsensitive), qPrintable(structure));
    }
    // Some entries are fragments: "ARRAY]" covers the script lists, "[REPORTS" and "[PROMPTS"
    // their groups of flags, and "ANALYSIS" the range sections with their counts. Placeholders
    // stay in the page when a text is missing, so the sample has to fill the title, introduction,
    // instructions and completion message.
    for (const QString& placeholder :
         {u"[TEST TITLE]"_s, u"[INTRODUCTION]"_s, u"[INSTRUCTIONS]"_s, u"[COMPLETION MESSAGE]"_s,
          u"[EMAIL]"_s, u"[NEXT PAGE]"_s, u"[QUESTION NO]"_s, u"[QUESTION TEXT]"_s, u"[ANSWER]"_s,
          u"[ANSWER VALUE]"_s, u"[ANSWER NO]"_s, u"[TEST ID]"_s, u"[REPORTS"_s, u"ARRAY]"_s, u"ANALYSIS"_s,
          u"[PROMPTS"_s, u"[RESULTS URL]"_s, u"[TEST FINGERPRINT]"_s}) {
        QVERIFY2(!state.HtmlPage.contains(placeholder), qPrintable(placeholder));
    }
    // Tied to the sample test: 12 choice questions and 48 radio buttons, on average four to a
    // question. Adding a question or an option to the sample changes these numbers.
    QCOMPARE(state.HtmlPage.count(u"data-kind=\"choice\""_s), 12);
    QCOMPARE(state.HtmlPage.count(u"type=\"radio\""_s), 48);
}

void TestHtmlConverter::insertion_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("after");
    QTest::addColumn<QString>("expected"); // "!" + message when it fails
    // Two end tags, the first in capitals. An insertion must take the first one although the
    // second matches the searched text exactly.
    const QString page = u"<p>a</p>\r\n<BODY>\r\n</BODY>\r\n</body>\r\n"_s;
    QTest::newRow("before the first end tag, any case")
        << page << u"</body>"_s << false << u"<p>a</p>\r\n<BODY>\r\nGEN</BODY>\r\n</body>\r\n"_s;
    QTest::newRow("after it") << page << u"</body>"_s << true
                              << u"<p>a</p>\r\n<BODY>\r\n</BODY>GEN\r\n</body>\r\n"_s;
    // The text is found at position 0, which must not be mistaken for "not found". The search for
    // "<P>" also matches the "<p>" of the page.
    QTest::newRow("at the very start") << page << u"<P>"_s << false << u"GEN"_s + page;
    QTest::newRow("at the very end") << u"x</html>"_s << u"</HTML>"_s << true << u"x</html>GEN"_s;
    QTest::newRow("empty insertion text")
        << page << QString() << false << u"!Please enter some text to use as an insertion point"_s;
    QTest::newRow("not found") << page << u"</html>"_s << false << u"!Text For Insertion Not Found"_s;
}

void TestHtmlConverter::insertion() {
    QFETCH(QString, source);
    QFETCH(QString, text);
    QFETCH(bool, after);
    QFETCH(QString, expected);
    // Filled when the insertion fails, in which case the function returns no content.
    QString message;
    const std::optional<QString> content = InsertIntoPage(
        source, text, after ? InsertionPlace::After : InsertionPlace::Before, u"GEN"_s, &message);
    // The exclamation mark joins both outcomes in one column: a page that was composed by mistake
    // cannot pass for a message, nor a message for a page.
    QCOMPARE(content ? *content : u"!"_s + message, expected);
}

void TestHtmlConverter::newPage() {
    // The language goes into the page as given. The composed text has no line break at its end;
    // that one is added when the file is written.
    QCOMPARE(NewPageContent(u"My Test"_s, u"<p>x</p>\r\n"_s, u"pt-BR"_s),
             u"<html lang='pt-BR'><head><title>My Test</title></head><body bgcolor='#FFFFFF' "
             u"text='#000080'><p>x</p>\r\n"
             "<p align='center'>Test Created By <a href='https://quillet.example.org/'>Quillet Creator</a>"
             "</p></body></html>"_s);
}

void TestHtmlConverter::nextPagePlaceholder() {
    // The first value is the e-mail address, the second the next page. The next page holds the
    // example address, which counts as none, so nothing stands before the bar.
    QCOMPARE(converted(minimalTest, u"[HEADER]<[NEXT PAGE]|[EMAIL]>[/HEADER]"_s,
                       HtmlPageValues{u"x@y.example"_s, u"https://www.example.org/"_s}),
             crlf(u"<|x@y.example>\n\n"_s));
    // The example address with a file name added is a real address and is kept. Spaces alone count
    // as no address.
    QCOMPARE(PageAddress(u"https://www.example.org/next.html"_s), u"https://www.example.org/next.html"_s);
    QCOMPARE(PageAddress(u"   "_s), QString());
}

// The id is "qc" with the lowest number from 1 that the page does not use yet. The page is
// searched as text, not as parsed HTML.
void TestHtmlConverter::freeTestId_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty page") << QString() << u"qc1"_s;
    QTest::newRow("a page with one test")
        << u"<div id=\"qc1\" class=\"qc-test\"><p id=\"qc1-title\">"_s << u"qc2"_s;
    // 1 and 3 are taken, so 2 is free; the number does not simply follow the highest one.
    QTest::newRow("a gap is used") << u"<div id=\"qc1\"></div><div id=\"QC3\"></div>"_s << u"qc2"_s;
    // A letter, a digit or an underscore next to "qc1" makes it part of another word, so none of
    // these blocks the first id.
    QTest::newRow("longer words are not ids") << u"qc10 aqc1 qc1x qc1_ qc-1"_s << u"qc1"_s;
}

void TestHtmlConverter::freeTestId() {
    QFETCH(QString, page);
    QFETCH(QString, expected);
    QCOMPARE(FreeTestId(page), expected);
}

// The page is written as UTF-8, so a declaration naming another encoding would make a browser
// misread it. The name of the encoding is exchanged and the rest, with its quotes and capitals,
// stays.
void TestHtmlConverter::declareUtf8_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("expected");
    QTest::newRow("meta charset") << u"<head><meta charset=\"windows-1252\"><title>x</title></head><body>"_s
                                  << u"<head><meta charset=\"utf-8\"><title>x</title></head><body>"_s;
    // Both forms of declaration in one page, and both are changed. The value is recognised without
    // quotes and when it stands inside a longer attribute.
    QTest::newRow("http-equiv, any case, unquoted")
        << u"<HEAD><META HTTP-EQUIV=Content-Type CONTENT=\"text/html; CHARSET=ISO-8859-1\"><META charset=latin1>"_s
        << u"<HEAD><META HTTP-EQUIV=Content-Type CONTENT=\"text/html; CHARSET=utf-8\"><META charset=utf-8>"_s;
    QTest::newRow("XML declaration")
        << u"<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<html><head><meta charset='cp1252'/>"_s
        << u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<html><head><meta charset='utf-8'/>"_s;
    QTest::newRow("already UTF-8") << u"<meta charset=\"UTF-8\"><body>"_s
                                   << u"<meta charset=\"UTF-8\"><body>"_s;
    // The tag comes after "<body>", so it is part of what the page says and not a declaration.
    QTest::newRow("text in the body stays") << u"<body><p>Write <meta charset=\"koi8-r\"> to say so</p>"_s
                                            << u"<body><p>Write <meta charset=\"koi8-r\"> to say so</p>"_s;
    // Here "charset" is a word in a description, with no "=" and no value after it to exchange.
    QTest::newRow("other meta tags stay") << u"<meta name=\"description\" content=\"charset\">"_s
                                          << u"<meta name=\"description\" content=\"charset\">"_s;
}

void TestHtmlConverter::declareUtf8() {
    QFETCH(QString, page);
    QFETCH(QString, expected);
    QCOMPARE(DeclareUtf8(page), expected);
}

// A page in another encoding is read by its bytes' own encoding and written
// back as UTF-8 that says so.
void TestHtmlConverter::hostPageEncodings() {
    QTemporaryDir dir;
    struct Case {
        QByteArray bytes;
        QString text;
    };
    // The encoding a page declares is used unless its bytes already are valid UTF-8, as in the
    // third case, where C3 A9 is read as one letter. An unknown name, as in the last case, does
    // not stop the reading: E9 is still read as the letter it has in Windows-1252.
    const Case cases[] = {
        {QByteArray("<html><head><meta charset=\"windows-1252\"></head><body>Caf\xE9 \x80</body>"),
         u"<html><head><meta charset=\"utf-8\"></head><body>Caf\u00e9 \u20acGEN</body>\r\n"_s},
        {QByteArray("<html><head><meta charset=\"Shift_JIS\"></head><body>\x93\xFA\x96\x7B</body>"),
         u"<html><head><meta charset=\"utf-8\"></head><body>\u65e5\u672cGEN</body>\r\n"_s},
        {QByteArray("<meta charset=\"windows-1252\"><body>\xC3\xA9</body>"),
         u"<meta charset=\"utf-8\"><body>\u00e9GEN</body>\r\n"_s}, // the bytes are UTF-8 already
        {QByteArray("<meta charset=\"no-such-code\"><body>\xE9</body>"),
         u"<meta charset=\"utf-8\"><body>\u00e9GEN</body>\r\n"_s},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("host.html"));
        QVERIFY(writeBytes(path, c.bytes));
        QString source;
        QString message;
        QVERIFY2(ReadPageSource(path, &source, &message), qPrintable(message));
        const std::optional<QString> page =
            InsertIntoPage(source, u"</body>"_s, InsertionPlace::Before, u"GEN"_s, &message);
        QVERIFY(page);
        // The sources have no line end; the one in the expected text comes from reading the page
        // line by line.
        QCOMPARE(*page, c.text);
    }
    QString source;
    QString message;
    // A missing page is a failure with a message of its own and not an empty source, into which
    // nothing could be inserted.
    QVERIFY(!ReadPageSource(dir.filePath(QStringLiteral("gone.html")), &source, &message));
    QCOMPARE(message, u"The file "_s + dir.filePath(QStringLiteral("gone.html")) +
                          u" cannot be read: the file does not exist"_s);
}

// A test inserted into a page that holds one already takes the next free id,
// so that nothing of the two is named alike.
void TestHtmlConverter::twoTestsOnOnePage() {
    QTemporaryDir dir;
    const QString templatePath = dir.filePath(QStringLiteral("t.qvm"));
    QVERIFY(writeBytes(templatePath, "[HEADER]<div id=\"[TEST ID]\">[TEST TITLE][/HEADER]"
                                     "[SHORT ANSWER]<input name=\"[TEST ID]-q[QUESTION NO]\">[/SHORT ANSWER]"
                                     "[FOOTER]</div>[/FOOTER]"));
    const QString host = dir.filePath(QStringLiteral("host.html"));
    QVERIFY(writeBytes(host, "<html><body>\n</body></html>"));
    const TestDocument doc = parsedTest(minimalTest);
    // The page is read from and written back to the same path, so the second round finds the test
    // of the first in it.
    PageRequest request;
    request.insert = true;
    request.sourcePath = host;
    request.insertionText = u"</body>"_s;
    QString message;
    for (int round = 1; round <= 2; ++round) {
        // The id is chosen from the content of the host page: the first round finds none and takes
        // qc1, the second finds qc1 and takes qc2. The second test lands after the first, because
        // both go directly before "</body>".
        const std::optional<QString> page =
            MakePageContent(doc, templatePath, QString(), HtmlPageValues{}, request, &message);
        QVERIFY2(page, qPrintable(message));
        QString error;
        QVERIFY(WritePageFile(host, *page, &error));
    }
    QCOMPARE(readBytes(host).left(3), QByteArray("\xEF\xBB\xBF"));
    // One mark is skipped and the rest compared, so a mark kept as text by the second reading
    // would show. Of the three breaks at the end, the first closes the host's last line and the
    // others were added by the two writings.
    QCOMPARE(QString::fromUtf8(readBytes(host).mid(3)),
             u"<html><body>\r\n<div id=\"qc1\">T<input name=\"qc1-q1\">\r\n\r\n</div>"
             "<div id=\"qc2\">T<input name=\"qc2-q1\">\r\n\r\n</div></body></html>\r\n\r\n\r\n"_s);
    // A new page starts from the first id, and a missing insertion text is
    // said before anything is read.
    request.insert = false;
    // The source path is still set but has no effect on a new page; otherwise the id would be qc3,
    // as the host holds two tests by now.
    const std::optional<QString> fresh =
        MakePageContent(doc, templatePath, QString(), HtmlPageValues{}, request, &message);
    QVERIFY(fresh && fresh->contains(u"<div id=\"qc1\">"_s));
    request.insert = true;
    request.insertionText.clear();
    // Two things are wrong at once, the empty text and the missing page. The message shows which
    // is checked first.
    request.sourcePath = dir.filePath(QStringLiteral("gone.html"));
    QVERIFY(!MakePageContent(doc, templatePath, QString(), HtmlPageValues{}, request, &message));
    QCOMPARE(message, NoInsertionTextMessage);
}

void TestHtmlConverter::writePageFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.html"));
    // The old content has 24 bytes, the new file 14 with mark and line break. Writing over the old
    // bytes without replacing the file would leave the end of the old page behind.
    QVERIFY(writeBytes(path, "an older and longer page"));
    QString error;
    QVERIFY2(WritePageFile(path, u"<p>\u00e9</p>"_s, &error), qPrintable(error));
    QCOMPARE(readBytes(path), QByteArray("\xEF\xBB\xBF<p>\xC3\xA9</p>\r\n"));
    // The page is the one file in the folder, so nothing temporary is left over from the writing.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"page.html"_s});
}

void TestHtmlConverter::writeFailureKeepsTheOldFile() {
    QTemporaryDir dir;
    const QString readOnly = dir.filePath(QStringLiteral("locked.html"));
    QVERIFY(writeBytes(readOnly, "old"));
    // The file can still be read, which the comparison with the old content needs.
    QVERIFY(QFile::setPermissions(readOnly, QFileDevice::ReadOwner));
    QString error;
    QVERIFY(!WritePageFile(readOnly, u"new"_s, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readBytes(readOnly), QByteArray("old"));
    // Emptied so that the next check sees the message of the next call and not the one above.
    error.clear();
    // The folder in this path does not exist and is not created for the page.
    QVERIFY(!WritePageFile(dir.filePath(QStringLiteral("missing/page.html")), u"new"_s, &error));
    QVERIFY(!error.isEmpty());
    // A folder as the target fails as well, and the list below shows that none of the three
    // attempts left a file behind.
    QVERIFY(!WritePageFile(dir.path(), u"new"_s, &error));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"locked.html"_s});
}

// These tests build no widgets, so a core application is enough and they run without a display.
QTEST_GUILESS_MAIN(TestHtmlConverter)
#include "test_htmlconverter.moc"
