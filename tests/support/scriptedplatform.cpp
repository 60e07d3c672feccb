/*
 * Plays the user and the surrounding system for window tests. Each call that would show or start
 * something first notes its request in a public list, then takes the oldest entry of the matching
 * answer queue or reads a success flag. Tests therefore fill the queues before they trigger a
 * command and read the lists afterwards. Font choices and named registry values leave no record,
 * and printing is noted only when it succeeds.
 */
#include "support/scriptedplatform.h"

#include <QDialog>

namespace quillet {

ScriptedPlatform::ScriptedPlatform() {
    fixedClock.at = QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53));
}

MessageAnswer ScriptedPlatform::message(const MessageRequest& request, QWidget*) {
    messages.append(request);
    if (!messageAnswers.isEmpty()) {
        return messageAnswers.takeFirst();
    }
    // With nothing queued a YesNoCancel box answers Yes, so a test that wants a refusal must queue
    // No or Cancel first.
    switch (request.buttons) {
    case MessageButtons::YesNo:
    case MessageButtons::YesNoCancel:
        return MessageAnswer::Yes;
    default:
        return MessageAnswer::Ok;
    }
}

std::optional<QString> ScriptedPlatform::chooseFileToOpen(const FileChooserRequest& request, QWidget*) {
    openRequests.append(request);
    // A queued nullopt cancels just as an empty queue does, which lets a test cancel one chooser
    // and answer the next.
    return openAnswers.isEmpty() ? std::nullopt : openAnswers.takeFirst();
}

std::optional<QString> ScriptedPlatform::chooseFileToSave(const FileChooserRequest& request, QWidget*) {
    saveRequests.append(request);
    return saveAnswers.isEmpty() ? std::nullopt : saveAnswers.takeFirst();
}

std::optional<QString> ScriptedPlatform::chooseFolder(const QString&, const QString& folder, QWidget*) {
    folderRequests.append(folder);
    return folderAnswers.isEmpty() ? std::nullopt : folderAnswers.takeFirst();
}

bool ScriptedPlatform::chooseFont(QFont& font, QWidget*) {
    if (fontAnswers.isEmpty()) {
        return false;
    }
    const std::optional<QFont> answer = fontAnswers.takeFirst();
    if (!answer) {
        return false;
    }
    font = *answer;
    return true;
}

int ScriptedPlatform::runModal(QDialog& dialog) {
    modalDialogs.append(dialog.objectName());
    // A step that clicks no button leaves this result in place, so it counts as a cancelled
    // dialog.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    if (modalSteps.isEmpty()) {
        dialog.reject();
        return QDialog::Rejected;
    }
    // The step leaves the queue before it runs, so a dialog opened from inside it gets the
    // following step, not the same one again.
    const auto step = modalSteps.takeFirst();
    step(dialog);
    const int result = dialog.result();
    if (dialog.isVisible()) {
        dialog.hide();
    }
    return result;
}

bool ScriptedPlatform::launch(const QString& program, const QStringList& arguments) {
    launches.append(Launch{program, arguments});
    return launchSucceeds;
}

bool ScriptedPlatform::launchOpener(const QString& program, const QStringList& arguments,
                                    std::function<void(int exitCode)> finished) {
    launches.append(Launch{program, arguments});
    // The callback is kept only for an opener that started; after a refused launch there is no end
    // to report.
    if (launchSucceeds) {
        openerEnds.append(std::move(finished));
    }
    return launchSucceeds;
}

bool ScriptedPlatform::openDocument(const QString& path) {
    openedDocuments.append(path);
    return openSucceeds;
}

QString ScriptedPlatform::readClassesRootValue(const QString& keyPath, const QString& valueName) {
    if (!valueName.isEmpty()) {
        return {};
    }
    return classesRoot.value(keyPath);
}

bool ScriptedPlatform::printText(const QString& text, const QFont&, QString* error) {
    if (!printerAvailable) {
        if (error) {
            *error = QStringLiteral("There is no printer set up on this computer.");
        }
        return false;
    }
    printedTexts.append(text);
    return true;
}

bool ScriptedPlatform::pasteIntoWordProcessor(const QString& text) {
    wordProcessorTexts.append(text);
    return wordProcessorSucceeds;
}

void ScriptedPlatform::showHelp(const QString& topic, QWidget*) {
    helpTopics.append(topic);
}

QStringList ScriptedPlatform::messageTexts() const {
    QStringList texts;
    for (const MessageRequest& m : messages) {
        texts.append(m.text);
    }
    return texts;
}

} // namespace quillet
