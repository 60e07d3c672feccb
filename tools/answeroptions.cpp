/*
 * Takes answers and report settings from the command line in three stages: the options are
 * registered on the command line, the parsed text is gathered into AnswerArguments, and that is
 * checked against a test document to build AnswerOptions. The reading stage checks only the shape
 * of each answer, since it has no document; question and option numbers are judged in the
 * resolving stage. Both later stages stop at the first bad value, returning nullopt with a message
 * in the caller's error string.
 */
#include "answeroptions.h"

#include "core/settings.h"
#include "toolcommands.h"

namespace quillet {

namespace {

// Callers may pass a null error pointer when they don't want the message.
void setError(QString* error, const QString& text) {
    if (error) {
        *error = text;
    }
}

} // namespace

namespace {
// ReadAnswerOptions looks these names up again as literals, so a rename has to be made in both
// places.
const char* const ValueOptions[] = {"answer", "client", "administrator", "at", "prefix", "suffix"};
} // namespace

void AddAnswerOptions(tool::CommandLine& commandLine) {
    for (const char* name : ValueOptions) {
        const QString option = QString::fromLatin1(name);
        commandLine.addValueOption(option, QStringLiteral("--%1 needs a value").arg(option));
    }
    commandLine.addFlag(QStringLiteral("carriage-return"));
}

std::optional<AnswerArguments> ReadAnswerOptions(const QCommandLineParser& parser, QString* error) {
    AnswerArguments result;
    for (const QString& value : parser.values(QStringLiteral("answer"))) {
        const qsizetype equals = value.indexOf(QLatin1Char('='));
        bool ok = false;
        // Without an equals sign, or with nothing before it, ok stays false, so the one check
        // below also covers a malformed pair.
        const int question = equals > 0 ? value.left(equals).trimmed().toInt(&ok) : 0;
        if (!ok) {
            setError(error,
                     QStringLiteral("--answer takes N=VALUE, with N the question's number: %1").arg(value));
            return std::nullopt;
        }
        // Only the first equals sign splits, so "3=a=b" gives question 3 the value "a=b", and "3="
        // gives it an empty value.
        result.answers.append({question, value.mid(equals + 1)});
    }
    // A repeated option counts with its last value.
    const auto last = [&](const char* name) -> std::optional<QString> {
        const QStringList values = parser.values(QString::fromLatin1(name));
        if (values.isEmpty()) {
            return std::nullopt;
        }
        return values.last();
    };
    result.client = last("client");
    result.administrator = last("administrator");
    result.at = last("at");
    result.prefix = last("prefix");
    result.suffix = last("suffix");
    result.carriageReturn = parser.isSet(QStringLiteral("carriage-return"));
    return result;
}

std::optional<AnswerOptions> ResolveAnswerOptions(const AnswerArguments& arguments, const TestDocument& doc,
                                                  const ProgramSettings& settings, const QDateTime& now,
                                                  QString* error) {
    AnswerOptions result;
    result.answers = SessionAnswers(doc.QuestionCount);
    for (const AnswerArguments::Answer& answer : arguments.answers) {
        const int q = answer.question;
        // Reading accepts any integer, so "0=x" gets this far and is refused here, before q is
        // used as an index.
        if (q < 1 || q > doc.QuestionCount) {
            setError(error, QStringLiteral("--answer %1: the test has no question %1 (it has %2)")
                                .arg(q)
                                .arg(doc.QuestionCount));
            return std::nullopt;
        }
        const Number type = doc.QuestionType(q);
        if (type == ShortAnswer || type == LongAnswer) {
            QString typed = answer.value;
            // The pairs go first; replacing "\n" alone would leave a stray "\r" before each
            // LineBreak.
            typed.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), LineBreak);
            result.answers.TypedAnswer[q] = typed;
            result.answers.ChosenOption[q] = 0;
        } else {
            bool ok = false;
            const int option = answer.value.trimmed().toInt(&ok);
            // The session shows only the options that have a text.
            if (!ok || option < 1 || option > doc.shownOptionCount(q) ||
                doc.AnswerText(q, option).isEmpty()) {
                QStringList offered;
                for (int a = 1; a <= doc.shownOptionCount(q); ++a) {
                    if (!doc.AnswerText(q, a).isEmpty()) {
                        offered.append(QString::number(a));
                    }
                }
                setError(error,
                         QStringLiteral("--answer %1=%2: question %1 has no option %2 (its options: %3)")
                             .arg(q)
                             .arg(answer.value)
                             .arg(offered.isEmpty() ? QStringLiteral("none")
                                                    : offered.join(QStringLiteral(", "))));
                return std::nullopt;
            }
            result.answers.ChosenOption[q] = Number(option);
            result.answers.TypedAnswer[q].clear();
        }
        // Answers may come in any order: after question 5, question 2 doesn't lower the mark.
        result.answers.FurthestAnswered = std::max<Number>(result.answers.FurthestAnswered, Number(q));
    }

    result.names.ClientName = arguments.client.value_or(QString());
    result.names.AdministratorName = arguments.administrator.value_or(QString());
    result.format = ReportFormat::from(settings);
    // An empty prefix or suffix still replaces the one from the settings; only an absent option
    // keeps it.
    if (arguments.prefix) {
        result.format.QuestionPrefix = *arguments.prefix;
    }
    if (arguments.suffix) {
        result.format.QuestionSuffix = *arguments.suffix;
    }
    // The flag can only switch this on; leaving it out keeps the value from the settings.
    if (arguments.carriageReturn) {
        result.format.CarriageReturn = true;
    }
    if (arguments.at) {
        // An impossible date such as 2023-02-30 parses as invalid and is refused, not rolled over
        // to March.
        result.at = QDateTime::fromString(arguments.at->trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!result.at.isValid()) {
            setError(error, QStringLiteral("--at takes \"YYYY-MM-DD HH:MM:SS\": %1").arg(*arguments.at));
            return std::nullopt;
        }
    } else {
        result.at = now;
    }
    return result;
}

} // namespace quillet
