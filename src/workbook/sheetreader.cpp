/*
 * Streams one worksheet of an .xlsx package row by row and builds the results table from it.
 * Opening goes in a fixed order: the zip, the root relationships, the workbook part, its
 * relationships, then styles and shared strings, which are held in memory because cells refer to
 * them by position. The sheet is opened by the first request for a row, and a stack of roles tells
 * what each element in it means. A failure or a stop is kept in the shared State and ends the
 * reading. ReadResultsWorkbook drives all this and hands back no rows when reading fails or is
 * cancelled.
 */
#include "workbook/sheetreader.h"

#include "workbook/foreignfile.h"
#include "workbook/numberformats.h"
#include "workbook/xmlstream.h"

#include <QFile>

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

namespace quillet {

namespace {

WorkbookFailure Failure(int number, const QString& text) {
    return {number, text};
}

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The casts keep bytes from 0x80 up from reaching isspace as negative values, which it does not
// accept. The result is a view into the caller's text and must not outlive it.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

// A whole non-negative number; false for anything else.
bool ParseIndex(std::string_view text, qint64& value) {
    text = Trimmed(text);
    if (text.empty()) {
        return false;
    }
    // The number must use up the whole trimmed text, so "12a" and "1.5" fail, and so does one too
    // large for qint64. "-3" is refused as well, but value then already holds -3, so a caller may
    // use value only after true.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value >= 0;
}

bool EndsWith(const std::string& text, std::string_view end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A part's name from a relationship's target: relative to the folder of the
// part the relationship belongs to, or absolute from the package root.
std::string ResolvePart(const std::string& from, const std::string& target) {
    std::string path = target;
    if (path.empty()) {
        return {};
    }
    std::vector<std::string> parts;
    if (path.front() == '/') {
        path.erase(0, 1);
    } else {
        // The folder is all up to the last slash: with from "xl/workbook.xml",
        // "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml". A part at the root has no
        // folder, and the target stays as it is.
        const std::size_t slash = from.rfind('/');
        if (slash != std::string::npos) {
            path = from.substr(0, slash + 1) + path;
        }
    }
    std::size_t start = 0;
    while (start <= path.size()) {
        // Without a further slash the piece runs to the end of the path, and start then becomes
        // size + 1, which ends the loop.
        const std::size_t slash = std::min(path.find('/', start), path.size());
        const std::string piece = path.substr(start, slash - start);
        if (piece == "..") {
            // A ".." with nothing left to drop is ignored, so "../../a.xml" seen from
            // "xl/workbook.xml" gives "a.xml".
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!piece.empty() && piece != ".") {
            parts.push_back(piece);
        }
        start = slash + 1;
    }
    std::string joined;
    for (const std::string& piece : parts) {
        joined += (joined.empty() ? "" : "/") + piece;
    }
    return joined;
}

// Relationships of a part lie in a _rels folder beside it: "xl/workbook.xml" has
// "xl/_rels/workbook.xml.rels".
std::string RelsPartOf(const std::string& part) {
    const std::size_t slash = part.rfind('/');
    return slash == std::string::npos ? "_rels/" + part + ".rels"
                                      : part.substr(0, slash) + "/_rels/" + part.substr(slash + 1) + ".rels";
}

// The column of a cell reference ("BC12" -> 55); 0 when it is none.
int ColumnOfReference(std::string_view ref) {
    int column = 0;
    std::size_t i = 0;
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z') {
        // Letters are digits from 1 to 26 in base 26: B gives 2, then C gives 2 * 26 + 3 = 55. The
        // limit is tested after each letter, so a long run of letters ends here before the int can
        // overflow.
        column = column * 26 + (ref[i] - 'A' + 1);
        if (column > SheetReader::MaxColumns) {
            return 0;
        }
        ++i;
    }
    // Both parts are needed: "12" has no letters and "A" has no row, and each gives 0.
    if (i == 0 || i == ref.size()) {
        return 0;
    }
    for (; i < ref.size(); ++i) {
        if (ref[i] < '0' || ref[i] > '9') {
            return 0;
        }
    }
    return column;
}

QString CellName(int column, int row) {
    QString letters;
    // Taking 1 off before dividing makes up for there being no zero digit. For 55, 54 % 26 = 2
    // gives C and 54 / 26 = 2 is left; then 1 % 26 = 1 gives B and 0 ends the loop, so the letters
    // are "BC".
    for (int c = column; c > 0; c = (c - 1) / 26) {
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    }
    return letters + QString::number(row);
}

// N counts the literal's closing zero, hence N - 1. The sizes are compared first, so memcmp does
// not read past the end of name.
template <std::size_t N> bool Is(std::string_view name, const char (&literal)[N]) {
    return name.size() == N - 1 && std::memcmp(name.data(), literal, N - 1) == 0;
}

// A cell's t attribute.
enum class CellType : std::uint8_t { Number, Shared, Inline, Formula, Boolean, Error, Date, Unknown };

// An empty t means a number, which is the format's default. A type that is not known is no error
// yet: finishCell reports it, and only for a cell that has a value.
CellType TypeOf(std::string_view t) {
    if (t.empty() || Is(t, "n")) {
        return CellType::Number;
    }
    if (Is(t, "s")) {
        return CellType::Shared;
    }
    if (Is(t, "inlineStr")) {
        return CellType::Inline;
    }
    if (Is(t, "str")) {
        return CellType::Formula;
    }
    if (Is(t, "b")) {
        return CellType::Boolean;
    }
    if (Is(t, "e")) {
        return CellType::Error;
    }
    if (Is(t, "d")) {
        return CellType::Date;
    }
    return CellType::Unknown;
}

// The target is kept as the part writes it, so it has to go through ResolvePart before it can be
// looked up in the archive.
struct Relationship {
    std::string id;
    std::string type;
    std::string target;
};

} // namespace

// All that belongs to one opened workbook; open() replaces it as a whole. The package data is
// filled while opening, and the row and cell members change with each event of the sheet.
struct SheetReader::State {
    QString path;
    zip_t* archive = nullptr;
    WorkbookFailure failure;
    std::function<bool()> keepGoing;
    // Set when keepGoing answers false. It is kept apart from failure, so a cancelled read carries
    // no error text.
    bool stopped = false;

    bool date1904 = false;
    // One entry for each xf in cellXfs, in file order, because a cell's s attribute is a position
    // in that list.
    std::vector<bool> dateStyles;
    std::vector<QString> sharedStrings;
    std::string sheetPart;

    // The sheet being streamed.
    zip_file_t* sheetFile = nullptr;
    quint64 sheetSize = 0;
    // Unpacked bytes given to the parser so far. They are compared with sheetSize both to notice
    // an overrun and to tell the progress.
    quint64 sheetRead = 0;
    bool sheetOverrun = false;
    std::unique_ptr<XmlStream> sheet;
    bool sheetDone = false;

    // What an open element means to the reader. Elements in another namespace, with another name
    // or in an unexpected place are Other. No role is given to a child of Other, so whatever lies
    // inside such an element is passed over too.
    enum class Role : std::uint8_t {
        Other,
        Worksheet,
        SheetData,
        Row,
        Cell,
        Value,
        Inline,
        InlineRun,
        InlineText
    };
    std::vector<Role> roles;
    int rowNumber = 0;
    int lastRow = 0;
    // The column that a cell without a reference of its own takes.
    int nextColumn = 1;
    std::vector<CellValue> rowCells;
    // The highest column filled in the current row; the cells after it are empty.
    int touched = 0;
    int cellColumn = 0;
    CellType cellType = CellType::Number;
    std::string unknownType;
    QDate dateBase;
    qint64 cellStyle = 0;
    // Tells a cell with an empty v element from one with no v at all, which valueText alone cannot
    // show.
    bool cellHasValue = false;
    std::string valueText;
    std::string attributeText;

    // The sheet's file belongs to the archive, so it is closed first. zip_discard lets the archive
    // go without writing anything.
    ~State() {
        if (sheetFile) {
            zip_fclose(sheetFile);
        }
        if (archive) {
            zip_discard(archive);
        }
    }

    WorkbookFailure damaged(const QString& why) const {
        return Failure(
            WorkbookError::DamagedWorkbook,
            QStringLiteral("The file '%1' is not a workbook that can be read (%2)").arg(path, why));
    }
    // The cell's name comes from cellColumn and rowNumber, so this may be used only once startCell
    // has set the column.
    WorkbookFailure damagedCell(const QString& why) const {
        return Failure(
            WorkbookError::DamagedWorkbook,
            QStringLiteral("The workbook '%1' is damaged: %2, cell %3 %4")
                .arg(path, QString::fromStdString(sheetPart), CellName(cellColumn, rowNumber), why));
    }
    WorkbookFailure damagedPart(const std::string& part, const QString& why) const {
        return Failure(WorkbookError::DamagedWorkbook, QStringLiteral("The workbook '%1' is damaged: %2 %3")
                                                           .arg(path, QString::fromStdString(part), why));
    }

    // Part names in a package are compared without regard to case. An empty name gives the same
    // answer as a part that is not there.
    zip_int64_t locate(const std::string& part) const {
        return part.empty() ? -1 : zip_name_locate(archive, part.c_str(), ZIP_FL_NOCASE);
    }

    // Opens a part for streaming: its size (checked against limit), an open
    // file. Sets failure and answers nullptr when it cannot.
    zip_file_t* openPart(const std::string& part, quint64 limit, quint64& size, bool required) {
        const zip_int64_t index = locate(part);
        if (index < 0) {
            // For an optional part, nullptr comes back with failure unset, and readPart takes that
            // as nothing to read and not as an error.
            if (required) {
                failure = damaged(QStringLiteral("the part %1 is missing").arg(QString::fromStdString(part)));
            }
            return nullptr;
        }
        zip_stat_t st;
        zip_stat_init(&st);
        // The size has to be known, since the limit below and the overrun test of both readers
        // rest on it.
        if (zip_stat_index(archive, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
            failure =
                damaged(QStringLiteral("the entry %1 cannot be read").arg(QString::fromStdString(part)));
            return nullptr;
        }
        if (st.size > limit) {
            failure = TooLargeFailure(path, QString::fromStdString(part), st.size, limit);
            return nullptr;
        }
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(index), 0);
        if (!file) {
            failure = damaged(
                QStringLiteral("the entry %1 cannot be unpacked (%2)")
                    .arg(QString::fromStdString(part), QString::fromLocal8Bit(zip_strerror(archive))));
            return nullptr;
        }
        size = st.size;
        // The caller has to close the file: readPart does so after its loop, and the destructor
        // does it for the sheet.
        return file;
    }

    // Reads a part held whole through an XmlStream; handle gets each event.
    // False (failure set) when the part cannot be read; a missing optional
    // part reads as nothing.
    template <class Handler> bool readPart(const std::string& part, bool required, Handler&& handle) {
        quint64 size = 0;
        zip_file_t* file = openPart(part, MaxPartSize, size, required);
        if (!file) {
            // True here means an optional part that is absent. This works only if failure was
            // clear when the call began.
            return !failure.failed();
        }
        quint64 read = 0;
        bool overrun = false;
        XmlStream xml([&](char* data, std::int64_t capacity) -> std::int64_t {
            // The question is put before every chunk, so a stop takes effect at the next read and
            // not after the whole part. Both ways of returning -1 set a flag first, which later
            // tells a stop and an overrun from a parser error.
            if (keepGoing && !keepGoing()) {
                stopped = true;
                return -1;
            }
            const zip_int64_t got = zip_fread(file, data, zip_uint64_t(capacity));
            read += got > 0 ? quint64(got) : 0;
            // Unpacking to exactly the claimed size is fine; one byte more is an overrun. Without
            // this test the limit checked by openPart would bind only the claim and not the data.
            if (read > size) {
                overrun = true;
                return -1;
            }
            return got;
        });
        bool ok = true;
        for (;;) {
            const XmlStream::Event event = xml.next();
            if (event == XmlStream::Event::Finished) {
                break;
            }
            if (event == XmlStream::Event::Failed) {
                ok = false;
                break;
            }
            if (!handle(xml, event)) {
                ok = !failure.failed() && !stopped;
                break;
            }
        }
        zip_fclose(file);
        // A failure that is already set is kept, and a stop sets none. Otherwise an overrun gets
        // its own text in place of the parser's.
        if (!ok && !failure.failed() && !stopped) {
            failure =
                overrun ? damaged(QStringLiteral("the entry %1 unpacks to more than it claims")
                                      .arg(QString::fromStdString(part)))
                        : damagedPart(
                              part,
                              QStringLiteral("cannot be read: %1").arg(QString::fromStdString(xml.error())));
        }
        return ok;
    }

    bool readRelationships(const std::string& part, std::vector<Relationship>& out, bool required) {
        return readPart(part, required, [&](XmlStream& xml, XmlStream::Event event) {
            if (event == XmlStream::Event::Start && xml.depth() == 2 &&
                xml.is(XmlNamespace::Package, "Relationship")) {
                Relationship r;
                std::string mode;
                xml.attribute("Id", r.id);
                xml.attribute("Type", r.type);
                xml.attribute("Target", r.target);
                // An external target is an address outside the package and names no part in it.
                // Without a TargetMode the relationship is internal.
                if (!(xml.attribute("TargetMode", mode) && mode == "External")) {
                    out.push_back(std::move(r));
                }
            }
            return true;
        });
    }

    WorkbookFailure openPackage(const QString& file) {
        path = file;
        const QByteArray native = QFile::encodeName(file);
        // Not blocking: a FIFO named as the workbook must not wait for a writer.
        const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            // errno is copied at once, because the calls that build the message may change it.
            const int error = errno;
            if (error == ENOENT) {
                return Failure(WorkbookError::FileNotFound,
                               QStringLiteral("The workbook '%1' does not exist").arg(file));
            }
            return Failure(error == EACCES || error == EPERM ? WorkbookError::PermissionDenied
                                                             : WorkbookError::DeviceError,
                           QStringLiteral("The workbook '%1' cannot be opened (%2)")
                               .arg(file, QString::fromLocal8Bit(std::strerror(error))));
        }
        struct stat st {};
        // The open descriptor is tested and not the name, so the answer is about the very file
        // that will be read. A directory can be opened for reading and is turned away here.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return Failure(WorkbookError::PathAccess,
                           QStringLiteral("Path/File access error: '%1' is not a regular file").arg(file));
        }
        if (st.st_size == 0) {
            ::close(fd);
            return damaged(QStringLiteral("the file is empty"));
        }
        int error = 0;
        // On success the archive takes over the descriptor, which must then not be closed here. On
        // failure it is still ours: the head is read through it before it is closed.
        archive = zip_fdopen(fd, ZIP_RDONLY, &error);
        if (!archive) {
            zip_error_t e;
            // There is no archive to ask for its error text, so the code is put into a zip_error_t
            // of its own. The text is copied to why before zip_error_fini releases what the error
            // holds.
            zip_error_init_with_code(&e, error);
            const QString why = QString::fromLocal8Bit(zip_error_strerror(&e));
            zip_error_fini(&e);
            QByteArray head(qsizetype(std::min<off_t>(st.st_size, off_t(1) << 20)), '\0');
            // pread names its offset, so it does not matter where the zip library left the file
            // position. The head is cut to the bytes that were read, and to nothing when reading
            // fails.
            const ssize_t got = ::pread(fd, head.data(), std::size_t(head.size()), 0);
            head.resize(got > 0 ? qsizetype(got) : 0);
            ::close(fd);
            return NotAZipFailure(file, head, why);
        }
        return {};
    }

    // Finds each part through relationships and not by fixed names. When keepGoing stops the
    // reading, the failure returned is an unset one, so the caller has to look at stopped as well.
    WorkbookFailure readWorkbook() {
        std::vector<Relationship> root;
        if (!readRelationships("_rels/.rels", root, true)) {
            return failure;
        }
        std::string workbookPart;
        for (const Relationship& r : root) {
            // Only the end of the type is compared, since the transitional and the strict form of
            // the standard begin the same relationship type differently.
            if (EndsWith(r.type, "/officeDocument")) {
                workbookPart = ResolvePart("", r.target);
                break;
            }
        }
        if (workbookPart.empty()) {
            return damaged(QStringLiteral("no workbook part"));
        }
        std::vector<std::string> sheetIds;
        qint64 activeTab = 0;
        bool viewSeen = false;
        // The names of the open elements, outermost first. It hides the member of the same name,
        // which damaged() goes on using for its message.
        std::vector<std::string> path;
        const bool read = readPart(workbookPart, true, [&](XmlStream& xml, XmlStream::Event event) {
            if (event == XmlStream::Event::End) {
                path.pop_back();
                return true;
            }
            if (event != XmlStream::Event::Start) {
                return true;
            }
            const bool ours = xml.ns() == XmlNamespace::Spreadsheet;
            // The parent is taken before the element is pushed, so below path.size() counts the
            // element itself: 3 for workbook > sheets > sheet. An element of another namespace is
            // pushed as "?", which matches no parent name, so its children are passed over.
            const std::string parent = path.empty() ? std::string() : path.back();
            path.push_back(ours ? std::string(xml.localName()) : std::string("?"));
            if (!ours) {
                return true;
            }
            const std::string_view name = xml.localName();
            if (path.size() == 2 && parent == "workbook" && name == "workbookPr") {
                std::string value;
                xml.attribute("date1904", value);
                date1904 = value == "1" || value == "true";
            } else if (path.size() == 3 && parent == "bookViews" && name == "workbookView" && !viewSeen) {
                // The first workbookView decides, even when its activeTab is absent or no number;
                // activeTab then stays 0, the first sheet.
                viewSeen = true;
                std::string value;
                qint64 tab = 0;
                if (xml.attribute("activeTab", value) && ParseIndex(value, tab)) {
                    activeTab = tab;
                }
            } else if (path.size() == 3 && parent == "sheets" && name == "sheet") {
                std::string id;
                xml.attribute("id", id, XmlNamespace::Relationships);
                // Chart sheets are listed too, because activeTab is a position among all sheets: 2
                // means the third entry here. Leaving one out would shift those after it.
                sheetIds.push_back(id);
            }
            return true;
        });
        if (!read) {
            return failure;
        }
        std::vector<Relationship> rels;
        if (!readRelationships(RelsPartOf(workbookPart), rels, true)) {
            return failure;
        }
        // An empty id matches any relationship, which is how styles and shared strings are found
        // by type alone. When nothing fits, the result is empty, and the readers below take that
        // as an absent part.
        const auto target = [&](const std::string& id, std::string_view type) -> std::string {
            for (const Relationship& r : rels) {
                if ((id.empty() || r.id == id) && EndsWith(r.type, type)) {
                    return ResolvePart(workbookPart, r.target);
                }
            }
            return {};
        };
        // The sheet the user sees first: the active tab when it is a
        // worksheet (not a chart sheet), otherwise the first worksheet.
        if (activeTab < qint64(sheetIds.size())) {
            sheetPart = target(sheetIds[std::size_t(activeTab)], "/worksheet");
        }
        // Does nothing when the active tab already gave a part.
        for (std::size_t i = 0; i < sheetIds.size() && sheetPart.empty(); ++i) {
            sheetPart = target(sheetIds[i], "/worksheet");
        }
        if (sheetPart.empty()) {
            return damaged(QStringLiteral("no worksheet"));
        }
        // Both lists have to be complete before the first row is read, since finishCell looks
        // cells up in them. A workbook may do without either part.
        if (!readStyles(target({}, "/styles")) || !readSharedStrings(target({}, "/sharedStrings"))) {
            return failure;
        }
        return {};
    }

    bool readStyles(const std::string& part) {
        if (part.empty()) {
            return true;
        }
        // Codes and cell formats are collected first and brought together once the part has been
        // read, so their order in the file does not matter.
        std::map<qint64, bool> customDates;
        std::vector<qint64> formats;
        std::vector<std::string> path;
        const bool read = readPart(part, false, [&](XmlStream& xml, XmlStream::Event event) {
            if (event == XmlStream::Event::End) {
                path.pop_back();
                return true;
            }
            if (event != XmlStream::Event::Start) {
                return true;
            }
            const bool ours = xml.ns() == XmlNamespace::Spreadsheet;
            const std::string parent = path.empty() ? std::string() : path.back();
            path.push_back(ours ? std::string(xml.localName()) : std::string("?"));
            // Size 3 stands for styleSheet > cellXfs > xf. The xf elements of cellStyleXfs lie
            // just as deep but are told apart by their parent, as cells do not refer to them.
            if (!ours || path.size() != 3) {
                return true;
            }
            std::string value;
            qint64 id = 0;
            if (parent == "numFmts" && xml.localName() == "numFmt") {
                std::string code;
                if (xml.attribute("numFmtId", value) && ParseIndex(value, id) &&
                    xml.attribute("formatCode", code)) {
                    customDates[id] = IsDateFormatCode(code);
                }
            } else if (parent == "cellXfs" && xml.localName() == "xf") {
                // An xf without a usable number format still takes its place, with id 0. Skipping
                // it would give all later styles the wrong entry.
                formats.push_back(xml.attribute("numFmtId", value) && ParseIndex(value, id) ? id : 0);
            }
            return true;
        });
        if (!read) {
            return false;
        }
        dateStyles.reserve(formats.size());
        for (const qint64 id : formats) {
            const auto custom = customDates.find(id);
            // A code given in the workbook goes before the built-in meaning of its id: id 14
            // redefined as "0.00" is no date.
            dateStyles.push_back(custom != customDates.end() ? custom->second : IsBuiltInDateFormat(id));
        }
        return true;
    }

    bool readSharedStrings(const std::string& part) {
        if (part.empty()) {
            return true;
        }
        // sst > si > t, and si > r > t; phonetic runs (rPh) are no part of the text.
        int depthOfText = 0;
        std::string text;
        // ours[i] tells whether the open element at depth i + 1 lies on one of the paths above.
        std::vector<bool> ours;
        return readPart(part, false, [&](XmlStream& xml, XmlStream::Event event) {
            const std::size_t depth = xml.depth();
            if (event == XmlStream::Event::Start) {
                // depth counts the element itself, so its parent's entry is at depth - 2. A t
                // inside rPh is left out because rPh was marked false one level up.
                const bool parentOurs = depth == 1 || (ours.size() >= depth - 1 && ours[depth - 2]);
                const bool sml = xml.ns() == XmlNamespace::Spreadsheet;
                const std::string_view name = xml.localName();
                bool counts = false;
                if (depth == 1) {
                    counts = sml && name == "sst";
                } else if (parentOurs && sml) {
                    counts = (depth == 2 && name == "si") || (depth == 3 && (name == "t" || name == "r")) ||
                             (depth == 4 && name == "t");
                }
                ours.resize(depth);
                ours[depth - 1] = counts;
                // The text is cleared for each si and not for each t, so the runs of one entry are
                // joined: "ab" and "cd" in two r elements give "abcd".
                if (counts && depth == 2) {
                    text.clear();
                }
                if (counts && name == "t") {
                    depthOfText = int(depth);
                }
            } else if (event == XmlStream::Event::Text) {
                if (depthOfText > 0 && int(depth) == depthOfText && !xml.appendText(text)) {
                    return false;
                }
            } else if (event == XmlStream::Event::End) {
                // At an end event depth no longer counts the element that closed: a t opened at
                // depth 4 ends with depth 3, and an si ends with depth 1.
                if (int(depth) + 1 == depthOfText) {
                    depthOfText = 0;
                }
                // An si without any text still adds an empty string, so that the entries after it
                // keep their numbers.
                if (depth == 1 && ours.size() >= 2 && ours[1]) {
                    sharedStrings.push_back(FromUtf8(UnescapeSpreadsheetText(std::move(text))));
                    text.clear();
                }
            }
            return true;
        });
    }

    bool startSheet() {
        sheetFile = openPart(sheetPart, MaxSheetSize, sheetSize, true);
        if (!sheetFile) {
            return false;
        }
        // The same checks as in readPart, but the counts live in State because the sheet is read
        // across many calls of nextRow. The function keeps `this`, which stays valid since the
        // State owns the stream.
        sheet = std::make_unique<XmlStream>([this](char* data, std::int64_t capacity) -> std::int64_t {
            if (keepGoing && !keepGoing()) {
                stopped = true;
                return -1;
            }
            const zip_int64_t got = zip_fread(sheetFile, data, zip_uint64_t(capacity));
            sheetRead += got > 0 ? quint64(got) : 0;
            if (sheetRead > sheetSize) {
                sheetOverrun = true;
                return -1;
            }
            return got;
        });
        return true;
    }

    void resetRow(int columns) {
        // Only the first touched cells can hold anything, so clearing costs as much as the last
        // row was wide and not as much as the widest one. The vector grows when more columns are
        // asked for and is not made smaller.
        const int keep = std::min<int>(touched, int(rowCells.size()));
        for (int i = 0; i < keep; ++i) {
            rowCells[std::size_t(i)] = CellValue();
        }
        if (int(rowCells.size()) < columns) {
            rowCells.resize(std::size_t(columns));
        }
        touched = 0;
    }

    // The value of the cell that just ended; false (failure set) when it is
    // not what its type says.
    bool finishCell(CellValue& value) {
        const std::string_view text = valueText;
        // This comes before the test for a value, since an inline cell keeps its text in an is
        // element and has no v.
        if (cellType == CellType::Inline) {
            value = CellValue::Text(FromUtf8(UnescapeSpreadsheetText(valueText)));
            return true;
        }
        // A cell without a v is empty whatever its type, even a type that is not known. Cells that
        // carry nothing but a style end here.
        if (!cellHasValue) {
            value = CellValue();
            return true;
        }
        if (cellType == CellType::Shared) {
            qint64 index = -1;
            if (!ParseIndex(text, index)) {
                failure = damagedCell(QStringLiteral("holds \"%1\" where a shared string's number belongs")
                                          .arg(FromUtf8(valueText).left(40)));
                return false;
            }
            // This also covers a workbook without shared strings, where the size is 0 and any
            // index is too large.
            if (index >= qint64(sharedStrings.size())) {
                const std::size_t count = sharedStrings.size();
                failure = damagedCell(QStringLiteral("refers to shared string %1, but the workbook has %2")
                                          .arg(index)
                                          .arg(count == 0   ? QStringLiteral("none")
                                               : count == 1 ? QStringLiteral("only one")
                                                            : QStringLiteral("only %1").arg(count)));
                return false;
            }
            value = CellValue::Text(sharedStrings[std::size_t(index)]);
            return true;
        }
        if (cellType == CellType::Formula) {
            value = CellValue::Text(FromUtf8(UnescapeSpreadsheetText(valueText)));
            return true;
        }
        if (cellType == CellType::Error) {
            value = CellValue{CellValue::Kind::Error, FromUtf8(valueText), 0, {}};
            return true;
        }
        const std::string_view trimmed = Trimmed(text);
        if (cellType == CellType::Boolean) {
            if (trimmed == "1" || trimmed == "true") {
                value = CellValue::Boolean(true);
            } else if (trimmed == "0" || trimmed == "false") {
                value = CellValue::Boolean(false);
            } else {
                failure = damagedCell(QStringLiteral("holds \"%1\", which is not a truth value")
                                          .arg(FromUtf8(valueText).left(40)));
                return false;
            }
            return true;
        }
        if (cellType == CellType::Date) {
            const QString iso = FromUtf8(std::string(trimmed));
            // The first ten characters hold the day, so "2024-03-05T10:30:00" gives 2024-03-05.
            // What is no valid date is kept as text and does not fail the sheet.
            const QDate date = QDate::fromString(iso.left(10), Qt::ISODate);
            value = date.isValid() ? CellValue::Date(date) : CellValue::Text(iso);
            return true;
        }
        if (cellType == CellType::Unknown) {
            failure = damagedCell(
                QStringLiteral("has the unknown type \"%1\"").arg(FromUtf8(unknownType).left(20)));
            return false;
        }
        // A v element that is empty or holds only spaces makes a number cell empty, not 0 and not
        // damaged.
        if (trimmed.empty()) {
            value = CellValue();
            return true;
        }
        double number = 0;
        const char* first = trimmed.data();
        const char* last = trimmed.data() + trimmed.size();
        // from_chars does not accept a leading plus, so "+5" is read from the 5 on.
        if (*first == '+') {
            ++first;
        }
        const auto [end, error] = std::from_chars(first, last, number);
        // from_chars also reads "inf" and "nan" as numbers, hence the isfinite test. Left-over
        // text such as the "x" in "5x" fails, and so does a number outside the range of a double.
        if (error != std::errc() || end != last || !std::isfinite(number)) {
            failure = damagedCell(
                QStringLiteral("holds \"%1\", which is not a number").arg(FromUtf8(valueText).left(40)));
            return false;
        }
        // A date-styled number becomes a day when it names one a spreadsheet
        // can show (up to 9999-12-31); any other stays a number.
        if (cellStyle > 0 && cellStyle < qint64(dateStyles.size()) && dateStyles[std::size_t(cellStyle)] &&
            number >= 0 && number < 2958466.0) {
            // Day 0 is 1899-12-30 because spreadsheets count a 29 February 1900 that did not
            // exist; with it, 61 is 1900-03-01. So 45000 gives 2023-03-15, and 45000.75 the same
            // day, as floor drops the time. The base is worked out once, since date1904 is settled
            // while opening.
            if (!dateBase.isValid()) {
                dateBase = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
            }
            value = CellValue::Date(dateBase.addDays(qint64(std::floor(number))));
            return true;
        }
        value = CellValue::Number(number);
        return true;
    }

    // Turns a failed read of the sheet into the failure to report. It answers false in every case
    // so that nextRow can return it directly; after a stop failure stays unset.
    bool sheetFailure(XmlStream& xml) {
        if (stopped) {
            return false;
        }
        if (sheetOverrun) {
            failure = damaged(QStringLiteral("the entry %1 unpacks to more than it claims")
                                  .arg(QString::fromStdString(sheetPart)));
        } else if (xml.tooLarge()) {
            failure = TooLargeFailure(path, QString::fromStdString(sheetPart), xml.offset(), MaxPartSize);
        } else {
            // Before the first row has started rowNumber is 0, and the message then says row 1.
            failure = damagedPart(sheetPart, QStringLiteral("cannot be read near row %1: %2")
                                                 .arg(std::max(rowNumber, 1))
                                                 .arg(QString::fromStdString(xml.error())));
        }
        return false;
    }

    // Takes events until a row element ends and leaves the parser there, so the next call goes on
    // from that point. Rows that the file leaves out are not made up, so the caller has to ask
    // row() which one it got. Cells past columns are still parsed and checked, but not kept. Once
    // false has been returned, later calls return false too.
    bool nextRow(int columns) {
        if (sheetDone || failure.failed() || stopped) {
            return false;
        }
        // The sheet is opened by the first call, when styles and shared strings have been read.
        if (!sheet && !startSheet()) {
            sheetDone = true;
            return false;
        }
        XmlStream& xml = *sheet;
        for (;;) {
            const XmlStream::Event event = xml.next();
            switch (event) {
            case XmlStream::Event::Finished:
                sheetDone = true;
                return false;
            case XmlStream::Event::Failed:
                sheetDone = true;
                return sheetFailure(xml);
            case XmlStream::Event::Text: {
                const Role role = roles.empty() ? Role::Other : roles.back();
                if (role == Role::Value || role == Role::InlineText) {
                    if (!xml.appendText(valueText)) {
                        sheetDone = true;
                        return sheetFailure(xml);
                    }
                    // The text may come in several events, so the test is on what has been
                    // gathered so far. The limit is 16777216 bytes for one cell.
                    if (valueText.size() > (std::size_t(1) << 24)) {
                        failure = damagedCell(QStringLiteral("holds more than 16 MB of text"));
                        sheetDone = true;
                        return false;
                    }
                }
                break;
            }
            case XmlStream::Event::Start: {
                const Role parent = roles.empty() ? Role::Other : roles.back();
                const bool sml = xml.ns() == XmlNamespace::Spreadsheet;
                const std::string_view name = xml.localName();
                Role role = Role::Other;
                if (roles.empty()) {
                    // The outermost element has to be a worksheet; otherwise the whole sheet would
                    // be passed over as Other and read as empty.
                    if (!sml || name != "worksheet") {
                        failure = damagedPart(sheetPart, QStringLiteral("holds no worksheet"));
                        sheetDone = true;
                        return false;
                    }
                    role = Role::Worksheet;
                } else if (sml) {
                    if (parent == Role::Row && Is(name, "c")) {
                        role = Role::Cell;
                    } else if (parent == Role::Cell && Is(name, "v")) {
                        role = Role::Value;
                        // Set when v starts and not when text arrives, so a formula result with an
                        // empty v becomes an empty text and not an empty cell.
                        cellHasValue = true;
                    } else if (parent == Role::SheetData && Is(name, "row")) {
                        role = Role::Row;
                    } else if (parent == Role::Worksheet && Is(name, "sheetData")) {
                        role = Role::SheetData;
                    } else if (parent == Role::Cell && Is(name, "is")) {
                        role = Role::Inline;
                    } else if (parent == Role::Inline && Is(name, "r")) {
                        role = Role::InlineRun;
                    } else if ((parent == Role::Inline || parent == Role::InlineRun) && Is(name, "t")) {
                        // Texts directly in the is element and in its runs all go into valueText
                        // one after another. A t in a phonetic run has the parent Other and is
                        // left out.
                        role = Role::InlineText;
                    }
                }
                // Each start event that goes on pushes one role, also for Other, so that each end
                // event takes off the role of its own element.
                roles.push_back(role);
                if (role == Role::Row && !startRow(xml, columns)) {
                    sheetDone = true;
                    return false;
                }
                if (role == Role::Cell && !startCell(xml)) {
                    sheetDone = true;
                    return false;
                }
                break;
            }
            case XmlStream::Event::End: {
                const Role role = roles.empty() ? Role::Other : roles.back();
                if (!roles.empty()) {
                    roles.pop_back();
                }
                if (role == Role::Cell) {
                    CellValue value;
                    if (!finishCell(value)) {
                        sheetDone = true;
                        return false;
                    }
                    // The index is in range, since resetRow made rowCells at least columns long
                    // earlier in this same call. An empty value need not be stored, because the
                    // row began cleared. When a column comes twice, the later non-empty value
                    // stays.
                    if (cellColumn <= columns && value.kind != CellValue::Kind::Empty) {
                        rowCells[std::size_t(cellColumn - 1)] = std::move(value);
                        touched = std::max(touched, cellColumn);
                    }
                } else if (role == Role::Row) {
                    return true;
                } else if (role == Role::SheetData) {
                    // Nothing after the cells matters.
                    sheetDone = true;
                    return false;
                }
                break;
            }
            }
        }
    }

    bool startRow(XmlStream& xml, int columns) {
        const std::string_view r = xml.rawAttribute("r");
        // A row without a number follows the last one: after row 7 it is row 8.
        qint64 number = lastRow + 1;
        if (!r.empty() && (!ParseIndex(r, number) || number < 1)) {
            failure = damagedPart(
                sheetPart,
                QStringLiteral("has a row numbered \"%1\"").arg(FromUtf8(std::string(r)).left(20)));
            return false;
        }
        // Rows have to rise, so a repeated number is refused as well; gaps are allowed. Callers
        // can therefore rely on row() growing from one call to the next.
        if (number <= lastRow) {
            failure =
                damagedPart(sheetPart, QStringLiteral("has row %1 after row %2").arg(number).arg(lastRow));
            return false;
        }
        // Tested while the number is still a qint64, so the conversion to int below cannot cut it.
        if (number > MaxRows) {
            failure = damagedPart(sheetPart, QStringLiteral("has a row past row %1").arg(MaxRows));
            return false;
        }
        rowNumber = int(number);
        lastRow = rowNumber;
        nextColumn = 1;
        // The last row's cells are cleared here and not when that row ended, because the caller
        // reads them through cells() in between.
        resetRow(columns);
        return true;
    }

    bool startCell(XmlStream& xml) {
        const std::string_view r = xml.rawAttribute("r");
        // Without a reference the cell stands right of the one before it: after C5 it is column 4.
        int column = nextColumn;
        if (!r.empty()) {
            column = ColumnOfReference(r);
            if (column == 0) {
                failure = damagedPart(sheetPart, QStringLiteral("has a cell named \"%1\" in row %2")
                                                     .arg(FromUtf8(std::string(r)).left(20))
                                                     .arg(rowNumber));
                return false;
            }
        }
        // ColumnOfReference already gives 0 past the limit, so this catches a cell without a
        // reference that follows one in the last column.
        if (column > MaxColumns) {
            failure = damagedPart(
                sheetPart,
                QStringLiteral("has a cell past column %1 in row %2").arg(MaxColumns).arg(rowNumber));
            return false;
        }
        cellColumn = column;
        nextColumn = column + 1;
        const std::string_view t = xml.rawAttribute("t");
        cellType = TypeOf(t);
        if (cellType == CellType::Unknown) {
            // The type is copied because it is reported when the cell ends, and by then the parser
            // has moved on.
            unknownType.assign(t);
        }
        cellStyle = 0;
        if (const std::string_view s = xml.rawAttribute("s"); !s.empty() && !ParseIndex(s, cellStyle)) {
            // ParseIndex may have left a value behind, such as -3. A style that cannot be read is
            // not an error: with 0 the cell is not looked up in dateStyles and its number stays a
            // number.
            cellStyle = 0;
        }
        cellHasValue = false;
        valueText.clear();
        return true;
    }
};

SheetReader::SheetReader() : d(std::make_unique<State>()) {}
SheetReader::~SheetReader() = default;

WorkbookFailure SheetReader::open(const QString& path) {
    // The callback is carried over to the new State, so setContinue may be called before open().
    // Replacing the old State closes its archive.
    std::function<bool()> keepGoing = std::move(d->keepGoing);
    d = std::make_unique<State>();
    d->keepGoing = std::move(keepGoing);
    d->failure = d->openPackage(path);
    if (!d->failure.failed()) {
        d->failure = d->readWorkbook();
    }
    // After a stop while opening this is not a failed one, so cancelled() has to be asked as well.
    return d->failure;
}

void SheetReader::setContinue(std::function<bool()> keepGoing) {
    d->keepGoing = std::move(keepGoing);
}

bool SheetReader::nextRow(int columns) {
    // The range matters: rowCells is sized by this number, and a negative one would become a huge
    // size.
    return d->nextRow(std::clamp(columns, 0, MaxColumns));
}

int SheetReader::row() const {
    return d->rowNumber;
}

// The same buffer serves all rows, so the cells hold only until the next call of nextRow() or
// open(). Only as many may be read as columns were asked for.
const CellValue* SheetReader::cells() const {
    return d->rowCells.data();
}

const WorkbookFailure& SheetReader::failure() const {
    return d->failure;
}

bool SheetReader::cancelled() const {
    return d->stopped;
}

double SheetReader::fraction() const {
    // The size is 0 until the sheet has been opened, and the test also avoids dividing by it.
    return d->sheetSize == 0 ? 0.0 : std::min(1.0, double(d->sheetRead) / double(d->sheetSize));
}

QString SheetReader::sheetPart() const {
    return QString::fromStdString(d->sheetPart);
}

ResultsLoad ReadResultsWorkbook(const QString& path, const ResultsProgress& progress) {
    ResultsLoad load;
    SheetReader reader;
    ResultsTableBuilder builder(load.table);
    // Without a progress function the reading goes on. While the package is being opened this
    // reports 0 rows and a fraction of 0.
    reader.setContinue([&] { return !progress || progress(load.table.rowCount(), reader.fraction()); });
    load.failure = reader.open(path);
    // Asked before the failure is looked at, because a stop leaves none and would otherwise pass
    // for a workbook that opened well.
    if (reader.cancelled()) {
        load.failure = {};
        load.cancelled = true;
        return load;
    }
    if (load.failure.failed()) {
        return load;
    }
    for (;;) {
        // Until the header row has been read any row may be it, and it may
        // be as wide as the sheet; the sessions' rows need only the columns
        // that have headers.
        const int width = reader.row() < ResultsHeaderRow ? SheetReader::MaxColumns
                                                          : builder.columnsWanted(ResultsFirstDataRow);
        if (!reader.nextRow(width)) {
            break;
        }
        // row() now names the row just read. The smaller number is taken because no more than
        // width cells were asked for.
        const int columns = std::min(width, builder.columnsWanted(reader.row()));
        // False from the builder ends the loop without a failure; the rows taken so far are kept
        // and finished below.
        if (!builder.addRow(reader.row(), reader.cells(), columns)) {
            break;
        }
        // The product is taken in qint64, since rows times columns may not fit an int. The test
        // follows each row, so the limit is passed by one row at most.
        if (qint64(load.table.rowCount()) * load.table.columnCount() > MaxResultsCells) {
            load.failure = {
                WorkbookError::OutOfMemory,
                QStringLiteral("The workbook '%1' is too large to read: more than %2 cells of results "
                               "(%3 columns)")
                    .arg(path)
                    .arg(MaxResultsCells)
                    .arg(load.table.columnCount())};
            load.table.clearRows();
            return load;
        }
    }
    // nextRow gives false at the end of the sheet, on a stop and on a failure alike. These two
    // tests tell them apart, and both drop the rows already read so that no partial table is
    // handed on.
    if (reader.cancelled()) {
        load.cancelled = true;
        load.table.clearRows();
        return load;
    }
    if (reader.failure().failed()) {
        load.failure = reader.failure();
        load.table.clearRows();
        return load;
    }
    builder.finish();
    if (progress) {
        // The answer is not used: everything has been read, so a stop asked for now has no effect.
        progress(load.table.rowCount(), 1.0);
    }
    return load;
}

} // namespace quillet
