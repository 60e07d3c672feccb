// The platform that tests drive windows with. It records everything that was
// shown or asked for, and answers from the test's script. Nothing blocks:
// a modal dialog is shown, handed to the next scripted step, and its result
// read back.
#pragma once

#include "platform/platform.h"
#include "support/workbookrecorder.h"

#include <QFont>
#include <QList>
#include <QMap>

#include <functional>

namespace quillet {

class ScriptedPlatform : public Platform {
public:
    ScriptedPlatform();

    // Message boxes: every request in order. Answers come from the queue; when
    // it is empty, the box's first button (OK or Yes) answers.
    QList<MessageRequest> messages;
    QList<MessageAnswer> messageAnswers;

    // Choosers: requests in order, answers from the queues (empty queue: cancelled).
    QList<FileChooserRequest> openRequests;
    QList<std::optional<QString>> openAnswers;
    QList<FileChooserRequest> saveRequests;
    QList<std::optional<QString>> saveAnswers;
    QList<QString> folderRequests; // the starting folders
    QList<std::optional<QString>> folderAnswers;
    QList<std::optional<QFont>> fontAnswers;

    // Modal dialogs: the object names of the dialogs run, in order. Each dialog
    // is shown, then handed to the next step of the script, which may fill its
    // controls and click its buttons; its result is then read back. With no
    // step left, the dialog is rejected.
    QStringList modalDialogs;
    QList<std::function<void(QDialog&)>> modalSteps;

    MemorySettingsStore store;
    // The real workbook engine, recorded; tests may inject failures.
    WorkbookRecorder workbookRecorder;
    // The time every reading gives; with stepSeconds set, each reading moves
    // it on by that much (a clock that ticks while the code runs).
    struct ScriptedClock : Clock {
        QDateTime now() const override {
            const QDateTime reading = at;
            at = at.addSecs(stepSeconds);
            return reading;
        }
        mutable QDateTime at;
        int stepSeconds = 0;
    };
    ScriptedClock fixedClock;

    struct Launch {
        QString program;
        QStringList arguments;
    };
    QList<Launch> launches;
    // What launchOpener was given to call when the opener ends; a test calls
    // it to play the opener's answer.
    QList<std::function<void(int exitCode)>> openerEnds;
    bool launchSucceeds = true;
    QStringList openedDocuments;
    bool openSucceeds = true;

    // Values below the class registry, by key path (value name empty).
    QMap<QString, QString> classesRoot;

    QStringList printedTexts;
    bool printerAvailable = true;
    QStringList wordProcessorTexts;
    bool wordProcessorSucceeds = true;
    QStringList helpTopics;
    int endRequests = 0;

    MessageAnswer message(const MessageRequest& request, QWidget* parent = nullptr) override;
    using Platform::message;
    std::optional<QString> chooseFileToOpen(const FileChooserRequest& request, QWidget* parent) override;
    std::optional<QString> chooseFileToSave(const FileChooserRequest& request, QWidget* parent) override;
    std::optional<QString> chooseFolder(const QString& title, const QString& folder,
                                        QWidget* parent) override;
    bool chooseFont(QFont& font, QWidget* parent) override;
    int runModal(QDialog& dialog) override;
    SettingsStore& settings() override { return store; }
    WorkbookEngine& workbooks() override { return workbookRecorder; }
    const Clock& clock() override { return fixedClock; }
    bool launch(const QString& program, const QStringList& arguments) override;
    bool launchOpener(const QString& program, const QStringList& arguments,
                      std::function<void(int exitCode)> finished) override;
    bool openDocument(const QString& path) override;
    QString readClassesRootValue(const QString& keyPath, const QString& valueName) override;
    bool printText(const QString& text, const QFont& font, QString* error) override;
    bool pasteIntoWordProcessor(const QString& text) override;
    void showHelp(const QString& topic, QWidget* parent) override;
    void endApplication() override { ++endRequests; }
    bool ending() const override { return endRequests > 0; }

    // The texts of all messages shown, in order.
    QStringList messageTexts() const;
};

} // namespace quillet
