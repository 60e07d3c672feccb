// quillet-tool html TEST --template FILE ...: the web page the "Save As HTML
// File" dialog writes for the same choices.
#include "toolcommands.h"

#include "web/htmlconverter.h"
#include "web/webpage.h"

#include <cstdio>

namespace quillet::tool {

namespace {

const QString htmlUsage =
    QStringLiteral("usage: quillet-tool html TEST.qvr --template FILE.qvm [--email ADDR] [--next-page URL]\n"
                   "                         [-o OUT] [--insert-into FILE (--before|--after) TEXT]\n\n"
                   "Fills the HTML template with the test and writes the page as the editor's\n"
                   "\"Save As HTML File\" does: a new page, or, with --insert-into, FILE's content\n"
                   "with the generated text put before or after the first occurrence of TEXT (in\n"
                   "any letter case). With -o the page is written to OUT (replaced atomically;\n"
                   "OUT may be FILE itself), byte for byte what the dialog writes; otherwise it\n"
                   "goes to stdout (UTF-8 without the byte order mark that a written file starts\n"
                   "with).\n\n"
                   "  --email ADDR       the value of [EMAIL] (default: the user's settings)\n"
                   "  --next-page URL    the value of [NEXT PAGE] (default: the user's settings)\n\n"
                   "exit status: 0 written, 1 a template or file that cannot be read or written,\n"
                   "a section without its end tag, or TEXT not found; 2 a malformed test or bad\n"
                   "arguments (a missing or empty insertion text among them)\n");

struct HtmlArguments {
    QString test;
    QString templatePath;
    std::optional<QString> email;
    std::optional<QString> nextPage;
    std::optional<QString> output;
    std::optional<QString> insertInto;
    std::optional<QString> before;
    std::optional<QString> after;
};

// Reads the arguments; answers an empty text or the problem.
QString readArguments(const QStringList& args, HtmlArguments& out) {
    std::optional<QString> templatePath;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        std::optional<QString>* slot = nullptr;
        if (arg == QStringLiteral("--template")) {
            slot = &templatePath;
        } else if (arg == QStringLiteral("--email")) {
            slot = &out.email;
        } else if (arg == QStringLiteral("--next-page")) {
            slot = &out.nextPage;
        } else if (arg == QStringLiteral("-o")) {
            slot = &out.output;
        } else if (arg == QStringLiteral("--insert-into")) {
            slot = &out.insertInto;
        } else if (arg == QStringLiteral("--before")) {
            slot = &out.before;
        } else if (arg == QStringLiteral("--after")) {
            slot = &out.after;
        } else if (arg.startsWith(u'-') && arg.size() > 1) {
            return QStringLiteral("unknown option \"%1\"").arg(arg);
        } else if (out.test.isEmpty()) {
            out.test = arg;
            continue;
        } else {
            return QStringLiteral("expects exactly one TEST.qvr");
        }
        if (slot->has_value()) {
            return QStringLiteral("%1 is given twice").arg(arg);
        }
        if (i + 1 >= args.size()) {
            return QStringLiteral("%1 expects a value").arg(arg);
        }
        *slot = args[++i];
    }
    if (out.test.isEmpty()) {
        return QStringLiteral("expects exactly one TEST.qvr");
    }
    if (!templatePath) {
        return QStringLiteral("--template FILE.qvm is required");
    }
    out.templatePath = *templatePath;
    if (out.before && out.after) {
        return QStringLiteral("give either --before or --after, not both");
    }
    if (!out.insertInto && (out.before || out.after)) {
        return QStringLiteral("--before and --after go with --insert-into FILE");
    }
    if (out.insertInto) {
        const std::optional<QString>& text = out.before ? out.before : out.after;
        if (!text || text->isEmpty()) {
            return NoInsertionTextMessage + QStringLiteral(" (--before TEXT or --after TEXT)");
        }
    }
    return {};
}

} // namespace

int RunHtml(const QStringList& args) {
    const QString command = QStringLiteral("html");
    if (WantsHelp(args)) {
        PrintOut(htmlUsage);
        return ExitOk;
    }
    HtmlArguments arguments;
    if (const QString problem = readArguments(args, arguments); !problem.isEmpty()) {
        return UsageError(command, problem, htmlUsage);
    }
    TestDocument doc;
    if (const int status = ReadTestForCommand(command, arguments.test, doc); status != ExitOk) {
        return status;
    }
    HtmlAddresses addresses;
    if (!arguments.email || !arguments.nextPage) {
        const ProgramSettings settings = UserSettings();
        addresses = {settings.DefaultEmail, settings.DefaultNextPage};
    }
    addresses.email = arguments.email.value_or(addresses.email);
    addresses.nextPage = arguments.nextPage.value_or(addresses.nextPage);

    HtmlConverterState state;
    QString message;
    if (!BuildHtmlPage(doc, arguments.templatePath, QString(), addresses, state, &message)) {
        PrintErr(QStringLiteral("quillet-tool html: ") + message + u'\n');
        return ExitFailure;
    }
    PageRequest request;
    if (arguments.insertInto) {
        request.insert = true;
        request.sourcePath = *arguments.insertInto;
        request.place = arguments.after ? InsertionPlace::After : InsertionPlace::Before;
        request.insertionText = arguments.after ? *arguments.after : *arguments.before;
    }
    const std::optional<QString> content = ComposePage(doc.TestTitle, state.HtmlPage, request, &message);
    if (!content) {
        PrintErr(QStringLiteral("quillet-tool html: ") + message + u'\n');
        return ExitFailure;
    }
    if (!arguments.output) {
        PrintOut(*content + LineBreak);
        return ExitOk;
    }
    QString error;
    if (!WritePageFile(*arguments.output, *content, &error)) {
        PrintErr(QStringLiteral("quillet-tool html: cannot write %1: %2\n").arg(*arguments.output, error));
        return ExitFailure;
    }
    return ExitOk;
}

} // namespace quillet::tool
