// quillet-tool json FILE: the document the application reads from FILE, as
// one JSON object whose keys keep a fixed order.
#include "toolcommands.h"

#include "document/testreader.h"

#include <vector>

namespace quillet::tool {

namespace {

// Turns a parsed test into indented JSON and prints it. RunJson reads the file into a
// TestDocument, DocumentJson walks that document in a fixed order, and JsonWriter appends the
// bytes to its public buffer out. The writer keeps a stack of open containers, from which it works
// out commas, line breaks and indents. The caller must announce a value with key or element before
// writing it, and must match each begin with an end; the writer checks neither.
const QString jsonUsage =
    QStringLiteral("usage: quillet-tool json FILE\n\n"
                   "Reads FILE as the application does and prints the parsed test as one JSON\n"
                   "object. Options lists the options a session shows for each question: its\n"
                   "own, or the template's. Texts keep their CR LF line breaks.\n\n"
                   "exit status: 0 read, 1 the file cannot be read, 2 a malformed file (the\n"
                   "application's message on stderr) or bad arguments\n");

// The JSON text written straight into UTF-8 bytes: members and elements one
// per line, each container's closing bracket at its own indent.
class JsonWriter {
public:
    QByteArray out;

    // An object or array at `indent`; its members sit two spaces deeper.
    void begin(char bracket, int indent) {
        // Writes only the bracket: the line break waits for the first member, so an empty
        // container can close on the same line. A container inside another needs key or element
        // called first.
        out += bracket;
        levels.push_back({indent, true});
    }
    void end(char bracket) {
        // The level is copied because pop_back destroys the original; an empty container skips the
        // line break and comes out as [] or {}.
        const Level level = levels.back();
        levels.pop_back();
        if (!level.empty) {
            out += '\n';
            pad(level.indent);
        }
        out += bracket;
    }
    // The next member of the open object.
    void key(const char* name) {
        // The name is written as it stands, without escaping, so it must be plain ASCII with no
        // quote or backslash.
        next();
        out += '"';
        out += name;
        out += "\": ";
    }
    // The next element of the open array.
    void element() { next(); }

    // UTF-8 is written as the text is read, with no copy of each text: a
    // character below 0x800 or outside the surrogates by hand, a run of
    // surrogates (a pair, or one alone) by Qt's converter as before.
    void text(const QString& value) {
        const auto* const data = reinterpret_cast<const char16_t*>(value.constData());
        const qsizetype size = value.size();
        out += '"';
        qsizetype plain = 0; // the start of the run of ASCII that needs no escape
        // Copies the pending run from plain up to i, not including i, in one resize; it leaves
        // plain alone, so the caller moves it on past the character just handled. For the text a,
        // line break, b it runs with i = 1 and then, at the end, with i = 3.
        auto flush = [&](qsizetype i) {
            if (i == plain) {
                return;
            }
            const qsizetype at = out.size();
            out.resize(at + (i - plain));
            char* to = out.data() + at;
            for (qsizetype k = plain; k < i; ++k) {
                *to++ = static_cast<char>(data[k]);
            }
        };
        for (qsizetype i = 0; i < size; ++i) {
            const char16_t c = data[i];
            if (c >= 0x20 && c < 0x80 && c != u'"' && c != u'\\') {
                continue;
            }
            flush(i);
            plain = i + 1;
            if (c >= 0x80) {
                if (QChar::isSurrogate(c)) {
                    // The whole run of surrogates goes to the converter together, because a pair
                    // split in two would be read as two lone halves.
                    qsizetype j = i + 1;
                    while (j < size && QChar::isSurrogate(data[j])) {
                        ++j;
                    }
                    out += QStringView(data + i, j - i).toUtf8();
                    // i stops on the last surrogate since the loop's ++i steps past it, while
                    // plain points at the first unit after the run.
                    i = j - 1;
                    plain = j;
                } else if (c < 0x800) {
                    // Two bytes hold 11 bits: é (0xE9) gives 0xC0 | 3 and 0x80 | 0x29, that is C3
                    // A9.
                    const char bytes[] = {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
                    out.append(bytes, 2);
                } else {
                    // Three bytes hold 16 bits: the euro sign (0x20AC) gives E2 82 AC.
                    const char bytes[] = {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)),
                                          char(0x80 | (c & 0x3F))};
                    out.append(bytes, 3);
                }
                continue;
            }
            switch (c) {
            case u'"':
                out += "\\\"";
                break;
            case u'\\':
                out += "\\\\";
                break;
            case u'\n':
                out += "\\n";
                break;
            case u'\r':
                out += "\\r";
                break;
            case u'\t':
                out += "\\t";
                break;
            default: {
                static const char hex[] = "0123456789abcdef";
                const char escape[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
                out.append(escape, 6);
            }
            }
        }
        // The last run has no special character after it to trigger its writing.
        flush(size);
        out += '"';
    }
    void number(int value) { out += QByteArray::number(value); }
    void flag(bool value) { out += value ? "true" : "false"; }
    // Scalars on one line: [true, false].
    template <class F> void flatFlags(int count, F&& value) {
        // Calls value with 1 to count, matching the one-based numbering of the document's
        // accessors; a count of 0 gives [].
        out += '[';
        for (int i = 1; i <= count; ++i) {
            if (i > 1) {
                out += ", ";
            }
            flag(value(i));
        }
        out += ']';
    }

private:
    struct Level {
        int indent;
        bool empty;
    };
    std::vector<Level> levels;

    void next() {
        // Needs an open container, since back() on an empty vector is undefined. The first member
        // follows a line break alone and later ones a comma too, so no comma trails before the
        // closing bracket.
        Level& level = levels.back();
        out += level.empty ? "\n" : ",\n";
        level.empty = false;
        pad(level.indent + 2);
    }
    void pad(int spaces) { out.append(spaces, ' '); }
};

void Option(JsonWriter& json, const QString& text, int value, int indent) {
    json.begin('{', indent);
    json.key("Text");
    json.text(text);
    json.key("Value");
    json.number(value);
    json.end('}');
}

void Range(JsonWriter& json, int low, int high, const QString& text, int indent) {
    json.begin('{', indent);
    json.key("Low");
    json.number(low);
    json.key("High");
    json.number(high);
    json.key("Text");
    json.text(text);
    json.end('}');
}

void TextMember(JsonWriter& json, const char* key, const QString& value) {
    json.key(key);
    json.text(value);
}

} // namespace

QByteArray DocumentJson(const TestDocument& doc) {
    // Indents: the top object at 0, its arrays' elements at 4, their arrays at 8.
    JsonWriter json;
    // Only a first allocation to save regrowth: a text of 10,000 characters reserves 24,096 bytes,
    // and the buffer still grows if that falls short.
    json.out.reserve(doc.TestFileText.size() * 2 + 4096);
    json.begin('{', 0);
    TextMember(json, "TestFileName", doc.TestFileName);
    TextMember(json, "TestBaseName", doc.TestBaseName);
    TextMember(json, "TestTitle", doc.TestTitle);
    TextMember(json, "TestIntroduction", doc.TestIntroduction);
    TextMember(json, "TestInstructions", doc.TestInstructions);
    TextMember(json, "TestCompletionMessage", doc.TestCompletionMessage);
    json.key("Template");
    json.begin('[', 2);
    for (int k = 1; k <= doc.TemplateCount; ++k) {
        json.element();
        Option(json, doc.TemplateAnswerText(k), doc.TemplateAnswerValue(k), 4);
    }
    json.end(']');
    json.key("Subscales");
    json.begin('[', 2);
    for (int s = 1; s <= doc.SubscaleCount; ++s) {
        json.element();
        json.begin('{', 4);
        TextMember(json, "Name", doc.SubscaleName(s));
        json.key("Ranges");
        // Elements sit two deeper than their array's bracket, so the ranges begin at 8 and their
        // members at 10; the indent passed to Range has to agree with this one.
        json.begin('[', 6);
        for (int k = 1; k <= doc.SubscaleAnalysisCount(s); ++k) {
            json.element();
            Range(json, doc.SubscaleAnalysisLow(s, k), doc.SubscaleAnalysisHigh(s, k),
                  doc.SubscaleAnalysisText(s, k), 8);
        }
        json.end(']');
        json.end('}');
    }
    json.end(']');
    json.key("TotalAnalysis");
    json.begin('[', 2);
    for (int k = 1; k <= doc.TotalAnalysisCount; ++k) {
        json.element();
        Range(json, doc.TotalAnalysisLow(k), doc.TotalAnalysisHigh(k), doc.TotalAnalysisText(k), 4);
    }
    json.end(']');
    json.key("Questions");
    json.begin('[', 2);
    for (int q = 1; q <= doc.QuestionCount; ++q) {
        json.element();
        json.begin('{', 4);
        TextMember(json, "Text", doc.QuestionText(q));
        json.key("Type");
        json.number(doc.QuestionType(q));
        json.key("Subscale");
        json.number(doc.QuestionSubscale(q));
        json.key("AnswerCount");
        json.number(doc.AnswerCount(q));
        json.key("Options");
        json.begin('[', 6);
        // The list length comes from shownOptionCount, not from the AnswerCount written above, so
        // the two can differ.
        for (int a = 1; a <= doc.shownOptionCount(q); ++a) {
            json.element();
            Option(json, doc.AnswerText(q, a), doc.AnswerValue(q, a), 8);
        }
        json.end(']');
        json.end('}');
    }
    json.end(']');
    json.key("TestOptions");
    json.flatFlags(TestOptionCount, [&](int i) { return doc.TestOptions(i); });
    json.key("ReportOptions");
    json.flatFlags(ReportOptionCount, [&](int i) { return doc.ReportOptions(i); });
    TextMember(json, "ReportDirectory", doc.ReportDirectory);
    TextMember(json, "ExcelDirectory", doc.ExcelDirectory);
    TextMember(json, "ExcelFileName", doc.ExcelFileName);
    TextMember(json, "AutosaveFileName", doc.AutosaveFileName);
    json.key("MaxAnswerLength");
    json.number(doc.MaxAnswerLength);
    json.key("MaxAnswerCount");
    json.number(doc.MaxAnswerCount);
    json.key("HasMultichoice");
    json.flag(doc.HasMultichoice);
    json.key("HasShortAnswer");
    json.flag(doc.HasShortAnswer);
    json.key("HasLongAnswer");
    json.flag(doc.HasLongAnswer);
    json.key("LongAnswerDeclared");
    json.flag(doc.LongAnswerDeclared);
    json.end('}');
    json.out += '\n';
    return json.out;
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
