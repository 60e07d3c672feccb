// quillet-tool json, check and format, run as a test author runs them.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString fixtures = QStringLiteral(QUILLET_FIXTURES "/document");

struct Run {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the tool in the fixtures folder, so that file names stay relative.
Run tool(const QStringList& args, const QString& folder = fixtures) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(QUILLET_TOOL), args);
    Run run;
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) {
        return run;
    }
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QByteArray fixture(const QString& name) {
    QFile file(fixtures + u'/' + name);
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("missing fixture");
    }
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qFatal("cannot write");
    }
    file.write(bytes);
}

} // namespace

class TestTool : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void usage_data();
    void usage();
    void jsonOfTheWorkedExample();
    void jsonEscapesTexts();
    void jsonFatalAndUnreadable();
    void checkReportsPositionsInTheFileAsWritten();
    void checkCleanFile();
    void checkFatalAndExitStatus();
    void checkCapacities();
    void checkQuestionTagsInsideTexts_data();
    void checkQuestionTagsInsideTexts();
    void formatWritesAsTheEditorSaves();
    void formatFatalLeavesOutputAlone();
};

void TestTool::usage_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("onStdout");
    QTest::addColumn<QString>("start");
    QTest::newRow("--help") << QStringList{"--help"} << 0 << true << "usage: quillet-tool COMMAND";
    QTest::newRow("no command") << QStringList{} << 2 << false << "usage: quillet-tool COMMAND";
    QTest::newRow("unknown command")
        << QStringList{"frobnicate"} << 2 << false
        << "quillet-tool: unknown command \"frobnicate\"\nusage: quillet-tool COMMAND";
    QTest::newRow("json --help") << QStringList{"json", "--help"} << 0 << true
                                 << "usage: quillet-tool json FILE";
    QTest::newRow("check --help") << QStringList{"check", "--help"} << 0 << true
                                  << "usage: quillet-tool check FILE...";
    QTest::newRow("format --help") << QStringList{"format", "--help"} << 0 << true
                                   << "usage: quillet-tool format FILE [-o OUT]";
    QTest::newRow("json without file") << QStringList{"json"} << 2 << false << "quillet-tool json: expects";
    QTest::newRow("json unknown option") << QStringList{"json", "--pretty", "sleep.qvr"} << 2 << false
                                         << "quillet-tool json: unknown option \"--pretty\"";
    QTest::newRow("check without file")
        << QStringList{"check"} << 2 << false << "quillet-tool check: expects";
    QTest::newRow("format -o without OUT") << QStringList{"format", "sleep.qvr", "-o"} << 2 << false
                                           << "quillet-tool format: -o expects one OUT";
}

void TestTool::usage() {
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(bool, onStdout);
    QFETCH(QString, start);
    const Run run = tool(args);
    QCOMPARE(run.status, status);
    const QString shown = QString::fromUtf8(onStdout ? run.out : run.err);
    QVERIFY2(shown.startsWith(start), qPrintable(shown));
    QVERIFY((onStdout ? run.err : run.out).isEmpty());
}

void TestTool::jsonOfTheWorkedExample() {
    const Run run = tool({"json", "sleep.qvr"});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(QString::fromUtf8(run.out), QString::fromUtf8(fixture("sleep.json")));
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(run.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(object.value("TestIntroduction").toString(),
             QString("This short test asks about your sleep.\r\nIt takes two minutes."));
    QCOMPARE(object.size(), 22);
}

void TestTool::jsonEscapesTexts() {
    QTemporaryDir dir;
    writeFile(dir.filePath("esc.qvr"),
              QByteArray("[TITLE]Say \"hi\" \\ back\ttab \x01 caf\xc3\xa9[/TITLE][COMPLETION MESSAGE]a<P>b"
                         "[/COMPLETION MESSAGE]"));
    const Run run = tool({"json", "esc.qvr"}, dir.path());
    QCOMPARE(run.status, 0);
    const QString out = QString::fromUtf8(run.out);
    QVERIFY2(
        out.contains(QString::fromUtf8("\"TestTitle\": \"Say \\\"hi\\\" \\\\ back\\ttab \\u0001 café\",\n")),
        qPrintable(out));
    QVERIFY(out.contains("\"TestCompletionMessage\": \"a\\r\\nb\",\n"));
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(run.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(object.value("TestTitle").toString(), QString::fromUtf8("Say \"hi\" \\ back\ttab \x01 café"));
    QCOMPARE(object.value("Questions").toArray().size(), 0);
}

void TestTool::jsonFatalAndUnreadable() {
    Run run = tool({"json", "unfinished.qvr"});
    QCOMPARE(run.status, 2);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err, QByteArray("I can't find the [/TITLE]tag in the file: unfinished.qvr\n"));

    run = tool({"json", "no such file.qvr"});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err,
             QByteArray("quillet-tool json: cannot read no such file.qvr: the file does not exist\n"));

    run = tool({"json", "."});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err, QByteArray("quillet-tool json: cannot read .: it is a folder, not a file\n"));
}

void TestTool::checkReportsPositionsInTheFileAsWritten() {
    const Run run = tool({"check", "problems.qvr"});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(QString::fromUtf8(run.out), QString::fromUtf8(fixture("problems.check")));
}

// The reader counts a question start tag wherever it stands, so one written
// into the title or a long text shifts every question after it.
void TestTool::checkQuestionTagsInsideTexts_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("expected");
    QTest::newRow("introduction, lower case")
        << QByteArray("[TITLE]T[/TITLE]\r\n[INTRODUCTION]Answer each [q] below.<P>Thanks[/INTRODUCTION]\r\n"
                      "[Q]One[/Q]\r\n")
        << "t.qvr:2:27: warning: \"[q]\" inside the introduction is read as the start of a question\n";
    QTest::newRow("title and completion message")
        << QByteArray(
               "[TITLE]Quiz [Q][/TITLE]\n[COMPLETION MESSAGE]Done\n[Q][/COMPLETION MESSAGE]\n[Q]One[/Q]")
        << "t.qvr:1:13: warning: \"[Q]\" inside the title is read as the start of a question\n"
           "t.qvr:3:1: warning: \"[Q]\" inside the completion message is read as the start of a question\n";
    QTest::newRow("questions only") << QByteArray("[INSTRUCTIONS]Go[/INSTRUCTIONS][Q]One[/Q]") << QString();
}

void TestTool::checkQuestionTagsInsideTexts() {
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    writeFile(dir.filePath("t.qvr"), file);
    const Run run = tool({"check", "t.qvr"}, dir.path());
    QCOMPARE(QString::fromUtf8(run.out), expected);
    QCOMPARE(run.status, expected.isEmpty() ? 0 : 1);
}

void TestTool::checkCleanFile() {
    const Run run = tool({"check", "sleep.qvr", "messy.formatted.qvr"});
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
}

void TestTool::checkFatalAndExitStatus() {
    Run run = tool({"check", "sleep.qvr", "broken.qvr", "problems.qvr"});
    QCOMPARE(run.status, 2);
    QCOMPARE(QString::fromUtf8(run.out),
             QString::fromUtf8(fixture("broken.check")) + QString::fromUtf8(fixture("problems.check")));

    // A fatal block behind a silent failure is never reached by the application.
    QTemporaryDir dir;
    writeFile(dir.filePath("late.qvr"), "[TEMPLATE][A]a[v=x][/A]\n[A]b[/A][/TEMPLATE]");
    run = tool({"check", "late.qvr"}, dir.path());
    QCOMPARE(run.status, 1);
    QCOMPARE(
        QString::fromUtf8(run.out),
        QString("late.qvr:1:18: warning: \"x\" is not a whole number from -32768 to 32767\n"
                "late.qvr:2:1: warning: I can't find a template value (not seen by the application, which "
                "stops reading this list at an earlier problem)\n"));

    // Such a block does not hide the problems of the lists read after it.
    writeFile(dir.filePath("behind.qvr"), "[TEMPLATE][A]a[v=x][/A]\n[A]b[/A][/TEMPLATE]\n[Q]One[SS=y][/Q]");
    run = tool({"check", "behind.qvr"}, dir.path());
    QCOMPARE(run.status, 1);
    QCOMPARE(
        QString::fromUtf8(run.out),
        QString("behind.qvr:1:18: warning: \"x\" is not a whole number from -32768 to 32767\n"
                "behind.qvr:2:1: warning: I can't find a template value (not seen by the application, which "
                "stops reading this list at an earlier problem)\n"
                "behind.qvr:3:11: warning: \"y\" is not a whole number from -32768 to 32767\n"));

    run = tool({"check", "sleep.qvr", "missing.qvr"});
    QCOMPARE(run.status, 2);
    QCOMPARE(run.err, QByteArray("quillet-tool check: cannot read missing.qvr: the file does not exist\n"));
}

void TestTool::checkCapacities() {
    // Eleven template options, the eleventh on line 12; a column counted in
    // characters, not bytes, after a two-byte letter.
    QByteArray text = "[TEMPLATE]\r\n";
    for (int k = 1; k <= 11; ++k) {
        text += "[A]o" + QByteArray::number(k) + "[v=1][/A]\r\n";
    }
    text += "[/TEMPLATE]\r\n\xc3\xa9 [Q]x[/Q][Q]y[SS=1][/Q]\r\n";
    QTemporaryDir dir;
    writeFile(dir.filePath("big.qvr"), text);
    const Run run = tool({"check", "big.qvr"}, dir.path());
    QCOMPARE(run.status, 1);
    QCOMPARE(
        QString::fromUtf8(run.out),
        QString("big.qvr:12:1: warning: more than 10 template options: this entry and the ones after it are "
                "ignored\n"
                "big.qvr:14:15: warning: question 2 counts toward sub-scale 1, but the test has 0 "
                "sub-scale(s)\n"));
}

void TestTool::formatWritesAsTheEditorSaves() {
    Run run = tool({"format", "messy.qvr"});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.out, fixture("messy.formatted.qvr"));
    QCOMPARE(run.out,
             QByteArray("[TITLE]Messy file[/TITLE]\r\n\r\n[INTRODUCTION]One<P>two[/INTRODUCTION]\r\n\r\n"
                        "[SUBSCALES]\r\n[S]Only\r\n[SIG]1 to 3 = ok[/SIG]\r\n[/S]\r\n[/SUBSCALES]\r\n\r\n"
                        "[Q]First?\r\n[SS=1]\r\n[/Q]\r\n[Q]Second?\r\n[A]Yes[v=2][/A]\r\n[/Q]\r\n"
                        "[REPORT TITLE]\r\n[EXCEL DIR]/data[/EXCEL DIR]\r\n"));

    // The worked example is already in the editor's form.
    QTemporaryDir dir;
    const QString out = dir.filePath("out.qvr");
    run = tool({"format", "sleep.qvr", "-o", out});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray());
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), fixture("sleep.qvr"));

    // In place.
    QFile::copy(fixtures + "/messy.qvr", dir.filePath("messy.qvr"));
    run = tool({"format", "messy.qvr", "-o", "messy.qvr"}, dir.path());
    QCOMPARE(run.status, 0);
    QFile inPlace(dir.filePath("messy.qvr"));
    QVERIFY(inPlace.open(QIODevice::ReadOnly));
    QCOMPARE(inPlace.readAll(), fixture("messy.formatted.qvr"));
}

void TestTool::formatFatalLeavesOutputAlone() {
    QTemporaryDir dir;
    const QString out = dir.filePath("out.qvr");
    writeFile(out, "before");
    Run run = tool({"format", "broken.qvr", "-o", out});
    QCOMPARE(run.status, 2);
    QCOMPARE(run.err, QByteArray("I can't find a template value in the file: broken.qvr\n"));
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("before"));

    run = tool({"format", "sleep.qvr", "-o", dir.filePath("no/such/folder/out.qvr")});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.startsWith("quillet-tool format: cannot write "), run.err.constData());
}

QTEST_GUILESS_MAIN(TestTool)
#include "test_tool.moc"
