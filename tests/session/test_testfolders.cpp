// The folders a test names for its report and its workbook, as a session
// uses them at completion: a test file can come from someone else, so a
// folder outside the working folder is never written without the dialog
// showing it (even under "update without prompting"), nothing is made before
// the user has accepted, and no control character reaches a name. Each case
// shows the file system afterwards.
#include "core/appstate.h"
#include "core/settings.h"
#include "core/testpaths.h"
#include "document/testreader.h"
#include "export/exportresults.h"
#include "session/frmtest.h"
#include "support/scriptedplatform.h"
#include "windownavigator.h"

#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace quillet;

namespace {

// Runs sessions and path functions against real temporary folders and checks which files, dialogs
// and messages result. Mood is the shared test text: a question with choices, a typed answer, and
// the switches for saving report and workbook; the cases append the folder tags to it. Where a
// window is needed, ScriptedPlatform answers the dialogs from steps queued in modalSteps, so these
// must be in place before the window is driven. Settings, main menu and parsed document are
// likewise set on AppState before FrmTest is built. Tree then lists the folder so that it can be
// compared with the expected names.
const QString Mood = QStringLiteral("[TITLE]Mood[/TITLE][INSTRUCTIONS]Read[/INSTRUCTIONS]"
                                    "[Q]Pick[A]A[v=1][/A][A]B[v=2][/A][/Q]"
                                    "[Q]Name[QT]2[/QT][/Q]"
                                    "[AUTOSAVE REPORT AS CLIENT]"
                                    "[AUTOSAVE EXCEL REPORT AS CLIENT]"
                                    "[INCLUDE CLIENT NAME IN EXCEL FILE]"
                                    "[INCLUDE TOTAL SCORE IN EXCEL FILE]");

// Everything below folder, relative to it; links are listed, not followed.
// The workbook writer's own hidden files are not the test's business here.
QStringList Tree(const QString& folder) {
    QStringList names;
    // System is what makes links with a missing target show up. Without FollowSymlinks a link to a
    // folder is one entry, so a file written through "out" is listed once, under "beside". Names
    // starting with a dot are left out because Hidden is not asked for.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        names << QDir(folder).relativeFilePath(it.next());
    }
    // The iterator promises no order, so the lists can be compared only once both are sorted.
    names.sort();
    return names;
}

} // namespace

// Qt Test runs each private slot as a case and feeds it from the slot of the same name ending in
// _data, so the two must be renamed together. The class has no fields: a case hands nothing on to
// the next.
class TestTestFolders : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sessionWritesOnlyWhereTheUserSaw_data();
    void sessionWritesOnlyWhereTheUserSaw();
    void inside_data();
    void inside();
    void folderNamesFromTests_data();
    void folderNamesFromTests();
    void madeOnlyWhenWritten();
    void dialogNotesAnOutsideFile();
    void folderBlockedWhileTheDialogIsOpen();
};

// "@" stands for the temporary root, "W" for the working folder @/a/work.
// Beside the working folder's own "in" (a folder), "plain" (a file), "self"
// (a link to the working folder) and "out" (a link to @/beside).
void TestTestFolders::sessionWritesOnlyWhereTheUserSaw_data() {
    // Column names and types must match the QFETCH lines of the test, and each row streams its
    // values in this order.
    QTest::addColumn<QString>("folder"); // [REPORT DIR] and [EXCEL DIR]
    QTest::addColumn<QString>("client");
    QTest::addColumn<bool>("withoutPrompting");
    QTest::addColumn<bool>("accept");         // the answer in each dialog shown
    QTest::addColumn<QStringList>("dialogs"); // name, path shown, whether the note is shown
    QTest::addColumn<QStringList>("made");    // what is new below @ afterwards
    QTest::addColumn<QStringList>("messages");
    const QString smith = QStringLiteral("Smith");
    // The expected order is the workbook's dialog before the report's. Each string has the form
    // the scripted step records: object name, path in the text field, then "inside" or "outside".
    const auto both = [](const QString& folder, const QString& note) {
        return QStringList{"DialogExport " + folder + "/mood Smith.exl " + note,
                           "DialogAutoReport " + folder + "/mood Smith.txt " + note};
    };
    // The folder itself is in the list because it is new as well. Rows whose folder already exists
    // write out the two files instead.
    const auto files = [](const QString& folder) {
        return QStringList{folder, folder + "/mood Smith.exl", folder + "/mood Smith.txt"};
    };
    // No dialog is expected here, so the value of accept plays no part.
    QTest::newRow("inside, missing: made as the files are written")
        << "reports" << smith << true << true << QStringList() << files("a/work/reports") << QStringList();
    QTest::newRow("inside, asked and cancelled: nothing made")
        << "reports" << smith << false << false << both("W/reports", "inside") << QStringList()
        << QStringList();
    QTest::newRow("inside, asked and accepted: made then")
        << "reports" << smith << false << true << both("W/reports", "inside") << files("a/work/reports")
        << QStringList();
    // "in" exists beforehand, so what is new starts at a/work/in/b.
    QTest::newRow("inside, a backslash is a separator")
        << "in\\b" << smith << true << true << QStringList() << files("a/work/in/b") << QStringList();
    // The new folder is expected at a/work/sub, its real place, since Tree does not descend into
    // "self".
    QTest::newRow("inside, through a link that stays inside")
        << "self/sub" << smith << true << true << QStringList() << files("a/work/sub") << QStringList();
    // The dialogs are due although the test asks for no prompting, and they show the path with
    // ".." already resolved: @/a/work/.. becomes @/a.
    QTest::newRow("parent folder: shown, cancelled, nothing written")
        << ".." << smith << true << false << both("@/a", "outside") << QStringList() << QStringList();
    QTest::newRow("two levels up: shown, cancelled, nothing made")
        << "../../x" << smith << true << false << both("@/x", "outside") << QStringList() << QStringList();
    QTest::newRow("absolute: shown, cancelled, nothing made")
        << "@/abs" << smith << true << false << both("@/abs", "outside") << QStringList() << QStringList();
    QTest::newRow("absolute: shown, accepted, made then")
        << "@/abs" << smith << true << true << both("@/abs", "outside")
        << QStringList{"abs", "abs/mood Smith.exl", "abs/mood Smith.txt"} << QStringList();
    // The path is shown as named, through the link, while the note is judged by where the link
    // leads.
    QTest::newRow("a link that leads out: shown, cancelled, nothing made")
        << "out/sub" << smith << true << false << both("W/out/sub", "outside") << QStringList()
        << QStringList();
    QTest::newRow("a link that leads out: shown, accepted, written there")
        << "out" << smith << true << true << both("W/out", "outside")
        << QStringList{"beside/mood Smith.exl", "beside/mood Smith.txt"} << QStringList();
    // Each control character becomes one underscore: r, BEL, e, ESC, p, DEL gives r_e_p_. The same
    // holds for the client's name, which ends up in both file names.
    QTest::newRow("control characters in the folder and the client's name")
        << QStringLiteral("r\ae\x1bp\x7f") << QStringLiteral("Sm\ait\x1bh") << true << true << QStringList()
        << QStringList{"a/work/r_e_p_", "a/work/r_e_p_/mood Sm_it_h.exl", "a/work/r_e_p_/mood Sm_it_h.txt"}
        << QStringList();
    // "plain" is a file, so nothing can be made below it. The message comes twice, once for each
    // of the two files, and no dialog is due because the replacement folder is the working folder.
    QTest::newRow("a file in the way: the working folder instead")
        << "plain/b" << smith << true << true << QStringList()
        << QStringList{"a/work/mood Smith.exl", "a/work/mood Smith.txt"}
        << QStringList{"Can't make directory: W/plain/b", "Can't make directory: W/plain/b"};
}

void TestTestFolders::sessionWritesOnlyWhereTheUserSaw() {
    QFETCH(QString, folder);
    QFETCH(QString, client);
    QFETCH(bool, withoutPrompting);
    QFETCH(bool, accept);
    QFETCH(QStringList, dialogs);
    QFETCH(QStringList, made);
    QFETCH(QStringList, messages);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // The working folder lies two levels down so that ".." and "../../x" still end below the
    // temporary root, where Tree sees them and the cleanup removes them.
    const QString work = root.filePath(QStringLiteral("a/work"));
    QVERIFY(QDir().mkpath(work + QStringLiteral("/in")));
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("beside"))));
    QVERIFY(QFile::link(root.filePath(QStringLiteral("beside")), work + QStringLiteral("/out")));
    QVERIFY(QFile::link(work, work + QStringLiteral("/self")));
    {
        QFile plain(work + QStringLiteral("/plain"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
    }
    // "W/" is replaced first. The root's name is random, and if it ended in W, inserting it first
    // would let the second replacement change it again. The text is taken by value because replace
    // works in place.
    const auto place = [&](QString text) {
        return text.replace(QStringLiteral("W/"), work + u'/').replace(u'@', root.path());
    };
    // Taken after the links and "plain" exist, so that a row has to name only what the session
    // adds.
    const QStringList before = Tree(root.path());

    ScriptedPlatform platform;
    platform.classesRoot.insert(QStringLiteral("Excel.Sheet\\CurVer"), QStringLiteral("Quillet.Workbook"));
    AppState app(platform);
    WindowNavigator navigator(app);
    QWidget mainMenu;
    SetDefaultSettings(app.settings, work);
    app.mainMenu = &mainMenu;
    const QString named = place(folder);
    app.document.TestFileName = work + QStringLiteral("/mood.qvr");
    // arg applies to the last literal alone and fills both %1 markers, so report and workbook get
    // the same folder.
    app.document.TestFileText =
        Mood + (withoutPrompting ? QStringLiteral("[UPDATE FILES WITHOUT PROMPTING]") : QString()) +
        QStringLiteral("[REPORT DIR]%1[/REPORT DIR][EXCEL DIR]%1[/EXCEL DIR]").arg(named);
    ParseTest(app.document);
    QCOMPARE(app.document.ReportDirectory, named); // the test's text reaches the session as it stands
    app.ClientName = client;
    QStringList shown;
    // Two steps are queued for every row, including rows that expect no dialog. An unexpected
    // dialog is therefore answered and recorded, and shows up as a difference in the list of
    // dialogs. The steps hold references to locals, which outlive the window.
    for (int i = 0; i < 2; ++i) {
        platform.modalSteps.append([&](QDialog& dialog) {
            // A dialog without the label counts as "inside", the same as one that hides it.
            const QLabel* note = dialog.findChild<QLabel*>(QStringLiteral("LabelOutside"));
            shown << dialog.objectName() + u' ' +
                         dialog.findChild<QLineEdit*>(QStringLiteral("Text1"))->text() +
                         (note && note->isVisible() ? QStringLiteral(" outside") : QStringLiteral(" inside"));
            // The accepting button has a different name in each dialog, while the cancelling one
            // is called the same in both.
            const bool isExport = dialog.objectName() == QLatin1String("DialogExport");
            const QString button = accept ? (isExport ? QStringLiteral("OKButton") : QStringLiteral("CMDOK"))
                                          : QStringLiteral("CancelButton");
            QTest::mouseClick(dialog.findChild<QPushButton*>(button), Qt::LeftButton);
        });
    }
    {
        // The block destroys the window before dialogs, messages and files are compared.
        FrmTest window(app);
        window.show();
        // The click is sent straight to the widget, so the check first makes sure that a user
        // could have pressed it. The name doubles as the failure text.
        const auto click = [&](const char* name) {
            auto* button = window.findChild<QAbstractButton*>(QString::fromLatin1(name));
            QVERIFY2(button && button->isVisibleTo(&window) && button->isEnabled(), name);
            QTest::mouseClick(button, Qt::LeftButton);
        };
        // The order matters: begin, choose an option, fill in the typed answer, and click Label1_0
        // last, when the text is in place.
        click("CmdBegin");
        click("Opt_2");
        window.findChild<QLineEdit*>(QStringLiteral("txtanswer_0"))->setText(QStringLiteral("calm"));
        click("Label1_0");
    }

    // The root's path is not known when the rows are built, so the placeholders are filled in
    // here.
    for (QString& d : dialogs) {
        d = place(d);
    }
    QCOMPARE(shown, dialogs);
    QCOMPARE(platform.messageTexts(), messages.replaceInStrings(QStringLiteral("W/"), work + u'/'));
    // Comparing the whole tree catches files that are missing, misplaced or left over, not just
    // the expected ones.
    QStringList expected = before + made;
    expected.sort();
    QCOMPARE(Tree(root.path()), expected);
}

// Where a path really leads, links followed.
void TestTestFolders::inside_data() {
    QTest::addColumn<QString>("path"); // "W" the working folder, "@" the root
    QTest::addColumn<bool>("inside");
    QTest::newRow("the working folder itself") << "W" << true;
    // Neither the folders nor the file exist, so a path has to be judged before anything is made.
    QTest::newRow("a missing folder of it") << "W/new/deeper/r.txt" << true;
    QTest::newRow("its parent") << "@/a" << false;
    // /a/workshop begins with the text /a/work, so comparing plain prefixes would wrongly accept
    // it.
    QTest::newRow("a sibling with the same beginning") << "@/a/workshop/r.txt" << false;
    QTest::newRow("a link out") << "W/out/r.txt" << false;
    // "new" does not exist, yet the link above it still decides the answer.
    QTest::newRow("a link out, missing below it") << "W/out/new/r.txt" << false;
    QTest::newRow("a link to itself") << "W/self/r.txt" << true;
    // The target @/gone is never created. A link with a missing target counts as outside.
    QTest::newRow("a link that leads nowhere") << "W/nowhere/r.txt" << false;
    // Here the last part of the path is the link: writing to it would change beside/f.txt,
    // although the folder holding the link is inside.
    QTest::newRow("a file that is a link leading out") << "W/outfile.txt" << false;
    QTest::newRow("a file that is a link leading nowhere") << "W/nofile.txt" << false;
    QTest::newRow("through the working folder's own link") << "@/link/r.txt" << true;
}

void TestTestFolders::inside() {
    QFETCH(QString, path);
    QFETCH(bool, inside);
    QTemporaryDir root;
    const QString work = root.filePath(QStringLiteral("a/work"));
    QVERIFY(QDir().mkpath(work));
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("beside"))));
    {
        QFile target(root.filePath(QStringLiteral("beside/f.txt")));
        QVERIFY(target.open(QIODevice::WriteOnly));
    }
    QVERIFY(QFile::link(root.filePath(QStringLiteral("beside")), work + QStringLiteral("/out")));
    QVERIFY(QFile::link(work, work + QStringLiteral("/self")));
    QVERIFY(QFile::link(root.filePath(QStringLiteral("gone")), work + QStringLiteral("/nowhere")));
    QVERIFY(
        QFile::link(root.filePath(QStringLiteral("beside/f.txt")), work + QStringLiteral("/outfile.txt")));
    QVERIFY(QFile::link(root.filePath(QStringLiteral("gone.txt")), work + QStringLiteral("/nofile.txt")));
    QVERIFY(QFile::link(work, root.filePath(QStringLiteral("link"))));
    // Every W is replaced here, not just "W/", so a row may not use that letter for anything else.
    const QString whole = path.replace(u'W', work).replace(u'@', root.path());
    QCOMPARE(InsideWorkingFolder(whole, work), inside);
    // A working folder named through a link holds what its target holds.
    if (whole.startsWith(work)) {
        // The sibling a/workshop passes the prefix test too and must stay outside. The rows @/a
        // and @/link/r.txt skip this second check.
        QCOMPARE(InsideWorkingFolder(whole, root.filePath(QStringLiteral("link"))), inside);
    }
}

void TestTestFolders::folderNamesFromTests_data() {
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("path"); // "W" the working folder
    QTest::newRow("relative") << "reports/2026"
                              << "W/reports/2026";
    QTest::newRow("backslashes") << "reports\\2026\\"
                                 << "W/reports/2026";
    // The expected path goes through cleanPath, so this row compares with /home/admin/x. The
    // parent step is applied, not removed.
    QTest::newRow("parent kept, to be judged") << "..\\x"
                                               << "W/../x";
    QTest::newRow("absolute kept") << "/srv/results"
                                   << "/srv/results";
    // Three control characters give three underscores; the printable rest of the escape sequence,
    // [31m, stays.
    QTest::newRow("BEL, ESC and DEL") << QStringLiteral("a\a\x1b[31m\x7f") << "W/a__[31m_";
    // Qt reads a path with a leading colon as a resource, which joining it to the working folder
    // prevents.
    QTest::newRow("a colon is a name, not a resource") << ":results"
                                                       << "W/:results";
    // An empty name must not turn into the working folder, so that a caller can still tell that no
    // folder was named.
    QTest::newRow("empty stays empty") << ""
                                       << "";
}

void TestTestFolders::folderNamesFromTests() {
    QFETCH(QString, named);
    QFETCH(QString, path);
    const QString work = QStringLiteral("/home/admin/tests");
    QCOMPARE(TestFolderPath(named, work), QDir::cleanPath(path.replace(u'W', work)));
}

// The planned folder is made when the file goes straight into it, and only
// then; a path the user typed elsewhere makes nothing.
void TestTestFolders::madeOnlyWhenWritten() {
    QTemporaryDir root;
    const QString work = root.path();
    // Neither a nor a/b exists yet. The plan records this without making them, as the empty tree
    // below confirms.
    const PlannedFile plan =
        PlanFile(work + QStringLiteral("/a/b"), work + QStringLiteral("/a/b/r.txt"), work);
    QVERIFY(plan.folderMissing);
    QVERIFY(!plan.outside);
    // An empty result means no error, which includes the case where there was nothing to make.
    QCOMPARE(MakeFolderForWriting(plan, work + QStringLiteral("/c/r.txt")), QString());
    // A folder below the planned one does not count as the planned one, so neither is made.
    QCOMPARE(MakeFolderForWriting(plan, work + QStringLiteral("/a/b/sub/r.txt")), QString());
    QCOMPARE(Tree(work), QStringList());
    // What matters is the folder, not the planned file name: other.txt goes straight into a/b, so
    // both missing levels are made.
    QCOMPARE(MakeFolderForWriting(plan, work + QStringLiteral("/a/b/other.txt")), QString());
    QCOMPARE(Tree(work), QStringList({"a", "a/b"}));

    // A folder that cannot be made names itself and the reason.
    QFile plain(work + QStringLiteral("/plain"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const PlannedFile blocked =
        PlanFile(work + QStringLiteral("/plain/b"), work + QStringLiteral("/plain/b/r.txt"), work);
    QCOMPARE(StandingOf(blocked.folder, EveryLevel), FolderStanding::CannotBeMade);
    // The text is a clause without a capital or full stop because it is put after a colon in the
    // user's message. Its last part is the system's wording for the error.
    QCOMPARE(MakeFolderForWriting(blocked, blocked.path),
             QStringLiteral("the folder '") + work +
                 QStringLiteral("/plain/b' could not be made: Not a directory"));

    // The workbook's folders are made one level at a time.
    QCOMPARE(StandingOf(work + QStringLiteral("/n1"), 1), FolderStanding::CanBeMade);
    // The second argument limits how many missing levels may be made. n1/n2 lacks two, so it fails
    // with 1 and passes with 2.
    QCOMPARE(StandingOf(work + QStringLiteral("/n1/n2"), 1), FolderStanding::CannotBeMade);
    QCOMPARE(StandingOf(work + QStringLiteral("/n1/n2"), 2), FolderStanding::CanBeMade);
    // This depends on the call above that made a/b.
    QCOMPARE(StandingOf(work + QStringLiteral("/a"), 1), FolderStanding::Exists);
}

// The dialogs say why they appear: the note follows the path as it is typed.
void TestTestFolders::dialogNotesAnOutsideFile() {
    QTemporaryDir root;
    const QString work = root.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(work));
    ScriptedPlatform platform;
    AppState app(platform);
    WindowNavigator navigator(app);
    QWidget mainMenu;
    SetDefaultSettings(app.settings, work);
    app.mainMenu = &mainMenu;
    app.document.TestFileName = work + QStringLiteral("/mood.qvr");
    app.document.TestFileText = Mood + QStringLiteral("[REPORT DIR]..[/REPORT DIR]");
    ParseTest(app.document);
    app.ClientName = QStringLiteral("Smith");
    QList<bool> notes;
    platform.modalSteps.append([&](QDialog& dialog) {
        auto* note = dialog.findChild<QLabel*>(QStringLiteral("LabelOutside"));
        auto* text = dialog.findChild<QLineEdit*>(QStringLiteral("Text1"));
        notes << note->isVisible();
        // A relative name is judged from the working folder, so the note must go. setText emits
        // textChanged but not textEdited, so the note has to follow the former.
        text->setText(QStringLiteral("inside.txt"));
        notes << note->isVisible();
        text->setText(QStringLiteral("../outside.txt"));
        notes << note->isVisible();
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("CancelButton")), Qt::LeftButton);
    });
    FrmTest window(app);
    window.show();
    // Called directly, without running the session, so that just the report's dialog appears.
    window.autosavetextreport();
    QCOMPARE(notes, QList<bool>({true, false, true}));
    QCOMPARE(Tree(root.path()), QStringList{"work"});
}

// The folder could be made when it was proposed, but no longer when the
// user accepts: nothing is written, and the message names the file, the
// folder and the reason.
void TestTestFolders::folderBlockedWhileTheDialogIsOpen() {
    QTemporaryDir root;
    const QString work = root.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(work));
    ScriptedPlatform platform;
    platform.classesRoot.insert(QStringLiteral("Excel.Sheet\\CurVer"), QStringLiteral("Quillet.Workbook"));
    AppState app(platform);
    WindowNavigator navigator(app);
    QWidget mainMenu;
    SetDefaultSettings(app.settings, work);
    app.mainMenu = &mainMenu;
    app.document.TestFileName = work + QStringLiteral("/mood.qvr");
    app.document.TestFileText =
        Mood + QStringLiteral("[REPORT DIR]reports[/REPORT DIR][EXCEL DIR]exports[/EXCEL DIR]");
    ParseTest(app.document);
    app.ClientName = QStringLiteral("Smith");
    // The step runs long after this call has returned, so it keeps its own copy of the blocker's
    // path instead of the reference.
    const auto blockAndAccept = [](const QString& blocker, const char* button) {
        return [blocker, button](QDialog& dialog) {
            // A file takes the folder's name while the dialog is open, after the path was
            // proposed. Accepting must therefore meet the failure at the time of writing.
            QFile file(blocker);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            QTest::mouseClick(dialog.findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
        };
    };
    // The steps are used in the order of the calls below: report first, workbook second.
    platform.modalSteps.append(blockAndAccept(work + QStringLiteral("/reports"), "CMDOK"));
    platform.modalSteps.append(blockAndAccept(work + QStringLiteral("/exports"), "OKButton"));
    FrmTest window(app);
    window.show();
    const AutoReportOutcome report = window.autosavetextreport();
    QCOMPARE(report.result, AutoReportOutcome::Result::Failed);
    ExportSessionResults(app, window.answers(), &window);
    QCOMPARE(platform.modalDialogs, QStringList({"DialogAutoReport", "DialogExport"}));
    QCOMPARE(
        platform.messageTexts(),
        QStringList({"The report was not saved to " + work + "/reports/mood Smith.txt: the folder '" + work +
                         "/reports' could not be made: Not a directory",
                     "The results were not exported to '" + work + "/exports/mood Smith.exl': the folder '" +
                         work + "/exports' could not be made: Not a directory"}));
    // A failed export must not count as done.
    QVERIFY(!app.AlreadyExported);
    QCOMPARE(Tree(root.path()), QStringList({"work", "work/exports", "work/reports"}));
    // The "reports" entry in the tree is the blocking file, and its zero size shows that the
    // report was not written into it.
    QCOMPARE(QFileInfo(work + QStringLiteral("/reports")).size(), 0);
}

// The cases open widgets, so this main has to create a QApplication.
QTEST_MAIN(TestTestFolders)
#include "test_testfolders.moc"
