/*
 * Turns a test document and a template into the text of one web page. BuildHtmlPage resolves the
 * template's path, reads the file into lines that end in LineBreak and hands the text to
 * ConvertTemplateText. That fills the page-wide placeholders and expands the analysis blocks
 * first, then cuts the sections out into the state, repeats the question blocks per question and
 * joins header, body and footer. The order matters, because a section carries only what was filled
 * in before it was cut. A section without its end tag surfaces as a FileFormatError, which
 * BuildHtmlPage and TemplateDescription catch and ConvertTemplateText lets through.
 */
#include "web/htmlconverter.h"

#include "core/settings.h"
#include "document/testreader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quillet {

namespace {

QString number(qint64 value) {
    return QString::number(value);
}

// Every occurrence, in one pass; exact letter case.
void replaceIn(QString& text, const QString& placeholder, const QString& value) {
    text.replace(placeholder, value, Qt::CaseSensitive);
}

// Works on a copy because the document's own text must stay as it is. Each LineBreak is replaced
// by itself, so a blank line between two paragraphs gives "<P><P>".
QString withParagraphMarks(const QString& text) {
    QString copy = text;
    copy.replace(LineBreak, QStringLiteral("<P>"));
    return copy;
}

// The items Don't and Yes give 'Don\'t','Yes'. An empty item still gives '' so that later items
// keep their place, and an empty list gives an empty string. Any brackets around the list have to
// come from the template.
QString quotedList(const QStringList& items) {
    QString list;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0) {
            list += u',';
        }
        list += u'\'';
        list += EscapeQuotes(items[i]);
        list += u'\'';
    }
    return list;
}

QString flag(bool set) {
    return set ? QStringLiteral("true") : QStringLiteral("false");
}

QString section(QStringView name, const QString& text) {
    return ExtractTag(name, text, 1).content;
}

// One filled copy of the block for each range, numbered from 1, and an empty string when the test
// has no ranges. The analysis text goes in last, so a placeholder name written inside it is not
// replaced by the calls before it.
QString totalAnalysis(const TestDocument& doc, const QString& block) {
    QString result;
    for (int k = 1; k <= doc.TotalAnalysisCount; ++k) {
        QString copy = block;
        replaceIn(copy, QStringLiteral("[ANALYSIS NUMBER]"), number(k));
        replaceIn(copy, QStringLiteral("[ANALYSIS LOW]"), number(doc.TotalAnalysisLow(k)));
        replaceIn(copy, QStringLiteral("[ANALYSIS HIGH]"), number(doc.TotalAnalysisHigh(k)));
        replaceIn(copy, QStringLiteral("[ANALYSIS TEXT]"), EscapeQuotes(doc.TotalAnalysisText(k)));
        result += copy;
    }
    return result;
}

QString subscaleAnalysis(const TestDocument& doc, const QString& block) {
    QString result;
    // Runs on across the subscales instead of starting again for each one. With two ranges in
    // subscale 1 and three in subscale 2, the first range of subscale 2 is number 3 and the last
    // is 5, which equals the sum given for "[TOTAL NUMBER OF SUBSCALE ANALYSIS]".
    int n = 0;
    for (int s = 1; s <= doc.SubscaleCount; ++s) {
        for (int k = 1; k <= doc.SubscaleAnalysisCount(s); ++k) {
            ++n;
            QString copy = block;
            replaceIn(copy, QStringLiteral("[ANALYSIS NUMBER]"), number(n));
            replaceIn(copy, QStringLiteral("[ANALYSIS LOW]"), number(doc.SubscaleAnalysisLow(s, k)));
            replaceIn(copy, QStringLiteral("[ANALYSIS HIGH]"), number(doc.SubscaleAnalysisHigh(s, k)));
            replaceIn(copy, QStringLiteral("[ANALYSIS TEXT]"), EscapeQuotes(doc.SubscaleAnalysisText(s, k)));
            replaceIn(copy, QStringLiteral("[ANALYSIS SUBSCALE TYPE]"), number(s));
            result += copy;
        }
    }
    return result;
}

// Writes the question block once, an answer block for each option that has a text, and then the
// tail. The caller chooses the number of options, since a question uses either the shared
// template's count or its own.
void appendChoiceQuestion(QString& body, const TestDocument& doc, const HtmlConverterState& state, int q,
                          int options) {
    body += FillQuestionBlock(doc, state.QuestionSection, q, 0);
    body += LineBreak;
    for (int a = 1; a <= options; ++a) {
        // A skipped option does not renumber the others: if option 2 of 3 has no text, the page
        // gets blocks numbered 1 and 3, so each number still names the same option in the
        // document.
        if (doc.AnswerText(q, a).isEmpty()) {
            // The session offers no option without a text; neither does the page.
            continue;
        }
        body += FillQuestionBlock(doc, state.AnswerSection, q, a);
        body += LineBreak;
    }
    body += state.MultichoiceTail;
    body += LineBreak;
    body += LineBreak;
}

} // namespace

// Goes through the input once, character by character, so a backslash added here is never escaped
// a second time, as could happen with one replacement after another.
QString EscapeQuotes(QStringView value) {
    QString out;
    out.reserve(value.size() + 8);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        switch (c.unicode()) {
        case u'\'':
            out += QStringLiteral("\\'");
            break;
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'<': {
            // "</" would end the script element in the middle of a string;
            // "<!--" and "<script" would open an escaped part of the script
            // element that a later "</script>" does not end.
            const QStringView rest = value.mid(i + 1);
            // Only the "<" is handled in this step. For "</" it becomes "<\" and the slash follows
            // from the next turn of the loop, giving "<\/".
            if (rest.startsWith(u'/')) {
                out += QStringLiteral("<\\");
            } else if (rest.startsWith(u"!--") || rest.startsWith(u"script", Qt::CaseInsensitive)) {
                // The script string still evaluates to "<", but the page source no longer shows
                // the sequence that an HTML parser reacts to.
                out += QStringLiteral("\\x3C");
            } else {
                out += c;
            }
            break;
        }
        default:
            out += c;
        }
    }
    return out;
}

// Options are numbered from 1, which leaves 0 free to mean the question itself, and the answer
// getters are not called for it. "[ANSWER]" includes its closing bracket, so replacing it first
// leaves "[ANSWER VALUE]" and "[ANSWER NO]" intact.
QString FillQuestionBlock(const TestDocument& doc, const QString& block, int q, int a) {
    QString copy = block;
    replaceIn(copy, QStringLiteral("[QUESTION NO]"), number(q));
    replaceIn(copy, QStringLiteral("[QUESTION TEXT]"), doc.QuestionText(q));
    replaceIn(copy, QStringLiteral("[ANSWER]"), a == 0 ? QString() : doc.AnswerText(q, a));
    replaceIn(copy, QStringLiteral("[ANSWER VALUE]"), a == 0 ? QString() : number(doc.AnswerValue(q, a)));
    replaceIn(copy, QStringLiteral("[ANSWER NO]"), a == 0 ? QString() : number(a));
    return copy;
}

// Both example addresses are checked for either setting, after trimming and in any letter case. An
// empty setting comes back empty as well.
QString PageAddress(const QString& setting) {
    const QString address = setting.trimmed();
    if (address.compare(DefaultEmailAddress, Qt::CaseInsensitive) == 0 ||
        address.compare(DefaultNextPageAddress, Qt::CaseInsensitive) == 0) {
        return {};
    }
    return address;
}

QString ResultsUrlForPage(const QString& setting) {
    const QString address = setting.trimmed();
    QString out;
    out.reserve(address.size());
    // Building a new string keeps the "&" of an inserted reference from being escaped again. A "%"
    // already in the address passes through unchanged, so existing percent codes survive.
    for (const QChar c : address) {
        switch (c.unicode()) {
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        case u'"':
            out += QStringLiteral("&quot;");
            break;
        case u'\'':
            out += QStringLiteral("&#39;");
            break;
        default:
            // The hexadecimal code is padded to two digits: a tab (9) becomes "%09" and a
            // backslash "%5C".
            if (c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f) {
                out += u'%';
                out += QString::number(c.unicode(), 16).rightJustified(2, u'0').toUpper();
            } else {
                out += c;
            }
        }
    }
    return out;
}

void ConvertTemplateText(const TestDocument& doc, const QString& templateText, const HtmlPageValues& values,
                         HtmlConverterState& state) {
    // A state reused from an earlier conversion still holds that page, and ExtractTag can throw
    // before the new one is set.
    state.HtmlPage.clear();
    QString t = templateText;

    // First, so that no text of the test can take the page's own name, its
    // identity or where its results go.
    replaceIn(t, QStringLiteral("[TEST ID]"), values.testId);
    replaceIn(t, QStringLiteral("[TEST FINGERPRINT]"), values.fingerprint);
    replaceIn(t, QStringLiteral("[RESULTS URL]"), ResultsUrlForPage(values.resultsUrl));

    replaceIn(t, QStringLiteral("[TEST TITLE]"), doc.TestTitle);
    // Unlike the title, the instructions, introduction and completion message are replaced only
    // when they have a text. Otherwise the placeholder stays in the page text.
    if (!doc.TestInstructions.isEmpty()) {
        replaceIn(t, QStringLiteral("[INSTRUCTIONS]"), withParagraphMarks(doc.TestInstructions));
    }
    if (!doc.TestIntroduction.isEmpty()) {
        replaceIn(t, QStringLiteral("[INTRODUCTION]"), withParagraphMarks(doc.TestIntroduction));
    }
    if (!doc.TestCompletionMessage.isEmpty()) {
        replaceIn(t, QStringLiteral("[COMPLETION MESSAGE]"), withParagraphMarks(doc.TestCompletionMessage));
    }
    replaceIn(t, QStringLiteral("[EMAIL]"), PageAddress(values.email));
    replaceIn(t, QStringLiteral("[NEXT PAGE]"), PageAddress(values.nextPage));
    replaceIn(t, QStringLiteral("[TOTAL NUMBER OF QUESTIONS]"), number(doc.QuestionCount));
    replaceIn(t, QStringLiteral("[TOTAL NUMBER OF SUBSCALES]"), number(doc.SubscaleCount));
    replaceIn(t, QStringLiteral("[TOTAL NUMBER OF ANALYSIS]"), number(doc.TotalAnalysisCount));
    qint64 subscaleRanges = 0;
    for (int s = 1; s <= doc.SubscaleCount; ++s) {
        subscaleRanges += doc.SubscaleAnalysisCount(s);
    }
    replaceIn(t, QStringLiteral("[TOTAL NUMBER OF SUBSCALE ANALYSIS]"), number(subscaleRanges));
    replaceIn(t, QStringLiteral("[REPORTS SUBSCALE SCORES]"),
              flag(doc.ReportOptions(ReportOption::Subscales)));
    replaceIn(t, QStringLiteral("[REPORTS TOTAL SCORE]"), flag(doc.ReportOptions(ReportOption::TotalScore)));
    replaceIn(t, QStringLiteral("[REPORTS ANALYSIS]"), flag(doc.ReportOptions(ReportOption::Analysis)));
    replaceIn(t, QStringLiteral("[PROMPTS CLIENT NAME]"),
              flag(doc.ReportOptions(ReportOption::PromptClientName)));
    replaceIn(t, QStringLiteral("[PROMPTS TESTER NAME]"),
              flag(doc.ReportOptions(ReportOption::PromptTesterName)));

    QStringList names;
    for (int s = 1; s <= doc.SubscaleCount; ++s) {
        names << doc.SubscaleName(s);
    }
    replaceIn(t, QStringLiteral("[SUBSCALE TEXT ARRAY]"), quotedList(names));
    // Both lists are filled in the same loop, so the entries at one position belong to the same
    // question. The subscale numbers are joined without apostrophes: three questions in subscales
    // 1, 2 and 1 give 1,2,1.
    QStringList texts;
    QStringList subscales;
    for (int q = 1; q <= doc.QuestionCount; ++q) {
        texts << doc.QuestionText(q);
        subscales << number(doc.QuestionSubscale(q));
    }
    replaceIn(t, QStringLiteral("[QUESTION TEXT ARRAY]"), quotedList(texts));
    replaceIn(t, QStringLiteral("[QUESTION SUBSCALE ARRAY]"), subscales.join(u','));

    // The analysis sections are expanded where they stand, so they reach the
    // page inside whichever emitted section holds them.
    if (const QString s = section(u"TOTAL ANALYSIS", t); !s.isEmpty()) {
        replaceIn(t, QStringLiteral("[TOTAL ANALYSIS]") + s + QStringLiteral("[/TOTAL ANALYSIS]"),
                  totalAnalysis(doc, s));
    }
    if (const QString s = section(u"SUBSCALE ANALYSIS", t); !s.isEmpty()) {
        replaceIn(t, QStringLiteral("[SUBSCALE ANALYSIS]") + s + QStringLiteral("[/SUBSCALE ANALYSIS]"),
                  subscaleAnalysis(doc, s));
    }

    state.HeaderSection = section(u"HEADER", t);
    state.FooterSection = section(u"FOOTER", t);
    // The answer and question sections are looked up inside this one, so an equally named tag
    // elsewhere in the template is not taken.
    const QString multichoice = section(u"MULTICHOICE", t);
    state.AnswerSection = section(u"A", multichoice);
    const qsizetype tailAt = multichoice.indexOf(QStringLiteral("[/A]"), 0, Qt::CaseSensitive);
    // The 4 is the length of "[/A]", so the tail begins right after it. Without the check, a
    // missing tag (-1) would cut the section at position 3.
    state.MultichoiceTail = tailAt < 0 ? QString() : multichoice.mid(tailAt + 4);
    state.QuestionSection = section(u"Q", multichoice);
    state.ShortAnswerSection = section(u"SHORT ANSWER", t);
    state.LongAnswerSection = section(u"LONG ANSWER", t);

    QString body;
    for (int q = 1; q <= doc.QuestionCount; ++q) {
        switch (doc.QuestionType(q)) {
        case TemplateChoice:
            appendChoiceQuestion(body, doc, state, q, doc.TemplateCount);
            break;
        case OwnChoice:
            appendChoiceQuestion(body, doc, state, q, doc.AnswerCount(q));
            break;
        case ShortAnswer:
            body += FillQuestionBlock(doc, state.ShortAnswerSection, q, 0);
            body += LineBreak;
            body += LineBreak;
            break;
        case LongAnswer:
            body += FillQuestionBlock(doc, state.LongAnswerSection, q, 0);
            body += LineBreak;
            body += LineBreak;
            break;
        // A question of another type adds nothing to the body, though it still counts in the
        // question total and has its entries in the lists above.
        default:
            break;
        }
    }
    state.HtmlPage = state.HeaderSection + body + state.FooterSection;
}

// Each break ends a line, so "a", CR LF, "b", CR, "c" becomes three lines, each followed by
// LineBreak. Two breaks in a row keep their blank line, and empty input stays empty.
QString RebuildLines(QStringView decoded) {
    QString text;
    text.reserve(decoded.size() + decoded.size() / 16 + 2);
    qsizetype lineStart = 0;
    const qsizetype n = decoded.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = decoded[i];
        if (c != u'\r' && c != u'\n') {
            continue;
        }
        text += decoded.mid(lineStart, i - lineStart);
        text += LineBreak;
        // Steps over the LF of a CR LF pair, which would otherwise count as a second, blank line.
        if (c == u'\r' && i + 1 < n && decoded[i + 1] == u'\n') {
            ++i;
        }
        lineStart = i + 1;
    }
    // Adds the last line when the text does not end in a break. After a final break lineStart
    // equals n, so no extra blank line appears.
    if (lineStart < n) {
        text += decoded.mid(lineStart);
        text += LineBreak;
    }
    return text;
}

// The reason pointer must not be null here, unlike the error pointer of ReadTextLines. After a
// read error, bytes may hold part of the file, so callers should use it only when the answer is
// true.
bool ReadWholeFile(const QString& path, QByteArray* bytes, QString* reason) {
    const auto fail = [reason](const QString& why) {
        *reason = why;
        return false;
    };
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        return fail(QStringLiteral("the file does not exist"));
    }
    if (info.isDir()) {
        return fail(QStringLiteral("it is a folder, not a file"));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(file.errorString());
    }
    *bytes = file.readAll();
    // readAll reports no failure itself; an empty result could also be an empty file, and only the
    // file's error state tells the two apart.
    if (file.error() != QFileDevice::NoError) {
        return fail(file.errorString());
    }
    return true;
}

// The text is assigned only on success, so on failure the caller's string keeps what it held.
bool ReadTextLines(const QString& path, QString* text, QString* error) {
    QByteArray bytes;
    QString reason;
    if (!ReadWholeFile(path, &bytes, &reason)) {
        if (error) {
            *error = reason;
        }
        return false;
    }
    *text = RebuildLines(DecodeTestFileBytes(bytes));
    return true;
}

// An empty path stays empty instead of turning into the folder, and ReadWholeFile then reports
// that it does not exist.
QString ResolveTemplatePath(const QString& templatePath, const QString& folder) {
    if (templatePath.isEmpty() || QDir::isAbsolutePath(templatePath)) {
        return templatePath;
    }
    return QDir(folder).filePath(templatePath);
}

QString TemplateLoadErrorText(const QString& templatePath) {
    return QStringLiteral("Error loading HTML template file: ") + templatePath;
}

bool BuildHtmlPage(const TestDocument& doc, const QString& templatePath, const QString& folder,
                   const HtmlPageValues& values, HtmlConverterState& state, QString* message) {
    // Needed here as well as in ConvertTemplateText, because an unreadable template returns before
    // that is called. The section fields are not cleared and may hold older values after a
    // failure.
    state.HtmlPage.clear();
    const QString path = ResolveTemplatePath(templatePath, folder);
    QString text;
    // The message repeats the path as it was given, while the report for a missing end tag shows
    // the absolute path that was opened.
    if (!ReadTextLines(path, &text)) {
        *message = TemplateLoadErrorText(templatePath);
        return false;
    }
    try {
        ConvertTemplateText(doc, text, values, state);
    } catch (const FileFormatError& error) {
        // The reader's fatal report, naming the file that was read.
        *message = error.message() + QStringLiteral(" in the file: ") + QFileInfo(path).absoluteFilePath();
        state.HtmlPage.clear();
        return false;
    }
    return true;
}

// Only the description is extracted, so a missing end tag in another section does not matter here.
// An empty description is still a value, distinct from no answer.
std::optional<QString> TemplateDescription(const QString& templatePath, const QString& folder) {
    QString text;
    if (!ReadTextLines(ResolveTemplatePath(templatePath, folder), &text)) {
        return std::nullopt;
    }
    try {
        return ExtractTag(u"DESCRIPTION", text, 1).content;
    } catch (const FileFormatError&) {
        return std::nullopt;
    }
}

} // namespace quillet
