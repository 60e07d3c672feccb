/*
 * Looks up option box captions by the box's number, counted from 1, and tells which report options
 * depend on the client's name.
 */
#include "core/optioncaptions.h"

namespace quillet {

// There is no range check: every number other than 1 gets the second caption.
QString TestOptionCaption(int i) {
    return i == 1 ? QStringLiteral("Allow Reporting Only When Test Completed")
                  : QStringLiteral("Allow Navigation Buttons");
}

QString ReportOptionBoxCaption(int i) {
    // The order is the numbering: box i reads captions[i - 1], so box 18 gets "Save report as
    // client name" from index 17. An entry inserted or moved shifts the captions after it away
    // from their flags.
    static const char* const captions[ReportOptionCount] = {
        "Report Title",
        "Report Introduction",
        "Report Instructions",
        "Report Multichoice Answers",
        "Report Sub-scale Scores",
        "Report Total Score",
        "Report Number of Questions Completed",
        "Report Date and Time Completed",
        "Report Analysis",
        "Client's Name",
        "Tester's Name",
        "Report Short Answers",
        "Report Long Answers",
        "Report Question",
        "Disable all options during test",
        "Update all files without prompting",
        "Terminate program when test completed",
        "Save report as client name",
        "Create sub-directory as client's name",
        "Create sub-directory as client's name",
        "Save Excel file as client's name",
        "Open Report When Created",
        "Append to file (leave un-checked to create new file each time)",
        "Open report when created",
        "Multichoice Answers",
        "Short Answers",
        "Long Answers",
        "Client Name",
        "Date of Test",
        "Sub-scales",
        "Total Score",
    };
    // A number outside the table gives an empty string instead of reading past the array.
    return (i >= 1 && i <= ReportOptionCount) ? QString::fromUtf8(captions[i - 1]) : QString();
}

bool FollowsClientName(int reportOption) {
    // Tests a range, so an option numbered between these two ends counts as well.
    return reportOption >= ReportOption::AutosaveReportAsClient &&
           reportOption <= ReportOption::AutosaveExcelReportAsClient;
}

} // namespace quillet
