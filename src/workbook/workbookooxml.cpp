#include "workbook/workbookooxml.h"

#include "workbook/sheetscanner.h"

#include "platform/savefile.h"
#include "workbook/deflateedit.h"
#include "workbook/foreignfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quillet {

namespace {

const char* const StylesType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
const char* const StylesContentType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
// ISO dates sort as text too and read the same in every locale.
const char* const DateFormatCode = "yyyy-mm-dd";

WorkbookFailure Failure(int number, const QString& description) {
    return WorkbookFailure{number, description};
}

WorkbookFailure SystemFailure(int error, const QString& what, const QString& path) {
    const QString reason = QString::fromLocal8Bit(std::strerror(error));
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return Failure(WorkbookError::DiskFull,
                       QStringLiteral("The disk is full: %1 '%2' (%3)").arg(what, path, reason));
    case EACCES:
    case EPERM:
    case EROFS:
        return Failure(WorkbookError::PermissionDenied,
                       QStringLiteral("Permission denied: %1 '%2' (%3)").arg(what, path, reason));
    case ENOENT:
    case ENOTDIR:
        return Failure(WorkbookError::PathAccess,
                       QStringLiteral("The folder does not exist: %1 '%2' (%3)").arg(what, path, reason));
    default:
        return Failure(WorkbookError::DeviceError,
                       QStringLiteral("Cannot %1 '%2' (%3)").arg(what, path, reason));
    }
}

std::string LocalName(const char* name) {
    const char* colon = std::strchr(name, ':');
    return colon ? std::string(colon + 1) : std::string(name);
}

std::string Prefix(const char* name) {
    const char* colon = std::strchr(name, ':');
    return colon ? std::string(name, colon + 1) : std::string();
}

pugi::xml_node Child(pugi::xml_node parent, const char* local) {
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element && LocalName(n.name()) == local) {
            return n;
        }
    }
    return {};
}

// An attribute by local name ("r:id" found as "id" with any prefix); plain
// names match first.
pugi::xml_attribute Attribute(pugi::xml_node node, const char* local) {
    if (pugi::xml_attribute a = node.attribute(local)) {
        return a;
    }
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        if (LocalName(a.name()) == local && Prefix(a.name()) != "xmlns:") {
            return a;
        }
    }
    return {};
}

// "xl/workbook.xml" + "worksheets/sheet1.xml" -> "xl/worksheets/sheet1.xml".
std::string ResolvePart(const std::string& sourcePart, const std::string& target) {
    std::string joined;
    if (!target.empty() && target[0] == '/') {
        joined = target.substr(1);
    } else {
        const auto slash = sourcePart.rfind('/');
        joined = (slash == std::string::npos ? std::string() : sourcePart.substr(0, slash + 1)) + target;
    }
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= joined.size()) {
        const auto end = joined.find('/', start);
        const std::string piece =
            joined.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (piece == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!piece.empty() && piece != ".") {
            parts.push_back(piece);
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& p : parts) {
        out += (out.empty() ? "" : "/") + p;
    }
    return out;
}

std::string RelsPartOf(const std::string& part) {
    const auto slash = part.rfind('/');
    if (slash == std::string::npos) {
        return "_rels/" + part + ".rels";
    }
    return part.substr(0, slash + 1) + "_rels/" + part.substr(slash + 1) + ".rels";
}

// Cell text escapes: characters XML cannot carry are written as _xHHHH_, and
// an underscore that would read as such an escape is itself escaped.
bool IsEscapeAt(const QString& s, qsizetype i) {
    if (i + 6 >= s.size() || s[i] != u'_' || s[i + 1] != u'x' || s[i + 6] != u'_') {
        return false;
    }
    for (int k = 2; k < 6; ++k) {
        if (!isxdigit(s[i + k].unicode() < 128 ? s[i + k].toLatin1() : 'g')) {
            return false;
        }
    }
    return true;
}

QString EscapeCellText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (IsEscapeAt(text, i)) {
            out += QStringLiteral("_x005F_");
            continue;
        }
        if ((c.unicode() < 0x20 && c != u'\t' && c != u'\n') || c.unicode() == 0xFFFE ||
            c.unicode() == 0xFFFF) {
            out += QStringLiteral("_x%1_")
                       .arg(c.unicode(), 4, 16, QLatin1Char('0'))
                       .toUpper()
                       .replace(u'X', u'x');
            continue;
        }
        out += c;
    }
    return out;
}

QString UnescapeCellText(const QString& text) {
    if (!text.contains(QStringLiteral("_x"))) {
        return text;
    }
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (IsEscapeAt(text, i)) {
            out += QChar(text.mid(i + 2, 4).toUShort(nullptr, 16));
            i += 6;
            continue;
        }
        out += text[i];
    }
    return out;
}

// The text of a string item (<si> or <is>): its <t>, or its runs' <t>s;
// phonetic runs are not part of the value.
QString StringItemText(pugi::xml_node item) {
    QString text;
    for (pugi::xml_node n = item.first_child(); n; n = n.next_sibling()) {
        const std::string local = LocalName(n.name());
        if (local == "t") {
            text += QString::fromUtf8(n.child_value());
        } else if (local == "r") {
            if (pugi::xml_node t = Child(n, "t")) {
                text += QString::fromUtf8(t.child_value());
            }
        }
    }
    return UnescapeCellText(text);
}

// "B12" -> column 2, row 12; false when ref is no cell reference.
bool ParseReference(const char* ref, int& column, int& row) {
    column = 0;
    row = 0;
    const char* p = ref;
    while (*p >= 'A' && *p <= 'Z') {
        column = column * 26 + (*p - 'A' + 1);
        if (column > OoxmlWorkbookEngine::MaxColumns) {
            return false;
        }
        ++p;
    }
    while (*p >= '0' && *p <= '9') {
        row = row * 10 + (*p - '0');
        if (row > OoxmlWorkbookEngine::MaxRows) {
            return false;
        }
        ++p;
    }
    return *p == '\0' && column > 0 && row > 0;
}

std::string NumberText(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest).toStdString();
}

bool IsDateFormatCode(const std::string& code) {
    std::string plain;
    bool quoted = false;
    bool bracket = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (quoted) {
            quoted = c != '"';
        } else if (bracket) {
            bracket = c != ']';
        } else if (c == '"') {
            quoted = true;
        } else if (c == '[') {
            bracket = true;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;
        } else {
            plain += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    if (plain == "general") {
        return false;
    }
    return plain.find_first_of("dmy") != std::string::npos;
}

bool IsBuiltInDateFormat(int id) {
    return (id >= 14 && id <= 22) || (id >= 45 && id <= 47);
}

const char* const NewContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/></Types>)";
const char* const NewRootRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
const char* const NewWorkbook =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>)";
const char* const NewWorkbookRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>)";
const char* const NewSheet =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData/></worksheet>)";
const char* const NewStyles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><fonts count="1"><font><sz val="11"/><name val="Calibri"/><family val="2"/></font></fonts><fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills><borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders><cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs><cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs><cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles></styleSheet>)";

constexpr unsigned ParseOptions =
    pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single;

// Collects what pugixml writes.
struct ByteWriter : pugi::xml_writer {
    QByteArray bytes;
    void write(const void* data, size_t size) override {
        bytes.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    }
};

QByteArray XmlBytes(const pugi::xml_document& doc) {
    ByteWriter writer;
    // The declaration that was read is a node of the document and is written
    // back as it was; a document without one gets the default.
    doc.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return writer.bytes;
}

QByteArray NodeBytes(pugi::xml_node node) {
    ByteWriter writer;
    node.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return writer.bytes;
}

WorkbookFailure SaveFailure(const QString& path, const SaveResult& saved) {
    if (saved) {
        return {};
    }
    if (saved.readOnly) {
        // Renaming over the file would ignore its mode; its owner made it read-only.
        return Failure(WorkbookError::PathAccess,
                       QStringLiteral("Path/File access error: the workbook '%1' is read-only").arg(path));
    }
    return SystemFailure(saved.error, QStringLiteral("save the workbook"), path);
}

WorkbookFailure OutOfMemory(const QString& path) {
    return Failure(WorkbookError::OutOfMemory,
                   QStringLiteral("There is not enough memory for the workbook '%1'").arg(path));
}

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Formula cells keep their formulas and lose their cached results, which
// would show figures from before the new row. True when there was a formula.
bool DropFormulaResults(pugi::xml_node worksheet) {
    bool formulas = false;
    for (pugi::xml_node part = worksheet.first_child(); part; part = part.next_sibling()) {
        if (LocalName(part.name()) != "sheetData") {
            continue;
        }
        for (pugi::xml_node row = part.first_child(); row; row = row.next_sibling()) {
            for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
                if (LocalName(c.name()) != "c" || !Child(c, "f")) {
                    continue;
                }
                formulas = true;
                while (pugi::xml_node v = Child(c, "v")) {
                    c.remove_child(v);
                }
                // The type described the cached result.
                while (c.remove_attribute("t")) {
                }
            }
        }
    }
    return formulas;
}

// May the part hold a formula element (<f> or <x:f>)? A cheap look before parsing.
bool MayHoldFormulas(const QByteArray& data) {
    for (qsizetype i = data.indexOf("f"); i >= 0; i = data.indexOf("f", i + 1)) {
        if (i > 0 && (data[i - 1] == '<' || data[i - 1] == ':') && i + 1 < data.size() &&
            (data[i + 1] == '>' || data[i + 1] == ' ' || data[i + 1] == '/')) {
            return true;
        }
    }
    return false;
}

// Marks the workbook for a full recalculation when it is opened (calcPr
// comes after definedNames and before the elements listed here).
void AskForFullRecalculation(pugi::xml_node workbook) {
    pugi::xml_node calc = Child(workbook, "calcPr");
    if (!calc) {
        static const char* const after[] = {"oleSize",        "customWorkbookViews", "pivotCaches",
                                            "smartTagPr",     "smartTagTypes",       "webPublishing",
                                            "fileRecoveryPr", "webPublishObjects",   "extLst"};
        pugi::xml_node before;
        for (pugi::xml_node n = workbook.first_child(); n && !before; n = n.next_sibling()) {
            for (const char* name : after) {
                if (n.type() == pugi::node_element && LocalName(n.name()) == name) {
                    before = n;
                    break;
                }
            }
        }
        const std::string name = Prefix(workbook.name()) + "calcPr";
        calc =
            before ? workbook.insert_child_before(name.c_str(), before) : workbook.append_child(name.c_str());
    }
    while (calc.remove_attribute("fullCalcOnLoad")) {
    }
    calc.append_attribute("fullCalcOnLoad") = "1";
}

// A folder only the user can look into: made so, or an existing folder of
// the user's own closed to others. A link or another user's folder is not used.
bool MakePrivateFolder(const QString& folder) {
    const QByteArray native = QFile::encodeName(folder);
    if (!QDir().mkpath(QFileInfo(folder).absolutePath()) ||
        (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)) {
        return false;
    }
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        return false;
    }
    return (st.st_mode & 077) == 0 || ::chmod(native.constData(), st.st_mode & 0700) == 0;
}

// A name of its own in folder for a copy: NAME, then "BASE (2).exl" and so
// on. The file is made (empty) at once, so that no other copy takes the name.
QString ReserveCopyName(const QString& folder, const QString& name) {
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    for (int n = 1; n < 10000; ++n) {
        const QString candidate =
            QDir(folder).filePath(n == 1 ? name : QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix));
        const int fd =
            ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        if (errno != EEXIST) {
            return {};
        }
    }
    return {};
}

} // namespace

QString ColumnLetters(int column) {
    QString letters;
    while (column > 0) {
        const int digit = (column - 1) % 26;
        letters.prepend(QChar(u'A' + digit));
        column = (column - 1) / 26;
    }
    return letters;
}

QString WorkbookLockFile(const QString& path) {
    const QFileInfo info(path);
    const QDir folder = info.absoluteDir();
    for (const QString& name : {QStringLiteral(".~lock.") + info.fileName() + QLatin1Char('#'),
                                QStringLiteral("~$") + info.fileName()}) {
        const QString lock = folder.filePath(name);
        if (QFileInfo::exists(lock)) {
            return lock;
        }
    }
    return {};
}

namespace {

// A change of a streamed sheet: text put in place of length bytes at `at`.
using SheetSplice = ByteSplice;

} // namespace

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
    // The unpacked part; null when it cannot be unpacked (a damaged part).
    const QByteArray* content(Entry& entry) const;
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
    WorkbookFailure writePackage(int fd, int* writeError);
    zip_source_t* plannedSheet(zip_t* archive);
    WorkbookFailure savePackage(const QString& path);
};

namespace {

bool ParseEntry(pugi::xml_document& doc, const QByteArray& data) {
    return doc.load_buffer(data.constData(), static_cast<size_t>(data.size()), ParseOptions);
}

// Reads a part of a package whole; the checksum is compared only when a read
// meets the end, so read once more: an altered part fails there.
bool ReadPart(zip_t* archive, zip_uint64_t index, zip_uint64_t size, QByteArray& data) {
    zip_file_t* f = zip_fopen_index(archive, index, 0);
    if (!f) {
        return false;
    }
    data.resize(static_cast<qsizetype>(size));
    char beyond = 0;
    const bool ok =
        zip_fread(f, data.data(), size) == static_cast<zip_int64_t>(size) && zip_fread(f, &beyond, 1) == 0;
    zip_fclose(f);
    if (!ok) {
        data.clear();
    }
    return ok;
}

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

// The target of the first relationship of type ending in typeSuffix.
std::string RelationshipTarget(const pugi::xml_document& rels, const std::string& typeSuffix,
                               const std::string& id = {}) {
    for (pugi::xml_node r = rels.document_element().first_child(); r; r = r.next_sibling()) {
        const std::string type = r.attribute("Type").value();
        if (!id.empty()) {
            if (id == r.attribute("Id").value()) {
                return r.attribute("Target").value();
            }
        } else if (type.size() >= typeSuffix.size() &&
                   type.compare(type.size() - typeSuffix.size(), typeSuffix.size(), typeSuffix) == 0) {
            return r.attribute("Target").value();
        }
    }
    return {};
}

} // namespace

const QByteArray* OoxmlWorkbookEngine::Workbook::content(Entry& entry) const {
    if (entry.loaded) {
        return &entry.data;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (!source || entry.sourceIndex < 0 ||
        zip_stat_index(source, static_cast<zip_uint64_t>(entry.sourceIndex), 0, &st) != 0 ||
        !(st.valid & ZIP_STAT_SIZE) || st.size > MaxPartSize ||
        !ReadPart(source, static_cast<zip_uint64_t>(entry.sourceIndex), st.size, entry.data)) {
        return nullptr;
    }
    entry.loaded = true;
    return &entry.data;
}

bool OoxmlWorkbookEngine::Workbook::parse(pugi::xml_document& doc, const std::string& name) {
    Entry* entry = find(name);
    const QByteArray* data = entry ? content(*entry) : nullptr;
    return data && ParseEntry(doc, *data);
}

WorkbookFailure OoxmlWorkbookEngine::Workbook::load(const QString& where) {
    const auto damaged = [&](const QString& why) {
        return Failure(
            WorkbookError::DamagedWorkbook,
            QStringLiteral("The file '%1' is not a workbook that can be read (%2)").arg(where, why));
    };
    pugi::xml_document rootRels;
    if (!parse(rootRels, "_rels/.rels")) {
        return damaged(QStringLiteral("no package relationships"));
    }
    workbookPart = ResolvePart("", RelationshipTarget(rootRels, "/officeDocument"));
    pugi::xml_document& workbook = workbookDoc;
    if (!parse(workbook, workbookPart)) {
        return damaged(QStringLiteral("no workbook part"));
    }
    workbookRelsPart = RelsPartOf(workbookPart);
    if (!parse(workbookRels, workbookRelsPart)) {
        return damaged(QStringLiteral("no workbook relationships"));
    }
    const pugi::xml_node workbookElement = workbook.document_element();
    if (pugi::xml_node pr = Child(workbookElement, "workbookPr")) {
        const std::string value = pr.attribute("date1904").value();
        date1904 = value == "1" || value == "true";
    }
    // The row goes to the sheet the user sees first: the active tab when it
    // is a worksheet (not a chart sheet), otherwise the first worksheet.
    std::vector<std::string> worksheetIds;
    std::vector<std::string> sheetIds;
    for (pugi::xml_node n = Child(workbookElement, "sheets").first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element || LocalName(n.name()) != "sheet") {
            continue;
        }
        const std::string id = Attribute(n, "id").value();
        sheetIds.push_back(id);
        for (pugi::xml_node r = workbookRels.document_element().first_child(); r; r = r.next_sibling()) {
            if (!id.empty() && id == r.attribute("Id").value() &&
                EndsWith(r.attribute("Type").value(), "/worksheet")) {
                worksheetIds.push_back(id);
                break;
            }
        }
    }
    const int activeTab =
        Child(Child(workbookElement, "bookViews"), "workbookView").attribute("activeTab").as_int(0);
    std::string sheetId;
    if (activeTab >= 0 && activeTab < static_cast<int>(sheetIds.size()) &&
        std::find(worksheetIds.begin(), worksheetIds.end(), sheetIds[static_cast<std::size_t>(activeTab)]) !=
            worksheetIds.end()) {
        sheetId = sheetIds[static_cast<std::size_t>(activeTab)];
    } else if (!worksheetIds.empty()) {
        sheetId = worksheetIds.front();
    } else if (!sheetIds.empty()) {
        sheetId = sheetIds.front(); // checked below: it must still be a worksheet
    }
    if (sheetId.empty()) {
        return damaged(QStringLiteral("no worksheet"));
    }
    sheetPart = ResolvePart(workbookPart, RelationshipTarget(workbookRels, "", sheetId));
    const std::string styles = RelationshipTarget(workbookRels, "/styles");
    stylesPart = styles.empty() ? std::string() : ResolvePart(workbookPart, styles);
    const std::string strings = RelationshipTarget(workbookRels, "/sharedStrings");
    sharedStringsPart = strings.empty() ? std::string() : ResolvePart(workbookPart, strings);

    if (const Entry* sheetEntry = find(sheetPart); sheetEntry && !sheetEntry->loaded && scanSheet()) {
        streamed = true;
        sheetIndex = sheetEntry->sourceIndex;
        prefix = layout.prefix;
        return {};
    }
    if (!parse(sheet, sheetPart)) {
        return damaged(QStringLiteral("the worksheet cannot be read"));
    }
    // Writing never adds a formula: a sheet without one needs no look for them.
    sheetMayHoldFormulas = MayHoldFormulas(find(sheetPart)->data);
    pugi::xml_node worksheet = sheet.document_element();
    if (LocalName(worksheet.name()) != "worksheet") {
        return damaged(QStringLiteral("the sheet is not a worksheet"));
    }
    prefix = Prefix(worksheet.name());
    sheetData = Child(worksheet, "sheetData");
    if (!sheetData) {
        // sheetData follows the sheet's properties and precedes everything else.
        pugi::xml_node before;
        for (pugi::xml_node n = worksheet.first_child(); n; n = n.next_sibling()) {
            const std::string local = LocalName(n.name());
            if (n.type() == pugi::node_element && local != "sheetPr" && local != "dimension" &&
                local != "sheetViews" && local != "sheetFormatPr" && local != "cols") {
                before = n;
                break;
            }
        }
        sheetData = before ? worksheet.insert_child_before(element("sheetData").c_str(), before)
                           : worksheet.append_child(element("sheetData").c_str());
    }
    indexRows();
    return {};
}

void OoxmlWorkbookEngine::Workbook::indexRows() {
    rows.clear();
    int previous = 0;
    for (pugi::xml_node row = sheetData.first_child(); row; row = row.next_sibling()) {
        if (LocalName(row.name()) != "row") {
            continue;
        }
        int r = row.attribute("r").as_int(0);
        if (r <= 0) {
            // Rows without a number follow the previous one; numbering them
            // changes nothing and lets new rows be placed among them.
            if (previous >= MaxRows) {
                continue; // past the worksheet's last row: no cell can be there
            }
            r = previous + 1;
            row.append_attribute("r") = r;
        }
        previous = r;
        if (r <= MaxRows) {
            rows[r] = row;
        }
    }
}

bool OoxmlWorkbookEngine::Workbook::streamSheet(const std::function<bool(const char*, qint64)>& sink) const {
    const Entry* entry = find(sheetPart);
    zip_file_t* f =
        entry ? zip_fopen_index(source, static_cast<zip_uint64_t>(entry->sourceIndex), 0) : nullptr;
    if (!f) {
        return false;
    }
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    for (;;) {
        const zip_int64_t n = zip_fread(f, buffer.data(), buffer.size());
        if (n < 0) {
            ok = false; // a damaged part fails its checksum here
            break;
        }
        if (n == 0 || !sink(buffer.data(), n)) {
            break;
        }
    }
    zip_fclose(f);
    return ok;
}

bool OoxmlWorkbookEngine::Workbook::scanSheet() {
    const Entry* entry = find(sheetPart);
    zip_stat_t stored;
    zip_stat_init(&stored);
    if (entry && zip_stat_index(source, static_cast<zip_uint64_t>(entry->sourceIndex), 0, &stored) == 0 &&
        (stored.valid & ZIP_STAT_COMP_METHOD) && stored.comp_method == ZIP_CM_DEFLATE &&
        (stored.valid & ZIP_STAT_ENCRYPTION_METHOD) && stored.encryption_method == ZIP_EM_NONE &&
        (stored.valid & ZIP_STAT_CRC) && (stored.valid & ZIP_STAT_SIZE)) {
        layout = SheetLayout();
        SheetScanner scanner(layout);
        const SheetIndexing indexing = indexSheet(scanner, stored);
        if (indexing == SheetIndexing::Indexed) {
            return true;
        }
        if (indexing == SheetIndexing::ReadWhole) {
            layout = SheetLayout();
            return false;
        }
    }
    // A sheet stored otherwise is unpacked by libzip, and packed anew at the save.
    layout = SheetLayout();
    SheetScanner scanner(layout);
    const bool read = streamSheet([&](const char* data, qint64 size) { return scanner.feed(data, size); });
    if (read && scanner.finish()) {
        return true;
    }
    layout = SheetLayout();
    return false;
}

// Inflates the stored sheet itself, indexing its deflate stream on the way.
// The index is kept only when the sheet was scanned and indexed; a stream
// that could not be indexed is left to libzip to unpack.
OoxmlWorkbookEngine::Workbook::SheetIndexing
OoxmlWorkbookEngine::Workbook::indexSheet(SheetScanner& scanner, const zip_stat_t& stored) {
    const Entry* entry = find(sheetPart);
    const qint64 spacing = std::max<qint64>(qint64(1) << 20, static_cast<qint64>(stored.size) / 16);
    DeflateIndexer indexer([&](const char* data, qint64 size) { return scanner.feed(data, size); }, spacing);
    StoredPartReader reader(source, entry->sourceIndex);
    std::vector<char> buffer(1 << 16);
    bool fed = true;
    for (qint64 at = 0;;) {
        const qint64 n = reader.read(at, buffer.data(), static_cast<qint64>(buffer.size()));
        if (n <= 0) {
            fed = n == 0;
            break;
        }
        at += n;
        if (!indexer.feed(buffer.data(), n)) {
            fed = false;
            break;
        }
    }
    sheetDeflate = DeflateIndex();
    if (indexer.stopped()) {
        return SheetIndexing::ReadWhole;
    }
    const DeflateIndex& index = indexer.index();
    // The checksum and size libzip would have checked.
    if (!fed || !indexer.finished() || index.crc != stored.crc ||
        index.size != static_cast<qint64>(stored.size) ||
        ((stored.valid & ZIP_STAT_COMP_SIZE) &&
         index.compressedSize != static_cast<qint64>(stored.comp_size)) ||
        !scanner.finish()) {
        return SheetIndexing::NotIndexable;
    }
    sheetDeflate = index;
    return SheetIndexing::Indexed;
}

const RowSpan* OoxmlWorkbookEngine::Workbook::spanOf(int row) const {
    const auto it = std::lower_bound(layout.rows.begin(), layout.rows.end(), row,
                                     [](const RowSpan& span, int r) { return span.r < r; });
    return it != layout.rows.end() && it->r == row ? &*it : nullptr;
}

// Takes a row of the streamed sheet into a document, with the rows that
// follow it (up to a batch, none already taken): reading a sheet row by row
// would otherwise unpack the sheet again for every row. Rows taken only to be
// read are never written back; the splices come from the written rows.
pugi::xml_node OoxmlWorkbookEngine::Workbook::loadRow(int row) const {
    const RowSpan* span = spanOf(row);
    if (!span) {
        return {};
    }
    constexpr std::ptrdiff_t RowBatch = 4096;
    const RowSpan* const end = layout.rows.data() + layout.rows.size();
    const RowSpan* last = span;
    while (last + 1 < end && last + 1 - span < RowBatch && last[1].begin >= last->end &&
           rows.find(last[1].r) == rows.end()) {
        ++last;
    }
    QByteArray bytes;
    if (sheetIndexed()) {
        // From the nearest checkpoint of the sheet's stream, not from its start.
        StoredPartReader reader(source, sheetIndex);
        if (!InflateRange(sheetDeflate, reader.reader(), span->begin, last->end,
                          [&](const char* data, qint64 size) {
                              bytes.append(data, size);
                              return true;
                          })) {
            bytes.clear();
        }
    } else {
        qint64 at = 0;
        streamSheet([&](const char* data, qint64 size) {
            const qint64 from = std::max(span->begin, at);
            const qint64 to = std::min(last->end, at + size);
            if (from < to) {
                bytes.append(data + (from - at), to - from);
            }
            at += size;
            return at < last->end;
        });
    }
    auto& self = const_cast<Workbook&>(*this);
    if (last > span && bytes.size() == last->end - span->begin) {
        auto doc = std::make_unique<pugi::xml_document>();
        const QByteArray wrapped = "<batch>" + bytes + "</batch>";
        if (ParseEntry(*doc, wrapped)) {
            std::vector<pugi::xml_node> taken;
            for (pugi::xml_node n = doc->document_element().first_child(); n; n = n.next_sibling()) {
                if (n.type() == pugi::node_element) {
                    taken.push_back(n);
                }
            }
            if (static_cast<std::ptrdiff_t>(taken.size()) == last - span + 1) {
                for (std::size_t i = 0; i < taken.size(); ++i) {
                    self.rows[span[i].r] = taken[i];
                }
                rowDocuments.push_back(std::move(doc));
                return rows.at(row);
            }
        }
        // Not a run of whole rows: the row alone, as it is.
        bytes = bytes.left(span->end - span->begin);
    }
    auto doc = std::make_unique<pugi::xml_document>();
    pugi::xml_node node;
    if (bytes.size() == span->end - span->begin && ParseEntry(*doc, bytes)) {
        node = doc->document_element();
    }
    if (!node) {
        // A row that cannot be taken must not be written anew beside the old one.
        streamDamaged = true;
        return {};
    }
    self.rows[row] = node;
    rowDocuments.push_back(std::move(doc));
    return node;
}

bool OoxmlWorkbookEngine::Workbook::rowHolds(const RowSpan& span) const {
    if (span.value) {
        return true;
    }
    if (span.shared.empty()) {
        return false;
    }
    readSharedStrings();
    for (const int index : span.shared) {
        if (index >= static_cast<int>(sharedStrings.size()) ||
            !sharedStrings[static_cast<std::size_t>(index)].isEmpty()) {
            return true;
        }
    }
    return false;
}

pugi::xml_node OoxmlWorkbookEngine::Workbook::findCell(int row, int column) const {
    auto it = rows.find(row);
    if (it == rows.end() && streamed && loadRow(row)) {
        it = rows.find(row);
    }
    if (it == rows.end()) {
        return {};
    }
    int previous = 0;
    for (pugi::xml_node c = it->second.first_child(); c; c = c.next_sibling()) {
        if (LocalName(c.name()) != "c") {
            continue;
        }
        int col = previous + 1;
        int r = 0;
        if (const char* ref = c.attribute("r").value(); *ref) {
            ParseReference(ref, col, r);
        }
        previous = col;
        if (col == column) {
            return c;
        }
        if (col > column) {
            break;
        }
    }
    return {};
}

pugi::xml_node OoxmlWorkbookEngine::Workbook::makeCell(int row, int column) {
    pugi::xml_node rowNode;
    const auto it = rows.lower_bound(row);
    if (it != rows.end() && it->first == row) {
        rowNode = it->second;
    } else if (streamed) {
        // A row of the sheet is taken from it; a new one starts a document.
        rowNode = spanOf(row) ? loadRow(row) : pugi::xml_node();
        if (!rowNode) {
            if (spanOf(row)) {
                return {};
            }
            auto doc = std::make_unique<pugi::xml_document>();
            rowNode = doc->append_child(element("row").c_str());
            rowNode.append_attribute("r") = row;
            rows[row] = rowNode;
            rowDocuments.push_back(std::move(doc));
        }
    } else {
        rowNode = it != rows.end() ? sheetData.insert_child_before(element("row").c_str(), it->second)
                                   : sheetData.append_child(element("row").c_str());
        rowNode.append_attribute("r") = row;
        rows[row] = rowNode;
    }
    // The spans hint would no longer cover the row's cells.
    rowNode.remove_attribute("spans");
    writtenRows.insert(row);
    if (lastWrittenRow == 0) {
        firstWrittenRow = lastWrittenRow = row;
        firstWrittenColumn = lastWrittenColumn = column;
    }
    firstWrittenRow = std::min(firstWrittenRow, row);
    firstWrittenColumn = std::min(firstWrittenColumn, column);
    lastWrittenRow = std::max(lastWrittenRow, row);
    lastWrittenColumn = std::max(lastWrittenColumn, column);

    int previous = 0;
    pugi::xml_node after;
    for (pugi::xml_node c = rowNode.first_child(); c; c = c.next_sibling()) {
        if (LocalName(c.name()) != "c") {
            continue;
        }
        int col = previous + 1;
        int r = 0;
        if (const char* ref = c.attribute("r").value(); *ref) {
            ParseReference(ref, col, r);
        } else {
            c.append_attribute("r") = (ColumnLetters(col) + QString::number(row)).toLatin1().constData();
        }
        previous = col;
        if (col == column) {
            return c;
        }
        if (col > column) {
            after = c;
            break;
        }
    }
    pugi::xml_node cell = after ? rowNode.insert_child_before(element("c").c_str(), after)
                                : rowNode.append_child(element("c").c_str());
    cell.append_attribute("r") = (ColumnLetters(column) + QString::number(row)).toLatin1().constData();
    return cell;
}

void OoxmlWorkbookEngine::Workbook::readSharedStrings() const {
    if (sharedStringsRead) {
        return;
    }
    sharedStringsRead = true;
    pugi::xml_document doc;
    if (sharedStringsPart.empty() || !const_cast<Workbook*>(this)->parse(doc, sharedStringsPart)) {
        return;
    }
    for (pugi::xml_node si = doc.document_element().first_child(); si; si = si.next_sibling()) {
        if (LocalName(si.name()) == "si") {
            sharedStrings.push_back(StringItemText(si));
        }
    }
}

WorkbookFailure OoxmlWorkbookEngine::Workbook::readStyles() {
    if (stylesRead) {
        return stylesFailure;
    }
    stylesRead = true;
    Entry* entry = stylesPart.empty() ? nullptr : find(stylesPart);
    if (!entry) {
        // A workbook without styles gets the minimal style sheet, registered in
        // the package as a spreadsheet application would.
        styles.load_string(NewStyles, ParseOptions);
        // A part name of its own: a part already called styles.xml that the
        // workbook does not use as its styles is left as it is.
        std::string name = "styles.xml";
        for (int k = 1; find(ResolvePart(workbookPart, name)); ++k) {
            name = "styles" + std::to_string(k) + ".xml";
        }
        stylesPart = ResolvePart(workbookPart, name);
        entries.push_back(Entry{stylesPart, {}, true, true, -1});
        stylesChanged = true;
        if (parse(contentTypes, "[Content_Types].xml")) {
            pugi::xml_node o = contentTypes.document_element().append_child("Override");
            o.append_attribute("PartName") = ("/" + stylesPart).c_str();
            o.append_attribute("ContentType") = StylesContentType;
        }
        // A styles relationship whose part is missing now leads to the new
        // part; readers take the first one, so a second would not be seen.
        pugi::xml_node root = workbookRels.document_element();
        pugi::xml_node rel;
        for (pugi::xml_node r = root.first_child(); r && !rel; r = r.next_sibling()) {
            const std::string type = r.attribute("Type").value();
            const std::string suffix = "/styles";
            if (type.size() >= suffix.size() &&
                type.compare(type.size() - suffix.size(), suffix.size(), suffix) == 0) {
                rel = r;
            }
        }
        if (!rel) {
            int n = 1;
            std::string id;
            do {
                id = "rId" + std::to_string(n++);
            } while (root.find_child_by_attribute("Id", id.c_str()));
            rel = root.append_child("Relationship");
            rel.append_attribute("Id") = id.c_str();
            rel.append_attribute("Type") = StylesType;
        }
        while (rel.remove_attribute("Target")) {
            // a repeated attribute would still be read first
        }
        rel.append_attribute("Target") = name.c_str();
        packageChanged = true;
    } else if (stylesPart == sheetPart || stylesPart == workbookPart || stylesPart == sharedStringsPart ||
               !parse(styles, stylesPart) || LocalName(styles.document_element().name()) != "styleSheet") {
        // What was parsed before the fault must not be used, nor saved; a
        // relationship that leads to another kind of part is a damaged one.
        styles.reset();
        stylesFailure =
            Failure(WorkbookError::DamagedWorkbook, QStringLiteral("The workbook's styles cannot be read"));
        return stylesFailure;
    }
    std::map<int, bool> customDate;
    for (pugi::xml_node f : Child(styles.document_element(), "numFmts").children()) {
        customDate[f.attribute("numFmtId").as_int()] = IsDateFormatCode(f.attribute("formatCode").value());
    }
    for (pugi::xml_node xf : Child(styles.document_element(), "cellXfs").children()) {
        if (LocalName(xf.name()) != "xf") {
            continue;
        }
        const int id = xf.attribute("numFmtId").as_int();
        const auto custom = customDate.find(id);
        dateStyles.push_back(custom != customDate.end() ? custom->second : IsBuiltInDateFormat(id));
    }
    return {};
}

int OoxmlWorkbookEngine::Workbook::ensureDateStyle() {
    if (dateStyle >= 0) {
        return dateStyle;
    }
    if (readStyles().failed()) {
        return -1;
    }
    pugi::xml_node sheetRoot = styles.document_element();
    const std::string p = Prefix(sheetRoot.name());
    pugi::xml_node numFmts = Child(sheetRoot, "numFmts");
    int formatId = -1;
    int highest = 163; // custom formats are numbered from 164
    for (pugi::xml_node f : numFmts.children()) {
        const int id = f.attribute("numFmtId").as_int();
        highest = std::max(highest, id);
        // Ours is always a custom format; a number of the built-in ones (or
        // none) cannot be it.
        if (id > 163 && std::string(f.attribute("formatCode").value()) == DateFormatCode) {
            formatId = id;
        }
    }
    pugi::xml_node cellXfs = Child(sheetRoot, "cellXfs");
    if (!cellXfs) {
        return -1;
    }
    // Reuse our style when an earlier export added it.
    if (formatId >= 0) {
        int index = 0;
        for (pugi::xml_node xf : cellXfs.children()) {
            if (LocalName(xf.name()) != "xf") {
                continue;
            }
            // The first style is every unstyled cell's, never a date's.
            if (index > 0 && xf.attribute("numFmtId").as_int() == formatId &&
                xf.attribute("fontId").as_int() == 0 && xf.attribute("fillId").as_int() == 0 &&
                xf.attribute("borderId").as_int() == 0) {
                dateStyle = index;
                return dateStyle;
            }
            ++index;
        }
    }
    if (formatId < 0) {
        if (!numFmts) {
            numFmts = sheetRoot.prepend_child((p + "numFmts").c_str());
            numFmts.append_attribute("count") = 0;
        }
        formatId = highest + 1;
        pugi::xml_node f = numFmts.append_child((p + "numFmt").c_str());
        f.append_attribute("numFmtId") = formatId;
        f.append_attribute("formatCode") = DateFormatCode;
        if (pugi::xml_attribute count = numFmts.attribute("count")) {
            count = static_cast<int>(std::distance(numFmts.children().begin(), numFmts.children().end()));
        }
    }
    pugi::xml_node xf = cellXfs.append_child((p + "xf").c_str());
    xf.append_attribute("numFmtId") = formatId;
    xf.append_attribute("fontId") = 0;
    xf.append_attribute("fillId") = 0;
    xf.append_attribute("borderId") = 0;
    xf.append_attribute("xfId") = 0;
    xf.append_attribute("applyNumberFormat") = 1;
    dateStyle = static_cast<int>(dateStyles.size());
    dateStyles.push_back(true);
    if (pugi::xml_attribute count = cellXfs.attribute("count")) {
        count = dateStyle + 1;
    } else {
        cellXfs.append_attribute("count") = dateStyle + 1;
    }
    stylesChanged = true;
    return dateStyle;
}

std::string OoxmlWorkbookEngine::Workbook::grownDimension(const std::string& ref) const {
    int c1 = firstWrittenColumn, r1 = firstWrittenRow, c2 = lastWrittenColumn, r2 = lastWrittenRow;
    const auto colon = ref.find(':');
    int c = 0, r = 0;
    if (ParseReference(ref.substr(0, colon).c_str(), c, r)) {
        c1 = std::min(c1, c);
        r1 = std::min(r1, r);
        c2 = std::max(c2, c);
        r2 = std::max(r2, r);
    }
    if (colon != std::string::npos && ParseReference(ref.substr(colon + 1).c_str(), c, r)) {
        c2 = std::max(c2, c);
        r2 = std::max(r2, r);
    }
    return (ColumnLetters(c1) + QString::number(r1) + QLatin1Char(':') + ColumnLetters(c2) +
            QString::number(r2))
        .toStdString();
}

// What the streamed sheet becomes: the dimension grown, the rows written in
// place of theirs, new rows among the others by their numbers.
std::vector<SheetSplice> OoxmlWorkbookEngine::Workbook::sheetSplices() const {
    std::vector<Splice> splices;
    if (layout.dimensionBegin >= 0 && lastWrittenRow > 0) {
        splices.push_back({layout.dimensionBegin, layout.dimensionEnd - layout.dimensionBegin,
                           QByteArray::fromStdString(grownDimension(layout.dimensionRef))});
    }
    std::map<qint64, QByteArray> inserted;
    for (const int r : writtenRows) {
        const QByteArray bytes = NodeBytes(rows.at(r));
        if (const RowSpan* span = spanOf(r)) {
            splices.push_back({span->begin, span->end - span->begin, bytes});
            continue;
        }
        const auto next = std::upper_bound(layout.rows.begin(), layout.rows.end(), r,
                                           [](int row, const RowSpan& span) { return row < span.r; });
        const qint64 at = next != layout.rows.end()      ? next->begin
                          : layout.selfClosingBegin >= 0 ? layout.selfClosingBegin
                                                         : layout.sheetDataClose;
        inserted[at] += bytes;
    }
    for (auto& [at, bytes] : inserted) {
        if (at == layout.selfClosingBegin) {
            const QByteArray name = QByteArray::fromStdString(prefix) + "sheetData";
            splices.push_back({at, layout.selfClosingEnd - layout.selfClosingBegin,
                               '<' + name + '>' + bytes + "</" + name + '>'});
        } else {
            splices.push_back({at, 0, bytes});
        }
    }
    std::sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) {
        return a.at != b.at ? a.at < b.at : a.length < b.length;
    });
    return splices;
}

WorkbookFailure OoxmlWorkbookEngine::Workbook::prepareParts() {
    // Bring the changed parts up to date: the sheet's dimension covers
    // what was there and what was written.
    if (streamed && streamDamaged) {
        return Failure(WorkbookError::DamagedWorkbook,
                       QStringLiteral("The workbook's sheet has a row that cannot be read"));
    }
    if (pugi::xml_node dimension = Child(sheet.document_element(), "dimension");
        !streamed && dimension && lastWrittenRow > 0) {
        if (!dimension.attribute("ref")) {
            dimension.append_attribute("ref");
        }
        dimension.attribute("ref") = grownDimension(dimension.attribute("ref").value()).c_str();
    }
    // Spreadsheet applications recalculate on opening: no formula keeps a
    // result from before this row.
    bool formulas = !streamed && sheetMayHoldFormulas && DropFormulaResults(sheet.document_element());
    for (pugi::xml_node r = workbookRels.document_element().first_child(); r; r = r.next_sibling()) {
        if (!EndsWith(r.attribute("Type").value(), "/worksheet")) {
            continue;
        }
        const std::string part = ResolvePart(workbookPart, r.attribute("Target").value());
        Entry* other = part == sheetPart ? nullptr : find(part);
        const QByteArray* data = other ? content(*other) : nullptr;
        pugi::xml_document doc;
        if (data && MayHoldFormulas(*data) && ParseEntry(doc, *data) &&
            DropFormulaResults(doc.document_element())) {
            formulas = true;
            replace(part, XmlBytes(doc));
        }
    }
    if (formulas && workbookDoc.document_element()) {
        AskForFullRecalculation(workbookDoc.document_element());
        replace(workbookPart, XmlBytes(workbookDoc));
    }
    if (!streamed) {
        replace(sheetPart, XmlBytes(sheet));
    }
    if (stylesChanged) {
        replace(stylesPart, XmlBytes(styles));
    }
    if (packageChanged) {
        if (contentTypes.document_element()) {
            replace("[Content_Types].xml", XmlBytes(contentTypes));
        }
        replace(workbookRelsPart, XmlBytes(workbookRels));
    }
    return {};
}

// The libzip source of a part made as it is read: T opens, reads, closes,
// says what it knows of the part before it is read, and keeps its error.
// libzip frees it with the source.
template <typename T>
zip_int64_t PartSourceCommand(T* self, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    switch (command) {
    case ZIP_SOURCE_OPEN:
        return self->open() ? 0 : -1;
    case ZIP_SOURCE_READ:
        return self->read(static_cast<char*>(data), length);
    case ZIP_SOURCE_CLOSE:
        self->close();
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        self->stat(st);
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&self->error, data, length);
    case ZIP_SOURCE_FREE:
        delete self;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// No exception may cross libzip: running out of memory is its error.
template <typename T>
zip_int64_t PartSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* self = static_cast<T*>(state);
    try {
        return PartSourceCommand(self, data, length, command);
    } catch (const std::bad_alloc&) {
        zip_error_set(&self->error, ZIP_ER_MEMORY, 0);
        return -1;
    }
}

// A stored sheet read as libzip asks for it, the splices put in on the way.
struct SheetStream {
    SheetStream(zip_t* archive, zip_int64_t index, std::vector<SheetSplice> splices)
        : archive(archive), index(index), splices(std::move(splices)) {}
    zip_t* archive;
    zip_int64_t index;
    std::vector<SheetSplice> splices;
    zip_file_t* in = nullptr;
    std::size_t next = 0; // the next splice
    qint64 position = 0;  // in the stored sheet
    QByteArray out;       // spliced text not yet handed over
    qsizetype outAt = 0;
    zip_error_t error{};

    zip_int64_t read(char* data, zip_uint64_t length) {
        zip_uint64_t given = 0;
        while (given < length) {
            if (outAt < out.size()) {
                const auto n =
                    std::min<zip_uint64_t>(length - given, static_cast<zip_uint64_t>(out.size() - outAt));
                std::memcpy(data + given, out.constData() + outAt, n);
                outAt += static_cast<qsizetype>(n);
                given += n;
                continue;
            }
            if (next < splices.size() && splices[next].at == position) {
                const auto& splice = splices[next++];
                out = splice.text;
                outAt = 0;
                // Pass over what the splice replaces.
                char skip[4096];
                for (qint64 left = splice.length; left > 0;) {
                    const zip_int64_t n =
                        zip_fread(in, skip, static_cast<zip_uint64_t>(std::min<qint64>(left, sizeof skip)));
                    if (n <= 0) {
                        zip_error_set(&error, ZIP_ER_READ, 0);
                        return -1;
                    }
                    left -= n;
                    position += n;
                }
                continue;
            }
            zip_uint64_t want = length - given;
            if (next < splices.size()) {
                want = std::min<zip_uint64_t>(want, static_cast<zip_uint64_t>(splices[next].at - position));
            }
            const zip_int64_t n = zip_fread(in, data + given, want);
            if (n < 0) {
                zip_error_set(&error, ZIP_ER_READ, 0);
                return -1;
            }
            if (n == 0) {
                if (next < splices.size()) {
                    zip_error_set(&error, ZIP_ER_INCONS, 0); // the sheet ended before a change's place
                    return -1;
                }
                break;
            }
            position += n;
            given += static_cast<zip_uint64_t>(n);
        }
        return static_cast<zip_int64_t>(given);
    }

    bool open() {
        in = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
        next = 0;
        position = 0;
        out.clear();
        outAt = 0;
        if (!in) {
            zip_error_set(&error, ZIP_ER_OPEN, 0);
            return false;
        }
        return true;
    }
    void close() {
        if (in) {
            zip_fclose(in);
            in = nullptr;
        }
    }
    void stat(zip_stat_t*) const {} // nothing known before it is read
    ~SheetStream() { close(); }
};

// A planned sheet: its new deflate stream, made of the blocks packed again
// and the stored blocks copied as they are, handed to libzip as stored data
// with its checksum and sizes known before it is written.
struct PlannedSheet {
    PlannedSheet(zip_t* archive, zip_int64_t index, DeflatePlan plan)
        : plan(std::move(plan)), reader(archive, index) {}
    DeflatePlan plan;
    StoredPartReader reader;
    std::unique_ptr<DeflatePlanWriter> writer;
    zip_error_t error{};

    bool open() {
        writer = std::make_unique<DeflatePlanWriter>(plan, reader.reader());
        return true;
    }
    zip_int64_t read(char* data, zip_uint64_t length) {
        const qint64 n = writer ? writer->read(data, static_cast<qint64>(length)) : -1;
        if (n < 0) {
            zip_error_set(&error, ZIP_ER_READ, 0);
        }
        return n;
    }
    void close() { writer.reset(); }
    void stat(zip_stat_t* st) const {
        st->size = static_cast<zip_uint64_t>(plan.size);
        st->comp_size = static_cast<zip_uint64_t>(plan.compressedSize);
        st->crc = plan.crc;
        st->comp_method = ZIP_CM_DEFLATE;
        st->encryption_method = ZIP_EM_NONE;
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD |
                     ZIP_STAT_ENCRYPTION_METHOD;
    }
};

// A libzip source that an archive is written into: the file the safe writer
// gives, written in place as libzip goes (it goes back to finish headers).
struct FileSink {
    explicit FileSink(int fd) : fd(fd) {}
    int fd;
    qint64 at = 0;       // where the next write goes
    qint64 end = 0;      // the bytes written
    qint64 readAt = 0;   // where the next read starts
    int systemError = 0; // errno of a failed write
    zip_error_t error{};

    // Moves `offset` as libzip's seek arguments say; false when outside.
    bool seek(void* data, zip_uint64_t length, qint64& offset) {
        const zip_int64_t target = zip_source_seek_compute_offset(
            static_cast<zip_uint64_t>(offset), static_cast<zip_uint64_t>(end), data, length, &error);
        if (target < 0) {
            return false;
        }
        offset = target;
        return true;
    }

    bool truncate() {
        at = end = readAt = 0;
        if (::ftruncate(fd, 0) != 0 && errno != EINVAL) {
            systemError = errno;
            zip_error_set(&error, ZIP_ER_WRITE, errno);
            return false;
        }
        return true;
    }

    static zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
        auto* self = static_cast<FileSink*>(state);
        switch (command) {
        case ZIP_SOURCE_OPEN:
            self->readAt = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            const ssize_t n = ::pread(self->fd, data, static_cast<size_t>(length), self->readAt);
            if (n < 0) {
                zip_error_set(&self->error, ZIP_ER_READ, errno);
                return -1;
            }
            self->readAt += n;
            return n;
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_SEEK:
            return self->seek(data, length, self->readAt) ? 0 : -1;
        case ZIP_SOURCE_TELL:
            return self->readAt;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->size = static_cast<zip_uint64_t>(self->end);
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_BEGIN_WRITE:
            return self->truncate() ? 0 : -1;
        case ZIP_SOURCE_WRITE: {
            const char* p = static_cast<const char*>(data);
            for (zip_uint64_t done = 0; done < length;) {
                const ssize_t n = ::pwrite(self->fd, p + done, static_cast<size_t>(length - done),
                                           static_cast<off_t>(self->at + static_cast<qint64>(done)));
                if (n < 0 && errno == EINTR) {
                    continue;
                }
                if (n <= 0) {
                    self->systemError = n < 0 ? errno : EIO;
                    zip_error_set(&self->error, ZIP_ER_WRITE, self->systemError);
                    return -1;
                }
                done += static_cast<zip_uint64_t>(n);
            }
            self->at += static_cast<qint64>(length);
            self->end = std::max(self->end, self->at);
            return static_cast<zip_int64_t>(length);
        }
        case ZIP_SOURCE_SEEK_WRITE:
            return self->seek(data, length, self->at) ? 0 : -1;
        case ZIP_SOURCE_TELL_WRITE:
            return self->at;
        case ZIP_SOURCE_COMMIT_WRITE:
            return 0; // the safe writer flushes and renames the file
        case ZIP_SOURCE_ROLLBACK_WRITE:
        case ZIP_SOURCE_REMOVE:
            return self->truncate() ? 0 : -1;
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&self->error, data, length);
        case ZIP_SOURCE_FREE:
            return 0; // the sink belongs to its caller
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(
                ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS,
                ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE,
                ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_REMOVE, -1);
        default:
            zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }
};

// The indexed sheet as a libzip source of its planned stream; null when the
// plan cannot be made (the sheet is then packed anew as a stream).
zip_source_t* OoxmlWorkbookEngine::Workbook::plannedSheet(zip_t* archive) {
    DeflatePlan plan;
    QString why;
    StoredPartReader reader(source, sheetIndex);
    if (!PlanDeflateEdit(sheetDeflate, sheetSplices(), reader.reader(), DeflateLevel, &plan, &why)) {
        return nullptr;
    }
    auto* state = new PlannedSheet(source, sheetIndex, std::move(plan));
    zip_source_t* part = zip_source_function(archive, &PartSource<PlannedSheet>, state);
    if (!part) {
        delete state;
    }
    return part;
}

// Writes the package into fd: the parts read, in their order, with the
// changed parts replaced and the new ones added. libzip copies every other
// part from the file read as it is stored, without unpacking it; the sheet
// read as a stream keeps its stored blocks where the changes leave them alone.
WorkbookFailure OoxmlWorkbookEngine::Workbook::writePackage(int fd, int* writeError) {
    zip_error_t error;
    zip_error_init(&error);
    const auto zipFailure = [&](const QString& what) {
        const WorkbookFailure f = Failure(WorkbookError::DeviceError,
                                          QStringLiteral("The workbook could not be packed (%1: %2)")
                                              .arg(what, QString::fromLocal8Bit(zip_error_strerror(&error))));
        zip_error_fini(&error);
        return f;
    };
    FileSink sink(fd);
    zip_error_init(&sink.error);
    zip_source_t* target = zip_source_function_create(&FileSink::callback, &sink, &error);
    zip_t* archive = target ? zip_open_from_source(target, ZIP_TRUNCATE, &error) : nullptr;
    if (!archive) {
        if (target) {
            zip_source_free(target);
        }
        zip_error_fini(&sink.error);
        return zipFailure(QStringLiteral("open"));
    }
    const auto archiveFailure = [&](const QString& what) {
        zip_error_set(&error, zip_error_code_zip(zip_get_error(archive)),
                      zip_error_code_system(zip_get_error(archive)));
        zip_discard(archive);
        *writeError = sink.systemError;
        zip_error_fini(&sink.error);
        return zipFailure(what);
    };
    for (const Entry& e : entries) {
        const bool folder = !e.name.empty() && e.name.back() == '/';
        if (folder) {
            if (zip_dir_add(archive, e.name.c_str(), ZIP_FL_ENC_UTF_8) < 0) {
                return archiveFailure(QStringLiteral("add"));
            }
            continue;
        }
        const bool streamedSheet = source && streamed && e.sourceIndex == sheetIndex && e.sourceIndex >= 0;
        zip_source_t* part = nullptr;
        bool asStored = false;
        if (streamedSheet) {
            // The stored blocks that the changes leave alone go in as they are.
            part = sheetIndexed() ? plannedSheet(archive) : nullptr;
            asStored = part != nullptr;
            if (!part) {
                // The sheet goes from the stored part into the new package as a
                // stream, with its changes spliced in: it is never held whole.
                auto* state = new SheetStream(source, sheetIndex, sheetSplices());
                part = zip_source_function(archive, &PartSource<SheetStream>, state);
                if (!part) {
                    delete state;
                }
            }
        } else if (e.changed || e.sourceIndex < 0 || !source) {
            part =
                zip_source_buffer(archive, e.data.constData(), static_cast<zip_uint64_t>(e.data.size()), 0);
        } else {
            // Still compressed: libzip writes the stored bytes as they are.
            part = zip_source_zip(archive, source, static_cast<zip_uint64_t>(e.sourceIndex),
                                  ZIP_FL_COMPRESSED, 0, -1);
            asStored = true;
        }
        if (!part) {
            return archiveFailure(QStringLiteral("add"));
        }
        const zip_int64_t index = zip_file_add(archive, e.name.c_str(), part, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(part);
            return archiveFailure(QStringLiteral("add"));
        }
        zip_int32_t method = ZIP_CM_DEFLATE;
        zip_uint32_t level = 1;
        if (asStored) {
            // Keep the part's own method, so that nothing is packed again.
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_source_stat(part, &st) == 0 && (st.valid & ZIP_STAT_COMP_METHOD)) {
                method = st.comp_method == ZIP_CM_STORE ? ZIP_CM_STORE : ZIP_CM_DEFAULT;
            }
            level = 0;
        }
        if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), method, level) != 0) {
            return archiveFailure(QStringLiteral("add"));
        }
    }
    if (zip_close(archive) != 0) {
        return archiveFailure(QStringLiteral("write"));
    }
    zip_error_fini(&sink.error);
    zip_error_fini(&error);
    return {};
}

bool OoxmlWorkbookEngine::Workbook::sourceChanged() const {
    struct stat now {};
    return sourceFile >= 0 && (::fstat(sourceFile, &now) != 0 || now.st_size != sourceStat.st_size ||
                               now.st_mtim.tv_sec != sourceStat.st_mtim.tv_sec ||
                               now.st_mtim.tv_nsec != sourceStat.st_mtim.tv_nsec);
}

// Brings the parts up to date and writes the package to path through the
// safe writer, straight into its temporary file.
WorkbookFailure OoxmlWorkbookEngine::Workbook::savePackage(const QString& path) {
    if (WorkbookFailure f = prepareParts(); f.failed()) {
        return f;
    }
    if (sourceChanged()) {
        // Its parts would be copied from a file that is no longer the one read.
        return Failure(WorkbookError::DeviceError,
                       QStringLiteral("The workbook '%1' was changed by another program while it was open; "
                                      "nothing was written")
                           .arg(this->path));
    }
    WorkbookFailure packing;
    const SaveResult saved = SaveFileAtomically(path, [&](int fd) {
        int writeError = 0;
        packing = writePackage(fd, &writeError);
        if (!packing.failed()) {
            return SaveResult();
        }
        if (writeError != 0) {
            packing = {}; // a failure of the file system: said as the save's own
            return SaveResult::failure(writeError, ErrorText(writeError));
        }
        return SaveResult::failure(EIO, packing.description);
    });
    return packing.failed() ? packing : SaveFailure(path, saved);
}

OoxmlWorkbookEngine::OoxmlWorkbookEngine()
    : userCopyFolder(QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                         .filePath(QStringLiteral("quillet-unsaved-workbooks-%1").arg(::geteuid()))) {}

OoxmlWorkbookEngine::~OoxmlWorkbookEngine() = default;

WorkbookFailure OoxmlWorkbookEngine::lock(const QString& path) {
    int error = 0;
    if (folderLock.lock(path, lockWait, &error)) {
        return {};
    }
    if (error == EWOULDBLOCK) {
        return Failure(WorkbookError::Busy,
                       QStringLiteral("The workbook '%1' is being written by another export; nothing was "
                                      "written after waiting %2 seconds. Export again in a moment.")
                           .arg(path)
                           .arg(std::chrono::duration_cast<std::chrono::seconds>(lockWait).count()));
    }
    return SystemFailure(error, QStringLiteral("lock the folder of the workbook"), path);
}

void OoxmlWorkbookEngine::unlock() {
    folderLock.unlock();
}

WorkbookFailure OoxmlWorkbookEngine::open(const QString& path) {
    try {
        return openFile(path);
    } catch (const std::bad_alloc&) {
        return OutOfMemory(path);
    }
}

WorkbookFailure OoxmlWorkbookEngine::openFile(const QString& path) {
    if (const QString lock = WorkbookLockFile(path); !lock.isEmpty()) {
        return Failure(
            WorkbookError::FileInUse,
            QStringLiteral(
                "The workbook '%1' is open in a spreadsheet application (its lock file '%2' exists)")
                .arg(path, QFileInfo(lock).fileName()));
    }
    const QByteArray native = QFile::encodeName(path);
    // Not blocking: a FIFO named as the workbook must not wait for a writer.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) {
            return Failure(WorkbookError::FileNotFound,
                           QStringLiteral("The workbook '%1' does not exist").arg(path));
        }
        return SystemFailure(errno, QStringLiteral("open the workbook"), path);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Failure(WorkbookError::PathAccess,
                       QStringLiteral("Path/File access error: '%1' is not a regular file").arg(path));
    }
    auto workbook = std::make_unique<Workbook>();
    workbook->sourceFile = fd;
    workbook->sourceStat = st;
    // The package is read from the file as its parts are needed; libzip
    // reads through a descriptor of its own.
    const int readFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    FILE* stream = readFd >= 0 ? ::fdopen(readFd, "rb") : nullptr;
    if (!stream) {
        const int error = errno;
        if (readFd >= 0) {
            ::close(readFd);
        }
        return SystemFailure(error, QStringLiteral("read the workbook"), path);
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_filep_create(stream, 0, -1, &error);
    if (!source) {
        ::fclose(stream);
    }
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (!archive) {
        const QString why = QString::fromLocal8Bit(zip_error_strerror(&error));
        if (source) {
            zip_source_free(source);
        }
        zip_error_fini(&error);
        // An old binary or a password-protected workbook is told as what it is.
        return NotAZipFailure(path, why);
    }
    zip_error_fini(&error);
    workbook->source = archive;
    const auto damaged = [&](const QString& why) {
        return Failure(
            WorkbookError::DamagedWorkbook,
            QStringLiteral("The file '%1' is not a workbook that can be read (%2)").arg(path, why));
    };
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    quint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t entryStat;
        zip_stat_init(&entryStat);
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (!name || zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &entryStat) != 0 ||
            !(entryStat.valid & ZIP_STAT_SIZE) || entryStat.size > MaxPartSize) {
            return damaged(QStringLiteral("a damaged entry"));
        }
        // The sizes that the parts claim bound what unpacking them can take:
        // a part that unpacks to more fails its checksum.
        total += entryStat.size;
        if (total > MaxTotalSize) {
            return damaged(QStringLiteral("its parts unpack to more than %1 MB").arg(MaxTotalSize >> 20));
        }
        Workbook::Entry entry{name, {}, false, false, i};
        if (!entry.name.empty() && entry.name.back() == '/') {
            entry.loaded = true;
        }
        workbook->entries.push_back(std::move(entry));
    }

    if (WorkbookFailure f = workbook->load(path); f.failed()) {
        return f;
    }
    workbook->path = QFileInfo(path).absoluteFilePath();
    active = std::move(workbook);
    return {};
}

WorkbookFailure OoxmlWorkbookEngine::add() {
    auto workbook = std::make_unique<Workbook>();
    workbook->entries = {
        {"[Content_Types].xml", NewContentTypes}, {"_rels/.rels", NewRootRels},
        {"xl/workbook.xml", NewWorkbook},         {"xl/_rels/workbook.xml.rels", NewWorkbookRels},
        {"xl/worksheets/sheet1.xml", NewSheet},   {"xl/styles.xml", NewStyles}};
    if (WorkbookFailure f = workbook->load(QStringLiteral("new workbook")); f.failed()) {
        return f;
    }
    workbook->dirty = true;
    active = std::move(workbook);
    return {};
}

CellValue OoxmlWorkbookEngine::cell(int row, int column) const {
    if (!active) {
        return {};
    }
    return valueOf(active->findCell(row, column));
}

int OoxmlWorkbookEngine::firstEmptyRow(int from) const {
    if (!active) {
        return from;
    }
    for (int row = from;; ++row) {
        if (const auto it = active->rows.find(row); it != active->rows.end()) {
            bool empty = true;
            for (pugi::xml_node c = it->second.first_child(); c && empty; c = c.next_sibling()) {
                // A formula keeps its row even when its result shows nothing.
                empty = LocalName(c.name()) != "c" || (!Child(c, "f") && valueOf(c).isEmpty());
            }
            if (empty) {
                return row;
            }
            continue;
        }
        if (active->streamed) {
            if (const RowSpan* span = active->spanOf(row); span && active->rowHolds(*span)) {
                continue;
            }
        }
        return row;
    }
}

CellValue OoxmlWorkbookEngine::valueOf(pugi::xml_node c) const {
    if (!c) {
        return {};
    }
    const std::string type = c.attribute("t").value();
    const pugi::xml_node v = Child(c, "v");
    const char* text = v.child_value();
    if (type == "inlineStr") {
        return CellValue::Text(StringItemText(Child(c, "is")));
    }
    if (!v) {
        return {};
    }
    if (type == "s") {
        active->readSharedStrings();
        const int index = v.text().as_int(-1);
        if (index < 0 || index >= static_cast<int>(active->sharedStrings.size())) {
            return {};
        }
        return CellValue::Text(active->sharedStrings[static_cast<std::size_t>(index)]);
    }
    if (type == "str") {
        return CellValue::Text(UnescapeCellText(QString::fromUtf8(text)));
    }
    if (type == "b") {
        return CellValue::Boolean(v.text().as_int() != 0);
    }
    if (type == "e") {
        return CellValue{CellValue::Kind::Error, QString::fromUtf8(text), 0, {}};
    }
    if (type == "d") {
        const QDate date = QDate::fromString(QString::fromUtf8(text).left(10), Qt::ISODate);
        return date.isValid() ? CellValue::Date(date) : CellValue::Text(QString::fromUtf8(text));
    }
    bool ok = false;
    const double number = QString::fromUtf8(text).trimmed().toDouble(&ok);
    if (!ok) {
        return {};
    }
    const int style = c.attribute("s").as_int(0);
    auto* self = active.get();
    if (style > 0 && !self->readStyles().failed() && style < static_cast<int>(self->dateStyles.size()) &&
        self->dateStyles[static_cast<std::size_t>(style)]) {
        const QDate base = self->date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
        return CellValue::Date(base.addDays(static_cast<qint64>(std::floor(number))));
    }
    return CellValue::Number(number);
}

WorkbookFailure OoxmlWorkbookEngine::setCell(int row, int column, const CellValue& value) {
    if (!active) {
        return Failure(WorkbookError::NoWorkbook, QStringLiteral("There is no open workbook"));
    }
    if (row < 1 || row > MaxRows || column < 1 || column > MaxColumns) {
        return Failure(WorkbookError::BadCell,
                       QStringLiteral("The cell (%1, %2) is outside the worksheet").arg(row).arg(column));
    }
    int dateStyle = -1;
    if (value.kind == CellValue::Kind::Date) {
        dateStyle = active->ensureDateStyle();
        if (dateStyle < 0) {
            return Failure(WorkbookError::DamagedWorkbook,
                           QStringLiteral("The workbook's styles cannot take a date format"));
        }
    }
    pugi::xml_node c = active->makeCell(row, column);
    if (!c) {
        return Failure(WorkbookError::DamagedWorkbook,
                       QStringLiteral("The row %1 of the workbook's sheet cannot be read").arg(row));
    }
    while (pugi::xml_node child = c.first_child()) {
        c.remove_child(child);
    }
    // Every copy: a cell written twice over by a careless writer must not keep
    // an old type that would be read before the new one.
    for (const char* name : {"t", "vm", "cm"}) {
        while (c.remove_attribute(name)) {
        }
    }
    const std::string& p = active->prefix;
    switch (value.kind) {
    case CellValue::Kind::Empty:
        break;
    case CellValue::Kind::Text:
    case CellValue::Kind::Error: {
        // Spreadsheet cells break lines with LF alone.
        QString text = value.text;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text = EscapeCellText(text.left(MaxTextLength));
        c.append_attribute("t") = "inlineStr";
        pugi::xml_node t = c.append_child((p + "is").c_str()).append_child((p + "t").c_str());
        if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace() || text.contains(u'\n'))) {
            t.append_attribute("xml:space") = "preserve";
        }
        t.text() = text.toUtf8().constData();
        break;
    }
    case CellValue::Kind::Number:
        c.append_child((p + "v").c_str()).text() = NumberText(value.number).c_str();
        break;
    case CellValue::Kind::Boolean:
        c.append_attribute("t") = "b";
        c.append_child((p + "v").c_str()).text() = value.number != 0 ? "1" : "0";
        break;
    case CellValue::Kind::Date: {
        const QDate base = active->date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
        while (c.remove_attribute("s")) {
        }
        c.append_attribute("s") = dateStyle;
        c.append_child((p + "v").c_str()).text() = std::to_string(base.daysTo(value.date)).c_str();
        break;
    }
    }
    active->dirty = true;
    return {};
}

WorkbookFailure OoxmlWorkbookEngine::save() {
    if (!active) {
        return Failure(WorkbookError::NoWorkbook, QStringLiteral("There is no open workbook"));
    }
    if (active->path.isEmpty()) {
        return Failure(WorkbookError::PathAccess, QStringLiteral("The new workbook has no file name yet"));
    }
    try {
        removeStaleSaves(active->path);
        const WorkbookFailure failure = active->savePackage(active->path);
        if (!failure.failed()) {
            active->dirty = false;
        }
        return failure;
    } catch (const std::bad_alloc&) {
        return OutOfMemory(active->path);
    }
}

void OoxmlWorkbookEngine::removeStaleSaves(const QString& path) {
    // Only under the lock: without it, another export's save could be under way.
    if (folderLock.locked() && folderLock.folder() == QFileInfo(ResolveSaveTarget(path)).absolutePath()) {
        RemoveStaleSaveFiles(path);
    }
}

WorkbookFailure OoxmlWorkbookEngine::saveAs(const QString& path) {
    if (!active) {
        return Failure(WorkbookError::NoWorkbook, QStringLiteral("There is no open workbook"));
    }
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (const QString lock = WorkbookLockFile(absolute); !lock.isEmpty()) {
        return Failure(WorkbookError::FileInUse,
                       QStringLiteral("The workbook '%1' is open in a spreadsheet application").arg(path));
    }
    // Replacing a file we could not read (a damaged workbook, a file of
    // another kind) would lose it.
    if (absolute != active->path && (QFileInfo::exists(absolute) || QFileInfo(absolute).isSymLink())) {
        return Failure(
            WorkbookError::FileAlreadyExists,
            QStringLiteral(
                "The file '%1' already exists and is not a workbook that can be appended to; it was "
                "left as it was")
                .arg(path));
    }
    try {
        removeStaleSaves(absolute);
        const WorkbookFailure failure = active->savePackage(absolute);
        if (!failure.failed()) {
            active->path = absolute;
            active->dirty = false;
        }
        return failure;
    } catch (const std::bad_alloc&) {
        return OutOfMemory(path);
    }
}

QString OoxmlWorkbookEngine::fileForUser(WorkbookFailure* failure) {
    if (!active) {
        if (failure) {
            *failure = Failure(WorkbookError::NoWorkbook, QStringLiteral("There is no open workbook"));
        }
        return {};
    }
    if (!active->path.isEmpty() && !active->dirty) {
        if (failure) {
            *failure = {};
        }
        return active->path;
    }
    WorkbookFailure f;
    QString copy;
    try {
        if (!MakePrivateFolder(userCopyFolder)) {
            f = Failure(WorkbookError::PathAccess,
                        QStringLiteral("Cannot make the private folder '%1'").arg(userCopyFolder));
        } else {
            copy =
                ReserveCopyName(userCopyFolder, active->path.isEmpty() ? QStringLiteral("Results.exl")
                                                                       : QFileInfo(active->path).fileName());
            if (copy.isEmpty()) {
                f = Failure(WorkbookError::PathAccess,
                            QStringLiteral("Cannot make a copy in the folder '%1'").arg(userCopyFolder));
            }
        }
        if (!f.failed()) {
            f = active->savePackage(copy);
        }
    } catch (const std::bad_alloc&) {
        f = OutOfMemory(active->path);
    }
    if (f.failed() && !copy.isEmpty()) {
        QFile::remove(copy);
    }
    if (failure) {
        *failure = f;
    }
    return f.failed() ? QString() : copy;
}

void OoxmlWorkbookEngine::quit() {
    active.reset();
}

} // namespace quillet
