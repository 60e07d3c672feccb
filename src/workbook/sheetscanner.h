// Placing the rows of a worksheet read as a stream.
#pragma once

#include <QtGlobal>

#include <cctype>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_document;
}

namespace quillet {

constexpr int MaxSheetRows = 1048576;

// The layout of a worksheet read as a stream, for workbooks too large to
// hold as a document: where each row starts and ends in the unpacked part,
// whether it holds a value, and where the dimension and the end of the sheet
// data are. A sheet this reading cannot place exactly (formulas, rows or
// cells without their numbers, rows out of order, a DTD) is read whole
// instead.
struct RowSpan {
    int r = 0;
    qint64 begin = 0; // offset of "<row"
    qint64 end = 0;   // offset just after the row's end
    bool value = false;
    std::vector<int> shared; // shared strings it shows (empty ones leave it free)
};

struct SheetLayout {
    std::string prefix;
    qint64 dimensionBegin = -1; // the ref value, between its quotes
    qint64 dimensionEnd = -1;
    std::string dimensionRef;
    qint64 selfClosingBegin = -1; // an empty <sheetData/>
    qint64 selfClosingEnd = -1;
    qint64 sheetDataClose = -1; // offset of "</sheetData>"
    std::vector<RowSpan> rows;
};

class SheetScanner {
public:
    explicit SheetScanner(SheetLayout& layout);
    ~SheetScanner();

    // Feeds the next bytes; false once the sheet is one to read whole.
    bool feed(const char* data, qint64 size) {
        pending.append(data, static_cast<std::size_t>(size));
        std::size_t pos = 0;
        while (!failed && pos < pending.size()) {
            if (pending[pos] != '<') {
                const std::size_t next = pending.find('<', pos);
                const std::size_t end = next == std::string::npos ? pending.size() : next;
                text(pending.data() + pos, end - pos);
                pos = end;
                continue;
            }
            const std::size_t end = tokenEnd(pos);
            if (end == std::string::npos) {
                break; // the token goes on in the next bytes
            }
            token(pos, end);
            pos = end;
        }
        pending.erase(0, pos);
        offset += static_cast<qint64>(pos);
        return !failed;
    }
    // True when the whole sheet was placed.
    bool finish() const {
        return !failed && pending.empty() && depth == 0 &&
               (layout.sheetDataClose >= 0 || layout.selfClosingEnd >= 0);
    }

private:
    SheetLayout& layout;
    std::string pending;
    qint64 offset = 0; // of pending[0] in the part
    bool failed = false;
    int depth = 0;
    std::vector<std::string> open; // the elements open, outermost first
    bool rootSeen = false;
    bool inSheetData = false;
    bool inRow = false;
    bool inCell = false;
    bool inValue = false;
    bool inInline = false;
    bool inText = false;
    bool anyText = false; // the cell's type makes any character a value
    std::string cellType;
    std::string valueText;
    RowSpan row;
    std::string rowBytes; // the row being read, to be parsed as its own document
    std::unique_ptr<pugi::xml_document> rowCheck;

    // A row is later taken into a document of its own: one that would not
    // parse makes the sheet one to read whole (which then says what is wrong).
    bool rowParses();

    // One past the token that begins at pos; npos when it is not complete.
    std::size_t tokenEnd(std::size_t pos) {
        const auto after = [&](const char* marker) {
            const std::size_t at = pending.find(marker, pos);
            return at == std::string::npos ? at : at + std::strlen(marker);
        };
        if (pos + 1 >= pending.size()) {
            return std::string::npos;
        }
        if (pending[pos + 1] == '!') {
            if (pending.size() - pos < 9) {
                return std::string::npos; // too short to tell yet
            }
            if (pending.compare(pos, 4, "<!--") == 0) {
                return after("-->");
            }
            if (pending.compare(pos, 9, "<![CDATA[") == 0) {
                return after("]]>");
            }
        }
        char quote = 0;
        for (std::size_t i = pos + 1; i < pending.size(); ++i) {
            const char c = pending[i];
            if (quote) {
                quote = c == quote ? 0 : quote;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[' && pending[pos + 1] == '!') {
                failed = true; // a document type with its own declarations
                return i;
            } else if (c == '>') {
                return i + 1;
            }
        }
        return std::string::npos;
    }

    void text(const char* data, std::size_t size) {
        if (inRow) {
            rowBytes.append(data, size);
        }
        if (!(inValue || inText)) {
            return;
        }
        if (inValue && cellType == "s") {
            valueText.append(data, size);
            return;
        }
        for (std::size_t i = 0; i < size; ++i) {
            if (inText || anyText || !std::isspace(static_cast<unsigned char>(data[i]))) {
                row.value = true;
                return;
            }
        }
    }

    // An attribute's value; whitespace before the name may be any.
    static std::string_view Attr(std::string_view tag, std::string_view name,
                                 std::size_t* valueAt = nullptr) {
        std::size_t at = 0;
        while ((at = tag.find(name, at + 1)) != std::string_view::npos) {
            const std::size_t q = at + name.size() + 1;
            if (q < tag.size() && tag[q - 1] == '=' &&
                std::isspace(static_cast<unsigned char>(tag[at - 1])) && (tag[q] == '"' || tag[q] == '\'')) {
                const std::size_t close = tag.find(tag[q], q + 1);
                if (close != std::string_view::npos) {
                    if (valueAt) {
                        *valueAt = q + 1;
                    }
                    return tag.substr(q + 1, close - q - 1);
                }
            }
        }
        return {};
    }

    void token(std::size_t pos, std::size_t end) {
        const char second = pending[pos + 1];
        if (inRow) {
            rowBytes.append(pending, pos, end - pos);
        }
        if (second == '!') {
            if (pending.compare(pos, 9, "<![CDATA[") == 0) {
                const bool capturing = inRow;
                inRow = false; // the CDATA's text is in rowBytes already
                text(pending.data() + pos + 9, end - pos - 12);
                inRow = capturing;
            }
            return;
        }
        if (second == '?') {
            return;
        }
        const bool closing = second == '/';
        const bool selfClosing = pending[end - 2] == '/';
        const std::string_view tag(pending.data() + pos, end - pos);
        const std::size_t nameStart = closing ? 2 : 1;
        std::size_t nameEnd = nameStart;
        while (nameEnd < tag.size() && !std::isspace(static_cast<unsigned char>(tag[nameEnd])) &&
               tag[nameEnd] != '/' && tag[nameEnd] != '>') {
            ++nameEnd;
        }
        const std::string_view name = tag.substr(nameStart, nameEnd - nameStart);
        const std::size_t colon = name.find(':');
        const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
        const qint64 at = offset + static_cast<qint64>(pos);
        const qint64 after = offset + static_cast<qint64>(end);
        if (closing) {
            // Every end tag closes the element last opened: a sheet that is
            // no well-formed document is read whole, which refuses it.
            if (open.empty() || open.back() != name) {
                failed = true;
                return;
            }
            open.pop_back();
            --depth;
            if (local == "sheetData" && inSheetData) {
                inSheetData = false;
                layout.sheetDataClose = at;
            } else if (local == "row" && inRow) {
                inRow = false;
                row.end = after;
                if (!rowParses()) {
                    failed = true;
                    return;
                }
                layout.rows.push_back(row);
            } else if (local == "c" && inCell) {
                inCell = false;
            } else if (local == "v" && inValue) {
                inValue = false;
                if (cellType == "s") {
                    char* stop = nullptr;
                    const long index = std::strtol(valueText.c_str(), &stop, 10);
                    if (stop != valueText.c_str() && index >= 0 && index < INT_MAX) {
                        row.shared.push_back(static_cast<int>(index));
                    }
                }
            } else if (local == "is") {
                inInline = false;
            } else if (local == "t") {
                inText = false;
            }
            return;
        }
        if (depth == 0) {
            if (local != "worksheet" || rootSeen) {
                failed = true;
                return;
            }
            layout.prefix =
                colon == std::string_view::npos ? std::string() : std::string(name.substr(0, colon + 1));
            rootSeen = true;
        } else if (depth == 1 && local == "dimension") {
            std::size_t valueAt = 0;
            layout.dimensionRef = std::string(Attr(tag, "ref", &valueAt));
            if (valueAt > 0) {
                layout.dimensionBegin = at + static_cast<qint64>(valueAt);
                layout.dimensionEnd = layout.dimensionBegin + static_cast<qint64>(layout.dimensionRef.size());
            }
        } else if (depth == 1 && local == "sheetData") {
            if (selfClosing) {
                layout.selfClosingBegin = at;
                layout.selfClosingEnd = after;
            } else {
                inSheetData = true;
            }
        } else if (inSheetData && depth == 2 && local == "row") {
            const int r = std::atoi(std::string(Attr(tag, "r")).c_str());
            if (r <= 0 || r > MaxSheetRows || (!layout.rows.empty() && r <= layout.rows.back().r)) {
                failed = true;
                return;
            }
            row = RowSpan{r, at, after, false, {}};
            rowBytes.assign(tag);
            if (selfClosing) {
                if (!rowParses()) {
                    failed = true;
                    return;
                }
                layout.rows.push_back(row);
            } else {
                inRow = true;
            }
        } else if (inRow && depth == 3 && local == "c") {
            if (Attr(tag, "r").empty()) {
                failed = true;
                return;
            }
            cellType = std::string(Attr(tag, "t"));
            anyText = cellType == "str" || cellType == "inlineStr" || cellType == "e";
            inCell = !selfClosing;
        } else if (inCell && local == "f") {
            failed = true; // formulas: the whole sheet is read, so that their results can go
            return;
        } else if (inCell && depth == 4 && local == "v") {
            inValue = !selfClosing;
            valueText.clear();
        } else if (inCell && local == "is") {
            inInline = !selfClosing;
        } else if (inInline && local == "t") {
            inText = !selfClosing;
        }
        if (!selfClosing) {
            open.emplace_back(name);
            ++depth;
        }
    }
};

} // namespace quillet
