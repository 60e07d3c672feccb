#include "core/listtests.h"

#include "document/testdocument.h"
#include "document/testreader.h"

#include <QDir>

namespace quillet {

QList<ListedTest> ListTestsInFolder(TestDocument& doc, const QString& folder) {
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({QStringLiteral("*.qvr")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    QList<ListedTest> tests;
    tests.reserve(names.size());
    const bool here = folder == QStringLiteral(".");
    for (const QString& name : names) {
        LoadTestFile(doc, here ? name : dir.filePath(name));
        ReadTitle(doc);
        tests.append(ListedTest{name, doc.TestTitle});
        ResetTest(doc);
    }
    return tests;
}

} // namespace quillet
