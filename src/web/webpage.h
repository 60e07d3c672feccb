// Composing the web page file from the converted text: a new page around it,
// or the text inserted into an existing page. Shared by the "Save As HTML
// File" dialog and quillet-tool html, so both write the same bytes.
#pragma once

#include "web/htmlconverter.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace quillet {

class TestDocument;

enum class InsertionPlace { Before, After };

inline const QString NoInsertionTextMessage =
    QStringLiteral("Please enter some text to use as an insertion point");
inline const QString InsertionNotFoundMessage = QStringLiteral("Text For Insertion Not Found");

// A new page: the minimal wrapper with the page's language (a BCP 47 tag such
// as "en-GB", QLocale::bcp47Name of the user's locale; none when empty), the
// test's title, the converted text and the closing credit line, which ends
// "</p></body></html>".
QString NewPageContent(const QString& testTitle, const QString& htmlPage, const QString& language);

// The source page's text (read with LineBreak after every line) with the
// converted text put before, or after, the first occurrence of
// `insertionText` in any letter case, and every character-encoding
// declaration of the page saying UTF-8 (DeclareUtf8). Nothing, with *message
// set to the text the user is to see, when the insertion text is empty or not
// found.
std::optional<QString> InsertIntoPage(const QString& source, const QString& insertionText,
                                      InsertionPlace place, const QString& htmlPage, QString* message);

// The page with the encoding it declares made UTF-8, the encoding its file is
// written in: the charset of every <meta charset> and <meta http-equiv
// content="...; charset=..."> before the page's body, and the encoding of an
// XML declaration at its start. Other text stays as it is.
QString DeclareUtf8(const QString& page);

// The first of "qc1", "qc2", ... that does not occur in the page as a word
// of its own: the test's name on that page (HtmlPageValues::testId).
QString FreeTestId(const QString& page);

// Reads a page that is to receive a test: as test files are read, except
// that a file which is not UTF-8 is decoded by the encoding its markup
// declares when that one is known, else as Windows-1252. False with *message
// ("The file ... cannot be read: reason") when it cannot be read.
bool ReadPageSource(const QString& path, QString* text, QString* message);

// How the page is made: a new page, or the converted text inserted into the
// page in sourcePath (which may be the target itself).
struct PageRequest {
    bool insert = false;
    QString sourcePath;
    QString insertionText;
    InsertionPlace place = InsertionPlace::Before;
    // The language of a new page (see NewPageContent); an inserted test
    // takes its page's own.
    QString language;
};

// The whole road from the test to the target's content: reads the page to
// insert into (when the request inserts), names the test so that it keeps
// apart from any test that page holds already (values.testId is replaced),
// converts the template at templatePath (resolved in folder) and composes
// the page (without the final LineBreak). Nothing, with *message set to the text the user is to see, when
// the insertion text is empty, the source or the template cannot be read, a
// template section lacks its end tag, or the insertion text is not found.
std::optional<QString> MakePageContent(const TestDocument& doc, const QString& templatePath,
                                       const QString& folder, HtmlPageValues values,
                                       const PageRequest& request, QString* message);

// The bytes of the page file: the content and one LineBreak, UTF-8 with a
// byte order mark, so a browser reads the page's own characters whatever
// encoding the page declares or leaves undeclared.
QByteArray PageFileBytes(const QString& content);

// Writes PageFileBytes(content) to path through the safe writer: on failure
// the old file stays as it was and *error holds the reason.
bool WritePageFile(const QString& path, const QString& content, QString* error);

} // namespace quillet
