// The rules of a session that need no window: where Back and Forward lead,
// which command buttons a question and the completion screen show, and what
// the completion screen starts by itself.
#pragma once

#include "document/testdocument.h"

#include <optional>

namespace quillet {

// The question Back shows: one before `shown`, and from question 1 the
// furthest one answered. Never a number above questionCount.
Number BackTarget(Number shown, Number furthestAnswered, Number questionCount);
// The question Forward shows: the next one, but never past the first
// unanswered question; from the last question it wraps to question 1.
Number ForwardTarget(Number shown, Number furthestAnswered, Number questionCount);

// What a screen does to the command buttons: shown (true), hidden (false),
// or left as it was (nothing).
struct CommandButtonChanges {
    std::optional<bool> back;
    std::optional<bool> forward;
    std::optional<bool> report;
    std::optional<bool> autoReport;
    std::optional<bool> exportResults;

    bool operator==(const CommandButtonChanges&) const = default;
};

// Question n: the report buttons unless the test hides them; with
// navigation on, Back from question 2 on (never hidden here) and Forward
// exactly when n has been answered before. The export button needs a
// spreadsheet engine as well.
CommandButtonChanges QuestionButtons(const TestDocument& doc, Number n, Number furthestAnswered,
                                     bool exportAvailable);
// The completion screen: Back and Report always; Auto-Report and Export
// (with a spreadsheet engine) unless the test disables all options.
CommandButtonChanges CompletionButtons(const TestDocument& doc, bool exportAvailable);

// The completion screen's text (CR LF line breaks).
QString CompletionText(const TestDocument& doc);
// Client mode: the keys with which the administrator takes over a completed
// session, and the completion text the client sees until then (no Report or
// Back to speak of; the completion message; the administrator's keys).
inline const QString TakeOverKeys = QStringLiteral("Ctrl+Shift+A");
QString ClientCompletionText(const TestDocument& doc);
// The question asked when a session in client mode is left before the test
// was completed.
inline const QString LeaveUnfinishedQuestion =
    QStringLiteral("The test has not been completed. Leave it anyway?");
// Whether completion exports the results by itself: a workbook name, or any
// of the export options 20, 21 and 25 to 31.
bool CompletionExports(const TestDocument& doc);
// Whether completion saves an automatic report: option 18, 19 or 23.
bool CompletionReports(const TestDocument& doc);

} // namespace quillet
