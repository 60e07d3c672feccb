// The tests of a folder, as the main menu lists them.
#pragma once

#include <QList>
#include <QString>

namespace quillet {

class TestDocument;

struct ListedTest {
    enum class State {
        Readable,
        Damaged,    // its title block has no end tag
        Unreadable, // the file cannot be read
    };
    QString fileName; // without the folder
    QString title;    // the file name for a test that is not readable
    State state = State::Readable;
    QString problem; // for a damaged or unreadable test: the report, whole

    bool readable() const { return state == State::Readable; }
};

// Every *.qvr file of folder, sorted by file name (case ignored), with the
// title read from it. The document is used to read each file and is reset
// after each. A damaged or unreadable file is listed by its file name with
// its problem, and the listing goes on.
QList<ListedTest> ListTestsInFolder(TestDocument& doc, const QString& folder);

} // namespace quillet
