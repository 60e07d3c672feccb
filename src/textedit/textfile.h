// The plain-text files of the text window: how a file was written (its
// encoding and its line ends), so that saving it writes it the same way.
#pragma once

#include <QByteArray>
#include <QString>

namespace quillet {

struct TextFileFormat {
    enum class Encoding {
        Utf8,
        Utf8WithMark, // UTF-8 beginning with a byte order mark
        Windows1252,  // bytes that are not valid UTF-8
    };
    Encoding encoding = Encoding::Utf8;
    // The line end of the file: CR LF, LF or CR.
    QString lineEnd = QStringLiteral("\r\n");
    // The text came from a file: it is written back exactly as it reads. A
    // new text (a report, a preview) ends with one more line end, as the
    // text window has always written it.
    bool opened = false;
};

struct DecodedTextFile {
    QString text; // lines broken with LF alone, as the widgets hold them
    TextFileFormat format;
};

// Reads a file's bytes: UTF-8 when they are valid UTF-8, Windows-1252
// otherwise; the line end is the first one found (CR LF when there is none).
DecodedTextFile DecodeTextFile(const QByteArray& bytes);

// The bytes of text (LF line breaks) in format. A file that was opened gets
// exactly its text back; a new text ends with one more line end. A text that
// Windows-1252 cannot hold is written as UTF-8 and *widened is set.
QByteArray EncodeTextFile(const QString& text, const TextFileFormat& format, bool* widened = nullptr);

} // namespace quillet
