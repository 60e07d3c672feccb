/*
 * Lists a folder's tests by loading them one after another into the caller's document, reading the
 * title, and resetting the document before the next. A failure is recorded in that file's entry
 * and the loop carries on.
 */
#include "core/listtests.h"

#include "core/reportfileerror.h"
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
    for (const QString& name : names) {
        const QString path = dir.absoluteFilePath(name);
        // The title starts as the file name, so both failure branches keep it; only a ReadTitle
        // that returns without throwing replaces it.
        ListedTest test{name, name, ListedTest::State::Readable, {}};
        if (!LoadTestFile(doc, path)) {
            test.state = ListedTest::State::Unreadable;
            test.problem = UnreadableTestText(path, TestReadFailure(path));
        } else {
            try {
                ReadTitle(doc);
                test.title = doc.TestTitle;
            } catch (const FileFormatError& error) {
                test.state = ListedTest::State::Damaged;
                test.problem = FileErrorText(error.message(), path);
            }
        }
        tests.append(test);
        ResetTest(doc);
    }
    return tests;
}

} // namespace quillet
