// The scores of a session's PDF report read against a norm group: the
// client's percentile rank among the sessions of a results workbook, beside
// each score, matched by the workbook's column headers (the export heads a
// sub-scale's column with its name, the total's "Total Score").
#pragma once

#include "core/itemanalysis.h"
#include "core/pdfreport.h"

#include <QString>

namespace quillet {

// The fewest sessions with a score that a percentile is read against.
constexpr qsizetype FewestNormSessions = 2;

// Sets each score line's percentile among the group's scores in the column
// of its name, and the note under the table: the group's size and name, what
// a percentile says, and for each score without one ("n/a") or read against
// fewer sessions than the group holds, why. A score whose column the group
// lacks, or that fewer than FewestNormSessions of its sessions have, gets no
// percentile. Content without scores is left as it is (it has no table).
void AddNormPercentiles(PdfReportContent& content, const NormGroup& group);
// The same against a results table, named as the report names the group
// (the workbook's file name).
void AddNormPercentiles(PdfReportContent& content, const ResultsTable& table, const QString& name);

// A percentile as the report's table shows it: to a tenth ("62.5", "50.0"),
// "n/a" when there is none.
QString PercentileText(const std::optional<double>& percentile);

// Empty when the workbook holds the results of the test titled testTitle (the
// export writes the title above the results); otherwise what is amiss, as a
// sentence that names the workbook at path.
QString NormGroupOtherTest(const ResultsTable& table, const QString& path, const QString& testTitle);

} // namespace quillet
