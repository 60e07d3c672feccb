/*
 * Keeps the history of edits as pairs of snapshots, taken of the touched parts before and after
 * each edit. EditorDocument::change takes both, and pushes a SnapshotCommand if they differ; undo
 * and redo later hand one of them to apply, which writes it back and tells the views. An edit must
 * therefore name every part it touches, since changes to an unnamed part are neither noticed nor
 * undone. The TestDocument is held by reference and has to outlive the EditorDocument.
 */
#include "editor/editordocument.h"

#include "editor/editorrules.h"

#include <QUndoCommand>

namespace quillet {

DocumentSnapshot DocumentSnapshot::of(const TestDocument& doc, unsigned parts) {
    DocumentSnapshot s;
    // Kept with the values so that restore can tell a part that was left out from one that is
    // empty. An empty list of questions means "no questions" only if QuestionsPart is set.
    s.parts_ = parts;
    if (parts & TextsPart) {
        // restore reads these by position, from 0 for the title to 7 for the autosave name, so
        // both lists must change together.
        s.texts = {doc.TestTitle,       doc.TestIntroduction, doc.TestInstructions, doc.TestCompletionMessage,
                   doc.ReportDirectory, doc.ExcelDirectory,   doc.ExcelFileName,    doc.AutosaveFileName};
    }
    if (parts & OptionsPart) {
        // Both kinds of flags share one list, test options first; restore relies on that order.
        for (int i = 1; i <= TestOptionCount; ++i) {
            s.flags << doc.TestOptions(i);
        }
        for (int i = 1; i <= ReportOptionCount; ++i) {
            s.flags << doc.ReportOptions(i);
        }
    }
    if (parts & SubscalesPart) {
        for (int k = 1; k <= doc.SubscaleCount; ++k) {
            Subscale sub{doc.SubscaleName(k), {}};
            for (int r = 1; r <= doc.SubscaleAnalysisCount(k); ++r) {
                sub.ranges << Range{doc.SubscaleAnalysisLow(k, r), doc.SubscaleAnalysisHigh(k, r),
                                    doc.SubscaleAnalysisText(k, r)};
            }
            s.subscales << sub;
        }
    }
    if (parts & TotalsPart) {
        for (int k = 1; k <= doc.TotalAnalysisCount; ++k) {
            s.totals << Range{doc.TotalAnalysisLow(k), doc.TotalAnalysisHigh(k), doc.TotalAnalysisText(k)};
        }
    }
    if (parts & TemplatePart) {
        for (int k = 1; k <= doc.TemplateCount; ++k) {
            s.templateOptions << Option{doc.TemplateAnswerText(k), doc.TemplateAnswerValue(k)};
        }
    }
    if (parts & QuestionsPart) {
        for (int q = 1; q <= doc.QuestionCount; ++q) {
            Question question{doc.QuestionText(q), doc.QuestionType(q), doc.QuestionSubscale(q), {}};
            // Answers are copied whatever the type of the question, including types for which the
            // file gets no answer lines.
            for (int a = 1; a <= doc.AnswerCount(q); ++a) {
                question.answers << Option{doc.AnswerText(q, a), doc.AnswerValue(q, a)};
            }
            s.questions << question;
        }
    }
    return s;
}

void DocumentSnapshot::restore(TestDocument& doc) const {
    if (parts_ & TextsPart) {
        doc.TestTitle = texts[0];
        doc.TestIntroduction = texts[1];
        doc.TestInstructions = texts[2];
        doc.TestCompletionMessage = texts[3];
        doc.ReportDirectory = texts[4];
        doc.ExcelDirectory = texts[5];
        doc.ExcelFileName = texts[6];
        doc.AutosaveFileName = texts[7];
    }
    if (parts_ & OptionsPart) {
        for (int i = 1; i <= TestOptionCount; ++i) {
            doc.TestOptions(i) = flags[i - 1];
        }
        for (int i = 1; i <= ReportOptionCount; ++i) {
            // Report options stand behind the test options, so report option 1 is at index
            // TestOptionCount.
            doc.ReportOptions(i) = flags[TestOptionCount + i - 1];
        }
    }
    if (parts_ & SubscalesPart) {
        // Set before the loop, which runs up to it. Entries past a smaller new count are not
        // cleared here; the count marks where the valid ones end.
        doc.SubscaleCount = Number(subscales.size());
        for (int k = 1; k <= doc.SubscaleCount; ++k) {
            const Subscale& sub = subscales[k - 1];
            doc.SubscaleName(k) = sub.name;
            doc.SubscaleAnalysisCount(k) = Number(sub.ranges.size());
            for (int r = 1; r <= sub.ranges.size(); ++r) {
                doc.SubscaleAnalysisLow(k, r) = sub.ranges[r - 1].low;
                doc.SubscaleAnalysisHigh(k, r) = sub.ranges[r - 1].high;
                doc.SubscaleAnalysisText(k, r) = sub.ranges[r - 1].text;
            }
        }
    }
    if (parts_ & TotalsPart) {
        doc.TotalAnalysisCount = Number(totals.size());
        for (int k = 1; k <= totals.size(); ++k) {
            doc.TotalAnalysisLow(k) = totals[k - 1].low;
            doc.TotalAnalysisHigh(k) = totals[k - 1].high;
            doc.TotalAnalysisText(k) = totals[k - 1].text;
        }
    }
    if (parts_ & TemplatePart) {
        doc.TemplateCount = Number(templateOptions.size());
        for (int k = 1; k <= templateOptions.size(); ++k) {
            doc.TemplateAnswerText(k) = templateOptions[k - 1].text;
            doc.TemplateAnswerValue(k) = templateOptions[k - 1].value;
        }
    }
    if (parts_ & QuestionsPart) {
        doc.QuestionCount = Number(questions.size());
        for (int q = 1; q <= questions.size(); ++q) {
            const Question& question = questions[q - 1];
            doc.QuestionText(q) = question.text;
            doc.QuestionType(q) = question.type;
            doc.QuestionSubscale(q) = question.subscale;
            doc.AnswerCount(q) = Number(question.answers.size());
            for (int a = 1; a <= question.answers.size(); ++a) {
                doc.AnswerText(q, a) = question.answers[a - 1].text;
                doc.AnswerValue(q, a) = question.answers[a - 1].value;
            }
        }
    }
    // Derived values are not part of a snapshot, so they are worked out again once the parts are
    // back.
    RefreshDerived(doc);
}

// One step of the history: the touched parts before and after.
class SnapshotCommand : public QUndoCommand {
public:
    SnapshotCommand(EditorDocument& owner, const QString& label, DocumentSnapshot before,
                    DocumentSnapshot after, int mergeId, int place)
        : QUndoCommand(label), owner(owner), before(std::move(before)), after(std::move(after)),
          mergeId(mergeId), place(place) {}

    void undo() override { owner.apply(before, place); }
    void redo() override {
        // The edit itself already changed the document when it was recorded.
        if (recorded) {
            // QUndoStack::push calls redo at once. That first call is used up here, and later ones
            // are real redos that go on to apply.
            recorded = false;
            return;
        }
        owner.apply(after, place);
    }
    // Qt does not try to merge commands with id -1, the default of change, so such edits stay
    // steps of their own.
    int id() const override { return mergeId; }
    bool mergeWith(const QUndoCommand* other) override {
        // The cast relies on the stack holding nothing but SnapshotCommands, which is what change
        // pushes.
        const auto* next = static_cast<const SnapshotCommand*>(other);
        // With different parts, before and after would no longer cover the same content; with
        // different places, undo would report the wrong page for some of the change.
        if (next->mergeId != mergeId || next->before.parts() != before.parts() || next->place != place) {
            return false;
        }
        // The first before stays and the latest after replaces the old one. Typing "a", "ab",
        // "abc" into an empty box is undone in one go, back to empty.
        after = next->after;
        if (after == before) {
            // QUndoStack removes an obsolete command, so typing a letter and deleting it again
            // leaves no step.
            setObsolete(true);
        }
        return true;
    }

private:
    EditorDocument& owner;
    DocumentSnapshot before;
    DocumentSnapshot after;
    int mergeId;
    int place;
    bool recorded = true;
};

EditorDocument::EditorDocument(TestDocument& doc, QObject* parent) : QObject(parent), doc(doc) {
    connect(&undo, &QUndoStack::cleanChanged, this, [this](bool clean) { Q_EMIT modifiedChanged(!clean); });
}

EditorDocument::~EditorDocument() = default;

bool EditorDocument::change(const QString& label, unsigned parts,
                            const std::function<void(TestDocument&)>& edit, int mergeId) {
    DocumentSnapshot before = DocumentSnapshot::of(doc, parts);
    edit(doc);
    // Comes before the second snapshot, so that whatever it alters in the named parts belongs to
    // the same step.
    RefreshDerived(doc);
    DocumentSnapshot after = DocumentSnapshot::of(doc, parts);
    if (after == before) {
        return false;
    }
    // The stack takes ownership of the command and may delete it during push if it merges. The
    // signal follows the push, so listeners find the history and isModified up to date.
    undo.push(new SnapshotCommand(*this, label, std::move(before), std::move(after), mergeId, currentPlace));
    Q_EMIT changed(parts);
    return true;
}

void EditorDocument::reset() {
    // Clearing a QUndoStack also returns it to the clean state, so no separate setClean is needed.
    undo.clear();
}

void EditorDocument::markSaved() {
    // Qt does not merge into the command at the clean position, so typing on after a save starts a
    // new step and undo can stop at the saved text.
    undo.setClean();
}

void EditorDocument::apply(const DocumentSnapshot& snapshot, int place) {
    snapshot.restore(doc);
    // Sent after the document is whole again, with the place stored in the step, which may differ
    // from currentPlace.
    Q_EMIT restored(snapshot.parts(), place);
}

} // namespace quillet
