// Saving a workbook: the changed parts brought up to date, the new package
// written straight into the safe writer's temporary file, every unchanged
// part copied as it is stored, the streamed sheet spliced or, where its
// deflate stream was indexed, packed again only around the changes.
#include "workbook/workbookooxml_p.h"

#include "platform/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace quillet {

using namespace ooxml;

namespace {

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
        if (!data || !MayHoldFormulas(*data)) {
            continue;
        }
        if (DocumentMemory(*data) > documentBudget) {
            // Too large to read whole: its results stay, and the spreadsheet
            // application is asked to calculate them anew.
            formulas = true;
            continue;
        }
        pugi::xml_document doc;
        if (ParseEntry(doc, *data) && DropFormulaResults(doc.document_element())) {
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
    if (misstatePlan) {
        plan.crc ^= 1;
    }
    planWritten = true;
    plannedCrc = plan.crc;
    plannedSize = plan.size;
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
WorkbookFailure OoxmlWorkbookEngine::Workbook::writePackage(int fd, int* writeError, bool reuseBlocks) {
    planWritten = false;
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
            part = reuseBlocks && sheetIndexed() ? plannedSheet(archive) : nullptr;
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

// Reads the planned sheet back from the package written into fd, unpacking
// it: true when it unpacks to the plan's size and checksum (libzip also
// compares what it unpacks with the checksum the package states).
bool OoxmlWorkbookEngine::Workbook::plannedSheetLanded(int fd) const {
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        return false;
    }
    int error = 0;
    zip_t* written = zip_fdopen(copy, ZIP_RDONLY, &error); // owns copy from here
    if (!written) {
        ::close(copy);
        return false;
    }
    bool landed = false;
    const zip_int64_t index = zip_name_locate(written, sheetPart.c_str(), 0);
    if (zip_file_t* f =
            index >= 0 ? zip_fopen_index(written, static_cast<zip_uint64_t>(index), 0) : nullptr) {
        std::vector<char> buffer(1 << 16);
        uLong crc = crc32(0, nullptr, 0);
        qint64 size = 0;
        for (;;) {
            const zip_int64_t n = zip_fread(f, buffer.data(), buffer.size());
            if (n < 0) {
                size = -1;
                break;
            }
            if (n == 0) {
                break;
            }
            crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(n));
            size += n;
        }
        zip_fclose(f);
        landed = size == plannedSize && crc == plannedCrc;
    }
    zip_discard(written);
    return landed;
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
        packing = writePackage(fd, &writeError, true);
        if (!packing.failed() && planWritten && !plannedSheetLanded(fd)) {
            // The sheet made of reused blocks is not what the plan promised:
            // it is packed anew, and the row still lands.
            packing = writePackage(fd, &writeError, false);
        }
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

WorkbookFailure OoxmlWorkbookEngine::lock(const QString& path) {
    int error = 0;
    if (fileLock.lock(path, lockWait, &error)) {
        return {};
    }
    if (error == EWOULDBLOCK) {
        return Failure(WorkbookError::Busy,
                       QStringLiteral("The workbook '%1' is being written by another export; nothing was "
                                      "written after waiting %2 seconds. Export again in a moment.")
                           .arg(path)
                           .arg(std::chrono::duration_cast<std::chrono::seconds>(lockWait).count()));
    }
    if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS) {
        return Failure(WorkbookError::DeviceError,
                       QStringLiteral("The workbook '%1' cannot be locked: the file system of its folder has "
                                      "no locks (%2), and no lock could be had in a private lock folder "
                                      "either; nothing was written")
                           .arg(path, ErrorText(error)));
    }
    return SystemFailure(
        error, QStringLiteral("make the lock file '%1' of the workbook").arg(FileLock::LockFileBeside(path)),
        path);
}

void OoxmlWorkbookEngine::unlock() {
    fileLock.unlock();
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
        active->misstatePlan = misstatePlannedSheet;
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
    if (fileLock.locked() && fileLock.file() == ResolveSaveTarget(path)) {
        RemoveStaleSaveFiles(path);
    }
}

WorkbookFailure OoxmlWorkbookEngine::saveAs(const QString& path) {
    if (!active) {
        return Failure(WorkbookError::NoWorkbook, QStringLiteral("There is no open workbook"));
    }
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (const QString lock = WorkbookLockFile(absolute); !lock.isEmpty()) {
        return Failure(
            WorkbookError::FileInUse,
            QStringLiteral(
                "The workbook '%1' is open in a spreadsheet application (its lock file '%2' exists)")
                .arg(path, lock));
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
        active->misstatePlan = misstatePlannedSheet;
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

} // namespace quillet
