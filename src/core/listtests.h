// The tests of a folder, as the main menu lists them.
#pragma once

#include <QList>
#include <QString>

namespace quillet {

class TestDocument;

struct ListedTest {
    QString fileName; // without the folder
    QString title;
};

// Every *.qvr file of folder, sorted by file name (case ignored), with the
// title read from it. The document is used to read each file and is reset
// after each. Throws FileFormatError for a title block without its end tag.
QList<ListedTest> ListTestsInFolder(TestDocument& doc, const QString& folder);

} // namespace quillet
