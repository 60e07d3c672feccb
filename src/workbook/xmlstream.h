// A pull reader of XML as a stream of start tags, end tags and text, for the
// parts of a workbook package: it holds one token at a time (never the
// document), resolves namespace prefixes, and decodes character references
// and the predefined entities. Documents with a document type declaration are
// refused (a workbook has none, and its entities could expand without bound).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet {

// The namespaces the workbook reader asks for.
enum class XmlNamespace : std::uint8_t {
    None,          // no namespace, or one of no interest
    Spreadsheet,   // spreadsheetml main (transitional or strict)
    Relationships, // officeDocument relationships (r:id)
    Package,       // package relationships (_rels/*.rels)
};

class XmlStream {
public:
    // Fills up to capacity bytes; answers how many (0 at the end, -1 on failure).
    using Fill = std::function<std::int64_t(char* data, std::int64_t capacity)>;

    enum class Event { Start, End, Text, Finished, Failed };

    // maxToken bounds one tag or text (and so what the reader holds).
    explicit XmlStream(Fill fill, std::size_t maxToken = std::size_t(64) << 20);

    Event next();

    // Of the last Start or End: the element's local name and namespace.
    std::string_view localName() const { return local; }
    XmlNamespace ns() const { return elementNs; }
    bool is(XmlNamespace space, std::string_view name) const { return elementNs == space && local == name; }
    // Elements open around the current one (its own start counted).
    std::size_t depth() const { return frames.size(); }

    // Of the last Start: an attribute's value, entities decoded; false when
    // it is not there. Without a namespace: the attribute without a prefix.
    bool attribute(std::string_view name, std::string& value, XmlNamespace space = XmlNamespace::None) const;
    // Of the last Start: the raw bytes of an attribute without a prefix
    // (no entity decoded), for values that cannot hold any (numbers,
    // references); empty when it is not there.
    std::string_view rawAttribute(std::string_view name) const;

    // Of the last Text: appends the text, decoded, to out. False (and the
    // stream failed) on a malformed reference.
    bool appendText(std::string& out);

    // Why the stream failed; and whether a token was larger than maxToken.
    const std::string& error() const { return problem; }
    bool tooLarge() const { return overLimit; }
    // Bytes of the document consumed so far.
    std::uint64_t offset() const { return consumed + begin; }

private:
    struct Attribute {
        std::string_view prefix;
        std::string_view local;
        std::string_view raw;
    };
    struct Binding {
        std::string prefix;
        XmlNamespace space;
    };
    struct Frame {
        std::size_t bindings;
        std::uint64_t nameHash;
    };

    bool ensure(std::size_t from, std::size_t& at, const char* what);
    bool fail(std::string why);
    bool readMore();
    Event startTag(std::size_t end, bool selfClosing);
    Event endTag(std::size_t end);
    XmlNamespace resolve(std::string_view prefix, bool attribute) const;

    Fill fill;
    std::size_t maxToken;
    std::vector<char> buffer;
    std::size_t begin = 0; // the next unread byte
    std::size_t end = 0;   // the end of the bytes read
    std::uint64_t consumed = 0;
    bool atEnd = false;
    bool failed = false;
    bool overLimit = false;
    bool pendingEnd = false;
    bool sawRoot = false;
    std::string problem;

    std::string_view local;
    XmlNamespace elementNs = XmlNamespace::None;
    std::vector<Attribute> attributes;
    std::string_view text;
    bool textIsData = false; // CDATA: no references to decode
    std::vector<Binding> bindings;
    std::vector<Frame> frames;
};

// Decodes the _xHHHH_ escapes a spreadsheet writes for characters XML
// cannot hold, in UTF-8 text.
std::string UnescapeSpreadsheetText(std::string text);

} // namespace quillet
