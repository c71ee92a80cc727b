// Our reader for the PNGs the app writes and reads most. The chunks are walked once first, so
// that anything unusual goes to libspng before any work is done; then the IDAT data is inflated
// by igzip a block of rows at a time (a buffer that stays in cache) and each row is unfiltered
// straight into the picture. Where the format leaves a choice, it decides as libspng does:
// ancillary chunks are skipped unread, data after the last row is ignored, a stream that ends
// after the last row without its checksum is accepted, a wrong checksum is not.
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/image/ImageDecoders.h"
#include "engine/image/PngInternal.h"

namespace bv::detail {
namespace {

constexpr uint32_t MaxChunkLength = 0x7fffffffu;
constexpr size_t RowBlockBytes = 256u << 10;

struct Span {
    const uint8_t* data;
    size_t size;
};

struct Header {
    uint32_t width = 0, height = 0;
    int channels = 0; // as stored: 1 gray, 2 gray+alpha, 3 RGB, 4 RGBA
};

bool crcMatches(const uint8_t* chunk, uint32_t length) {
    return pngCrc(0, chunk + 4, size_t{length} + 4) == readBe32(chunk + 8 + length);
}

int storedChannels(uint8_t colourType) {
    switch (colourType) {
    case 0:
        return 1;
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 0; // palette, or not a colour type
    }
}

bool isLetter(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The header, when it is one we read; header faults are left to libspng, which names them.
bool readHeader(const uint8_t* data, size_t size, Header& header) {
    if (size < 8 + 25 || std::memcmp(data, PngSignature, sizeof PngSignature) != 0)
        return false;
    const uint8_t* ihdr = data + 8;
    if (readBe32(ihdr) != 13 || std::memcmp(ihdr + 4, "IHDR", 4) != 0 || !crcMatches(ihdr, 13))
        return false;
    header.width = readBe32(ihdr + 8);
    header.height = readBe32(ihdr + 12);
    header.channels = storedChannels(ihdr[17]);
    const bool plain = ihdr[16] == 8 && ihdr[18] == 0 && ihdr[19] == 0 && ihdr[20] == 0;
    return plain && header.channels != 0 && header.width != 0 && header.height != 0 &&
           header.width <= MaxChunkLength && header.height <= MaxChunkLength;
}

// The IDAT run and a whole IEND after it. Chunks that change what the pixels mean (a palette, a
// transparency key), unknown critical chunks and broken chunk framing are left to libspng;
// Decoded means everything needed is there.
PngRead findPixelData(const uint8_t* data, size_t size, std::vector<Span>& idats,
                      std::string& error) {
    bool idatRunEnded = false;
    for (size_t pos = 8 + 25;;) {
        if (size - pos < 12) {
            error = "PNG data is truncated (no complete IEND chunk)";
            return PngRead::Refused;
        }
        const uint8_t* chunk = data + pos;
        const uint32_t length = readBe32(chunk);
        const uint8_t* type = chunk + 4;
        if (length > MaxChunkLength || !std::all_of(type, type + 4, isLetter))
            return PngRead::NotHandled;
        if (size - pos - 12 < length) {
            error = "PNG data is truncated (a chunk runs past the end of the file)";
            return PngRead::Refused;
        }
        const bool isIdat = std::memcmp(type, "IDAT", 4) == 0;
        const bool isIend = std::memcmp(type, "IEND", 4) == 0;
        const bool critical = type[0] >= 'A' && type[0] <= 'Z';
        if ((critical && !isIdat && !isIend) || std::memcmp(type, "tRNS", 4) == 0 ||
            (isIdat && idatRunEnded) || (!critical && length > MaxChunkBytes))
            return PngRead::NotHandled;
        if (isIdat || isIend) {
            if (!crcMatches(chunk, length)) {
                error = std::string("corrupt PNG data (CRC mismatch in ") +
                        (isIdat ? "IDAT" : "IEND") + ")";
                return PngRead::Refused;
            }
        }
        if (isIend)
            return length == 0 && !idats.empty() ? PngRead::Decoded : PngRead::NotHandled;
        if (isIdat)
            idats.push_back({chunk + 8, length});
        else
            idatRunEnded = !idats.empty();
        pos += size_t{length} + 12;
    }
}

const char* inflateFault(int code) {
    switch (code) {
    case ISAL_INVALID_BLOCK:
        return "an invalid block";
    case ISAL_INVALID_SYMBOL:
        return "an invalid code";
    case ISAL_INVALID_LOOKBACK:
        return "a distance too far back";
    case ISAL_INVALID_WRAPPER:
    case ISAL_UNSUPPORTED_METHOD:
        return "a bad zlib header";
    case ISAL_INCORRECT_CHECKSUM:
        return "a checksum mismatch";
    case ISAL_NEED_DICT:
        return "a preset dictionary";
    default:
        return "an error";
    }
}

// The inflater over the IDAT spans, handing out the pixel data in whole blocks of rows.
class IdatStream {
public:
    explicit IdatStream(const std::vector<Span>& idats)
        : idats_(idats), state_(std::make_unique<inflate_state>()) {
        isal_inflate_init(state_.get());
        state_->crc_flag = ISAL_ZLIB;
    }

    // Fills `size` bytes at `out`; false with `error` when the data is bad or ends first. The
    // inflater decodes a little ahead of what it hands out, so it may report a fault that lies
    // past the rows asked for: within the rows when more come after these (the caller keeps the
    // last block longer than that look-ahead), else past the last row (see passOverPastRows).
    bool read(uint8_t* out, size_t size, bool lastRows, std::string& error) {
        state_->next_out = out;
        state_->avail_out = static_cast<uint32_t>(size);
        while (state_->avail_out > 0) {
            if (finished()) {
                error = "corrupt PNG data (the pixel data ends early)";
                return false;
            }
            // with the input used up, the inflater may still hold the last few codes
            const bool lastBits = !haveInput();
            const uint32_t outBefore = state_->avail_out;
            if (!step(error)) {
                if (lastRows && state_->avail_out == 0)
                    return passOverPastRows(error);
                return false;
            }
            if (lastBits && state_->avail_out == outBefore) {
                error = "corrupt PNG data (the pixel data ends early)";
                return false;
            }
        }
        return true;
    }

    // After the last row: reads on to the stream's checksum when nothing else comes before it.
    bool finish(std::string& error) {
        uint8_t scratch[64];
        while (!faultPastRows_ && !finished() && haveInput()) {
            state_->next_out = scratch;
            state_->avail_out = sizeof scratch;
            const bool stepped = step(error);
            if (state_->avail_out != sizeof scratch) {
                error.clear();
                return true; // more data than the rows need, which readers ignore
            }
            if (!stepped)
                return passOverPastRows(error);
        }
        return true;
    }

private:
    bool finished() const { return state_->block_state == ISAL_BLOCK_FINISH; }

    // Passes over the fault just met after the last row where zlib, and so libspng, would: it
    // stops at the first symbol past the rows that makes output (data past the rows is ignored,
    // as every reader does), so it never sees a bad copy distance there, but it still reads
    // block headers, codes that are not symbols and the checksum that come first.
    // Otherwise the file is refused, saying so (libspng reads no further than the IDAT chunk
    // that holds the last row, so it may not see such a fault at all).
    bool passOverPastRows(std::string& error) {
        const bool decodedPast = state_->tmp_out_valid > state_->tmp_out_processed;
        faultPastRows_ = decodedPast || lastCode_ == ISAL_INVALID_LOOKBACK;
        error = faultPastRows_ ? std::string()
                               : std::string("corrupt PNG data (") + inflateFault(lastCode_) +
                                     " after the last row)";
        return faultPastRows_;
    }

    bool haveInput() {
        while (state_->avail_in == 0 && next_ < idats_.size()) {
            state_->next_in = const_cast<uint8_t*>(idats_[next_].data);
            state_->avail_in = static_cast<uint32_t>(idats_[next_].size);
            ++next_;
        }
        return state_->avail_in > 0;
    }

    // One call of the inflater, which stops only when its input or output runs out, at the end
    // of the stream or at a fault; a call that does none of these is a fault too.
    bool step(std::string& error) {
        const uint32_t inBefore = state_->avail_in, outBefore = state_->avail_out;
        const int code = lastCode_ = isal_inflate(state_.get());
        if (code < 0 || code == ISAL_NEED_DICT) {
            error = std::string("corrupt PNG data (") + inflateFault(code) +
                    " in the compressed pixels)";
            return false;
        }
        if (inBefore > 0 && state_->avail_in == inBefore && state_->avail_out == outBefore &&
            !finished()) {
            error = "corrupt PNG data (the compressed pixels make no progress)";
            return false;
        }
        return true;
    }

    const std::vector<Span>& idats_;
    size_t next_ = 0;
    bool faultPastRows_ = false;
    int lastCode_ = ISAL_DECOMP_OK;
    std::unique_ptr<inflate_state> state_;
};

// Gray rows become RGB, gray+alpha rows RGBA, as libspng gives them.
void expandGray(const uint8_t* src, size_t width, int channels, uint8_t* dst) {
    if (channels == 1) {
        for (size_t x = 0; x < width; ++x)
            dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = src[x];
    } else {
        for (size_t x = 0; x < width; ++x) {
            dst[4 * x] = dst[4 * x + 1] = dst[4 * x + 2] = src[2 * x];
            dst[4 * x + 3] = src[2 * x + 1];
        }
    }
}

// Inflates and unfilters every row into `image`, which already has its size.
bool decodeRows(const Header& header, const std::vector<Span>& idats, Image& image,
                std::string& error) {
    const size_t width = header.width, height = header.height;
    const size_t rowBytes = width * static_cast<size_t>(header.channels);
    const size_t storedRow = rowBytes + 1;
    const size_t blockRows = std::clamp<size_t>(RowBlockBytes / storedRow, 1, height);
    // the last block is longer than the inflater's look-ahead (see IdatStream::read)
    const size_t lastRows = std::min(
        height, blockRows + (sizeof(inflate_state::tmp_out_buffer) + rowBytes) / storedRow);
    std::unique_ptr<uint8_t[]> block(new uint8_t[lastRows * storedRow]);
    const bool gray = header.channels < 3;
    // gray rows are restored in two rows of their own (each the other's row above), then widened
    std::vector<uint8_t> zeroRow(rowBytes, 0), grayRows(gray ? 2 * rowBytes : 0);

    IdatStream stream(idats);
    const uint8_t* prev = zeroRow.data();
    for (size_t y = 0; y < height;) {
        const size_t rows = height - y <= lastRows ? height - y : blockRows;
        if (!stream.read(block.get(), rows * storedRow, y + rows == height, error))
            return false;
        for (size_t r = 0; r < rows; ++r, ++y) {
            const uint8_t* src = block.get() + r * storedRow;
            uint8_t* dst =
                gray ? grayRows.data() + (y & 1) * rowBytes : image.row(static_cast<int>(y));
            if (!unfilterRow(src[0], src + 1, prev, rowBytes, header.channels, dst)) {
                error = "corrupt PNG data (unknown filter " + std::to_string(src[0]) + " on row " +
                        std::to_string(y) + ")";
                return false;
            }
            if (gray)
                expandGray(dst, width, header.channels, image.row(static_cast<int>(y)));
            prev = dst;
        }
    }
    return stream.finish(error);
}

} // namespace

PngRead readPng(const uint8_t* data, size_t size, Image& out, std::string& error) {
    Header header;
    if (!data || !readHeader(data, size, header))
        return PngRead::NotHandled;
    std::string fault = checkImageSize(header.width, header.height);
    const uint64_t pixelBytes =
        uint64_t{header.width} * static_cast<uint64_t>(header.channels) * header.height;
    if (fault.empty())
        fault = checkDeflateRatio(pixelBytes, size, header.width, header.height);
    std::vector<Span> idats;
    if (fault.empty()) {
        const PngRead found = findPixelData(data, size, idats, fault);
        if (found == PngRead::NotHandled)
            return found;
    }
    if (!fault.empty()) {
        out = Image();
        error = std::move(fault);
        return PngRead::Refused;
    }

    Image image;
    image.pixels = std::move(out.pixels); // the room the caller made, if any
    image.width = static_cast<int>(header.width);
    image.height = static_cast<int>(header.height);
    image.channels = header.channels == 1 ? 3 : header.channels == 2 ? 4 : header.channels;
    image.pixels.resize(image.rowBytes() * header.height);
    if (!decodeRows(header, idats, image, error)) {
        out = Image();
        return PngRead::Refused;
    }
    out = std::move(image);
    return PngRead::Decoded;
}

} // namespace bv::detail
