// quillet-tool html TEST --template FILE ...: the web page the "Save As HTML
// File" dialog writes for the same choices.
#include "core/resultsfile.h"
#include "toolcommands.h"

#include "web/htmlconverter.h"
#include "web/webpage.h"

#include <QLocale>

#include <cstdio>

namespace quillet::tool {

namespace {

// The defaults and exit statuses described here are carried out by RunHtml and readArguments
// below; change them together.
const QString htmlUsage =
    QStringLiteral("usage: quillet-tool html TEST.qvr --template FILE.qvm [--email ADDR] [--next-page URL]\n"
                   "                         [--results-url URL] [--lang TAG] [-o OUT]\n"
                   "                         [--insert-into FILE (--before|--after) TEXT]\n\n"
                   "Fills the HTML template with the test and writes the page as the editor's\n"
                   "\"Save As HTML File\" does: a new page, or, with --insert-into, FILE's content\n"
                   "with the generated text put before or after the first occurrence of TEXT (in\n"
                   "any letter case). With -o the page is written to OUT (replaced atomically;\n"
                   "OUT may be FILE itself), byte for byte what the dialog writes; otherwise it\n"
                   "goes to stdout (UTF-8 without the byte order mark that a written file starts\n"
                   "with). A page the test is inserted into is written as UTF-8, its declared\n"
                   "encoding rewritten to say so; a test already on that page keeps its own\n"
                   "names, so that both work.\n\n"
                   "The page's results file (\"Save my answers\", the block at the end of the e-mail,\n"
                   "the POST) names the test by [TEST FINGERPRINT]: \"sha256:\" and the SHA-256 of the\n"
                   "test as it is saved, so a test saved again unchanged keeps its results.\n\n"
                   "  --email ADDR       the value of [EMAIL] (default: the user's settings); the\n"
                   "                     shipped example address or an empty one gives no mail link\n"
                   "  --next-page URL    the value of [NEXT PAGE] (default: the user's settings); the\n"
                   "                     shipped example address or an empty one gives no Continue link\n"
                   "  --results-url URL  the value of [RESULTS URL] (default: the user's settings, empty\n"
                   "                     at first): where the default template's page also sends the\n"
                   "                     client's results file (an HTTP POST of its JSON) on finishing,\n"
                   "                     such as the address quillet-tool serve prints; empty sends\n"
                   "                     nothing\n"
                   "  --lang TAG         the language of a new page (default: the user's locale)\n\n"
                   "exit status: 0 written, 1 a template or file that cannot be read or written,\n"
                   "a section without its end tag, or TEXT not found; 2 a malformed test or bad\n"
                   "arguments (a missing or empty insertion text among them)\n");

// The optional fields keep "not given" apart from "given but empty": --email "" asks for a page
// without a mail link, while leaving --email out takes the address from the user's settings.
struct HtmlArguments {
    QString test;
    QString templatePath;
    std::optional<QString> email;
    std::optional<QString> nextPage;
    std::optional<QString> resultsUrl;
    std::optional<QString> language;
    std::optional<QString> output;
    std::optional<QString> insertInto;
    // Once readArguments has returned true, before and after are never both set, and one of them
    // holds a non-empty text exactly when insertInto is set. RunHtml relies on this.
    std::optional<QString> before;
    std::optional<QString> after;
};

// The single value of an option given at most once; the problem otherwise.
bool singleValue(CommandLine& line, const QString& name, std::optional<QString>& out) {
    const QStringList values = line.parser.values(name);
    // A repeated option is refused rather than letting one value win, even if both values are
    // equal: "-o a.html -o b.html" is an error.
    if (values.size() > 1) {
        // One-letter names get a single dash, so "o" is told as "-o" and "email" as "--email". The
        // status that usageError returns is dropped because RunHtml returns ExitUsage for any
        // false result.
        line.usageError(QStringLiteral("%1%2 is given twice").arg(name.size() == 1 ? u"-" : u"--", name));
        return false;
    }
    // When the option is absent, out is left untouched and so stays empty, which is how RunHtml
    // knows to use the default.
    if (!values.isEmpty()) {
        out = values.first();
    }
    return true;
}

// Reads the arguments; false after telling the problem.
bool readArguments(const QStringList& args, HtmlArguments& out) {
    CommandLine line(QStringLiteral("html"), htmlUsage);
    // Every name read with singleValue below has to be in this list too: QCommandLineParser
    // returns no values for an option that was not declared, so the option would look as if it had
    // not been given.
    const QStringList valued = {
        QStringLiteral("template"),    QStringLiteral("email"),  QStringLiteral("next-page"),
        QStringLiteral("results-url"), QStringLiteral("lang"),   QStringLiteral("o"),
        QStringLiteral("insert-into"), QStringLiteral("before"), QStringLiteral("after")};
    for (const QString& name : valued) {
        line.addValueOption(
            name, QStringLiteral("%1%2 expects a value").arg(name.size() == 1 ? u"-" : u"--", name));
    }
    if (!line.parse(args)) {
        return false;
    }
    // Held in a local optional because HtmlArguments stores the template as a plain string, in
    // which a missing --template could not be told from an empty one.
    std::optional<QString> templatePath;
    // The chain stops at the first option given twice, so only one problem is told per run.
    if (!singleValue(line, QStringLiteral("template"), templatePath) ||
        !singleValue(line, QStringLiteral("email"), out.email) ||
        !singleValue(line, QStringLiteral("next-page"), out.nextPage) ||
        !singleValue(line, QStringLiteral("results-url"), out.resultsUrl) ||
        !singleValue(line, QStringLiteral("lang"), out.language) ||
        !singleValue(line, QStringLiteral("o"), out.output) ||
        !singleValue(line, QStringLiteral("insert-into"), out.insertInto) ||
        !singleValue(line, QStringLiteral("before"), out.before) ||
        !singleValue(line, QStringLiteral("after"), out.after)) {
        return false;
    }
    const QStringList tests = line.parser.positionalArguments();
    if (tests.size() != 1) {
        line.usageError(QStringLiteral("expects exactly one TEST.qvr"));
        return false;
    }
    out.test = tests.first();
    if (!templatePath) {
        line.usageError(QStringLiteral("--template FILE.qvm is required"));
        return false;
    }
    out.templatePath = *templatePath;
    // Tested before the insertion text is chosen below, which looks at --after only if --before is
    // absent and would otherwise quietly ignore one of the two.
    if (out.before && out.after) {
        line.usageError(QStringLiteral("give either --before or --after, not both"));
        return false;
    }
    // Without a page to insert into, the text would have no effect, so it is refused instead of
    // writing a new page that ignores it.
    if (!out.insertInto && (out.before || out.after)) {
        line.usageError(QStringLiteral("--before and --after go with --insert-into FILE"));
        return false;
    }
    if (out.insertInto) {
        // At most one of the two is set by now, so this picks the one given, or an empty optional
        // when neither was. A missing text and an empty one get the same message.
        const std::optional<QString>& text = out.before ? out.before : out.after;
        if (!text || text->isEmpty()) {
            line.usageError(NoInsertionTextMessage + QStringLiteral(" (--before TEXT or --after TEXT)"));
            return false;
        }
    }
    return true;
}

} // namespace

int RunHtml(const QStringList& args) {
    const QString command = QStringLiteral("html");
    if (WantsHelp(args)) {
        PrintOut(htmlUsage);
        return ExitOk;
    }
    HtmlArguments arguments;
    // Whatever the problem was, it ends in ExitUsage; the reason has been told by then.
    if (!readArguments(args, arguments)) {
        return ExitUsage;
    }
    TestDocument doc;
    if (const int status = ReadTestForCommand(command, arguments.test, doc); status != ExitOk) {
        return status;
    }
    HtmlPageValues values;
    // The settings are fetched only if at least one of the three values was left out. All three
    // are then filled in, and the lines below replace those given on the command line.
    if (!arguments.email || !arguments.nextPage || !arguments.resultsUrl) {
        const ProgramSettings settings = UserSettings();
        values.email = settings.DefaultEmail;
        values.nextPage = settings.DefaultNextPage;
        values.resultsUrl = settings.DefaultResultsUrl;
    }
    // value_or goes by whether the option was given, not by whether it has text: --email ""
    // replaces an address from the settings with an empty one.
    values.email = arguments.email.value_or(values.email);
    values.nextPage = arguments.nextPage.value_or(values.nextPage);
    values.resultsUrl = arguments.resultsUrl.value_or(values.resultsUrl);
    // Taken from the test as read, not from the bytes of its file, so that saving an unchanged
    // test again does not cut its earlier results off from it.
    values.fingerprint = TestFingerprint(doc);

    PageRequest request;
    // bcp47Name gives the dashed form that web pages use, such as de-AT, where QLocale's name()
    // would give de_AT.
    request.language = arguments.language.value_or(QLocale::system().bcp47Name());
    if (arguments.insertInto) {
        request.insert = true;
        request.sourcePath = *arguments.insertInto;
        // Before is the fallback, which is right only because readArguments lets --insert-into
        // through with exactly one of the two texts. The same rule means that the optional
        // dereferenced on the next line has a value.
        request.place = arguments.after ? InsertionPlace::After : InsertionPlace::Before;
        request.insertionText = arguments.after ? *arguments.after : *arguments.before;
    }
    QString message;
    const std::optional<QString> content =
        MakePageContent(doc, arguments.templatePath, QString(), values, request, &message);
    // An empty result covers a template or source page that can't be read, a section without its
    // end tag and a text that was not found; message says which. The output is opened only after
    // this, so a failure here leaves an existing OUT as it was.
    if (!content) {
        PrintErr(QStringLiteral("quillet-tool html: ") + message + u'\n');
        return ExitFailure;
    }
    if (!arguments.output) {
        // On stdout the page is followed by a line break, while WritePageFile is handed the bare
        // content.
        PrintOut(*content + LineBreak);
        return ExitOk;
    }
    QString error;
    // OUT may be the page named by --insert-into, since its content has already been read and
    // merged by the time it is replaced.
    if (!WritePageFile(*arguments.output, *content, &error)) {
        PrintErr(QStringLiteral("quillet-tool html: cannot write %1: %2\n").arg(*arguments.output, error));
        return ExitFailure;
    }
    return ExitOk;
}

} // namespace quillet::tool
