// The HTML converter and the composing of page files.
#include "document/testreader.h"
#include "web/htmlconverter.h"
#include "web/webpage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quillet;
using namespace Qt::StringLiterals;

namespace {

// "\n" in a literal of this file stands for LineBreak.
QString crlf(QString text) {
    return text.replace(QStringLiteral("\n"), LineBreak);
}

TestDocument parsedTest(const QString& fileText) {
    TestDocument doc;
    doc.TestFileName = QStringLiteral("/tests/Sample.qvr");
    doc.TestFileText = JoinTestFileLines(fileText);
    ParseTest(doc);
    return doc;
}

QString converted(const QString& fileText, const QString& templateLines,
                  const HtmlAddresses& addresses = {}) {
    const TestDocument doc = parsedTest(fileText);
    HtmlConverterState state;
    ConvertTemplateText(doc, RebuildLines(templateLines), addresses, state);
    return state.HtmlPage;
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

const QString minimalTest = QStringLiteral("[TITLE]T[/TITLE][Q]Only[QT]2[/QT][/Q]");

} // namespace

class TestHtmlConverter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void escapeQuotes_data();
    void escapeQuotes();
    void convert_data();
    void convert();
    void documentBuiltInMemory();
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
    void writePageFile();
    void writeFailureKeepsTheOldFile();
};

void TestHtmlConverter::escapeQuotes_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("apostrophe") << u"Don't"_s << u"Don\\'t"_s;
    QTest::newRow("double quotes and markup stay") << u"<b>\"x\"</b>"_s << u"<b>\"x\"<\\/b>"_s;
    QTest::newRow("backslash") << u"a\\b"_s << u"a\\\\b"_s;
    QTest::newRow("backslash before apostrophe") << u"\\'"_s << u"\\\\\\'"_s;
    QTest::newRow("line breaks") << u"one\r\ntwo\nthree\r"_s << u"one\\r\\ntwo\\nthree\\r"_s;
    QTest::newRow("script end") << u"</script><script>alert(1)"_s << u"<\\/script><script>alert(1)"_s;
    QTest::newRow("lone < and / stay") << u"a < b / c <"_s << u"a < b / c <"_s;
    QTest::newRow("unicode") << u"Übung – 日本 😀"_s << u"Übung – 日本 😀"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestHtmlConverter::escapeQuotes() {
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(EscapeQuotes(value), expected);
}

void TestHtmlConverter::convert_data() {
    QTest::addColumn<QString>("test");
    QTest::addColumn<QString>("templateLines");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty instructions stay, empty e-mail is replaced")
        << minimalTest << u"[HEADER]<[INSTRUCTIONS]|[EMAIL]|[NEXT PAGE]>[/HEADER]"_s << QString()
        << crlf(u"<[INSTRUCTIONS]||>\n\n"_s);
    QTest::newRow("two-line texts are joined by <P>")
        << u"[TITLE]T[/TITLE][INSTRUCTIONS]one<P>two[/INSTRUCTIONS][INTRODUCTION]a<p>b[/INTRODUCTION]"
           "[COMPLETION MESSAGE]x<P>y[/COMPLETION MESSAGE]"_s
        << u"[HEADER][INSTRUCTIONS]/[INTRODUCTION]/[COMPLETION MESSAGE][/HEADER]"_s << QString()
        << u"one<P>two/a<P>b/x<P>y"_s;
    QTest::newRow("apostrophes escaped in lists, plain in the question block")
        << u"[TITLE]T[/TITLE][SUBSCALES][S]Don't[/S][S]Mood[/S][/SUBSCALES]"
           "[Q]Don't stop[QT]2[/QT][SS=1][/Q][Q]Two[QT]3[/QT][/Q]"_s
        << u"[HEADER]s=[SUBSCALE TEXT ARRAY];q=[QUESTION TEXT ARRAY];ss=[QUESTION SUBSCALE ARRAY]\n[/HEADER]"
           "[SHORT ANSWER]S[QUESTION NO]:[QUESTION TEXT][/SHORT ANSWER]"
           "[LONG ANSWER]L[QUESTION NO]:[QUESTION TEXT][/LONG ANSWER][FOOTER]end[/FOOTER]"_s
        << QString()
        << crlf(u"s='Don\\'t','Mood';q='Don\\'t stop','Two';ss=1,0\nS1:Don't stop\n\nL2:Two\n\nend"_s);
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
    QTest::newRow("analysis tags in lower case are found but not replaced")
        << u"[TITLE]T[/TITLE][TOTAL][SIG]0 to 5=x[/SIG][/TOTAL]"_s
        << u"[HEADER]a[total analysis]{[ANALYSIS TEXT]}[/total analysis]b[/HEADER]"_s << QString()
        << crlf(u"a[total analysis]{[ANALYSIS TEXT]}[/total analysis]b"_s);
    QTest::newRow("sub-scale ranges numbered across sub-scales")
        << u"[TITLE]T[/TITLE][SUBSCALES][S]A[SIG]0 to 1=a1[/SIG][SIG]2 to 3=a2[/SIG][/S]"
           "[S]B[SIG]0 to 1=b1[/SIG][SIG]2 to 3=b2[/SIG][SIG]4 to 9=b3[/SIG][/S][/SUBSCALES]"_s
        << u"[HEADER][TOTAL NUMBER OF SUBSCALES]/[TOTAL NUMBER OF SUBSCALE ANALYSIS]:[SUBSCALE ANALYSIS]"
           "([ANALYSIS NUMBER] [ANALYSIS SUBSCALE TYPE] [ANALYSIS LOW]-[ANALYSIS HIGH] [ANALYSIS TEXT])"
           "[/SUBSCALE ANALYSIS][/HEADER]"_s
        << QString() << crlf(u"2/5:(1 1 0-1 a1)(2 1 2-3 a2)(3 2 0-1 b1)(4 2 2-3 b2)(5 2 4-9 b3)"_s);
    QTest::newRow("own options: question block, three answers, tail, empty line")
        << u"[TITLE]T[/TITLE][Q]Pick[A]x[V=1][/A][A]y[V=-2][/A][A]z[V=30][/A][/Q]"_s
        << u"[MULTICHOICE]skipped[Q]<[QUESTION NO] [QUESTION TEXT][ANSWER][ANSWER VALUE]>[/Q]between"
           "[A]([ANSWER]=[ANSWER VALUE])[/A]tail [QUESTION NO][/MULTICHOICE]"_s
        << QString() << crlf(u"<1 Pick>\n(x=1)\n(y=-2)\n(z=30)\ntail [QUESTION NO]\n\n"_s);
    QTest::newRow("template options for a question without its own, tail kept literally")
        << u"[TITLE]T[/TITLE][TEMPLATE][A]No[V=0][/A][A]Yes[V=5][/A][/TEMPLATE][Q]Sure?[/Q]"_s
        << u"[MULTICHOICE][Q]Q[QUESTION NO][/Q][A]-[ANSWER]:[ANSWER VALUE][/A][/fieldset [QUESTION NO]"
           "[/MULTICHOICE]"_s
        << QString() << crlf(u"Q1\n-No:0\n-Yes:5\n[/fieldset [QUESTION NO]\n\n"_s);
    QTest::newRow("no questions: the header followed by the footer")
        << u"[TITLE]T[/TITLE]"_s
        << u"[HEADER]head[/HEADER]\n[FOOTER]foot[/FOOTER]\n[SHORT ANSWER]S[/SHORT ANSWER]"_s << QString()
        << u"headfoot"_s;
    QTest::newRow("no multichoice section: a choice question still gives its line breaks")
        << u"[TITLE]T[/TITLE][Q]Pick[A]x[V=1][/A][/Q]"_s << u"[HEADER]h[/HEADER][FOOTER]f[/FOOTER]"_s
        << QString() << crlf(u"h\n\n\n\nf"_s);
    QTest::newRow("a title holding [EMAIL] receives the address")
        << u"[TITLE]Mail [EMAIL] me[/TITLE]"_s << u"[HEADER][TEST TITLE] [email][/HEADER]"_s
        << u"a@b.example"_s << u"Mail a@b.example me [email]"_s;
    QTest::newRow("texts that would break a script: escaped in lists only")
        << u"[TITLE]T[/TITLE][SUBSCALES][S]a\\b[/S][/SUBSCALES][Q]x</script>y<P>z[QT]2[/QT][/Q]"_s
        << u"[HEADER]s=[SUBSCALE TEXT ARRAY];q=[QUESTION TEXT ARRAY]\n[/HEADER]"
           "[SHORT ANSWER][QUESTION TEXT][/SHORT ANSWER]"_s
        << QString() << crlf(u"s='a\\\\b';q='x<\\/script>y\\r\\nz'\nx</script>y\nz\n\n"_s);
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
    QCOMPARE(converted(test, templateLines, HtmlAddresses{email, QString()}), expected);
}

// Texts the reader cannot produce (a "[" inside a question text, a type
// outside 0..3) reach the converter from the editor.
void TestHtmlConverter::documentBuiltInMemory() {
    TestDocument doc;
    doc.QuestionCount = 3;
    doc.QuestionText(1) = u"Is [ANSWER] right?"_s;
    doc.QuestionType(1) = OwnChoice;
    doc.AnswerCount(1) = 2;
    doc.AnswerText(1, 1) = u"x"_s;
    doc.AnswerText(1, 2) = u"y"_s;
    doc.QuestionText(2) = u"ignored"_s;
    doc.QuestionType(2) = 7;
    doc.QuestionText(3) = u"no template"_s;
    doc.QuestionType(3) = TemplateChoice;
    HtmlConverterState state;
    ConvertTemplateText(doc,
                        RebuildLines(u"[MULTICHOICE][Q]{[QUESTION TEXT]}[/Q][A]{[QUESTION TEXT]}[/A]|"
                                     "[/MULTICHOICE]"_s),
                        {}, state);
    QCOMPARE(state.HtmlPage,
             crlf(u"{Is  right?}\n{Is x right?}\n{Is y right?}\n|\n\n{no template}\n|\n\n"_s));
    QCOMPARE(state.QuestionSection, u"{[QUESTION TEXT]}"_s);
    QCOMPARE(state.AnswerSection, u"{[QUESTION TEXT]}"_s);
    QCOMPARE(state.MultichoiceTail, u"|"_s);
}

void TestHtmlConverter::rebuildLines_data() {
    QTest::addColumn<QString>("decoded");
    QTest::addColumn<QString>("expected");
    QTest::newRow("CR LF") << u"a\r\nb\r\n"_s << u"a\r\nb\r\n"_s;
    QTest::newRow("LF, last line unended") << u"a\nb"_s << u"a\r\nb\r\n"_s;
    QTest::newRow("lone CR") << u"a\rb\r"_s << u"a\r\nb\r\n"_s;
    QTest::newRow("mixed with empty lines") << u"a\r\n\n\rb"_s << u"a\r\n\r\n\r\nb\r\n"_s;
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
    const TestDocument doc = parsedTest(u"[TITLE]Caf\u00e9[/TITLE]"_s);
    struct Case {
        QByteArray bytes;
        QString expected;
    };
    const Case cases[] = {
        {QByteArray("\xEF\xBB\xBF[HEADER]\xC3\xBC[TEST TITLE]\n[/HEADER]"), u"\u00fcCaf\u00e9\r\n"_s},
        {QByteArray("[HEADER]\x80 \xFC[TEST TITLE]\r[/HEADER]"), u"\u20ac \u00fcCaf\u00e9\r\n"_s},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("t.qvm"));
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
    state.HtmlPage = QStringLiteral("left from an earlier conversion");
    QString message;
    QVERIFY(!BuildHtmlPage(doc, QStringLiteral("No Such.qvm"), dir.path(), {}, state, &message));
    QCOMPARE(message, u"Error loading HTML template file: No Such.qvm"_s);
    QCOMPARE(state.HtmlPage, QString());
    // A folder is no template either.
    QVERIFY(!BuildHtmlPage(doc, dir.path(), QString(), {}, state, &message));
    QCOMPARE(message, u"Error loading HTML template file: "_s + dir.path());
}

void TestHtmlConverter::unclosedSection_data() {
    QTest::addColumn<QString>("templateLines");
    QTest::addColumn<QString>("endTag");
    QTest::newRow("header") << u"[HEADER]x\n[FOOTER]y[/FOOTER]"_s << u"[/HEADER]"_s;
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
    QVERIFY(writeBytes(path, templateLines.toUtf8()));
    const TestDocument doc = parsedTest(minimalTest);
    HtmlConverterState state;
    QString message;
    QVERIFY(!BuildHtmlPage(doc, QStringLiteral("Broken.qvm"), dir.path(), {}, state, &message));
    // The reader's fatal report, naming the template rather than the test.
    QCOMPARE(message, u"I can't find the "_s + endTag + u"tag in the file: "_s + path);
    QCOMPARE(state.HtmlPage, QString());
}

void TestHtmlConverter::relativeTemplateIsTakenInTheWorkingFolder() {
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("HTML Template.qvm")), "[HEADER]ok [EMAIL][/HEADER]"));
    HtmlConverterState state;
    QString message;
    QVERIFY(BuildHtmlPage(parsedTest(minimalTest), QStringLiteral("HTML Template.qvm"), dir.path(),
                          HtmlAddresses{u"me@x.example"_s, QString()}, state, &message));
    QCOMPARE(state.HtmlPage, u"ok me@x.example\r\n\r\n"_s);
    QCOMPARE(state.HeaderSection, u"ok me@x.example"_s);
}

void TestHtmlConverter::description() {
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.qvm"));
    const QString broken = dir.filePath(QStringLiteral("broken.qvm"));
    QVERIFY(writeBytes(good, "x[description]One\nTwo[/DESCRIPTION][HEADER]"));
    QVERIFY(writeBytes(broken, "[DESCRIPTION]never closed"));
    QCOMPARE(TemplateDescription(good, QString()), std::optional<QString>(u"One\r\nTwo"_s));
    QCOMPARE(TemplateDescription(broken, QString()), std::nullopt);
    QCOMPARE(TemplateDescription(dir.filePath(QStringLiteral("none.qvm")), QString()), std::nullopt);
    QVERIFY(writeBytes(good, "no description here"));
    QCOMPARE(TemplateDescription(good, QString()), std::optional<QString>(QString()));
}

// The default template's page goes into a page's body: it holds no document
// structure of its own, and a full test leaves none of its placeholders.
void TestHtmlConverter::shippedTemplateIsBodyContent() {
    TestDocument doc;
    QVERIFY(LoadTestFile(doc, QStringLiteral(QUILLET_SOURCE_DATA_DIR "/samples/Sleep Habits.qvr")));
    ParseTest(doc);
    HtmlConverterState state;
    QString message;
    QVERIFY2(BuildHtmlPage(doc, QStringLiteral(QUILLET_SOURCE_DATA_DIR "/samples/HTML Template.qvm"),
                           QString(), HtmlAddresses{u"a@example.org"_s, u"next.html"_s}, state, &message),
             qPrintable(message));
    for (const QString& structure : {u"<!doctype"_s, u"<html"_s, u"<head"_s, u"<body"_s, u"<meta"_s}) {
        QVERIFY2(!state.HtmlPage.contains(structure, Qt::CaseInsensitive), qPrintable(structure));
    }
    for (const QString& placeholder :
         {u"[TEST TITLE]"_s, u"[INTRODUCTION]"_s, u"[INSTRUCTIONS]"_s, u"[COMPLETION MESSAGE]"_s,
          u"[EMAIL]"_s, u"[NEXT PAGE]"_s, u"[QUESTION NO]"_s, u"[QUESTION TEXT]"_s, u"[ANSWER]"_s,
          u"[ANSWER VALUE]"_s, u"ARRAY]"_s, u"ANALYSIS"_s}) {
        QVERIFY2(!state.HtmlPage.contains(placeholder), qPrintable(placeholder));
    }
    QCOMPARE(state.HtmlPage.count(u"data-kind=\"choice\""_s), 12);
    QCOMPARE(state.HtmlPage.count(u"type=\"radio\""_s), 48);
}

void TestHtmlConverter::insertion_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("after");
    QTest::addColumn<QString>("expected"); // "!" + message when it fails
    const QString page = u"<p>a</p>\r\n<BODY>\r\n</BODY>\r\n</body>\r\n"_s;
    QTest::newRow("before the first end tag, any case")
        << page << u"</body>"_s << false << u"<p>a</p>\r\n<BODY>\r\nGEN</BODY>\r\n</body>\r\n"_s;
    QTest::newRow("after it") << page << u"</body>"_s << true
                              << u"<p>a</p>\r\n<BODY>\r\n</BODY>GEN\r\n</body>\r\n"_s;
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
    QString message;
    const std::optional<QString> content = InsertIntoPage(
        source, text, after ? InsertionPlace::After : InsertionPlace::Before, u"GEN"_s, &message);
    QCOMPARE(content ? *content : u"!"_s + message, expected);
}

void TestHtmlConverter::newPage() {
    QCOMPARE(NewPageContent(u"My Test"_s, u"<p>x</p>\r\n"_s),
             u"<html><head><title>My Test</title></head><body bgcolor='#FFFFFF' text='#000080'><p>x</p>\r\n"
             "<p align='center'>Test Created By <a href='https://quillet.example.org/'>Quillet Creator</a>"
             "</p></body></html>"_s);
}

void TestHtmlConverter::writePageFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.html"));
    QVERIFY(writeBytes(path, "an older and longer page"));
    QString error;
    QVERIFY2(WritePageFile(path, u"<p>\u00e9</p>"_s, &error), qPrintable(error));
    QCOMPARE(readBytes(path), QByteArray("\xEF\xBB\xBF<p>\xC3\xA9</p>\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"page.html"_s});
}

void TestHtmlConverter::writeFailureKeepsTheOldFile() {
    QTemporaryDir dir;
    const QString readOnly = dir.filePath(QStringLiteral("locked.html"));
    QVERIFY(writeBytes(readOnly, "old"));
    QVERIFY(QFile::setPermissions(readOnly, QFileDevice::ReadOwner));
    QString error;
    QVERIFY(!WritePageFile(readOnly, u"new"_s, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readBytes(readOnly), QByteArray("old"));
    error.clear();
    QVERIFY(!WritePageFile(dir.filePath(QStringLiteral("missing/page.html")), u"new"_s, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!WritePageFile(dir.path(), u"new"_s, &error));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"locked.html"_s});
}

QTEST_GUILESS_MAIN(TestHtmlConverter)
#include "test_htmlconverter.moc"
