/*
 * Tests reading, writing and resetting of questionnaire files made of bracket tags, using Qt Test.
 * Most reader tests put text into a document, run ParseTest and compare one short string that the
 * helper functions build from a part of the document. Bad input ends in one of two ways: a
 * FileFormatError that is caught and compared, or a silent stop that keeps what was read so far.
 * The writer is held to an exact text, then paired with the reader on seeded random documents.
 * Text with line ends or <P> marks has to pass JoinTestFileLines before ParseTest; LoadTestFile
 * does this itself.
 */
#include "core/appstate.h"
#include "core/reportfileerror.h"
#include "core/testfiles.h"
#include "document/testreader.h"
#include "document/testwriter.h"
#include "support/scriptedplatform.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace quillet;

namespace {

// A file's lines joined as the reader joins them (CR LF line ends).
QString joined(const QStringList& lines) {
    // The joiner drops raw line ends, so a block may be spread over several lines of the list
    // without its text gaining breaks. A break inside a text has to be written as <P>.
    return JoinTestFileLines(lines.join(QStringLiteral("\r\n")));
}

// Expects text that is already joined. A FileFormatError from ParseTest passes through to the
// caller, so tests of malformed files build their document themselves and catch it. The default
// file name yields the base name "Sample Test".
TestDocument parsed(const QString& text, const QString& fileName = QStringLiteral("/tests/Sample Test.qvr")) {
    TestDocument doc;
    doc.TestFileName = fileName;
    doc.TestFileText = text;
    ParseTest(doc);
    return doc;
}

QString visible(QString text) {
    // Only a whole CR LF pair is replaced. A lone CR or LF stays raw and so still differs from a
    // proper break when strings are compared.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\\r\\n"));
}

// Compact renderings of the parts of a document, for comparing whole lists at once.
QString subscales(const TestDocument& doc) {
    // Gives name{low..high=text;...} for each sub-scale. One without ranges shows as Calm{} and
    // one without a name as {}, so empty entries stay visible in the list.
    QStringList out;
    for (int s = 1; s <= doc.SubscaleCount; ++s) {
        QStringList ranges;
        for (int k = 1; k <= doc.SubscaleAnalysisCount(s); ++k) {
            ranges << QStringLiteral("%1..%2=%3")
                          .arg(doc.SubscaleAnalysisLow(s, k))
                          .arg(doc.SubscaleAnalysisHigh(s, k))
                          .arg(doc.SubscaleAnalysisText(s, k));
        }
        out << doc.SubscaleName(s) + u'{' + ranges.join(u';') + u'}';
    }
    return visible(out.join(QStringLiteral(" | ")));
}

QString totals(const TestDocument& doc) {
    QStringList out;
    for (int k = 1; k <= doc.TotalAnalysisCount; ++k) {
        out << QStringLiteral("%1..%2=%3")
                   .arg(doc.TotalAnalysisLow(k))
                   .arg(doc.TotalAnalysisHigh(k))
                   .arg(doc.TotalAnalysisText(k));
    }
    return visible(out.join(QStringLiteral(" | ")));
}

QString templateOptions(const TestDocument& doc) {
    QStringList out;
    for (int k = 1; k <= doc.TemplateCount; ++k) {
        out << QStringLiteral("%1=%2").arg(doc.TemplateAnswerText(k)).arg(doc.TemplateAnswerValue(k));
    }
    return out.join(QStringLiteral(", "));
}

// Each question as text/type/sub-scale/own count[shown options].
QString questions(const TestDocument& doc) {
    QStringList out;
    for (int q = 1; q <= doc.QuestionCount; ++q) {
        QStringList options;
        // shownOptionCount() also covers options taken over from the template, while AnswerCount()
        // counts only the question's own. With the two options of sleepTemplate, a plain question
        // gives Tired?/0/0/0[Never=0,Often=2]: own count 0, two options shown.
        for (int a = 1; a <= doc.shownOptionCount(q); ++a) {
            options << QStringLiteral("%1=%2").arg(doc.AnswerText(q, a)).arg(doc.AnswerValue(q, a));
        }
        out << QStringLiteral("%1/%2/%3/%4[%5]")
                   .arg(doc.QuestionText(q))
                   .arg(doc.QuestionType(q))
                   .arg(doc.QuestionSubscale(q))
                   .arg(doc.AnswerCount(q))
                   .arg(options.join(u','));
    }
    return visible(out.join(QStringLiteral(" | ")));
}

// Renders what the reader derives from the template and the questions together. A flag adds its
// word only when set, so "length 10, count 2" also says that the four flags are false. "long" and
// "declared" are kept apart because [QT]3 on a question with own options sets only the second.
QString facts(const TestDocument& doc) {
    return QStringLiteral("length %1, count %2%3%4%5%6")
        .arg(doc.MaxAnswerLength)
        .arg(doc.MaxAnswerCount)
        .arg(doc.HasMultichoice ? ", multichoice" : "")
        .arg(doc.HasShortAnswer ? ", short" : "")
        .arg(doc.HasLongAnswer ? ", long" : "")
        .arg(doc.LongAnswerDeclared ? ", declared" : "");
}

// Lists the options that are on by number, T for test and R for report options, and prints the
// folder and file names even when empty. An option switched on by mistake changes the string just
// as a missing one does.
QString options(const TestDocument& doc) {
    QStringList out;
    for (int i = 1; i <= TestOptionCount; ++i) {
        if (doc.TestOptions(i)) {
            out << QStringLiteral("T%1").arg(i);
        }
    }
    for (int i = 1; i <= ReportOptionCount; ++i) {
        if (doc.ReportOptions(i)) {
            out << QStringLiteral("R%1").arg(i);
        }
    }
    out << QStringLiteral("report dir '%1'").arg(doc.ReportDirectory)
        << QStringLiteral("excel dir '%1'").arg(doc.ExcelDirectory)
        << QStringLiteral("excel file '%1'").arg(doc.ExcelFileName)
        << QStringLiteral("autosave '%1'").arg(doc.AutosaveFileName);
    return out.join(u' ');
}

// Turns the name given in a data row into the matching rendering, so that one test function can
// check different parts of a document.
QString aspect(const TestDocument& doc, const QString& name) {
    if (name == u"title") {
        return doc.TestTitle;
    }
    if (name == u"texts") {
        return visible(doc.TestIntroduction + u'|' + doc.TestInstructions + u'|' + doc.TestCompletionMessage);
    }
    if (name == u"subscales") {
        return subscales(doc);
    }
    if (name == u"total") {
        return totals(doc);
    }
    if (name == u"template") {
        return templateOptions(doc);
    }
    if (name == u"questions") {
        return questions(doc);
    }
    if (name == u"facts") {
        return facts(doc);
    }
    if (name == u"options") {
        return options(doc);
    }
    // qFatal() does not return, so a misspelt name in a data row ends the run at once and no
    // return value is needed here.
    qFatal("unknown aspect");
}

// Everything of a document that the file carries, for round trips.
QString content(const TestDocument& doc) {
    QStringList out;
    // The facts are not in this list because the reader derives them: a generated document leaves
    // those fields unset, and they would differ after a round trip. The same goes for
    // TestBaseName.
    for (const char* name : {"title", "texts", "subscales", "total", "template", "options"}) {
        out << aspect(doc, QString::fromLatin1(name));
    }
    // Own options only: the template copies are the reader's, not the file's.
    for (int q = 1; q <= doc.QuestionCount; ++q) {
        QString line =
            QStringLiteral("Q%1 %2/%3/%4").arg(q).arg(visible(doc.QuestionText(q))).arg(doc.QuestionType(q));
        line += QStringLiteral("/%1").arg(doc.QuestionSubscale(q));
        for (int a = 1; a <= doc.AnswerCount(q); ++a) {
            line += QStringLiteral(" %1=%2").arg(doc.AnswerText(q, a)).arg(doc.AnswerValue(q, a));
        }
        out << line;
    }
    return out.join(u'\n');
}

// Covers three shapes of question: with template options, with own options, and a [QT]3 question
// without [SS], which ends with sub-scale 0. Besides workedExample(), the tests for parsing twice
// and for resetting rely on these names and counts.
const QStringList workedExampleLines = {
    "[TITLE]Sleep habits[/TITLE]",
    "",
    "[INTRODUCTION]This short test asks about your sleep.<P>It takes two minutes.[/INTRODUCTION]",
    "",
    "[SUBSCALES]",
    "[S]Rest",
    "[SIG]0 to 4 =You rest well.[/SIG]",
    "[SIG]5 to 10 =You may need more rest.[/SIG]",
    "[/S]",
    "[/SUBSCALES]",
    "",
    "[TOTAL]",
    "[SIG]0 to 10 =See the sub-scale results.[/SIG]",
    "[/TOTAL]",
    "",
    "[TEMPLATE]",
    "[A]Never[v=0][/A]",
    "[A]Sometimes[v=1][/A]",
    "[A]Often[v=2][/A]",
    "[/TEMPLATE]",
    "",
    "[Q]How often do you wake at night?",
    "[SS=1]",
    "[/Q]",
    "[Q]Do you nap?",
    "[A]Yes[v=2][/A]",
    "[A]No[v=0][/A]",
    "[SS=1]",
    "[/Q]",
    "[Q]Anything else?",
    "[QT]3[/QT]",
    "[/Q]",
    "[REPORT TITLE]",
    "[REPORT TOTAL SCORE]",
};

// The values 0 and 2 differ from the option numbers 1 and 2, so a mix-up of the two would show.
// Each option body, such as Never[v=0], is 10 characters long, which is the width the facts rows
// expect.
const QString sleepTemplate = QStringLiteral("[TEMPLATE][A]Never[v=0][/A][A]Often[v=2][/A][/TEMPLATE]");

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills a
// table for the slot of the same name, which then runs once per row. The class has no data members
// and each test builds its own documents, so the tests do not depend on one another.
class TestDocumentReader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void workedExample();
    void readerCases_data();
    void readerCases();
    void parsingTwiceGivesTheSameDocument();
    void numberFields_data();
    void numberFields();
    void extractTag();
    void countQuestionTags_data();
    void countQuestionTags();
    void baseName_data();
    void baseName();
    void fatalMessages_data();
    void fatalMessages();
    void reportFileErrorShowsMessageAndGoesOn();
    void silentFailureLeavesNoStaleQuestions();
    void capacitiesKeepTheFirstEntries();
    void encodings_data();
    void encodings();
    void capitalisedSearchKeepsPositions();
    void lineEnds();
    void loadFailureEmptiesText();
    void resetTest();
    void writerExactText();
    void writerEmptyDocumentWritesEmptyFile();
    void writerFailureReported();
    void writerWritesEveryLineBreakAsParagraph_data();
    void writerWritesEveryLineBreakAsParagraph();
    void roundTripOfGeneratedDocuments();
};

void TestDocumentReader::workedExample() {
    // Only the last extension is cut off, so sleep.habits.qvr keeps its first dot in the base
    // name.
    TestDocument doc = parsed(joined(workedExampleLines), QStringLiteral("/home/u/tests/sleep.habits.qvr"));
    QCOMPARE(doc.TestBaseName, QString("sleep.habits"));
    QCOMPARE(doc.TestTitle, QString("Sleep habits"));
    QCOMPARE(doc.TestIntroduction,
             QString("This short test asks about your sleep.\r\nIt takes two minutes."));
    QCOMPARE(doc.TestInstructions, QString());
    QCOMPARE(doc.TestCompletionMessage, QString());
    QCOMPARE(subscales(doc), QString("Rest{0..4=You rest well.;5..10=You may need more rest.}"));
    QCOMPARE(totals(doc), QString("0..10=See the sub-scale results."));
    QCOMPARE(templateOptions(doc), QString("Never=0, Sometimes=1, Often=2"));
    // The first and the last question have an own count of 0 and show the three template options,
    // the last one in spite of its type 3. The question about naps shows its own two instead.
    QCOMPARE(questions(doc), QString("How often do you wake at night?/0/1/0[Never=0,Sometimes=1,Often=2]"
                                     " | Do you nap?/1/1/2[Yes=2,No=0]"
                                     " | Anything else?/3/0/0[Never=0,Sometimes=1,Often=2]"));
    // Goes through the whole range of numbers, so a report option that is on without its tag fails
    // as well.
    for (int i = 1; i <= ReportOptionCount; ++i) {
        QCOMPARE(doc.ReportOptions(i), i == 1 || i == 6);
    }
    QCOMPARE(options(doc), QString("R1 R6 report dir '' excel dir '' excel file '' autosave ''"));
    QCOMPARE(doc.MaxAnswerCount, Number(3));
    // The width is that of the longest option body including its value tag: Sometimes[v=1] has 9 +
    // 5 = 14 characters.
    QCOMPARE(doc.MaxAnswerLength, Number(14));
    QVERIFY(doc.HasMultichoice);
    QVERIFY(doc.HasLongAnswer);
    QVERIFY(!doc.HasShortAnswer);
    QVERIFY(doc.LongAnswerDeclared);
}

// A row holds a file text, a name for aspect() and the expected string. The text is joined in
// readerCases(), so a raw line end disappears and <P> becomes a break, which visible() then shows
// in escaped form.
void TestDocumentReader::readerCases_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("aspect");
    QTest::addColumn<QString>("expected");

    QTest::newRow("lower-case title tags") << "[title]Mood[/title]"
                                           << "title"
                                           << "Mood";
    // An empty block and a missing one both give Untitled. The generator further down must
    // therefore not leave a title empty.
    QTest::newRow("empty title block") << "[TITLE][/TITLE]"
                                       << "title"
                                       << "Untitled";
    QTest::newRow("no title block") << "[Q]A?[/Q]"
                                    << "title"
                                    << "Untitled";
    // Nothing takes the place of the dropped line end, not even a space, so the two words run
    // together.
    QTest::newRow("title split over lines") << "[TITLE]Sleep\r\nHabits[/TITLE]"
                                            << "title"
                                            << "SleepHabits";
    QTest::newRow("title keeps case and spaces") << "[Title]  My TEST [/tItLe]"
                                                 << "title"
                                                 << "  My TEST ";
    // <P> and <p> both become a break, also at the very end of a text. <pp> is no paragraph mark
    // and stays as it is.
    QTest::newRow("paragraph marks in both spellings")
        << "[INTRODUCTION]One.<P>Two.<p>Three.[/INTRODUCTION][INSTRUCTIONS]Go<P>[/INSTRUCTIONS]"
           "[COMPLETION MESSAGE]Done<pp>[/COMPLETION MESSAGE]"
        << "texts"
        << "One.\\r\\nTwo.\\r\\nThree.|Go\\r\\n|Done<pp>";
    // The text starts straight after the =, so its leading space is kept.
    QTest::newRow("total range in any case, space after =") << "[TOTAL][SIG]3 tO 7 = text[/SIG][/TOTAL]"
                                                            << "total"
                                                            << "3..7= text";
    QTest::newRow("spaces between range blocks")
        << "[TOTAL] [SIG]0 to 1 =a[/SIG]   [SIG]2 to 3 =b[/SIG] [/TOTAL]"
        << "total"
        << "0..1=a | 2..3=b";
    // The first = ends the scores, and TO is looked for only before it. A later = or "to" belongs
    // to the text.
    QTest::newRow("range text may hold = and to") << "[TOTAL][SIG]-5 to -1 =x = y to z[/SIG][/TOTAL]"
                                                  << "total"
                                                  << "-5..-1=x = y to z";
    QTest::newRow("question without [ takes the template") << sleepTemplate + "[Q]Tired?[/Q]"
                                                           << "questions"
                                                           << "Tired?/0/0/0[Never=0,Often=2]";
    QTest::newRow("question without template has no options") << "[Q]Tired?[/Q]"
                                                              << "questions"
                                                              << "Tired?/0/0/0[]";
    // Own options win over [QT]3: the question ends with type 1.
    QTest::newRow("own options and type 3 make type 1") << "[Q]Nap?[QT]3[/QT][A]Yes[v=1][/A][/Q]"
                                                        << "questions"
                                                        << "Nap?/1/0/1[Yes=1]";
    // [QT]3 still sets the declared flag, but "long" is missing because the final type is 1. The
    // width 8 is the length of Yes[v=1].
    QTest::newRow("own options and type 3: facts") << "[Q]Nap?[QT]3[/QT][A]Yes[v=1][/A][/Q]"
                                                   << "facts"
                                                   << "length 8, count 1, multichoice, declared";
    // This row and the next one show that [SS] is found on either side of the options, and that
    // the value tag may be in capitals.
    QTest::newRow("sub-scale before options") << "[Q]Nap?[SS=2][A]Yes[V=1][/A][/Q]"
                                              << "questions"
                                              << "Nap?/1/2/1[Yes=1]";
    QTest::newRow("sub-scale after options") << "[Q]Nap?[A]Yes[V=1][/A][SS=2][/Q]"
                                             << "questions"
                                             << "Nap?/1/2/1[Yes=1]";
    // The reader does not compare the number with the sub-scales present: 9 is stored though the
    // file defines none. Code that uses the number as an index has to check it against
    // SubscaleCount.
    QTest::newRow("sub-scale naming no sub-scale is kept") << "[Q]Nap?[SS=9][/Q]"
                                                           << "questions"
                                                           << "Nap?/0/9/0[]";
    QTest::newRow("short and long answers") << "[Q]Name?[QT]2[/QT][/Q][Q]Story?[qt]3[/qt][/Q]"
                                            << "facts"
                                            << "length 0, count 0, short, long, declared";
    // The first bracket ends the text even though [really] is no known tag. It does not count as
    // an own option either, so the template applies.
    QTest::newRow("question text ends at its first [") << sleepTemplate + "[Q]Why [really]?[/Q]"
                                                       << "questions"
                                                       << "Why /0/0/0[Never=0,Often=2]";
    // Three [Q] tags make three questions. The first runs from the tag in the introduction to the
    // first [/Q], so it swallows One? and its text is " below". Reading goes on with Two?, and the
    // third entry finds no block and stays empty.
    QTest::newRow("question tag inside the introduction is counted")
        << "[INTRODUCTION]See [Q] below[/INTRODUCTION][Q]One?[/Q][Q]Two?[/Q]"
        << "questions"
        << " below/0/0/0[] | Two?/0/0/0[] | /0/0/0[]";
    QTest::newRow("template value tag in lower case, option text keeps spaces")
        << "[TEMPLATE][A] Not at all [v= 0 ][/A][A]A lot[V=+3][/A][/TEMPLATE]"
        << "template"
        << " Not at all =0, A lot=3";
    QTest::newRow("template width counts without questions") << sleepTemplate << "facts"
                                                             << "length 10, count 2";
    // The two figures come from different lists: the count 3 from the question, the width 10 from
    // the template, as c[v=10] has only 7 characters.
    QTest::newRow("widest list over template and questions")
        << sleepTemplate + "[Q]x[A]a[v=1][/A][A]b[v=1][/A][A]c[v=10][/A][/Q]"
        << "facts"
        << "length 10, count 3, multichoice";
    // An [S] block counts as a sub-scale even when it is empty, so Rest keeps the number 3 that an
    // [SS] tag would use for it.
    QTest::newRow("sub-scale without ranges, empty sub-scale block")
        << "[SUBSCALES][S]Calm[/S][S][/S][S]Rest[SIG]1 TO 2=ok[/SIG][/S][/SUBSCALES]"
        << "subscales"
        << "Calm{} | {} | Rest{1..2=ok}";
    QTest::newRow("empty sub-scales block") << "[SUBSCALES][/SUBSCALES]"
                                            << "subscales"
                                            << "";
    QTest::newRow("option tags in any case, folders")
        << "[navigation buttons][Report Title][INCLUDE TOTAL SCORE IN EXCEL FILE][REPORT DIR]/r[/REPORT DIR]"
           "[excel dir]/e[/excel dir][EXCEL FILE NAME]book[/EXCEL FILE NAME]"
           "[AUTOSAVE FILENAME]auto[/AUTOSAVE FILENAME][REPORT ONLY WHEN DONE]"
        << "options"
        << "T1 T2 R1 R31 report dir '/r' excel dir '/e' excel file 'book' autosave 'auto'";
    // The unknown tag raises no error, and the correct tag behind it is still read.
    QTest::newRow("misspelt option tag is ignored")
        << "[REPORT TITEL][REPORT TOTAL SCORE]"
        << "options"
        << "R6 report dir '' excel dir '' excel file '' autosave ''";

    // Silent failures end the reader in which they happen and keep what it stored.
    QTest::newRow("bad template value: options before it stay")
        << "[TEMPLATE][A]Never[v=0][/A][A]Often[v=x][/A][A]Always[v=3][/A][/TEMPLATE]"
        << "template"
        << "Never=0, Often=0";
    // An unreadable template value stops only the template reader. Often was counted and named
    // before its value failed, so it stays with the value 0 and is passed on to both questions,
    // even to Two?, which has type 2.
    QTest::newRow("bad template value: questions still read")
        << "[TEMPLATE][A]Never[v=0][/A][A]Often[v=x][/A][/TEMPLATE][Q]One?[/Q][Q]Two?[QT]2[/QT][/Q]"
        << "questions"
        << "One?/0/0/0[Never=0,Often=0] | Two?/2/0/0[Never=0,Often=0]";
    QTest::newRow("bad template value: width still covers the template")
        << "[TEMPLATE][A]Never[v=0][/A][A]Often[v=x][/A][/TEMPLATE]"
        << "facts"
        << "length 10, count 2";
    // Without the ] the value cannot be read, and the reader stops before Often. The option itself
    // stays in the list.
    QTest::newRow("template value without ]") << "[TEMPLATE][A]Never[v=0[/A][A]Often[v=1][/A][/TEMPLATE]"
                                              << "template"
                                              << "Never=0";
    // The text x is stored although the range has no TO, and both scores stay 0. The stop reaches
    // beyond the range: neither the second range of A nor sub-scale B is read.
    QTest::newRow("range without TO ends the sub-scale reader")
        << "[SUBSCALES][S]A[SIG]1 2 =x[/SIG][SIG]3 to 4 =y[/SIG][/S][S]B[/S][/SUBSCALES]"
           "[TOTAL][SIG]0 to 9 =t[/SIG][/TOTAL]"
        << "subscales"
        << "A{0..0=x}";
    QTest::newRow("range without TO: total still read")
        << "[SUBSCALES][S]A[SIG]1 2 =x[/SIG][/S][/SUBSCALES][TOTAL][SIG]0 to 9 =t[/SIG][/TOTAL]"
        << "total"
        << "0..9=t";
    // Here "to" stands only behind the =, where it is part of the text. The range counts as one
    // without TO, and the reader ends before 2 to 3.
    QTest::newRow("TO after = is a range without TO")
        << "[TOTAL][SIG]1 =up to 5[/SIG][SIG]2 to 3 =b[/SIG][/TOTAL]"
        << "total"
        << "0..0=up to 5";
    // 40000 is above 32767, the highest number a field can hold. The low score 4 was stored before
    // that, so the entry ends as 4..0 with its high score below its low one, and the next range is
    // not read.
    QTest::newRow("out-of-range high score keeps the low one")
        << "[TOTAL][SIG]4 to 40000 =a[/SIG][SIG]2 to 3 =b[/SIG][/TOTAL]"
        << "total"
        << "4..0=a";
    // The number of questions comes from the [Q] tags and not from the blocks read, so Two? still
    // has an entry. That entry has no text and type 0, but it does show the template options.
    QTest::newRow("bad sub-scale number ends the question reader")
        << sleepTemplate + "[Q]One?[SS=one][/Q][Q]Two?[QT]2[/QT][/Q]"
        << "questions"
        << "One?/0/0/0[Never=0,Often=2] | /0/0/0[Never=0,Often=2]";
    // The option is counted and named and the type becomes 1 even though the value fails. The
    // value stays 0 and does not become the 1 from the text.
    QTest::newRow("question value without ]: type 1 with the counted option")
        << "[Q]One?[A]Yes[v=1[/A][/Q][Q]Two?[/Q]"
        << "questions"
        << "One?/1/0/1[Yes=0] | /0/0/0[]";
    // The width is 7 because Yes[v=1 lacks the bracket that would make it 8. The second question
    // is not reached, so its [QT]3 adds neither "long" nor "declared".
    QTest::newRow("question value without ]: facts") << "[Q]One?[A]Yes[v=1[/A][/Q][Q]Two?[QT]3[/QT][/Q]"
                                                     << "facts"
                                                     << "length 7, count 1, multichoice";
}

void TestDocumentReader::readerCases() {
    QFETCH(QString, text);
    QFETCH(QString, aspect);
    QFETCH(QString, expected);
    const TestDocument doc = parsed(JoinTestFileLines(text));
    // The fetched variable aspect hides the function of that name in this body; the leading ::
    // reaches the function.
    QCOMPARE(::aspect(doc, aspect), expected);
}

void TestDocumentReader::parsingTwiceGivesTheSameDocument() {
    TestDocument doc = parsed(joined(workedExampleLines));
    const QString first = content(doc) + facts(doc);
    // The second run has to start its lists afresh. If it added to the old ones, the sub-scale
    // Rest would end with four ranges and not two.
    ParseTest(doc);
    QCOMPARE(content(doc) + facts(doc), first);
    QCOMPARE(doc.SubscaleAnalysisCount(1), Number(2));
    QCOMPARE(doc.TotalAnalysisCount, Number(1));
}

void TestDocumentReader::numberFields_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("expected"); // 99999: not a number
    // 99999 lies outside the range of -32768 to 32767 that a field can hold, so it cannot be
    // mistaken for a real result.
    const int none = 99999;
    QTest::newRow("plain") << "12" << 12;
    QTest::newRow("negative") << "-7" << -7;
    QTest::newRow("plus sign") << "+7" << 7;
    QTest::newRow("spaces and tabs") << " \t 5 \t" << 5;
    QTest::newRow("lowest") << "-32768" << -32768;
    QTest::newRow("highest") << "32767" << 32767;
    QTest::newRow("one past highest") << "32768" << none;
    QTest::newRow("one past lowest") << "-32769" << none;
    // Rounding comes before the range check: 32766.6 becomes 32767 and passes. In the next row
    // 32767.5 is a half, goes to the even 32768 and is refused.
    QTest::newRow("rounds into range") << "32766.6" << 32767;
    QTest::newRow("rounds out of range") << "32767.5" << none;
    // A half goes to its even neighbour: 2.5 to 2, 3.5 to 4 and -2.5 to -2. A value just beyond
    // the half, such as 2.5001, goes up to 3.
    QTest::newRow("half to even, down") << "2.5" << 2;
    QTest::newRow("half to even, up") << "3.5" << 4;
    QTest::newRow("negative half") << "-2.5" << -2;
    QTest::newRow("just over half") << "2.5001" << 3;
    QTest::newRow("below half") << "2.49" << 2;
    QTest::newRow("fraction only") << ".7" << 1;
    QTest::newRow("huge") << "99999999999999999999" << none;
    QTest::newRow("empty") << "" << none;
    QTest::newRow("spaces only") << "  " << none;
    QTest::newRow("word") << "x" << none;
    QTest::newRow("inner space") << "1 2" << none;
    QTest::newRow("sign alone") << "-" << none;
    // Only plain decimal notation is accepted. 1e3 is refused although 1000 would fit the range,
    // and the next row refuses a digit from another script.
    QTest::newRow("exponent") << "1e3" << none;
    QTest::newRow("non-ASCII digit") << QString::fromUtf8("\u0663") << none;
}

void TestDocumentReader::numberFields() {
    QFETCH(QString, field);
    QFETCH(int, expected);
    const std::optional<Number> value = ParseNumberField(field);
    if (expected == 99999) {
        // The message shows the number that was wrongly accepted; value_or(0) keeps the expression
        // valid when there is none.
        QVERIFY2(!value, qPrintable(QString::number(value.value_or(0))));
    } else {
        QVERIFY(value);
        QCOMPARE(int(*value), expected);
    }
}

void TestDocumentReader::extractTag() {
    const QString text = QStringLiteral("ab[Name]first[/NAME] [name]second[/name]");
    // Positions count from 1, both for the start of the search and in the result: "ab" takes 1 and
    // 2 and [Name] takes 3 to 8.
    TagContent first = ExtractTag(u"name", text, 1);
    QCOMPARE(first.content, QString("first"));
    QCOMPARE(first.start, qsizetype(9)); // 1-based position of "f"
    // Position 3 is the opening bracket itself, so a tag that begins right at the start of the
    // search is still found. A search from 4 passes it over and finds the second one.
    QCOMPARE(ExtractTag(u"NAME", text, 3).content, QString("first"));
    TagContent second = ExtractTag(u"Name", text, 4);
    QCOMPARE(second.content, QString("second"));
    QCOMPARE(text.mid(second.start - 1, 6), QString("second"));
    // The second start tag begins at 22, so a search from 30 starts inside its text and finds
    // nothing; the end tag there is no match.
    QVERIFY(!ExtractTag(u"name", text, 30).found());
    QVERIFY(!ExtractTag(u"other", text, 1).found());
    QCOMPARE(ExtractTag(u"other", text, 1).content, QString());
    QVERIFY(!ExtractTag(u"name", text, 1000).found());
    // An empty block is found and starts right behind its tag. found() tells it from a missing
    // tag, whose content is empty as well.
    QCOMPARE(ExtractTag(u"e", QStringLiteral("[E][/E]"), 1).start, qsizetype(4));
    QVERIFY(ExtractTag(u"e", QStringLiteral("[E][/E]"), 1).found());
    try {
        // A start tag without its end tag is not the same as no tag: it throws. The message gives
        // the tag in capitals although the search asked for "body".
        ExtractTag(u"body", QStringLiteral("x[BODY]no end"), 1);
        QFAIL("no error for a missing end tag");
    } catch (const FileFormatError& error) {
        QCOMPARE(error.message(), QString("I can't find the [/BODY]tag"));
        QCOMPARE(error.position(), qsizetype(1));
    }
}

void TestDocumentReader::countQuestionTags_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    // Neither [QT] nor [/Q] counts as the start of a question.
    QTest::newRow("none") << "[QT]2[/QT][/Q]" << 0;
    QTest::newRow("any case") << "[q]a[/q][Q]b[/Q]" << 2;
    QTest::newRow("adjacent") << "[Q][Q][Q]" << 3;
    // The count ignores the block around a tag. This is why a [Q] in the introduction adds a
    // question in the reader cases.
    QTest::newRow("inside other texts") << "[TITLE][Q][/TITLE]" << 1;
}

void TestDocumentReader::countQuestionTags() {
    QFETCH(QString, text);
    QFETCH(int, count);
    TestDocument doc;
    doc.TestFileText = text;
    QCOMPARE(CountQuestionTags(doc), count);
}

void TestDocumentReader::baseName_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("base");
    QTest::newRow("folder and extension") << "/home/u/Sleep Habits.qvr"
                                          << "Sleep Habits";
    QTest::newRow("last dot only") << "/a/b.c/my.test.qvr"
                                   << "my.test";
    // The dot belongs to the folder b.c. Cutting there would leave a piece of the path and not the
    // file's name.
    QTest::newRow("no extension, dot in folder") << "/a/b.c/test"
                                                 << "test";
    QTest::newRow("bare name") << "test.qvr"
                               << "test";
    QTest::newRow("empty") << ""
                           << "";
}

void TestDocumentReader::baseName() {
    QFETCH(QString, path);
    QFETCH(QString, base);
    QCOMPARE(parsed(QString(), path).TestBaseName, base);
}

// These faults throw: a missing end tag, a range without = and an option with no value tag at all.
// An unreadable number, a missing TO or a value without its ] only stops the reader concerned, as
// the reader cases show.
void TestDocumentReader::fatalMessages_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("title without end tag") << "[TITLE]Sleep habits"
                                           << "I can't find the [/TITLE]tag";
    QTest::newRow("lower-case start tag") << "[completion message]Bye"
                                          << "I can't find the [/COMPLETION MESSAGE]tag";
    QTest::newRow("question without end tag") << "[Q]One?[/Q][Q]Two?"
                                              << "I can't find the [/Q]tag";
    // The [/SIG] is there, but behind [/S]. Ranges are looked for only within the body of their
    // sub-scale, so it counts as missing.
    QTest::newRow("range block ends outside its sub-scale")
        << "[SUBSCALES][S]A[SIG]0 to 1 =x[/S][/SIG][/SUBSCALES]"
        << "I can't find the [/SIG]tag";
    QTest::newRow("folder block") << "[EXCEL DIR]/x"
                                  << "I can't find the [/EXCEL DIR]tag";
    QTest::newRow("total range without =") << "[TOTAL][SIG]0 to 1 x[/SIG][/TOTAL]"
                                           << "I can't find a range in total significance values";
    QTest::newRow("sub-scale range without =") << "[SUBSCALES][S]A[SIG]0 to 1[/SIG][/S][/SUBSCALES]"
                                               << "I can't find a range in subscale significance values";
    QTest::newRow("template option without value") << "[TEMPLATE][A]Never[v=0][/A][A]Often[/A][/TEMPLATE]"
                                                   << "I can't find a template value";
    // The message quotes the whole body of the question, tags included, with <P> already turned
    // into a line break.
    QTest::newRow("question option without value")
        << "[Q]Nap?<P>Ever?[A]Yes[/A][SS=1][/Q]"
        << "I can't find a value assigned to question Nap?\r\nEver?[A]Yes[/A][SS=1]";
}

void TestDocumentReader::fatalMessages() {
    QFETCH(QString, text);
    QFETCH(QString, message);
    TestDocument doc;
    doc.TestFileName = QStringLiteral("/tests/broken.qvr");
    doc.TestFileText = JoinTestFileLines(text);
    try {
        ParseTest(doc);
        QFAIL("the malformed file was accepted");
    } catch (const FileFormatError& error) {
        QCOMPARE(error.message(), message);
    }
}

void TestDocumentReader::reportFileErrorShowsMessageAndGoesOn() {
    ScriptedPlatform platform;
    AppState app(platform);
    app.document.TestFileName = QStringLiteral("/home/u/tests/Sleep.qvr");
    app.document.TestFileText = QStringLiteral("[TITLE]Sleep");
    try {
        // A single reader is enough here, since ReadTitle() throws by itself. The file name in the
        // final message comes from app.document, not from the error.
        ReadTitle(app.document);
        QFAIL("no error");
    } catch (const FileFormatError& error) {
        QCOMPARE(FileErrorText(app, error.message()),
                 QString("I can't find the [/TITLE]tag in the file: /home/u/tests/Sleep.qvr"));
        ReportFileError(app, error);
    }
    QCOMPARE(platform.messages.size(), 1);
    QCOMPARE(platform.messages[0].text,
             QString("I can't find the [/TITLE]tag in the file: /home/u/tests/Sleep.qvr"));
    QCOMPARE(platform.messages[0].title, QString()); // the application's title
    QVERIFY(platform.messages[0].buttons == MessageButtons::Ok);
    QCOMPARE(platform.endRequests, 0); // the command stops, the application goes on
}

void TestDocumentReader::silentFailureLeavesNoStaleQuestions() {
    // Fills fields that the next parse must not pass on: an own option with value 5, then type 2
    // and sub-scale 3.
    TestDocument doc = parsed(QStringLiteral("[Q]Old one[A]x[v=5][/A][/Q][Q]Old two[QT]2[/QT][SS=3][/Q]"));
    QCOMPARE(doc.QuestionType(2), Number(2));
    doc.TestFileText = QStringLiteral("[Q]New one[SS=bad][/Q][Q]New two[/Q]");
    ParseTest(doc);
    // The bad [SS] ends reading in the first question, so the second is never reached. It still
    // has to come out empty and not as Old two with type 2, so a parse must clear the fields of
    // questions it does not get to.
    QCOMPARE(questions(doc), QString("New one/0/0/0[] | /0/0/0[]"));
}

void TestDocumentReader::capacitiesKeepTheFirstEntries() {
    QString text;
    text += "[TEMPLATE]";
    // Each list gets one entry more than it can hold: 11 options, 51 sub-scales, 51 ranges and 501
    // questions. The texts carry their number, so the last entry kept shows that the first ones
    // stay and the extra one is dropped.
    for (int k = 1; k <= 11; ++k) {
        // One arg() call fills both places marked %1: k = 3 gives [A]t3[v=3][/A].
        text += QStringLiteral("[A]t%1[v=%1][/A]").arg(k);
    }
    text += "[/TEMPLATE][SUBSCALES]";
    for (int s = 1; s <= 51; ++s) {
        text += QStringLiteral("[S]s%1").arg(s);
        // Only the first sub-scale overflows its list of ranges; the others get one range each.
        for (int k = 1; k <= (s == 1 ? 51 : 1); ++k) {
            text += QStringLiteral("[SIG]%1 to %1 =r%1[/SIG]").arg(k);
        }
        text += "[/S]";
    }
    text += "[/SUBSCALES][TOTAL]";
    for (int k = 1; k <= 51; ++k) {
        text += QStringLiteral("[SIG]%1 to %1 =t%1[/SIG]").arg(k);
    }
    text += "[/TOTAL]";
    for (int q = 1; q <= 501; ++q) {
        text += QStringLiteral("[Q]q%1").arg(q);
        if (q == 2) {
            for (int a = 1; a <= 11; ++a) {
                text += QStringLiteral("[A]a%1[v=%1][/A]").arg(a);
            }
        }
        text += "[/Q]";
    }
    text += "[REPORT TITLE]";
    const TestDocument doc = parsed(text);
    QCOMPARE(doc.TemplateCount, Number(10));
    QCOMPARE(doc.TemplateAnswerText(10), QString("t10"));
    QCOMPARE(doc.SubscaleCount, Number(50));
    QCOMPARE(doc.SubscaleName(50), QString("s50"));
    QCOMPARE(doc.SubscaleAnalysisCount(1), Number(50));
    QCOMPARE(doc.SubscaleAnalysisText(1, 50), QString("r50"));
    QCOMPARE(doc.TotalAnalysisCount, Number(50));
    QCOMPARE(doc.TotalAnalysisText(50), QString("t50"));
    QCOMPARE(doc.QuestionCount, Number(500));
    QCOMPARE(doc.QuestionText(500), QString("q500"));
    QCOMPARE(doc.AnswerCount(2), Number(10));
    QCOMPARE(doc.AnswerText(2, 10), QString("a10"));
    // The count covers the options stored, so it is 10 although question 2 lists 11.
    QCOMPARE(doc.MaxAnswerCount, Number(10));
    QVERIFY(doc.ReportOptions(1)); // readers after the overflowing lists still run
}

void TestDocumentReader::encodings_data() {
    // The hex escapes fix the bytes of the file exactly. The character behind an escape must not
    // be a hex digit, or it would become part of the escape.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("title");
    QTest::newRow("UTF-8") << QByteArray("[TITLE]Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80[/TITLE]")
                           << QString::fromUtf8("Café € \U0001F600");
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xef\xbb\xbf[TITLE]Caf\xc3\xa9[/TITLE]")
                                    << QString::fromUtf8("Café");
    QTest::newRow("Windows-1252") << QByteArray("[TITLE]Caf\xe9 \x80 \x93ok\x94[/TITLE]")
                                  << QString::fromUtf8("Café € \u201cok\u201d");
    // One invalid byte decides for the whole text. C3 A9 alone would be é in UTF-8, but the single
    // E9 after it makes all bytes Windows-1252, so C3 A9 turns into two characters.
    QTest::newRow("mixed bytes read as Windows-1252")
        << QByteArray("[TITLE]\xc3\xa9 \xe9[/TITLE]") << QString::fromUtf8("Ã© é");
    // E2 82 begins a UTF-8 sequence of three bytes whose last one is missing. The text is
    // therefore read as Windows-1252, where each of the two bytes is a character of its own.
    QTest::newRow("truncated UTF-8 sequence")
        << QByteArray("[TITLE]ab\xe2\x82[/TITLE]") << QString::fromUtf8("ab\u00e2\u201a");
}

void TestDocumentReader::encodings() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, title);
    QTemporaryDir dir;
    const QString path = dir.filePath("t.qvr");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // QFile buffers what is written. Closing it puts the bytes on disk before LoadTestFile() opens
    // the same path.
    file.close();
    TestDocument doc;
    QVERIFY(LoadTestFile(doc, path));
    QCOMPARE(doc.TestFileName, path);
    ParseTest(doc);
    QCOMPARE(doc.TestTitle, title);
}

void TestDocumentReader::capitalisedSearchKeepsPositions() {
    // Characters whose full capital form is longer ("ß" -> "SS", "ﬁ" -> "FI")
    // or that lie outside the basic plane must not move the tags found.
    const QString text = QString::fromUtf8("ßﬁ\U0001F600[title]Straße ﬁx[/title][Q]Maß?[A]groß[v=1][/A][/Q]");
    const TestDocument doc = parsed(text);
    QCOMPARE(doc.TestTitle, QString::fromUtf8("Straße ﬁx"));
    QCOMPARE(questions(doc), QString::fromUtf8("Maß?/1/0/1[groß=1]"));
    const TagContent tag = ExtractTag(u"title", text, 1);
    // start counts from 1 and mid() from 0. Both count UTF-16 units, of which the emoji before the
    // tag takes two.
    QCOMPARE(text.mid(tag.start - 1, tag.content.size()), tag.content);
}

void TestDocumentReader::lineEnds() {
    // CR LF, a single LF and a single CR all end a line, and a mixed run of them vanishes as a
    // whole, so the four spellings give the same text.
    const QString crlf = JoinTestFileLines(QStringLiteral("[TITLE]a\r\nb[/TITLE]\r\n[Q]c\r\n[/Q]"));
    QCOMPARE(JoinTestFileLines(QStringLiteral("[TITLE]a\nb[/TITLE]\n[Q]c\n[/Q]")), crlf);
    QCOMPARE(JoinTestFileLines(QStringLiteral("[TITLE]a\rb[/TITLE]\r[Q]c\r[/Q]")), crlf);
    QCOMPARE(JoinTestFileLines(QStringLiteral("[TITLE]a\n\r\n\rb[/TITLE][Q]c[/Q]")), crlf);
    QCOMPARE(crlf, QString("[TITLE]ab[/TITLE][Q]c[/Q]"));

    std::vector<qsizetype> origins;
    const QString decoded = QStringLiteral("ab\r\n<P>c\nd");
    QCOMPARE(JoinTestFileLines(decoded, &origins), QString("ab\r\ncd"));
    // One entry for each character of the result, holding its 0-based place in the input. Both
    // characters of the break made from <P> point to the < at 4; c stood at 7 and d at 9, behind
    // the dropped line feed.
    QCOMPARE(origins, (std::vector<qsizetype>{0, 1, 4, 4, 7, 9}));
}

void TestDocumentReader::loadFailureEmptiesText() {
    TestDocument doc;
    doc.TestFileText = QStringLiteral("[TITLE]Former[/TITLE]");
    // A failed load still sets the new file name and drops the former text, so a later parse
    // cannot show the old test under the new name.
    QVERIFY(!LoadTestFile(doc, QStringLiteral("/nonexistent/folder/x.qvr")));
    QCOMPARE(doc.TestFileName, QString("/nonexistent/folder/x.qvr"));
    QCOMPARE(doc.TestFileText, QString());
    ParseTest(doc);
    QCOMPARE(doc.TestTitle, QString("Untitled"));
}

void TestDocumentReader::resetTest() {
    // Adds fields that the worked example lacks, so that the ones checked below held something
    // before the reset.
    TestDocument doc = parsed(joined(workedExampleLines) +
                              "[REPORT DIR]/r[/REPORT DIR][EXCEL DIR]/e[/EXCEL DIR][EXCEL FILE NAME]w"
                              "[/EXCEL FILE NAME][AUTOSAVE FILENAME]a[/AUTOSAVE FILENAME][NAVIGATION BUTTONS]"
                              "[INSTRUCTIONS]i[/INSTRUCTIONS][COMPLETION MESSAGE]c[/COMPLETION MESSAGE]");
    ResetTest(doc);
    QCOMPARE(doc.TestTitle, QString()); // not "Untitled"
    QCOMPARE(doc.TestFileName, QString());
    QCOMPARE(doc.TestFileText, QString());
    QCOMPARE(aspect(doc, "texts"), QString("||"));
    QCOMPARE(doc.ReportDirectory, QString());
    QCOMPARE(doc.ExcelFileName, QString());
    // The Excel folder and the autosave name survive the reset, while the report folder and the
    // Excel file name are cleared. The options that were on are off again.
    QCOMPARE(options(doc), QString("report dir '' excel dir '/e' excel file '' autosave 'a'"));
    QCOMPARE(doc.QuestionCount, Number(0));
    QCOMPARE(doc.TemplateCount, Number(0));
    // The count is already 0 at this point, so this checks that the text behind it is cleared as
    // well.
    QCOMPARE(doc.TemplateAnswerText(1), QString());
    QCOMPARE(doc.SubscaleCount, Number(0));
    QCOMPARE(doc.SubscaleAnalysisCount(1), Number(0));
    QCOMPARE(doc.SubscaleAnalysisText(1, 2), QString());
    QCOMPARE(doc.TotalAnalysisCount, Number(0));
    QCOMPARE(doc.TotalAnalysisText(1), QString());
    QCOMPARE(facts(doc), QString("length 0, count 0"));
    // Left as they were: the sub-scale names and the per-question fields.
    QCOMPARE(doc.SubscaleName(1), QString("Rest"));
    QCOMPARE(doc.QuestionText(2), QString("Do you nap?"));
    QCOMPARE(doc.AnswerCount(2), Number(2));
    QCOMPARE(doc.TestBaseName, QString("Sample Test"));
}

void TestDocumentReader::writerExactText() {
    TestDocument doc;
    doc.TestTitle = "Sleep habits";
    doc.TestIntroduction = "Line one.\r\nLine two.";
    doc.TestCompletionMessage = "Bye";
    // The accessors give references that can be assigned to. The counts have to be set along with
    // the entries, because the writer goes by the counts.
    doc.SubscaleCount = 2;
    doc.SubscaleName(1) = "Rest";
    doc.SubscaleAnalysisCount(1) = 2;
    doc.SubscaleAnalysisLow(1, 1) = -3;
    doc.SubscaleAnalysisHigh(1, 1) = 4;
    doc.SubscaleAnalysisText(1, 1) = "Well.";
    doc.SubscaleAnalysisLow(1, 2) = 5;
    doc.SubscaleAnalysisHigh(1, 2) = 10;
    doc.SubscaleAnalysisText(1, 2) = " Less.";
    doc.SubscaleName(2) = "Empty";
    doc.TotalAnalysisCount = 1;
    doc.TotalAnalysisLow(1) = 0;
    doc.TotalAnalysisHigh(1) = 20;
    doc.TotalAnalysisText(1) = "See above.";
    doc.TemplateCount = 2;
    doc.TemplateAnswerText(1) = "Never";
    doc.TemplateAnswerValue(1) = 0;
    doc.TemplateAnswerText(2) = "Often";
    doc.TemplateAnswerValue(2) = 2;
    doc.QuestionCount = 4;
    doc.QuestionText(1) = "Wake?";
    doc.QuestionSubscale(1) = 1;
    doc.QuestionText(2) = "Nap?";
    doc.QuestionType(2) = OwnChoice;
    doc.AnswerCount(2) = 2;
    doc.AnswerText(2, 1) = "Yes";
    doc.AnswerValue(2, 1) = -1;
    doc.AnswerText(2, 2) = "No";
    doc.AnswerValue(2, 2) = 0;
    doc.QuestionSubscale(2) = 2;
    doc.QuestionText(3) = "Name?";
    doc.QuestionType(3) = ShortAnswer;
    doc.QuestionText(4) = "More?";
    doc.QuestionType(4) = LongAnswer;
    doc.TestOptions(2) = true;
    // Option 6 is set before option 1, yet the file lists them by number: the title comes before
    // the total score.
    doc.ReportOptions(6) = true;
    doc.ReportOptions(1) = true;
    doc.ExcelDirectory = "/data/books";
    doc.AutosaveFileName = "report";
    // Empty parts are left out: without instructions there is neither a block nor its blank line,
    // and questions with sub-scale 0 get no [SS] line. A question with own options gets no [QT]
    // line, as the options alone make it type 1 when read. The text " Less." keeps its leading
    // space behind the =.
    const QString expected = "[TITLE]Sleep habits[/TITLE]\r\n"
                             "\r\n"
                             "[INTRODUCTION]Line one.<P>Line two.[/INTRODUCTION]\r\n"
                             "\r\n"
                             "[COMPLETION MESSAGE]Bye[/COMPLETION MESSAGE]\r\n"
                             "\r\n"
                             "[SUBSCALES]\r\n"
                             "[S]Rest\r\n"
                             "[SIG]-3 to 4 =Well.[/SIG]\r\n"
                             "[SIG]5 to 10 = Less.[/SIG]\r\n"
                             "[/S]\r\n"
                             "[S]Empty\r\n"
                             "[/S]\r\n"
                             "[/SUBSCALES]\r\n"
                             "\r\n"
                             "[TOTAL]\r\n"
                             "[SIG]0 to 20 =See above.[/SIG]\r\n"
                             "[/TOTAL]\r\n"
                             "\r\n"
                             "[TEMPLATE]\r\n"
                             "[A]Never[v=0][/A]\r\n"
                             "[A]Often[v=2][/A]\r\n"
                             "[/TEMPLATE]\r\n"
                             "\r\n"
                             "[Q]Wake?\r\n"
                             "[SS=1]\r\n"
                             "[/Q]\r\n"
                             "[Q]Nap?\r\n"
                             "[A]Yes[v=-1][/A]\r\n"
                             "[A]No[v=0][/A]\r\n"
                             "[SS=2]\r\n"
                             "[/Q]\r\n"
                             "[Q]Name?\r\n"
                             "[QT]2[/QT]\r\n"
                             "[/Q]\r\n"
                             "[Q]More?\r\n"
                             "[QT]3[/QT]\r\n"
                             "[/Q]\r\n"
                             "[NAVIGATION BUTTONS]\r\n"
                             "[REPORT TITLE]\r\n"
                             "[REPORT TOTAL SCORE]\r\n"
                             "[EXCEL DIR]/data/books[/EXCEL DIR]\r\n"
                             "[AUTOSAVE FILENAME]report[/AUTOSAVE FILENAME]\r\n";
    QCOMPARE(TestFileContent(doc), expected);

    QTemporaryDir dir;
    const QString path = dir.filePath("out.qvr");
    QVERIFY(WriteTestFile(doc, path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Comparing raw bytes also shows that no byte order mark is written and that each CR LF
    // reaches the disk unchanged.
    QCOMPARE(file.readAll(), expected.toUtf8());
}

void TestDocumentReader::writerEmptyDocumentWritesEmptyFile() {
    TestDocument doc;
    // The counts are still 0, so these two texts must not reach the file. The empty title writes
    // no block either, which leaves a file of 0 bytes.
    doc.AnswerText(1, 1) = "beyond the counts";
    doc.SubscaleName(1) = "beyond the counts";
    QCOMPARE(TestFileContent(doc), QString());
    QTemporaryDir dir;
    const QString path = dir.filePath("empty.qvr");
    QVERIFY(WriteTestFile(doc, path));
    QCOMPARE(QFileInfo(path).size(), qint64(0));
}

void TestDocumentReader::writerFailureReported() {
    TestDocument doc;
    doc.TestTitle = "x";
    QString error;
    // The folder does not exist and the writer must not create it. It returns false and fills the
    // message; it does not throw.
    QVERIFY(!WriteTestFile(doc, "/nonexistent/folder/x.qvr", &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFileInfo::exists("/nonexistent/folder/x.qvr"));
}

// A row names a field and the output line that must hold it. A raw break would be dropped on
// reading and turn the text into "nighttime", so the writer has to put <P> in its place.
void TestDocumentReader::writerWritesEveryLineBreakAsParagraph_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("line"); // the line the text is written on
    QTest::newRow("title") << "title"
                           << "[TITLE]night<P>time[/TITLE]";
    QTest::newRow("instructions") << "instructions"
                                  << "[INSTRUCTIONS]night<P>time[/INSTRUCTIONS]";
    QTest::newRow("question") << "question"
                              << "[Q]night<P>time";
    QTest::newRow("answer") << "answer"
                            << "[A]night<P>time[v=1][/A]";
    QTest::newRow("template answer") << "template"
                                     << "[A]night<P>time[v=2][/A]";
    QTest::newRow("sub-scale name") << "subscale"
                                    << "[S]night<P>time";
    QTest::newRow("sub-scale range") << "range"
                                     << "[SIG]0 to 4 =night<P>time[/SIG]";
    QTest::newRow("total range") << "total"
                                 << "[SIG]1 to 9 =night<P>time[/SIG]";
    QTest::newRow("report folder") << "folder"
                                   << "[REPORT DIR]night<P>time[/REPORT DIR]";
}

void TestDocumentReader::writerWritesEveryLineBreakAsParagraph() {
    QFETCH(QString, field);
    QFETCH(QString, line);
    const QString broken = QStringLiteral("night\r\ntime");
    TestDocument doc;
    // Makes one entry of each kind, so that the entry a row picks has a line in the output. The
    // low score of the sub-scale range is left at 0, which gives the "0 to 4" in the expected
    // line.
    doc.TestTitle = QStringLiteral("T");
    doc.QuestionCount = 1;
    doc.QuestionText(1) = QStringLiteral("q");
    doc.QuestionType(1) = OwnChoice;
    doc.AnswerCount(1) = 1;
    doc.AnswerText(1, 1) = QStringLiteral("a");
    doc.AnswerValue(1, 1) = 1;
    doc.TemplateCount = 1;
    doc.TemplateAnswerText(1) = QStringLiteral("t");
    doc.TemplateAnswerValue(1) = 2;
    doc.SubscaleCount = 1;
    doc.SubscaleName(1) = QStringLiteral("s");
    doc.SubscaleAnalysisCount(1) = 1;
    doc.SubscaleAnalysisHigh(1, 1) = 4;
    doc.SubscaleAnalysisText(1, 1) = QStringLiteral("r");
    doc.TotalAnalysisCount = 1;
    doc.TotalAnalysisLow(1) = 1;
    doc.TotalAnalysisHigh(1) = 9;
    doc.TotalAnalysisText(1) = QStringLiteral("r");
    // The pointers lead into doc, which has to stay in place until the assignment below. A new row
    // needs its name as a key here, since value() returns a null pointer for an unknown one.
    QHash<QString, QString*> fields = {
        {QStringLiteral("title"), &doc.TestTitle},
        {QStringLiteral("instructions"), &doc.TestInstructions},
        {QStringLiteral("question"), &doc.QuestionText(1)},
        {QStringLiteral("answer"), &doc.AnswerText(1, 1)},
        {QStringLiteral("template"), &doc.TemplateAnswerText(1)},
        {QStringLiteral("subscale"), &doc.SubscaleName(1)},
        {QStringLiteral("range"), &doc.SubscaleAnalysisText(1, 1)},
        {QStringLiteral("total"), &doc.TotalAnalysisText(1)},
        {QStringLiteral("folder"), &doc.ReportDirectory},
    };
    *fields.value(field) = broken;
    // Splitting at CR LF also proves that no raw break is left in the field: it would cut the line
    // in two, and the expected line would not be in the list.
    const QStringList lines = TestFileContent(doc).split(QStringLiteral("\r\n"));
    QVERIFY2(lines.contains(line), qPrintable(lines.join(u'|')));
    // This text does not come through LoadTestFile(), so it is joined by hand. That drops the
    // writer's line ends and turns <P> back into breaks.
    TestDocument back = parsed(JoinTestFileLines(TestFileContent(doc)));
    QHash<QString, QString> read = {
        {QStringLiteral("title"), back.TestTitle},
        {QStringLiteral("instructions"), back.TestInstructions},
        {QStringLiteral("question"), back.QuestionText(1)},
        {QStringLiteral("answer"), back.AnswerText(1, 1)},
        {QStringLiteral("template"), back.TemplateAnswerText(1)},
        {QStringLiteral("subscale"), back.SubscaleName(1)},
        {QStringLiteral("range"), back.SubscaleAnalysisText(1, 1)},
        {QStringLiteral("total"), back.TotalAnalysisText(1)},
        {QStringLiteral("folder"), back.ReportDirectory},
    };
    QCOMPARE(read.value(field), broken);
}

namespace {

// Makes random documents that the file format can carry without loss. The seed fixes the sequence
// of draws, so a failing document can be made again from its number. Adding, removing or
// reordering a draw changes what the seeds produce.
class Generator {
public:
    explicit Generator(quint32 seed) : random(seed) {}

    // Both ends can be drawn. bounded() leaves out its upper end, hence the + 1. high must not be
    // below low, as the range would then be empty.
    int between(int low, int high) { return int(random.bounded(low, high + 1)); }
    Number value() {
        // One draw in four covers the full range and one in four takes an extreme. The other half
        // stays between -10 and 10.
        switch (between(0, 3)) {
        case 0:
            return Number(between(-32768, 32767));
        case 1:
            return Number(between(0, 1) ? -32768 : 32767);
        default:
            return Number(between(-10, 10));
        }
    }
    // Texts never hold "[", "<" or "]"; any of them may hold line breaks.
    QString text(int maxLength, bool lineBreaks = true) {
        // Many pieces look like syntax: "to" and "=" from ranges, "v=" and "SS=" from tags, "P>"
        // from the paragraph mark. ß has a longer capital form and the emoji takes two UTF-16
        // units, which puts positions to the test. No piece holds a percent sign, which the
        // chained arg() calls in content() could take for a place marker.
        static const QStringList pieces = {"a", "Z", " ",  "  ",         "to", "TO", "=",  "-",
                                           "7", ".", "?",  ">",          "/",  "\"", "'",  "é",
                                           "ß", "€", "中", "\U0001F600", "P>", "\t", "v=", "SS="};
        QString out;
        const int length = between(0, maxLength);
        // The length is a target and not a limit. The last piece may pass it by up to two units,
        // as "SS=" does when one unit is still to fill.
        while (out.size() < length) {
            if (lineBreaks && between(0, 9) == 0) {
                out += LineBreak;
            } else {
                out += pieces[between(0, int(pieces.size()) - 1)];
            }
        }
        return out;
    }

    TestDocument document(bool full) {
        TestDocument doc;
        doc.TestTitle = text(40);
        // An empty title would be read back as Untitled and fail the comparison.
        if (doc.TestTitle.isEmpty()) {
            doc.TestTitle = "T";
        }
        doc.TestIntroduction = text(200, true);
        doc.TestInstructions = text(200, true);
        doc.TestCompletionMessage = text(100, true);
        // With full set, the lists are filled to capacity but not beyond it, since the reader
        // drops further entries. Otherwise they stay small and may be empty.
        doc.SubscaleCount = Number(full ? SubscaleCapacity : between(0, 4));
        for (int s = 1; s <= doc.SubscaleCount; ++s) {
            doc.SubscaleName(s) = text(20);
            doc.SubscaleAnalysisCount(s) = Number(full ? RangeCapacity : between(0, 4));
            for (int k = 1; k <= doc.SubscaleAnalysisCount(s); ++k) {
                // The two scores are drawn independently, so the low one may be above the high
                // one. Writer and reader have to keep them as they are.
                doc.SubscaleAnalysisLow(s, k) = value();
                doc.SubscaleAnalysisHigh(s, k) = value();
                doc.SubscaleAnalysisText(s, k) = text(60);
            }
        }
        doc.TotalAnalysisCount = Number(full ? RangeCapacity : between(0, 4));
        for (int k = 1; k <= doc.TotalAnalysisCount; ++k) {
            doc.TotalAnalysisLow(k) = value();
            doc.TotalAnalysisHigh(k) = value();
            doc.TotalAnalysisText(k) = text(60);
        }
        doc.TemplateCount = Number(full ? OptionCapacity : between(0, OptionCapacity));
        for (int k = 1; k <= doc.TemplateCount; ++k) {
            doc.TemplateAnswerText(k) = text(20);
            doc.TemplateAnswerValue(k) = value();
        }
        doc.QuestionCount = Number(full ? QuestionCapacity : between(0, 12));
        for (int q = 1; q <= doc.QuestionCount; ++q) {
            doc.QuestionText(q) = text(60);
            doc.QuestionType(q) = Number(between(0, 3));
            // The upper end is held at 1 or more because between(1, 0) would have nothing to draw
            // from. <int> gives std::max one type for the count and the literal 1. The choice
            // before it leaves about half of the questions without a sub-scale.
            doc.QuestionSubscale(q) =
                Number(between(0, 1) ? between(1, std::max<int>(1, doc.SubscaleCount)) : 0);
            if (doc.SubscaleCount == 0) {
                // Without any sub-scale, a 1 drawn above would refer to nothing, so it goes back
                // to 0.
                doc.QuestionSubscale(q) = 0;
            }
            if (doc.QuestionType(q) == OwnChoice) {
                // A question of this type needs at least one option. The writer marks it by its
                // options alone, so without them it could not be read back as type 1.
                doc.AnswerCount(q) = Number(full ? OptionCapacity : between(1, OptionCapacity));
                for (int a = 1; a <= doc.AnswerCount(q); ++a) {
                    doc.AnswerText(q, a) = text(20);
                    doc.AnswerValue(q, a) = value();
                }
            }
        }
        for (int i = 1; i <= TestOptionCount; ++i) {
            // With full set, the || skips the draw and switches each option on.
            doc.TestOptions(i) = full || between(0, 1);
        }
        for (int i = 1; i <= ReportOptionCount; ++i) {
            doc.ReportOptions(i) = full || between(0, 1);
        }
        doc.ReportDirectory = text(20);
        doc.ExcelDirectory = text(20);
        doc.ExcelFileName = text(20);
        doc.AutosaveFileName = text(20);
        return doc;
    }

private:
    QRandomGenerator random;
};

} // namespace

void TestDocumentReader::roundTripOfGeneratedDocuments() {
    QTemporaryDir dir;
    const QString path = dir.filePath("generated.qvr");
    // Seeds 100, 200 and 300 give documents with full lists. The same file is written over each
    // time, so a short document after a long one also shows that no old content is left behind.
    for (quint32 seed = 1; seed <= 300; ++seed) {
        Generator generator(seed);
        const TestDocument doc = generator.document(seed % 100 == 0);
        QVERIFY(WriteTestFile(doc, path));
        // A new document for each load makes sure that no field is right only because an earlier
        // parse left it there.
        TestDocument back;
        QVERIFY(LoadTestFile(back, path));
        ParseTest(back);
        const QString expected = content(doc);
        const QString actual = content(back);
        // QCOMPARE leaves the function at a difference and knows nothing of the seed, so the seed
        // is printed first.
        if (actual != expected) {
            qInfo("seed %u", seed);
        }
        QCOMPARE(actual, expected);
    }
}

// The tests open no windows, so an application object without GUI is enough. The moc file is
// included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestDocumentReader)
#include "test_document.moc"
