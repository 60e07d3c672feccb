// Where automatic reports go: folder and file naming, the free-name search,
// client names made safe, and the two ways of writing the file.
#include "core/autoreport.h"
#include "document/testdocument.h"
#include "support/scriptedplatform.h"

#include <QtTest>

using namespace quillet;

// Checks the path proposal and the writing of automatic reports against real files in a temporary
// folder. ProposeAutoReportPath picks a folder and a name without making anything,
// MakeFolderForWriting makes the folder, and WriteReportText writes the file; the folder tests
// call them in that order. A slot ending in _data fills the table that the slot of the same name
// reads with QFETCH.
class TestAutoReport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and, where there is a table, before each row.
    // The new folder keeps rows apart: a Stress.txt left by an earlier row would turn an expected
    // "Stress.txt" into "Stress(1).txt".
    void init();
    void names_data();
    void names();
    void freeNameSearch();
    void folders_data();
    void folders();
    void resolvedPaths_data();
    void resolvedPaths();
    void safeNames_data();
    void safeNames();
    void writing();
    void failedReplaceKeepsOldFile();
    void failureHasAReason();

private:
    // Removes its folder and what the tests left in it when the test object is destroyed. Some
    // tests also pass its path as the working folder.
    QTemporaryDir dir;
    QString reportDir;
};

void TestAutoReport::init() {
    QVERIFY(dir.isValid());
    // The random number gives each call of init its own folder inside the one temporary folder
    // that the whole run shares.
    reportDir =
        dir.path() + QStringLiteral("/reports-") + QString::number(QRandomGenerator::global()->generate());
    QVERIFY(QDir().mkpath(reportDir));
}

void TestAutoReport::names_data() {
    QTest::addColumn<QString>("autosave");
    QTest::addColumn<bool>("asClient");
    QTest::addColumn<bool>("append");
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("autosaveAfter");
    QTest::newRow("base name") << QString() << false << false << "Ann"
                               << "Stress.txt" << QString();
    QTest::newRow("base name and client") << QString() << true << false << "Ann"
                                          << "Stress Ann.txt" << QString();
    // The space that joins base name and client is written even when the client is empty, so the
    // name is "Stress" plus " " plus nothing.
    QTest::newRow("empty client ends in a space") << QString() << true << false << ""
                                                  << "Stress .txt" << QString();
    QTest::newRow("autosave name, append") << "week" << false << true << "Ann"
                                           << "week.txt"
                                           << "week";
    QTest::newRow("autosave name and client, append") << "week" << true << true << "Ann"
                                                      << "week Ann.txt"
                                                      << "week";
    // The cut is also written back to the document: "week.report.v2" becomes "week" in
    // AutosaveFileName, which the last column checks.
    QTest::newRow("autosave name cut at its first dot") << "week.report.v2" << false << false << "Ann"
                                                        << "week.txt"
                                                        << "week";
    // Cleaning touches the proposed path, while the document keeps the raw name. The literal is
    // split after \x1b because a hex escape takes as many hex digits as follow, and the "e" of
    // "ek" is one.
    QTest::newRow("control characters of the names become _")
        << QStringLiteral("we\x1b"
                          "ek\a")
        << true << true << QStringLiteral("A\x1bnn") << "we_ek_ A_nn.txt"
        << QStringLiteral("we\x1b"
                          "ek\a");
}

void TestAutoReport::names() {
    QFETCH(QString, autosave);
    QFETCH(bool, asClient);
    QFETCH(bool, append);
    QFETCH(QString, client);
    QFETCH(QString, file);
    QFETCH(QString, autosaveAfter);
    ScriptedPlatform platform;
    TestDocument doc;
    doc.TestBaseName = QStringLiteral("Stress");
    doc.ReportDirectory = reportDir;
    doc.AutosaveFileName = autosave;
    // Option 18 puts the client into the file name and option 23 appends to an existing file.
    doc.ReportOptions(18) = asClient;
    doc.ReportOptions(23) = append;
    if (append) { // an existing file is appended to, not avoided
        QFile existing(reportDir + u'/' + file);
        QVERIFY(existing.open(QIODevice::WriteOnly));
    }
    // The report folder is absolute here, so the working folder passed as third argument must not
    // show in the result.
    QCOMPARE(ProposeAutoReportPath(doc, client, dir.path(), platform).path, reportDir + u'/' + file);
    QCOMPARE(doc.AutosaveFileName, autosaveAfter);
    QCOMPARE(platform.messages.size(), 0);
}

// The search looks at the files on disk, so each proposal is written before the next is asked for.
// Round one finds Stress.txt free, round two finds it taken and gets "(1)", round three finds both
// taken and gets "(2)".
void TestAutoReport::freeNameSearch() {
    ScriptedPlatform platform;
    TestDocument doc;
    doc.TestBaseName = QStringLiteral("Stress");
    doc.ReportDirectory = reportDir + u'/'; // a trailing separator is not doubled
    QStringList proposed;
    for (int i = 0; i < 3; ++i) {
        const QString path = ProposeAutoReportPath(doc, QString(), dir.path(), platform).path;
        proposed.append(QFileInfo(path).fileName());
        QCOMPARE(QFileInfo(path).path(), reportDir);
        QVERIFY(WriteReportText(path, ReportFileMode::Replace, QStringLiteral("r")));
    }
    QCOMPARE(proposed, QStringList({"Stress.txt", "Stress(1).txt", "Stress(2).txt"}));
}

// Report folders: the client's sub-folder with option 19, relative folders
// taken from the working folder (never from the process's current folder),
// and the message when a folder could not be made. Nothing is made while the
// path is proposed; a missing folder is made, with every missing level, when
// the report is written.
void TestAutoReport::folders_data() {
    QTest::addColumn<QString>("reportDirectory"); // "@" stands for the working folder
    QTest::addColumn<bool>("clientFolder");
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("missing folder is made") << "@/new" << false << "Ann"
                                            << "@/new/Stress.txt" << QStringList();
    QTest::newRow("every missing level is made") << "@/a/b/c" << false << "Ann"
                                                 << "@/a/b/c/Stress.txt" << QStringList();
    QTest::newRow("relative folder from the working folder") << "rel/sub" << false << "Ann"
                                                             << "@/rel/sub/Stress.txt" << QStringList();
    QTest::newRow("client's sub-folder") << "@" << true << "Ann"
                                         << "@/Ann/Stress.txt" << QStringList();
    QTest::newRow("client's folder, no report folder") << "" << true << "Ann"
                                                       << "@/Ann/Stress.txt" << QStringList();
    QTest::newRow("no report folder, no client: the working folder") << "" << true << ""
                                                                     << "@/Stress.txt" << QStringList();
    // folders() puts a plain file at "@/plain", so no folder can be made below it. The proposal
    // then falls back to the working folder and still adds the client's sub-folder.
    QTest::newRow("folder that cannot be made is named")
        << "@/plain/b" << true << "Ann"
        << "@/Ann/Stress.txt" << QStringList{QStringLiteral("Can't make directory: @/plain/b")};
    // The typed folder is relative, but the message names it as resolved against the working
    // folder.
    QTest::newRow("relative folder that cannot be made is named")
        << "plain/b" << false << "Ann"
        << "@/Stress.txt" << QStringList{QStringLiteral("Can't make directory: @/plain/b")};
    // The six characters "../../" come out as six underscores, which leaves one folder name below
    // the report folder instead of a climb of two levels.
    QTest::newRow("client name cannot climb out") << "@" << true << "../../etc"
                                                  << "@/______etc/Stress.txt" << QStringList();
}

void TestAutoReport::folders() {
    QFETCH(QString, reportDirectory);
    QFETCH(bool, clientFolder);
    QFETCH(QString, client);
    QFETCH(QString, expected);
    QFETCH(QStringList, messages);
    QFile plain(reportDir + QStringLiteral("/plain")); // a file where a folder would have to be
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    // If both folders were the same, a relative path wrongly taken from the process's current
    // folder would pass unnoticed.
    QVERIFY(QDir::currentPath() != reportDir);
    ScriptedPlatform platform;
    TestDocument doc;
    doc.TestBaseName = QStringLiteral("Stress");
    doc.ReportDirectory = QString(reportDirectory).replace(u'@', reportDir);
    doc.ReportOptions(ReportOption::AutosaveReportDirectoryAsClient) = clientFolder;
    // A listing taken before the proposal and compared after it shows that proposing made no
    // folder.
    const QStringList before = QDir(reportDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const PlannedFile planned = ProposeAutoReportPath(doc, client, reportDir, platform);
    const QString path = planned.path;
    QCOMPARE(path, QString(expected).replace(u'@', reportDir));
    QCOMPARE(platform.messageTexts(), messages.replaceInStrings(QStringLiteral("@"), reportDir));
    QCOMPARE(QDir(reportDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QVERIFY(!planned.outside);
    // An empty string means success. This has to come before the write, since WriteReportText does
    // not make a missing folder.
    QCOMPARE(MakeFolderForWriting(planned, path), QString());
    QVERIFY(WriteReportText(path, ReportFileMode::Replace, QStringLiteral("r")));
}

void TestAutoReport::resolvedPaths_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("resolved"); // "@" stands for the working folder
    QTest::newRow("absolute") << "/x/r.txt"
                              << "/x/r.txt";
    QTest::newRow("relative") << "sub/r.txt"
                              << "@/sub/r.txt";
    QTest::newRow("parent") << "../r.txt"
                            << "@/../r.txt";
    QTest::newRow("empty stays empty") << ""
                                       << "";
    // Qt reads a file name that starts with ":" as a path into the compiled resources; joined to
    // the working folder the name is an ordinary file again.
    QTest::newRow("a name beginning with a colon is a file, not a resource") << ":r.txt"
                                                                             << "@/:r.txt";
}

void TestAutoReport::resolvedPaths() {
    QFETCH(QString, typed);
    QFETCH(QString, resolved);
    const QString working = dir.path() + QStringLiteral("/work");
    // Both sides are compared in cleaned form, so "../r.txt" typed with the working folder
    // ".../work" must give ".../r.txt". The folder "work" is not made, as resolving works on names
    // alone.
    QCOMPARE(ResolveReportPath(typed, working), QDir::cleanPath(QString(resolved).replace(u'@', working)));
}

void TestAutoReport::safeNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("safe");
    QTest::newRow("plain") << "Ann Lee"
                           << "Ann Lee";
    QTest::newRow("separators") << "a/b\\c"
                                << "a_b_c";
    QTest::newRow("parent") << ".."
                            << "__";
    QTest::newRow("leading dots only") << "..x.y"
                                       << "__x.y";
    QTest::newRow("empty") << ""
                           << "";
    // Replacement is one for one: bell, escape, delete and U+0085 each become "_", while the
    // printable "[2J" after the escape stays.
    QTest::newRow("control characters") << QStringLiteral("A\an\x1b[2Jn\x7f\u0085") << "A_n_[2Jn__";
}

void TestAutoReport::safeNames() {
    QFETCH(QString, name);
    QFETCH(QString, safe);
    QCOMPARE(SafePathComponent(name), safe);
}

// A write adds one line end to its text and keeps those already in it. "one\r\n" therefore lands
// as "one\r\n\r\n", and the appended "two" follows the empty line. Append also creates the file
// when there is none.
void TestAutoReport::writing() {
    const QString path = reportDir + QStringLiteral("/r.txt");
    QVERIFY(WriteReportText(path, ReportFileMode::Append, QStringLiteral("one\r\n")));
    QVERIFY(WriteReportText(path, ReportFileMode::Append, QStringLiteral("two")));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("one\r\n\r\ntwo\r\n"));
    file.close();
    QVERIFY(WriteReportText(path, ReportFileMode::Replace, QStringLiteral("three")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("three\r\n"));
}

void TestAutoReport::failedReplaceKeepsOldFile() {
    const QString path = reportDir + QStringLiteral("/old.txt");
    QVERIFY(WriteReportText(path, ReportFileMode::Replace, QStringLiteral("old")));
    // On Unix, making or renaming a file needs write permission on its folder, so a replacement
    // that goes through a new file fails here although the old file itself stays writable.
    QVERIFY(QFile::setPermissions(reportDir, QFile::ReadOwner | QFile::ExeOwner));
    // The result is kept and judged later, because a failed check returns at once and would leave
    // the folder read-only, where the temporary folder could not be cleared.
    const bool written = WriteReportText(path, ReportFileMode::Replace, QStringLiteral("new"));
    QFile::setPermissions(reportDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (written) {
        QSKIP("the folder stays writable for this user (running as root)");
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("old\r\n"));
}

// A report that cannot be written says why.
void TestAutoReport::failureHasAReason() {
    QString error;
    QVERIFY(!WriteReportText(reportDir + QStringLiteral("/missing/r.txt"), ReportFileMode::Append,
                             QStringLiteral("r"), &error));
    QVERIFY2(!error.isEmpty(), "no reason given");
    // The failed write must not have made the missing folder as a side effect.
    QVERIFY(!QFileInfo::exists(reportDir + QStringLiteral("/missing")));
}

// Starts the tests with a QCoreApplication, which is enough as no widget is made here.
QTEST_GUILESS_MAIN(TestAutoReport)
#include "test_autoreport.moc"
