// quillet-tool's --help, --version and manual page, all read from one table
// of commands, and the man(7) writer they share with quillet-creator.
#include "commandtable.h"
#include "core/manpage.h"
#include "core/version.h"
#include "support/processes.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace quillet;
using namespace quillet::tool;

namespace {

// These tests hold the tool's help, its manual page and its version text to a single source, the
// table that ToolCommands returns. Text rendered in process by ToolUsage, CommandHelp and
// RenderManPage is compared with what the built tool prints and with the page file the build
// produced. RoffEscape is checked by itself first, because the later searches in the page use it
// to form the text they look for. Finally groff reads the finished pages, which finds markup
// mistakes that comparing strings cannot.
QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

ProcessRun runTool(const QStringList& args) {
    return RunProcess(QStringLiteral(QUILLET_TOOL), args);
}

} // namespace

class TestManPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roffEscape_data();
    void roffEscape();
    void everyCommandIsInHelpAndManPage();
    void commandHelpIsWhatTheToolPrints();
    void installedManPageIsTheRenderedOne();
    void manPagesRenderWithoutWarnings_data();
    void manPagesRenderWithoutWarnings();
    void version();
};

void TestManPage::roffEscape_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("plain") << "plain words"
                           << "plain words";
    // An unescaped hyphen in roff may come out as a typographic hyphen, and an option copied from
    // the page would then not work in a shell.
    QTest::newRow("options are minus signs") << "--help, -o OUT"
                                             << "\\-\\-help, \\-o OUT";
    QTest::newRow("backslash") << "C:\\tests"
                               << "C:\\etests";
    // A dot or an apostrophe at the start of a line makes roff read the line as a request. The
    // zero-width \& in front takes that position, so the text is printed as it is.
    QTest::newRow("a line starting with a dot") << ".qvr files"
                                                << "\\&.qvr files";
    QTest::newRow("a line starting with an apostrophe") << "'quoted'"
                                                        << "\\&'quoted'";
    QTest::newRow("dot at a later line's start") << "a\n.b\nc."
                                                 << "a\n\\&.b\nc.";
    QTest::newRow("dots inside a line stay") << "sleep.qvr, 1.0"
                                             << "sleep.qvr, 1.0";
}

void TestManPage::roffEscape() {
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    QCOMPARE(RoffEscape(text), escaped);
}

// Each command of the dispatch table is listed by --help and has its own
// section, with its whole usage, in the manual page.
void TestManPage::everyCommandIsInHelpAndManPage() {
    const ProcessRun help = runTool({QStringLiteral("--help")});
    QCOMPARE(help.status, 0);
    const QString usage = QString::fromUtf8(help.out);
    QCOMPARE(usage, ToolUsage());
    const QString page = RenderManPage(ToolManPage());
    // A lower bound on the table's size, since the loop below would pass without checking anything
    // if the table were empty.
    QVERIFY(ToolCommands().size() >= 7);
    for (const ToolCommand& command : ToolCommands()) {
        const QString name = QString::fromLatin1(command.name);
        // The name is padded on the right to eight columns: "report" gets two spaces of padding
        // and then the two fixed ones before its summary. The newlines at both ends make the match
        // cover a whole line.
        QVERIFY2(
            usage.contains(QStringLiteral("\n  %1  %2\n").arg(name, -8).arg(QLatin1String(command.summary))),
            command.name);
        QVERIFY2(page.contains(QStringLiteral("\n.SS ") + RoffEscape(name) + u'\n'), command.name);
        const QStringList lines = CommandHelp(command).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.first().startsWith(QStringLiteral("usage: quillet-tool ") + name), command.name);
        // Lines are looked for one by one and blank ones were dropped above, so the page may mark
        // up the gaps between them in its own way.
        for (const QString& line : lines) {
            QVERIFY2(page.contains(u'\n' + RoffEscape(line) + u'\n'), qPrintable(line));
        }
    }
    // Tools such as whatis and apropos take a page's entry from this section and expect the form
    // "name \- description".
    QVERIFY(page.contains(QStringLiteral(".SH NAME\nquillet\\-tool \\- ")));
}

// What the page shows for a command is the command's own --help, as printed.
void TestManPage::commandHelpIsWhatTheToolPrints() {
    for (const ToolCommand& command : ToolCommands()) {
        const ProcessRun run = runTool({QString::fromLatin1(command.name), QStringLiteral("--help")});
        QCOMPARE(run.status, 0);
        QCOMPARE(QString::fromUtf8(run.out), CommandHelp(command));
    }
}

void TestManPage::installedManPageIsTheRenderedOne() {
    const QString built = readText(QStringLiteral(QUILLET_MAN_DIR "/quillet-tool.1"));
    // readText gives an empty string for a file it cannot open, so a missing page is reported here
    // and not as a long mismatch below.
    QVERIFY(!built.isEmpty());
    QCOMPARE(built, RenderManPage(ToolManPage()));
}

void TestManPage::manPagesRenderWithoutWarnings_data() {
    QTest::addColumn<QString>("page");
    QTest::newRow("quillet-tool") << QStringLiteral(QUILLET_MAN_DIR "/quillet-tool.1");
    QTest::newRow("quillet-creator") << QStringLiteral(QUILLET_MAN_DIR "/quillet-creator.1");
}

// groff, as man runs it, with every warning on: what lintian checks too.
void TestManPage::manPagesRenderWithoutWarnings() {
    QFETCH(QString, page);
    const QString groff = QStandardPaths::findExecutable(QStringLiteral("groff"));
    if (groff.isEmpty()) {
        QSKIP("groff is not installed");
    }
    // With -z groff formats the page but prints nothing, and -ww turns on every warning.
    const ProcessRun run = RunProcess(groff, {QStringLiteral("-man"), QStringLiteral("-Tutf8"),
                                              QStringLiteral("-ww"), QStringLiteral("-z"), page});
    QCOMPARE(run.status, 0);
    // Warnings do not change groff's exit status, so the empty error output is what shows that
    // there were none.
    QCOMPARE(QString::fromUtf8(run.err), QString());
}

void TestManPage::version() {
    const ProcessRun run = runTool({QStringLiteral("--version")});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray("quillet-tool (Quillet Creator) ") + VersionText + '\n');
    QCOMPARE(run.err, QByteArray());
}

QTEST_GUILESS_MAIN(TestManPage)
#include "test_manpage.moc"
