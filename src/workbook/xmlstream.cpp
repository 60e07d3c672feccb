/*
 * Turns XML bytes pulled from a fill callback into start, end and text events without holding the
 * document. The caller loops on next(), which finds one token in a sliding buffer, reads more
 * through readMore() when the token is cut off, and hands tags to startTag() or endTag(). Names,
 * text and attribute values are views into that buffer, so the caller takes what it needs before
 * calling next() again. Two stacks follow the nesting: open elements, and the namespace prefixes
 * in force. The first failure is kept, and every later call to next() answers Failed.
 */
#include "workbook/xmlstream.h"

#include <algorithm>
#include <cstring>

namespace quillet {

namespace {

// The buffer starts at this size. Because it may grow to maxToken plus this much, a token just
// under the limit still leaves room to read into.
constexpr std::size_t ReadChunk = std::size_t(256) << 10;

// A name against a literal: the length known, so the comparison is inlined.
template <std::size_t N> bool Is(std::string_view name, const char (&literal)[N]) {
    return name.size() == N - 1 && std::memcmp(name.data(), literal, N - 1) == 0;
}

// The four characters XML counts as white space; std::isspace would accept more, such as form
// feed.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::uint64_t Hash(std::string_view name) {
    std::uint64_t h = 1469598103934665603ull;
    for (const char c : name) {
        // The cast keeps bytes above 0x7F from being sign-extended before the xor. The product
        // wraps modulo 2^64, which is well defined for unsigned numbers.
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return h;
}

// Matches the whole URI exactly. Two URIs may give the same value, so callers never need to know
// which one the document used. Any other URI gives None.
XmlNamespace NamespaceOf(std::string_view uri) {
    if (uri == "http://schemas.openxmlformats.org/spreadsheetml/2006/main" ||
        uri == "http://purl.oclc.org/ooxml/spreadsheetml/main") {
        return XmlNamespace::Spreadsheet;
    }
    if (uri == "http://schemas.openxmlformats.org/officeDocument/2006/relationships" ||
        uri == "http://purl.oclc.org/ooxml/officeDocument/relationships") {
        return XmlNamespace::Relationships;
    }
    if (uri == "http://schemas.openxmlformats.org/package/2006/relationships") {
        return XmlNamespace::Package;
    }
    return XmlNamespace::None;
}

// Writes one code point as one to four bytes. For example 0xE9 takes the two-byte branch: 0xC0 | 3
// is 0xC3 and 0x80 | 0x29 is 0xA9. Callers keep surrogates and values above 0x10FFFF out; nothing
// is checked here.
void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Appends raw XML text with its references decoded and its line ends made
// LF; false on a malformed reference.
bool Decode(std::string_view raw, std::string& out, bool references) {
    // Most text has nothing to decode and is appended in one go. With references false (CDATA) an
    // '&' is an ordinary character, but carriage returns are still converted.
    if (raw.find_first_of(references ? "&\r" : "\r") == std::string_view::npos) {
        out.append(raw);
        return true;
    }
    // Decoding never lengthens the text: the shortest reference has four characters, as in "&lt;",
    // and a code point needs at most four bytes.
    out.reserve(out.size() + raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\r') {
            out += '\n';
            // CR LF becomes one LF, and a lone CR becomes an LF too. A CR written as "&#13;" is
            // not touched, because its decoded value goes straight to out.
            if (i + 1 < raw.size() && raw[i + 1] == '\n') {
                ++i;
            }
            continue;
        }
        if (c != '&' || !references) {
            out += c;
            continue;
        }
        const std::size_t semi = raw.find(';', i + 1);
        // Limits the search to names of at most 11 characters, so a stray '&' is refused instead
        // of pairing with a distant ';'. "&#x10FFFF;" has its ';' 9 places after the '&' and fits.
        if (semi == std::string_view::npos || semi - i > 12) {
            return false;
        }
        const std::string_view name = raw.substr(i + 1, semi - i - 1);
        if (name == "lt") {
            out += '<';
        } else if (name == "gt") {
            out += '>';
        } else if (name == "amp") {
            out += '&';
        } else if (name == "quot") {
            out += '"';
        } else if (name == "apos") {
            out += '\'';
        } else if (name.size() >= 2 && name[0] == '#') {
            const bool hex = name[1] == 'x';
            std::uint32_t code = 0;
            const std::string_view digits = name.substr(hex ? 2 : 1);
            if (digits.empty()) {
                return false;
            }
            for (const char d : digits) {
                int v = -1;
                if (d >= '0' && d <= '9') {
                    v = d - '0';
                } else if (hex && d >= 'a' && d <= 'f') {
                    v = d - 'a' + 10;
                } else if (hex && d >= 'A' && d <= 'F') {
                    v = d - 'A' + 10;
                }
                if (v < 0) {
                    return false;
                }
                code = code * (hex ? 16 : 10) + std::uint32_t(v);
                // Checked after each digit, so code is at most 0x10FFFF before the next
                // multiplication and cannot overflow 32 bits. "&#x48;" gives 4, then 4 * 16 + 8 =
                // 72, which is 'H'.
                if (code > 0x10FFFF) {
                    return false;
                }
            }
            // Zero and the surrogate range are not characters XML allows, even as references.
            if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) {
                return false;
            }
            AppendUtf8(out, code);
        } else {
            return false;
        }
        // Leaves i on the ';', so the loop's increment continues after the reference.
        i = semi;
    }
    return true;
}

} // namespace

// Reads nothing yet: the first call to next() makes the first call to fill.
XmlStream::XmlStream(Fill fillFunction, std::size_t limit) : fill(std::move(fillFunction)), maxToken(limit) {
    buffer.resize(ReadChunk);
}

// Keeps the first reason only, since later failures tend to follow from it. It returns false so
// that callers can fail and return in one statement.
bool XmlStream::fail(std::string why) {
    if (!failed) {
        failed = true;
        problem = std::move(why);
    }
    return false;
}

// Gets more bytes after end, first sliding the unread ones to the front. False means either the
// end of the input or a failure, so callers look at failed to tell them apart. Offsets from begin
// stay valid across a call; absolute positions and views into the buffer do not.
bool XmlStream::readMore() {
    if (atEnd) {
        return false;
    }
    // Drops the bytes already handed out. consumed grows by the same amount that begin shrinks, so
    // offset() does not change.
    if (begin > 0) {
        std::memmove(buffer.data(), buffer.data() + begin, end - begin);
        consumed += begin;
        end -= begin;
        begin = 0;
    }
    // After the slide, end is the length of the unfinished token, so this bounds a single tag or
    // text and not the document.
    if (end >= maxToken) {
        overLimit = true;
        return fail("a tag or text of more than " + std::to_string(maxToken >> 20) + " MB");
    }
    // Doubles the buffer when less than half a chunk is free: with 256 KB and more than 128 KB
    // kept, it grows to 512 KB. The cap still leaves over a chunk free, since end is below
    // maxToken here, so fill is never given a capacity of zero.
    if (buffer.size() - end < ReadChunk / 2) {
        buffer.resize(std::min(buffer.size() * 2, maxToken + ReadChunk));
    }
    const std::int64_t got = fill(buffer.data() + end, std::int64_t(buffer.size() - end));
    if (got < 0) {
        return fail("the part cannot be unpacked");
    }
    if (got == 0) {
        atEnd = true;
        return false;
    }
    // True for the first bytes of the document only; afterwards end or consumed is above zero.
    if (consumed == 0 && end == 0) {
        // A byte order mark: UTF-8's is passed over; UTF-16 is not read.
        const auto* b = reinterpret_cast<const unsigned char*>(buffer.data());
        if (got >= 2 && ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0xFF && b[1] == 0xFE))) {
            return fail("the part is in UTF-16, which is not read");
        }
        if (got >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
            begin = 3;
        }
    }
    end += std::size_t(got);
    return true;
}

// Finds the end of the markup that starts at begin: the position of the
// last byte of `terminator` searched from begin + from, reading more as
// needed. Quoted attribute values are passed over when quotes is set.
bool XmlStream::ensure(std::size_t from, std::size_t& at, const char* terminator) {
    const std::size_t length = terminator[1] == 0 ? 1 : std::strlen(terminator);
    // Only the search for a plain '>' respects quotes. In comments, CDATA and processing
    // instructions a quote has no meaning.
    const bool quotes = length == 1 && terminator[0] == '>';
    for (;;) {
        if (quotes) {
            const char* const data = buffer.data();
            for (std::size_t i = begin + from; i < end; ++i) {
                const char c = data[i];
                if (c == '"' || c == '\'') {
                    // A quoted value may hold '>': pass over it.
                    std::size_t close = i + 1;
                    while (close < end && data[close] != c) {
                        ++close;
                    }
                    // The value is cut off by the end of the buffer. Leaving the loop reads more
                    // and scans the tag again from its start.
                    if (close >= end) {
                        break;
                    }
                    i = close;
                } else if (c == '>') {
                    at = i;
                    return true;
                } else if (c == '<') {
                    return fail("a '<' inside a tag");
                }
            }
        } else if (end - begin >= from + length) {
            const std::string_view window(buffer.data() + begin + from, end - begin - from);
            const std::size_t found = window.find(std::string_view(terminator, length));
            if (found != std::string_view::npos) {
                // For "<!--x-->" with from 4, the window "x-->" has the terminator at 1, so at is
                // 0 + 4 + 1 + 2 = 7, the final '>'.
                at = begin + from + found + length - 1;
                return true;
            }
        }
        if (!readMore()) {
            return failed ? false : fail("the part ends inside a tag");
        }
    }
}

XmlNamespace XmlStream::resolve(std::string_view prefix, bool attribute) const {
    // By the namespace rules a default xmlns applies to elements but not to attributes without a
    // prefix.
    if (attribute && prefix.empty()) {
        return XmlNamespace::None;
    }
    // Searched from the newest binding back, so an inner declaration hides an outer one with the
    // same prefix.
    for (auto it = bindings.rbegin(); it != bindings.rend(); ++it) {
        if (it->prefix.size() == prefix.size() &&
            (prefix.empty() || std::memcmp(it->prefix.data(), prefix.data(), prefix.size()) == 0)) {
            return it->space;
        }
    }
    return XmlNamespace::None;
}

XmlStream::Event XmlStream::next() {
    if (failed) {
        return Event::Failed;
    }
    // The second half of a self-closing tag: no input is read, and local and elementNs still hold
    // the values from its Start. The frame is popped now, so depth() counted the element during
    // its Start.
    if (pendingEnd) {
        pendingEnd = false;
        bindings.resize(frames.back().bindings);
        frames.pop_back();
        return Event::End;
    }
    for (;;) {
        if (begin == end && !readMore()) {
            if (failed) {
                return Event::Failed;
            }
            if (!frames.empty()) {
                fail("the part ends inside an element");
                return Event::Failed;
            }
            if (!sawRoot) {
                fail("the part holds no element");
                return Event::Failed;
            }
            // Nothing changes here, so further calls answer Finished again.
            return Event::Finished;
        }
        if (buffer[begin] != '<') {
            std::size_t stop = end;
            for (;;) {
                // Text runs to the next '<'. If none is in the buffer, more is read and the search
                // starts over at the new begin.
                const void* lt = std::memchr(buffer.data() + begin, '<', end - begin);
                if (lt) {
                    stop = std::size_t(static_cast<const char*>(lt) - buffer.data());
                    break;
                }
                if (!readMore()) {
                    if (failed) {
                        return Event::Failed;
                    }
                    stop = end;
                    break;
                }
            }
            text = std::string_view(buffer.data() + begin, stop - begin);
            begin = stop;
            textIsData = false;
            if (frames.empty()) {
                // White space around the document element is dropped. The bytes are tested
                // undecoded, so even a reference to a space counts as text here.
                if (std::any_of(text.begin(), text.end(), [](char c) { return !IsSpace(c); })) {
                    fail("text outside the document element");
                    return Event::Failed;
                }
                continue;
            }
            return Event::Text;
        }
        // Markup: enough bytes to tell which kind.
        while (end - begin < 9 && readMore()) {
        }
        if (failed) {
            return Event::Failed;
        }
        const char kind = end - begin > 1 ? buffer[begin + 1] : 0;
        std::size_t at = 0;
        // Processing instructions are skipped, the XML declaration among them, so an encoding
        // named there has no effect.
        if (kind == '?') {
            if (!ensure(2, at, "?>")) {
                return Event::Failed;
            }
            begin = at + 1;
            continue;
        }
        if (kind == '!') {
            const std::string_view head(buffer.data() + begin, std::min<std::size_t>(9, end - begin));
            if (head.substr(0, 4) == "<!--") {
                if (!ensure(4, at, "-->")) {
                    return Event::Failed;
                }
                // A comment inside text splits it: "a<!--x-->b" gives two Text events, which is
                // why appendText() adds to its argument.
                begin = at + 1;
                continue;
            }
            if (head == "<![CDATA[") {
                if (!ensure(9, at, "]]>")) {
                    return Event::Failed;
                }
                // at is the '>' of "]]>". For "<![CDATA[ab]]>" at begin 0 it is 13, so the length
                // is 13 - 2 - 9 = 2.
                text = std::string_view(buffer.data() + begin + 9, at - 2 - (begin + 9));
                begin = at + 1;
                textIsData = true;
                if (frames.empty()) {
                    fail("text outside the document element");
                    return Event::Failed;
                }
                return Event::Text;
            }
            fail("a document type declaration, which a workbook does not have");
            return Event::Failed;
        }
        // Reading more moves the bytes: what the tag is is decided first.
        const bool closing = kind == '/';
        if (!ensure(1, at, ">")) {
            return Event::Failed;
        }
        const std::size_t start = begin;
        begin = at + 1;
        if (closing) {
            return endTag(start);
        }
        return startTag(start, at > start + 1 && buffer[at - 1] == '/');
    }
}

// Works entirely inside the buffered tag and never reads, so its views stay good until the
// caller's next call to next(). On entry begin is already past the '>'. For "<a/>" at 0, begin is
// 4 and stop is 4 - 1 - 1 = 2, leaving "a" as the name.
XmlStream::Event XmlStream::startTag(std::size_t start, bool selfClosing) {
    if (frames.empty() && sawRoot) {
        fail("a second document element");
        return Event::Failed;
    }
    const std::size_t stop = begin - 1 - (selfClosing ? 1 : 0); // the '>' or the '/'
    std::size_t p = start + 1;
    const auto nameEnd = [&](std::size_t from) {
        while (from < stop && !IsSpace(buffer[from]) && buffer[from] != '=' && buffer[from] != '/') {
            ++from;
        }
        return from;
    };
    const std::size_t qnameEnd = nameEnd(p);
    const std::string_view qname(buffer.data() + p, qnameEnd - p);
    if (qname.empty()) {
        fail("a tag without a name");
        return Event::Failed;
    }
    p = qnameEnd;
    attributes.clear();
    // Records the number of bindings before this tag adds its own, so that its end can drop
    // exactly those. The name is kept as a hash because its bytes will be overwritten by later
    // reads.
    frames.push_back({bindings.size(), Hash(qname)});
    for (;;) {
        while (p < stop && IsSpace(buffer[p])) {
            ++p;
        }
        if (p >= stop) {
            break;
        }
        const std::size_t attrEnd = nameEnd(p);
        const std::string_view attrName(buffer.data() + p, attrEnd - p);
        p = attrEnd;
        while (p < stop && IsSpace(buffer[p])) {
            ++p;
        }
        // A '/' in the middle of a tag ends up here too: nameEnd stops at it and the name comes
        // out empty.
        if (attrName.empty() || p >= stop || buffer[p] != '=') {
            fail("a malformed attribute");
            return Event::Failed;
        }
        ++p;
        while (p < stop && IsSpace(buffer[p])) {
            ++p;
        }
        if (p >= stop || (buffer[p] != '"' && buffer[p] != '\'')) {
            fail("an attribute without a quoted value");
            return Event::Failed;
        }
        const char quote = buffer[p++];
        const std::size_t valueStart = p;
        while (p < stop && buffer[p] != quote) {
            ++p;
        }
        if (p >= stop) {
            fail("an attribute without a quoted value");
            return Event::Failed;
        }
        const std::string_view raw(buffer.data() + valueStart, p - valueStart);
        ++p;
        const std::size_t colon = attrName.find(':');
        Attribute a{colon == std::string_view::npos ? std::string_view() : attrName.substr(0, colon),
                    colon == std::string_view::npos ? attrName : attrName.substr(colon + 1), raw};
        // Declarations go onto the bindings and are not listed as attributes. An unlisted URI is
        // bound as well, to None, so that it still hides an outer binding of the same prefix.
        if (a.prefix.empty() && Is(a.local, "xmlns")) {
            std::string uri;
            Decode(raw, uri, true);
            bindings.push_back({std::string(), NamespaceOf(uri)});
        } else if (Is(a.prefix, "xmlns")) {
            std::string uri;
            Decode(raw, uri, true);
            bindings.push_back({std::string(a.local), NamespaceOf(uri)});
        } else {
            attributes.push_back(a);
        }
    }
    // The element's prefix is resolved only after all attributes, since the declaration it depends
    // on may stand in the same tag.
    const std::size_t colon = qname.find(':');
    local = colon == std::string_view::npos ? qname : qname.substr(colon + 1);
    elementNs = resolve(colon == std::string_view::npos ? std::string_view() : qname.substr(0, colon), false);
    sawRoot = true;
    pendingEnd = selfClosing;
    return Event::Start;
}

// Trims white space before the '>': for "</row >" at 0, stop goes from 6 to 5 and the name is
// "row". The qualified name, prefix included, must match the innermost open element by hash.
XmlStream::Event XmlStream::endTag(std::size_t start) {
    std::size_t stop = begin - 1;
    while (stop > start + 2 && IsSpace(buffer[stop - 1])) {
        --stop;
    }
    const std::string_view qname(buffer.data() + start + 2, stop - (start + 2));
    if (frames.empty() || frames.back().nameHash != Hash(qname)) {
        fail("an end tag that closes no open element");
        return Event::Failed;
    }
    const std::size_t colon = qname.find(':');
    local = colon == std::string_view::npos ? qname : qname.substr(colon + 1);
    // Resolved before the bindings are dropped, because the element's own declarations also cover
    // its end tag.
    elementNs = resolve(colon == std::string_view::npos ? std::string_view() : qname.substr(0, colon), false);
    bindings.resize(frames.back().bindings);
    frames.pop_back();
    return Event::End;
}

// The first match wins, and value is left alone when there is none. A malformed reference also
// gives false, without failing the stream, and leaves in value what was decoded before it.
// Prefixes are resolved at this point, so it must be called while the element's bindings are in
// force.
bool XmlStream::attribute(std::string_view name, std::string& value, XmlNamespace space) const {
    for (const Attribute& a : attributes) {
        if (a.local == name && resolve(a.prefix, true) == space) {
            value.clear();
            return Decode(a.raw, value, true);
        }
    }
    return false;
}

// Returns a view into the buffer, so it is to be used or copied before the next call to next().
std::string_view XmlStream::rawAttribute(std::string_view name) const {
    for (const Attribute& a : attributes) {
        if (a.prefix.empty() && a.local.size() == name.size() && a.local[0] == name[0] &&
            std::memcmp(a.local.data(), name.data(), name.size()) == 0) {
            return a.raw;
        }
    }
    return {};
}

// The current text stays in place, so calling this twice for one event appends it twice. On
// failure out may already hold the part before the bad reference.
bool XmlStream::appendText(std::string& out) {
    if (!Decode(text, out, !textIsData)) {
        return fail("a malformed character reference");
    }
    return true;
}

std::string UnescapeSpreadsheetText(std::string text) {
    if (text.find("_x") == std::string::npos) {
        return text;
    }
    const auto hex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The 'x' must be lower case and all four digits and the closing '_' present; anything
        // else is copied as it stands.
        if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && hex(text[i + 2]) &&
            hex(text[i + 3]) && hex(text[i + 4]) && hex(text[i + 5]) && text[i + 6] == '_') {
            // The four digits were checked above, so stoul cannot throw.
            const auto code = std::uint32_t(std::stoul(text.substr(i + 2, 4), nullptr, 16));
            // A surrogate half has no UTF-8 form of its own, so each one becomes the replacement
            // character.
            if (code >= 0xD800 && code <= 0xDFFF) {
                AppendUtf8(out, 0xFFFD);
            } else {
                AppendUtf8(out, code);
            }
            // Skips the closing '_' as well, so it cannot open another escape. "_x005F_x000D_"
            // gives '_' and then the plain characters "x000D_", which restores a literal
            // "_x000D_".
            i += 6;
            continue;
        }
        out += text[i];
    }
    return out;
}

} // namespace quillet
