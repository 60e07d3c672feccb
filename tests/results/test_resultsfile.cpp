// The results file: reading, every refusal, the block in a mail, the check
// against the test, and the import's record of submissions.
#include "core/exportplan.h"
#include "core/resultsfile.h"
#include "core/resultsimport.h"
#include "core/settings.h"
#include "document/testreader.h"
#include "document/testwriter.h"
#include "workbook/workbookooxml.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quillet;

namespace {

const QString StudySkills = QStringLiteral(QUILLET_SOURCE_DATA_DIR "/samples/Study Skills Inventory.qvr");
const QString Id = QStringLiteral("6f1c0c2e-1111-4222-8333-444455556666");

TestDocument Load(const QString& path) {
    TestDocument doc;
    if (!LoadTestFile(doc, path)) {
        qFatal("cannot read %s", qPrintable(path));
    }
    ParseTest(doc);
    return doc;
}

// Results for the Study Skills Inventory (11 questions: 9 multiple-choice
// with 5 options, a short and a long answer).
ResultsSubmission Results(const TestDocument& doc) {
    ResultsSubmission results;
    results.submission = Id;
    results.title = doc.TestTitle;
    results.fingerprint = TestFingerprint(doc);
    results.finishedText = QStringLiteral("2026-03-14T23:30:00-05:00");
    results.finished = QDateTime::fromString(results.finishedText, Qt::ISODate);
    results.client = QStringLiteral("Smith");
    results.choices = QStringLiteral("54010000000");
    results.texts.insert(10, QStringLiteral("Maths\nand Physics"));
    return results;
}

QByteArray Replaced(QByteArray json, const char* from, const QByteArray& to) {
    return json.replace(from, to);
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestResultsFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fingerprintIsTheCanonicalForm();
    void readsWhatIsWritten();
    void refusals_data();
    void refusals();
    void blockInAMail_data();
    void blockInAMail();
    void checkAgainstTest_data();
    void checkAgainstTest();
    void importsOnceAndRecordsTheSubmission();
    void refusedResultsWriteNothing();
};

void TestResultsFile::fingerprintIsTheCanonicalForm() {
    const TestDocument doc = Load(StudySkills);
    const QString fingerprint = TestFingerprint(doc);
    QVERIFY(QRegularExpression(QStringLiteral("^sha256:[0-9a-f]{64}$")).match(fingerprint).hasMatch());
    // Written and read again unchanged: the same fingerprint.
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.qvr"));
    QFile file(copy);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(TestFileBytes(doc));
    file.close();
    QCOMPARE(TestFingerprint(Load(copy)), fingerprint);
    // Any change of content changes it.
    TestDocument changed = doc;
    changed.TestTitle += u'.';
    QVERIFY(TestFingerprint(changed) != fingerprint);
}

void TestResultsFile::readsWhatIsWritten() {
    const TestDocument doc = Load(StudySkills);
    ResultsSubmission results = Results(doc);
    results.tester = QStringLiteral("Dr \"Jones\"");
    results.access = QStringLiteral("abcdEFGH1234");
    const QByteArray json = WriteResults(results);
    QVERIFY(!json.contains('\n'));
    QVERIFY(json.startsWith("{\"format\":\"quillet-results\",\"version\":1,\"submission\":"));
    const ResultsReading reading = ParseResults(json);
    QVERIFY2(reading.results, qPrintable(reading.reason));
    QCOMPARE(reading.results->submission, Id);
    QCOMPARE(reading.results->fingerprint, results.fingerprint);
    QCOMPARE(reading.results->finished, results.finished);
    QCOMPARE(reading.results->finished.date(), QDate(2026, 3, 14)); // the client's own day
    QCOMPARE(reading.results->client, results.client);
    QCOMPARE(reading.results->tester, results.tester);
    QCOMPARE(reading.results->access, results.access);
    QCOMPARE(reading.results->choices, results.choices);
    QCOMPARE(reading.results->texts, results.texts);
    // Scores the page computed and fields unknown to this version are passed over.
    const QByteArray extra =
        Replaced(json, "\"choices\"", "\"scores\":{\"total\":99},\"later\":[1],\"choices\"");
    QVERIFY(ParseResults(extra).results);
}

void TestResultsFile::refusals_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("problem");
    QTest::addColumn<QString>("reason");
    const QByteArray good = WriteResults(Results(Load(StudySkills)));
    const auto malformed = static_cast<int>(ResultsProblem::Malformed);
    const auto large = static_cast<int>(ResultsProblem::TooLarge);
    QTest::newRow("not JSON") << good.left(40) << malformed << "it is not valid JSON";
    QTest::newRow("an array") << QByteArray("[1]") << malformed << "it is not a JSON object";
    QTest::newRow("another format") << Replaced(good, "quillet-results", "other-results") << malformed
                                    << "it is not a results file";
    QTest::newRow("no format") << Replaced(good, "\"format\"", "\"formats\"") << malformed
                               << "it is not a results file";
    QTest::newRow("newer version") << Replaced(good, "\"version\":1", "\"version\":2") << malformed
                                   << "it is a results file of version 2; this program reads version 1";
    QTest::newRow("version as text") << Replaced(good, "\"version\":1", "\"version\":\"1\"") << malformed
                                     << "its \"version\" is not a whole number from 1";
    QTest::newRow("version 1.5") << Replaced(good, "\"version\":1", "\"version\":1.5") << malformed
                                 << "its \"version\" is not a whole number from 1";
    QTest::newRow("no submission") << Replaced(good, "\"submission\"", "\"submissions\"") << malformed
                                   << "its \"submission\" is missing or not a text";
    QTest::newRow("upper-case id")
        << Replaced(good, "6f1c0c2e", "6F1C0C2E") << malformed
        << "its submission id \"6F1C0C2E-1111-4222-8333-444455556666\" is not a lowercase UUID v4";
    QTest::newRow("not version 4") << Replaced(good, "-4222-", "-1222-") << malformed
                                   << "is not a lowercase UUID v4";
    QTest::newRow("short id") << Replaced(good, "444455556666", "44445555666") << malformed
                              << "is not a lowercase UUID v4";
    QTest::newRow("no test") << Replaced(good, "\"test\"", "\"tests\"") << malformed
                             << "its \"test\" is missing or not an object";
    QTest::newRow("no title") << Replaced(good, "\"title\"", "\"name\"") << malformed
                              << "its \"test.title\" is missing or not a text";
    QTest::newRow("no fingerprint") << Replaced(good, "\"fingerprint\"", "\"print\"") << malformed
                                    << "its \"test.fingerprint\" is missing or not a text";
    QTest::newRow("bad fingerprint") << Replaced(good, "sha256:", "md5:") << malformed
                                     << "is not \"sha256:\" and 64 lowercase hex digits";
    QTest::newRow("no finished") << Replaced(good, "\"finished\"", "\"ended\"") << malformed
                                 << "its \"finished\" is missing or not a text";
    QTest::newRow("no offset")
        << Replaced(good, "23:30:00-05:00", "23:30:00") << malformed
        << "its finishing time \"2026-03-14T23:30:00\" is not an ISO 8601 time with an offset";
    QTest::newRow("no such day") << Replaced(good, "2026-03-14", "2026-02-30") << malformed
                                 << "is not an ISO 8601 time with an offset";
    QTest::newRow("no such hour") << Replaced(good, "T23:", "T25:") << malformed
                                  << "is not an ISO 8601 time with an offset";
    QTest::newRow("client a number") << Replaced(good, "\"Smith\"", "7") << malformed
                                     << "its \"client\" is not a text";
    QTest::newRow("no choices") << Replaced(good, "\"choices\"", "\"choice\"") << malformed
                                << "its \"choices\" is missing or not a text";
    QTest::newRow("choices in capitals") << Replaced(good, "54010000000", "5401000000A") << malformed
                                         << "its \"choices\" holds a character other than 0-9 and a-z";
    QTest::newRow("texts a list") << Replaced(good, "{\"10\":\"Maths\\nand Physics\"}", "[\"Maths\"]")
                                  << malformed << "its \"texts\" is not an object";
    QTest::newRow("texts key 0") << Replaced(good, "\"10\":", "\"0\":") << malformed
                                 << "its \"texts\" has the key \"0\", which is no question number";
    QTest::newRow("texts key a word")
        << Replaced(good, "\"10\":", "\"ten\":") << malformed << "which is no question number";
    QTest::newRow("text a number") << Replaced(good, "\"Maths\\nand Physics\"", "12") << malformed
                                   << "its typed answer to question 10 is not a text";
    QTest::newRow("text too large") << Replaced(good, "Maths", QByteArray(64 * 1024, 'x')) << large
                                    << "its typed answer to question 10 is larger than 65536 bytes";
    QTest::newRow("file too large") << Replaced(good, "\"choices\"",
                                                "\"pad\":\"" + QByteArray(1024 * 1024, 'x') +
                                                    "\",\"choices\"")
                                    << large << "it is larger than 1048576 bytes";
}

void TestResultsFile::refusals() {
    QFETCH(QByteArray, json);
    QFETCH(int, problem);
    QFETCH(QString, reason);
    for (const ResultsReading& reading : {ParseResults(json), ReadResultsText(json)}) {
        QVERIFY(!reading.results);
        QCOMPARE(static_cast<int>(reading.problem), problem);
        QVERIFY2(reading.reason.startsWith(reason) || reading.reason.contains(reason),
                 qPrintable(reading.reason));
    }
}

void TestResultsFile::blockInAMail_data() {
    QTest::addColumn<QByteArray>("mail");
    QTest::addColumn<QString>("reason"); // empty: read
    const QByteArray json = WriteResults(Results(Load(StudySkills)));
    const QByteArray block =
        "-----BEGIN QUILLET RESULTS-----\r\n" + json + "\r\n-----END QUILLET RESULTS-----\r\n";
    const QByteArray head =
        "From: client@example.org\r\nSubject: Study Skills Inventory\r\n\r\nTotal score: 1\r\n\r\n";
    QTest::newRow("plain mail") << head + block << QString();
    // A mail program folds the long line.
    QByteArray folded = json;
    for (qsizetype at = 70; at < folded.size(); at += 72) {
        folded.insert(at, "\r\n");
    }
    QTest::newRow("folded") << head + QByteArray(block).replace(json, folded) << QString();
    // Quoted-printable: "=" as "=3D", soft breaks "=\r\n", declared in the header.
    QByteArray encoded = json;
    encoded.replace("=", "=3D");
    for (qsizetype at = 60; at < encoded.size(); at += 76) {
        encoded.insert(at, "=\r\n");
    }
    const QByteArray qpBlock =
        "-----BEGIN QUILLET RESULTS-----\r\n" + encoded + "\r\n-----END QUILLET RESULTS-----\r\n";
    QTest::newRow("quoted-printable, declared")
        << "Content-Transfer-Encoding: quoted-printable\r\n" + head + qpBlock << QString();
    QTest::newRow("quoted-printable, pasted without header") << head + qpBlock << QString();
    QByteArray lfOnly = qpBlock;
    lfOnly.replace("\r\n", "\n");
    QTest::newRow("quoted-printable, LF only") << head + lfOnly << QString();
    QTest::newRow("text after the block") << head + block + "-- \r\nsent from my phone\r\n" << QString();
    QTest::newRow("no block") << head << "it holds no results";
    QTest::newRow("two blocks") << head + block + block << "it holds more than one results block";
    QTest::newRow("no end") << head + block.left(block.indexOf("-----END"))
                            << "its results block has no end line";
    QTest::newRow("cut block") << head + QByteArray(block).replace(json, json.left(50))
                               << "it is not valid JSON";
}

void TestResultsFile::blockInAMail() {
    QFETCH(QByteArray, mail);
    QFETCH(QString, reason);
    const ResultsReading reading = ReadResultsText(mail);
    if (reason.isEmpty()) {
        QVERIFY2(reading.results, qPrintable(reading.reason));
        QCOMPARE(reading.results->submission, Id);
        QCOMPARE(reading.results->texts.value(10), QStringLiteral("Maths\nand Physics"));
    } else {
        QVERIFY(!reading.results);
        QCOMPARE(reading.problem, ResultsProblem::Malformed);
        QVERIFY2(reading.reason.startsWith(reason), qPrintable(reading.reason));
    }
}

void TestResultsFile::checkAgainstTest_data() {
    QTest::addColumn<QString>("choices");
    QTest::addColumn<int>("textQuestion");
    QTest::addColumn<bool>("otherTest");
    QTest::addColumn<int>("problem");
    QTest::addColumn<QString>("reason");
    const int none = static_cast<int>(ResultsProblem::None);
    const int hold = static_cast<int>(ResultsProblem::CannotHold);
    QTest::newRow("accepted") << "54010000000" << 10 << false << none << "";
    QTest::newRow("nothing answered") << "00000000000" << 0 << false << none << "";
    QTest::newRow("another test")
        << "54010000000" << 10 << true << static_cast<int>(ResultsProblem::AnotherTest)
        << "the results are of another test (\"Study Skills Inventory\", or another version of it)";
    QTest::newRow("too few choices") << "5401000000" << 0 << false << hold
                                     << "the results hold choices for 10 questions; the test has 11";
    QTest::newRow("too many choices") << "540100000000" << 0 << false << hold
                                      << "the results hold choices for 12 questions; the test has 11";
    QTest::newRow("option 6 of 5") << "64010000000" << 0 << false << hold << "question 1 has no option 6";
    QTest::newRow("option 35") << "z4010000000" << 0 << false << hold << "question 1 has no option 35";
    QTest::newRow("option without text")
        << "03000000000" << 0 << false << hold << "question 2 has no option 3";
    QTest::newRow("choice for a short answer")
        << "00000000010" << 0 << false << hold << "question 10 takes a typed answer, not the choice 1";
    QTest::newRow("choice for a long answer")
        << "00000000002" << 0 << false << hold << "question 11 takes a typed answer, not the choice 2";
    QTest::newRow("text for multiple choice")
        << "00000000000" << 1 << false << hold
        << "question 1 is a multiple-choice question, not one for a typed answer";
    QTest::newRow("text for question 12")
        << "00000000000" << 12 << false << hold << "the test has no question 12 (it has 11)";
}

void TestResultsFile::checkAgainstTest() {
    QFETCH(QString, choices);
    QFETCH(int, textQuestion);
    QFETCH(bool, otherTest);
    QFETCH(int, problem);
    QFETCH(QString, reason);
    TestDocument doc = Load(StudySkills);
    // The session hides an option without a text: question 2 shows 1, 2, 4, 5.
    doc.AnswerText(2, 3).clear();
    ResultsSubmission results = Results(doc);
    results.choices = choices;
    results.texts.clear();
    if (textQuestion > 0) {
        results.texts.insert(textQuestion, QStringLiteral("one\r\ntwo"));
    }
    if (otherTest) {
        TestDocument other = doc;
        other.TestTitle += u'!';
        results.fingerprint = TestFingerprint(other);
    }
    const ResultsCheck check = CheckAgainstTest(results, doc);
    QCOMPARE(static_cast<int>(check.problem), problem);
    QCOMPARE(check.reason, reason);
    QCOMPARE(check.answers.has_value(), problem == static_cast<int>(ResultsProblem::None));
    if (check.answers && choices == QStringLiteral("54010000000")) {
        QCOMPARE(check.answers->ChosenOption, QList<Number>({0, 5, 4, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
        QCOMPARE(check.answers->TypedAnswer.value(10), QStringLiteral("one\r\ntwo"));
        QCOMPARE(check.answers->FurthestAnswered, Number(10));
        QCOMPARE(check.answers->CompletedAt, results.finished);
    }
}

void TestResultsFile::importsOnceAndRecordsTheSubmission() {
    const TestDocument doc = Load(StudySkills);
    ProgramSettings settings;
    QTemporaryDir dir;
    const QString workbook = dir.filePath(QStringLiteral("study.exl"));
    const ResultsSubmission results = Results(doc);
    OoxmlWorkbookEngine engine;
    const ImportOutcome first = ImportResults(engine, doc, settings, workbook, results);
    QVERIFY2(first.imported(), qPrintable(first.reason));
    QCOMPARE(first.row, 4);
    QCOMPARE(first.client, QStringLiteral("Smith"));
    QCOMPARE(FileBytes(ImportedRecordPath(workbook)), Id.toLatin1() + '\n');
    QCOMPARE(ImportedRecordPath(workbook), dir.filePath(QStringLiteral(".study.exl.imported")));

    const QByteArray before = FileBytes(workbook);
    const ImportOutcome again = ImportResults(engine, doc, settings, workbook, results);
    QCOMPARE(again.problem, ResultsProblem::AlreadyImported);
    QCOMPARE(again.reason, "submission " + Id + " is already imported into " + workbook);
    QCOMPARE(FileBytes(workbook), before);

    // The row is the export's for the same answers.
    const ResultsCheck check = CheckAgainstTest(results, doc);
    const QList<ExportColumn> columns = ExportColumns(doc, settings);
    const QList<CellValue> values =
        ExportRowValues(columns, doc, *check.answers, QStringLiteral("Smith"), QDate(2026, 3, 14));
    QCOMPARE(engine.open(workbook).number, 0);
    for (qsizetype c = 0; c < values.size(); ++c) {
        QCOMPARE(engine.cell(4, static_cast<int>(c) + 1), values[c]);
    }
    QCOMPARE(engine.firstEmptyRow(3), 5);
    engine.quit();

    // A record left by a workbook since removed says nothing of a new one.
    QVERIFY(QFile::remove(workbook));
    const ImportOutcome fresh = ImportResults(engine, doc, settings, workbook, results);
    QVERIFY2(fresh.imported(), qPrintable(fresh.reason));
    QCOMPARE(fresh.row, 4);
    QCOMPARE(FileBytes(ImportedRecordPath(workbook)), Id.toLatin1() + '\n');
}

void TestResultsFile::refusedResultsWriteNothing() {
    const TestDocument doc = Load(StudySkills);
    ProgramSettings settings;
    QTemporaryDir dir;
    const QString workbook = dir.filePath(QStringLiteral("study.exl"));
    ResultsSubmission results = Results(doc);
    results.choices = QStringLiteral("94010000000");
    OoxmlWorkbookEngine engine;
    const ImportOutcome outcome = ImportResults(engine, doc, settings, workbook, results);
    QCOMPARE(outcome.problem, ResultsProblem::CannotHold);
    QVERIFY(!QFile::exists(workbook));
    QVERIFY(!QFile::exists(ImportedRecordPath(workbook)));
    const ImportOutcome malformed = ImportResultsFile(engine, doc, settings, workbook, "{}");
    QCOMPARE(malformed.problem, ResultsProblem::Malformed);
    QVERIFY(!QFile::exists(workbook));
}

QTEST_GUILESS_MAIN(TestResultsFile)
#include "test_resultsfile.moc"
