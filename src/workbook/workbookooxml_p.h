// The workbook engine's own parts, shared by its files and by nothing else:
// the open workbook (its package, its sheet, what was written into it) and
// the helpers that reading the package and saving it both use.
//
// workbookooxml.cpp opens a workbook and reads and writes its cells;
// workbookpackage.cpp reads the parts of the package; workbooksave.cpp
// writes the new package through the safe writer.
#pragma once

#include "workbook/workbookooxml.h"

#include "workbook/deflateedit.h"
#include "workbook/sheetscanner.h"

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quillet {

namespace ooxml {

WorkbookFailure Failure(int number, const QString& description);
// A failed system call in words, as the kind of failure it is.
WorkbookFailure SystemFailure(int error, const QString& what, const QString& path);
WorkbookFailure OutOfMemory(const QString& path);

// Element and attribute names without and with their namespace prefix.
std::string LocalName(const char* name);
std::string Prefix(const char* name);
// The first child element of that local name, any prefix.
pugi::xml_node Child(pugi::xml_node parent, const char* local);
// An attribute by local name ("r:id" found as "id" with any prefix); plain
// names match first.
pugi::xml_attribute Attribute(pugi::xml_node node, const char* local);
// "xl/workbook.xml" + "worksheets/sheet1.xml" -> "xl/worksheets/sheet1.xml".
std::string ResolvePart(const std::string& sourcePart, const std::string& target);
// The relationships part of a part: "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels".
std::string RelsPartOf(const std::string& part);
// The target of the first relationship of type ending in typeSuffix, or of
// the relationship id when one is given.
std::string RelationshipTarget(const pugi::xml_document& rels, const std::string& typeSuffix,
                               const std::string& id = {});
bool EndsWith(const std::string& text, const std::string& suffix);

// "B12" -> column 2, row 12; false when ref is no cell reference.
bool ParseReference(const char* ref, int& column, int& row);

constexpr unsigned ParseOptions =
    pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single;
bool ParseEntry(pugi::xml_document& doc, const QByteArray& data);
// About the memory that reading data as a document takes: its bytes held
// twice (the part and the document's copy) and the document's nodes and
// attributes, counted from the tags. The bytes may come in pieces, as a part
// is unpacked: the count is the same however they are cut.
class DocumentMemoryCount {
public:
    void feed(const char* data, qint64 size);
    quint64 memory() const;
    // The most that any size bytes can count to: every byte a tag or an
    // attribute's '='.
    static quint64 mostFor(quint64 size);

private:
    enum class State { Text, AfterTag, TagOpened, InTag };
    State state = State::Text;
    bool text = false; // between the last tag and this one
    quint64 bytes = 0;
    quint64 nodes = 0;
    quint64 attributes = 0;
    quint64 tagAttributes = 0; // in the tag not yet closed
};
quint64 DocumentMemory(const QByteArray& data);
QByteArray XmlBytes(const pugi::xml_document& doc);
QByteArray NodeBytes(pugi::xml_node node);
// May the part hold a formula element (<f> or <x:f>)? A cheap look before parsing.
bool MayHoldFormulas(const QByteArray& data);

// Reads a part of a package whole; the checksum is compared only when a read
// meets the end, so read once more: an altered part fails there.
// *readError: the errno of a read of the file that failed, else untouched.
bool ReadPart(zip_t* archive, zip_uint64_t index, zip_uint64_t size, QByteArray& data, int* readError);
// The errno of a libzip error that is the file system's failing to read or
// seek, else 0.
int ReadErrorOf(zip_error_t* error);

// A part's stored (still compressed) bytes, read from any place: reads that
// go on from where the last one ended cost nothing more than the bytes.
class StoredPartReader {
public:
    StoredPartReader(zip_t* archive, zip_int64_t index) : archive(archive), index(index) {}
    ~StoredPartReader() { close(); }
    StoredPartReader(const StoredPartReader&) = delete;
    StoredPartReader& operator=(const StoredPartReader&) = delete;

    qint64 read(qint64 at, char* data, qint64 size) {
        if (!file || at < position) {
            close();
            file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), ZIP_FL_COMPRESSED);
            position = 0;
            if (!file) {
                return -1;
            }
        }
        char skip[1 << 14];
        while (position < at) {
            const zip_int64_t n = zip_fread(
                file, skip, static_cast<zip_uint64_t>(std::min<qint64>(at - position, sizeof skip)));
            if (n <= 0) {
                return n < 0 ? -1 : 0;
            }
            position += n;
        }
        const zip_int64_t n = zip_fread(file, data, static_cast<zip_uint64_t>(size));
        if (n > 0) {
            position += n;
        }
        return n;
    }
    StreamReader reader() {
        return [this](qint64 at, char* data, qint64 size) { return read(at, data, size); };
    }

private:
    void close() {
        if (file) {
            zip_fclose(file);
            file = nullptr;
        }
    }
    zip_t* archive;
    zip_int64_t index;
    zip_file_t* file = nullptr;
    qint64 position = 0;
};

} // namespace ooxml

// A change of a streamed sheet: text put in place of length bytes at `at`.
using SheetSplice = ByteSplice;

struct OoxmlWorkbookEngine::Workbook {
    struct Entry {
        std::string name;
        QByteArray data;
        bool loaded = true;           // data holds the unpacked part
        bool changed = true;          // differs from the stored part (new parts too)
        zip_int64_t sourceIndex = -1; // the part in the file read, -1 for a new one
    };
    QString path; // empty until saved
    std::vector<Entry> entries;
    bool dirty = false;

    // The package of the file read, from which parts are unpacked when they
    // are needed and copied as they are stored when they do not change. It is
    // read from the file as it goes, never held whole; the file's descriptor
    // tells at the save whether another program wrote into it since.
    zip_t* source = nullptr;
    int sourceFile = -1;
    struct stat sourceStat {};

    Workbook() = default;
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;
    ~Workbook() {
        if (source) {
            zip_discard(source);
        }
        if (sourceFile >= 0) {
            ::close(sourceFile);
        }
    }
    bool sourceChanged() const;
    // The unpacked part; null when it cannot be unpacked (a damaged part, or
    // a read of the file that failed: readError).
    const QByteArray* content(Entry& entry) const;
    mutable int readError = 0;
    bool parse(pugi::xml_document& doc, const std::string& name);
    void replace(const std::string& name, const QByteArray& data) {
        if (Entry* e = find(name)) {
            e->data = data;
            e->loaded = true;
            e->changed = true;
        }
    }
    pugi::xml_document workbookDoc;
    bool sheetMayHoldFormulas = false;

    // A sheet read as a stream: its layout, the rows taken into documents of
    // their own (to be read or written), and which of them were written.
    bool streamed = false;
    zip_int64_t sheetIndex = -1;
    SheetLayout layout;
    mutable std::vector<std::unique_ptr<pugi::xml_document>> rowDocuments;
    std::set<int> writtenRows;
    mutable bool streamDamaged = false;
    // The streamed sheet's deflate stream, indexed while it was scanned, so
    // that a save packs only the blocks around the changes again; no blocks
    // when it was not indexed.
    DeflateIndex sheetDeflate;
    bool sheetIndexed() const { return !sheetDeflate.blocks.empty(); }

    // How reading the stored sheet with its deflate index went.
    enum class SheetIndexing { Indexed, ReadWhole, NotIndexable };
    bool scanSheet();
    SheetIndexing indexSheet(SheetScanner& scanner, const zip_stat_t& stored);
    bool streamSheet(const std::function<bool(const char*, qint64)>& sink) const;
    const RowSpan* spanOf(int row) const;
    pugi::xml_node loadRow(int row) const;
    bool rowHolds(const RowSpan& span) const;
    using Splice = SheetSplice;
    std::vector<Splice> sheetSplices() const;
    std::string grownDimension(const std::string& ref) const;

    std::string workbookPart;
    std::string workbookRelsPart;
    std::string sheetPart;
    std::string stylesPart;
    std::string sharedStringsPart;
    bool date1904 = false;

    pugi::xml_document sheet;
    std::string prefix; // the namespace prefix of the sheet's elements ("" or "x:")
    pugi::xml_node sheetData;
    std::map<int, pugi::xml_node> rows;
    // The extent of the cells written, to widen the sheet's dimension.
    int firstWrittenRow = 0;
    int firstWrittenColumn = 0;
    int lastWrittenRow = 0;
    int lastWrittenColumn = 0;

    // What a document read whole may take (the engine's budget).
    quint64 documentBudget = OoxmlWorkbookEngine::MaxDocumentMemory;
    // The shared strings are read whole when a cell needs them: a part whose
    // document would take more than the budget refuses the workbook at its
    // opening, before any cell is read or written.
    WorkbookFailure checkSharedStrings(const QString& where);
    // A shared-string cell whose string is not among those read (an index
    // out of range, or a part that cannot be read): not an empty cell.
    bool unreadSharedString(pugi::xml_node c) const;
    mutable bool sharedStringsRead = false;
    mutable std::vector<QString> sharedStrings;

    bool stylesRead = false;
    WorkbookFailure stylesFailure; // a styles part that could not be read stays so
    pugi::xml_document styles;
    std::vector<bool> dateStyles; // per cellXfs index
    int dateStyle = -1;           // our date style, once found or added
    bool stylesChanged = false;
    bool packageChanged = false; // content types or relationships changed
    pugi::xml_document contentTypes;
    pugi::xml_document workbookRels;

    Entry* find(const std::string& name) {
        for (Entry& e : entries) {
            if (e.name == name) {
                return &e;
            }
        }
        return nullptr;
    }
    const Entry* find(const std::string& name) const { return const_cast<Workbook*>(this)->find(name); }

    std::string element(const char* local) const { return prefix + local; }

    WorkbookFailure load(const QString& where);
    void indexRows();
    pugi::xml_node findCell(int row, int column) const;
    pugi::xml_node makeCell(int row, int column);
    void readSharedStrings() const;
    WorkbookFailure readStyles();
    int ensureDateStyle();
    WorkbookFailure prepareParts();
    // reuseBlocks: the indexed sheet keeps its stored blocks (the planned
    // stream); otherwise it is packed anew as a stream.
    WorkbookFailure writePackage(int fd, int* writeError, bool reuseBlocks);
    zip_source_t* plannedSheet(zip_t* archive);
    bool plannedSheetLanded(int fd) const;
    // The planned sheet of the last package written, to be checked.
    bool planWritten = false;
    quint32 plannedCrc = 0;
    qint64 plannedSize = 0;
    bool misstatePlan = false; // tests: a wrong checksum, as a fault of the plan would give
    WorkbookFailure savePackage(const QString& path);
};

} // namespace quillet
