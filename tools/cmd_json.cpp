// quillet-tool json FILE: the document the application reads from FILE, as
// one JSON object whose keys keep a fixed order.
#include "toolcommands.h"

#include "document/testreader.h"

namespace quillet::tool {

namespace {

const QString jsonUsage =
    QStringLiteral("usage: quillet-tool json FILE\n\n"
                   "Reads FILE as the application does and prints the parsed test as one JSON\n"
                   "object. Options lists the options a session shows for each question: its\n"
                   "own, or the template's. Texts keep their CR LF line breaks.\n\n"
                   "exit status: 0 read, 1 the file cannot be read, 2 a malformed file (the\n"
                   "application's message on stderr) or bad arguments\n");

QString quoted(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        default:
            if (c.unicode() < 0x20) {
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            } else {
                out += c;
            }
        }
    }
    out += u'"';
    return out;
}

QString boolean(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Members of an object in the order they are added, one per line.
class Object {
public:
    explicit Object(int indent) : indent_(indent) {}
    Object& add(const char* key, const QString& json) {
        members_.append(QString(indent_ + 2, u' ') + quoted(QString::fromLatin1(key)) + QStringLiteral(": ") +
                        json);
        return *this;
    }
    Object& text(const char* key, const QString& value) { return add(key, quoted(value)); }
    Object& number(const char* key, int value) { return add(key, QString::number(value)); }
    Object& flag(const char* key, bool value) { return add(key, boolean(value)); }
    QString json() const {
        if (members_.isEmpty()) {
            return QStringLiteral("{}");
        }
        return QStringLiteral("{\n") + members_.join(QStringLiteral(",\n")) + u'\n' + QString(indent_, u' ') +
               u'}';
    }

private:
    int indent_;
    QStringList members_;
};

// Elements one per line; `inner` is the indent of the elements themselves.
QString array(const QStringList& elements, int indent) {
    if (elements.isEmpty()) {
        return QStringLiteral("[]");
    }
    const QString pad(indent + 2, u' ');
    return QStringLiteral("[\n") + pad + elements.join(QStringLiteral(",\n") + pad) + u'\n' +
           QString(indent, u' ') + u']';
}

// Scalars on one line.
QString flatArray(const QStringList& elements) {
    return u'[' + elements.join(QStringLiteral(", ")) + u']';
}

QString option(const QString& text, int value, int indent) {
    return Object(indent).text("Text", text).number("Value", value).json();
}

QString range(int low, int high, const QString& text, int indent) {
    return Object(indent).number("Low", low).number("High", high).text("Text", text).json();
}

QString DocumentJsonText(const TestDocument& doc) {
    // Indents: the top object at 0, its arrays' elements at 4, their arrays at 8.
    QStringList templateOptions;
    for (int k = 1; k <= doc.TemplateCount; ++k) {
        templateOptions << option(doc.TemplateAnswerText(k), doc.TemplateAnswerValue(k), 4);
    }
    QStringList subscales;
    for (int s = 1; s <= doc.SubscaleCount; ++s) {
        QStringList ranges;
        for (int k = 1; k <= doc.SubscaleAnalysisCount(s); ++k) {
            ranges << range(doc.SubscaleAnalysisLow(s, k), doc.SubscaleAnalysisHigh(s, k),
                            doc.SubscaleAnalysisText(s, k), 8);
        }
        subscales << Object(4).text("Name", doc.SubscaleName(s)).add("Ranges", array(ranges, 6)).json();
    }
    QStringList totals;
    for (int k = 1; k <= doc.TotalAnalysisCount; ++k) {
        totals << range(doc.TotalAnalysisLow(k), doc.TotalAnalysisHigh(k), doc.TotalAnalysisText(k), 4);
    }
    QStringList questions;
    for (int q = 1; q <= doc.QuestionCount; ++q) {
        QStringList options;
        for (int a = 1; a <= doc.shownOptionCount(q); ++a) {
            options << option(doc.AnswerText(q, a), doc.AnswerValue(q, a), 8);
        }
        questions << Object(4)
                         .text("Text", doc.QuestionText(q))
                         .number("Type", doc.QuestionType(q))
                         .number("Subscale", doc.QuestionSubscale(q))
                         .number("AnswerCount", doc.AnswerCount(q))
                         .add("Options", array(options, 6))
                         .json();
    }
    QStringList testOptions;
    for (int i = 1; i <= TestOptionCount; ++i) {
        testOptions << boolean(doc.TestOptions(i));
    }
    QStringList reportOptions;
    for (int i = 1; i <= ReportOptionCount; ++i) {
        reportOptions << boolean(doc.ReportOptions(i));
    }
    return Object(0)
               .text("TestFileName", doc.TestFileName)
               .text("TestBaseName", doc.TestBaseName)
               .text("TestTitle", doc.TestTitle)
               .text("TestIntroduction", doc.TestIntroduction)
               .text("TestInstructions", doc.TestInstructions)
               .text("TestCompletionMessage", doc.TestCompletionMessage)
               .add("Template", array(templateOptions, 2))
               .add("Subscales", array(subscales, 2))
               .add("TotalAnalysis", array(totals, 2))
               .add("Questions", array(questions, 2))
               .add("TestOptions", flatArray(testOptions))
               .add("ReportOptions", flatArray(reportOptions))
               .text("ReportDirectory", doc.ReportDirectory)
               .text("ExcelDirectory", doc.ExcelDirectory)
               .text("ExcelFileName", doc.ExcelFileName)
               .text("AutosaveFileName", doc.AutosaveFileName)
               .number("MaxAnswerLength", doc.MaxAnswerLength)
               .number("MaxAnswerCount", doc.MaxAnswerCount)
               .flag("HasMultichoice", doc.HasMultichoice)
               .flag("HasShortAnswer", doc.HasShortAnswer)
               .flag("HasLongAnswer", doc.HasLongAnswer)
               .flag("LongAnswerDeclared", doc.LongAnswerDeclared)
               .json() +
           u'\n';
}

} // namespace

QByteArray DocumentJson(const TestDocument& doc) {
    return DocumentJsonText(doc).toUtf8();
}

int RunJson(const QStringList& args) {
    CommandLine line(QStringLiteral("json"), jsonUsage);
    if (WantsHelp(args)) {
        PrintOut(jsonUsage);
        return ExitOk;
    }
    if (!line.parse(args)) {
        return ExitUsage;
    }
    const QStringList files = line.parser.positionalArguments();
    if (files.size() != 1) {
        return line.usageError(QStringLiteral("expects exactly one FILE"));
    }
    TestDocument doc;
    if (const int status = ReadTestForCommand(QStringLiteral("json"), files.first(), doc); status != ExitOk) {
        return status;
    }
    PrintBytes(DocumentJson(doc));
    return ExitOk;
}

} // namespace quillet::tool
