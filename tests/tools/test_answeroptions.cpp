// The options that describe a session given on paper, read from the
// command line, and the report command that prints its report.
#include "answeroptions.h"
#include "core/report.h"
#include "core/scoring.h"
#include "core/settings.h"
#include "document/testreader.h"
#include "toolcommands.h"

#include <QtTest>

using namespace quillet;

namespace {

// These tests follow answers given on paper from command-line words to a printed report. In
// process, a CommandLine is filled by AddAnswerOptions and parsed, ReadAnswerOptions takes the
// values, and ResolveAnswerOptions checks them against the test and merges them with the settings.
// The later tests start the real tool and compare its output with what BuildReport gives for
// hand-built answers. Both sides have to describe the same instant, so this constant spells out,
// in en_US form, the 2026-03-14 09:26:53 that those runs pass through --at.
const ReportMoment Moment{QStringLiteral("9:26:53 AM"), QStringLiteral("3/14/26")};

// Loading only reads the file, so ParseTest has to follow before the questions can be used. A
// failure ends the program through qFatal, because QVERIFY cannot be used in a function that
// returns a value. The expectations below rest on this fixture having three questions: 1 and 3
// offer options 1 and 2, and question 2 takes typed text.
TestDocument stressCheck() {
    TestDocument doc;
    if (!LoadTestFile(doc, QStringLiteral(QUILLET_FIXTURES "/session/stress-check.qvr"))) {
        qFatal("fixture missing");
    }
    ParseTest(doc);
    return doc;
}

} // namespace

class TestAnswerOptions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answerOptions();
    void answerOptionErrors_data();
    void answerOptionErrors();
    void commandLine_data();
    void commandLine();
    void commandLineReadsTheUsersSettings();
};

void TestAnswerOptions::answerOptions() {
    const TestDocument doc = stressCheck();
    // The arguments mix both spellings of an option and put the test's path between them. In
    // --answer=2= the first equals sign ends the option's name, so its value is "2=", an empty
    // answer to question 2.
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
    tool::CommandLine line(QStringLiteral("report"), QStringLiteral("usage\n"));
    AddAnswerOptions(line);
    // The parser refuses options it was not told about, so --other has to be declared before
    // parse. It shows that the answer options can share a command line with a command's own flags.
    line.addFlag(QStringLiteral("other"));
    QVERIFY(line.parse(args));
    const auto taken = ReadAnswerOptions(line.parser, &error);
    QVERIFY2(taken, qPrintable(error));
    // Only the path is left over, so each option took its own value and --carriage-return, a flag,
    // did not swallow the --prefix after it.
    QCOMPARE(line.parser.positionalArguments(), QStringList{QStringLiteral("test.qvr")});
    ProgramSettings settings;
    settings.QuestionPrefix = QStringLiteral("Q.");
    settings.QuestionSuffix = QStringLiteral("- ");
    const auto resolved = ResolveAnswerOptions(*taken, doc, settings, QDateTime(), &error);
    QVERIFY2(resolved, qPrintable(error));
    // The list is indexed by question number, so entry 0 is unused and three questions need four
    // entries. Question 1 was given as 1 and then as 2, and the later one wins.
    QCOMPARE(resolved->answers.ChosenOption, QList<Number>({0, 2, 0, 0}));
    QCOMPARE(resolved->answers.TypedAnswer[2], QString());
    QCOMPARE(resolved->answers.FurthestAnswered, Number(2)); // question 2 was given, if empty
    QCOMPARE(resolved->names.ClientName, QStringLiteral("Client 7"));
    QCOMPARE(resolved->names.AdministratorName, QString());
    // The prefix is in both places and the command line's N beats the stored "Q."; the suffix was
    // not given as an option, so the stored "- " comes through.
    QCOMPARE(resolved->format.QuestionPrefix, QStringLiteral("N"));
    QCOMPARE(resolved->format.QuestionSuffix, QStringLiteral("- "));
    QVERIFY(resolved->format.CarriageReturn);
    // The fallback time passed to ResolveAnswerOptions was a null QDateTime, so this value can
    // only come from --at, read as local time.
    QCOMPARE(resolved->at, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
}

void TestAnswerOptions::answerOptionErrors_data() {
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
    // The text has the right shape but month 13 does not exist, so matching the pattern alone
    // would not be enough to refuse it.
    QTest::newRow("bad time") << QStringList{QStringLiteral("--at"), QStringLiteral("2026-13-01 00:00:00")}
                              << QStringLiteral("--at takes \"YYYY-MM-DD HH:MM:SS\": 2026-13-01 00:00:00");
}

void TestAnswerOptions::answerOptionErrors() {
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    const TestDocument doc = stressCheck();
    QString message;
    // The command line's own mistakes are told through the tool's usage
    // error; the rest through the message.
    tool::CommandLine line(QStringLiteral("report"), QStringLiteral("usage\n"));
    AddAnswerOptions(line);
    // A row may fail at any of three stages, and each leaves its text in message: parse through
    // lastProblem, ReadAnswerOptions by returning nothing, or ResolveAnswerOptions, which must
    // fail if it is reached. A row that got through them all would stop at the QVERIFY.
    if (!line.parse(args)) {
        message = line.lastProblem;
    } else if (const auto taken = ReadAnswerOptions(line.parser, &message)) {
        QVERIFY(!ResolveAnswerOptions(*taken, doc, ProgramSettings{}, QDateTime(), &message));
    }
    QCOMPARE(message, error);
}

// The command prints what the builder builds, in the system locale's format.
void TestAnswerOptions::commandLine_data() {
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
    // Answering question 1 twice leaves the furthest answered at 1, since it holds a question's
    // number and does not count the answers given.
    QTest::newRow("only question 1, changed once")
        << QStringList{QStringLiteral("--answer=1=1"), QStringLiteral("--answer=1=2")} << QString()
        << QList<Number>{0, 2, 0, 0} << 1;
    QTest::newRow("nothing answered") << QStringList{} << QString() << QList<Number>{0, 0, 0, 0} << 0;
}

void TestAnswerOptions::commandLine() {
    QFETCH(QStringList, args);
    QFETCH(QString, client);
    QFETCH(QList<Number>, chosen);
    QFETCH(int, furthest);
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL outranks LANG and the other LC_ variables, so the child's date and time formats do
    // not depend on the machine. Without it the report's moment could differ from the expected
    // "9:26:53 AM" and "3/14/26".
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US"));
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(QUILLET_TOOL),
               QStringList{QStringLiteral("report"),
                           QStringLiteral(QUILLET_FIXTURES "/session/stress-check.qvr"),
                           QStringLiteral("--at"), QStringLiteral("2026-03-14 09:26:53")} +
                   args);
    QVERIFY(tool.waitForFinished(30000));
    // Standard error is compared before the exit code, so that a failing run shows the tool's own
    // message in the test log and not just a number.
    QCOMPARE(tool.readAllStandardError(), QByteArray());
    QCOMPARE(tool.exitCode(), 0);

    SessionAnswers answers(3);
    answers.ChosenOption = chosen;
    answers.FurthestAnswered = Number(furthest);
    // The administrator is worked out from the client: the one row that names a client also passes
    // Clinic Desk, and the other rows pass neither.
    const QString expected = BuildReport(
        stressCheck(), answers, {client, client.isEmpty() ? QString() : QStringLiteral("Clinic Desk")},
        ReportFormat{}, Moment);
    QCOMPARE(QString::fromUtf8(tool.readAllStandardOutput()), expected);
}

// Without --prefix and --suffix the command takes the user's stored settings,
// and it never writes the store, not even on a first use.
void TestAnswerOptions::commandLineReadsTheUsersSettings() {
    QTemporaryDir config;
    QVERIFY(config.isValid());
    auto run = [&](const QStringList& args) {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US"));
        // On Unix, QSettings looks for the user's files under XDG_CONFIG_HOME, so pointing it at
        // the temporary directory keeps these runs away from the real settings.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral(QUILLET_TOOL),
                   QStringList{QStringLiteral("report"),
                               QStringLiteral(QUILLET_FIXTURES "/session/stress-check.qvr"),
                               QStringLiteral("--at"), QStringLiteral("2026-03-14 09:26:53"),
                               QStringLiteral("--answer"), QStringLiteral("1=2")} +
                       args);
        // QVERIFY cannot be used in a lambda that returns a string. If the tool does not start,
        // the result is empty and the caller's comparison with the report fails.
        tool.waitForFinished(30000);
        return QString::fromUtf8(tool.readAllStandardOutput());
    };
    const QString settingsFile = config.path() + QStringLiteral("/Quillet Creator/Quillet Creator.conf");

    SessionAnswers answers(3);
    answers.ChosenOption = {0, 2, 0, 0};
    answers.FurthestAnswered = 1;
    // The store does not exist yet, so the report must use the default format, and the check after
    // it shows that reading absent settings did not create the file.
    QCOMPARE(run({}), BuildReport(stressCheck(), answers, {}, ReportFormat{}, Moment));
    QVERIFY2(!QFile::exists(settingsFile), "the tool wrote the user's settings");

    // QFile creates a file but not its parent directory, so the directory has to be made first.
    QVERIFY(QDir().mkpath(config.path() + QStringLiteral("/Quillet Creator")));
    QFile file(settingsFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Three of these keys reach the expected report: the prefix, the suffix and the carriage
    // return. NamePersist is on as well, yet the report is still expected without names.
    file.write("[Settings]\n"
               "defaultdirectory=/tmp\n"
               "globaloptionQuestionPrefix=Item\n"
               "globaloptionQuestionSuffix=-\n"
               "NamePersist=True\n"
               "CarriageReturn=True\n");
    // Closing flushes QFile's buffer; the tool is another process and would otherwise find the
    // file empty or cut short.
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
    // Only the prefix changes in the expected format: --prefix replaces that one value, while the
    // suffix and the carriage return still come from the file.
    stored.QuestionPrefix = QStringLiteral("N");
    QCOMPARE(run({QStringLiteral("--prefix"), QStringLiteral("N")}),
             BuildReport(stressCheck(), answers, {}, stored, Moment));
    QFile after(settingsFile);
    QVERIFY(after.open(QIODevice::ReadOnly));
    // Comparing bytes also catches a rewrite that keeps the values but reorders or reformats the
    // keys.
    QCOMPARE(after.readAll(), before);
}

QTEST_GUILESS_MAIN(TestAnswerOptions)
#include "test_answeroptions.moc"
