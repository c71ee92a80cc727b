#include "engine/ar/DatasetFile.h"

#include "engine/ar/FeatureExtractor.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string_view>

namespace bv::dataset {
namespace {

static_assert(std::endian::native == std::endian::little, "the .dat codec assumes little-endian");

constexpr char DatMagic[8] = {'B', 'V', 'P', 'A', 'G', 'E', 'S', '\x1a'};
constexpr size_t HeaderBytes = 32;
constexpr size_t MaxTargets = 4096;
constexpr size_t MaxNameBytes = 256;
constexpr uint32_t MaxPoints = 1u << 20;
constexpr int MaxImageSide = 65536;
constexpr int MaxReferenceSide = 4096;

// ---- XML ----------------------------------------------------------------------------------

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
                if (!blank(text_.substr(pos_))) return fail("text outside of any element");
                pos_ = text_.size();
                return false;
            }
            pos_ = lt;
            if (starts("<?")) {
                if (!skipPast("?>")) return fail("unterminated processing instruction");
            } else if (starts("<!--")) {
                if (!skipPast("-->")) return fail("unterminated comment");
            } else if (starts("<!")) {
                if (!skipPast(">")) return fail("unterminated declaration");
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
        if (at == std::string_view::npos) return false;
        pos_ = at + s.size();
        return true;
    }
    static bool blank(std::string_view s) {
        for (char c : s)
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
        return true;
    }
    static bool nameChar(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == '.' || c == ':';
    }
    void skipSpace() {
        while (pos_ < text_.size() && blank(text_.substr(pos_, 1))) ++pos_;
    }
    std::string readName() {
        size_t start = pos_;
        while (pos_ < text_.size() && nameChar(text_[pos_])) ++pos_;
        return std::string(text_.substr(start, pos_ - start));
    }
    bool fail(const std::string& what) {
        int line = 1;
        for (size_t i = 0; i < pos_ && i < text_.size(); ++i) line += text_[i] == '\n';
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
        if (tag.name.empty()) return fail("malformed tag");
        for (;;) {
            skipSpace();
            if (pos_ >= text_.size()) return fail("unterminated tag <" + tag.name + ">");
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
            if (tag.closing) return fail("malformed closing tag </" + tag.name + ">");
            std::string key = readName();
            if (key.empty()) return fail("malformed attribute in <" + tag.name + ">");
            skipSpace();
            if (pos_ >= text_.size() || text_[pos_] != '=')
                return fail("attribute " + key + " has no value");
            ++pos_;
            skipSpace();
            if (pos_ >= text_.size() || (text_[pos_] != '"' && text_[pos_] != '\''))
                return fail("attribute " + key + " is not quoted");
            char quote = text_[pos_++];
            size_t end = text_.find(quote, pos_);
            if (end == std::string_view::npos) return fail("unterminated attribute " + key);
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
            if (raw[i] == '<') return false;
            if (raw[i] != '&') {
                out += raw[i++];
                continue;
            }
            size_t semi = raw.find(';', i);
            if (semi == std::string_view::npos) return false;
            std::string_view ref = raw.substr(i + 1, semi - i - 1);
            if (ref == "amp") out += '&';
            else if (ref == "lt") out += '<';
            else if (ref == "gt") out += '>';
            else if (ref == "quot") out += '"';
            else if (ref == "apos") out += '\'';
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
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string formatFloat(float value) {
    std::array<char, 32> buffer{};
    auto [p, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), p);
}

// ---- binary -------------------------------------------------------------------------------

class ByteWriter {
public:
    template <typename T> void put(T value) {
        static_assert(std::is_trivially_copyable_v<T>);
        const auto* p = reinterpret_cast<const uint8_t*>(&value);
        bytes_.insert(bytes_.end(), p, p + sizeof(T));
    }
    void putBytes(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + size);
    }
    std::vector<uint8_t>& bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    template <typename T> bool get(T& value) {
        if (size_ - pos_ < sizeof(T)) return false;
        std::memcpy(&value, data_ + pos_, sizeof(T));
        pos_ += sizeof(T);
        return true;
    }
    bool getBytes(void* out, size_t size) {
        if (size_ - pos_ < size) return false;
        std::memcpy(out, data_ + pos_, size);
        pos_ += size;
        return true;
    }
    size_t remaining() const { return size_ - pos_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

bool readTarget(ByteReader& in, PageTarget& target, size_t index, std::string& error) {
    const std::string which = "target " + std::to_string(index);
    auto truncated = [&] {
        error = "truncated inside " + which;
        return false;
    };
    uint16_t nameBytes = 0;
    if (!in.get(nameBytes)) return truncated();
    if (nameBytes == 0 || nameBytes > MaxNameBytes) {
        error = which + " has a name of " + std::to_string(nameBytes) + " bytes";
        return false;
    }
    target.name.resize(nameBytes);
    if (!in.getBytes(target.name.data(), nameBytes)) return truncated();

    uint32_t imageWidth = 0, imageHeight = 0, pointCount = 0;
    if (!in.get(target.width) || !in.get(target.height) || !in.get(imageWidth) ||
        !in.get(imageHeight) || !in.get(pointCount))
        return truncated();
    if (!std::isfinite(target.width) || !std::isfinite(target.height) || target.width <= 0 ||
        target.height <= 0) {
        error = which + " (\"" + target.name + "\") has no valid size";
        return false;
    }
    if (imageWidth == 0 || imageHeight == 0 || imageWidth > MaxImageSide ||
        imageHeight > MaxImageSide) {
        error = which + " (\"" + target.name + "\") has an image size of " +
                std::to_string(imageWidth) + " x " + std::to_string(imageHeight);
        return false;
    }
    target.imageSize = cv::Size(int(imageWidth), int(imageHeight));
    if (pointCount > MaxPoints) {
        error = which + " (\"" + target.name + "\") claims " + std::to_string(pointCount) +
                " points";
        return false;
    }
    uint8_t viewCount = 0;
    if (!in.get(viewCount)) return truncated();
    if (viewCount == 0) {
        error = which + " (\"" + target.name + "\") has no views";
        return false;
    }
    target.viewMaps.resize(viewCount);
    for (auto& m : target.viewMaps) {
        for (int i = 0; i < 4; ++i) {
            float v = 0;
            if (!in.get(v)) return truncated();
            if (!std::isfinite(v)) {
                error = which + " (\"" + target.name + "\") has a damaged view";
                return false;
            }
            m(i / 2, i % 2) = v;
        }
        if (std::fabs(m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0)) < 1e-12f) {
            error = which + " (\"" + target.name + "\") has a degenerate view";
            return false;
        }
    }
    const size_t perPoint = 2 * sizeof(float) + 3 + FeatureExtractor::DescriptorBytes;
    if (in.remaining() < size_t(pointCount) * perPoint) return truncated();

    target.points.resize(pointCount);
    for (auto& p : target.points) {
        in.get(p.x);
        in.get(p.y);
        // a keypoint may sit a little outside after the tilted views are mapped back
        const float margin = 0.25f * float(std::max(imageWidth, imageHeight));
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || p.x < -margin || p.y < -margin ||
            p.x > float(imageWidth) + margin || p.y > float(imageHeight) + margin) {
            error = which + " (\"" + target.name + "\") has a point off the page";
            return false;
        }
    }
    target.octaves.resize(pointCount);
    in.getBytes(target.octaves.data(), pointCount);
    target.angles.resize(pointCount);
    in.getBytes(target.angles.data(), pointCount);
    target.views.resize(pointCount);
    in.getBytes(target.views.data(), pointCount);
    for (uint8_t v : target.views)
        if (v >= viewCount) {
            error = which + " (\"" + target.name + "\") has a point of view " + std::to_string(v) +
                    " of " + std::to_string(viewCount);
            return false;
        }
    target.descriptors.create(int(pointCount), FeatureExtractor::DescriptorBytes, CV_8U);
    if (pointCount > 0)
        in.getBytes(target.descriptors.data, size_t(pointCount) * FeatureExtractor::DescriptorBytes);

    uint16_t referenceWidth = 0, referenceHeight = 0;
    if (!in.get(referenceWidth) || !in.get(referenceHeight)) return truncated();
    if (referenceWidth == 0 || referenceHeight == 0 || referenceWidth > MaxReferenceSide ||
        referenceHeight > MaxReferenceSide) {
        error = which + " (\"" + target.name + "\") has a reference picture of " +
                std::to_string(referenceWidth) + " x " + std::to_string(referenceHeight);
        return false;
    }
    target.reference.create(referenceHeight, referenceWidth, CV_8U);
    if (!in.getBytes(target.reference.data, size_t(referenceWidth) * referenceHeight)) return truncated();
    return true;
}

} // namespace

uint32_t crc32(const uint8_t* data, size_t size) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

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
            if (!tag.selfClosing) ++depth; // unknown elements are left alone
            continue;
        }
        if (!tag.selfClosing) ++depth;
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
            !parseFloat(height->second, target.height) || target.width <= 0 ||
            target.height <= 0) {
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
        out += "  <ImageTarget name=\"" + escapeXml(t.name) + "\" width=\"" +
               formatFloat(t.width) + "\" height=\"" + formatFloat(t.height) + "\"/>\n";
    out += "</PageDataset>\n";
    return out;
}

std::vector<uint8_t> writeDat(const std::vector<PageTarget>& targets) {
    ByteWriter body;
    for (const auto& t : targets) {
        CV_Assert(!t.name.empty() && t.name.size() <= MaxNameBytes);
        CV_Assert(t.points.size() == t.octaves.size() && t.points.size() == t.angles.size() &&
                  t.points.size() == t.views.size() && int(t.points.size()) == t.descriptors.rows);
        CV_Assert(!t.viewMaps.empty() && t.viewMaps.size() < 256);
        CV_Assert(t.descriptors.empty() || (t.descriptors.type() == CV_8U &&
                                            t.descriptors.cols == FeatureExtractor::DescriptorBytes));
        CV_Assert(t.reference.type() == CV_8U && !t.reference.empty());
        body.put(uint16_t(t.name.size()));
        body.putBytes(t.name.data(), t.name.size());
        body.put(t.width);
        body.put(t.height);
        body.put(uint32_t(t.imageSize.width));
        body.put(uint32_t(t.imageSize.height));
        body.put(uint32_t(t.points.size()));
        body.put(uint8_t(t.viewMaps.size()));
        for (const auto& m : t.viewMaps)
            for (int i = 0; i < 4; ++i) body.put(m(i / 2, i % 2));
        for (const auto& p : t.points) {
            body.put(p.x);
            body.put(p.y);
        }
        body.putBytes(t.octaves.data(), t.octaves.size());
        body.putBytes(t.angles.data(), t.angles.size());
        body.putBytes(t.views.data(), t.views.size());
        for (int r = 0; r < t.descriptors.rows; ++r)
            body.putBytes(t.descriptors.ptr(r), FeatureExtractor::DescriptorBytes);
        body.put(uint16_t(t.reference.cols));
        body.put(uint16_t(t.reference.rows));
        for (int r = 0; r < t.reference.rows; ++r) body.putBytes(t.reference.ptr(r), t.reference.cols);
    }
    ByteWriter file;
    file.putBytes(DatMagic, sizeof(DatMagic));
    file.put(uint32_t(PageDataset::DatVersion));
    file.put(uint32_t(targets.size()));
    file.put(uint32_t(FeatureExtractor::DescriptorBytes));
    file.put(uint32_t(0));
    file.put(uint64_t(body.bytes().size()));
    file.putBytes(body.bytes().data(), body.bytes().size());
    file.put(crc32(file.bytes().data(), file.bytes().size()));
    return std::move(file.bytes());
}

bool parseDat(const std::vector<uint8_t>& bytes, std::vector<PageTarget>& targets,
              std::string& error) {
    targets.clear();
    if (bytes.empty()) {
        error = "not a page feature file (the file is empty)";
        return false;
    }
    if (std::memcmp(bytes.data(), DatMagic, std::min(bytes.size(), sizeof(DatMagic))) != 0) {
        error = "not a page feature file (wrong magic)";
        return false;
    }
    if (bytes.size() < sizeof(DatMagic)) {
        error = "truncated header";
        return false;
    }
    ByteReader in(bytes.data() + sizeof(DatMagic), bytes.size() - sizeof(DatMagic));
    uint32_t version = 0, count = 0, descriptorBytes = 0, reserved = 0;
    uint64_t bodySize = 0;
    if (!in.get(version)) {
        error = "truncated header";
        return false;
    }
    if (version != PageDataset::DatVersion) {
        error = "format version " + std::to_string(version) + " is not supported (expected " +
                std::to_string(PageDataset::DatVersion) + ")";
        return false;
    }
    if (!in.get(count) || !in.get(descriptorBytes) || !in.get(reserved) || !in.get(bodySize)) {
        error = "truncated header";
        return false;
    }
    const uint64_t expected = HeaderBytes + bodySize + sizeof(uint32_t);
    if (bodySize > bytes.size() || expected != bytes.size()) {
        error = (expected > bytes.size() ? "truncated: " : "wrong length: ") + std::string("expected ") +
                std::to_string(expected) + " bytes, the file has " + std::to_string(bytes.size());
        return false;
    }
    uint32_t stored = 0;
    std::memcpy(&stored, bytes.data() + bytes.size() - sizeof(uint32_t), sizeof(uint32_t));
    if (stored != crc32(bytes.data(), bytes.size() - sizeof(uint32_t))) {
        error = "checksum mismatch (the file is damaged)";
        return false;
    }
    if (descriptorBytes != FeatureExtractor::DescriptorBytes) {
        error = "descriptors of " + std::to_string(descriptorBytes) + " bytes (expected " +
                std::to_string(FeatureExtractor::DescriptorBytes) + ")";
        return false;
    }
    if (count > MaxTargets) {
        error = "claims " + std::to_string(count) + " targets";
        return false;
    }
    ByteReader body(bytes.data() + HeaderBytes, size_t(bodySize));
    targets.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        if (!readTarget(body, targets[i], i, error)) {
            targets.clear();
            return false;
        }
    if (body.remaining() != 0) {
        error = std::to_string(body.remaining()) + " unexpected bytes after the last target";
        targets.clear();
        return false;
    }
    return true;
}

} // namespace bv::dataset
