// Every contact with the world outside the program: message boxes, choosers,
// modal windows, the settings store, the clock, launching programs, office
// detection, printing, help and ending the application.
//
// The application runs on QtPlatform; tests run on ScriptedPlatform, which
// records what was shown and answers what the test scripted. This header
// includes no widget header, so window-free logic may take a Platform&.
#pragma once

#include "platform/clock.h"
#include "platform/settingsstore.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;
class QDialog;
class QFont;

namespace quillet {

class WorkbookEngine;

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageIcon { None, Information, Question, Exclamation, Critical };
enum class MessageAnswer { Ok, Cancel, Yes, No };

// The application's title, which a message box without a title shows.
inline const QString ApplicationTitle = QStringLiteral("Quillet Creator");

struct MessageRequest {
    QString text;
    QString title; // empty: the application's title
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
    // No (or Cancel) is the default button, for a question whose Yes loses
    // something: Enter alone then loses nothing.
    bool safeDefault = false;
};

struct FileChooserRequest {
    QString title;
    QString fileName;         // proposed file name
    QString filter;           // "Description|pattern|Description|pattern", as the windows give it
    int filterIndex = 1;      // 1-based
    QString defaultExtension; // without the dot
    QString folder;           // starting folder
    bool overwritePrompt = false;
    bool executablesOnly = false; // the first filter shows only files that may be run
};

class Platform {
public:
    virtual ~Platform() = default;

    virtual MessageAnswer message(const MessageRequest& request, QWidget* parent = nullptr) = 0;
    MessageAnswer message(const QString& text, MessageButtons buttons = MessageButtons::Ok,
                          MessageIcon icon = MessageIcon::None, const QString& title = {}) {
        return message(MessageRequest{text, title, buttons, icon});
    }

    // Choosers answer the chosen path, or nothing when cancelled.
    virtual std::optional<QString> chooseFileToOpen(const FileChooserRequest& request, QWidget* parent) = 0;
    // Several files to open at once; none when cancelled. By default the
    // single chooser's answer.
    virtual QStringList chooseFilesToOpen(const FileChooserRequest& request, QWidget* parent) {
        const std::optional<QString> chosen = chooseFileToOpen(request, parent);
        return chosen ? QStringList{*chosen} : QStringList{};
    }
    virtual std::optional<QString> chooseFileToSave(const FileChooserRequest& request, QWidget* parent) = 0;
    virtual std::optional<QString> chooseFolder(const QString& title, const QString& folder,
                                                QWidget* parent) = 0;
    // Replaces `font` with the chosen one; false when cancelled.
    virtual bool chooseFont(QFont& font, QWidget* parent) = 0;

    // Shows a dialog modally; answers its result (QDialog::Accepted or Rejected).
    virtual int runModal(QDialog& dialog) = 0;

    virtual SettingsStore& settings() = 0;
    // The spreadsheet application the export drives (platform/workbook.h).
    virtual WorkbookEngine& workbooks() = 0;
    virtual const Clock& clock() = 0;

    // Starts a program with its arguments, detached; no shell runs. False when
    // it could not be started.
    virtual bool launch(const QString& program, const QStringList& arguments) = 0;
    // Starts a program that hands a file on to the program for its type and
    // ends (the desktop's opener): `finished` runs later, on the interface
    // thread, with the exit code it ended with (not 0: nothing opened the
    // file). False, and `finished` never runs, when it could not be started.
    virtual bool launchOpener(const QString& program, const QStringList& arguments,
                              std::function<void(int exitCode)> finished) = 0;
    // Opens a file in the desktop's application for its type. False when none.
    virtual bool openDocument(const QString& path) = 0;

    // Office detection. There is no class registry here: "Excel.Sheet\CurVer"
    // answers the built-in workbook engine, "Word.Document\CurVer" a word
    // processor found on the PATH; anything else answers empty text.
    virtual QString readClassesRootValue(const QString& keyPath, const QString& valueName) = 0;

    // Prints text in font on the default printer. False (with *error) when
    // there is no printer or printing failed.
    virtual bool printText(const QString& text, const QFont& font, QString* error) = 0;
    // Starts the word processor with a new document holding text.
    virtual bool pasteIntoWordProcessor(const QString& text) = 0;

    // Opens the help window on a topic (a page name of data/help).
    virtual void showHelp(const QString& topic, QWidget* parent) = 0;

    // Ends the application at once: windows closing now ask no questions.
    virtual void endApplication() = 0;
    virtual bool ending() const = 0;
};

} // namespace quillet
