#include "ui/qtplatform.h"

#include "ui/widgettext.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QKeySequence>
#include <QMainWindow>
#include <QMessageBox>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QUrl>

namespace quillet {

QtPlatform::QtPlatform(QString dataDirectory) : dataDirectory(std::move(dataDirectory)) {}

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
    switch (box.exec()) {
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    case QMessageBox::Ok:
        return MessageAnswer::Ok;
    default:
        return MessageAnswer::Cancel;
    }
}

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

namespace {

std::optional<QString> runFileDialog(const FileChooserRequest& request, QWidget* parent, bool save) {
    QFileDialog dialog(parent, request.title, request.folder);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList filters = QtFileFilters(request.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        const int index = std::clamp(request.filterIndex, 1, static_cast<int>(filters.size())) - 1;
        dialog.selectNameFilter(filters[index]);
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
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

} // namespace

std::optional<QString> QtPlatform::chooseFileToOpen(const FileChooserRequest& request, QWidget* parent) {
    return runFileDialog(request, parent, false);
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
    return QProcess::startDetached(program, arguments);
}

bool QtPlatform::openDocument(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

namespace {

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

bool QtPlatform::pasteIntoWordProcessor(const QString& text) {
    const QString program = wordProcessor();
    if (program.isEmpty()) {
        return false;
    }
    // The word processor opens the text as a new, untitled document based on
    // a temporary file (-n), which it no longer needs once it has read it.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    const QString path =
        QDir(folder).filePath(QStringLiteral("quillet-text-%1.txt").arg(QCoreApplication::applicationPid()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    file.write(text.toUtf8());
    file.close();
    return QProcess::startDetached(program, {QStringLiteral("--writer"), QStringLiteral("-n"), path});
}

void QtPlatform::showHelp(const QString& topic, QWidget* parent) {
    if (helpViewer) {
        helpViewer(topic, parent);
        return;
    }
    const QString folder = QDir(dataDirectory).filePath(QStringLiteral("help"));
    if (!helpWindow) {
        // One help window for the whole application, kept across F1 presses.
        auto* window = new QMainWindow;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setObjectName(QStringLiteral("helpWindow"));
        auto* browser = new QTextBrowser(window);
        browser->setObjectName(QStringLiteral("helpBrowser"));
        browser->setSearchPaths({folder});
        browser->setOpenExternalLinks(true);
        window->setCentralWidget(browser);
        QToolBar* bar = window->addToolBar(QStringLiteral("Navigation"));
        bar->setMovable(false);
        QAction* back = bar->addAction(QStringLiteral("Back"), browser, &QTextBrowser::backward);
        QAction* forward = bar->addAction(QStringLiteral("Forward"), browser, &QTextBrowser::forward);
        bar->addAction(QStringLiteral("Contents"), browser,
                       [browser] { browser->setSource(QUrl(QStringLiteral("index.html"))); });
        QAction* close = bar->addAction(QStringLiteral("Close"), window, &QWidget::close);
        close->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence::Close});
        back->setEnabled(false);
        forward->setEnabled(false);
        QObject::connect(browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
        QObject::connect(browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
        QObject::connect(browser, &QTextBrowser::sourceChanged, window, [window, browser] {
            const QString title = browser->documentTitle();
            window->setWindowTitle(title.isEmpty() ? ApplicationTitle + QStringLiteral(" Help") : title);
        });
        window->setWindowTitle(ApplicationTitle + QStringLiteral(" Help"));
        window->resize(760, 600);
        helpWindow = window;
    }
    auto* browser = helpWindow->findChild<QTextBrowser*>(QStringLiteral("helpBrowser"));
    const QString page = topic + QStringLiteral(".html");
    if (QFileInfo::exists(QDir(folder).filePath(page))) {
        browser->setSource(QUrl(page));
    } else {
        browser->setHtml(QStringLiteral("<h2>No help page</h2><p>There is no help page on &ldquo;%1&rdquo;. "
                                        "The <a href=\"index.html\">contents</a> list every topic.</p>")
                             .arg(topic.toHtmlEscaped()));
    }
    if (parent && !helpWindow->isVisible()) {
        const QRect area = parent->window()->frameGeometry();
        helpWindow->move(area.center() - QPoint(helpWindow->width() / 2, helpWindow->height() / 2));
    }
    helpWindow->show();
    helpWindow->raise();
    helpWindow->activateWindow();
}

void QtPlatform::endApplication() {
    isEnding = true;
    QCoreApplication::exit(0);
}

} // namespace quillet
