/*
 * Shared ground of the commands: text output, argument parsing, and the guarded reading of test
 * files. Text meant for stdout passes through PrintOut, which a living CapturedOutput can divert;
 * errors and raw bytes are not diverted. Argument mistakes end in UsageError, so they have one
 * form and one exit status. A test file is read with a size limit, checked for being text and only
 * then parsed, each step reporting its own failure.
 */
#include "toolcommands.h"

#include "core/applicationfolder.h"
#include "document/testreader.h"
#include "platform/settingsstore.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace quillet::tool {

namespace {
// The innermost living CapturedOutput, or null when text goes to stdout. It is a plain variable
// without a lock, so capturing and printing belong on one thread.
CapturedOutput* capture = nullptr;

// Encodes as UTF-8 whatever the locale, and adds no line end. Flushing after each text keeps
// stdout and stderr in the order they were written when both go to the same place.
void write(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}
} // namespace

// doc is ready for use only after ExitOk; a parse that fails may leave it partly filled.
int ReadTestForCommand(const QString& command, const QString& path, TestDocument& doc) {
    QByteArray bytes;
    QString error;
    if (!ReadFileBytes(path, &bytes, &error)) {
        PrintErr(QStringLiteral("quillet-tool ") + command + QStringLiteral(": ") + error + u'\n');
        return ExitFailure;
    }
    if (const QString reason = NotTextReason(bytes); !reason.isEmpty()) {
        PrintErr(QStringLiteral("quillet-tool %1: %2 is not a test file: %3\n").arg(command, path, reason));
        return ExitFailure;
    }
    // What LoadTestFile does, from the bytes already read.
    doc.TestFileName = path;
    // The parser works on the document's own text, so this has to be set before ParseTest.
    doc.TestFileText = JoinTestFileLines(DecodeTestFileBytes(bytes));
    try {
        ParseTest(doc);
    } catch (const FileFormatError& fatal) {
        PrintErr(FatalMessageText(fatal.message(), doc.TestFileName) + u'\n');
        return ExitMalformed;
    }
    return ExitOk;
}

// The checks go from certain to likely: empty, then a single NUL, then a share of control
// characters. The first that applies gives the reason. The NUL's position counts from 0.
QString NotTextReason(const QByteArray& bytes) {
    if (bytes.isEmpty()) {
        return QStringLiteral("the file is empty");
    }
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0) {
        return QStringLiteral("it holds a NUL byte (at byte %1)").arg(nul);
    }
    // Tab, line feed, vertical tab, form feed, carriage return and the old
    // end-of-file mark are what text files hold below the space; a stray
    // other one is a typing slip, many of them are binary data.
    qsizetype controls = 0;
    for (const char byte : bytes) {
        // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20; the
        // cast keeps accented letters and UTF-8 out of the count.
        const auto c = static_cast<unsigned char>(byte);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r' && c != 0x1a) {
            ++controls;
        }
    }
    // Eight are allowed in a small file, one in a hundred bytes in a larger one. At 500 bytes the
    // share would be 5, so 8 holds and the ninth is refused; at 10000 bytes 100 pass and 101 do
    // not.
    if (controls > std::max<qsizetype>(8, bytes.size() / 100)) {
        return QStringLiteral("it is not text (%1 control characters in %2 bytes)")
            .arg(controls)
            .arg(bytes.size());
    }
    return {};
}

CommandLine::CommandLine(QString command, QString usage)
    : command(std::move(command)), usage(std::move(usage)) {
    // Reads "-csv" as the option csv, not as the three letters c, s and v.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Lets options follow the file name, as in "summary WORKBOOK.exl --items".
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    // Declared so that the parser knows the option. parse() does not act on it; the command asks
    // WantsHelp beforehand.
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
}

void CommandLine::addValueOption(const QString& name, const QString& missingValue) {
    // The value's name is what makes the parser expect a value; it does not appear in the tool's
    // messages.
    parser.addOption(QCommandLineOption(name, QString(), QStringLiteral("value")));
    missingValueTexts.insert(name, missingValue);
}

void CommandLine::addFlag(const QString& name) {
    parser.addOption(QCommandLineOption(name));
}

// Options must be declared before this call, or they are reported as unknown. A failure is told
// once, by the first of three ways that fits: unknown option, missing value, the parser's own
// words.
bool CommandLine::parse(const QStringList& args) {
    // The parser skips the first entry as the program's name, so one is put in front.
    if (parser.parse(QStringList{QStringLiteral("quillet-tool")} + args)) {
        return true;
    }
    // The parser's own words name the option without its dashes; the tool's
    // messages quote it as it was written.
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        QString written = unknown.first();
        for (const QString& arg : args) {
            // For "--foo=1" the parser reports "foo". Cutting at the equals sign gives "--foo",
            // which matches once its two dashes are gone, and is quoted that way. If no argument
            // matches, the bare name is used.
            const QString name = arg.section(u'=', 0, 0);
            if (name.startsWith(u'-') &&
                QStringView(name).mid(name.startsWith(QStringLiteral("--")) ? 2 : 1) == unknown.first()) {
                written = name;
                break;
            }
        }
        usageError(QStringLiteral("unknown option \"%1\"").arg(written));
        return false;
    }
    for (auto it = missingValueTexts.cbegin(); it != missingValueTexts.cend(); ++it) {
        const QString dashed = (it.key().size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + it.key();
        // The parser offers no code for a missing value, so its message is searched for the option
        // in quotes. The closing quote keeps "--to" from matching a longer name that begins with
        // it.
        if (parser.errorText().contains(u'\'' + dashed + u'\'')) {
            usageError(it.value());
            return false;
        }
    }
    usageError(parser.errorText());
    return false;
}

int CommandLine::usageError(const QString& problem) const {
    lastProblem = problem;
    return UsageError(command, problem, usage);
}

ProgramSettings UserSettings() {
    QtSettingsStore store;
    return PeekSettings(store, ApplicationFolderPath());
}

// Remembers the capture it replaces, so captures can nest; they must end in the reverse order of
// their start, as local variables do.
CapturedOutput::CapturedOutput() : previous(capture) {
    capture = this;
}

CapturedOutput::~CapturedOutput() {
    capture = previous;
}

void PrintOut(const QString& text) {
    if (capture != nullptr) {
        capture->text += text;
        return;
    }
    write(stdout, text);
}

void PrintErr(const QString& text) {
    write(stderr, text);
}

// fwrite may only fill the buffer, so a full disk can show as late as the flush; both results
// count.
bool PrintBytes(const QByteArray& bytes) {
    const std::size_t size = static_cast<std::size_t>(bytes.size());
    return std::fwrite(bytes.constData(), 1, size, stdout) == size && std::fflush(stdout) == 0;
}

bool WantsHelp(const QStringList& args) {
    return args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"));
}

// One arg() call with all three texts, so a percent sign in what the user typed is not taken for a
// marker.
int UsageError(const QString& command, const QString& problem, const QString& usage) {
    PrintErr(QStringLiteral("quillet-tool %1: %2\n%3").arg(command, problem, usage));
    return ExitUsage;
}

// *error is set on failure only.
bool ReadFileBytes(const QString& path, QByteArray* bytes, QString* error, qint64 limit) {
    const QFileInfo info(path);
    if (!info.exists()) {
        *error = QStringLiteral("cannot read %1: the file does not exist").arg(path);
        return false;
    }
    if (info.isDir()) {
        *error = QStringLiteral("cannot read %1: it is a folder, not a file").arg(path);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    // Read up to one byte beyond the limit: a device or a pipe has no size to
    // ask for beforehand.
    *bytes = file.read(limit + 1);
    // A failed read also returns bytes, perhaps none, so the error has to be asked for separately.
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    // The bytes read so far are dropped, so no caller works on a cut-off file. With the default
    // limit the message says 16 MB.
    if (bytes->size() > limit) {
        bytes->clear();
        *error = QStringLiteral("cannot read %1: it is larger than %2 MB, more than any test holds")
                     .arg(path)
                     .arg(limit / (1024 * 1024));
        return false;
    }
    return true;
}

QString FatalMessageText(const QString& message, const QString& testFileName) {
    return message + QStringLiteral(" in the file: ") + testFileName;
}

void AddResultsFilterOptions(CommandLine& line) {
    line.addValueOption(QStringLiteral("client"), QStringLiteral("--client needs a TEXT"));
    line.addValueOption(QStringLiteral("from"), QStringLiteral("--from needs a day (YYYY-MM-DD)"));
    line.addValueOption(QStringLiteral("to"), QStringLiteral("--to needs a day (YYYY-MM-DD)"));
}

// Needs AddResultsFilterOptions before parse(). An option that was not given leaves its day in
// filter untouched, and the first bad day ends the reading.
bool ReadResultsFilter(const CommandLine& line, ResultsFilter& filter, int* status) {
    filter.client = line.parser.value(QStringLiteral("client"));
    // Each name is paired with a pointer to its field, so the loop writes straight into filter.
    for (const auto& [name, day] :
         {std::pair{QStringLiteral("from"), &filter.from}, std::pair{QStringLiteral("to"), &filter.to}}) {
        if (!line.parser.isSet(name)) {
            continue;
        }
        const QString text = line.parser.value(name);
        *day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        // A date in the right form can still be no day: 2023-02-30 is refused here.
        if (!day->isValid()) {
            *status =
                line.usageError(QStringLiteral("--%1 \"%2\" is not a day (YYYY-MM-DD)").arg(name, text));
            return false;
        }
    }
    return true;
}

} // namespace quillet::tool
