/*
 * Opens the windows and dialogs of every area on behalf of code that knows only the Navigator
 * interface. Constructing the object registers it in the application state, through which the
 * areas reach it, and destroying it withdraws it again. Windows that stay open are created on the
 * heap and delete themselves when closed, while modal dialogs live on the stack for the length of
 * one call. Each window receives the same shared AppState.
 */
#include "windownavigator.h"

#include "core/appstate.h"
#include "editor/frmtesteditor.h"
#include "export/exportresults.h"
#include "platform/platform.h"
#include "results/frmresults.h"
#include "session/frmtest.h"
#include "shell/frmabout.h"
#include "shell/frmclient.h"
#include "shell/frmoptions.h"
#include "shell/loadingtest.h"
#include "textedit/frmedit.h"
#include "web/dialoghtml.h"

#include <QTimer>

namespace quillet {

// Only a reference to the state is kept, so the AppState must outlive the navigator.
WindowNavigator::WindowNavigator(AppState& app) : app(app) {
    app.navigator = this;
}

WindowNavigator::~WindowNavigator() {
    // Clears the pointer only if it is still this object's, so a navigator registered later is not
    // unhooked by the end of an earlier one.
    if (app.navigator == this) {
        app.navigator = nullptr;
    }
}

void WindowNavigator::showMainMenu() {
    ShowMainMenu(app);
}

// The window has no parent and frees itself on closing; the returned pointer is for immediate use
// and dangles once the user closes the window.
QWidget* WindowNavigator::showSession() {
    auto* session = new FrmTest(app);
    session->setAttribute(Qt::WA_DeleteOnClose);
    session->show();
    return session;
}

QWidget* WindowNavigator::showEditor() {
    auto* editor = new frmTestEditor(app);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->show();
    // The window that opened the editor closes next, and the window system
    // would hand the focus to the one behind it (the main menu): the editor
    // comes to the front with the focus, now and once that window is gone.
    editor->raise();
    editor->activateWindow();
    // With editor as the timer's context, the call is dropped if the editor is destroyed before
    // the event loop gets to it.
    QTimer::singleShot(0, editor, [editor] {
        editor->raise();
        editor->activateWindow();
    });
    return editor;
}

QWidget* WindowNavigator::showText(const QString& caption, const QString& text) {
    return frmEdit::OpenTextWindow(app, caption, text);
}

QWidget* WindowNavigator::showReport(const QString& caption, const QString& text,
                                     const PdfReportContent& pdf) {
    frmEdit* window = frmEdit::OpenTextWindow(app, caption, text);
    // The report shows the session's answers as they stand now.
    window->setSessionReport(pdf, app.sessionResults.stamp);
    return window;
}

void WindowNavigator::showAbout() {
    auto* about = new frmAbout(app);
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->show();
}

void WindowNavigator::runOptions(QWidget* parent) {
    frmOptions dialog(app, parent);
    app.platform.runModal(dialog);
}

// Slot 0 is the client and slot 1 the administrator; each flag travels with its name. The dialog
// is a local object, so it is gone when this returns.
void WindowNavigator::runClientDialog(QWidget* parent, bool askClient, bool askAdministrator) {
    frmClient dialog(app, parent);
    dialog.setName(0, app.ClientName, askClient);
    dialog.setName(1, app.settings.AdministratorName, askAdministrator);
    app.platform.runModal(dialog);
}

// The counterpart that does not wait: it returns while the dialog is still open, which is why the
// dialog is on the heap and deletes itself.
void WindowNavigator::showClientDialog(QWidget* parent) {
    auto* dialog = new frmClient(app, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setName(0, app.ClientName);
    dialog->setName(1, app.settings.AdministratorName);
    dialog->show();
}

void WindowNavigator::exportResults(const SessionAnswers& answers, QWidget* parent) {
    ExportSessionResults(app, answers, parent);
}

void WindowNavigator::saveAsWebPage(QWidget* parent) {
    openhtmleditor(app, parent);
}

QWidget* WindowNavigator::showResults(const QString& workbookPath) {
    auto* results = new frmResults(app);
    results->setAttribute(Qt::WA_DeleteOnClose);
    results->show();
    // An empty path means no workbook has been chosen yet, so the window's own open command runs
    // instead of a direct load.
    if (workbookPath.isEmpty()) {
        results->mnuOpen_Click();
    } else {
        results->openWorkbook(workbookPath);
    }
    return results;
}

} // namespace quillet
