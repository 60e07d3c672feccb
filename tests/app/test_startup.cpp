// Where the program finds its shipped data, how it seeds the application
// folder from it, its options and manual page, and quillet-creator itself
// started with --check-start in a fresh home.
#include "core/applicationfolder.h"
#include "core/manpage.h"
#include "core/version.h"
#include "programoptions.h"
#include "support/processes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace quillet;

namespace {

// Cleaned because it is compared as a string with the folder the lookup returns, where a leftover
// ".." or doubled slash would count as a difference.
const QString dataDir = QDir::cleanPath(QStringLiteral(QUILLET_DATA_DIR));

// Creates the parent folders too; if that fails, opening the file fails. It ends the whole run
// with qFatal, because a QVERIFY in a helper would return only from the helper and let the test
// carry on without its file.
void makeFile(const QString& path, const QByteArray& bytes = "x") {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
}

// Gives an empty array for a file that cannot be opened, the same as for an empty file.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sorted by name so that lists can be compared directly. Subfolders and hidden files are not
// included.
QStringList listed(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// A home of its own: documents, settings and run-time folders inside it.
QProcessEnvironment freshHome(const QString& home) {
    // Starts from the real environment, so that the search paths the program needs to run are
    // still there.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    // The XDG variables take precedence over HOME, so inherited ones would lead out of the fresh
    // home.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    // An inherited value would name a folder outside the fresh home.
    environment.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
    // Lets the program start its interface on a machine without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// one it is named after. The tests share only the shipped data, which they read; whatever they
// write goes into temporary folders of their own.
class TestStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dataBesideTheProgram_data();
    void dataBesideTheProgram();
    void buildTreeHasItsData();
    void seedsANewFolder();
    void leavesAnExistingFolderAlone();
    void folderThatCannotBeMadeIsTold();
    void optionsAreLoneArguments_data();
    void optionsAreLoneArguments();
    void usageAndManPageListEveryOption();
    void installedManPageIsTheRenderedOne();
    void helpAndVersion();
    void checkStartSeedsAFreshHome();
    void checkStartWithoutDataSaysWhere();
};

// Layouts below a root folder: where the program is, what data there is,
// and what the lookup must answer.
void TestStartup::dataBesideTheProgram_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("problem"); // a part of the message; empty: found
    // One file in each of the two folders the lookup requires. The rows place these under
    // different roots, always with share beside bin, as usr/bin and usr/share/quillet-creator.
    const QStringList complete{"samples/Sleep.qvr", "help/index.html"};
    QStringList installed;
    for (const QString& file : complete) {
        installed.append("usr/share/quillet-creator/" + file);
    }
    QTest::newRow("installed in /usr") << "usr/bin" << installed << "usr/share/quillet-creator"
                                       << "";
    QStringList unpacked;
    for (const QString& file : complete) {
        unpacked.append("unpacked here/usr/share/quillet-creator/" + file);
    }
    QTest::newRow("unpacked with dpkg -x, spaces in the path")
        << "unpacked here/usr/bin" << unpacked << "unpacked here/usr/share/quillet-creator"
        << "";
    QStringList build;
    for (const QString& file : complete) {
        build.append("build/share/quillet-creator/" + file);
    }
    QTest::newRow("a build tree") << "build/bin" << build << "build/share/quillet-creator"
                                  << "";
    // The unrelated file makes usr/share exist, so only the last folder of the path is missing.
    // The lookup still has to report the folder it expected.
    QTest::newRow("no data folder") << "usr/bin" << QStringList{"usr/share/other/file"}
                                    << "usr/share/quillet-creator"
                                    << ", which does not exist";
    // This row and the next leave out one required folder each, so that both checks are exercised
    // and the message must name the right one.
    QTest::newRow("data without the help pages")
        << "usr/bin" << QStringList{"usr/share/quillet-creator/samples/Sleep.qvr"}
        << "usr/share/quillet-creator"
        << ", which has no folder \"help\"";
    QTest::newRow("data without the samples")
        << "usr/bin" << QStringList{"usr/share/quillet-creator/help/index.html"}
        << "usr/share/quillet-creator"
        << ", which has no folder \"samples\"";
    // Here the path exists but is a plain file. The expected message is the one for a missing
    // folder, so the lookup must test for a folder and not just for existence.
    QTest::newRow("a file where the data folder should be")
        << "usr/bin" << QStringList{"usr/share/quillet-creator"} << "usr/share/quillet-creator"
        << ", which does not exist";
}

void TestStartup::dataBesideTheProgram() {
    QFETCH(QString, program);
    QFETCH(QStringList, files);
    QFETCH(QString, expected);
    QFETCH(QString, problem);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // The rows list data files only, so the program's folder has to be made separately. The lookup
    // is given that folder, not the path of a program.
    QDir().mkpath(root.filePath(program));
    for (const QString& file : files) {
        makeFile(root.filePath(file));
    }
    const ShippedData data = FindShippedData(root.filePath(program));
    // Compared before the outcome is looked at: the directory must be filled in even when the data
    // is not found.
    QCOMPARE(data.directory, root.filePath(expected));
    if (problem.isEmpty()) {
        QVERIFY2(data.found(), qPrintable(data.problem));
        return;
    }
    QVERIFY(!data.found());
    // The message names the folder it looked in and what is wrong with it.
    QVERIFY2(data.problem.startsWith(QStringLiteral("Quillet Creator cannot find its data")),
             qPrintable(data.problem));
    // Path and reason are matched as one string, so the reason has to follow directly after the
    // folder it is about.
    QVERIFY2(data.problem.contains(QStringLiteral("It looked in ") + root.filePath(expected) + problem),
             qPrintable(data.problem));
    QVERIFY(data.problem.endsWith(QStringLiteral("install it again.")));
}

// The build's own programs find the data the build copied beside them.
void TestStartup::buildTreeHasItsData() {
    // Takes the folder part of the program's path, which is what the lookup expects.
    const QString program = QFileInfo(QStringLiteral(QUILLET_PROGRAM)).absolutePath();
    const ShippedData data = FindShippedData(program);
    QVERIFY2(data.found(), qPrintable(data.problem));
    QCOMPARE(data.directory, dataDir);
    QVERIFY(QFileInfo::exists(data.directory + QStringLiteral("/samples/HTML Template.qvm")));
}

void TestStartup::seedsANewFolder() {
    QTemporaryDir home;
    // Neither Documents nor the folder inside it exists yet, so both levels must be created.
    const QString folder = home.filePath(QStringLiteral("Documents/Quillet Creator"));
    // An empty answer means success; otherwise it is the message for the user.
    QCOMPARE(PrepareApplicationFolder(folder, dataDir), QString());
    // Every sample test and the template, byte for byte, and nothing else.
    const QStringList shipped =
        QDir(dataDir + QStringLiteral("/samples"))
            .entryList({QStringLiteral("*.qvr"), QStringLiteral("*.qvm")}, QDir::Files, QDir::Name);
    // These two checks keep the comparison below from passing on nothing: without the samples
    // folder, both lists could be empty and equal.
    QVERIFY(shipped.contains(QStringLiteral("HTML Template.qvm")));
    QVERIFY(shipped.size() >= 2);
    QCOMPARE(listed(folder), shipped);
    for (const QString& name : shipped) {
        QCOMPARE(readAll(folder + u'/' + name), readAll(dataDir + QStringLiteral("/samples/") + name));
        // Copies of read-only installed files are the user's to change.
        QVERIFY(QFileInfo(folder + u'/' + name).isWritable());
    }
}

void TestStartup::leavesAnExistingFolderAlone() {
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("Quillet Creator"));
    // The folder holds a single file, named like a shipped one but with other contents. That shows
    // two things at once: the file is not overwritten, and the missing samples are not added.
    makeFile(folder + QStringLiteral("/HTML Template.qvm"), "my own template");
    QCOMPARE(PrepareApplicationFolder(folder, dataDir), QString());
    QCOMPARE(listed(folder), QStringList{QStringLiteral("HTML Template.qvm")});
    QCOMPARE(readAll(folder + QStringLiteral("/HTML Template.qvm")), QByteArray("my own template"));
}

void TestStartup::folderThatCannotBeMadeIsTold() {
    QTemporaryDir home;
    // A plain file in place of the parent makes creation fail for every user, root included, which
    // taking away permissions would not.
    makeFile(home.filePath(QStringLiteral("Documents")), "a file, not a folder");
    const QString folder = home.filePath(QStringLiteral("Documents/Quillet Creator"));
    const QString problem = PrepareApplicationFolder(folder, dataDir);
    QVERIFY2(problem.startsWith(QStringLiteral("The folder ") + folder +
                                QStringLiteral(" could not be created: ")),
             qPrintable(problem));
    // The literal is the message with both the folder and the reason left out. Being longer than
    // that plus the folder's length means some reason is given after the colon.
    QVERIFY(problem.size() > QStringLiteral("The folder  could not be created: .").size() + folder.size());
}

void TestStartup::optionsAreLoneArguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action"); // -1: the command line names a test
    QTest::newRow("--help") << QStringList{"--help"} << int(ProgramAction::Help);
    QTest::newRow("-h") << QStringList{"-h"} << int(ProgramAction::Help);
    QTest::newRow("--version") << QStringList{"--version"} << int(ProgramAction::Version);
    QTest::newRow("--check-start") << QStringList{"--check-start"} << int(ProgramAction::CheckStart);
    QTest::newRow("nothing") << QStringList{} << -1;
    QTest::newRow("a test") << QStringList{"Sleep.qvr"} << -1;
    // This row and the next put an option last and first among several arguments: in both places
    // it must not count as one, because only a lone argument is an option.
    QTest::newRow("a path with spaces ending in --help") << QStringList{"My", "--help"} << -1;
    QTest::newRow("--version and more") << QStringList{"--version", "x"} << -1;
    QTest::newRow("an unknown option names a test") << QStringList{"--verbose"} << -1;
}

void TestStartup::optionsAreLoneArguments() {
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    const std::optional<ProgramAction> found = ProgramActionFor(arguments);
    // Turned into an int so that "no action" can be compared as -1, and the optional is read only
    // when it holds a value.
    QCOMPARE(found ? int(*found) : -1, action);
}

// Every option of the parser's table is in --help and in the manual page.
void TestStartup::usageAndManPageListEveryOption() {
    const QString usage = ProgramUsage();
    const QString page = RenderManPage(ProgramManPage());
    QVERIFY(usage.startsWith(QStringLiteral("usage: quillet-creator [TEST.qvr | RESULTS.exl]\n")));
    // With an empty table the loop below would check nothing and pass.
    QVERIFY(!ProgramOptions().isEmpty());
    for (const ProgramOption& option : ProgramOptions()) {
        const QString names = option.names.join(QStringLiteral(", "));
        // The line break and spaces around the names tie the match to the option's own line, so a
        // mention elsewhere in the text does not count.
        QVERIFY2(usage.contains(QStringLiteral("\n  ") + names + QStringLiteral("   ")), qPrintable(names));
        // Only the first line of the description is looked for; any further lines are not checked.
        const QString firstLine = option.text.section(u'\n', 0, 0);
        QVERIFY2(usage.contains(firstLine), qPrintable(firstLine));
        // The expected text goes through RoffEscape as well, because the page holds the escaped
        // form, with a hyphen written as "\-" as in the NAME line below.
        QVERIFY2(
            page.contains(QStringLiteral(".TP\n.B ") + RoffEscape(names) + u'\n' + RoffEscape(firstLine)),
            qPrintable(firstLine));
    }
    QVERIFY(page.contains(QStringLiteral(".SH NAME\nquillet\\-creator \\- ")));
    QVERIFY(page.contains(QStringLiteral("Quillet Creator ") + QLatin1String(VersionText)));
}

// The page the build writes (and the package installs) is the table's.
void TestStartup::installedManPageIsTheRenderedOne() {
    const QByteArray built = readAll(QStringLiteral(QUILLET_MAN_DIR "/quillet-creator.1"));
    // Checked first, so that an unreadable page is reported as such and not as a difference in
    // text.
    QVERIFY(!built.isEmpty());
    QCOMPARE(QString::fromUtf8(built), RenderManPage(ProgramManPage()));
    // The size of a missing file is 0, so this also checks that the file exists. Its contents are
    // not compared.
    QVERIFY(QFileInfo(QStringLiteral(QUILLET_MAN_DIR "/quillet-creator.1.gz")).size() > 0);
}

void TestStartup::helpAndVersion() {
    const ProcessRun help = RunProcess(QStringLiteral(QUILLET_PROGRAM), {QStringLiteral("--help")});
    QCOMPARE(help.status, 0);
    // The whole output must equal the usage text, so a stray line on standard output would fail
    // the test.
    QCOMPARE(QString::fromUtf8(help.out), ProgramUsage());
    const ProcessRun version = RunProcess(QStringLiteral(QUILLET_PROGRAM), {QStringLiteral("--version")});
    QCOMPARE(version.status, 0);
    QCOMPARE(version.out, QByteArray("Quillet Creator ") + VersionText + '\n');
    QCOMPARE(version.err, QByteArray());
}

void TestStartup::checkStartSeedsAFreshHome() {
    QTemporaryDir home;
    const ProcessRun run = RunProcess(QStringLiteral(QUILLET_PROGRAM), {QStringLiteral("--check-start")},
                                      home.path(), freshHome(home.path()), 60000);
    // Shows the program's standard error when the status is wrong, which is usually where the
    // reason is.
    QVERIFY2(run.status == 0, run.err.constData());
    const QString folder = home.filePath(QStringLiteral("Documents/Quillet Creator"));
    // Lists *.qvr only: the template is a .qvm and is not part of the number the program prints.
    // It is checked on its own at the end.
    const QStringList tests = QDir(dataDir + QStringLiteral("/samples"))
                                  .entryList({QStringLiteral("*.qvr")}, QDir::Files, QDir::Name);
    QCOMPARE(QString::fromUtf8(run.out),
             QStringLiteral("quillet-creator: the main menu lists %1 tests\n").arg(tests.size()));
    // The files are looked for under the temporary home, which shows that the program followed the
    // environment it was given.
    for (const QString& name : tests) {
        QVERIFY2(QFileInfo::exists(folder + u'/' + name), qPrintable(name));
    }
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/HTML Template.qvm")));
}

// The program alone, without the data beside it: it says where it looked,
// makes no empty application folder and ends with status 1.
void TestStartup::checkStartWithoutDataSaysWhere() {
    QTemporaryDir root;
    // QFile::copy does not create folders, so bin must exist before the program is copied there.
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("bin"))));
    const QString program = root.filePath(QStringLiteral("bin/quillet-creator"));
    // Only the program is copied. The lookup then leads to share/quillet-creator under this root,
    // which is never made.
    QVERIFY(QFile::copy(QStringLiteral(QUILLET_PROGRAM), program));
    QDir().mkpath(root.filePath(QStringLiteral("home")));
    const ProcessRun run = RunProcess(program, {QStringLiteral("--check-start")}, root.path(),
                                      freshHome(root.filePath(QStringLiteral("home"))), 60000);
    QCOMPARE(run.status, 1);
    // No menu line may appear: the start has to stop before it gets that far.
    QCOMPARE(run.out, QByteArray());
    const QString err = QString::fromUtf8(run.err);
    // Searches for the sentence instead of comparing everything, so other lines on standard error
    // do not matter.
    QVERIFY2(err.contains(QStringLiteral("It looked in ") +
                          root.filePath(QStringLiteral("share/quillet-creator")) +
                          QStringLiteral(", which does not exist")),
             qPrintable(err));
    // This holds only if the data is looked up before the application folder is made. A folder
    // left behind would count as an existing one, which is not seeded later.
    QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("home/Documents/Quillet Creator"))));
}

// Runs with a QCoreApplication and no interface, so the tests themselves need no display. The
// include after it is required because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
