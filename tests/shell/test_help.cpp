// The shipped help pages and the desktop integration files: every topic the
// windows open has its page, every link between pages leads somewhere, the
// help window shows the page of a topic, and the desktop entry opens tests.
#include "ui/help.h"
#include "ui/qtplatform.h"
#include "ui/windowlist.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>

using namespace quillet;

namespace {

const QString SourceData = QStringLiteral(QUILLET_SOURCE_DATA_DIR);

QString readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

QStringList topics() {
    QStringList all{HelpTopic::MainMenu, HelpTopic::Options, HelpTopic::Client, HelpTopic::About,
                    HelpTopic::Session,  HelpTopic::Editor,  HelpTopic::Export, HelpTopic::WebPages};
    for (int context = 4002; context <= 4009; ++context) {
        all.append(HelpTopic::EditorContext(context));
    }
    return all;
}

} // namespace

class TestHelp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { DestroyAllWindows(); }
    void everyTopicHasAPage();
    void linksBetweenPagesResolve();
    void helpWindowShowsTheTopicsPage();
    void escapeClosesTheHelpWindow();
    void unknownTopicSaysSo();
    void helpFromAModalDialogIsNotBlockedByIt();
    void desktopEntryOpensTestFiles();
};

void TestHelp::everyTopicHasAPage() {
    for (const QString& topic : topics()) {
        const QString page =
            readText(SourceData + QStringLiteral("/help/") + topic + QStringLiteral(".html"));
        QVERIFY2(page.contains(QStringLiteral("<title>")), qPrintable(topic));
    }
}

void TestHelp::linksBetweenPagesResolve() {
    const QDir help(SourceData + QStringLiteral("/help"));
    const QRegularExpression link(QStringLiteral("href=\"([^\"#:]+)\""));
    const QStringList pages = help.entryList({QStringLiteral("*.html")}, QDir::Files);
    QVERIFY(pages.contains(QStringLiteral("index.html")));
    for (const QString& page : pages) {
        const QString text = readText(help.filePath(page));
        for (const QRegularExpressionMatch& match : link.globalMatch(text)) {
            QVERIFY2(help.exists(match.captured(1)),
                     qPrintable(page + QStringLiteral(" -> ") + match.captured(1)));
        }
    }
}

void TestHelp::helpWindowShowsTheTopicsPage() {
    QtPlatform platform(SourceData);
    platform.showHelp(HelpTopic::EditorContext(4005), nullptr);
    auto* window = qobject_cast<QMainWindow*>(QApplication::topLevelWidgets().value(0));
    QVERIFY(window);
    auto* browser = window->findChild<QTextBrowser*>();
    QVERIFY(browser);
    QCOMPARE(browser->documentTitle(), QStringLiteral("Test editor: Questions"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Test editor: Questions"));
    // The pages share one style sheet: the heading takes its colour from it.
    QTextBlock heading = browser->document()->begin();
    while (heading.isValid() && heading.blockFormat().headingLevel() != 1) {
        heading = heading.next();
    }
    QVERIFY(heading.isValid());
    QCOMPARE(heading.charFormat().foreground().color(), QColor(0x1f, 0x4e, 0x9c));
    // A second F1 reuses the one help window.
    platform.showHelp(HelpTopic::MainMenu, nullptr);
    QCOMPARE(QApplication::topLevelWidgets().size(), 1);
    QCOMPARE(browser->documentTitle(), QStringLiteral("The main menu"));
}

void TestHelp::escapeClosesTheHelpWindow() {
    QtPlatform platform(SourceData);
    platform.showHelp(HelpTopic::MainMenu, nullptr);
    QPointer<QMainWindow> window = qobject_cast<QMainWindow*>(QApplication::topLevelWidgets().value(0));
    QVERIFY(window);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window->findChild<QTextBrowser*>(), Qt::Key_Escape);
    QVERIFY(!window || !window->isVisible());
    // F1 afterwards opens the help again.
    platform.showHelp(HelpTopic::MainMenu, nullptr);
    QVERIFY(!QApplication::topLevelWidgets().isEmpty());
}

void TestHelp::unknownTopicSaysSo() {
    QtPlatform platform(SourceData);
    platform.showHelp(QStringLiteral("no-such-topic"), nullptr);
    auto* browser = QApplication::topLevelWidgets().value(0)->findChild<QTextBrowser*>();
    QVERIFY(browser->toPlainText().contains(QStringLiteral("no-such-topic")));
}

// A modal dialog blocks every window outside it: the help window opened from
// it belongs to it while it runs, and stays open on its own afterwards.
void TestHelp::helpFromAModalDialogIsNotBlockedByIt() {
    QtPlatform platform(SourceData);
    QMainWindow main;
    main.show();
    platform.showHelp(HelpTopic::MainMenu, &main);
    QPointer<QMainWindow> help;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QStringLiteral("helpWindow")) {
            help = qobject_cast<QMainWindow*>(window);
        }
    }
    QVERIFY(help);
    QVERIFY(!help->parentWidget());

    auto* dialog = new QDialog(&main);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    QCOMPARE(QApplication::activeModalWidget(), dialog);
    platform.showHelp(HelpTopic::Options, dialog);
    QVERIFY(help);
    QCOMPARE(help->parentWidget(), dialog);
    QVERIFY(help->isWindow());
    QVERIFY(help->isVisible());
    QCOMPARE(help->findChild<QTextBrowser*>()->documentTitle(), QStringLiteral("Options"));

    // A second modal dialog over the first: the help goes with the top one,
    // and back to the first when the second closes.
    auto* inner = new QDialog(dialog);
    inner->setWindowModality(Qt::ApplicationModal);
    inner->show();
    platform.showHelp(HelpTopic::Client, inner);
    QCOMPARE(help->parentWidget(), inner);
    delete inner;
    QVERIFY(help);
    QCOMPARE(help->parentWidget(), dialog);
    QVERIFY(help->isVisible());

    dialog->hide();
    QVERIFY(help);
    QVERIFY(!help->parentWidget());
    QVERIFY(help->isVisible());
    delete dialog;
    QVERIFY(help); // the dialog did not take it along
}

void TestHelp::desktopEntryOpensTestFiles() {
    const QString entry = readText(SourceData + QStringLiteral("/quillet-creator.desktop"));
    const QString mime = readText(SourceData + QStringLiteral("/quillet-creator-mime.xml"));
    QVERIFY(entry.contains(QStringLiteral("\nExec=quillet-creator %f\n")));
    // Tests begin at once; results workbooks open their overview.
    QVERIFY(entry.contains(
        QStringLiteral("\nMimeType=application/x-quillet-test;application/x-quillet-results-workbook;\n")));
    QVERIFY(mime.contains(QStringLiteral("<mime-type type=\"application/x-quillet-test\">")));
    QVERIFY(mime.contains(QStringLiteral("<glob pattern=\"*.qvr\"/>")));
}

QTEST_MAIN(TestHelp)
#include "test_help.moc"
