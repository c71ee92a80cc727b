#include "engine/ar/DatasetFile.h"

#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <string_view>

namespace bv::dataset {
namespace {

struct XmlTag {
    std::string name;
    std::map<std::string, std::string> attributes;
    bool closing = false;     // </name>
    bool selfClosing = false; // <name ... />
};

class XmlReader {
public:
    explicit XmlReader(std::string_view text) : text_(text) {}

    // Next tag, skipping the prolog, comments, declarations and text. False at the end or on a
    // fault (then error() says which).
    bool next(XmlTag& tag) {
        while (pos_ < text_.size()) {
            size_t lt = text_.find('<', pos_);
            if (lt == std::string_view::npos) {
                if (!blank(text_.substr(pos_)))
                    return fail("text outside of any element");
                pos_ = text_.size();
                return false;
            }
            pos_ = lt;
            if (starts("<?")) {
                if (!skipPast("?>"))
                    return fail("unterminated processing instruction");
            } else if (starts("<!--")) {
                if (!skipPast("-->"))
                    return fail("unterminated comment");
            } else if (starts("<!")) {
                if (!skipPast(">"))
                    return fail("unterminated declaration");
            } else {
                return readTag(tag);
            }
        }
        return false;
    }

    const std::string& error() const { return error_; }
    bool failed() const { return !error_.empty(); }

private:
    bool starts(std::string_view s) const { return text_.substr(pos_, s.size()) == s; }
    bool skipPast(std::string_view s) {
        size_t at = text_.find(s, pos_);
        if (at == std::string_view::npos)
            return false;
        pos_ = at + s.size();
        return true;
    }
    static bool blank(std::string_view s) {
        for (char c : s)
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
                return false;
        return true;
    }
    static bool nameChar(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == '.' || c == ':';
    }
    void skipSpace() {
        while (pos_ < text_.size() && blank(text_.substr(pos_, 1)))
            ++pos_;
    }
    std::string readName() {
        size_t start = pos_;
        while (pos_ < text_.size() && nameChar(text_[pos_]))
            ++pos_;
        return std::string(text_.substr(start, pos_ - start));
    }
    bool fail(const std::string& what) {
        int line = 1;
        for (size_t i = 0; i < pos_ && i < text_.size(); ++i)
            line += text_[i] == '\n';
        error_ = "line " + std::to_string(line) + ": " + what;
        return false;
    }

    bool readTag(XmlTag& tag) {
        tag = XmlTag{};
        ++pos_; // '<'
        if (pos_ < text_.size() && text_[pos_] == '/') {
            tag.closing = true;
            ++pos_;
        }
        tag.name = readName();
        if (tag.name.empty())
            return fail("malformed tag");
        for (;;) {
            skipSpace();
            if (pos_ >= text_.size())
                return fail("unterminated tag <" + tag.name + ">");
            char c = text_[pos_];
            if (c == '>') {
                ++pos_;
                return true;
            }
            if (c == '/' && !tag.closing && starts("/>")) {
                pos_ += 2;
                tag.selfClosing = true;
                return true;
            }
            if (tag.closing)
                return fail("malformed closing tag </" + tag.name + ">");
            std::string key = readName();
            if (key.empty())
                return fail("malformed attribute in <" + tag.name + ">");
            skipSpace();
            if (pos_ >= text_.size() || text_[pos_] != '=')
                return fail("attribute " + key + " has no value");
            ++pos_;
            skipSpace();
            if (pos_ >= text_.size() || (text_[pos_] != '"' && text_[pos_] != '\''))
                return fail("attribute " + key + " is not quoted");
            char quote = text_[pos_++];
            size_t end = text_.find(quote, pos_);
            if (end == std::string_view::npos)
                return fail("unterminated attribute " + key);
            std::string value;
            if (!decode(text_.substr(pos_, end - pos_), value))
                return fail("bad character reference in attribute " + key);
            pos_ = end + 1;
            if (!tag.attributes.emplace(key, value).second)
                return fail("attribute " + key + " appears twice");
        }
    }

    static void appendUtf8(std::string& out, uint32_t cp) {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }

    static bool decode(std::string_view raw, std::string& out) {
        for (size_t i = 0; i < raw.size();) {
            if (raw[i] == '<')
                return false;
            if (raw[i] != '&') {
                out += raw[i++];
                continue;
            }
            size_t semi = raw.find(';', i);
            if (semi == std::string_view::npos)
                return false;
            std::string_view ref = raw.substr(i + 1, semi - i - 1);
            if (ref == "amp")
                out += '&';
            else if (ref == "lt")
                out += '<';
            else if (ref == "gt")
                out += '>';
            else if (ref == "quot")
                out += '"';
            else if (ref == "apos")
                out += '\'';
            else if (ref.size() > 1 && ref[0] == '#') {
                bool hex = ref[1] == 'x' || ref[1] == 'X';
                std::string_view digits = ref.substr(hex ? 2 : 1);
                uint32_t cp = 0;
                auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), cp,
                                               hex ? 16 : 10);
                if (ec != std::errc() || p != digits.data() + digits.size() || cp == 0 ||
                    cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                    return false;
                appendUtf8(out, cp);
            } else {
                return false;
            }
            i = semi + 1;
        }
        return true;
    }

    std::string_view text_;
    size_t pos_ = 0;
    std::string error_;
};

bool parseFloat(const std::string& text, float& value) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && p == end && std::isfinite(value);
}

bool parseInt(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && p == end;
}

std::string escapeXml(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string formatFloat(float value) {
    std::array<char, 32> buffer{};
    auto [p, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), p);
}

} // namespace

bool parseXml(const std::string& text, std::vector<XmlTarget>& targets, std::string& error) {
    targets.clear();
    XmlReader reader(text);
    XmlTag tag;
    if (!reader.next(tag)) {
        error = reader.failed() ? reader.error() : "empty file";
        return false;
    }
    if (tag.closing || tag.name != "PageDataset") {
        error = "not a page dataset (root element <" + tag.name + ">)";
        return false;
    }
    int version = 0;
    auto v = tag.attributes.find("version");
    if (v == tag.attributes.end() || !parseInt(v->second, version)) {
        error = "the root element has no format version";
        return false;
    }
    if (version != PageDataset::XmlVersion) {
        error = "format version " + std::to_string(version) + " is not supported (expected " +
                std::to_string(PageDataset::XmlVersion) + ")";
        return false;
    }
    bool closed = tag.selfClosing;
    std::set<std::string> names;
    int depth = 0; // inside elements we skip
    while (!closed && reader.next(tag)) {
        if (tag.closing) {
            if (depth > 0) {
                --depth;
                continue;
            }
            if (tag.name != "PageDataset") {
                error = "unexpected </" + tag.name + ">";
                return false;
            }
            closed = true;
            break;
        }
        if (depth > 0 || tag.name != "ImageTarget") {
            if (!tag.selfClosing)
                ++depth; // unknown elements are left alone
            continue;
        }
        if (!tag.selfClosing)
            ++depth;
        XmlTarget target;
        auto name = tag.attributes.find("name");
        auto width = tag.attributes.find("width");
        auto height = tag.attributes.find("height");
        const std::string which = "target " + std::to_string(targets.size());
        if (name == tag.attributes.end() || name->second.empty()) {
            error = which + " has no name";
            return false;
        }
        target.name = name->second;
        if (target.name.size() > MaxNameBytes) {
            error = which + " has a name longer than " + std::to_string(MaxNameBytes) + " bytes";
            return false;
        }
        if (width == tag.attributes.end() || height == tag.attributes.end() ||
            !parseFloat(width->second, target.width) ||
            !parseFloat(height->second, target.height) || target.width <= 0 || target.height <= 0) {
            error = "target \"" + target.name + "\" has no valid width and height";
            return false;
        }
        if (!names.insert(target.name).second) {
            error = "target \"" + target.name + "\" appears twice";
            return false;
        }
        if (targets.size() >= MaxTargets) {
            error = "more than " + std::to_string(MaxTargets) + " targets";
            return false;
        }
        targets.push_back(target);
    }
    if (reader.failed()) {
        error = reader.error();
        return false;
    }
    if (!closed) {
        error = "truncated: <PageDataset> is never closed";
        return false;
    }
    if (reader.next(tag) || reader.failed()) {
        error = reader.failed() ? reader.error() : "content after </PageDataset>";
        return false;
    }
    return true;
}
std::string writeXml(const std::vector<PageTarget>& targets) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<!-- Brimvale page targets; their features are in the .dat file beside this one -->\n";
    out += "<PageDataset version=\"" + std::to_string(PageDataset::XmlVersion) + "\">\n";
    for (const auto& t : targets)
        out += "  <ImageTarget name=\"" + escapeXml(t.name) + "\" width=\"" + formatFloat(t.width) +
               "\" height=\"" + formatFloat(t.height) + "\"/>\n";
    out += "</PageDataset>\n";
    return out;
}
} // namespace bv::dataset
