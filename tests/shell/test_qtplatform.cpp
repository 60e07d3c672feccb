// The pieces of the real platform that can be tried without a desktop: the
// private file handed to the word processor and the set-up of file choosers.
#include "ui/qtplatform.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

using namespace quillet;

class TestQtPlatform : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void textForTheWordProcessorIsPrivateAndGoes();
    void programsFilterListsWhatMayBeRun();
    void filtersInQtsForm_data();
    void filtersInQtsForm();
    void safeDefaultAnswersNoToEnter_data();
    void safeDefaultAnswersNoToEnter();
};

// Enter alone in a question whose Yes loses something gives the safe answer.
void TestQtPlatform::safeDefaultAnswersNoToEnter_data() {
    QTest::addColumn<MessageButtons>("buttons");
    QTest::addColumn<bool>("safeDefault");
    QTest::addColumn<MessageAnswer>("answer");
    // What counts as the safe answer depends on the buttons: a box with a No gives No even when
    // Cancel is there too, and OkCancel, which has no No, gives Cancel.
    QTest::newRow("yes/no, safe") << MessageButtons::YesNo << true << MessageAnswer::No;
    QTest::newRow("yes/no/cancel, safe") << MessageButtons::YesNoCancel << true << MessageAnswer::No;
    QTest::newRow("ok/cancel, safe") << MessageButtons::OkCancel << true << MessageAnswer::Cancel;
    // The control row: with safeDefault off the same key gives Yes, so a platform that always
    // answered No would fail here.
    QTest::newRow("yes/no, ordinary") << MessageButtons::YesNo << false << MessageAnswer::Yes;
}

void TestQtPlatform::safeDefaultAnswersNoToEnter() {
    QFETCH(MessageButtons, buttons);
    QFETCH(bool, safeDefault);
    QFETCH(MessageAnswer, answer);
    QtPlatform platform{QString()};
    bool pressed = false;
    // Queued before message() is called, because that call blocks until the box is answered. The
    // zero timer fires in the box's own event loop, when the box is already the active modal
    // widget.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            pressed = true;
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    QTimer guard; // a box that never showed ends the wait instead of the test run
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->close();
        }
    });
    guard.start(5000);
    const MessageAnswer given = platform.message(
        MessageRequest{QStringLiteral("Leave anyway?"), {}, buttons, MessageIcon::Question, safeDefault});
    // Checked before the answer: when the guard closes the box, message() still returns something,
    // and that could match the expected value without any key having been pressed.
    QVERIFY(pressed);
    QCOMPARE(given, answer);
}

// The text goes into a new file of its own: unique, readable by its owner
// only, never through a name planted beforehand, and removed afterwards.
void TestQtPlatform::textForTheWordProcessorIsPrivateAndGoes() {
    QString error;
    // Both files are held open together so that their names have to differ. The accented letter
    // and the CR LF pair are there for the byte comparison further down.
    std::unique_ptr<QTemporaryFile> first = WritePrivateTextFile(QStringLiteral("caf\u00e9\r\nline"), &error);
    std::unique_ptr<QTemporaryFile> second = WritePrivateTextFile(QStringLiteral("other"), &error);
    QVERIFY2(first && second, qPrintable(error));
    const QString path = first->fileName();
    QVERIFY(path != second->fileName());
    QCOMPARE(QFileInfo(path).absolutePath(), QDir(QDir::tempPath()).absolutePath());
    QVERIFY(!path.contains(QString::number(QCoreApplication::applicationPid())));
    struct stat info {};
    // lstat does not follow links, so a symbolic link at this path would show up as one and fail
    // the regular file check.
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &info), 0);
    QVERIFY(S_ISREG(info.st_mode)); // a file of its own, not a link
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Eleven bytes: the accented letter becomes the two UTF-8 bytes c3 a9, and CR LF arrives
    // unchanged, neither doubled nor shortened.
    QCOMPARE(file.readAll(), QByteArray("caf\xc3\xa9\r\nline"));
    // Destroying the QTemporaryFile removes the file from disk. The name was copied into path
    // beforehand because first is null from here on.
    first.reset();
    QVERIFY(!QFileInfo::exists(path));
}

void TestQtPlatform::programsFilterListsWhatMayBeRun() {
    FileChooserRequest request;
    request.filter = QStringLiteral("Programs|*|All Files (*)|*");
    request.executablesOnly = true;
    QFileDialog dialog;
    ConfigureFileDialog(dialog, request, false);
    QCOMPARE(dialog.nameFilters(),
             QStringList({QStringLiteral("Programs (*)"), QStringLiteral("All Files (*)")}));
    QVERIFY(dialog.filter().testFlag(QDir::Executable));
    // Folders have to stay listed next to the executables, or the user could not move to another
    // folder to find a program.
    QVERIFY(dialog.filter().testFlag(QDir::AllDirs) || dialog.filter().testFlag(QDir::Dirs));
    dialog.selectNameFilter(QStringLiteral("All Files (*)"));
    // Qt emits filterSelected when the user picks a filter, not when code calls selectNameFilter,
    // so the signal is sent by hand.
    Q_EMIT dialog.filterSelected(QStringLiteral("All Files (*)"));
    QVERIFY(!dialog.filter().testFlag(QDir::Executable));
    // The dialog's own selection is still All Files at this point, so the check below passes only
    // if the handler goes by the text the signal carries.
    Q_EMIT dialog.filterSelected(QStringLiteral("Programs (*)"));
    QVERIFY(dialog.filter().testFlag(QDir::Executable));

    // Other choosers list every file their patterns allow.
    QFileDialog plain;
    request.executablesOnly = false;
    request.filter = QStringLiteral("Text Files (*.txt)|*.txt|All Files (*)|*");
    ConfigureFileDialog(plain, request, true);
    QVERIFY(!plain.filter().testFlag(QDir::Executable));
}

void TestQtPlatform::filtersInQtsForm_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    // The filter text alternates descriptions and patterns, split by bars. A description that
    // already shows its patterns is kept as it is; a bare one gets them added in brackets, with
    // semicolons turned into spaces.
    QTest::newRow("described") << QStringLiteral("Test Files (*.qvr)|*.qvr|All Files (*)|*")
                               << QStringList{QStringLiteral("Test Files (*.qvr)"),
                                              QStringLiteral("All Files (*)")};
    QTest::newRow("bare description")
        << QStringLiteral("Programs|*") << QStringList{QStringLiteral("Programs (*)")};
    QTest::newRow("several patterns")
        << QStringLiteral("Pages|*.htm;*.html") << QStringList{QStringLiteral("Pages (*.htm *.html)")};
}

void TestQtPlatform::filtersInQtsForm() {
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(QtFileFilters(filter), expected);
}

// The dialogs and message boxes are widgets, so this needs the main function that creates a full
// QApplication.
QTEST_MAIN(TestQtPlatform)
#include "test_qtplatform.moc"
