/*
 * Encodes page targets as one little-endian block and decodes it again: a 32-byte header, the
 * targets' records back to back, and a checksum of all that precedes it. writeDat and TargetReader
 * walk the same fields in the same order, and nothing in the bytes marks them, so a change to one
 * needs the same change in the other and a new PageDataset::DatVersion. parseDat settles what kind
 * of file it has and whether it is whole before the TargetReaders, which share one ByteReader,
 * start on the contents.
 */
#include "engine/ar/DatasetFile.h"

#include "engine/ar/FeatureExtractor.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace bv::dataset {
namespace {

// ByteWriter and ByteReader copy values as they lie in memory, so another byte order would write
// files that differ from these.
static_assert(std::endian::native == std::endian::little, "the .dat codec assumes little-endian");

constexpr char DatMagic[8] = {'B', 'V', 'P', 'A', 'G', 'E', 'S', '\x1a'};
// Magic 8, four 32-bit fields 16, body size 8. The body starts at this offset.
constexpr size_t HeaderBytes = 32;
constexpr uint32_t MaxPoints = 1u << 20;
constexpr int MaxImageSide = 65536;
constexpr int MaxReferenceSide = 4096;

class ByteWriter {
public:
    // The argument's type decides how many bytes go out, hence the casts in writeDat: a bare
    // size_t would write its full width where the reader takes two bytes or four.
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

// A view of bytes it does not own. `pos_` never passes `size_`, so `size_ - pos_` cannot wrap, and
// comparing a length with that difference avoids a sum that could overflow. A read that fails
// moves nothing and leaves its output as it was.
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

// Reads one target's record in the order it is written: header, views, points, reference
// picture. Each step fills its part of the target, or sets the error and returns false.
class TargetReader {
public:
    TargetReader(ByteReader& in, PageTarget& target, size_t index, std::string& error)
        : in_(in), target_(target), which_("target " + std::to_string(index)), error_(error) {}

    // The order matters: the view and point counts read early bound what the later steps read, and
    // the first failure stops the chain with its own message in `error_`.
    bool read() { return readHeader() && readViews() && readPoints() && readReference(); }

private:
    bool truncated() {
        error_ = "truncated inside " + which_;
        return false;
    }
    bool refuse(const std::string& fault) {
        error_ = which_ + " (\"" + target_.name + "\") " + fault;
        return false;
    }

    bool readHeader() {
        uint16_t nameBytes = 0;
        if (!in_.get(nameBytes))
            return truncated();
        // Checked before the resize, and reported without refuse(), which quotes the name that is
        // not there yet.
        if (nameBytes == 0 || nameBytes > MaxNameBytes) {
            error_ = which_ + " has a name of " + std::to_string(nameBytes) + " bytes";
            return false;
        }
        target_.name.resize(nameBytes);
        if (!in_.getBytes(target_.name.data(), nameBytes))
            return truncated();
        if (!in_.get(target_.width) || !in_.get(target_.height) || !in_.get(imageWidth_) ||
            !in_.get(imageHeight_) || !in_.get(pointCount_))
            return truncated();
        // The finite test is needed beside the sign test: NaN compares false with everything and
        // would pass `<= 0`.
        if (!std::isfinite(target_.width) || !std::isfinite(target_.height) || target_.width <= 0 ||
            target_.height <= 0)
            return refuse("has no valid size");
        if (imageWidth_ == 0 || imageHeight_ == 0 || imageWidth_ > MaxImageSide ||
            imageHeight_ > MaxImageSide)
            return refuse("has an image size of " + std::to_string(imageWidth_) + " x " +
                          std::to_string(imageHeight_));
        target_.imageSize = cv::Size(int(imageWidth_), int(imageHeight_));
        if (pointCount_ > MaxPoints)
            return refuse("claims " + std::to_string(pointCount_) + " points");
        return true;
    }

    bool readViews() {
        if (!in_.get(viewCount_))
            return truncated();
        if (viewCount_ == 0)
            return refuse("has no views");
        target_.viewMaps.resize(viewCount_);
        target_.viewPasses.resize(viewCount_);
        for (size_t view = 0; view < viewCount_; ++view) {
            cv::Matx22f& m = target_.viewMaps[view];
            for (int i = 0; i < 4; ++i) {
                float v = 0;
                if (!in_.get(v))
                    return truncated();
                if (!std::isfinite(v))
                    return refuse("has a damaged view");
                m(i / 2, i % 2) = v;
            }
            // A determinant near zero means the map flattens the page to a line and has no usable
            // inverse. A real view is far from it: 1/3 across and 1/6 down gives about 0.056.
            if (std::fabs(m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0)) < 1e-12f)
                return refuse("has a degenerate view");
            uint8_t& pass = target_.viewPasses[view];
            if (!in_.get(pass))
                return truncated();
            if (pass > 1)
                return refuse("has a view of search " + std::to_string(pass));
        }
        return true;
    }

    bool readPoints() {
        const size_t perPoint = 2 * sizeof(float) + 3 + FeatureExtractor::DescriptorBytes;
        // One check covers the five blocks below, so the results of their reads can be ignored. It
        // comes before the lists are sized, so a false count cannot claim memory the file does not
        // back. A point takes 8 bytes of position, 3 for octave, angle and view, and its
        // descriptor.
        if (in_.remaining() < size_t(pointCount_) * perPoint)
            return truncated();
        target_.points.resize(pointCount_);
        // a keypoint may sit a little outside after the tilted views are mapped back
        const float margin = 0.25f * float(std::max(imageWidth_, imageHeight_));
        for (auto& p : target_.points) {
            in_.get(p.x);
            in_.get(p.y);
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || p.x < -margin || p.y < -margin ||
                p.x > float(imageWidth_) + margin || p.y > float(imageHeight_) + margin)
                return refuse("has a point off the page");
        }
        target_.octaves.resize(pointCount_);
        in_.getBytes(target_.octaves.data(), pointCount_);
        target_.angles.resize(pointCount_);
        in_.getBytes(target_.angles.data(), pointCount_);
        target_.views.resize(pointCount_);
        in_.getBytes(target_.views.data(), pointCount_);
        // From here on each point's view can index `viewMaps` and `viewPasses` without a further
        // check.
        for (uint8_t v : target_.views)
            if (v >= viewCount_)
                return refuse("has a point of view " + std::to_string(v) + " of " +
                              std::to_string(viewCount_));
        // A newly created matrix has no gaps between rows, so the whole block is read in one go.
        target_.descriptors.create(int(pointCount_), FeatureExtractor::DescriptorBytes, CV_8U);
        if (pointCount_ > 0)
            in_.getBytes(target_.descriptors.data,
                         size_t(pointCount_) * FeatureExtractor::DescriptorBytes);
        return true;
    }

    bool readReference() {
        uint16_t referenceWidth = 0, referenceHeight = 0;
        if (!in_.get(referenceWidth) || !in_.get(referenceHeight))
            return truncated();
        if (referenceWidth == 0 || referenceHeight == 0 || referenceWidth > MaxReferenceSide ||
            referenceHeight > MaxReferenceSide)
            return refuse("has a reference picture of " + std::to_string(referenceWidth) + " x " +
                          std::to_string(referenceHeight));
        // Allocated before the bytes are known to be there, but the limit on the sides keeps it to
        // 16 MiB.
        target_.reference.create(referenceHeight, referenceWidth, CV_8U);
        if (!in_.getBytes(target_.reference.data, size_t(referenceWidth) * referenceHeight))
            return truncated();
        return true;
    }

    // Shared by the readers of successive targets: each record starts where the one before it
    // ended.
    ByteReader& in_;
    PageTarget& target_;
    const std::string which_;
    std::string& error_;
    uint32_t imageWidth_ = 0, imageHeight_ = 0, pointCount_ = 0;
    uint8_t viewCount_ = 0;
};

} // namespace

// The common reflected CRC-32, as in zlib, taken a byte at a time. The table is built once, on the
// first call; entry 128, for example, is shifted down to 1 in seven steps and becomes 0xEDB88320
// in the eighth. Empty input gives 0, and the ASCII digits 1 to 9 give 0xCBF43926.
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
// The body is built first because the header states its length. A target that breaks a rule raises
// cv::Exception from CV_Assert, so no partial file is returned.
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
            // A target without passes is written as if each view belonged to the first search.
            body.put(uint8_t(t.viewPasses.empty() ? 0 : t.viewPasses[v]));
        }
        for (const auto& p : t.points) {
            body.put(p.x);
            body.put(p.y);
        }
        body.putBytes(t.octaves.data(), t.octaves.size());
        body.putBytes(t.angles.data(), t.angles.size());
        body.putBytes(t.views.data(), t.views.size());
        // Row by row, since a matrix cut out of a larger one has gaps between its rows.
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
    // Reserved: the reader takes this field to keep its place and ignores the value.
    file.put(uint32_t(0));
    file.put(uint64_t(body.bytes().size()));
    file.putBytes(body.bytes().data(), body.bytes().size());
    // The sum is computed before put() appends it, so it covers header and body but not itself.
    file.put(crc32(file.bytes().data(), file.bytes().size()));
    // bytes() returns a reference, so without the move the whole file would be copied.
    return std::move(file.bytes());
}

bool parseDat(const std::vector<uint8_t>& bytes, std::vector<PageTarget>& targets,
              std::string& error) {
    targets.clear();
    if (bytes.empty()) {
        error = "not a page feature file (the file is empty)";
        return false;
    }
    // Compares only as many bytes as there are: a file cut off after four correct bytes passes
    // here and is reported as truncated below, while one of another kind is named as such.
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
    // Tested before the rest of the header is read, so a file of another version is reported as
    // that and not as damaged or of the wrong length.
    if (version != PageDataset::DatVersion) {
        error = "format version " + std::to_string(version) + " is not supported (expected " +
                std::to_string(PageDataset::DatVersion) + ")";
        return false;
    }
    if (!in.get(count) || !in.get(descriptorBytes) || !in.get(reserved) || !in.get(bodySize)) {
        error = "truncated header";
        return false;
    }
    // A body of 1000 bytes needs a file of exactly 1036. A huge bodySize could wrap this sum, so
    // it is also compared by itself. Past this test the file has at least 36 bytes, and the
    // subtraction for the checksum cannot wrap.
    const uint64_t expected = HeaderBytes + bodySize + sizeof(uint32_t);
    if (bodySize > bytes.size() || expected != bytes.size()) {
        error = (expected > bytes.size() ? "truncated: " : "wrong length: ") +
                std::string("expected ") + std::to_string(expected) + " bytes, the file has " +
                std::to_string(bytes.size());
        return false;
    }
    // A matching sum shows the bytes are as written, not that the fields make sense, so the checks
    // go on after it.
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
    // Ends where the body ends, so a record with false counts cannot run on into the checksum.
    ByteReader body(bytes.data() + HeaderBytes, size_t(bodySize));
    targets.resize(count);
    // One bad record refuses the whole file, and the list is cleared so that the caller never gets
    // half of it.
    for (uint32_t i = 0; i < count; ++i)
        if (!TargetReader(body, targets[i], i, error).read()) {
            targets.clear();
            return false;
        }
    // Bytes left over mean the target count and the body disagree.
    if (body.remaining() != 0) {
        error = std::to_string(body.remaining()) + " unexpected bytes after the last target";
        targets.clear();
        return false;
    }
    return true;
}

} // namespace bv::dataset
