// The report text, byte for byte.
#include "core/report.h"
#include "core/scoring.h"
#include "core/settings.h"
#include "document/testreader.h"

#include <QtTest>

using namespace quillet;

namespace {

// Report text uses carriage return plus line feed on every platform, so the expected texts are
// built with it and not with "\n".
const QString LB = QStringLiteral("\r\n");
// A fixed completion time, so the expected text does not depend on the clock or the locale of the
// machine.
const ReportMoment Moment{QStringLiteral("9:26:53 AM"), QStringLiteral("3/14/26")};

// Parses test markup held in memory; the file name is a label and no file is read.
TestDocument parsed(const QString& text) {
    TestDocument doc;
    doc.TestFileName = QStringLiteral("inline.qvr");
    doc.TestFileText = text;
    ParseTest(doc);
    return doc;
}

TestDocument stressCheck() {
    TestDocument doc;
    // qFatal ends the whole run, since without the fixture a comparison would fail for a
    // misleading reason.
    if (!LoadTestFile(doc, QStringLiteral(QUILLET_FIXTURES "/session/stress-check.qvr"))) {
        qFatal("fixture missing");
    }
    ParseTest(doc);
    return doc;
}

// The arrays are indexed by question number from 1, so a size of 3 allows index 3. Question 2 is
// left without an answer while FurthestAnswered is 3, which is how a skipped question looks.
SessionAnswers stressAnswers() {
    SessionAnswers answers(3);
    answers.ChosenOption[1] = 2; // Often, 3
    answers.ChosenOption[3] = 1; // Rarely, 1
    answers.FurthestAnswered = 3;
    return answers;
}

// Puts a line end after each entry, the last included; an empty entry gives a blank line.
QString lines(const QStringList& list) {
    QString text;
    for (const QString& line : list) {
        text += line + LB;
    }
    return text;
}

} // namespace

// Compares whole reports as strings, so a missing or extra blank line fails a test. BuildReport
// gets the document, the answers, the names, the label format and the moment as arguments, which
// lets the tests set each of them without a window.
class TestReport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void workedExample();
    void sections_data();
    void sections();
    void responseLines_data();
    void responseLines();
    void analysisBounds_data();
    void analysisBounds();
    void wideTotals();
    void timeFormat_data();
    void timeFormat();
};

// "3 of 3 questions completed" follows FurthestAnswered and not the number of answers: question 2
// is listed as not answered in the same report. The scores are 3 for Sleep and 1 for Tension,
// together 4. The client name is printed in capitals.
void TestReport::workedExample() {
    const TestDocument doc = stressCheck();
    const QString expected = lines({
        QStringLiteral("STRESS CHECK REPORT"),
        QStringLiteral(" FOR CLIENT 7"),
        QString(),
        QStringLiteral("Test administered by Clinic Desk"),
        QString(),
        QString(),
        QStringLiteral("TEST COMPLETED: 9:26:53 AM   3/14/26"),
        QString(),
        QStringLiteral("3 of 3 questions completed."),
        QString(),
        QStringLiteral("QUESTION RESPONSES:"),
        QStringLiteral("Q.1 I sleep well =  Often"),
        QStringLiteral("Q.3 I feel tense =  Rarely"),
        QString(),
        QStringLiteral("QUESTIONS NOT ANSWERED: 2."),
        QString(),
        QString(),
        QStringLiteral("SUBSCALE SCORES"),
        QStringLiteral("Sleep: 3"),
        QStringLiteral("Tension: 1"),
        QString(),
        QStringLiteral("CUMULATIVE SCORE= 4"),
        QString(),
        QStringLiteral("ANALYSIS OF SUBSCALES:"),
        QStringLiteral("Sleep = good sleep"),
        QStringLiteral("Tension = low tension"),
        QString(),
        QString(),
        QStringLiteral("ANALYSIS OF TOTAL SCORE:"),
        QStringLiteral("low overall stress"),
        QString(),
        QString(),
    });
    const QString report =
        BuildReport(doc, stressAnswers(), {QStringLiteral("Client 7"), QStringLiteral("Clinic Desk")},
                    ReportFormat{}, Moment);
    QCOMPARE(report, expected);
}

// Which sections appear, by flag, on a two-question test.
void TestReport::sections_data() {
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("expected");
    const QString ranges = QStringLiteral("[TOTAL][SIG]0 to 1 =low[/SIG][SIG]2 to 9 =high[/SIG][/TOTAL]");
    QTest::newRow("no flag, no ranges") << QString() << QString() << LB + LB;
    // The session chooses option 1 of question 1, worth 2, so the total 2 misses "0 to 1" and
    // falls in "2 to 9", which prints "high".
    QTest::newRow("no flag, total ranges")
        << ranges << QString() << LB + LB + LB + "ANALYSIS OF TOTAL SCORE:" + LB + "high" + LB + LB + LB;
    QTest::newRow("client only") << QStringLiteral("[PROMPT CLIENT NAME]") << QStringLiteral("ann lee")
                                 << LB + " FOR ANN LEE" + LB + LB;
    // A name alone prints nothing; it is the flag in the test that brings in the client line.
    QTest::newRow("client name without its flag") << QString() << QStringLiteral("Ann") << LB + LB;
    QTest::newRow("introduction and instructions")
        << QStringLiteral("[INTRODUCTION]Hello[/INTRODUCTION][INSTRUCTIONS]Pick one[/INSTRUCTIONS]"
                          "[REPORT INTRODUCTION][REPORT INSTRUCTIONS]")
        << QString()
        << LB + LB + "INTRODUCTION" + LB + LB + "Hello" + LB + LB + "INSTRUCTIONS" + LB + LB + "Pick one" +
               LB + LB;
    // Question 3 was passed with an empty answer and is listed beside question 2, which was
    // skipped.
    QTest::newRow("unanswered list only with flag 4")
        << QStringLiteral("[REPORT MULTICHOICE QUESTION ANSWERS]") << QString()
        << LB + LB + "QUESTION RESPONSES:" + LB + "Q.1 Yes" + LB + LB + "QUESTIONS NOT ANSWERED: 2, 3." + LB +
               LB;
    QTest::newRow("no sub-scales: no sub-scale sections, total still")
        << QStringLiteral("[REPORT SUBSCALES][REPORT ANALYSIS][REPORT TOTAL SCORE]") << QString()
        << LB + LB + LB + "CUMULATIVE SCORE= 2" + LB;
}

void TestReport::sections() {
    QFETCH(QString, flags);
    QFETCH(QString, client);
    QFETCH(QString, expected);
    // One answered question worth 2, one left alone and one short answer submitted empty, followed
    // by the row's flags.
    const TestDocument doc = parsed(QStringLiteral("[TITLE]T[/TITLE][Q]One[A]Yes[v=2][/A][A]No[v=0][/A][/Q]"
                                                   "[Q]Two[A]Yes[v=2][/A][/Q][Q]Three[QT]2[/QT][/Q]") +
                                    flags);
    SessionAnswers answers(3);
    answers.ChosenOption[1] = 1;
    answers.FurthestAnswered = 3; // question 3 submitted empty
    QCOMPARE(BuildReport(doc, answers, {client, QStringLiteral("Desk")}, ReportFormat{}, Moment), expected);
}

// Response lines: flags 4, 12, 13, 14, the label settings and the answer break.
void TestReport::responseLines_data() {
    QTest::addColumn<QString>("flags");
    QTest::addColumn<bool>("carriageReturn");
    QTest::addColumn<QString>("expected");
    const QString head = LB + LB;
    // The line break inside the long answer is printed as it is, so "line2" starts a line without
    // a label.
    QTest::newRow("questions, all kinds")
        << QStringLiteral("[REPORT MULTICHOICE QUESTION ANSWERS][REPORT SHORT ANSWERS][REPORT LONG "
                          "ANSWERS][REPORT QUESTIONS]")
        << false
        << head + "QUESTION RESPONSES:" + LB + "#1: Pick =  B" + LB + "#2: Name =  Ann" + LB +
               "#3: Story =  line1" + LB + "line2" + LB;
    QTest::newRow("without question text") << QStringLiteral("[REPORT MULTICHOICE QUESTION ANSWERS]") << false
                                           << head + "QUESTION RESPONSES:" + LB + "#1: B" + LB;
    // The heading "QUESTION RESPONSES:" belongs to flag 4; the typed answers print their lines
    // without it.
    QTest::newRow("short and long without flag 4: no heading")
        << QStringLiteral("[REPORT SHORT ANSWERS][REPORT LONG ANSWERS]") << false
        << head + "#2: Ann" + LB + "#3: line1" + LB + "line2" + LB;
    // With the answer break on, a line end follows the label "#2: " and the question and answer
    // move to the next line.
    QTest::newRow("answer break") << QStringLiteral("[REPORT SHORT ANSWERS][REPORT QUESTIONS]") << true
                                  << head + "#2: " + LB + "Name =  Ann" + LB;
}

void TestReport::responseLines() {
    QFETCH(QString, flags);
    QFETCH(bool, carriageReturn);
    QFETCH(QString, expected);
    const TestDocument doc =
        parsed(QStringLiteral("[Q]Pick[A]A[v=1][/A][A]B[v=2][/A][/Q][Q]Name[QT]2[/QT][/Q]"
                              "[Q]Story[QT]3[/QT][/Q]") +
               flags);
    SessionAnswers answers(3);
    answers.ChosenOption[1] = 2;
    answers.TypedAnswer[2] = QStringLiteral("Ann");
    answers.TypedAnswer[3] = QStringLiteral("line1") + LB + "line2";
    answers.FurthestAnswered = 3;
    // The label is the first text, the question number and the second text, so question 1 starts
    // with "#1: ".
    const ReportFormat format{QStringLiteral("#"), QStringLiteral(": "), carriageReturn};
    QCOMPARE(BuildReport(doc, answers, {}, format, Moment), expected);
}

// Ranges include both ends; the extreme 16-bit bounds do not overflow; a
// score between ranges matches none.
void TestReport::analysisBounds_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("expected");
    const QString head = LB + LB + LB + "ANALYSIS OF SUBSCALES:" + LB;
    const QString tail = LB + "ANALYSIS OF TOTAL SCORE:" + LB;
    QTest::newRow("low end") << -32768 << head + "S = bottom" + LB + LB + tail + "all" + LB + LB + LB;
    QTest::newRow("high end") << 32767 << head + "S = top" + LB + LB + tail + "all" + LB + LB + LB;
    // A score of 5 lies in "5 to 5" and in "0 to 5". Both lines are printed, in the order of the
    // ranges in the test, so the search does not stop at the first match.
    QTest::newRow("range bound 5 and overlap")
        << 5 << head + "S = five" + LB + "S = mid" + LB + LB + tail + "all" + LB + LB + LB;
    // 7 is above "0 to 5" and far below 32767, and the sub-scale section then says "none".
    QTest::newRow("between ranges") << 7 << head + "none" + LB + LB + tail + "all" + LB + LB + LB;
}

void TestReport::analysisBounds() {
    QFETCH(int, value);
    QFETCH(QString, expected);
    // The one option carries the row's value and the question belongs to sub-scale 1, so the
    // sub-scale sum and the total both equal that value.
    const TestDocument doc = parsed(
        QStringLiteral(
            "[SUBSCALES][S]S[SIG]-32768 to -32768 =bottom[/SIG][SIG]5 to 5 =five[/SIG][SIG]0 to 5 =mid[/SIG]"
            "[SIG]32767 to 32767 =top[/SIG][/S][/SUBSCALES]"
            "[TOTAL][SIG]-32768 to 32767 =all[/SIG][/TOTAL][REPORT ANALYSIS]"
            "[Q]Q[A]x[v=%1][/A][SS=1][/Q]")
            .arg(value));
    SessionAnswers answers(1);
    answers.ChosenOption[1] = 1;
    answers.FurthestAnswered = 1;
    QCOMPARE(BuildReport(doc, answers, {}, ReportFormat{}, Moment), expected);
}

// 500 questions valued 100 total 50000; a sub-scale number that names no
// sub-scale counts toward the total only.
void TestReport::wideTotals() {
    // The sub-scale and the flags come from markup, while the 500 questions are written straight
    // into the document's arrays in the loop below.
    TestDocument doc =
        parsed(QStringLiteral("[SUBSCALES][S]Only[/S][/SUBSCALES][REPORT SUBSCALES][REPORT TOTAL SCORE]"));
    doc.QuestionCount = 500;
    SessionAnswers answers(500);
    for (int q = 1; q <= 500; ++q) {
        doc.QuestionText(q) = QStringLiteral("q");
        doc.QuestionType(q) = OwnChoice;
        doc.AnswerCount(q) = 1;
        doc.AnswerText(q, 1) = QStringLiteral("a");
        doc.AnswerValue(q, 1) = 100;
        // Questions 1 to 400 give sub-scale 1 a sum of 400 x 100 = 40000. The other 100 add 10000
        // to the total alone. Both sums are above 32767, so adding in 16 bits would overflow.
        doc.QuestionSubscale(q) = q <= 400 ? 1 : 7; // 7 names no sub-scale
        answers.ChosenOption[q] = 1;
    }
    answers.FurthestAnswered = 500;
    const SessionScores scores = ScoreSession(doc, answers);
    QCOMPARE(scores.TotalScore, qint64(50000));
    QCOMPARE(scores.SubscaleSum[1], qint64(40000));
    QCOMPARE(BuildReport(doc, answers, {}, ReportFormat{}, Moment), LB + LB + LB + "SUBSCALE SCORES" + LB +
                                                                        "Only: 40000" + LB + LB +
                                                                        "CUMULATIVE SCORE= 50000" + LB);
}

void TestReport::timeFormat_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("date");
    QTest::newRow("en_US") << QStringLiteral("en_US") << QStringLiteral("9:26:53 AM")
                           << QStringLiteral("3/14/26");
    QTest::newRow("de_DE") << QStringLiteral("de_DE") << QStringLiteral("09:26:53")
                           << QStringLiteral("14.03.26");
    QTest::newRow("C") << QStringLiteral("C") << QStringLiteral("09:26:53") << QStringLiteral("14 Mar 2026");
}

// Takes the locale as an argument, so one machine can check the short formats of several. The C
// locale writes the month as a name.
void TestReport::timeFormat() {
    QFETCH(QString, locale);
    QFETCH(QString, time);
    QFETCH(QString, date);
    const ReportMoment moment =
        ReportMomentAt(QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53), Qt::UTC), QLocale(locale));
    QCOMPARE(moment.time, time);
    QCOMPARE(moment.date, date);
}

// Needs no window system, as report text is built from plain data.
QTEST_GUILESS_MAIN(TestReport)
#include "test_report.moc"
