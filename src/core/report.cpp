/*
 * Assembles the session report by appending sections to one string in a fixed order, most of them
 * switched by the document's numbered report options. ReportMomentAt turns a date and time into
 * locale text, ReportHeading turns the names and that moment into title lines, and BuildReport
 * joins those lines with answers, scores and analyses. Nothing is remembered between calls, so the
 * caller supplies the moment and the format each time.
 */
#include "core/report.h"

#include "core/scoring.h"
#include "core/settings.h"

namespace quillet {

ReportFormat ReportFormat::from(const ProgramSettings& settings) {
    return ReportFormat{settings.QuestionPrefix, settings.QuestionSuffix, settings.CarriageReturn};
}

// Walks the format once and copies what it keeps: "h:mm:ss AP t" becomes "h:mm:ss AP", while a t
// inside quotes is copied as literal text. The quote marks are kept too, since QLocale needs them
// when it applies the format.
QString ReportTimeFormat(const QLocale& locale) {
    // Drop the time-zone field ("t", "tt", ...) outside quoted text, with the
    // spaces that separate it from the rest.
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
        } else if (!quoted && c == QLatin1Char('t')) {
            // The spaces before the field are already in the result, so they are taken back from
            // its end; those after it are skipped by moving the index on.
            while (!result.isEmpty() && result.back().isSpace()) {
                result.chop(1);
            }
            while (i + 1 < format.size() && format.at(i + 1) == QLatin1Char('t')) {
                ++i;
            }
            while (i + 1 < format.size() && format.at(i + 1).isSpace()) {
                ++i;
            }
            continue;
        }
        result.append(c);
    }
    result = result.trimmed();
    if (!result.contains(QLatin1Char('s'))) {
        // A locale whose long format has no seconds still gets them.
        return QStringLiteral("HH:mm:ss");
    }
    return result;
}

ReportMoment ReportMomentAt(const QDateTime& at, const QLocale& locale) {
    return ReportMoment{locale.toString(at.time(), ReportTimeFormat(locale)),
                        locale.toString(at.date(), QLocale::ShortFormat)};
}

namespace {

QString number(qint64 n) {
    return QString::number(n);
}

// A range matches when low <= score <= high; wide arithmetic, so the bounds
// -32768 and 32767 compare without overflow.
bool inRange(qint64 score, Number low, Number high) {
    return score >= qint64(low) && score <= qint64(high);
}

} // namespace

// The option flag alone does not bring the client or administrator line: the name must be
// non-empty too. A line left out stays an empty string, which is what BuildReport tests for all
// but the title.
ReportHeadingLines ReportHeading(const TestDocument& doc, const ReportNames& names,
                                 const ReportMoment& moment) {
    ReportHeadingLines heading;
    if (doc.ReportOptions(1)) {
        heading.title = (doc.TestTitle + QStringLiteral(" Report")).toUpper();
    }
    if (!names.ClientName.isEmpty() && doc.ReportOptions(10)) {
        heading.client = QStringLiteral(" FOR ") + names.ClientName.toUpper();
    }
    if (!names.AdministratorName.isEmpty() && doc.ReportOptions(11)) {
        heading.administrator = QStringLiteral("Test administered by ") + names.AdministratorName;
    }
    if (doc.ReportOptions(8)) {
        heading.completed =
            QStringLiteral("TEST COMPLETED: ") + moment.time + QStringLiteral("   ") + moment.date;
    }
    return heading;
}

QString BuildReport(const TestDocument& doc, const SessionAnswers& answers, const ReportNames& names,
                    const ReportFormat& format, const ReportMoment& moment) {
    const QString& LB = LineBreak;
    auto flag = [&doc](int i) { return doc.ReportOptions(i); };
    // With CarriageReturn off the break is empty, so label and answer share a line; with it on the
    // answer starts below its label.
    const QString answerBreak = format.CarriageReturn ? LB : QString();

    const ReportHeadingLines heading = ReportHeading(doc, names, moment);
    QString text;
    // Reserves room up front to spare regrowth: 50 questions give 4096 + 4800 = 8896 characters.
    // It is an estimate, not a limit.
    text.reserve(4096 + doc.QuestionCount * 96);
    text += heading.title;
    if (!heading.client.isEmpty()) {
        text += LB + heading.client;
    }
    text += LB + LB;
    if (!heading.administrator.isEmpty()) {
        text += heading.administrator + LB + LB;
    }
    if (flag(2)) {
        text += QStringLiteral("INTRODUCTION") + LB + LB + doc.TestIntroduction + LB + LB;
    }
    if (flag(3)) {
        text += QStringLiteral("INSTRUCTIONS") + LB + LB + doc.TestInstructions + LB + LB;
    }
    if (!heading.completed.isEmpty()) {
        text += LB + heading.completed + LB + LB;
    }
    if (flag(7)) {
        text += number(answers.FurthestAnswered) + QStringLiteral(" of ") + number(doc.QuestionCount) +
                QStringLiteral(" questions completed.") + LB + LB;
    }
    if (flag(4)) {
        text += QStringLiteral("QUESTION RESPONSES:") + LB;
    }

    QString unanswered;
    for (int q = 1; q <= doc.QuestionCount; ++q) {
        // Answers sit at the index of their question, counted from 1. A list too short to reach q
        // reads as option 0 and no typed text, which counts as unanswered.
        const Number c = q < answers.ChosenOption.size() ? answers.ChosenOption[q] : Number(0);
        static const QString none;
        const QString& typed = q < answers.TypedAnswer.size() ? answers.TypedAnswer[q] : none;
        // The range test comes first, so AnswerText is not asked for option 0 or for one beyond
        // OptionCapacity.
        const bool chosenHasText = c >= 1 && c <= OptionCapacity && !doc.AnswerText(q, c).isEmpty();
        if (typed.isEmpty() && !chosenHasText) {
            if (!unanswered.isEmpty()) {
                unanswered.append(QLatin1String(", "));
            }
            unanswered.append(QString::number(q));
            continue;
        }
        QStringView answer;
        bool reported = false;
        switch (doc.QuestionType(q)) {
        case TemplateChoice:
        case OwnChoice:
            reported = flag(4);
            // A choice question carries no typed text; one given anyway is
            // not an option to print.
            if (chosenHasText) {
                answer = doc.AnswerText(q, c);
            }
            break;
        case ShortAnswer:
            reported = flag(12);
            answer = typed;
            break;
        case LongAnswer:
            reported = flag(13);
            answer = typed;
            break;
        // Any other type leaves reported false, so its answer is not printed, although the
        // question is not listed as unanswered either.
        default:
            break;
        }
        if (!reported) {
            continue;
        }
        text.append(format.QuestionPrefix)
            .append(QString::number(q))
            .append(format.QuestionSuffix)
            .append(answerBreak);
        if (flag(14)) {
            text.append(doc.QuestionText(q)).append(QLatin1String(" =  "));
        }
        text.append(answer).append(LB);
    }
    if (flag(4) && !unanswered.isEmpty()) {
        text += LB + QStringLiteral("QUESTIONS NOT ANSWERED: ") + unanswered + QStringLiteral(".") + LB + LB;
    }

    // Scored whatever the options say, because the total's analysis further down depends on the
    // document's range count and not on a flag.
    const SessionScores scores = ScoreSession(doc, answers);
    if (flag(5) && doc.SubscaleCount > 0) {
        text += LB + QStringLiteral("SUBSCALE SCORES") + LB;
        for (int s = 1; s <= doc.SubscaleCount; ++s) {
            text += doc.SubscaleName(s) + QStringLiteral(": ") + number(scores.SubscaleSum[s]) + LB;
        }
    }
    if (flag(6)) {
        text += LB + QStringLiteral("CUMULATIVE SCORE= ") + number(scores.TotalScore) + LB;
    }
    if (flag(9) && doc.SubscaleCount > 0) {
        text += LB + QStringLiteral("ANALYSIS OF SUBSCALES:") + LB;
        QString analysis;
        // Each range is tested on its own with both ends included, so overlapping ranges each add
        // a line: a sum of 10 matches both 0 to 10 and 10 to 20.
        for (int s = 1; s <= doc.SubscaleCount; ++s) {
            for (int r = 1; r <= doc.SubscaleAnalysisCount(s); ++r) {
                if (inRange(scores.SubscaleSum[s], doc.SubscaleAnalysisLow(s, r),
                            doc.SubscaleAnalysisHigh(s, r))) {
                    analysis +=
                        doc.SubscaleName(s) + QStringLiteral(" = ") + doc.SubscaleAnalysisText(s, r) + LB;
                }
            }
        }
        // The collected lines already end in a break, so one more gives the same blank line that
        // "none" gets from two.
        text += analysis.isEmpty() ? QStringLiteral("none") + LB + LB : analysis + LB;
    }
    if (doc.TotalAnalysisCount > 0) {
        text += LB + QStringLiteral("ANALYSIS OF TOTAL SCORE:") + LB;
        QString analysis;
        for (int r = 1; r <= doc.TotalAnalysisCount; ++r) {
            if (inRange(scores.TotalScore, doc.TotalAnalysisLow(r), doc.TotalAnalysisHigh(r))) {
                analysis += doc.TotalAnalysisText(r) + LB;
            }
        }
        text += analysis.isEmpty() ? QStringLiteral("none") + LB + LB : analysis + LB + LB;
    }
    return text;
}

} // namespace quillet
