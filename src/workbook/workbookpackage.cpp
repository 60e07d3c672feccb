// The package of a workbook: names and relationships of its parts, parts
// read from the file as they are needed, XML in and out.
#include "workbook/workbookooxml_p.h"

#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quillet {

namespace ooxml {

WorkbookFailure Failure(int number, const QString& description) {
    return WorkbookFailure{number, description};
}

// Sorts an errno into the engine's own failure kinds. An errno not listed becomes a DeviceError.
// The argument what has to be a verb phrase such as "write to", because the last case puts it
// right after "Cannot".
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

// The colon is kept, so "x:row" gives "x:" and a prefix put before a local name makes a full
// element name again. A name without a colon gives an empty string.
std::string Prefix(const char* name) {
    const char* colon = std::strchr(name, ':');
    return colon ? std::string(name, colon + 1) : std::string();
}

// Text and comment nodes are passed over. When nothing matches the result is a null node, on which
// further pugixml calls are harmless and again find nothing.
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
        // A namespace declaration such as xmlns:id="..." also has the local name "id", so it is
        // kept from being taken for the attribute.
        if (LocalName(a.name()) == local && Prefix(a.name()) != "xmlns:") {
            return a;
        }
    }
    return {};
}

// "xl/workbook.xml" + "worksheets/sheet1.xml" -> "xl/worksheets/sheet1.xml".
std::string ResolvePart(const std::string& sourcePart, const std::string& target) {
    std::string joined;
    // A target with a leading slash counts from the root of the package; part names in the package
    // have no such slash, so it is cut off. Other targets count from the folder of the source
    // part.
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
        // Each ".." takes back the folder before it: "xl/worksheets/sheet1.xml" with
        // "../media/a.png" gives "xl/media/a.png". At the root there is nothing to take back and
        // the ".." is dropped.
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

// A part at the root has no folder to keep: "workbook.xml" gives "_rels/workbook.xml.rels".
std::string RelsPartOf(const std::string& part) {
    const auto slash = part.rfind('/');
    if (slash == std::string::npos) {
        return "_rels/" + part + ".rels";
    }
    return part.substr(0, slash + 1) + "_rels/" + part.substr(slash + 1) + ".rels";
}

// "B12" -> column 2, row 12; false when ref is no cell reference.
bool ParseReference(const char* ref, int& column, int& row) {
    // Both results are overwritten even when the function returns false, so callers must not count
    // on their old values.
    column = 0;
    row = 0;
    const char* p = ref;
    while (*p >= 'A' && *p <= 'Z') {
        // Letters are digits from 1 to 26 with no zero: "AA" is 1 * 26 + 1 = 27, and "XFD" reaches
        // the limit of 16384. Testing the limit after each letter also keeps a long run of letters
        // from overflowing the int.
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
    // Both halves must be there and nothing may follow: "B", "12", "B0" and "B12:C3" are all
    // refused, as are lowercase letters and "$".
    return *p == '\0' && column > 0 && row > 0;
}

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

// Writes this node and what is below it, without an XML declaration, so the bytes can be placed
// inside another document.
QByteArray NodeBytes(pugi::xml_node node) {
    ByteWriter writer;
    node.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return writer.bytes;
}

WorkbookFailure OutOfMemory(const QString& path) {
    return Failure(WorkbookError::OutOfMemory,
                   QStringLiteral("There is not enough memory for the workbook '%1'").arg(path));
}

bool EndsWith(const std::string& text, const std::string& suffix) {
    // The length is compared first, because the unsigned subtraction would wrap around for a text
    // shorter than the suffix.
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// May the part hold a formula element (<f> or <x:f>)? A cheap look before parsing.
bool MayHoldFormulas(const QByteArray& data) {
    // Plain text such as "a:f b" passes this test too, so true means only that a formula is
    // possible. The bytes on both sides of the "f" keep longer names such as "<font>" from
    // matching.
    for (qsizetype i = data.indexOf("f"); i >= 0; i = data.indexOf("f", i + 1)) {
        if (i > 0 && (data[i - 1] == '<' || data[i - 1] == ':') && i + 1 < data.size() &&
            (data[i + 1] == '>' || data[i + 1] == ' ' || data[i + 1] == '/')) {
            return true;
        }
    }
    return false;
}

// pugixml parses a copy of its own, so data may be freed or changed while the document lives on.
bool ParseEntry(pugi::xml_document& doc, const QByteArray& data) {
    return doc.load_buffer(data.constData(), static_cast<size_t>(data.size()), ParseOptions);
}

// pugixml's node and attribute records on a 64-bit machine.
constexpr quint64 NodeSize = 64;
constexpr quint64 AttributeSize = 40;

// The state and the counts outlast the call, so a piece may end anywhere, even inside a tag. For
// <c r="A1"><v>5</v></c>, 22 bytes, it counts two elements, one text and one attribute: 44 + 3 *
// 64 + 40 = 276.
void DocumentMemoryCount::feed(const char* data, qint64 size) {
    const char* p = data;
    const char* const end = data + size;
    bytes += static_cast<quint64>(size);
    while (p < end) {
        switch (state) {
        case State::AfterTag:
            // The byte is only looked at, not consumed: if it is '<', the Text state has to find
            // it as the start of the next tag.
            text = *p != '<';
            state = State::Text;
            break;
        case State::Text:
            p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
            if (!p) {
                return;
            }
            ++p;
            state = State::TagOpened;
            break;
        case State::TagOpened:
            // An element is a node; text right before an end tag is one of its own.
            nodes += *p == '/' ? (text ? 1 : 0) : 1;
            state = State::InTag;
            break;
        case State::InTag: {
            const char* close =
                static_cast<const char*>(std::memchr(p, '>', static_cast<std::size_t>(end - p)));
            // An '=' inside a quoted value counts as well, which can only raise the estimate. The
            // sum waits in tagAttributes until the tag closes, perhaps in a later piece.
            tagAttributes += static_cast<quint64>(std::count(p, close ? close : end, '='));
            if (!close) {
                return;
            }
            attributes += tagAttributes;
            tagAttributes = 0;
            p = close + 1;
            state = State::AfterTag;
            break;
        }
        }
    }
}

quint64 DocumentMemoryCount::memory() const {
    // A '<' that ends the bytes opens an element all the same.
    const quint64 all = nodes + (state == State::TagOpened ? 1 : 0);
    return 2 * bytes + all * NodeSize + attributes * AttributeSize;
}

quint64 DocumentMemoryCount::mostFor(quint64 size) {
    // One byte adds at most one node or one attribute, so the larger record is charged for each:
    // 100 bytes give 200 + 6400 = 6600.
    return 2 * size + size * std::max(NodeSize, AttributeSize);
}

quint64 DocumentMemory(const QByteArray& data) {
    DocumentMemoryCount count;
    count.feed(data.constData(), data.size());
    return count.memory();
}

// Reads a part of a package whole; the checksum is compared only when a read
// meets the end, so read once more: an altered part fails there.
bool ReadPart(zip_t* archive, zip_uint64_t index, zip_uint64_t size, QByteArray& data, int* readError) {
    zip_file_t* f = zip_fopen_index(archive, index, 0);
    if (!f) {
        if (const int error = ReadErrorOf(zip_get_error(archive)); error != 0) {
            *readError = error;
        }
        return false;
    }
    data.resize(static_cast<qsizetype>(size));
    char beyond = 0;
    const bool ok =
        zip_fread(f, data.data(), size) == static_cast<zip_int64_t>(size) && zip_fread(f, &beyond, 1) == 0;
    if (!ok) {
        // The error belongs to the open part, so it has to be read before zip_fclose frees it.
        if (const int error = ReadErrorOf(zip_file_get_error(f)); error != 0) {
            *readError = error;
        }
    }
    zip_fclose(f);
    if (!ok) {
        data.clear();
    }
    return ok;
}

// A damaged part, such as one with a wrong checksum, gives 0, which lets callers tell it from a
// file that could not be read. A null error also gives 0.
int ReadErrorOf(zip_error_t* error) {
    const int code = error ? zip_error_code_zip(error) : ZIP_ER_OK;
    return (code == ZIP_ER_READ || code == ZIP_ER_SEEK || code == ZIP_ER_OPEN) &&
                   zip_error_system_type(error) == ZIP_ET_SYS
               ? zip_error_code_system(error)
               : 0;
}

// The target of the first relationship of type ending in typeSuffix.
std::string RelationshipTarget(const pugi::xml_document& rels, const std::string& typeSuffix,
                               const std::string& id) {
    // When an id is given the type is not looked at. The target comes back as written in the
    // relationship, so it still has to go through ResolvePart; an empty string means that none
    // matched.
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

} // namespace ooxml

using namespace ooxml;

// Unpacks a part at its first use and keeps it in the entry, so later calls, and parts already
// replaced, return the held bytes. The pointer leads into the entry and holds only while the entry
// stays in place.
const QByteArray* OoxmlWorkbookEngine::Workbook::content(Entry& entry) const {
    if (entry.loaded) {
        return &entry.data;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    // The order matters: the index is tested before its cast to unsigned, and the stated size is
    // held against MaxPartSize before ReadPart allocates that much. On failure the entry stays
    // unloaded, so a later call tries again.
    if (!source || entry.sourceIndex < 0 ||
        zip_stat_index(source, static_cast<zip_uint64_t>(entry.sourceIndex), 0, &st) != 0 ||
        !(st.valid & ZIP_STAT_SIZE) || st.size > MaxPartSize ||
        !ReadPart(source, static_cast<zip_uint64_t>(entry.sourceIndex), st.size, entry.data, &readError)) {
        return nullptr;
    }
    entry.loaded = true;
    return &entry.data;
}

// False covers a part that does not exist, one that cannot be unpacked and one that is not
// well-formed XML; readError is set only when reading the file itself failed.
bool OoxmlWorkbookEngine::Workbook::parse(pugi::xml_document& doc, const std::string& name) {
    Entry* entry = find(name);
    const QByteArray* data = entry ? content(*entry) : nullptr;
    return data && ParseEntry(doc, *data);
}

} // namespace quillet
