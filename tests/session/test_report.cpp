// The report text, byte for byte, and the options that describe a session
// given on paper.
#include "answeroptions.h"
#include "core/report.h"
#include "core/scoring.h"
#include "core/settings.h"
#include "document/testreader.h"

#include <QtTest>

using namespace quillet;

namespace {

const QString LB = QStringLiteral("\r\n");
const ReportMoment Moment{QStringLiteral("9:26:53 AM"), QStringLiteral("3/14/26")};

TestDocument parsed(const QString& text) {
    TestDocument doc;
    doc.TestFileName = QStringLiteral("inline.qvr");
    doc.TestFileText = text;
    ParseTest(doc);
    return doc;
}

TestDocument stressCheck() {
    TestDocument doc;
    if (!LoadTestFile(doc, QStringLiteral(QUILLET_FIXTURES "/session/stress-check.qvr"))) {
        qFatal("fixture missing");
    }
    ParseTest(doc);
    return doc;
}

SessionAnswers stressAnswers() {
    SessionAnswers answers(3);
    answers.ChosenOption[1] = 2; // Often, 3
    answers.ChosenOption[3] = 1; // Rarely, 1
    answers.FurthestAnswered = 3;
    return answers;
}

QString lines(const QStringList& list) {
    QString text;
    for (const QString& line : list) {
        text += line + LB;
    }
    return text;
}

} // namespace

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
    void answerOptions();
    void answerOptionErrors_data();
    void answerOptionErrors();
    void commandLine_data();
    void commandLine();
    void commandLineReadsTheUsersSettings();
};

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
    QTest::newRow("no flag, total ranges")
        << ranges << QString() << LB + LB + LB + "ANALYSIS OF TOTAL SCORE:" + LB + "high" + LB + LB + LB;
    QTest::newRow("client only") << QStringLiteral("[PROMPT CLIENT NAME]") << QStringLiteral("ann lee")
                                 << LB + " FOR ANN LEE" + LB + LB;
    QTest::newRow("client name without its flag") << QString() << QStringLiteral("Ann") << LB + LB;
    QTest::newRow("introduction and instructions")
        << QStringLiteral("[INTRODUCTION]Hello[/INTRODUCTION][INSTRUCTIONS]Pick one[/INSTRUCTIONS]"
                          "[REPORT INTRODUCTION][REPORT INSTRUCTIONS]")
        << QString()
        << LB + LB + "INTRODUCTION" + LB + LB + "Hello" + LB + LB + "INSTRUCTIONS" + LB + LB + "Pick one" +
               LB + LB;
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
    QTest::newRow("questions, all kinds")
        << QStringLiteral("[REPORT MULTICHOICE QUESTION ANSWERS][REPORT SHORT ANSWERS][REPORT LONG "
                          "ANSWERS][REPORT QUESTIONS]")
        << false
        << head + "QUESTION RESPONSES:" + LB + "#1: Pick =  B" + LB + "#2: Name =  Ann" + LB +
               "#3: Story =  line1" + LB + "line2" + LB;
    QTest::newRow("without question text") << QStringLiteral("[REPORT MULTICHOICE QUESTION ANSWERS]") << false
                                           << head + "QUESTION RESPONSES:" + LB + "#1: B" + LB;
    QTest::newRow("short and long without flag 4: no heading")
        << QStringLiteral("[REPORT SHORT ANSWERS][REPORT LONG ANSWERS]") << false
        << head + "#2: Ann" + LB + "#3: line1" + LB + "line2" + LB;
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
    QTest::newRow("range bound 5 and overlap")
        << 5 << head + "S = five" + LB + "S = mid" + LB + LB + tail + "all" + LB + LB + LB;
    QTest::newRow("between ranges") << 7 << head + "none" + LB + LB + tail + "all" + LB + LB + LB;
}

void TestReport::analysisBounds() {
    QFETCH(int, value);
    QFETCH(QString, expected);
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

void TestReport::timeFormat() {
    QFETCH(QString, locale);
    QFETCH(QString, time);
    QFETCH(QString, date);
    const ReportMoment moment =
        ReportMomentAt(QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53), Qt::UTC), QLocale(locale));
    QCOMPARE(moment.time, time);
    QCOMPARE(moment.date, date);
}

void TestReport::answerOptions() {
    const TestDocument doc = stressCheck();
    QStringList args = {QStringLiteral("--answer"),
                        QStringLiteral("1=1"),
                        QStringLiteral("test.qvr"),
                        QStringLiteral("--answer=2="),
                        QStringLiteral("--answer"),
                        QStringLiteral("1=2"),
                        QStringLiteral("--client"),
                        QStringLiteral("Client 7"),
                        QStringLiteral("--carriage-return"),
                        QStringLiteral("--prefix"),
                        QStringLiteral("N"),
                        QStringLiteral("--at"),
                        QStringLiteral("2026-01-02 03:04:05"),
                        QStringLiteral("--other")};
    QString error;
    const auto taken = TakeAnswerOptions(args, &error);
    QVERIFY2(taken, qPrintable(error));
    QCOMPARE(args, QStringList({QStringLiteral("test.qvr"), QStringLiteral("--other")}));
    ProgramSettings settings;
    settings.QuestionPrefix = QStringLiteral("Q.");
    settings.QuestionSuffix = QStringLiteral("- ");
    const auto resolved = ResolveAnswerOptions(*taken, doc, settings, QDateTime(), &error);
    QVERIFY2(resolved, qPrintable(error));
    QCOMPARE(resolved->answers.ChosenOption, QList<Number>({0, 2, 0, 0}));
    QCOMPARE(resolved->answers.TypedAnswer[2], QString());
    QCOMPARE(resolved->answers.FurthestAnswered, Number(2)); // question 2 was given, if empty
    QCOMPARE(resolved->names.ClientName, QStringLiteral("Client 7"));
    QCOMPARE(resolved->names.AdministratorName, QString());
    QCOMPARE(resolved->format.QuestionPrefix, QStringLiteral("N"));
    QCOMPARE(resolved->format.QuestionSuffix, QStringLiteral("- "));
    QVERIFY(resolved->format.CarriageReturn);
    QCOMPARE(resolved->at, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
}

void TestReport::answerOptionErrors_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");
    QTest::newRow("missing value") << QStringList{QStringLiteral("--client")}
                                   << QStringLiteral("--client needs a value");
    QTest::newRow("not N=VALUE") << QStringList{QStringLiteral("--answer"), QStringLiteral("x=1")}
                                 << QStringLiteral(
                                        "--answer takes N=VALUE, with N the question's number: x=1");
    QTest::newRow("no such question") << QStringList{QStringLiteral("--answer"), QStringLiteral("4=1")}
                                      << QStringLiteral("--answer 4: the test has no question 4 (it has 3)");
    QTest::newRow("no such option") << QStringList{QStringLiteral("--answer"), QStringLiteral("3=3")}
                                    << QStringLiteral(
                                           "--answer 3=3: question 3 has no option 3 (its options: 1, 2)");
    QTest::newRow("option not a number")
        << QStringList{QStringLiteral("--answer"), QStringLiteral("1=Often")}
        << QStringLiteral("--answer 1=Often: question 1 has no option Often (its options: 1, 2)");
    QTest::newRow("bad time") << QStringList{QStringLiteral("--at"), QStringLiteral("2026-13-01 00:00:00")}
                              << QStringLiteral("--at takes \"YYYY-MM-DD HH:MM:SS\": 2026-13-01 00:00:00");
}

void TestReport::answerOptionErrors() {
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    const TestDocument doc = stressCheck();
    QString message;
    const auto taken = TakeAnswerOptions(args, &message);
    if (taken) {
        QVERIFY(!ResolveAnswerOptions(*taken, doc, ProgramSettings{}, QDateTime(), &message));
    }
    QCOMPARE(message, error);
}

// The command prints what the builder builds, in the system locale's format.
void TestReport::commandLine_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("client");
    QTest::addColumn<QList<Number>>("chosen");
    QTest::addColumn<int>("furthest");
    QTest::newRow("worked example")
        << QStringList{QStringLiteral("--answer"),        QStringLiteral("1=2"),
                       QStringLiteral("--answer"),        QStringLiteral("2="),
                       QStringLiteral("--answer"),        QStringLiteral("3=1"),
                       QStringLiteral("--client"),        QStringLiteral("Client 7"),
                       QStringLiteral("--administrator"), QStringLiteral("Clinic Desk")}
        << QStringLiteral("Client 7") << QList<Number>{0, 2, 0, 1} << 3;
    QTest::newRow("only question 1, changed once")
        << QStringList{QStringLiteral("--answer=1=1"), QStringLiteral("--answer=1=2")} << QString()
        << QList<Number>{0, 2, 0, 0} << 1;
    QTest::newRow("nothing answered") << QStringList{} << QString() << QList<Number>{0, 0, 0, 0} << 0;
}

void TestReport::commandLine() {
    QFETCH(QStringList, args);
    QFETCH(QString, client);
    QFETCH(QList<Number>, chosen);
    QFETCH(int, furthest);
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US"));
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(QUILLET_TOOL),
               QStringList{QStringLiteral("report"),
                           QStringLiteral(QUILLET_FIXTURES "/session/stress-check.qvr"),
                           QStringLiteral("--at"), QStringLiteral("2026-03-14 09:26:53")} +
                   args);
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.readAllStandardError(), QByteArray());
    QCOMPARE(tool.exitCode(), 0);

    SessionAnswers answers(3);
    answers.ChosenOption = chosen;
    answers.FurthestAnswered = Number(furthest);
    const QString expected = BuildReport(
        stressCheck(), answers, {client, client.isEmpty() ? QString() : QStringLiteral("Clinic Desk")},
        ReportFormat{}, Moment);
    QCOMPARE(QString::fromUtf8(tool.readAllStandardOutput()), expected);
}

// Without --prefix and --suffix the command takes the user's stored settings,
// and it never writes the store, not even on a first use.
void TestReport::commandLineReadsTheUsersSettings() {
    QTemporaryDir config;
    QVERIFY(config.isValid());
    auto run = [&](const QStringList& args) {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral(QUILLET_TOOL),
                   QStringList{QStringLiteral("report"),
                               QStringLiteral(QUILLET_FIXTURES "/session/stress-check.qvr"),
                               QStringLiteral("--at"), QStringLiteral("2026-03-14 09:26:53"),
                               QStringLiteral("--answer"), QStringLiteral("1=2")} +
                       args);
        tool.waitForFinished(30000);
        return QString::fromUtf8(tool.readAllStandardOutput());
    };
    const QString settingsFile = config.path() + QStringLiteral("/Quillet Creator/Quillet Creator.conf");

    SessionAnswers answers(3);
    answers.ChosenOption = {0, 2, 0, 0};
    answers.FurthestAnswered = 1;
    QCOMPARE(run({}), BuildReport(stressCheck(), answers, {}, ReportFormat{}, Moment));
    QVERIFY2(!QFile::exists(settingsFile), "the tool wrote the user's settings");

    QVERIFY(QDir().mkpath(config.path() + QStringLiteral("/Quillet Creator")));
    QFile file(settingsFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Settings]\n"
               "defaultdirectory=/tmp\n"
               "globaloptionQuestionPrefix=Item\n"
               "globaloptionQuestionSuffix=-\n"
               "NamePersist=True\n"
               "CarriageReturn=True\n");
    file.close();
    const QByteArray before = [&] {
        QFile f(settingsFile);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    ReportFormat stored;
    stored.QuestionPrefix = QStringLiteral("Item");
    stored.QuestionSuffix = QStringLiteral("-");
    stored.CarriageReturn = true;
    QCOMPARE(run({}), BuildReport(stressCheck(), answers, {}, stored, Moment));
    stored.QuestionPrefix = QStringLiteral("N");
    QCOMPARE(run({QStringLiteral("--prefix"), QStringLiteral("N")}),
             BuildReport(stressCheck(), answers, {}, stored, Moment));
    QFile after(settingsFile);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before);
}

QTEST_GUILESS_MAIN(TestReport)
#include "test_report.moc"
