/*
 * Decides whether a number format shows a day, from the text of a custom code or from a built-in
 * id. A code is first reduced to lower-case characters without its quoted, bracketed and escaped
 * parts, and what is left of its first section decides.
 */
#include "workbook/numberformats.h"

#include <cctype>

namespace quillet {

bool IsDateFormatCode(const std::string& code) {
    std::string plain;
    bool quoted = false;
    bool bracket = false;
    bool elapsed = false; // [h], [mm], [ss]: a duration
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (quoted) {
            quoted = c != '"';
        } else if (bracket) {
            bracket = c != ']';
            const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // code[i - 1] is in range, since a bracket is open only after at least one character.
            elapsed = elapsed || lower == 'h' || lower == 's' || (lower == 'm' && code[i - 1] == '[');
        } else if (c == '"') {
            quoted = true;
        } else if (c == '[') {
            bracket = true;
        } else if (c == '\\' || c == '_' || c == '*') {
            // The character after one of these is a literal, a width or a fill, so the d in "\d"
            // is not taken for a day.
            ++i;
        } else {
            plain += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    // Only the first section (positive numbers) decides.
    plain = plain.substr(0, plain.find(';'));
    if (plain == "general") {
        return false;
    }
    // A d or y decides even beside time parts: "yyyy-mm-dd hh:mm" is a date.
    if (plain.find_first_of("dy") != std::string::npos) {
        return true;
    }
    // "m" is a month unless the format is a time ("h:mm", "mm:ss").
    return !elapsed && plain.find('m') != std::string::npos && plain.find_first_of("hs") == std::string::npos;
}

bool IsBuiltInDateFormat(qint64 id) {
    return (id >= 14 && id <= 17) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58) || id == 22;
}

} // namespace quillet
