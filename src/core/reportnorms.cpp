/*
 * Fills in the percentile of each score line from a norm group and writes the note that explains
 * the figures. The results table overload first builds the group and then hands over to the main
 * one. Score lines and group columns meet by header text, so a line's trimmed name must equal the
 * column's header.
 */
#include "core/reportnorms.h"

#include "core/resultstable.h"

namespace quillet {

namespace {

QString Sessions(qsizetype n) {
    return n == 1 ? QStringLiteral("1 session") : QStringLiteral("%1 sessions").arg(n);
}

} // namespace

void AddNormPercentiles(PdfReportContent& content, const NormGroup& group) {
    if (content.scores.isEmpty()) {
        return;
    }
    const QString quoted = u'\'' + group.name + u'\'';
    // Cleared before any early return below, so percentiles from an earlier group cannot remain
    // beside the new note.
    for (ScoreLine& line : content.scores) {
        line.percentile.reset();
    }
    if (group.sessions == 0) {
        content.normNote = {
            QStringLiteral("No percentiles: the norm group %1 holds no sessions.").arg(quoted)};
        return;
    }
    QStringList note;
    note.append(QStringLiteral("Percentiles against %1 of %2.").arg(Sessions(group.sessions), quoted));
    note.append(QStringLiteral("A percentile is the share of those sessions that scored lower, plus half "
                               "the share that scored the same."));
    for (ScoreLine& line : content.scores) {
        const QString header = line.name.trimmed();
        const auto found = group.scoresByHeader.constFind(header);
        if (found == group.scoresByHeader.constEnd()) {
            // Both arguments go in with one call, so a "%1" inside a header or group name is left
            // as plain text.
            note.append(QStringLiteral("%1: n/a, %2 has no column of scores headed \u201c%1\u201d.")
                            .arg(header, quoted));
            continue;
        }
        const qsizetype scored = found->size();
        // With one scored session in the group 'A', the note says "only 1 session of 'A' has a
        // score for it".
        if (scored < FewestNormSessions) {
            note.append(
                scored == 0
                    ? QStringLiteral("%1: n/a, no session of %2 has a score for it.").arg(header, quoted)
                    : QStringLiteral("%1: n/a, only %2 of %3 %4 a score for it.")
                          .arg(header, Sessions(scored), quoted,
                               scored == 1 ? QStringLiteral("has") : QStringLiteral("have")));
            continue;
        }
        line.percentile = NormPercentile(group, header, double(line.score));
        // With 20 sessions of which 18 have this score, the percentile rests on those 18 and the
        // note says so.
        if (scored < group.sessions) {
            note.append(
                QStringLiteral("%1: against the %2 with a score for it.").arg(header, Sessions(scored)));
        }
    }
    content.normNote = note;
}

void AddNormPercentiles(PdfReportContent& content, const ResultsTable& table, const QString& name) {
    AddNormPercentiles(content, NormGroupFromTable(table, name));
}

QString PercentileText(const std::optional<double>& percentile) {
    return percentile ? FixedFigure(*percentile, 1) : QStringLiteral("n/a");
}

QString NormGroupOtherTest(const ResultsTable& table, const QString& path, const QString& testTitle) {
    const QString held = table.title.trimmed();
    const QString test = testTitle.trimmed();
    // Without a test title there is nothing to compare, so the workbook passes; a workbook without
    // a title does not, and is described as holding 'no test'.
    if (test.isEmpty() || held == test) {
        return {};
    }
    return QStringLiteral("The workbook %1 holds the results of '%2', not of '%3'.")
        .arg(path, held.isEmpty() ? QStringLiteral("no test") : held, test);
}

} // namespace quillet
