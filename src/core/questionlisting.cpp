/*
 * Appends to one string in document order, the instructions first and then a numbered block per
 * question, with questions and options both counted from 1.
 */
#include "core/questionlisting.h"

#include "document/testdocument.h"

#include <algorithm>

namespace quillet {

QString QuestionListing(const TestDocument& doc) {
    QString listing;
    if (!doc.TestInstructions.isEmpty()) {
        listing += QStringLiteral("INSTRUCTIONS") + LineBreak + LineBreak + doc.TestInstructions + LineBreak +
                   LineBreak + LineBreak;
    }
    for (int q = 1; q <= doc.QuestionCount; ++q) {
        listing +=
            QStringLiteral("QUESTION ") + QString::number(q) + LineBreak + doc.QuestionText(q) + LineBreak;
        const int options = doc.shownOptionCount(q);
        // The cap keeps the loop within OptionCapacity even when the document reports a larger
        // shown count.
        for (int a = 1; a <= std::min(options, OptionCapacity); ++a) {
            if (!doc.AnswerText(q, a).isEmpty()) {
                listing += QStringLiteral("[ ] ") + doc.AnswerText(q, a) + LineBreak;
            }
        }
        listing += LineBreak;
    }
    return listing;
}

} // namespace quillet
