// The platform of the running application: Qt's dialogs, the desktop's
// openers, the user's settings store and the system clock.
#pragma once

#include "platform/platform.h"
#include "workbook/workbookooxml.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace quillet {

class QtPlatform : public Platform {
public:
    // dataDirectory: the shipped data (help pages among them).
    explicit QtPlatform(QString dataDirectory);

    MessageAnswer message(const MessageRequest& request, QWidget* parent = nullptr) override;
    using Platform::message;
    std::optional<QString> chooseFileToOpen(const FileChooserRequest& request, QWidget* parent) override;
    std::optional<QString> chooseFileToSave(const FileChooserRequest& request, QWidget* parent) override;
    std::optional<QString> chooseFolder(const QString& title, const QString& folder,
                                        QWidget* parent) override;
    bool chooseFont(QFont& font, QWidget* parent) override;
    int runModal(QDialog& dialog) override;
    SettingsStore& settings() override { return store; }
    WorkbookEngine& workbooks() override { return workbookEngine; }
    const Clock& clock() override { return systemClock; }
    bool launch(const QString& program, const QStringList& arguments) override;
    bool openDocument(const QString& path) override;
    QString readClassesRootValue(const QString& keyPath, const QString& valueName) override;
    bool printText(const QString& text, const QFont& font, QString* error) override;
    bool pasteIntoWordProcessor(const QString& text) override;
    void showHelp(const QString& topic, QWidget* parent) override;
    void endApplication() override;
    bool ending() const override { return isEnding; }

    // The help window is the shell's; it registers itself here.
    std::function<void(const QString& topic, QWidget* parent)> helpViewer;

private:
    QString dataDirectory;
    QtSettingsStore store;
    OoxmlWorkbookEngine workbookEngine;
    SystemClock systemClock;
    bool isEnding = false;
    QPointer<QWidget> helpWindow;
};

// Turns "Description|pattern|Description|pattern" into Qt's filter list.
QStringList QtFileFilters(const QString& filter);

} // namespace quillet
