// Placing the rows of a worksheet read as a stream, for workbooks too large
// to hold as a document: where each row starts and ends in the unpacked part,
// whether it holds a value, which shared strings it shows, and where the
// dimension and the end of the sheet data are. Rows and cells without their
// optional numbers follow the one before. A sheet this reading cannot place
// exactly (formulas, rows out of order, a DTD, tags that do not match, a row
// that would not parse on its own) is read whole instead.
#pragma once

#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillet {

// The last row of a worksheet.
constexpr int MaxSheetRows = 1048576;

// A row's shared-string indices: a run of the layout's one list of them.
struct SharedIndices {
    const std::vector<int>* pool = nullptr;
    std::uint32_t first = 0;
    std::uint32_t count = 0;

    bool empty() const { return count == 0; }
    std::size_t size() const { return count; }
    const int* begin() const { return pool ? pool->data() + first : nullptr; }
    const int* end() const { return pool ? pool->data() + first + count : nullptr; }
};

struct RowSpan {
    int r = 0; // its number, as written or following the row before
    bool value = false;
    qint64 begin = 0;     // offset of "<row"
    qint64 end = 0;       // offset just after the row's end
    SharedIndices shared; // shared strings it shows (empty ones leave it free)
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
    // The shared-string indices of all rows, which the rows' runs point into.
    std::shared_ptr<std::vector<int>> sharedIndices;
};

// Reads the sheet in the chunks it is unpacked in, in place: only a token cut
// by a chunk's end is kept for the next one. The rows it places are ones the
// engine can take into a document on their own or as a run: every row whose
// bytes would not parse (tags that do not match, a bad attribute or
// reference, a declaration or processing instruction inside it, NUL bytes)
// makes the sheet one to read whole.
class SheetScanner {
public:
    explicit SheetScanner(SheetLayout& layout);

    // Feeds the next bytes; false once the sheet is one to read whole.
    bool feed(const char* data, qint64 size);
    // True when the whole sheet was placed.
    bool finish() const;

private:
    enum class CellType : std::uint8_t { Other, Shared, AnyText };

    // A tag read; set member by member, as it is read for every tag.
    struct Tag {
        const char* name;
        std::size_t nameSize;
        bool closing;
        bool selfClosing;
        bool matched;  // an end tag already found to close the element open
        const char* r; // the values of the attributes read, null when absent
        std::size_t rSize;
        const char* t;
        std::size_t tSize;
        const char* ref;
        std::size_t refSize;
        qint64 at;    // the tag's offset in the part
        qint64 after; // one past it
    };

    std::size_t scan(const char* data, std::size_t size, qint64 base);
    const char* token(const char* p, const char* end, qint64 base, const char* data);
    const char* startTag(const char* p, const char* end, Tag& tag);
    const char* endTag(const char* p, const char* end, Tag& tag);
    void text(const char* p, const char* end, bool raw, bool clean);
    void element(const Tag& tag);
    void rowElement(const Tag& tag, std::string_view local);
    void close(const Tag& tag);

    SheetLayout& layout;
    std::vector<int>& shared;
    std::string pending; // a token cut by the end of the last chunk
    qint64 offset = 0;   // of the next byte fed, less pending
    bool failed = false;
    int depth = 0;
    std::vector<char> openNames; // the names of the elements open, outermost first
    std::size_t openNamesSize = 0;
    std::size_t topSize = 0;              // of the innermost name
    std::vector<std::uint32_t> openSizes; // the first depth of them
    bool rootSeen = false;
    bool sheetDataSeen = false; // a second one is for the reader of the whole sheet
    bool inSheetData = false;
    bool inRow = false;
    bool inCell = false;
    bool inValue = false;
    bool inInline = false;
    bool inText = false;
    CellType cellType = CellType::Other;
    std::string valueText;
    RowSpan row;
};

} // namespace quillet
