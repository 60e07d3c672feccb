// The names a test file carries ([EXCEL DIR], [EXCEL FILE NAME], the
// client's name and the two client flags) made into a workbook's path, and
// an export into it under the workbook's lock. Traps on broken promises: the
// file's own name ends in ".exl", its folder exists, a folder named without
// ".." stays inside the working folder, and an export that says it saved
// left a workbook that opens with its row. (The file name is cut at its
// first ".", so it cannot climb out with "..".)
//
// Input: one flags byte, then the folder, the file name and the client,
// separated by NUL bytes. ".." folder components are dropped and absolute
// folders made relative, so that the fuzzer only ever writes below its own
// temporary folder.
#include "core/exportplan.h"
#include "document/testdocument.h"
#include "workbook/workbookooxml.h"

#include <QDir>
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

QString Tame(QString folder) {
    folder.replace(u'\\', u'/');
    QStringList parts = folder.split(u'/', Qt::SkipEmptyParts);
    parts.removeAll(QStringLiteral(".."));
    return parts.join(u'/');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 4096) {
        return 0;
    }
    static QTemporaryDir root;
    QTemporaryDir work(root.filePath(QStringLiteral("w")));
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    quillet::TestDocument doc;
    doc.TestBaseName = QStringLiteral("test");
    doc.TestTitle = QStringLiteral("Title");
    doc.ExcelDirectory = Tame(Field(bytes, 0));
    doc.ExcelFileName = Field(bytes, 1);
    doc.ReportOptions(quillet::ReportOption::AutosaveExcelDirectoryAsClient) = (data[0] & 1) != 0;
    doc.ReportOptions(quillet::ReportOption::AutosaveExcelReportAsClient) = (data[0] & 2) != 0;
    const QString client = Field(bytes, 2);
    const QString path = quillet::ExportWorkbookPath(doc, client, work.path(), [](const QString&) {});

    const QFileInfo info(path);
    // A file name with a separator names a folder of its own, which is not
    // made: that export fails with the folder's error, which is told.
    const bool folderMade = QFileInfo(info.path()).isDir() || doc.ExcelFileName.contains(u'/');
    if (!info.fileName().endsWith(QStringLiteral(".exl")) || !folderMade) {
        std::fprintf(stderr, "broken promise at line %d: %s\n", __LINE__, qPrintable(path));
        std::abort();
    }
    if (!QDir::cleanPath(info.absolutePath()).startsWith(QDir(work.path()).absolutePath())) {
        std::fprintf(stderr, "broken promise at line %d: %s\n", __LINE__, qPrintable(path));
        std::abort();
    }
    quillet::OoxmlWorkbookEngine engine;
    engine.lockWait = std::chrono::milliseconds(0);
    engine.userCopyFolder = root.filePath(QStringLiteral("copies"));
    quillet::ExportRequest request{path, QStringLiteral("Title"), {}, {quillet::CellValue::Text(client)}};
    struct Silent : quillet::ExportObserver {
        void progress(const QString&) override {}
    } observer;
    const quillet::ExportOutcome outcome = quillet::RunExport(engine, request, observer);
    if (outcome.saved()) {
        quillet::OoxmlWorkbookEngine reader;
        if (reader.open(path).failed() || reader.firstEmptyRow(3) != outcome.row + 1) {
            std::fprintf(stderr, "broken promise at line %d: %s\n", __LINE__, qPrintable(path));
            std::abort();
        }
    }
    return 0;
}
