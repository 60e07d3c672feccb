// The HTML converter: fills an HTML template (.qvm) with the test document.
//
// The template carries all of the page's markup and script; the converter
// contributes only text. It knows three conventions: line breaks of the long
// texts become "<P>", lists are written as items in apostrophes separated by
// commas, and every text that goes inside such a list or into an analysis
// text is made safe for a script string literal (EscapeQuotes).
//
// Sections are found the way the test reader finds blocks (ExtractTag: the
// start tag in any letter case, the content up to the next end tag);
// placeholders are matched with exact letter case and replaced in one
// left-to-right pass, so text put in by one replacement is searched only by
// the later ones.
//
// Nothing here shows anything: failures come back as the message text the
// caller shows.
#pragma once

#include "document/testdocument.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace quillet {

// What one conversion leaves: the page text and the sections it was built
// from. HtmlPage is "" after a failed conversion.
struct HtmlConverterState {
    QString HtmlPage;
    QString HeaderSection;
    QString FooterSection;
    QString QuestionSection;
    QString AnswerSection;
    QString MultichoiceTail;
    QString ShortAnswerSection;
    QString LongAnswerSection;
};

// What the page takes from outside the test: the two settings a template may
// ask for, and the page's own name for this test.
struct HtmlPageValues {
    QString email;    // DefaultEmail, for "[EMAIL]"
    QString nextPage; // DefaultNextPage, for "[NEXT PAGE]"
    // "[RESULTS URL]": where the page sends its results file (an HTTP POST of
    // the JSON), DefaultResultsUrl; "" sends nothing.
    QString resultsUrl{};
    // "[TEST FINGERPRINT]": the test's identity in the results file the page
    // writes (TestFingerprint of core/resultsfile.h); MakePageContent fills it
    // when "".
    QString fingerprint{};
    // "[TEST ID]": the prefix of every id, radio group and script object of
    // the test on its page, so that two tests inserted into one page keep
    // apart (FreeTestId of webpage.h finds one the page does not use yet).
    QString testId = QStringLiteral("qc1");
};

// The address a setting gives the page: the setting without surrounding
// spaces, or "" when it still holds one of the shipped example addresses
// (DefaultEmailAddress, DefaultNextPageAddress), which lead nowhere.
QString PageAddress(const QString& setting);

// The results URL as the page takes it: the setting without surrounding
// spaces, made safe inside an attribute value in double quotes and inside a
// script string literal in apostrophes (&, <, >, " and ' as character
// references, a backslash and every control character percent-encoded).
QString ResultsUrlForPage(const QString& setting);

// The value made safe inside a script string literal in apostrophes: "'"
// becomes "\'", a backslash "\\", CR "\r", LF "\n", "</" "<\/", and the "<"
// of "<!--" and of "<script" (in any letter case) "\x3C", so that no text can
// end the script element or open one of its escaped parts. Nothing else
// changes (double quotes and other markup stay).
QString EscapeQuotes(QStringView value);

// The block with "[QUESTION NO]", "[QUESTION TEXT]", "[ANSWER]",
// "[ANSWER VALUE]" and "[ANSWER NO]" (the option's number) replaced, in this
// order, for question q and answer option a (a = 0 for the question block
// itself: the last three become empty). Texts are put in as the author wrote
// them.
QString FillQuestionBlock(const TestDocument& doc, const QString& block, int q, int a);

// The conversion of a template text that has already been read (each line
// followed by LineBreak). Sets every value of `state`; HtmlPage is set last,
// so it stays "" when a section's end tag is missing, in which case this
// throws FileFormatError (its message names the missing end tag).
// An option without a text gives no answer block, as the session offers no
// such option. Besides the placeholders of the test's texts, lists and counts,
// "[TEST ID]", "[TEST FINGERPRINT]" (values.fingerprint) and "[RESULTS URL]"
// (ResultsUrlForPage of values.resultsUrl), replaced first, and
// "[REPORTS SUBSCALE SCORES]",
// "[REPORTS TOTAL SCORE]", "[REPORTS ANALYSIS]", "[PROMPTS CLIENT NAME]" and
// "[PROMPTS TESTER NAME]" ("true" or "false", the test's report options)
// are filled.
void ConvertTemplateText(const TestDocument& doc, const QString& templateText, const HtmlPageValues& values,
                         HtmlConverterState& state);

// The whole file's bytes; false, with *reason in words, when it cannot be
// read (missing, a folder, a read error).
bool ReadWholeFile(const QString& path, QByteArray* bytes, QString* reason);

// Reads a text file as test files are read (UTF-8, else Windows-1252; lines
// ending in CR LF, LF or a lone CR) and rebuilds it with LineBreak after every
// line, the last one included. False, with *error naming the reason, when
// the file cannot be read.
bool ReadTextLines(const QString& path, QString* text, QString* error = nullptr);

// The same rebuilding for text already decoded.
QString RebuildLines(QStringView decoded);

// The template path as the converter opens it: a relative path is taken in
// `folder` (the working folder, DefaultDirectory).
QString ResolveTemplatePath(const QString& templatePath, const QString& folder);

// The message shown when the template cannot be read.
QString TemplateLoadErrorText(const QString& templatePath);

// Reads the template at `templatePath` (resolved in `folder`) and converts it.
// On failure answers false with *message set to the text the user is to see:
// "Error loading HTML template file: " + templatePath for a template that
// cannot be read, or the reader's fatal report (its message, " in the file: "
// and the template's path) for a section without its end tag. HtmlPage is ""
// then.
bool BuildHtmlPage(const TestDocument& doc, const QString& templatePath, const QString& folder,
                   const HtmlPageValues& values, HtmlConverterState& state, QString* message);

// The DESCRIPTION section of the template, or nothing when the file cannot be
// read or is not a valid template (a section without its end tag).
std::optional<QString> TemplateDescription(const QString& templatePath, const QString& folder);

} // namespace quillet
