/*
 * Turns a TestDocument into the text of its file and then into bytes. TestFileContent walks the
 * document with indices counted from 1 and appends to one Lines buffer, while range, answer and
 * block shape the single entries for it. Document texts go through paragraphs first, so a text
 * can't spread over more than one line of the file. Empty texts, zero counts and options that are
 * off leave no trace in the output.
 */
#include "document/testwriter.h"

namespace quillet {

namespace {

// Every text keeps its line breaks as "<P>", which the reader turns back into
// a line break wherever it stands; a raw line break would split the line and be
// lost on reading. A lone CR or LF that slipped into memory is written as a
// paragraph mark too.
QString paragraphs(const QString& text) {
    QString out = text;
    // The CR LF pair has to go first. "a\r\nb" then gives "a<P>b", whereas replacing the lone
    // characters first would turn the one break into "<P><P>".
    out.replace(LineBreak, QStringLiteral("<P>"));
    out.replace(u'\r', QStringLiteral("<P>"));
    out.replace(u'\n', QStringLiteral("<P>"));
    return out;
}

// Collects the output. Each call of line ends with a line break, so the text has no unfinished
// last line, and a document with nothing to write gives an empty string.
class Lines {
public:
    void line(const QString& text) {
        out += text;
        out += LineBreak;
    }
    void empty() { out += LineBreak; }
    QString out;
};

QString range(Number low, Number high, const QString& text) {
    // Low 0, high 10 and the text "Low" give "[SIG]0 to 10 =Low[/SIG]", with a space before the
    // equals sign and none after it.
    return QStringLiteral("[SIG]") + QString::number(low) + QStringLiteral(" to ") + QString::number(high) +
           QStringLiteral(" =") + text + QStringLiteral("[/SIG]");
}

QString answer(const QString& text, Number value) {
    // The value sits inside the answer's own tags, behind the text: "Yes" with value 2 gives
    // "[A]Yes[v=2][/A]".
    return QStringLiteral("[A]") + text + QStringLiteral("[v=") + QString::number(value) +
           QStringLiteral("][/A]");
}

void block(Lines& lines, const QString& name, const QString& content) {
    if (!content.isEmpty()) {
        lines.line(QLatin1Char('[') + name + QLatin1Char(']') + content + QStringLiteral("[/") + name +
                   QLatin1Char(']'));
    }
}

} // namespace

QString TestFileContent(const TestDocument& doc) {
    Lines lines;
    auto text = [&](const QString& name, const QString& content) {
        // Tested here as well as in block, because an empty text would otherwise still leave its
        // blank line behind.
        if (!content.isEmpty()) {
            block(lines, name, content);
            lines.empty();
        }
    };
    text(QStringLiteral("TITLE"), paragraphs(doc.TestTitle));
    text(QStringLiteral("INTRODUCTION"), paragraphs(doc.TestIntroduction));
    text(QStringLiteral("INSTRUCTIONS"), paragraphs(doc.TestInstructions));
    text(QStringLiteral("COMPLETION MESSAGE"), paragraphs(doc.TestCompletionMessage));

    if (doc.SubscaleCount > 0) {
        lines.line(QStringLiteral("[SUBSCALES]"));
        for (int s = 1; s <= doc.SubscaleCount; ++s) {
            lines.line(QStringLiteral("[S]") + paragraphs(doc.SubscaleName(s)));
            // A sub-scale without ranges still gets its [S] and [/S] lines, so its position in the
            // list is kept.
            for (int k = 1; k <= doc.SubscaleAnalysisCount(s); ++k) {
                lines.line(range(doc.SubscaleAnalysisLow(s, k), doc.SubscaleAnalysisHigh(s, k),
                                 paragraphs(doc.SubscaleAnalysisText(s, k))));
            }
            lines.line(QStringLiteral("[/S]"));
        }
        lines.line(QStringLiteral("[/SUBSCALES]"));
        lines.empty();
    }
    if (doc.TotalAnalysisCount > 0) {
        lines.line(QStringLiteral("[TOTAL]"));
        for (int k = 1; k <= doc.TotalAnalysisCount; ++k) {
            lines.line(range(doc.TotalAnalysisLow(k), doc.TotalAnalysisHigh(k),
                             paragraphs(doc.TotalAnalysisText(k))));
        }
        lines.line(QStringLiteral("[/TOTAL]"));
        lines.empty();
    }
    if (doc.TemplateCount > 0) {
        lines.line(QStringLiteral("[TEMPLATE]"));
        for (int k = 1; k <= doc.TemplateCount; ++k) {
            lines.line(answer(paragraphs(doc.TemplateAnswerText(k)), doc.TemplateAnswerValue(k)));
        }
        lines.line(QStringLiteral("[/TEMPLATE]"));
        lines.empty();
    }
    for (int q = 1; q <= doc.QuestionCount; ++q) {
        lines.line(QStringLiteral("[Q]") + paragraphs(doc.QuestionText(q)));
        const Number type = doc.QuestionType(q);
        // Own answers are written for OwnChoice, and the type number for the two written-answer
        // types. Any other type writes neither, so its number does not reach the file.
        if (type == OwnChoice) {
            for (int a = 1; a <= doc.AnswerCount(q); ++a) {
                lines.line(answer(paragraphs(doc.AnswerText(q, a)), doc.AnswerValue(q, a)));
            }
        } else if (type == ShortAnswer || type == LongAnswer) {
            lines.line(QStringLiteral("[QT]") + QString::number(type) + QStringLiteral("[/QT]"));
        }
        // 0 stands for no sub-scale and writes no tag; a question with sub-scale 2 gets the line
        // "[SS=2]".
        if (doc.QuestionSubscale(q) != 0) {
            lines.line(QStringLiteral("[SS=") + QString::number(doc.QuestionSubscale(q)) + QLatin1Char(']'));
        }
        lines.line(QStringLiteral("[/Q]"));
    }
    for (int i = 1; i <= TestOptionCount; ++i) {
        if (doc.TestOptions(i)) {
            lines.line(TestOptionTag(i));
        }
    }
    for (int i = 1; i <= ReportOptionCount; ++i) {
        if (doc.ReportOptions(i)) {
            lines.line(ReportOptionTag(i));
        }
    }
    // These call block directly, so no blank line follows them as it does the texts at the top.
    block(lines, QStringLiteral("REPORT DIR"), paragraphs(doc.ReportDirectory));
    block(lines, QStringLiteral("EXCEL DIR"), paragraphs(doc.ExcelDirectory));
    block(lines, QStringLiteral("EXCEL FILE NAME"), paragraphs(doc.ExcelFileName));
    block(lines, QStringLiteral("AUTOSAVE FILENAME"), paragraphs(doc.AutosaveFileName));
    return lines.out;
}

QByteArray TestFileBytes(const TestDocument& doc) {
    // toUtf8 puts no byte order mark in front of the text.
    return TestFileContent(doc).toUtf8();
}

} // namespace quillet
