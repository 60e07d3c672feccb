// Switching between the application's windows.
//
// A window never includes another area's window: the main menu, the session,
// the editor, the text windows and the dialogs they share are opened through
// this interface. app/ implements it (WindowNavigator); every window reaches
// it through AppState::navigator.
#pragma once

#include <QString>

class QWidget;

namespace quillet {

struct PdfReportContent;
struct SessionAnswers;

class Navigator {
public:
    virtual ~Navigator() = default;

    // The main menu: raised when it is loaded, otherwise loaded anew (its
    // start-up runs again).
    virtual void showMainMenu() = 0;
    // The session window on the test document as it was just loaded.
    virtual QWidget* showSession() = 0;
    // The test editor on the file the document names (TestFileName; empty for
    // a new test), read again from disk.
    virtual QWidget* showEditor() = 0;
    // A new text window showing text (CR LF line breaks).
    virtual QWidget* showText(const QString& caption, const QString& text) = 0;
    // A text window showing a session's report of the answers as they stand
    // (AppState::sessionResults), whose "Save as PDF…" writes pdf (with the
    // window's text as the report's lines). The report keeps the session's
    // results only once it is saved, printed or exported; until then closing
    // it asks.
    virtual QWidget* showReport(const QString& caption, const QString& text, const PdfReportContent& pdf) = 0;
    virtual void showAbout() = 0;
    // The options dialog, modally over parent.
    virtual void runOptions(QWidget* parent) = 0;
    // The client and administrator dialog, modally over parent: the names it
    // takes are asked for when the flags say so. Cancelling sets
    // AppState::ClientDialogCancelled.
    virtual void runClientDialog(QWidget* parent, bool askClient = true, bool askAdministrator = true) = 0;
    // The same dialog, modeless.
    virtual void showClientDialog(QWidget* parent) = 0;
    // Appends the session's results to a workbook, with the export dialogs.
    virtual void exportResults(const SessionAnswers& answers, QWidget* parent) = 0;
    // The "Save As HTML File" dialog, modally over parent, on the test
    // document as it stands in memory.
    virtual void saveAsWebPage(QWidget* parent) = 0;
    // The results overview, reading the workbook at path (none: the window
    // asks for one).
    virtual QWidget* showResults(const QString& workbookPath) = 0;
};

} // namespace quillet
