// quillet-tool json, check and format, run as a test author runs them.
#include "spreadsheetapps.h"
#include "support/processes.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using quillet::FifoReader;
using quillet::ProcessRun;
using quillet::RunProcess;

namespace {

// The macro has to be a string literal, since it is joined with "/document" at compile time. This
// path is both the tool's default working folder and the place where fixture() looks.
const QString fixtures = QStringLiteral(QUILLET_FIXTURES "/document");

using Run = ProcessRun;

// Runs the tool in the fixtures folder, so that file names stay relative.
Run tool(const QStringList& args, const QString& folder = fixtures) {
    return RunProcess(QStringLiteral(QUILLET_TOOL), args, folder, QProcessEnvironment::systemEnvironment(),
                      30000);
}

// Reads in binary mode, so CR LF pairs survive for byte comparisons. A fixture that cannot be
// opened ends the whole test program through qFatal, as an empty result could be taken for a valid
// expected text.
QByteArray fixture(const QString& name) {
    QFile file(fixtures + u'/' + name);
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("missing fixture");
    }
    return file.readAll();
}

// Opening with WriteOnly creates the file or empties an existing one, and no text translation
// touches the line ends. The local QFile flushes and closes on return, so a tool started next sees
// the bytes.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qFatal("cannot write");
    }
    file.write(bytes);
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot whose name ends in
// _data is not a test of its own: it fills the table for the slot of the same name, which then
// runs once per row. The class has no fields, so the tests pass nothing to each other.
class TestTool : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void usage_data();
    void usage();
    void jsonOfTheWorkedExample();
    void jsonEscapesTexts();
    void jsonKeepsEveryCharacter();
    void jsonFatalAndUnreadable();
    void checkReportsPositionsInTheFileAsWritten();
    void checkCleanFile();
    void checkFatalAndExitStatus();
    void checkCapacities();
    void checkQuestionTagsInsideTexts_data();
    void checkQuestionTagsInsideTexts();
    void checkWarnsOfATestThatFallsShort_data();
    void checkWarnsOfATestThatFallsShort();
    void formatWritesAsTheEditorSaves();
    void formatFatalLeavesOutputAlone();
    void notATestFile_data();
    void notATestFile();
    void formatWritesIntoAFifoOrADevice();
    void memoryLimitEndsWithAMessage_data();
    void memoryLimitEndsWithAMessage();
};

// The rows keep one rule: help that was asked for goes to stdout with status 0, while a wrong
// command line is explained on stderr with status 2. The column types must match those named in
// the QFETCH lines of usage().
void TestTool::usage_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("onStdout");
    QTest::addColumn<QString>("start");
    QTest::newRow("--help") << QStringList{"--help"} << 0 << true << "usage: quillet-tool COMMAND";
    QTest::newRow("no command") << QStringList{} << 2 << false << "usage: quillet-tool COMMAND";
    // The expected start spans two lines, which also fixes the order: the complaint first, then
    // the usage text.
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
    // Picks the stream that should carry the text. Just its start is compared, so later usage
    // lines can change without touching the table.
    const QString shown = QString::fromUtf8(onStdout ? run.out : run.err);
    QVERIFY2(shown.startsWith(start), qPrintable(shown));
    // The other stream must stay empty, so that help sent into a pipe is not mixed with errors,
    // nor the reverse.
    QVERIFY((onStdout ? run.err : run.out).isEmpty());
}

void TestTool::jsonOfTheWorkedExample() {
    const Run run = tool({"json", "sleep.qvr"});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err, QByteArray());
    // Pins the output to the fixture's text, including key order and spacing. The parse below is a
    // separate check that this text is well-formed JSON with the expected meaning.
    QCOMPARE(QString::fromUtf8(run.out), QString::fromUtf8(fixture("sleep.json")));
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(run.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(object.value("TestIntroduction").toString(),
             QString("This short test asks about your sleep.\r\nIt takes two minutes."));
    // Counts the top-level keys, so adding a key to the output means updating this number as well
    // as sleep.json.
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
    // The file's <P> mark stands for a line break, so "a<P>b" comes out as a, CR, LF, b, with both
    // control characters escaped.
    QVERIFY(out.contains("\"TestCompletionMessage\": \"a\\r\\nb\",\n"));
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(run.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    // Reading the JSON back shows that the escapes mean the original title, not just that they
    // look as expected.
    QCOMPARE(object.value("TestTitle").toString(), QString::fromUtf8("Say \"hi\" \\ back\ttab \x01 café"));
    QCOMPARE(object.value("Questions").toArray().size(), 0);
}

// Characters at every width of UTF-8, and one outside the basic plane (a
// surrogate pair in memory), come out as the text they were.
void TestTool::jsonKeepsEveryCharacter() {
    // The samples sit at the edges of the encoding lengths: U+007F is the last one-byte character,
    // U+0080 and U+07FF bound the two-byte range, U+0800 opens the three-byte range, and the two
    // built from UCS-4 take four bytes.
    const QString title = QStringLiteral("del\u007f \u0080 \u07ff \u0800 \ufffd \uffee ") +
                          QString::fromUcs4(U"\U0001F600 \U0010FFFD end");
    QTemporaryDir dir;
    writeFile(dir.filePath("wide.qvr"), QByteArray("[TITLE]") + title.toUtf8() + QByteArray("[/TITLE][Q]") +
                                            title.toUtf8() + QByteArray("[/Q]"));
    const Run run = tool({"json", "wide.qvr"}, dir.path());
    QCOMPARE(run.status, 0);
    // Decoding turns malformed bytes into U+FFFD, so encoding again would give different bytes.
    // Searching the output for U+FFFD would not do, because the title holds that character itself.
    QVERIFY(QString::fromUtf8(run.out).toUtf8() == run.out); // valid UTF-8 throughout
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(run.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(object.value("TestTitle").toString(), title);
    QCOMPARE(object.value("Questions").toArray().first().toObject().value("Text").toString(), title);
}

// Separates two failures of json: status 2 when the file was read but its structure is broken,
// status 1 when it could not be read at all. In the first two cases stdout must be empty, so no
// half-written JSON reaches a caller.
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

// Findings are the result of check, so they go to stdout and stderr stays empty. Having something
// to report is enough for status 1.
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
    // The column is counted from 1: "[INTRODUCTION]" takes 14 characters and "Answer each " 12,
    // which puts the tag at 27. CR LF counts as one line end, and the message repeats the tag in
    // the case it was written in.
    QTest::newRow("introduction, lower case")
        << QByteArray("[TITLE]T[/TITLE]\r\n[INTRODUCTION]Answer each [q] below.<P>Thanks[/INTRODUCTION]\r\n"
                      "[Q]One[/Q]\r\n[REPORT TITLE]\r\n")
        << "t.qvr:2:27: warning: \"[q]\" inside the introduction is read as the start of a question\n";
    QTest::newRow("title and completion message")
        << QByteArray("[TITLE]Quiz [Q][/TITLE]\n[COMPLETION MESSAGE]Done\n[Q][/COMPLETION "
                      "MESSAGE]\n[Q]One[/Q][REPORT TITLE]")
        << "t.qvr:1:13: warning: \"[Q]\" inside the title is read as the start of a question\n"
           "t.qvr:3:1: warning: \"[Q]\" inside the completion message is read as the start of a question\n";
    // The counter-example: a tag outside the texts starts a real question and draws no warning.
    // [REPORT TITLE] is in these rows because a test without any report option would earn a
    // warning of its own.
    QTest::newRow("questions only") << QByteArray("[INSTRUCTIONS]Go[/INSTRUCTIONS][Q]One[/Q][REPORT TITLE]")
                                    << QString();
}

void TestTool::checkQuestionTagsInsideTexts() {
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    writeFile(dir.filePath("t.qvr"), file);
    const Run run = tool({"check", "t.qvr"}, dir.path());
    // Compares the whole of stdout, so an extra warning fails the row just as a missing one does.
    QCOMPARE(QString::fromUtf8(run.out), expected);
    // The expected status follows from the expected text: no warning means 0, any warning means 1.
    QCOMPARE(run.status, expected.isEmpty() ? 0 : 1);
}

void TestTool::checkCleanFile() {
    Run run = tool({"check", "sleep.qvr"});
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    // Sound as a file, but its second question counts towards no sub-scale.
    run = tool({"check", "messy.formatted.qvr"});
    QCOMPARE(QString::fromUtf8(run.out),
             QString("messy.formatted.qvr:14:1: warning: question 2 is a multiple-choice question without a "
                     "sub-scale, while the test has sub-scales: it counts towards the total score only\n"));
    QCOMPARE(run.status, 1);
}

// A test that reads well but falls short in use is warned of, never refused.
void TestTool::checkWarnsOfATestThatFallsShort_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("expected");
    // The warning concerns the file as a whole rather than one spot, so it is placed at 1:1.
    const QString empty = "t.qvr:1:1: warning: the report of this test would be empty: none of its report "
                          "options (Options page) gives it anything to say\n";
    QTest::newRow("no report option") << QByteArray("[TITLE]T[/TITLE]\r\n[Q]One[/Q]\r\n") << empty;
    // Having report options is not enough. This test has no sub-scales and its one question gives
    // the long-answers option nothing to print, so the report would still be empty.
    QTest::newRow("options that say nothing for this test")
        << QByteArray(
               "[TITLE]T[/TITLE]\r\n[Q]One[QT]2[/QT][/Q]\r\n[REPORT SUBSCALES]\r\n[REPORT LONG ANSWERS]\r\n")
        << empty;
    QTest::newRow("the title reported") << QByteArray("[TITLE]T[/TITLE]\r\n[REPORT TITLE]\r\n") << QString();
    QTest::newRow("a multiple-choice question without a sub-scale")
        << QByteArray(
               "[SUBSCALES]\r\n[S]Mood\r\n[/S]\r\n[/SUBSCALES]\r\n[Q]One\r\n[A]Yes[v=1][/A]\r\n[SS=1]\r\n"
               "[/Q]\r\n[Q]Two\r\n[A]No[v=0][/A]\r\n[/Q]\r\n[Q]Three[QT]2[/QT][/Q]\r\n[REPORT TOTAL "
               "SCORE]\r\n")
        << QString("t.qvr:9:1: warning: question 2 is a multiple-choice question without a sub-scale, while "
                   "the test has sub-scales: it counts towards the total score only\n");
    // Without a [SUBSCALES] block there is nothing for a question to be left out of, so the same
    // kind of question passes without a warning.
    QTest::newRow("no sub-scales at all")
        << QByteArray("[Q]One\r\n[A]Yes[v=1][/A]\r\n[/Q]\r\n[REPORT TOTAL SCORE]\r\n") << QString();
}

void TestTool::checkWarnsOfATestThatFallsShort() {
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    writeFile(dir.filePath("t.qvr"), file);
    const Run run = tool({"check", "t.qvr"}, dir.path());
    QCOMPARE(QString::fromUtf8(run.out), expected);
    QCOMPARE(run.status, expected.isEmpty() ? 0 : 1);
}

void TestTool::checkFatalAndExitStatus() {
    // One run over three files: the first adds no output, the fatal one does not stop the third
    // from being checked, and the reports follow the order of the arguments. The exit status is
    // the worst of the three, 2.
    Run run = tool({"check", "sleep.qvr", "broken.qvr", "problems.qvr"});
    QCOMPARE(run.status, 2);
    QCOMPARE(QString::fromUtf8(run.out),
             QString::fromUtf8(fixture("broken.check")) + QString::fromUtf8(fixture("problems.check")));

    // A fatal block behind a silent failure is never reached by the application.
    QTemporaryDir dir;
    // The x is at column 18 because "[TEMPLATE]", "[A]", "a" and "[v=" take 17 characters. The
    // second option has no value, which alone would be fatal, but the bad number before it already
    // stops the application's reading. It is therefore reported as a warning, and the status is 1
    // instead of 2.
    writeFile(dir.filePath("late.qvr"), "[TEMPLATE][A]a[v=x][/A]\n[A]b[/A][/TEMPLATE][REPORT TITLE]");
    run = tool({"check", "late.qvr"}, dir.path());
    QCOMPARE(run.status, 1);
    QCOMPARE(
        QString::fromUtf8(run.out),
        QString("late.qvr:1:18: warning: \"x\" is not a whole number from -32768 to 32767\n"
                "late.qvr:2:1: warning: I can't find a template value (not seen by the application, which "
                "stops reading this list at an earlier problem)\n"));

    // Such a block does not hide the problems of the lists read after it.
    writeFile(dir.filePath("behind.qvr"),
              "[TEMPLATE][A]a[v=x][/A]\n[A]b[/A][/TEMPLATE]\n[Q]One[SS=y][/Q][REPORT TITLE]");
    // The third warning comes from the question list, which is still read after the trouble in the
    // template. "[Q]One[SS=" is 10 characters, so the y is at 3:11.
    run = tool({"check", "behind.qvr"}, dir.path());
    QCOMPARE(run.status, 1);
    QCOMPARE(
        QString::fromUtf8(run.out),
        QString("behind.qvr:1:18: warning: \"x\" is not a whole number from -32768 to 32767\n"
                "behind.qvr:2:1: warning: I can't find a template value (not seen by the application, which "
                "stops reading this list at an earlier problem)\n"
                "behind.qvr:3:11: warning: \"y\" is not a whole number from -32768 to 32767\n"));

    // For check, a file that cannot be read gives status 2, where json gives 1 for the same
    // failure. Status 1 is what check uses for warnings.
    run = tool({"check", "sleep.qvr", "missing.qvr"});
    QCOMPARE(run.status, 2);
    QCOMPARE(run.err, QByteArray("quillet-tool check: cannot read missing.qvr: the file does not exist\n"));
}

void TestTool::checkCapacities() {
    // Eleven template options, the eleventh on line 12; a column counted in
    // characters, not bytes, after a two-byte letter.
    QByteArray text = "[TEMPLATE]\r\n";
    // Option k lands on line k + 1, below the [TEMPLATE] line. Each one has a value, so the limit
    // of 10 is the only thing wrong with the template.
    for (int k = 1; k <= 11; ++k) {
        text += "[A]o" + QByteArray::number(k) + "[v=1][/A]\r\n";
    }
    text += "[/TEMPLATE]\r\n\xc3\xa9 [Q]x[/Q][Q]y[SS=1][/Q]\r\n[REPORT TITLE]\r\n";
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
    // Spells out the bytes as well as comparing with the fixture, so a change made to the tool and
    // the fixture together is still noticed here.
    QCOMPARE(run.out,
             QByteArray("[TITLE]Messy file[/TITLE]\r\n\r\n[INTRODUCTION]One<P>two[/INTRODUCTION]\r\n\r\n"
                        "[SUBSCALES]\r\n[S]Only\r\n[SIG]1 to 3 = ok[/SIG]\r\n[/S]\r\n[/SUBSCALES]\r\n\r\n"
                        "[Q]First?\r\n[SS=1]\r\n[/Q]\r\n[Q]Second?\r\n[A]Yes[v=2][/A]\r\n[/Q]\r\n"
                        "[REPORT TITLE]\r\n[EXCEL DIR]/data[/EXCEL DIR]\r\n"));

    // The worked example is already in the editor's form.
    QTemporaryDir dir;
    const QString out = dir.filePath("out.qvr");
    // The input name is relative to the fixtures folder, while OUT is an absolute path in the
    // temporary folder. With -o the result goes to the file and stdout stays empty.
    run = tool({"format", "sleep.qvr", "-o", out});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray());
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), fixture("sleep.qvr"));

    // In place.
    QFile::copy(fixtures + "/messy.qvr", dir.filePath("messy.qvr"));
    // Works on a copy because the run overwrites its own input. The result can only be complete if
    // the tool has taken in the whole file before OUT is replaced.
    run = tool({"format", "messy.qvr", "-o", "messy.qvr"}, dir.path());
    QCOMPARE(run.status, 0);
    QFile inPlace(dir.filePath("messy.qvr"));
    QVERIFY(inPlace.open(QIODevice::ReadOnly));
    QCOMPARE(inPlace.readAll(), fixture("messy.formatted.qvr"));
}

void TestTool::formatFatalLeavesOutputAlone() {
    QTemporaryDir dir;
    const QString out = dir.filePath("out.qvr");
    // Old content is put there first, so the test can tell an untouched OUT from one that was
    // emptied or removed before the input proved unreadable.
    writeFile(out, "before");
    Run run = tool({"format", "broken.qvr", "-o", out});
    QCOMPARE(run.status, 2);
    QCOMPARE(run.err, QByteArray("I can't find a template value in the file: broken.qvr\n"));
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("before"));

    // Missing parent folders are not created for OUT. Failing to write gives status 1, unlike the
    // 2 for a broken input above, and the reason after the fixed start is left unchecked.
    run = tool({"format", "sleep.qvr", "-o", dir.filePath("no/such/folder/out.qvr")});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.startsWith("quillet-tool format: cannot write "), run.err.constData());
}

// The rows name a kind of input rather than carry its bytes, because one kind is a device path and
// another is 17 MB long. notATestFile() turns the kind into a path.
enum class Input { Nul, Junk, Empty, TooLarge, DevZero };
// Has to stand at global scope, after the enum and before addColumn<Input>, so that Qt's meta-type
// system can carry the value from the row to QFETCH.
Q_DECLARE_METATYPE(Input)

void TestTool::notATestFile_data() {
    QTest::addColumn<Input>("input");
    QTest::addColumn<QString>("reason");
    QTest::newRow("NUL bytes") << Input::Nul << "is not a test file: it holds a NUL byte (at byte 7)";
    QTest::newRow("binary junk") << Input::Junk
                                 << "is not a test file: it is not text (96 control characters in "
                                    "320 bytes)";
    QTest::newRow("empty") << Input::Empty << "is not a test file: the file is empty";
    QTest::newRow("larger than any test")
        << Input::TooLarge << "it is larger than 16 MB, more than any test holds";
    QTest::newRow("endless") << Input::DevZero << "it is larger than 16 MB, more than any test holds";
}

// json, format, report and export refuse what is not a test; check warns.
void TestTool::notATestFile() {
    QFETCH(Input, input);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QString path = dir.filePath("input.qvr");
    switch (input) {
    case Input::Nul:
        // The length is given because a QByteArray made from a plain char pointer would end at the
        // NUL. It is 7 for the start tag, 1 for the NUL, 1 for x and 8 for the end tag. Counted
        // from 0 the NUL is byte 7, as the message says.
        writeFile(path, QByteArray("[TITLE]\0x[/TITLE]", 17));
        break;
    case Input::Junk: {
        QByteArray junk;
        for (int i = 0; i < 320; ++i) {
            // 320 bytes are 32 groups of ten with 3 control bytes each, the 96 in the message.
            // Their values run from 1 to 7: no zero, which would trigger the NUL message instead,
            // and no tab or line end, which belong in ordinary text.
            junk += char(i % 10 < 3 ? 1 + i % 7 : 'a' + i % 26); // 3 control bytes in every 10
        }
        writeFile(path, junk);
        break;
    }
    case Input::Empty:
        // Writes no bytes, but opening the file still creates it, so the tool meets an empty file
        // and not a missing one.
        writeFile(path, {});
        break;
    case Input::TooLarge:
        // The start is a well-formed title, so size is the reason for refusing it: 17 MB of spaces
        // against a limit of 16.
        writeFile(path, "[TITLE]Big[/TITLE]" + QByteArray(17 * 1024 * 1024, ' '));
        break;
    case Input::DevZero:
        // The device gives zeros without end and has no length to ask for beforehand, so the limit
        // must hold while reading. Otherwise the run would not finish.
        path = QStringLiteral("/dev/zero");
        break;
    }
    const QString workbook = dir.filePath("results.exl");
    // The output paths passed here are checked after the loop: a refused input must leave neither
    // a formatted file nor a workbook behind.
    const QList<QStringList> commands{{"json", path},
                                      {"format", path, "-o", dir.filePath("out.qvr")},
                                      {"report", path},
                                      {"export", path, "--workbook", workbook}};
    for (const QStringList& args : commands) {
        const Run run = tool(args, dir.path());
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out, QByteArray());
        QVERIFY2(QString::fromUtf8(run.err).startsWith("quillet-tool " + args[0] + ": "),
                 run.err.constData());
        QVERIFY2(QString::fromUtf8(run.err).contains(reason), run.err.constData());
    }
    QVERIFY(!QFileInfo::exists(workbook));
    QVERIFY(!QFileInfo::exists(dir.filePath("out.qvr")));
    const Run check = tool({"check", path}, dir.path());
    // Input past the size limit is not read to the end, so check treats it as unreadable: status 2
    // and a message on stderr. The other kinds are read and get a warning on stdout. Their status
    // may be 1 or 2, since the same bytes can also hold a fatal problem.
    if (input == Input::TooLarge || input == Input::DevZero) {
        QCOMPARE(check.status, 2);
        QVERIFY2(QString::fromUtf8(check.err).contains(reason), check.err.constData());
    } else {
        QVERIFY(check.status >= 1);
        QVERIFY2(QString::fromUtf8(check.out).startsWith(path + ":1:1: warning: this is not a test file: "),
                 check.out.constData());
    }
}

// An OUT that is not a regular file is written to, not replaced, and its
// errors are told.
void TestTool::formatWritesIntoAFifoOrADevice() {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("out.fifo");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The reader must exist before the tool starts, because opening a FIFO for writing normally
    // blocks until someone has it open for reading.
    FifoReader fifoReader(QFile::encodeName(fifo));
    QVERIFY(fifoReader.isOpen());
    const Run run = tool({"format", "sleep.qvr", "-o", fifo});
    const QByteArray received = fifoReader.finish();
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(received, tool({"format", "sleep.qvr"}).out);
    struct stat st {};
    // lstat looks at the path itself after the run. Had the tool written a new file and renamed it
    // over OUT, this would find a regular file instead of the FIFO.
    QCOMPARE(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));

    // /dev/full accepts being opened but fails writes with ENOSPC, which shows that an error after
    // a successful open is still reported. The expected reason comes from strerror, so it follows
    // the system's wording.
    const Run full = tool({"format", "sleep.qvr", "-o", "/dev/full"});
    QCOMPARE(full.status, 1);
    QCOMPARE(QString::fromUtf8(full.err), QStringLiteral("quillet-tool format: cannot write /dev/full: ") +
                                              QString::fromLocal8Bit(std::strerror(ENOSPC)) + u'\n');
    QVERIFY(QFileInfo("/dev/full").isFile() == false);
}

// The command is pasted unquoted into a shell line and split at spaces, so its file names must
// hold no spaces or shell characters. This is why the sample test is copied to the plain name
// study.qvr.
void TestTool::memoryLimitEndsWithAMessage_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("message");
    QTest::newRow("json of /dev/zero") << "json /dev/zero"
                                       << "quillet-tool json: cannot read /dev/zero: it is larger than 16 MB";
    QTest::newRow("check of /dev/zero")
        << "check /dev/zero"
        << "quillet-tool check: cannot read /dev/zero: it is larger than 16 MB";
    QTest::newRow("export into a crafted workbook") << "export study.qvr --workbook crafted.exl"
                                                    << "quillet-tool export: Error 58 : Failed to save Excel "
                                                       "File - The file 'crafted.exl' already exists";
}

// Under a 1 GB address-space limit the tool ends with its message, never an
// abort: inputs are refused before they are unpacked or read whole.
void TestTool::memoryLimitEndsWithAMessage() {
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer reserves more address space than the limit allows");
#endif
    QFETCH(QString, command);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(QFile::copy(fixtures + "/sleep.qvr", dir.filePath("sleep.qvr")));
    // A test with columns to export (sleep.qvr has none).
    QVERIFY(QFile::copy(QStringLiteral(QUILLET_SOURCE_DATA_DIR "/samples/Study Skills Inventory.qvr"),
                        dir.filePath("study.qvr")));
    // 3 x 200 MB of zeros: a few hundred kilobytes packed.
    QVERIFY(quillet::testing::WriteZipOfZeros(dir.filePath("crafted.exl"), 3, 200ull << 20));
    QProcess process;
    process.setWorkingDirectory(dir.path());
    // ulimit -v counts in KiB, so 1048576 is 1 GB, and it binds this shell and what it runs, not
    // the test program. The argument after the script becomes $0, which keeps the tool's path
    // quoted. With exec the tool takes the shell's place, so a crash shows up as the process's own
    // exit status.
    process.start("/bin/sh",
                  {"-c", "ulimit -v 1048576 && exec \"$0\" " + command, QStringLiteral(QUILLET_TOOL)});
    QVERIFY(process.waitForFinished(60000));
    // An abort, such as from an uncaught failed allocation, would be a CrashExit here. The exit
    // code further down means something only after a normal exit.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(err.startsWith(message), qPrintable(err));
    QVERIFY(process.exitCode() == 1 || process.exitCode() == 2);
}

// Makes a main() with a QCoreApplication, so no display is needed. The .moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestTool)
#include "test_tool.moc"
