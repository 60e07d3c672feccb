/*
 * Converts between the bytes of a text file and the text an editor holds, remembering how the file
 * was written so it can be written that way again. Decoding tries UTF-8 first and falls back to
 * Windows-1252, then reduces the line ends to LF and records encoding and line end in the format.
 * Encoding takes that format and runs the same steps backwards. The two Windows-1252 helpers share
 * one table, so a byte decoded through it encodes to the same byte.
 */
#include "textedit/textfile.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <array>
#include <optional>

namespace quillet {

namespace {

// Windows-1252 is Latin-1 except for the block 0x80..0x9F.
constexpr std::array<char16_t, 32> High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString decode1252(const QByteArray& bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // The unsigned cast above matters: a plain char may be negative from 0x80 on and would
        // miss the table. Byte 0x80 gives High[0], U+20AC; byte 0xE9 lies outside the block and
        // stays U+00E9.
        out[i] = (b >= 0x80 && b < 0xA0) ? QChar(High[b - 0x80]) : QChar(char16_t(b));
    }
    return text;
}

std::optional<QByteArray> encode1252(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            bytes.append(static_cast<char>(u));
            continue;
        }
        bool found = false;
        // The position in the table gives the byte: U+2019 stands at index 18, so it becomes 0x80
        // + 18 = 0x92. One character without a byte makes the whole text fail.
        for (std::size_t i = 0; i < High.size(); ++i) {
            if (High[i] == u) {
                bytes.append(static_cast<char>(0x80 + i));
                found = true;
                break;
            }
        }
        if (!found) {
            return std::nullopt;
        }
    }
    return bytes;
}

} // namespace

DecodedTextFile DecodeTextFile(const QByteArray& bytes) {
    DecodedTextFile file;
    file.format.opened = true;
    // The byte order mark is kept in the decoded text, to be seen and written back.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        text = decode1252(bytes);
        file.format.encoding = TextFileFormat::Encoding::Windows1252;
    } else if (text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1);
        file.format.encoding = TextFileFormat::Encoding::Utf8WithMark;
    }
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]")));
    if (end >= 0) {
        if (text[end] == QLatin1Char('\n')) {
            // For "a\rb" the break is at 1 and no LF follows, so the line end is CR. The bound
            // check covers a CR that ends the text.
            file.format.lineEnd = QStringLiteral("\n");
        } else if (end + 1 < text.size() && text[end + 1] == QLatin1Char('\n')) {
            file.format.lineEnd = QStringLiteral("\r\n");
        } else {
            file.format.lineEnd = QStringLiteral("\r");
        }
    }
    // CR LF has to go first; replacing single CRs first would turn each CR LF into two line
    // breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    file.text = text;
    return file;
}

QByteArray EncodeTextFile(const QString& text, const TextFileFormat& format, bool* widened) {
    if (widened) {
        *widened = false;
    }
    // Works on a copy, as replace changes the string in place. A new text "a\nb" with CR LF
    // becomes "a\r\nb\r\n".
    QString whole = QString(text).replace(QLatin1Char('\n'), format.lineEnd);
    if (!format.opened) {
        whole += format.lineEnd;
    }
    switch (format.encoding) {
    case TextFileFormat::Encoding::Windows1252:
        if (const std::optional<QByteArray> bytes = encode1252(whole)) {
            return *bytes;
        }
        if (widened) {
            *widened = true;
        }
        return whole.toUtf8();
    case TextFileFormat::Encoding::Utf8WithMark:
        return QByteArray("\xEF\xBB\xBF") + whole.toUtf8();
    case TextFileFormat::Encoding::Utf8:
        break;
    }
    return whole.toUtf8();
}

} // namespace quillet
