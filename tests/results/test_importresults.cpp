// "Import Results…" of the results overview: files chosen or dropped go into
// the open workbook, the window says per file what happened and shows the
// new rows.
#include "core/appstate.h"
#include "core/resultsfile.h"
#include "core/resultsimport.h"
#include "document/testreader.h"
#include "results/frmresults.h"
#include "support/scriptedplatform.h"
#include "workbook/workbookooxml.h"

#include <QAction>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

using namespace quillet;

namespace {

// The macro has to expand to a plain string literal, because it is joined to the path beside it at
// compile time.
const QString StudySkills = QStringLiteral(QUILLET_SOURCE_DATA_DIR "/samples/Study Skills Inventory.qvr");

// Stops the whole program through qFatal on an unreadable file: QVERIFY leaves its function with a
// bare return, so it cannot be used in one that returns a document.
TestDocument Load(const QString& path) {
    TestDocument doc;
    if (!LoadTestFile(doc, path)) {
        qFatal("cannot read %s", qPrintable(path));
    }
    ParseTest(doc);
    return doc;
}

// The number n becomes the last twelve digits of the submission id, so 1 gives ...-000000000001,
// and using an n twice yields the same submission. Each character of choices answers one question
// in order: a leading 9 is option 9 for question 1. The test is parsed once, and its title and
// fingerprint go into every result.
QByteArray Results(int n, const QString& client, const QString& choices) {
    static const TestDocument doc = Load(StudySkills);
    ResultsSubmission results;
    results.submission = QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
    results.title = doc.TestTitle;
    results.fingerprint = TestFingerprint(doc);
    results.finishedText = QStringLiteral("2026-03-14T10:00:00+01:00");
    results.finished = QDateTime::fromString(results.finishedText, Qt::ISODate);
    results.client = client;
    results.choices = choices;
    return WriteResults(results);
}

// The file is closed when the function returns, so the bytes are written out before a test hands
// the path to the window.
bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The order of the members matters. The platform comes before the app built from it, and the
// window comes last so that it is destroyed first, while the app and the folder holding the
// workbook still exist.
struct Fixture {
    Fixture() : app(platform) {
        app.applicationFolder = folder.path();
        workbook = folder.filePath("study.exl");
        // A workbook with one session in it.
        OoxmlWorkbookEngine engine;
        const ResultsReading first = ParseResults(Results(1, "Smith", "54010000000"));
        if (!ImportResults(engine, Load(StudySkills), app.settings, workbook, *first.results).imported()) {
            qFatal("cannot write the fixture");
        }
        window = std::make_unique<frmResults>(app);
        window->show();
        open();
        window->useTest(StudySkills);
    }
    // The wait counts only signals emitted after it starts, so it relies on loadFinished arriving
    // later through the event loop, not from inside openWorkbook.
    bool open() {
        QSignalSpy done(window.get(), &frmResults::loadFinished);
        window->openWorkbook(workbook);
        return done.wait(60000);
    }
    int rows() const { return window->findChild<QTableView*>("tblResults")->model()->rowCount(); }

    QTemporaryDir folder;
    ScriptedPlatform platform;
    AppState app;
    QString workbook;
    std::unique_ptr<frmResults> window;
};

} // namespace

class TestImportResults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void importsTheChosenFile();
    void droppedFilesEachSaid();
    void needsAWorkbook();
};

void TestImportResults::importsTheChosenFile() {
    Fixture f;
    QCOMPARE(f.rows(), 1);
    const QString file = f.folder.filePath("Study Skills Inventory Jones results.json");
    QVERIFY(Write(file, Results(2, "Jones", "12345123400")));
    // The answer is queued before the action runs, because trigger() returns only after the file
    // has been asked for and imported. The message can thus be checked at once, and just the
    // reload of the table has to be waited for.
    f.platform.openAnswers.append(file);
    QSignalSpy done(f.window.get(), &frmResults::loadFinished);
    QAction* action = f.window->findChild<QAction*>("mnuImportResults");
    QVERIFY(action);
    QCOMPARE(action->text(), "&Import Results…");
    action->trigger();
    QCOMPARE(f.platform.openRequests.size(), 1);
    QCOMPARE(f.platform.openRequests.first().title, "Import Results");
    QCOMPARE(
        f.platform.messageTexts(),
        QStringList{"1 of 1 results files imported into " + f.workbook +
                    " (scored with Study Skills Inventory):\n\n"
                    "imported Study Skills Inventory Jones results.json: Jones 2026-03-14T10:00:00+01:00"});
    QVERIFY(done.wait(60000));
    QCOMPARE(f.rows(), 2);
}

void TestImportResults::droppedFilesEachSaid() {
    Fixture f;
    const QString good = f.folder.filePath("good.json");
    const QString again = f.folder.filePath("again.json");
    const QString wrong = f.folder.filePath("wrong.json");
    QVERIFY(Write(good, Results(3, "Brown", "10000000000")));
    // Same submission number as the session the fixture imported, so this file must be refused as
    // a duplicate.
    QVERIFY(Write(again, Results(1, "Smith", "54010000000")));
    QVERIFY(Write(wrong, Results(4, "Green", "90000000000")));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(good), QUrl::fromLocalFile(again), QUrl::fromLocalFile(wrong)});
    // Both events point to the mime data on the stack, so it must outlive them. sendEvent delivers
    // directly, which lets the accepted state be read on the next line.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.window.get(), &enter);
    QVERIFY(enter.isAccepted());
    QSignalSpy done(f.window.get(), &frmResults::loadFinished);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.window.get(), &drop);
    QCOMPARE(
        f.platform.messageTexts(),
        QStringList{"1 of 3 results files imported into " + f.workbook +
                    " (scored with Study Skills Inventory):\n\n"
                    "imported good.json: Brown 2026-03-14T10:00:00+01:00\n"
                    "refused again.json: submission 00000000-0000-4000-8000-000000000001 is already imported "
                    "into " +
                    f.workbook +
                    "\n"
                    "refused wrong.json: question 1 has no option 9"});
    QCOMPARE(f.platform.messages.first().icon, MessageIcon::Exclamation);
    QVERIFY(done.wait(60000));
    // The fixture's Smith and the new Brown; the two refused files add no row.
    QCOMPARE(f.rows(), 2);
}

// Does without the fixture, which would open a workbook. A file answer is queued all the same, yet
// the one message expected is the request to open a workbook.
void TestImportResults::needsAWorkbook() {
    ScriptedPlatform platform;
    AppState app(platform);
    frmResults window(app);
    QAction* action = window.findChild<QAction*>("mnuImportResults");
    platform.openAnswers.append(QStringLiteral("/nonexistent/results.json"));
    action->trigger();
    QCOMPARE(platform.messageTexts(), QStringList{"Open the results workbook to import into first."});
}

QTEST_MAIN(TestImportResults)
#include "test_importresults.moc"
