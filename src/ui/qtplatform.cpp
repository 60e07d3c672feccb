/*
 * Carries out the application's platform requests with Qt: message boxes, choosers for files,
 * folders and fonts, starting other programs, printing and help. A request for a file goes through
 * ConfigureFileDialog, which gets its filters from QtFileFilters, into a modal dialog, and comes
 * back as a path, a list or nothing. Text for the word processor is first written to a temporary
 * file, which handedTexts keeps alive while the other program reads it. Starting a program answers
 * only whether the start worked; launchOpener also passes on the exit code.
 */
#include "ui/qtplatform.h"

#include "ui/widgettext.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QMessageBox>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

namespace quillet {

// The parameter hides the member of the same name, so help is built from the parameter. Data in
// /data/q gives help pages in /data/q/help.
QtPlatform::QtPlatform(QString dataDirectory)
    : dataDirectory(dataDirectory), help(QDir(dataDirectory).filePath(QStringLiteral("help"))) {}

QtPlatform::~QtPlatform() = default;

MessageAnswer QtPlatform::message(const MessageRequest& request, QWidget* parent) {
    QMessageBox box(parent);
    box.setWindowTitle(request.title.isEmpty() ? ApplicationTitle : request.title);
    box.setText(request.text);
    switch (request.icon) {
    case MessageIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case MessageIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MessageIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MessageIcon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case MessageIcon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    switch (request.buttons) {
    case MessageButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MessageButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MessageButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case MessageButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    // The cautious default is No, or Cancel where the box has no No; with Yes, No and Cancel it is
    // No. A box with OK alone has neither and keeps Qt's own default.
    if (request.safeDefault) {
        if (QAbstractButton* safe =
                box.button(QMessageBox::No) ? box.button(QMessageBox::No) : box.button(QMessageBox::Cancel)) {
            box.setDefaultButton(qobject_cast<QPushButton*>(safe));
        }
    }
    switch (box.exec()) {
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    case QMessageBox::Ok:
        return MessageAnswer::Ok;
    // Cancel and every result not listed above end here, so a caller that goes on only with Yes or
    // Ok takes them as a refusal.
    default:
        return MessageAnswer::Cancel;
    }
}

// Takes the parts in pairs: a last description without a pattern is dropped, and an empty text
// gives an empty list. "Text|*.txt;*.log" becomes "Text (*.txt *.log)". A description that already
// has a bracket is used as it stands, so its own bracket must name the patterns.
QStringList QtFileFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        const QString patterns = parts[i + 1].trimmed().replace(QLatin1Char(';'), QLatin1Char(' '));
        filters.append(description.contains(QLatin1Char('('))
                           ? description
                           : description + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return filters;
}

void ConfigureFileDialog(QFileDialog& dialog, const FileChooserRequest& request, bool save) {
    dialog.setWindowTitle(request.title);
    if (!request.folder.isEmpty()) {
        dialog.setDirectory(request.folder);
    }
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList filters = QtFileFilters(request.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // filterIndex counts from 1, the list from 0. With three filters, 0 and 1 both select the
        // first, and 7 is brought down to 3 and selects the last.
        const int index = std::clamp(request.filterIndex, 1, static_cast<int>(filters.size())) - 1;
        dialog.selectNameFilter(filters[index]);
    }
    if (request.executablesOnly && !filters.isEmpty()) {
        // Programs here rarely have an extension: the first filter lists what
        // may be run, the others list every file as their patterns say.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // Kept from before the first change, so that leaving the programs filter brings back
        // exactly what was listed.
        const QDir::Filters all = dialog.filter();
        const QString programs = filters.constFirst();
        auto apply = [&dialog, all, programs](const QString& selected) {
            dialog.setFilter(selected == programs ? (all | QDir::Executable) & ~QDir::Hidden : all);
        };
        // filterSelected reports only the user's later choices, so the filter selected above is
        // applied once by hand.
        apply(dialog.selectedNameFilter());
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, apply);
    }
    if (!request.defaultExtension.isEmpty()) {
        dialog.setDefaultSuffix(request.defaultExtension);
    }
    if (!request.fileName.isEmpty()) {
        dialog.selectFile(request.fileName);
    }
    if (save && !request.overwritePrompt) {
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    }
}

namespace {

std::optional<QString> runFileDialog(const FileChooserRequest& request, QWidget* parent, bool save) {
    QFileDialog dialog(parent);
    ConfigureFileDialog(dialog, request, save);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

} // namespace

std::optional<QString> QtPlatform::chooseFileToOpen(const FileChooserRequest& request, QWidget* parent) {
    return runFileDialog(request, parent, false);
}

QStringList QtPlatform::chooseFilesToOpen(const FileChooserRequest& request, QWidget* parent) {
    QFileDialog dialog(parent);
    ConfigureFileDialog(dialog, request, false);
    // Must follow ConfigureFileDialog, which has just set the mode for a single file.
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    return dialog.selectedFiles();
}

std::optional<QString> QtPlatform::chooseFileToSave(const FileChooserRequest& request, QWidget* parent) {
    return runFileDialog(request, parent, true);
}

std::optional<QString> QtPlatform::chooseFolder(const QString& title, const QString& folder,
                                                QWidget* parent) {
    const QString chosen = QFileDialog::getExistingDirectory(parent, title, folder);
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return chosen;
}

// font is both the dialog's starting choice and the result; cancelling leaves it unchanged.
bool QtPlatform::chooseFont(QFont& font, QWidget* parent) {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, parent);
    if (ok) {
        font = chosen;
    }
    return ok;
}

int QtPlatform::runModal(QDialog& dialog) {
    return dialog.exec();
}

bool QtPlatform::launch(const QString& program, const QStringList& arguments) {
    if (program.isEmpty()) {
        return false;
    }
    // A detached program runs on after the application ends. True means that it started, not that
    // it did its work.
    return QProcess::startDetached(program, arguments);
}

bool QtPlatform::launchOpener(const QString& program, const QStringList& arguments,
                              std::function<void(int exitCode)> finished) {
    if (program.isEmpty()) {
        return false;
    }
    // Owned by the application, so it outlives the window that started it.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments(arguments);
    // With the null device on all three streams the opener cannot wait for input or write into the
    // application's terminal.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, finished = std::move(finished)](int exitCode, QProcess::ExitStatus status) {
                         // The process is still emitting its signal here, so it is deleted later,
                         // from the event loop.
                         process->deleteLater();
                         // A crash is reported as -1, which callers testing for 0 take as a
                         // failure. finished is called without a test, so it must hold a function.
                         finished(status == QProcess::NormalExit ? exitCode : -1);
                     });
    process->start();
    if (!process->waitForStarted(5000)) {
        // The wait above blocks for at most five seconds. The signals are cut before the process
        // goes, so a caller who was told false gets no call to finished as well.
        QObject::disconnect(process, nullptr, nullptr, nullptr);
        process->deleteLater();
        return false;
    }
    return true;
}

bool QtPlatform::openDocument(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

namespace {

// The first name found on the search path wins. The search runs anew on each call, so a word
// processor installed meanwhile is noticed.
QString wordProcessor() {
    for (const char* name : {"lowriter", "libreoffice", "soffice"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty()) {
            return found;
        }
    }
    return {};
}

} // namespace

// Answers two registry keys as if they existed, in any letter case, and only for a key's default
// value, the one with an empty name. The workbook key has a fixed answer; the Word key has one
// only while wordProcessor finds a program. An empty string means there is no such value.
QString QtPlatform::readClassesRootValue(const QString& keyPath, const QString& valueName) {
    if (!valueName.isEmpty()) {
        return {};
    }
    if (keyPath.compare(QStringLiteral("Excel.Sheet\\CurVer"), Qt::CaseInsensitive) == 0) {
        return QStringLiteral("Quillet.Workbook");
    }
    if (keyPath.compare(QStringLiteral("Word.Document\\CurVer"), Qt::CaseInsensitive) == 0) {
        return wordProcessor().isEmpty() ? QString() : QStringLiteral("LibreOffice.Writer");
    }
    return {};
}

bool QtPlatform::printText(const QString& text, const QFont& font, QString* error) {
    // Tested before a QPrinter is made, so a missing printer is told apart from one that fails.
    // error may be null here and below.
    if (QPrinterInfo::defaultPrinter().isNull()) {
        if (error) {
            *error = QStringLiteral("There is no printer set up on this computer.");
        }
        return false;
    }
    QPrinter printer(QPrinterInfo::defaultPrinter());
    QTextDocument document;
    document.setDefaultFont(font);
    document.setPlainText(ToWidgetText(text));
    document.print(&printer);
    if (printer.printerState() == QPrinter::Error) {
        if (error) {
            *error = QStringLiteral("The printer reported an error.");
        }
        return false;
    }
    return true;
}

std::unique_ptr<QTemporaryFile> WritePrivateTextFile(const QString& text, QString* error) {
    // QTemporaryFile opens a new name exclusively (O_CREAT | O_EXCL) with
    // mode 0600: no other user reads it, and no planted link is followed.
    auto file = std::make_unique<QTemporaryFile>(
        QDir(QDir::tempPath()).filePath(QStringLiteral("quillet-text-XXXXXX.txt")));
    if (!file->open()) {
        if (error) {
            *error = file->errorString();
        }
        return nullptr;
    }
    const QByteArray bytes = text.toUtf8();
    // A short write counts as a failure. The flush pushes out buffered bytes, so a full disk shows
    // here and not after success was reported.
    if (file->write(bytes) != bytes.size() || !file->flush()) {
        if (error) {
            *error = file->errorString();
        }
        return nullptr;
    }
    // Closing leaves the file on disk under its name for another program to open; it is removed
    // with the object.
    file->close();
    return file;
}

bool QtPlatform::pasteIntoWordProcessor(const QString& text) {
    const QString program = wordProcessor();
    if (program.isEmpty()) {
        return false;
    }
    std::shared_ptr<QTemporaryFile> file = WritePrivateTextFile(text, nullptr);
    if (!file) {
        return false;
    }
    // The word processor opens the text as a new, untitled document based on
    // the file (-n); it has read it well within two minutes, after which the
    // file goes (and at the latest when the application ends).
    if (!QProcess::startDetached(program,
                                 {QStringLiteral("--writer"), QStringLiteral("-n"), file->fileName()})) {
        return false;
    }
    // Kept only once the program has started; on the failed start above the last owner goes and
    // takes the file along.
    handedTexts.append(file);
    // The timer holds no ownership: if the list has gone by then, lock gives null and nothing is
    // done. Otherwise the file is removed from disk, while its object stays in the list.
    std::weak_ptr<QTemporaryFile> handed = file;
    QTimer::singleShot(std::chrono::minutes(2), qApp, [handed] {
        if (const std::shared_ptr<QTemporaryFile> done = handed.lock()) {
            done->remove();
        }
    });
    return true;
}

void QtPlatform::showHelp(const QString& topic, QWidget* parent) {
    help.show(topic, parent);
}

void QtPlatform::endApplication() {
    // Set before the exit is asked for, so code that runs while the event loop winds down already
    // sees ending() as true.
    isEnding = true;
    QCoreApplication::exit(0);
}

} // namespace quillet
