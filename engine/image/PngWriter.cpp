// Our PNG writer: rows are filtered a block at a time into a buffer that stays in cache, then
// streamed through igzip straight into the IDAT chunks of the output.
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/image/PngInternal.h"

namespace bv::detail {
namespace {

constexpr size_t FilterBlockBytes = 256u << 10;

uint32_t levelBufferBytes(uint32_t level) {
    switch (level) {
    case 0:
        return ISAL_DEF_LVL0_DEFAULT;
    case 1:
        return ISAL_DEF_LVL1_DEFAULT;
    case 2:
        return ISAL_DEF_LVL2_DEFAULT;
    default:
        return ISAL_DEF_LVL3_DEFAULT;
    }
}

uint8_t colourType(int channels) {
    constexpr uint8_t types[5] = {0, 0, 4, 2, 6}; // gray, gray+alpha, RGB, RGBA
    return types[channels];
}

int fixedFilterType(PngFilter filter) {
    switch (filter) {
    case PngFilter::None:
        return 0;
    case PngFilter::Sub:
        return 1;
    case PngFilter::Up:
        return 2;
    case PngFilter::Average:
        return 3;
    case PngFilter::Paeth:
        return 4;
    case PngFilter::Adaptive:
        return -1;
    }
    return 2;
}

// The usual heuristic: the filter whose residuals, read as signed bytes, sum smallest.
int chooseFilter(const uint8_t* row, const uint8_t* prev, size_t size, int bpp,
                 std::vector<uint8_t>& trial, uint8_t* out) {
    int best = 0;
    uint64_t bestCost = UINT64_MAX;
    for (int type = 0; type < 5; ++type) {
        uint8_t* candidate = trial.data() + static_cast<size_t>(type) * size;
        filterRow(type, row, prev, size, bpp, candidate);
        uint64_t cost = 0;
        for (size_t i = 0; i < size; ++i)
            cost += static_cast<uint64_t>(std::abs(static_cast<int8_t>(candidate[i])));
        if (cost < bestCost)
            bestCost = cost, best = type;
    }
    std::memcpy(out, trial.data() + static_cast<size_t>(best) * size, size);
    return best;
}

class ChunkWriter {
public:
    explicit ChunkWriter(std::vector<uint8_t>& png) : png_(png) {}

    void append(const char type[4], const uint8_t* data, size_t size) {
        const size_t at = png_.size();
        png_.resize(at + 12 + size);
        writeBe32(&png_[at], static_cast<uint32_t>(size));
        std::memcpy(&png_[at + 4], type, 4);
        if (size)
            std::memcpy(&png_[at + 8], data, size);
        writeBe32(&png_[at + 8 + size], pngCrc(0, &png_[at + 4], size + 4));
    }

    // Room for `capacity` bytes of IDAT data, handed to the compressor.
    uint8_t* openIdat(size_t capacity) {
        open_ = png_.size();
        png_.resize(open_ + 8 + capacity);
        std::memcpy(&png_[open_ + 4], "IDAT", 4);
        return &png_[open_ + 8];
    }

    // Ends the open IDAT after `used` bytes; an empty one is dropped.
    void closeIdat(size_t used) {
        if (used == 0) {
            png_.resize(open_);
            return;
        }
        writeBe32(&png_[open_], static_cast<uint32_t>(used));
        png_.resize(open_ + 8 + used + 4);
        writeBe32(&png_[open_ + 8 + used], pngCrc(0, &png_[open_ + 4], used + 4));
    }

private:
    std::vector<uint8_t>& png_;
    size_t open_ = 0;
};

} // namespace

uint32_t pngCrc(uint32_t crc, const uint8_t* data, size_t size) {
    return crc32_gzip_refl(crc, data, size);
}

bool writePng(const uint8_t* pixels, int width, int height, int channels, const PngOptions& options,
              std::vector<uint8_t>& out, std::string& error, size_t idatBytes) {
    if (!pixels || width <= 0 || height <= 0 || channels < 1 || channels > 4 || idatBytes == 0) {
        error = "nothing to encode";
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(channels);
    const size_t rawBytes = rowBytes * static_cast<size_t>(height);
    idatBytes = std::min<size_t>(idatBytes, size_t{1} << 30);

    std::vector<uint8_t> png;
    // noisy camera pictures come out at about half their raw size
    png.reserve(rawBytes / 2 + rawBytes / 16 + 4096);
    png.insert(png.end(), std::begin(PngSignature), std::end(PngSignature));
    ChunkWriter chunks(png);
    uint8_t ihdr[13];
    writeBe32(ihdr, static_cast<uint32_t>(width));
    writeBe32(ihdr + 4, static_cast<uint32_t>(height));
    ihdr[8] = 8;
    ihdr[9] = colourType(channels);
    ihdr[10] = ihdr[11] = ihdr[12] = 0;
    chunks.append("IHDR", ihdr, sizeof ihdr);

    const int fixedType = fixedFilterType(options.filter);
    const size_t rowsPerBlock = std::max<size_t>(1, FilterBlockBytes / (rowBytes + 1));
    std::vector<uint8_t> block(rowsPerBlock * (rowBytes + 1));
    std::vector<uint8_t> zeroRow(rowBytes, 0);
    std::vector<uint8_t> trial(fixedType < 0 ? 5 * rowBytes : 0);
    size_t nextRow = 0;
    // filters the next rows into `block`; returns its used size
    auto filterBlock = [&] {
        const size_t rows = std::min(rowsPerBlock, static_cast<size_t>(height) - nextRow);
        for (size_t r = 0; r < rows; ++r, ++nextRow) {
            const uint8_t* row = pixels + nextRow * rowBytes;
            const uint8_t* prev = nextRow ? row - rowBytes : zeroRow.data();
            uint8_t* dst = block.data() + r * (rowBytes + 1);
            if (fixedType >= 0) {
                dst[0] = static_cast<uint8_t>(fixedType);
                filterRow(fixedType, row, prev, rowBytes, channels, dst + 1);
            } else {
                dst[0] = static_cast<uint8_t>(
                    chooseFilter(row, prev, rowBytes, channels, trial, dst + 1));
            }
        }
        return rows * (rowBytes + 1);
    };

    auto stream = std::make_unique<isal_zstream>();
    isal_deflate_init(stream.get());
    stream->level = static_cast<uint32_t>(std::clamp(options.level, 0, ISAL_DEF_MAX_LEVEL));
    stream->level_buf_size = levelBufferBytes(stream->level);
    std::unique_ptr<uint8_t[]> levelBuffer(new uint8_t[stream->level_buf_size + 1]);
    stream->level_buf = levelBuffer.get();
    stream->gzip_flag = IGZIP_ZLIB;
    stream->flush = NO_FLUSH;
    int stalls = 0;

    stream->next_out = chunks.openIdat(idatBytes);
    stream->avail_out = static_cast<uint32_t>(idatBytes);
    for (;;) {
        if (stream->avail_in == 0 && nextRow < static_cast<size_t>(height)) {
            stream->avail_in = static_cast<uint32_t>(filterBlock());
            stream->next_in = block.data();
            stream->end_of_stream = nextRow == static_cast<size_t>(height);
        }
        const uint32_t inBefore = stream->total_in, outBefore = stream->total_out;
        if (int err = isal_deflate(stream.get()); err != COMP_OK) {
            error = "compressor error " + std::to_string(err);
            return false;
        }
        if (stream->internal_state.state == ZSTATE_END)
            break;
        if (stream->avail_out == 0) {
            chunks.closeIdat(idatBytes);
            stream->next_out = chunks.openIdat(idatBytes);
            stream->avail_out = static_cast<uint32_t>(idatBytes);
            stalls = 0;
        } else if (stream->total_in == inBefore && stream->total_out == outBefore &&
                   (stream->avail_in != 0 || nextRow == static_cast<size_t>(height)) &&
                   ++stalls > 8) {
            error = "the compressor made no progress";
            return false;
        }
    }
    chunks.closeIdat(idatBytes - stream->avail_out);
    chunks.append("IEND", nullptr, 0);
    out = std::move(png);
    return true;
}

} // namespace bv::detail
