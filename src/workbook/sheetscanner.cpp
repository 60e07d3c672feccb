#include "workbook/sheetscanner.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace quillet {

namespace {

// Character classes, as the XML reader that later takes the rows has them.
enum : std::uint8_t {
    Space = 1,      // XML whitespace
    NameStart = 2,  // may begin a name (bytes of multi-byte characters too)
    Name = 4,       // may go on in a name
    CSpace = 8,     // white space as isspace() has it in the C locale
    ValueStop = 16, // ends or spoils an attribute's value: quotes, '<', '&', NUL
    TextStop = 32,  // spoils a text: '&', NUL
    TextEnd = 64,   // '<'
};

constexpr std::array<std::uint8_t, 256> Classes = [] {
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        std::uint8_t k = 0;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            k |= Space;
        }
        if (c == ' ' || (c >= '\t' && c <= '\r')) {
            k |= CSpace;
        }
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80) {
            k |= NameStart | Name;
        }
        if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
            k |= Name;
        }
        if (c == '"' || c == '\'' || c == '<' || c == '&' || c == 0) {
            k |= ValueStop;
        }
        if (c == '&' || c == 0) {
            k |= TextStop;
        }
        if (c == '<') {
            k |= TextEnd;
        }
        table[static_cast<std::size_t>(c)] = k;
    }
    return table;
}();

inline bool Is(char c, std::uint8_t k) {
    return Classes[static_cast<unsigned char>(c)] & k;
}

// Whether a name is word; the constant length lets the comparison inline.
template <std::size_t N> inline bool Equals(std::string_view name, const char (&word)[N]) {
    return name.size() == N - 1 && std::memcmp(name.data(), word, N - 1) == 0;
}

// Whether [p, end) begins with word; `more` when it may, but is too short to tell.
inline bool BeginsWith(const char* p, const char* end, std::string_view word, bool& more) {
    const std::size_t have = static_cast<std::size_t>(end - p);
    const std::size_t n = std::min(have, word.size());
    if (std::memcmp(p, word.data(), n) != 0) {
        return false;
    }
    if (have < word.size()) {
        more = true;
        return false;
    }
    return true;
}

inline const char* Find(const char* p, const char* end, std::string_view marker) {
    const std::string_view in(p, static_cast<std::size_t>(end - p));
    const std::size_t at = in.find(marker);
    return at == std::string_view::npos ? nullptr : p + at;
}

// Whether the references in [p, end) are all ones the reader knows: the five
// named ones and numbered characters. Unknown names are refused although the
// reader would keep them as text, since a cell showing "&nbsp;" was not
// written so.
bool ReferencesKnown(const char* p, const char* end) {
    while ((p = static_cast<const char*>(std::memchr(p, '&', static_cast<std::size_t>(end - p))))) {
        ++p;
        const char* semicolon = static_cast<const char*>(
            std::memchr(p, ';', std::min<std::size_t>(static_cast<std::size_t>(end - p), 10)));
        if (!semicolon) {
            return false;
        }
        const std::string_view name(p, static_cast<std::size_t>(semicolon - p));
        if (name == "lt" || name == "gt" || name == "amp" || name == "apos" || name == "quot") {
            p = semicolon + 1;
            continue;
        }
        if (name.size() < 2 || name[0] != '#') {
            return false;
        }
        const bool hex = name[1] == 'x';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        if (digits.empty() || digits.size() > 6) {
            return false;
        }
        long code = 0;
        for (const char c : digits) {
            int d = -1;
            if (c >= '0' && c <= '9') {
                d = c - '0';
            } else if (hex && c >= 'a' && c <= 'f') {
                d = c - 'a' + 10;
            } else if (hex && c >= 'A' && c <= 'F') {
                d = c - 'A' + 10;
            }
            if (d < 0) {
                return false;
            }
            code = code * (hex ? 16 : 10) + d;
        }
        if (code == 0 || code > 0x10FFFF) {
            return false;
        }
        p = semicolon + 1;
    }
    return true;
}

inline bool HasNul(const char* p, const char* end) {
    return std::memchr(p, '\0', static_cast<std::size_t>(end - p)) != nullptr;
}

inline std::string_view Local(const char* name, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        if (name[i] == ':') {
            return {name + i + 1, size - i - 1};
        }
    }
    return {name, size};
}

std::vector<int>& Pool(SheetLayout& layout) {
    if (!layout.sharedIndices) {
        layout.sharedIndices = std::make_shared<std::vector<int>>();
    }
    return *layout.sharedIndices;
}

} // namespace

SheetScanner::SheetScanner(SheetLayout& layout) : layout(layout), shared(Pool(layout)) {}

bool SheetScanner::feed(const char* data, qint64 size) {
    if (failed || size <= 0) {
        return !failed;
    }
    const char* const end = data + size;
    const char* p = data;
    if (!pending.empty()) {
        // The cut token ends at the first '>' (a tag) or before the first '<'
        // (text), unless that '>' is inside quotes or a comment: then it takes
        // all of this chunk.
        const bool isText = pending[0] != '<';
        const char* stop =
            static_cast<const char*>(std::memchr(data, isText ? '<' : '>', static_cast<std::size_t>(size)));
        if (!stop) {
            pending.append(data, static_cast<std::size_t>(size));
            return true;
        }
        if (isText) {
            // Text ends where the next tag begins.
            pending.append(data, static_cast<std::size_t>(stop - data));
            if (depth > 0) {
                text(pending.data(), pending.data() + pending.size(), false, false);
            }
            offset += static_cast<qint64>(pending.size());
            pending.clear();
            p = stop;
            if (failed) {
                return false;
            }
        } else {
            ++stop;
            pending.append(data, static_cast<std::size_t>(stop - data));
            p = stop;
        }
    }
    if (!pending.empty()) {
        std::size_t used = scan(pending.data(), pending.size(), offset);
        if (used < pending.size() && !failed) {
            pending.append(p, static_cast<std::size_t>(end - p));
            p = end;
            used += scan(pending.data() + used, pending.size() - used, offset + static_cast<qint64>(used));
        }
        offset += static_cast<qint64>(used);
        pending.erase(0, used);
        if (failed || !pending.empty()) {
            return !failed;
        }
    }
    const std::size_t used = scan(p, static_cast<std::size_t>(end - p), offset);
    offset += static_cast<qint64>(used);
    pending.assign(p + used, static_cast<std::size_t>(end - p) - used);
    return !failed;
}

bool SheetScanner::finish() const {
    return !failed && pending.empty() && depth == 0 &&
           (layout.sheetDataClose >= 0 || layout.selfClosingEnd >= 0);
}

// Reads the whole tokens and texts of [data, data + size), whose first byte
// is at base in the part; returns how many bytes they take.
std::size_t SheetScanner::scan(const char* data, std::size_t size, qint64 base) {
    const char* const end = data + size;
    const char* p = data;
    while (p < end && !failed) {
        if (*p != '<') {
            const char* lt = p;
            bool clean = true; // no reference, no NUL
            for (;;) {
                while (lt < end && !Is(*lt, TextEnd | TextStop)) {
                    ++lt;
                }
                if (lt == end || *lt == '<') {
                    break;
                }
                clean = false;
                ++lt;
            }
            if (lt == end) {
                if (depth == 0) {
                    p = end; // nothing of the sheet's
                }
                break;
            }
            if (depth > 0) {
                text(p, lt, false, clean);
            }
            p = lt;
            continue;
        }
        const char* next = token(p, end, base, data);
        if (!next) {
            break; // the token goes on in the next bytes
        }
        p = next;
    }
    return static_cast<std::size_t>(p - data);
}

// One past the token at p; null when it goes on past end.
[[gnu::always_inline]] inline const char* SheetScanner::token(const char* p, const char* end, qint64 base,
                                                              const char* data) {
    if (p + 1 >= end) {
        return nullptr;
    }
    Tag tag;
    tag.r = tag.t = tag.ref = nullptr; // the rest is set as it is read
    tag.rSize = tag.tSize = tag.refSize = 0;
    tag.matched = false;
    tag.at = base + (p - data);
    const char second = p[1];
    const char* after = nullptr;
    if (second == '!') {
        bool more = false;
        if (BeginsWith(p, end, "<!--", more)) {
            const char* close = Find(p + 4, end, "-->");
            if (close && inRow && HasNul(p, close)) {
                failed = true;
            }
            return close ? close + 3 : nullptr;
        }
        if (BeginsWith(p, end, "<![CDATA[", more)) {
            const char* close = Find(p + 9, end, "]]>");
            if (close) {
                text(p + 9, close, true, false);
            }
            return close ? close + 3 : nullptr;
        }
        if (more) {
            return nullptr;
        }
        if (inRow) {
            failed = true; // a declaration inside a row
            return nullptr;
        }
        char quote = 0;
        for (const char* i = p + 2; i < end; ++i) {
            const char c = *i;
            if (quote) {
                quote = c == quote ? 0 : quote;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[') {
                failed = true; // a document type with its own declarations
                return nullptr;
            } else if (c == '>') {
                return i + 1;
            }
        }
        return nullptr;
    }
    if (second == '?') {
        if (inRow) {
            failed = true; // the row's reader refuses it there
            return nullptr;
        }
        const char* close = Find(p + 2, end, "?>");
        if (!close) {
            return nullptr;
        }
        // The XML declaration is read as a tag's attributes, which a '/>' or
        // '>' in it ends before its '?>': one that holds either (or '<') is
        // left to the reader of the whole sheet.
        if (close - p >= 5 && (p[2] | ' ') == 'x' && (p[3] | ' ') == 'm' && (p[4] | ' ') == 'l' &&
            (p + 5 == close || Is(p[5], Space))) {
            for (const char* c = p + 5; c < close; ++c) {
                if (*c == '<' || *c == '>' || *c == '/') {
                    failed = true;
                    return nullptr;
                }
            }
        }
        return close + 2;
    }
    after = second == '/' ? endTag(p, end, tag) : startTag(p, end, tag);
    if (!after || failed) {
        return nullptr;
    }
    tag.after = base + (after - data);
    if (tag.closing) {
        close(tag);
    } else {
        element(tag);
    }
    return failed ? nullptr : after;
}

[[gnu::always_inline]] inline const char* SheetScanner::startTag(const char* p, const char* end, Tag& tag) {
    const char* s = p + 1;
    if (!Is(*s, NameStart)) {
        failed = true;
        return nullptr;
    }
    tag.name = s;
    while (s < end && Is(*s, Name)) {
        ++s;
    }
    if (s == end) {
        return nullptr;
    }
    tag.nameSize = static_cast<std::size_t>(s - tag.name);
    tag.closing = false;
    // Values are checked in rows and the tags that may begin one; the rest of
    // the sheet is copied as it is.
    const bool strict = inRow || (inSheetData && depth == 2);
    for (;;) {
        if (*s == '>') {
            tag.selfClosing = false;
            return s + 1;
        }
        if (*s == '/') {
            if (s + 1 == end) {
                return nullptr;
            }
            if (s[1] != '>') {
                failed = true;
                return nullptr;
            }
            tag.selfClosing = true;
            return s + 2;
        }
        if (!Is(*s, Space)) {
            failed = true;
            return nullptr;
        }
        while (s < end && Is(*s, Space)) {
            ++s;
        }
        if (s == end) {
            return nullptr;
        }
        if (*s == '>' || *s == '/') {
            continue;
        }
        if (!Is(*s, NameStart)) {
            failed = true;
            return nullptr;
        }
        const char* name = s;
        while (s < end && Is(*s, Name)) {
            ++s;
        }
        const std::size_t nameSize = static_cast<std::size_t>(s - name);
        while (s < end && Is(*s, Space)) {
            ++s;
        }
        if (s == end) {
            return nullptr;
        }
        if (*s != '=') {
            failed = true;
            return nullptr;
        }
        ++s;
        while (s < end && Is(*s, Space)) {
            ++s;
        }
        if (s == end) {
            return nullptr;
        }
        const char quote = *s;
        if (quote != '"' && quote != '\'') {
            failed = true;
            return nullptr;
        }
        const char* value = ++s;
        const char* close = s;
        bool references = false;
        for (;; ++close) {
            while (close < end && !Is(*close, ValueStop)) {
                ++close;
            }
            if (close == end) {
                return nullptr;
            }
            if (*close == quote) {
                break;
            }
            if (*close == '&') {
                references = true;
            } else if (*close != '"' && *close != '\'' && strict) {
                failed = true; // '<' or NUL
                return nullptr;
            }
        }
        const std::size_t valueSize = static_cast<std::size_t>(close - value);
        if (references && strict && !ReferencesKnown(value, close)) {
            failed = true;
            return nullptr;
        }
        if (strict && nameSize >= 5 && std::memcmp(name, "xmlns", 5) == 0 &&
            (nameSize == 5 || name[5] == ':')) {
            failed = true; // a namespace declared among the rows: they are read whole
            return nullptr;
        }
        if (nameSize == 1 && *name == 'r' && !tag.r) {
            tag.r = value;
            tag.rSize = valueSize;
        } else if (nameSize == 1 && *name == 't' && !tag.t) {
            tag.t = value;
            tag.tSize = valueSize;
        } else if (Equals({name, nameSize}, "ref") && !tag.ref) {
            tag.ref = value;
            tag.refSize = valueSize;
        }
        s = close + 1;
        if (s == end) {
            return nullptr;
        }
    }
}

[[gnu::always_inline]] inline const char* SheetScanner::endTag(const char* p, const char* end, Tag& tag) {
    const char* s = p + 2;
    tag.closing = true;
    tag.selfClosing = false;
    if (depth > 0) {
        // Mostly the name of the element open, and '>'.
        const std::size_t n = topSize;
        const char* open = openNames.data() + openNamesSize - n;
        if (static_cast<std::size_t>(end - s) > n && s[n] == '>') {
            std::size_t i = 0;
            while (i < n && s[i] == open[i]) {
                ++i;
            }
            if (i == n) {
                tag.name = s;
                tag.nameSize = n;
                tag.matched = true;
                return s + n + 1;
            }
        }
    }
    if (s == end) {
        return nullptr;
    }
    if (!Is(*s, NameStart)) {
        failed = true;
        return nullptr;
    }
    tag.name = s;
    while (s < end && Is(*s, Name)) {
        ++s;
    }
    tag.nameSize = static_cast<std::size_t>(s - tag.name);
    while (s < end && Is(*s, Space)) {
        ++s;
    }
    if (s == end) {
        return nullptr;
    }
    if (*s != '>') {
        failed = true;
        return nullptr;
    }
    return s + 1;
}

// Text inside an element; raw for a CDATA section's.
[[gnu::always_inline]] inline void SheetScanner::text(const char* p, const char* end, bool raw, bool clean) {
    if (inRow && !clean) {
        const char* q = p;
        while (q < end && !Is(*q, TextStop)) {
            ++q;
        }
        if (q < end && (*q == '\0' || HasNul(q, end) || (!raw && !ReferencesKnown(q, end)))) {
            failed = true;
            return;
        }
    }
    if (!(inValue || inText)) {
        return;
    }
    if (inValue && cellType == CellType::Shared) {
        valueText.append(p, static_cast<std::size_t>(end - p));
        return;
    }
    if (row.value) {
        return;
    }
    if (inText || cellType == CellType::AnyText) {
        row.value = p < end;
        return;
    }
    for (; p < end; ++p) {
        if (!Is(*p, CSpace)) {
            row.value = true;
            return;
        }
    }
}

[[gnu::always_inline]] inline void SheetScanner::close(const Tag& tag) {
    // Every end tag closes the element last opened: a sheet that is no
    // well-formed document is read whole, which refuses it.
    if (!tag.matched) {
        if (depth == 0 || openSizes[static_cast<std::size_t>(depth - 1)] != tag.nameSize) {
            failed = true;
            return;
        }
        const char* open = openNames.data() + openNamesSize - tag.nameSize;
        for (std::size_t i = 0; i < tag.nameSize; ++i) {
            if (open[i] != tag.name[i]) {
                failed = true;
                return;
            }
        }
    }
    openNamesSize -= tag.nameSize;
    --depth;
    topSize = depth > 0 ? openSizes[static_cast<std::size_t>(depth - 1)] : 0;
    if (!inRow) {
        if (depth == 1 && inSheetData && Equals(Local(tag.name, tag.nameSize), "sheetData")) {
            inSheetData = false;
            layout.sheetDataClose = tag.at;
        }
        return;
    }
    if (depth == 2) {
        inRow = false;
        row.end = tag.after;
        row.shared.count = static_cast<std::uint32_t>(shared.size() - row.shared.first);
        layout.rows.push_back(row);
    } else if (depth == 3 && inCell) {
        inCell = false;
    } else if (depth == 4 && inValue) {
        inValue = false;
        if (cellType == CellType::Shared) {
            char* stop = nullptr;
            const long index = std::strtol(valueText.c_str(), &stop, 10);
            if (stop != valueText.c_str() && index >= 0 && index < INT_MAX) {
                shared.push_back(static_cast<int>(index));
            }
        }
    } else if (inInline && Equals(Local(tag.name, tag.nameSize), "is")) {
        inInline = false;
    } else if (inText && Equals(Local(tag.name, tag.nameSize), "t")) {
        inText = false;
    }
}

// An element inside a row.
[[gnu::always_inline]] inline void SheetScanner::rowElement(const Tag& tag, std::string_view local) {
    if (depth == 3 && Equals(local, "c")) {
        // A cell without its reference follows the one before: the engine
        // reads it so, and numbers it when it writes its row.
        if (tag.r && tag.rSize == 0) {
            failed = true;
            return;
        }
        const std::string_view type(tag.t ? tag.t : "", tag.tSize);
        cellType = Equals(type, "s")                                                       ? CellType::Shared
                   : Equals(type, "str") || Equals(type, "inlineStr") || Equals(type, "e") ? CellType::AnyText
                                                                                           : CellType::Other;
        inCell = !tag.selfClosing;
    } else if (inCell && Equals(local, "f")) {
        failed = true; // formulas: the whole sheet is read, so that their results can go
        return;
    } else if (inCell && depth == 4 && Equals(local, "v")) {
        inValue = !tag.selfClosing;
        valueText.clear();
    } else if (inCell && Equals(local, "is")) {
        inInline = !tag.selfClosing;
    } else if (inInline && Equals(local, "t")) {
        inText = !tag.selfClosing;
    }
}

[[gnu::always_inline]] inline void SheetScanner::element(const Tag& tag) {
    const std::string_view local = Local(tag.name, tag.nameSize);
    // The sheet's own elements have the worksheet's prefix; an element of
    // another namespace named as one of them (<p:row>) is for the reader of
    // the whole sheet to pass over.
    const auto ownPrefix = [&] {
        const std::size_t size = tag.nameSize - local.size();
        return size == layout.prefix.size() && std::memcmp(tag.name, layout.prefix.data(), size) == 0;
    };
    if (inRow) {
        rowElement(tag, local);
    } else if (depth == 0) {
        if (!Equals(local, "worksheet") || rootSeen) {
            failed = true;
            return;
        }
        layout.prefix.assign(tag.name, tag.nameSize - local.size());
        rootSeen = true;
    } else if (depth == 1 && (Equals(local, "dimension") || Equals(local, "sheetData")) && !ownPrefix()) {
        failed = true;
        return;
    } else if (inSheetData && depth == 2 && Equals(local, "row") && !ownPrefix()) {
        failed = true;
        return;
    } else if (depth == 1 && Equals(local, "dimension")) {
        if (tag.ref) {
            layout.dimensionRef.assign(tag.ref, tag.refSize);
            layout.dimensionBegin = tag.at + (tag.ref - (tag.name - 1));
            layout.dimensionEnd = layout.dimensionBegin + static_cast<qint64>(tag.refSize);
        }
    } else if (depth == 1 && Equals(local, "sheetData")) {
        if (sheetDataSeen) {
            failed = true;
            return;
        }
        sheetDataSeen = true;
        if (tag.selfClosing) {
            layout.selfClosingBegin = tag.at;
            layout.selfClosingEnd = tag.after;
        } else {
            inSheetData = true;
        }
    } else if (inSheetData && depth == 2 && Equals(local, "row")) {
        // The row's number: digits only, in order, within the sheet. A row
        // without one (the number is optional) is the row after the one before.
        const int previous = layout.rows.empty() ? 0 : layout.rows.back().r;
        int r = previous + 1;
        if (tag.r) {
            r = 0;
            bool digits = tag.rSize > 0 && tag.rSize <= 7;
            for (std::size_t i = 0; digits && i < tag.rSize; ++i) {
                digits = tag.r[i] >= '0' && tag.r[i] <= '9';
                r = r * 10 + (tag.r[i] - '0');
            }
            if (!digits) {
                failed = true;
                return;
            }
        }
        if (r <= previous || r > MaxSheetRows) {
            failed = true;
            return;
        }
        row = RowSpan{r, false, tag.at, tag.after, {&shared, static_cast<std::uint32_t>(shared.size()), 0}};
        if (tag.selfClosing) {
            layout.rows.push_back(row);
        } else {
            inRow = true;
        }
    }
    if (failed) {
        return;
    }
    if (!tag.selfClosing) {
        if (openNamesSize + tag.nameSize > openNames.size()) {
            openNames.resize(std::max<std::size_t>(2 * openNames.size(), openNamesSize + tag.nameSize + 256));
        }
        char* open = openNames.data() + openNamesSize;
        for (std::size_t i = 0; i < tag.nameSize; ++i) {
            open[i] = tag.name[i];
        }
        openNamesSize += tag.nameSize;
        if (static_cast<std::size_t>(depth) == openSizes.size()) {
            openSizes.resize(openSizes.size() * 2 + 16);
        }
        openSizes[static_cast<std::size_t>(depth)] = static_cast<std::uint32_t>(tag.nameSize);
        topSize = tag.nameSize;
        ++depth;
    }
}

} // namespace quillet
