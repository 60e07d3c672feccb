// The session report: a plain text built from the test, the answers, the
// names, the question label settings and the time of the report. Which
// sections appear is decided by the test's report option flags.
#pragma once

#include "core/sessionanswers.h"
#include "core/settings.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace quillet {

// The names shown in the report's title block.
struct ReportNames {
    QString ClientName;
    QString AdministratorName;
};

// The program settings the report reads; by default, the settings' defaults.
struct ReportFormat {
    QString QuestionPrefix = DefaultProgramSettings().QuestionPrefix;
    QString QuestionSuffix = DefaultProgramSettings().QuestionSuffix;
    bool CarriageReturn = DefaultProgramSettings().CarriageReturn;

    static ReportFormat from(const ProgramSettings& settings);
};

// The time and date as the report writes them.
struct ReportMoment {
    QString time;
    QString date;
};

// The locale's time with hours, minutes and seconds and its short date. The
// time is the locale's long time format with any time-zone field removed
// (en_US: "9:26:53 AM", C: "09:26:53"), so that a report reads the same
// whatever zone the machine is set to.
ReportMoment ReportMomentAt(const QDateTime& at, const QLocale& locale = QLocale::system());
QString ReportTimeFormat(const QLocale& locale);

// The lines of the report's title block and its completion line, as the
// report writes them ("STRESS CHECK REPORT", " FOR CLIENT 7", "Test
// administered by Clinic Desk", "TEST COMPLETED: 9:26:53 AM   3/14/26");
// each empty when the report leaves it out.
struct ReportHeadingLines {
    QString title;
    QString client;
    QString administrator;
    QString completed;
};
ReportHeadingLines ReportHeading(const TestDocument& doc, const ReportNames& names,
                                 const ReportMoment& moment);

// The whole report text, ending with the line break of its last line.
QString BuildReport(const TestDocument& doc, const SessionAnswers& answers, const ReportNames& names,
                    const ReportFormat& format, const ReportMoment& moment);

} // namespace quillet
