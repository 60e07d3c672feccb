#include "textedit/frmedit.h"

#include "core/appstate.h"
#include "core/registryandoffice.h"
#include "document/testreader.h"
#include "platform/platform.h"
#include "platform/savefile.h"
#include "ui/centre.h"
#include "ui/twips.h"
#include "ui/widgettext.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace quillet {

namespace {

const QString TextFilter = QStringLiteral("Text Files (*.txt)|*.txt| All Files (*.*)|*.*");

} // namespace

frmEdit::frmEdit(AppState& app, QWidget* parent) : QMainWindow(parent), app(app) {
    setObjectName(QStringLiteral("frmEdit"));
    setWindowTitle(QStringLiteral("New - Document"));

    txtEdit = new QPlainTextEdit(this);
    txtEdit->setObjectName(QStringLiteral("txtEdit"));
    txtEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtEdit->installEventFilter(this);
    setCentralWidget(txtEdit);
    connect(txtEdit, &QPlainTextEdit::textChanged, this, [this] { EditModified = true; });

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
    mnufile->addSeparator();
    addItem(mnufile, "MnuFilePrint", QStringLiteral("&Print"), QKeySequence(Qt::CTRL | Qt::Key_P),
            &frmEdit::MnuFilePrint_Click);
    mnufile->addSeparator();
    addItem(mnufile, "MnuFileExit", QStringLiteral("E&xit"), QKeySequence(Qt::Key_F1),
            &frmEdit::MnuFileExit_Click);

    QMenu* MnuEdit = menuBar()->addMenu(QStringLiteral("&Edit"));
    MnuEdit->setObjectName(QStringLiteral("MnuEdit"));
    addItem(MnuEdit, "MnuEditCut", QStringLiteral("C&ut"), QKeySequence(Qt::CTRL | Qt::Key_Z),
            &frmEdit::MnuEditCut_Click);
    addItem(MnuEdit, "MnuEditCopy", QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C),
            &frmEdit::MnuEditCopy_Click);
    addItem(MnuEdit, "mncopyall", QStringLiteral("Copy &All"), QKeySequence(Qt::CTRL | Qt::Key_Y),
            &frmEdit::mncopyall_Click);
    MnuEditPaste = addItem(MnuEdit, "MnuEditPaste", QStringLiteral("&Paste"),
                           QKeySequence(Qt::CTRL | Qt::Key_V), &frmEdit::MnuEditPaste_Click);
    MnuEditPaste->setEnabled(false);
    MnuEdit->addSeparator();
    addItem(MnuEdit, "MnuEditFont", QStringLiteral("C&hange Font"), {}, &frmEdit::MnuEditFont_Click);
    pasteword = addItem(MnuEdit, "pasteword", QStringLiteral("&Paste into Word document"), {},
                        &frmEdit::pasteword_Click);

    // Form_Load
    resize(TwipsToPixels(9600), TwipsToPixels(7200));
    CentreOnScreen(*this);
    pasteword->setVisible(
        ClassesRootValueExists(app.platform, QStringLiteral("Word.Document\\CurVer"), QString()));
}

frmEdit* frmEdit::OpenTextWindow(AppState& app, const QString& caption, const QString& text) {
    auto* window = new frmEdit(app);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setText(text);
    window->setWindowTitle(caption);
    window->show();
    return window;
}

QString frmEdit::text() const {
    return FromWidgetText(txtEdit->toPlainText());
}

void frmEdit::setText(const QString& text) {
    txtEdit->setPlainText(ToWidgetText(text));
    EditModified = true; // also when the text is empty and nothing changed
}

bool frmEdit::eventFilter(QObject* watched, QEvent* event) {
    // The text box claims Ctrl+Z, Ctrl+A, Ctrl+Y, ... for itself; in this window
    // those keys belong to the menu items.
    if (watched == txtEdit && event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->keyCombination());
        for (const QAction* action : std::as_const(ownShortcuts)) {
            if (action->isVisible() && action->shortcut() == pressed) {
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
            if (action->isVisible() && !action->isEnabled() && action->shortcut() == pressed) {
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool frmEdit::writeFile(const QString& path) {
    return SaveFileAtomically(path, (text() + LineBreak).toUtf8()).ok;
}

void frmEdit::showWriteFailure(const QString& path) {
    app.platform.message(MessageRequest{QStringLiteral("The file could not be saved: ") + path,
                                        {},
                                        MessageButtons::Ok,
                                        MessageIcon::Exclamation},
                         this);
}

void frmEdit::setCaptionFromPath(const QString& path) {
    setWindowTitle(QFileInfo(path).fileName());
}

void frmEdit::moveCaretToEnd() {
    txtEdit->moveCursor(QTextCursor::End);
}

frmEdit::Continue frmEdit::saveBeforeReplacing() {
    if (!EditModified) {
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
    if (!EditFileName.isEmpty()) {
        if (!writeFile(EditFileName)) {
            showWriteFailure(EditFileName);
            return Continue::No;
        }
        EditModified = false;
        return Continue::Yes;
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
    EditModified = false;
    setWindowTitle(QStringLiteral("New - Document"));
    EditFileName.clear();
}

void frmEdit::MnuFileOpen_Click() {
    if (saveBeforeReplacing() == Continue::No) {
        return;
    }
    FileChooserRequest request;
    request.filter = TextFilter;
    request.filterIndex = 1;
    request.folder = app.settings.DefaultDirectory;
    const std::optional<QString> chosen = app.platform.chooseFileToOpen(request, this);
    TryChangeDirectory(app.settings.DefaultDirectory);
    if (!chosen) {
        return;
    }
    QFile file(*chosen);
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return;
    }
    EditFileName = *chosen;
    txtEdit->setPlainText(ToWidgetText(DecodeTestFileBytes(bytes)));
    EditModified = false;
    moveCaretToEnd();
    setCaptionFromPath(*chosen);
}

void frmEdit::mnufilesave_Click() {
    if (EditFileName.isEmpty()) {
        mnufilesaveas_Click();
        return;
    }
    if (!writeFile(EditFileName)) {
        showWriteFailure(EditFileName);
        return;
    }
    EditModified = false;
}

void frmEdit::mnufilesaveas_Click() {
    SaveAsFailed = false;
    FileChooserRequest request;
    request.fileName = EditFileName;
    request.filter = TextFilter;
    request.filterIndex = 1;
    request.defaultExtension = QStringLiteral("txt");
    request.folder =
        EditFileName.isEmpty() ? app.settings.DefaultDirectory : QFileInfo(EditFileName).absolutePath();
    request.overwritePrompt = true;
    const std::optional<QString> chosen = app.platform.chooseFileToSave(request, this);
    TryChangeDirectory(app.settings.DefaultDirectory);
    if (!chosen || chosen->isEmpty()) {
        SaveAsFailed = true;
        return;
    }
    if (!writeFile(*chosen)) {
        SaveAsFailed = true;
        showWriteFailure(*chosen);
        return;
    }
    EditFileName = *chosen;
    EditModified = false;
    setCaptionFromPath(*chosen);
}

void frmEdit::MnuFilePrint_Click() {
    QString error;
    if (!app.platform.printText(text(), txtEdit->font(), &error)) {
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
    if (EditModified && !app.platform.ending()) {
        const MessageAnswer answer = app.platform.message(
            MessageRequest{QStringLiteral("Do you Want to Save Changes?"), QStringLiteral("Confirm"),
                           MessageButtons::YesNoCancel, MessageIcon::Question},
            this);
        if (answer == MessageAnswer::Cancel) {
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
    TryChangeDirectory(app.settings.DefaultDirectory);
    event->accept();
}

void frmEdit::MnuEditCut_Click() {
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(
        txtEdit->textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')));
    txtEdit->textCursor().removeSelectedText();
    MnuEditPaste->setEnabled(true);
}

void frmEdit::MnuEditCopy_Click() {
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    const QString selected = txtEdit->textCursor().selectedText();
    if (!selected.isEmpty()) {
        clipboard->setText(QString(selected).replace(QChar::ParagraphSeparator, QLatin1Char('\n')));
        MnuEditPaste->setEnabled(true);
    }
}

void frmEdit::mncopyall_Click() {
    txtEdit->selectAll();
    QApplication::clipboard()->setText(txtEdit->toPlainText());
    MnuEditPaste->setEnabled(true);
}

void frmEdit::MnuEditPaste_Click() {
    txtEdit->insertPlainText(QApplication::clipboard()->text());
}

void frmEdit::MnuEditFont_Click() {
    QFont font = txtEdit->font();
    if (app.platform.chooseFont(font, this)) {
        txtEdit->setFont(font);
    }
    moveCaretToEnd();
}

void frmEdit::pasteword_Click() {
    mncopyall_Click();
    // Failures are passed over: the user sees whether the document appeared.
    app.platform.pasteIntoWordProcessor(text());
}

} // namespace quillet
