// The editor's document: the test being edited, whether it differs from what
// was last loaded or saved, and the history of its changes.
//
// Every change the pages make goes through change(), which runs the edit on
// the test document and records it as one QUndoCommand. A change that leaves
// the document as it was records nothing. Changes with the same merge id that
// follow each other (typing in one box) merge into one step; a step that ends
// where it began disappears. "Modified" is the undo stack's clean state: undoing
// back to what was saved makes the document unmodified again.
#pragma once

#include "document/testdocument.h"

#include <QObject>
#include <QUndoStack>

#include <functional>
#include <memory>

namespace quillet {

// The parts of the document an edit may touch; a step keeps only those.
enum DocumentPart : unsigned {
    TextsPart = 1,     // title, the three long texts, the four folder and file names
    OptionsPart = 2,   // the test and report option flags
    SubscalesPart = 4, // sub-scales with their ranges
    TotalsPart = 8,    // total-score ranges
    TemplatePart = 16, // the answer template
    QuestionsPart = 32,
    AllParts = 63,
};

// The editable content of some parts of a document, as plain values.
class DocumentSnapshot {
public:
    static DocumentSnapshot of(const TestDocument& doc, unsigned parts);
    void restore(TestDocument& doc) const;
    unsigned parts() const { return parts_; }
    friend bool operator==(const DocumentSnapshot&, const DocumentSnapshot&) = default;

    struct Range {
        Number low = 0;
        Number high = 0;
        QString text;
        friend bool operator==(const Range&, const Range&) = default;
    };
    struct Option {
        QString text;
        Number value = 0;
        friend bool operator==(const Option&, const Option&) = default;
    };
    struct Subscale {
        QString name;
        QList<Range> ranges;
        friend bool operator==(const Subscale&, const Subscale&) = default;
    };
    struct Question {
        QString text;
        Number type = 0;
        Number subscale = 0;
        QList<Option> answers;
        friend bool operator==(const Question&, const Question&) = default;
    };

private:
    unsigned parts_ = 0;
    QStringList texts;
    QList<bool> flags;
    QList<Subscale> subscales;
    QList<Range> totals;
    QList<Option> templateOptions;
    QList<Question> questions;
};

class EditorDocument : public QObject {
    Q_OBJECT
public:
    explicit EditorDocument(TestDocument& doc, QObject* parent = nullptr);
    ~EditorDocument() override;

    TestDocument& document() { return doc; }
    const TestDocument& document() const { return doc; }
    QString fileName() const { return doc.TestFileName; }
    bool isModified() const { return !undo.isClean(); }
    QUndoStack* undoStack() { return &undo; }

    // Runs edit on the document as one step named label. `parts` says what it
    // may touch; mergeId >= 0 merges with a directly preceding step of the same
    // id. Answers whether the document changed.
    bool change(const QString& label, unsigned parts, const std::function<void(TestDocument&)>& edit,
                int mergeId = -1);

    // The page the following changes are made on (an index the window gives,
    // -1 none): undo and redo report it, so that the change can be shown.
    void setPlace(int place) { currentPlace = place; }
    int place() const { return currentPlace; }

    // The document now holds what its file holds (loaded, new or saved under a
    // new name): no history, not modified.
    void reset();
    // The document was written to its file: not modified from here on.
    void markSaved();

Q_SIGNALS:
    // The document was changed by a step of its own: views show `parts` again.
    void changed(unsigned parts);
    // The document was changed by undo or redo, back to or on from a change
    // made on `place`: views show `parts` again.
    void restored(unsigned parts, int place);
    void modifiedChanged(bool modified);

private:
    friend class SnapshotCommand;
    void apply(const DocumentSnapshot& snapshot, int place);

    TestDocument& doc;
    QUndoStack undo;
    int currentPlace = -1;
};

} // namespace quillet
