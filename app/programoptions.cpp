/*
 * Turns one table of options into the command-line parser, the usage text, the version text and
 * the manual page of quillet-creator. The table is built at its first use; the parser looks a lone
 * argument up in it, while the usage and the page loop over it to print names and explanations.
 * The synopsis and the description are shared constants, so both outputs word them alike. Nothing
 * here prints or exits: callers receive an action, a string or a ManPage and act on it.
 */
#include "programoptions.h"

#include "core/version.h"

#include <algorithm>

namespace quillet {

namespace {

const QString synopsis = QStringLiteral("quillet-creator [TEST.qvr | RESULTS.exl]");

// The line breaks are set by hand for the usage text, which prints them as they stand; the manual
// page receives the same text, breaks included.
const QString description =
    QStringLiteral("Starts Quillet Creator on its main menu, which lists the tests of the default\n"
                   "test folder. With a test file, that test is begun at once; a path with spaces\n"
                   "may be given without quotes. With a results workbook (.exl), its results\n"
                   "overview opens instead of the main menu.");

// Goes into the usage text alone; the manual page points to quillet-tool in its SEE ALSO section
// instead.
const QString toolNote =
    QStringLiteral("Tests are also checked, printed and reported on from the command line with\n"
                   "quillet-tool (see quillet-tool --help).");

// Gives "--help, -h" for the first entry. The usage measures and prints this same string, so its
// column width fits what is printed.
QString joinedNames(const ProgramOption& option) {
    return option.names.join(QStringLiteral(", "));
}

} // namespace

// The list is a function-local static, so the returned reference stays good after the call.
// Entries appear in the usage and the page in this order, and the first name of each is the one
// shown in the page's synopsis.
const QList<ProgramOption>& ProgramOptions() {
    static const QList<ProgramOption> options = {
        {{QStringLiteral("--help"), QStringLiteral("-h")},
         QStringLiteral("print the usage and exit"),
         ProgramAction::Help},
        {{QStringLiteral("--version")}, QStringLiteral("print the version and exit"), ProgramAction::Version},
        {{QStringLiteral("--check-start")},
         QStringLiteral("start as usual, then quit once the main menu is shown,\n"
                        "printing how many tests it lists; exit status 1 when\n"
                        "the program's data is missing or the menu lists no test"),
         ProgramAction::CheckStart},
    };
    return options;
}

std::optional<ProgramAction> ProgramActionFor(const QStringList& arguments) {
    if (arguments.size() != 1) {
        return std::nullopt;
    }
    for (const ProgramOption& option : ProgramOptions()) {
        // The match is exact and case-sensitive: "--Help" is no option and yields nothing.
        if (option.names.contains(arguments.front())) {
            return option.action;
        }
    }
    return std::nullopt;
}

QString ProgramUsage() {
    QString text =
        QStringLiteral("usage: ") + synopsis + QStringLiteral("\n\n") + description + QStringLiteral("\n\n");
    // The widest name list sets the column: "--check-start" has 13 characters against 10 for
    // "--help, -h", so width becomes 13.
    qsizetype width = 0;
    for (const ProgramOption& option : ProgramOptions()) {
        width = std::max(width, joinedNames(option).size());
    }
    for (const ProgramOption& option : ProgramOptions()) {
        // Five more than width, for the two leading spaces and the three that follow the widest
        // name: 2 + 13 + 3 = 18. Continuation lines then start right under the explanation's first
        // line; change these numbers together.
        const QString indent(width + 5, u' ');
        QString explanation = option.text;
        explanation.replace(u'\n', u'\n' + indent);
        text += QStringLiteral("  ") + joinedNames(option).leftJustified(width + 3) + explanation + u'\n';
    }
    return text + u'\n' + toolNote + u'\n';
}

QString ProgramVersionText() {
    return QStringLiteral("Quillet Creator %1\n").arg(QLatin1String(VersionText));
}

ManPage ProgramManPage() {
    ManPage page;
    page.name = QStringLiteral("quillet-creator");
    page.section = QStringLiteral("1");
    page.summary = QStringLiteral("write, give and score questionnaire tests");
    page.source = QStringLiteral("Quillet Creator %1").arg(QLatin1String(VersionText));
    page.manual = QStringLiteral("User Commands");
    QStringList alone;
    for (const ProgramOption& option : ProgramOptions()) {
        alone.append(option.names.front());
    }
    page.synopsis = {synopsis, QStringLiteral("quillet-creator ") + alone.join(QStringLiteral(" | "))};
    page.description = description;
    ManPage::Section options{QStringLiteral("OPTIONS"),
                             QStringLiteral("An option is one only when it is the whole command line."),
                             false,
                             {}};
    for (const ProgramOption& option : ProgramOptions()) {
        QString text = option.text;
        // The breaks in an option's text suit the usage column only, so here they become spaces
        // and the entry is one running line.
        text.replace(u'\n', u' ');
        options.entries.append({joinedNames(option), text, {}});
    }
    // The section is appended as a copy, so its entries have to be complete before this line.
    page.sections.append(options);
    page.sections.append(
        {QStringLiteral("FILES"),
         QStringLiteral(
             "~/Documents/Quillet Creator (the documents folder of the desktop): the application's own "
             "folder, made at the first start and seeded with the sample tests and the default web-page "
             "template \"HTML Template.qvm\".\n\n"
             "~/.config/Quillet Creator/Quillet Creator.conf: the program settings.\n\n"
             "../share/quillet-creator beside the program's folder (/usr/share/quillet-creator when "
             "installed): the sample tests, the template and the help pages."),
         false,
         {}});
    page.sections.append({QStringLiteral("SEE ALSO"), QStringLiteral("quillet-tool(1)"), false, {}});
    return page;
}

} // namespace quillet
