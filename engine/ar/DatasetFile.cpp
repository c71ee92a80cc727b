#include "engine/ar/DatasetFile.h"

#include "engine/ar/FeatureExtractor.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace bv::dataset {
namespace {

static_assert(std::endian::native == std::endian::little, "the .dat codec assumes little-endian");

constexpr char DatMagic[8] = {'B', 'V', 'P', 'A', 'G', 'E', 'S', '\x1a'};
constexpr size_t HeaderBytes = 32;
constexpr uint32_t MaxPoints = 1u << 20;
constexpr int MaxImageSide = 65536;
constexpr int MaxReferenceSide = 4096;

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
        if (size_ - pos_ < sizeof(T))
            return false;
        std::memcpy(&value, data_ + pos_, sizeof(T));
        pos_ += sizeof(T);
        return true;
    }
    bool getBytes(void* out, size_t size) {
        if (size_ - pos_ < size)
            return false;
        if (size == 0)
            return true; // `out` may be the null data() of an empty list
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
    if (!in.get(nameBytes))
        return truncated();
    if (nameBytes == 0 || nameBytes > MaxNameBytes) {
        error = which + " has a name of " + std::to_string(nameBytes) + " bytes";
        return false;
    }
    target.name.resize(nameBytes);
    if (!in.getBytes(target.name.data(), nameBytes))
        return truncated();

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
        error =
            which + " (\"" + target.name + "\") claims " + std::to_string(pointCount) + " points";
        return false;
    }
    uint8_t viewCount = 0;
    if (!in.get(viewCount))
        return truncated();
    if (viewCount == 0) {
        error = which + " (\"" + target.name + "\") has no views";
        return false;
    }
    target.viewMaps.resize(viewCount);
    target.viewPasses.resize(viewCount);
    for (size_t view = 0; view < viewCount; ++view) {
        cv::Matx22f& m = target.viewMaps[view];
        for (int i = 0; i < 4; ++i) {
            float v = 0;
            if (!in.get(v))
                return truncated();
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
        uint8_t& pass = target.viewPasses[view];
        if (!in.get(pass))
            return truncated();
        if (pass > 1) {
            error =
                which + " (\"" + target.name + "\") has a view of search " + std::to_string(pass);
            return false;
        }
    }
    const size_t perPoint = 2 * sizeof(float) + 3 + FeatureExtractor::DescriptorBytes;
    if (in.remaining() < size_t(pointCount) * perPoint)
        return truncated();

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
        in.getBytes(target.descriptors.data,
                    size_t(pointCount) * FeatureExtractor::DescriptorBytes);

    uint16_t referenceWidth = 0, referenceHeight = 0;
    if (!in.get(referenceWidth) || !in.get(referenceHeight))
        return truncated();
    if (referenceWidth == 0 || referenceHeight == 0 || referenceWidth > MaxReferenceSide ||
        referenceHeight > MaxReferenceSide) {
        error = which + " (\"" + target.name + "\") has a reference picture of " +
                std::to_string(referenceWidth) + " x " + std::to_string(referenceHeight);
        return false;
    }
    target.reference.create(referenceHeight, referenceWidth, CV_8U);
    if (!in.getBytes(target.reference.data, size_t(referenceWidth) * referenceHeight))
        return truncated();
    return true;
}
} // namespace

uint32_t crc32(const uint8_t* data, size_t size) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}
std::vector<uint8_t> writeDat(const std::vector<PageTarget>& targets) {
    ByteWriter body;
    for (const auto& t : targets) {
        CV_Assert(!t.name.empty() && t.name.size() <= MaxNameBytes);
        CV_Assert(t.points.size() == t.octaves.size() && t.points.size() == t.angles.size() &&
                  t.points.size() == t.views.size() && int(t.points.size()) == t.descriptors.rows);
        CV_Assert(!t.viewMaps.empty() && t.viewMaps.size() < 256);
        CV_Assert(t.descriptors.empty() ||
                  (t.descriptors.type() == CV_8U &&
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
        CV_Assert(t.viewPasses.empty() || t.viewPasses.size() == t.viewMaps.size());
        for (size_t v = 0; v < t.viewMaps.size(); ++v) {
            for (int i = 0; i < 4; ++i)
                body.put(t.viewMaps[v](i / 2, i % 2));
            body.put(uint8_t(t.viewPasses.empty() ? 0 : t.viewPasses[v]));
        }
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
        for (int r = 0; r < t.reference.rows; ++r)
            body.putBytes(t.reference.ptr(r), t.reference.cols);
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
        error = (expected > bytes.size() ? "truncated: " : "wrong length: ") +
                std::string("expected ") + std::to_string(expected) + " bytes, the file has " +
                std::to_string(bytes.size());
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
