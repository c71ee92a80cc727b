// Our PNG writer: the rows, in as many bands as threads are asked for, are filtered a block at a
// time into a buffer that stays in cache and deflated by igzip, each band on its own thread;
// the bands make one zlib stream, cut into IDAT chunks.
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>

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

    // IDAT data of any length, cut into chunks of `limit` bytes wherever they fall.
    void idat(const uint8_t* data, size_t size, size_t limit) {
        while (size) {
            if (!open_) {
                open_ = true;
                start_ = png_.size();
                png_.resize(start_ + 8);
                std::memcpy(&png_[start_ + 4], "IDAT", 4);
            }
            const size_t used = png_.size() - start_ - 8;
            const size_t n = std::min(size, limit - used);
            png_.resize(png_.size() + n);
            std::memcpy(&png_[start_ + 8 + used], data, n);
            data += n, size -= n;
            if (used + n == limit)
                closeIdat();
        }
    }

    void closeIdat() {
        if (!open_)
            return;
        open_ = false;
        const size_t used = png_.size() - start_ - 8;
        writeBe32(&png_[start_], static_cast<uint32_t>(used));
        png_.resize(png_.size() + 4);
        writeBe32(&png_[start_ + 8 + used], pngCrc(0, &png_[start_ + 4], used + 4));
    }

private:
    std::vector<uint8_t>& png_;
    bool open_ = false;
    size_t start_ = 0;
};

// One band of rows, filtered a block at a time into a buffer that stays in cache and coded by
// its own igzip stream as raw deflate. Every band but the last ends byte-aligned on a sync flush
// and the last one ends the stream, so the bands laid end to end are one deflate stream; the
// Adler-32 of the band's filtered bytes goes with it for the zlib trailer.
struct Band {
    size_t firstRow = 0, rows = 0;
    bool last = false;
    std::vector<uint8_t> prevRow; // the row above, as coded; empty for the first band
    // the band's deflate bytes: room taken without zeroing it, most of it never touched
    std::unique_ptr<uint8_t[]> deflated;
    size_t deflatedBytes = 0;
    uint32_t adler = 1;
    std::string error;
};

void codeBand(const uint8_t* pixels, uint8_t* writable, size_t rowBytes, int bpp,
              const PngOptions& options, const PngRowPrep* prepare, Band& band) {
    const int fixedType = fixedFilterType(options.filter);
    const size_t rowsPerBlock = std::max<size_t>(1, FilterBlockBytes / (rowBytes + 1));
    std::vector<uint8_t> block(rowsPerBlock * (rowBytes + 1));
    if (band.prevRow.empty())
        band.prevRow.assign(rowBytes, 0);
    std::vector<uint8_t> trial(fixedType < 0 ? 5 * rowBytes : 0);
    const size_t endRow = band.firstRow + band.rows;
    size_t nextRow = band.firstRow;
    // filters the next rows into `block`; returns its used size
    auto filterBlock = [&] {
        const size_t rows = std::min(rowsPerBlock, endRow - nextRow);
        for (size_t r = 0; r < rows; ++r, ++nextRow) {
            const uint8_t* row = pixels + nextRow * rowBytes;
            if (prepare) {
                uint8_t* own = writable + nextRow * rowBytes;
                (*prepare)(static_cast<int>(nextRow), own);
                row = own;
            }
            const uint8_t* prev = nextRow == band.firstRow ? band.prevRow.data() : row - rowBytes;
            uint8_t* dst = block.data() + r * (rowBytes + 1);
            if (fixedType >= 0) {
                dst[0] = static_cast<uint8_t>(fixedType);
                filterRow(fixedType, row, prev, rowBytes, bpp, dst + 1);
            } else {
                dst[0] =
                    static_cast<uint8_t>(chooseFilter(row, prev, rowBytes, bpp, trial, dst + 1));
            }
        }
        const size_t used = rows * (rowBytes + 1);
        band.adler = isal_adler32(band.adler, block.data(), used);
        return used;
    };

    auto stream = std::make_unique<isal_zstream>();
    isal_deflate_init(stream.get());
    stream->level = static_cast<uint32_t>(std::clamp(options.level, 0, ISAL_DEF_MAX_LEVEL));
    stream->level_buf_size = levelBufferBytes(stream->level);
    std::unique_ptr<uint8_t[]> levelBuffer(new uint8_t[stream->level_buf_size + 1]);
    stream->level_buf = levelBuffer.get();
    stream->gzip_flag = IGZIP_DEFLATE;
    stream->flush = NO_FLUSH;
    // noisy camera pictures come out at about half their raw size
    size_t room = band.rows * (rowBytes + 1) / 2 + 4096;
    band.deflated.reset(new uint8_t[room]);
    stream->next_out = band.deflated.get();
    stream->avail_out = static_cast<uint32_t>(room);
    int stalls = 0;
    for (;;) {
        if (stream->avail_in == 0 && nextRow < endRow) {
            stream->avail_in = static_cast<uint32_t>(filterBlock());
            stream->next_in = block.data();
            if (nextRow == endRow) {
                stream->end_of_stream = band.last;
                stream->flush = band.last ? NO_FLUSH : SYNC_FLUSH;
            }
        }
        const uint32_t inBefore = stream->total_in, outBefore = stream->total_out;
        if (int err = isal_deflate(stream.get()); err != COMP_OK) {
            band.error = "compressor error " + std::to_string(err);
            return;
        }
        const bool allIn = nextRow == endRow && stream->avail_in == 0;
        // a sync flush is complete once all the input is in and there is room left over
        if (band.last ? stream->internal_state.state == ZSTATE_END
                      : allIn && stream->avail_out != 0)
            break;
        if (stream->avail_out == 0) {
            const size_t more = room + room / 2;
            std::unique_ptr<uint8_t[]> bigger(new uint8_t[more]);
            std::memcpy(bigger.get(), band.deflated.get(), room);
            band.deflated = std::move(bigger);
            stream->next_out = band.deflated.get() + room;
            stream->avail_out = static_cast<uint32_t>(more - room);
            room = more;
            stalls = 0;
        } else if (stream->total_in == inBefore && stream->total_out == outBefore &&
                   (stream->avail_in != 0 || nextRow == endRow) && ++stalls > 8) {
            band.error = "the compressor made no progress";
            return;
        }
    }
    band.deflatedBytes = room - stream->avail_out;
}

bool writePngBands(const uint8_t* pixels, uint8_t* writable, int width, int height, int channels,
                   const PngOptions& options, const PngRowPrep* prepare, std::vector<uint8_t>& out,
                   std::string& error, size_t idatBytes) {
    if (!pixels || width <= 0 || height <= 0 || channels < 1 || channels > 4 || idatBytes == 0) {
        error = "nothing to encode";
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(channels);
    idatBytes = std::min<size_t>(idatBytes, size_t{1} << 30);

    const size_t rows = static_cast<size_t>(height);
    const size_t bandCount =
        std::clamp<size_t>(static_cast<size_t>(std::max(options.threads, 1)), 1, rows);
    std::vector<Band> bands(bandCount);
    for (size_t b = 0; b < bandCount; ++b) {
        Band& band = bands[b];
        band.firstRow = rows * b / bandCount;
        band.rows = rows * (b + 1) / bandCount - band.firstRow;
        band.last = b + 1 == bandCount;
        if (b > 0) {
            // the row above as the band before codes it: taken before any row is prepared
            const uint8_t* above = pixels + (band.firstRow - 1) * rowBytes;
            band.prevRow.assign(above, above + rowBytes);
            if (prepare)
                (*prepare)(static_cast<int>(band.firstRow - 1), band.prevRow.data());
        }
    }
    auto code = [&](Band& band) {
        try {
            codeBand(pixels, writable, rowBytes, channels, options, prepare, band);
        } catch (const std::bad_alloc&) {
            band.error = "out of memory";
        }
    };
    std::vector<std::thread> helpers;
    for (size_t b = 1; b < bandCount; ++b) {
        try {
            helpers.emplace_back(code, std::ref(bands[b]));
        } catch (const std::system_error&) {
            code(bands[b]); // no thread to be had: coded here, after the others
        }
    }
    code(bands[0]);
    for (std::thread& t : helpers)
        t.join();
    for (const Band& band : bands)
        if (!band.error.empty()) {
            error = band.error;
            return false;
        }

    // the zlib stream: its header, the bands, the Adler-32 of all the filtered bytes
    uint8_t header[2] = {0x78, 0x01};
    uint32_t adler = bands[0].adler;
    for (size_t b = 1; b < bandCount; ++b)
        adler = static_cast<uint32_t>(adler32_combine(
            adler, bands[b].adler, static_cast<z_off_t>(bands[b].rows * (rowBytes + 1))));
    uint8_t trailer[4];
    writeBe32(trailer, adler);

    size_t deflated = 0;
    for (const Band& band : bands)
        deflated += band.deflatedBytes;
    const size_t zlibBytes = sizeof header + deflated + sizeof trailer;
    std::vector<uint8_t> png(std::begin(PngSignature), std::end(PngSignature));
    png.reserve(png.size() + 25 + zlibBytes + (zlibBytes / idatBytes + 1) * 12 + 12);
    ChunkWriter chunks(png);
    uint8_t ihdr[13];
    writeBe32(ihdr, static_cast<uint32_t>(width));
    writeBe32(ihdr + 4, static_cast<uint32_t>(height));
    ihdr[8] = 8;
    ihdr[9] = colourType(channels);
    ihdr[10] = ihdr[11] = ihdr[12] = 0;
    chunks.append("IHDR", ihdr, sizeof ihdr);
    chunks.idat(header, sizeof header, idatBytes);
    for (const Band& band : bands)
        chunks.idat(band.deflated.get(), band.deflatedBytes, idatBytes);
    chunks.idat(trailer, sizeof trailer, idatBytes);
    chunks.closeIdat();
    chunks.append("IEND", nullptr, 0);
    out = std::move(png);
    return true;
}

} // namespace

uint32_t pngCrc(uint32_t crc, const uint8_t* data, size_t size) {
    return crc32_gzip_refl(crc, data, size);
}

bool writePng(const uint8_t* pixels, int width, int height, int channels, const PngOptions& options,
              std::vector<uint8_t>& out, std::string& error, size_t idatBytes) {
    return writePngBands(pixels, nullptr, width, height, channels, options, nullptr, out, error,
                         idatBytes);
}

bool writePng(uint8_t* pixels, int width, int height, int channels, const PngOptions& options,
              const PngRowPrep& prepare, std::vector<uint8_t>& out, std::string& error,
              size_t idatBytes) {
    return writePngBands(pixels, pixels, width, height, channels, options,
                         prepare ? &prepare : nullptr, out, error, idatBytes);
}

} // namespace bv::detail
