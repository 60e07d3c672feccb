// The platform of the running application: Qt's dialogs, the desktop's
// openers, the user's settings store and the system clock.
#pragma once

#include "platform/platform.h"
#include "ui/help.h"
#include "workbook/workbookooxml.h"

#include <QList>
#include <QWidget>

#include <memory>

class QFileDialog;
class QTemporaryFile;

namespace quillet {

class QtPlatform : public Platform {
public:
    // dataDirectory: the shipped data (help pages among them).
    explicit QtPlatform(QString dataDirectory);
    ~QtPlatform() override;

    MessageAnswer message(const MessageRequest& request, QWidget* parent = nullptr) override;
    using Platform::message;
    std::optional<QString> chooseFileToOpen(const FileChooserRequest& request, QWidget* parent) override;
    QStringList chooseFilesToOpen(const FileChooserRequest& request, QWidget* parent) override;
    std::optional<QString> chooseFileToSave(const FileChooserRequest& request, QWidget* parent) override;
    std::optional<QString> chooseFolder(const QString& title, const QString& folder,
                                        QWidget* parent) override;
    bool chooseFont(QFont& font, QWidget* parent) override;
    int runModal(QDialog& dialog) override;
    SettingsStore& settings() override { return store; }
    WorkbookEngine& workbooks() override { return workbookEngine; }
    const Clock& clock() override { return systemClock; }
    bool launch(const QString& program, const QStringList& arguments) override;
    bool launchOpener(const QString& program, const QStringList& arguments,
                      std::function<void(int exitCode)> finished) override;
    bool openDocument(const QString& path) override;
    QString readClassesRootValue(const QString& keyPath, const QString& valueName) override;
    bool printText(const QString& text, const QFont& font, QString* error) override;
    bool pasteIntoWordProcessor(const QString& text) override;
    void showHelp(const QString& topic, QWidget* parent) override;
    void endApplication() override;
    bool ending() const override { return isEnding; }

private:
    QString dataDirectory;
    HelpViewer help;
    // The texts handed to the word processor, until it has read them.
    QList<std::shared_ptr<QTemporaryFile>> handedTexts;
    QtSettingsStore store;
    OoxmlWorkbookEngine workbookEngine;
    SystemClock systemClock;
    bool isEnding = false;
};

// Turns "Description|pattern|Description|pattern" into Qt's filter list.
QStringList QtFileFilters(const QString& filter);

// Sets a file dialog up as the request asks: filters, folder, name, suffix;
// with executablesOnly, the first filter lists only files that may be run.
void ConfigureFileDialog(QFileDialog& dialog, const FileChooserRequest& request, bool save);

// A new private temporary file holding text (UTF-8): a unique name in the
// temporary folder, readable by its owner only, created afresh (never
// through an existing name or link). Null, with *error, when it cannot be
// written. The file goes when the object goes.
std::unique_ptr<QTemporaryFile> WritePrivateTextFile(const QString& text, QString* error);

} // namespace quillet
