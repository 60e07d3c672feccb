// Composing the web page file from the converted text: a new page around it,
// or the text inserted into an existing page. Shared by the "Save As HTML
// File" dialog and quillet-tool html, so both write the same bytes.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quillet {

enum class InsertionPlace { Before, After };

inline const QString NoInsertionTextMessage =
    QStringLiteral("Please enter some text to use as an insertion point");
inline const QString InsertionNotFoundMessage = QStringLiteral("Text For Insertion Not Found");

// A new page: the minimal wrapper with the test's title, the converted text
// and the closing credit line, which ends "</p></body></html>".
QString NewPageContent(const QString& testTitle, const QString& htmlPage);

// The source page's text (read with LineBreak after every line) with the
// converted text put before, or after, the first occurrence of
// `insertionText` in any letter case. Nothing, with *message set to the text
// the user is to see, when the insertion text is empty or not found.
std::optional<QString> InsertIntoPage(const QString& source, const QString& insertionText,
                                      InsertionPlace place, const QString& htmlPage, QString* message);

// How the page is made: a new page, or the converted text inserted into the
// page in sourcePath (which may be the target itself).
struct PageRequest {
    bool insert = false;
    QString sourcePath;
    QString insertionText;
    InsertionPlace place = InsertionPlace::Before;
};

// The target's new content for the request, without the final LineBreak.
// Nothing, with *message set, when the insertion text is empty or not found
// or the source cannot be read ("The file ... cannot be read: reason").
std::optional<QString> ComposePage(const QString& testTitle, const QString& htmlPage,
                                   const PageRequest& request, QString* message);

// The bytes of the page file: the content and one LineBreak, UTF-8 with a
// byte order mark, so a browser reads the page's own characters whatever
// encoding the page declares or leaves undeclared.
QByteArray PageFileBytes(const QString& content);

// Writes PageFileBytes(content) to path through the safe writer: on failure
// the old file stays as it was and *error holds the reason.
bool WritePageFile(const QString& path, const QString& content, QString* error);

} // namespace quillet
