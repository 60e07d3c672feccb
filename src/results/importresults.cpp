/*
 * Imports results files into the workbook open in the results window, scoring their answers with a
 * test. The menu action and a drop on the window both end in importFiles, which works through the
 * files in turn and reports on them in one message. It needs a workbook that has finished loading
 * and a test that can be read, and checks both before it touches a file. The window is then made
 * to read the workbook again, since its table was built before the import.
 */
#include "results/importresults.h"

#include "core/appstate.h"
#include "core/resultsimport.h"
#include "document/testreader.h"
#include "platform/platform.h"
#include "results/frmresults.h"
#include "workbook/workbookooxml.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

namespace quillet {

namespace {

// Keeps the local files of a drag and leaves out other URLs, so a mixed drop still imports what it
// can. An empty list, also given for null data, tells eventFilter that the drag is not for it.
QStringList LocalFiles(const QMimeData* data) {
    QStringList files;
    if (data && data->hasUrls()) {
        for (const QUrl& url : data->urls()) {
            if (url.isLocalFile()) {
                files.append(url.toLocalFile());
            }
        }
    }
    return files;
}

} // namespace

// The window is the QObject parent and so deletes the importer, which keeps the references to app
// and window from outliving the window.
ResultsImporter::ResultsImporter(AppState& app, frmResults& window, QMenu& menu)
    : QObject(&window), app(app), window(window) {
    QAction* action = menu.addAction(QStringLiteral("&Import Results…"));
    action->setObjectName(QStringLiteral("mnuImportResults"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    connect(action, &QAction::triggered, this, &ResultsImporter::chooseAndImport);
    window.setAcceptDrops(true);
    window.installEventFilter(this);
}

void ResultsImporter::chooseAndImport() {
    FileChooserRequest request;
    request.title = QStringLiteral("Import Results");
    request.filter = QStringLiteral("Results Files (*.json)|*.json|Saved Mails (*.eml;*.txt)|*.eml;*.txt|"
                                    " All Files (*.*)|*.*");
    request.folder = window.workbookPath().isEmpty() ? app.settings.DefaultDirectory
                                                     : QFileInfo(window.workbookPath()).absolutePath();
    const QStringList files = app.platform.chooseFilesToOpen(request, &window);
    if (!files.isEmpty()) {
        importFiles(files);
    }
}

void ResultsImporter::importFiles(const QStringList& files) {
    const auto say = [&](const QString& text, MessageIcon icon) {
        app.platform.message(MessageRequest{text, QStringLiteral("Import Results"), MessageButtons::Ok, icon},
                             &window);
    };
    const QString workbook = window.workbookPath();
    if (workbook.isEmpty() || window.loading()) {
        say(workbook.isEmpty() ? QStringLiteral("Open the results workbook to import into first.")
                               : QStringLiteral("The workbook is still being read: import when it is shown."),
            MessageIcon::Exclamation);
        return;
    }
    if (window.testPath().isEmpty()) {
        // The answers are scored with the test: it must be known first.
        window.mnuChooseTest_Click();
        // The chooser returns nothing, so the path is asked for again: still empty means no test
        // was set, and the import ends without a further message.
        if (window.testPath().isEmpty()) {
            return;
        }
    }
    const QString testPath = window.testPath();
    TestDocument doc;
    // The test is parsed once for all the files, and a failure here leaves the workbook as it was.
    if (QString problem; !LoadResultsTest(testPath, doc, &problem)) {
        say(QStringLiteral("The test %1 cannot be used to import results: %2").arg(testPath, problem),
            MessageIcon::Exclamation);
        return;
    }
    OoxmlWorkbookEngine engine;
    QStringList lines;
    int imported = 0;
    // A file that is not imported adds its line and the loop goes on; a record warning adds a
    // second line but does not lower the count.
    for (const QString& file : files) {
        const ImportOutcome outcome = ImportResultsFromPath(engine, doc, app.settings, workbook, file);
        lines.append(ImportLine(QFileInfo(file).fileName(), outcome));
        if (!outcome.recordWarning.isEmpty()) {
            lines.append(QStringLiteral("  but ") + outcome.recordWarning);
        }
        imported += outcome.imported() ? 1 : 0;
    }
    if (imported > 0) {
        // This only starts the load, so the message below can appear while the table is still
        // being read. With nothing imported the shown table stays.
        window.openWorkbook(workbook);
    }
    // With 2 of 3 files imported the text begins "2 of 3" and the icon is Exclamation. Both
    // strings go into one arg call, so a "%4" within the workbook's path is not replaced by the
    // title.
    say(QStringLiteral("%1 of %2 results files imported into %3 (scored with %4):\n\n")
                .arg(imported)
                .arg(files.size())
                .arg(workbook, doc.TestTitle) +
            lines.join(u'\n'),
        imported == files.size() ? MessageIcon::Information : MessageIcon::Exclamation);
}

bool ResultsImporter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window && event->type() == QEvent::DragEnter) {
        auto* drag = static_cast<QDragEnterEvent*>(event);
        if (!LocalFiles(drag->mimeData()).isEmpty()) {
            drag->acceptProposedAction();
            // Returning true keeps the event from the window's own handlers; drags without local
            // files go on to them.
            return true;
        }
    } else if (watched == &window && event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList files = LocalFiles(drop->mimeData());
        if (!files.isEmpty()) {
            drop->acceptProposedAction();
            importFiles(files);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quillet
