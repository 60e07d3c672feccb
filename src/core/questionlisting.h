// The plain-text listing of a test's questions that the main menu previews.
#pragma once

#include <QString>

namespace quillet {

class TestDocument;

// "INSTRUCTIONS" and the instructions when there are any, then every question
// with its options as "[ ] " lines (options with an empty text left out),
// lines broken with CR LF. Reads a fully parsed document.
QString QuestionListing(const TestDocument& doc);

} // namespace quillet
