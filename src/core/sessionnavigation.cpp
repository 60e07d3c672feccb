/*
 * Works out where Back and Forward lead, how a screen changes the command buttons, what the
 * completion screen says and whether completion exports or saves a report. The functions keep no
 * state: the answers follow from the question numbers and test options passed in. A button field
 * that a function leaves unset means that the button stays as it was, which is different from
 * false.
 */
#include "core/sessionnavigation.h"

namespace quillet {

Number BackTarget(Number shown, Number furthestAnswered, Number questionCount) {
    // FurthestAnswered never exceeds the question count; should it, the last
    // question is where the search would end anyway.
    const int furthest = std::min<int>(furthestAnswered, questionCount);
    // A position past the end steps back to the last question: with 10 questions, 14 becomes 11
    // here and 10 in the loop.
    int n = std::min<int>(shown, questionCount + 1);
    do {
        n -= 1;
        // From question 1 with 7 answered, n drops to 0 and wraps to 7.
        if (n < 1) {
            n = furthest;
        }
    } while (n > questionCount);
    return Number(n);
}

Number ForwardTarget(Number shown, Number furthestAnswered, Number questionCount) {
    int n = shown + 1;
    // With 4 questions answered, 2 leads to 3, while 5 would lead to 6 and is held at 5, the first
    // unanswered one.
    if (n > furthestAnswered) {
        n = furthestAnswered + 1;
    }
    // This test comes last because the step above can itself pass the end: with all 10 answered,
    // question 10 gives 11, which wraps to 1.
    if (n > questionCount) {
        n = 1;
    }
    return Number(n);
}

CommandButtonChanges QuestionButtons(const TestDocument& doc, Number n, Number furthestAnswered,
                                     bool exportAvailable) {
    CommandButtonChanges changes;
    // Either option is enough to hide all three report buttons; they are set to false here, not
    // left unset.
    const bool reports = !doc.ReportOptions(ReportOption::DisableAllOptions) &&
                         !doc.TestOptions(TestOption::ReportOnlyWhenDone);
    changes.report = reports;
    changes.autoReport = reports;
    changes.exportResults = reports && exportAvailable;
    if (doc.TestOptions(TestOption::NavigationButtons)) {
        if (n > 1) {
            changes.back = true;
        }
        // Unlike back, forward is set both ways, so a Forward button shown for an answered
        // question disappears at the first unanswered one.
        changes.forward = n <= furthestAnswered;
    }
    return changes;
}

CommandButtonChanges CompletionButtons(const TestDocument& doc, bool exportAvailable) {
    CommandButtonChanges changes;
    changes.back = true;
    changes.report = true;
    // With all options disabled, autoReport and exportResults stay unset, so those buttons keep
    // the state the last question gave them. Forward is not touched in either case.
    if (!doc.ReportOptions(ReportOption::DisableAllOptions)) {
        changes.autoReport = true;
        changes.exportResults = exportAvailable;
    }
    return changes;
}

QString CompletionText(const TestDocument& doc) {
    QString text =
        QStringLiteral("You have completed the '") + doc.TestTitle + QStringLiteral("'.") + LineBreak +
        QStringLiteral("Click the 'Report' button to create a report, or use the 'Back' and 'Forward' "
                       "buttons to view and edit your responses.");
    if (!doc.TestCompletionMessage.isEmpty()) {
        text += LineBreak + doc.TestCompletionMessage;
    }
    return text;
}

QString ClientCompletionText(const TestDocument& doc) {
    QString text = QStringLiteral("You have completed the '") + doc.TestTitle + QStringLiteral("'.");
    if (!doc.TestCompletionMessage.isEmpty()) {
        text += LineBreak + doc.TestCompletionMessage;
    }
    return text + LineBreak + LineBreak + QStringLiteral("Administrator: press ") + TakeOverKeys +
           QStringLiteral(" to take over.");
}

bool CompletionExports(const TestDocument& doc) {
    bool wanted = !doc.ExcelFileName.isEmpty() ||
                  doc.ReportOptions(ReportOption::AutosaveExcelDirectoryAsClient) ||
                  doc.ReportOptions(ReportOption::AutosaveExcelReportAsClient);
    // The loop needs the options from ExcelMultichoiceAnswers to ExcelTotalScore to be numbered
    // without a gap; an option placed between them would start an export too.
    for (int i = ReportOption::ExcelMultichoiceAnswers; i <= ReportOption::ExcelTotalScore; ++i) {
        wanted = wanted || doc.ReportOptions(i);
    }
    return wanted;
}

bool CompletionReports(const TestDocument& doc) {
    return doc.ReportOptions(ReportOption::AutosaveReportAsClient) ||
           doc.ReportOptions(ReportOption::AutosaveReportDirectoryAsClient) ||
           doc.ReportOptions(ReportOption::AppendToReportFile);
}

} // namespace quillet
