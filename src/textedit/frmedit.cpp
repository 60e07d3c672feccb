/*
 * Runs a window that edits plain text files and also shows the reports of sessions. Text enters
 * through setText or the Open handler and leaves as a text file, a PDF, a print or a copy in the
 * word processor. EditFileName and EditFormat remember where and in which encoding a plain save
 * writes. pdfReport holds the report behind the text, and unkeptReport stays set until one of
 * those ways out has succeeded. New and Open pass through saveBeforeReplacing before they touch
 * the text, and changes to this state are followed by a refresh of the title or the norm entries.
 */
#include "textedit/frmedit.h"

#include "core/appstate.h"
#include "core/registryandoffice.h"
#include "core/sessionresults.h"
#include "platform/platform.h"
#include "platform/savefile.h"
#include "ui/centre.h"
#include "ui/normgroup.h"
#include "ui/savepdf.h"
#include "ui/twips.h"
#include "ui/widgettext.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

namespace quillet {

namespace {

// Descriptions and their patterns alternate between the bars; the Open and Save As dialogs share
// this list.
const QString TextFilter = QStringLiteral("Text Files (*.txt)|*.txt|All Files (*)|*");

} // namespace

frmEdit::frmEdit(AppState& app, QWidget* parent) : QMainWindow(parent), app(app) {
    setObjectName(QStringLiteral("frmEdit"));

    txtEdit = new QPlainTextEdit(this);
    txtEdit->setObjectName(QStringLiteral("txtEdit"));
    txtEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The filter sees the box's keys before the box does, which eventFilter needs to keep the
    // menu's shortcuts from it.
    txtEdit->installEventFilter(this);
    setCentralWidget(txtEdit);
    // The signal comes only when the modified state flips, not at each keystroke, so typing does
    // not keep rewriting the title.
    connect(txtEdit->document(), &QTextDocument::modificationChanged, this, [this] { updateTitle(); });
    setCaption(QStringLiteral("New - Document"));

    // Creates one menu entry and ties it to its handler. An entry with a shortcut also goes into
    // ownShortcuts, the list eventFilter searches; a shortcut set elsewhere would be missed there
    // and the text box could take the key.
    auto addItem = [this](QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut,
                          void (frmEdit::*handler)()) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        if (!shortcut.isEmpty()) {
            action->setShortcut(shortcut);
            ownShortcuts.append(action);
        }
        connect(action, &QAction::triggered, this, handler);
        return action;
    };

    QMenu* mnufile = menuBar()->addMenu(QStringLiteral("&File"));
    mnufile->setObjectName(QStringLiteral("mnufile"));
    addItem(mnufile, "MnuFileNew", QStringLiteral("&New"), QKeySequence(Qt::CTRL | Qt::Key_N),
            &frmEdit::MnuFileNew_Click);
    mnufile->addSeparator();
    addItem(mnufile, "MnuFileOpen", QStringLiteral("&Open"), QKeySequence(Qt::CTRL | Qt::Key_O),
            &frmEdit::MnuFileOpen_Click);
    mnufile->addSeparator();
    addItem(mnufile, "mnufilesave", QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S),
            &frmEdit::mnufilesave_Click);
    addItem(mnufile, "mnufilesaveas", QStringLiteral("Save &As"), QKeySequence(Qt::CTRL | Qt::Key_A),
            &frmEdit::mnufilesaveas_Click);
    addItem(mnufile, "mnufilesavepdf", QStringLiteral("Save as P&DF…"), {}, &frmEdit::mnufilesavepdf_Click);
    normChoose = addItem(mnufile, "mnunormgroup", QStringLiteral("Choose No&rm Group…"), {},
                         &frmEdit::mnunormgroup_Click);
    normClear = addItem(mnufile, "mnunormclear", QStringLiteral("C&lear Norm Group"), {},
                        &frmEdit::mnunormclear_Click);
    // The clear entry names the group chosen, here or in the session window.
    connect(mnufile, &QMenu::aboutToShow, this, &frmEdit::updateNormActions);
    // Must come after both norm entries are created, since it uses the two pointers. A new window
    // has no report, so both start hidden.
    updateNormActions();
    mnufile->addSeparator();
    addItem(mnufile, "MnuFilePrint", QStringLiteral("&Print"), QKeySequence(Qt::CTRL | Qt::Key_P),
            &frmEdit::MnuFilePrint_Click);
    mnufile->addSeparator();
    addItem(mnufile, "MnuFileExit", QStringLiteral("E&xit"), QKeySequence(Qt::Key_F1),
            &frmEdit::MnuFileExit_Click);

    QMenu* MnuEdit = menuBar()->addMenu(QStringLiteral("&Edit"));
    MnuEdit->setObjectName(QStringLiteral("MnuEdit"));
    // Needed for the access key P, which Paste and the Word entry share; eventFilter settles which
    // of them runs.
    MnuEdit->installEventFilter(this);
    // Ctrl+Z cuts here, although the text box by itself would undo with it. The event filter makes
    // the menu win.
    addItem(MnuEdit, "MnuEditCut", QStringLiteral("C&ut"), QKeySequence(Qt::CTRL | Qt::Key_Z),
            &frmEdit::MnuEditCut_Click);
    addItem(MnuEdit, "MnuEditCopy", QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C),
            &frmEdit::MnuEditCopy_Click);
    addItem(MnuEdit, "mncopyall", QStringLiteral("Copy &All"), QKeySequence(Qt::CTRL | Qt::Key_Y),
            &frmEdit::mncopyall_Click);
    MnuEditPaste = addItem(MnuEdit, "MnuEditPaste", QStringLiteral("&Paste"),
                           QKeySequence(Qt::CTRL | Qt::Key_V), &frmEdit::MnuEditPaste_Click);
    // Stays disabled until a cut, copy or copy all in this window enables it, whatever the
    // clipboard already holds.
    MnuEditPaste->setEnabled(false);
    MnuEdit->addSeparator();
    addItem(MnuEdit, "MnuEditFont", QStringLiteral("C&hange Font"), {}, &frmEdit::MnuEditFont_Click);
    pasteword = addItem(MnuEdit, "pasteword", QStringLiteral("&Paste into Word document"), {},
                        &frmEdit::pasteword_Click);

    // Form_Load
    resize(TwipsToPixels(9600), TwipsToPixels(7200));
    CentreOnScreen(*this);
    // The entry appears only where the class registration of Word documents is found. While it is
    // hidden, P belongs to Paste alone.
    pasteword->setVisible(
        ClassesRootValueExists(app.platform, QStringLiteral("Word.Document\\CurVer"), QString()));
}

// The window has no parent and deletes itself when closed, so a caller that keeps the returned
// pointer must not use it after that.
frmEdit* frmEdit::OpenTextWindow(AppState& app, const QString& caption, const QString& text) {
    auto* window = new frmEdit(app);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setText(text);
    window->setCaption(caption);
    window->show();
    return window;
}

// The counterpart of setText: what ToWidgetText changed on the way in is passed through
// FromWidgetText on the way out. writeFile reads the box directly and leaves the conversion to
// EncodeTextFile.
QString frmEdit::text() const {
    return FromWidgetText(txtEdit->toPlainText());
}

void frmEdit::setText(const QString& text) {
    txtEdit->setPlainText(ToWidgetText(text));
    // The new text comes from no file, so the encoding of a file opened earlier must not carry
    // over to the next save.
    EditFormat = TextFileFormat{};
}

bool frmEdit::isModified() const {
    return txtEdit->document()->isModified();
}

void frmEdit::setCaption(const QString& caption) {
    captionText = caption;
    updateTitle();
}

// Attaches report data without marking the report as still to be kept; setSessionReport does both.
void frmEdit::setPdfReport(const PdfReportContent& content) {
    pdfReport = content;
    updateNormActions();
}

void frmEdit::setSessionReport(const PdfReportContent& content, quint64 resultsStamp) {
    pdfReport = content;
    unkeptReport = resultsStamp;
    // Setting the stamp does not alter the document, so no modificationChanged signal would
    // refresh the title.
    updateTitle();
    updateNormActions();
}

void frmEdit::updateNormActions() {
    // Only a session's report has scores to read against a norm group.
    const bool scores = pdfReport && !pdfReport->scores.isEmpty();
    const QString chosen = NormGroupCaption(app);
    normChoose->setVisible(scores);
    normClear->setVisible(scores);
    // An empty caption means that no group is chosen: the entry then has its plain name and is
    // disabled. With a group captioned Adults it reads "Clear Norm Group (Adults)".
    normClear->setText(chosen.isEmpty() ? QStringLiteral("C&lear Norm Group")
                                        : QStringLiteral("C&lear Norm Group (%1)").arg(chosen));
    normClear->setEnabled(!chosen.isEmpty());
}

void frmEdit::mnunormgroup_Click() {
    ChooseNormGroup(app, this);
    updateNormActions();
}

void frmEdit::mnunormclear_Click() {
    ClearNormGroup(app);
    updateNormActions();
}

// Called after each successful way of keeping the text. The stamp tells the session results which
// report was kept; it is then dropped, so a second save or print reports nothing. Without a stamp
// the call does nothing.
void frmEdit::reportKept() {
    if (unkeptReport) {
        ReportKept(app.sessionResults, *unkeptReport);
        unkeptReport.reset();
        updateTitle();
    }
}

void frmEdit::updateTitle() {
    // The title bar marks unsaved changes where the caption leaves room: "[*]".
    if (holdsUnsaved()) {
        // The placeholder goes in before the modified flag is set, because Qt warns about a
        // modified window whose title lacks it. On the way back the flag is cleared first.
        setWindowTitle(captionText + QStringLiteral("[*]"));
        setWindowModified(true);
    } else {
        setWindowModified(false);
        setWindowTitle(captionText);
    }
}

namespace {

// The access key of a caption ("C&ut" gives U; "&&" is an ampersand shown),
// in capitals; a null character when it has none.
QChar AccessKeyOf(const QString& caption) {
    // Stopping one short of the end keeps caption[i + 1] inside the string, so a lone ampersand at
    // the end gives no key.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] == u'&') {
            if (caption[i + 1] != u'&') {
                return caption[i + 1].toUpper();
            }
            // Steps over the second ampersand of a pair, so that it is not taken for the start of
            // a key: "A&&B&c" gives C, not B.
            ++i;
        }
    }
    return {};
}

} // namespace

bool frmEdit::eventFilter(QObject* watched, QEvent* event) {
    // The text box claims Ctrl+Z, Ctrl+A, Ctrl+Y, ... for itself; in this window
    // those keys belong to the menu items.
    if (watched == txtEdit && event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->keyCombination());
        for (const QAction* action : std::as_const(ownShortcuts)) {
            if (action->isVisible() && action->shortcut() == pressed) {
                // An accepted override would send the key to the text box as ordinary input.
                // Ignoring the event lets the menu shortcut fire, and returning true keeps the box
                // from seeing the event and accepting it.
                event->ignore();
                return true;
            }
        }
    }
    // A disabled item's key does nothing: the text box must not act on it.
    if (watched == txtEdit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->keyCombination());
        for (const QAction* action : std::as_const(ownShortcuts)) {
            // A disabled action does not fire on its shortcut, so the key arrives here as a plain
            // press. Ctrl+V before the first copy is an example: the box would paste by itself if
            // the press were not swallowed.
            if (action->isVisible() && !action->isEnabled() && action->shortcut() == pressed) {
                return true;
            }
        }
    }
    // In an open menu, items that share an access key take turns; when
    // only one of them can run (Paste is disabled until the first cut or
    // copy), the key runs that one at once.
    if (auto* menu = qobject_cast<QMenu*>(watched); menu && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString typed = key->text().toUpper();
        // Arrow keys and the like carry no text and go on to the menu's own handling, as do
        // combinations with Ctrl or Meta.
        if (typed.size() == 1 && !(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
            int sharing = 0;
            QAction* runnable = nullptr;
            int runnableCount = 0;
            for (QAction* action : menu->actions()) {
                if (!action->isVisible() || action->isSeparator() ||
                    AccessKeyOf(action->text()) != typed.front()) {
                    continue;
                }
                ++sharing;
                if (action->isEnabled()) {
                    runnable = action;
                    ++runnableCount;
                }
            }
            // With the Word entry visible and Paste disabled, P finds two sharing entries and one
            // runnable, so the Word entry runs at once. Once Paste is enabled two are runnable,
            // and QMenu's own handling takes turns between them.
            if (sharing > 1 && runnableCount == 1) {
                // The key press is consumed here, so QMenu will not close the menu itself.
                menu->hide();
                runnable->trigger();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Writes the text to the path in the current format and returns whether that succeeded. A failure
// is shown to the user here, so callers need no message of their own, and leaves the modified
// flag, EditFormat and unkeptReport as they were. The path is not stored; that is left to the
// caller.
bool frmEdit::writeFile(const QString& path) {
    bool widened = false;
    const QByteArray bytes = EncodeTextFile(txtEdit->toPlainText(), EditFormat, &widened);
    const SaveResult saved = SaveFileAtomically(path, bytes);
    if (!saved) {
        app.platform.message(MessageRequest{QStringLiteral("The file ") + path +
                                                QStringLiteral(" could not be saved: ") + saved.reason,
                                            {},
                                            MessageButtons::Ok,
                                            MessageIcon::Exclamation},
                             this);
        return false;
    }
    if (widened) {
        // Remembered only after the file is written. Later saves then encode as UTF-8 from the
        // start and do not repeat the notice.
        EditFormat.encoding = TextFileFormat::Encoding::Utf8;
        app.platform.message(MessageRequest{QStringLiteral("The text holds characters that the file's "
                                                           "encoding (Windows-1252) cannot hold: ") +
                                                path + QStringLiteral(" was saved as UTF-8."),
                                            {},
                                            MessageButtons::Ok,
                                            MessageIcon::Information},
                             this);
    }
    txtEdit->document()->setModified(false);
    reportKept();
    return true;
}

void frmEdit::setCaptionFromPath(const QString& path) {
    setCaption(QFileInfo(path).fileName());
}

void frmEdit::moveCaretToEnd() {
    txtEdit->moveCursor(QTextCursor::End);
}

// Yes means the caller may discard the present text: nothing was unsaved, the user declined to
// save, or the save worked. Cancel and a failed save both give No, and the caller must then change
// nothing.
frmEdit::Continue frmEdit::saveBeforeReplacing() {
    if (!holdsUnsaved()) {
        return Continue::Yes;
    }
    const MessageAnswer answer = app.platform.message(
        MessageRequest{QStringLiteral("Do you Want to Save Changes?"), QStringLiteral("Confirm"),
                       MessageButtons::YesNoCancel, MessageIcon::Question},
        this);
    if (answer == MessageAnswer::Cancel) {
        return Continue::No;
    }
    if (answer == MessageAnswer::No) {
        return Continue::Yes;
    }
    // A text that already has a file is written back to it without a dialog; only a text without a
    // name goes through Save As.
    if (!EditFileName.isEmpty()) {
        return writeFile(EditFileName) ? Continue::Yes : Continue::No;
    }
    // The user asked for the text to be kept: a Save As that saved nothing
    // must not let the text be thrown away.
    mnufilesaveas_Click();
    return SaveAsFailed ? Continue::No : Continue::Yes;
}

void frmEdit::MnuFileNew_Click() {
    if (saveBeforeReplacing() == Continue::No) {
        return;
    }
    txtEdit->clear();
    txtEdit->document()->setModified(false);
    EditFormat = TextFileFormat{};
    EditFileName.clear();
    pdfReport.reset(); // a new text is no session's report
    // Both report fields are cleared before setCaption, which recomputes the title from the state
    // as it then stands.
    unkeptReport.reset();
    updateNormActions();
    setCaption(QStringLiteral("New - Document"));
}

void frmEdit::MnuFileOpen_Click() {
    if (saveBeforeReplacing() == Continue::No) {
        return;
    }
    FileChooserRequest request;
    request.filter = TextFilter;
    request.filterIndex = 1;
    request.folder =
        EditFileName.isEmpty() ? app.settings.DefaultDirectory : QFileInfo(EditFileName).absolutePath();
    const std::optional<QString> chosen = app.platform.chooseFileToOpen(request, this);
    if (!chosen) {
        return;
    }
    // A file that cannot be read leaves the window as it was, and says so.
    QFile file(*chosen);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly)) {
        bytes = file.readAll();
    }
    // Checks two failures: the file did not open, or it opened and reading it broke off. An empty
    // file passes both checks and opens as an empty text. Nothing in the window has changed up to
    // here.
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        app.platform.message(MessageRequest{QStringLiteral("The file ") + *chosen +
                                                QStringLiteral(" cannot be opened: ") + file.errorString(),
                                            {},
                                            MessageButtons::Ok,
                                            MessageIcon::Exclamation},
                             this);
        return;
    }
    const DecodedTextFile decoded = DecodeTextFile(bytes);
    EditFileName = *chosen;
    // Keeps the encoding found in the file, so that a plain save writes it back the same way.
    EditFormat = decoded.format;
    txtEdit->setPlainText(decoded.text);
    pdfReport.reset(); // the file's text is no session's report
    unkeptReport.reset();
    updateNormActions();
    moveCaretToEnd();
    setCaptionFromPath(*chosen);
}

void frmEdit::mnufilesave_Click() {
    if (EditFileName.isEmpty()) {
        mnufilesaveas_Click();
        return;
    }
    // The result can be dropped: writeFile has already told the user of a failure, and the text
    // stays marked as modified.
    writeFile(EditFileName);
}

void frmEdit::mnufilesavepdf_Click() {
    PdfReportContent content = pdfReport ? *pdfReport : PdfReportForText(windowTitle(), QString());
    // The text as it stands now replaces the report's stored text, so edits made in the window
    // reach the PDF.
    content.reportText = text();
    // An empty return counts as nothing saved, and the report then stays marked as not kept.
    if (!SaveReportAsPdf(app, this, content).isEmpty()) {
        reportKept();
    }
}

void frmEdit::mnufilesaveas_Click() {
    // Cleared at each attempt, because saveBeforeReplacing and closeEvent read it right after this
    // call; an earlier cancelled dialog must not count against this one.
    SaveAsFailed = false;
    FileChooserRequest request;
    request.fileName = EditFileName;
    // A session's report not saved before is proposed under the test's and
    // the client's names, as its PDF is.
    if (EditFileName.isEmpty() && pdfReport) {
        request.fileName = ProposedReportName(*pdfReport, QStringLiteral("txt"));
    }
    request.filter = TextFilter;
    request.filterIndex = 1;
    request.defaultExtension = QStringLiteral("txt");
    request.folder =
        EditFileName.isEmpty() ? app.settings.DefaultDirectory : QFileInfo(EditFileName).absolutePath();
    request.overwritePrompt = true;
    const std::optional<QString> chosen = app.platform.chooseFileToSave(request, this);
    if (!chosen || chosen->isEmpty()) {
        SaveAsFailed = true;
        return;
    }
    if (!writeFile(*chosen)) {
        SaveAsFailed = true;
        return;
    }
    // Taken over only after the write succeeded, so a failed Save As leaves the window tied to its
    // former file.
    EditFileName = *chosen;
    setCaptionFromPath(*chosen);
}

void frmEdit::MnuFilePrint_Click() {
    QString error;
    if (app.platform.printText(text(), txtEdit->font(), &error)) {
        reportKept();
    } else {
        app.platform.message(
            MessageRequest{error.isEmpty() ? QStringLiteral("The text could not be printed.") : error,
                           {},
                           MessageButtons::Ok,
                           MessageIcon::Exclamation},
            this);
    }
}

void frmEdit::MnuFileExit_Click() {
    close();
}

void frmEdit::closeEvent(QCloseEvent* event) {
    // Quit and the fatal report end the application at once, without questions.
    if (holdsUnsaved() && !app.platform.ending()) {
        const MessageAnswer answer = app.platform.message(
            MessageRequest{QStringLiteral("Do you Want to Save Changes?"), QStringLiteral("Confirm"),
                           MessageButtons::YesNoCancel, MessageIcon::Question},
            this);
        if (answer == MessageAnswer::Cancel) {
            // An ignored close event keeps the window open with its text. The same happens below
            // when the user wanted to save but Save As was cancelled or failed.
            event->ignore();
            return;
        }
        if (answer == MessageAnswer::Yes) {
            mnufilesaveas_Click();
            if (SaveAsFailed) {
                event->ignore();
                return;
            }
        }
    }
    event->accept();
}

void frmEdit::MnuEditCut_Click() {
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    // Qt separates the paragraphs of a selection with U+2029 instead of a newline. Without the
    // replacement, two selected lines would reach other programs joined by that character.
    clipboard->setText(
        txtEdit->textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')));
    txtEdit->textCursor().removeSelectedText();
    MnuEditPaste->setEnabled(true);
}

void frmEdit::MnuEditCopy_Click() {
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    const QString selected = txtEdit->textCursor().selectedText();
    // Paste is enabled only when something was really copied.
    if (!selected.isEmpty()) {
        clipboard->setText(QString(selected).replace(QChar::ParagraphSeparator, QLatin1Char('\n')));
        MnuEditPaste->setEnabled(true);
    }
}

// Leaves the whole text selected, so a paste straight afterwards replaces all of it.
void frmEdit::mncopyall_Click() {
    txtEdit->selectAll();
    QApplication::clipboard()->setText(txtEdit->toPlainText());
    MnuEditPaste->setEnabled(true);
}

void frmEdit::MnuEditPaste_Click() {
    // Inserts at the caret or over the selection, and takes only the plain text of the clipboard,
    // so no foreign formatting comes in.
    txtEdit->insertPlainText(QApplication::clipboard()->text());
}

void frmEdit::MnuEditFont_Click() {
    QFont font = txtEdit->font();
    // The dialog starts from the present font and changes the local copy; the box takes it over
    // only when the choice is confirmed. The caret goes to the end in both cases.
    if (app.platform.chooseFont(font, this)) {
        txtEdit->setFont(font);
    }
    moveCaretToEnd();
}

void frmEdit::pasteword_Click() {
    // Copying comes first, so that the message below holds true when the word processor does not
    // start.
    mncopyall_Click();
    // The text is on the clipboard in any case; a word processor that did not
    // start is said so.
    if (app.platform.pasteIntoWordProcessor(text())) {
        // Handing the text to the word processor counts as keeping the report, just as saving or
        // printing does.
        reportKept();
    } else {
        app.platform.message(MessageRequest{QStringLiteral("The word processor could not be started. The "
                                                           "text is on the clipboard."),
                                            {},
                                            MessageButtons::Ok,
                                            MessageIcon::Exclamation},
                             this);
    }
}

} // namespace quillet
