// The names a test file carries ([EXCEL DIR] and [REPORT DIR], [EXCEL FILE
// NAME] and [AUTOSAVE FILENAME], the client's name and the client flags) made
// into the workbook's and the report's paths, and the files written there as
// a session under "update without prompting" writes them. Traps on broken
// promises:
// - proposing a path makes nothing on disk;
// - the workbook's own name ends in ".exl", the report's in ".txt";
// - no control character reaches a name;
// - a path the plan calls inside the working folder really is inside, links
//   followed, and one it calls outside really leads out (by "..", an absolute
//   folder or a link);
// - a file written without asking lands inside the working folder, and an
//   export that says it saved left a workbook that opens with its row.
//
// Input: one flags byte (1: folder as client for both files, 2: workbook
// named after the client, 4: report named after the client, 8: append to the
// report), then the folder, the file name and the client, separated by NUL
// bytes. The folder is fed as it is: "..", absolute folders and backslashes
// included. The working folder holds a folder "in", a link "out" to a folder
// beside it, a link "self" to itself, a link "nowhere" that leads nowhere and
// a file "plain". Nothing is written where the plan says outside (the
// session would show the dialog; here it is cancelled), so the fuzzer writes
// only below its own temporary folder.
#include "core/autoreport.h"
#include "core/exportplan.h"
#include "core/testpaths.h"
#include "document/testdocument.h"
#include "workbook/workbookooxml.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QString Field(const QByteArray& data, int index) {
    const QList<QByteArray> fields = data.split('\0');
    return index < fields.size() ? QString::fromUtf8(fields[index]) : QString();
}

[[noreturn]] void Broken(int line, const QString& path) {
    std::fprintf(stderr, "broken promise at line %d: %s\n", line, qPrintable(path));
    std::abort();
}

// Everything below folder, links not followed, hidden names included.
QStringList Tree(const QString& folder) {
    QStringList names;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        names << it.next();
    }
    names.sort();
    return names;
}

// Where path leads, by Qt's reckoning rather than the plan's: the longest
// existing part made canonical, the rest appended.
QString Canonical(const QString& path) {
    QString head = QDir::cleanPath(path);
    QString rest;
    while (!QFileInfo::exists(head) && head != u'/') {
        const qsizetype slash = head.lastIndexOf(u'/');
        rest = head.mid(slash + 1) + (rest.isEmpty() ? QString() : u'/' + rest);
        head = slash <= 0 ? QStringLiteral("/") : head.left(slash);
    }
    const QString canonical = QFileInfo(head).canonicalFilePath();
    return QDir::cleanPath(rest.isEmpty() ? canonical : canonical + u'/' + rest);
}

bool Within(const QString& path, const QString& folder) {
    return path == folder || path.startsWith(folder + u'/');
}

// Whether some existing part of path is a link.
bool ThroughLink(const QString& path) {
    for (QString head = QDir::cleanPath(path); head.size() > 1; head = QFileInfo(head).path()) {
        if (QFileInfo(head).isSymLink()) {
            return true;
        }
    }
    return false;
}

bool HasControl(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F)) {
            return true;
        }
    }
    return false;
}

// The promises every plan keeps, whatever was written.
void CheckPlan(const quillet::PlannedFile& plan, const QString& work, const QString& extension) {
    if (!QFileInfo(plan.path).fileName().endsWith(extension) || HasControl(plan.path)) {
        Broken(__LINE__, plan.path);
    }
    const QString real = Canonical(plan.path);
    const QString realWork = QFileInfo(work).canonicalFilePath();
    if (!plan.outside && !Within(real, realWork)) {
        Broken(__LINE__, plan.path);
    }
    // Called outside: it leads out, or passes through a link (one that leads
    // nowhere counts as outside).
    if (plan.outside && Within(real, realWork) && Within(QDir::cleanPath(plan.path), work) &&
        !ThroughLink(plan.path)) {
        Broken(__LINE__, plan.path);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 4096) {
        return 0;
    }
    static QTemporaryDir root;
    static const bool besideMade = QDir().mkpath(root.filePath(QStringLiteral("beside")));
    (void)besideMade;
    QTemporaryDir workDir(root.filePath(QStringLiteral("w")));
    const QString work = QDir::cleanPath(workDir.path());
    QDir().mkpath(work + QStringLiteral("/in"));
    QFile::link(root.filePath(QStringLiteral("beside")), work + QStringLiteral("/out"));
    QFile::link(work, work + QStringLiteral("/self"));
    QFile::link(root.filePath(QStringLiteral("nothing-here")), work + QStringLiteral("/nowhere"));
    {
        QFile plain(work + QStringLiteral("/plain"));
        (void)plain.open(QIODevice::WriteOnly);
    }

    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    quillet::TestDocument doc;
    doc.TestBaseName = QStringLiteral("test");
    doc.TestTitle = QStringLiteral("Title");
    doc.ExcelDirectory = Field(bytes, 0);
    doc.ReportDirectory = doc.ExcelDirectory;
    doc.ExcelFileName = Field(bytes, 1);
    doc.AutosaveFileName = doc.ExcelFileName;
    using namespace quillet::ReportOption;
    doc.ReportOptions(AutosaveExcelDirectoryAsClient) = (data[0] & 1) != 0;
    doc.ReportOptions(AutosaveReportDirectoryAsClient) = (data[0] & 1) != 0;
    doc.ReportOptions(AutosaveExcelReportAsClient) = (data[0] & 2) != 0;
    doc.ReportOptions(AutosaveReportAsClient) = (data[0] & 4) != 0;
    doc.ReportOptions(AppendToReportFile) = (data[0] & 8) != 0;
    const QString client = Field(bytes, 2);

    const QStringList rootBefore = Tree(root.path());
    const auto silent = [](const QString&) {};
    const quillet::PlannedFile workbook = quillet::ExportWorkbookPath(doc, client, work, silent);
    const quillet::PlannedFile report = quillet::ProposeAutoReportPath(doc, client, work, silent);
    if (Tree(root.path()) != rootBefore) {
        Broken(__LINE__, workbook.path);
    }
    CheckPlan(workbook, work, QStringLiteral(".exl"));
    CheckPlan(report, work, QStringLiteral(".txt"));

    // A session that updates files without prompting writes only these; an
    // outside file would be shown in the dialog, which is cancelled here.
    if (quillet::WritesWithoutAsking(true, false, report)) {
        const QString failure = quillet::MakeFolderForWriting(report, report.path);
        if (failure.isEmpty() &&
            quillet::WriteReportText(report.path, quillet::ReportFileMode::Append, QStringLiteral("r")) &&
            !Within(QFileInfo(report.path).canonicalFilePath(), QFileInfo(work).canonicalFilePath())) {
            Broken(__LINE__, report.path);
        }
    }
    if (quillet::WritesWithoutAsking(true, false, workbook) &&
        quillet::MakeFolderForWriting(workbook, workbook.path).isEmpty()) {
        quillet::OoxmlWorkbookEngine engine;
        engine.lockWait = std::chrono::milliseconds(0);
        engine.userCopyFolder = root.filePath(QStringLiteral("copies"));
        quillet::ExportRequest request{
            workbook.path, QStringLiteral("Title"), {}, {quillet::CellValue::Text(client)}};
        struct Silent : quillet::ExportObserver {
            void progress(const QString&) override {}
        } observer;
        const quillet::ExportOutcome outcome = quillet::RunExport(engine, request, observer);
        if (outcome.saved()) {
            quillet::OoxmlWorkbookEngine reader;
            if (reader.open(workbook.path).failed() || reader.firstEmptyRow(3) != outcome.row + 1 ||
                !Within(QFileInfo(workbook.path).canonicalFilePath(), QFileInfo(work).canonicalFilePath())) {
                Broken(__LINE__, workbook.path);
            }
        }
    }
    // Nothing outside the working folder was touched.
    const QStringList after = Tree(root.path());
    for (const QString& name : after) {
        if (!rootBefore.contains(name) && !Within(name, work) &&
            !Within(name, root.filePath(QStringLiteral("copies")))) {
            Broken(__LINE__, name);
        }
    }
    return 0;
}
