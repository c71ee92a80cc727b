/*
 * Builds the PNG and JPEG bytes that the image tests decode, from pixels, filtered rows or
 * separate chunks. libspng and libjpeg write complete files, while the hand-made PNGs start as a
 * signature and IHDR and grow through one routine that adds length and CRC. In the other direction
 * a PNG is split into chunks, whose IDAT data can then be cut up differently or inflated. The
 * functions share no state, and the random rows depend only on their sizes and seed, so a failing
 * case can be repeated.
 */
#include "tests/image/TestImages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <spng.h>
#include <zlib.h>

namespace bvtest {

std::vector<uint8_t> encodeLayout(uint32_t w, uint32_t h, uint8_t colourType, uint8_t depth,
                                  const std::vector<uint8_t>& raw, const spng_plte* plte,
                                  const spng_trns* trns, uint8_t interlace, int filterChoice) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    if (filterChoice >= 0)
        spng_set_option(ctx, SPNG_FILTER_CHOICE, filterChoice);
    spng_ihdr ihdr{w, h, depth, colourType, 0, 0, interlace};
    spng_set_ihdr(ctx, &ihdr);
    if (plte)
        spng_set_plte(ctx, const_cast<spng_plte*>(plte));
    if (trns)
        spng_set_trns(ctx, const_cast<spng_trns*>(trns));
    // SPNG_FMT_PNG takes samples in the layout the IHDR gives, so raw must already match the
    // colour type and depth. Finalizing writes the IEND; libspng hands out the buffer only for a
    // finished file.
    int err = spng_encode_image(ctx, raw.data(), raw.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    std::vector<uint8_t> out;
    if (err == 0) {
        size_t size = 0;
        void* buffer = spng_get_png_buffer(ctx, &size, &err);
        if (buffer)
            out.assign(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + size);
        // The fetched buffer belongs to the caller, so it is freed apart from the context. After a
        // failed fetch it is null, which free accepts.
        std::free(buffer);
    } else {
        std::fprintf(stderr, "libspng cannot write the layout: %s\n", spng_strerror(err));
    }
    spng_ctx_free(ctx);
    return out;
}

std::vector<uint8_t> encodeJpeg(const bv::Image& rgb, JpegLayout layout, bool progressive,
                                int quality) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    // The standard error manager prints a fatal error and exits the process, which is why the
    // calls below have no failure path.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer and size 0, libjpeg allocates the memory itself and enlarges it
    // as needed.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    const int components = layout == JpegLayout::Grey ? 1 : layout == JpegLayout::Colour ? 3 : 4;
    cinfo.image_width = static_cast<JDIMENSION>(rgb.width);
    cinfo.image_height = static_cast<JDIMENSION>(rgb.height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    // The defaults are derived from in_color_space, so that must be set first. Quality and
    // progression come afterwards because this call would reset them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(rgb.width) * components);
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint8_t* src = rgb.row(static_cast<int>(cinfo.next_scanline));
        for (int x = 0; x < rgb.width; ++x) {
            // A paper pixel 250, 247, 244 is stored as those three bytes for colour, as 250 alone
            // for grey, and as 250, 247, 244, 255 for CMYK.
            uint8_t* dst = &row[static_cast<size_t>(x) * components];
            // inverted CMYK with no black ink stores the RGB values themselves
            for (int c = 0; c < components; ++c)
                dst[c] = c < 3 ? src[x * rgb.channels + c] : 255;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The pointer and size are final only once compression has finished, so the copy cannot be
    // made earlier.
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

// The length field counts the data alone, so an empty chunk has length 0 and still takes 12 bytes:
// length, type and CRC. Exactly four type bytes are read, with no terminator needed.
void appendChunk(std::vector<uint8_t>& png, const char type[4], const std::vector<uint8_t>& data) {
    auto be32 = [&](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            png.push_back(static_cast<uint8_t>(v >> shift));
    };
    be32(static_cast<uint32_t>(data.size()));
    // An index is kept rather than a pointer, because the inserts below may move the vector's
    // storage.
    size_t typeAt = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    // The CRC covers the type and the data but not the length, hence the 4 added to the size.
    be32(static_cast<uint32_t>(crc32(0, png.data() + typeAt, static_cast<uInt>(data.size() + 4))));
}

std::vector<uint8_t> pngHeader(uint32_t width, uint32_t height, uint8_t colourType) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> ihdr;
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            ihdr.push_back(static_cast<uint8_t>(v >> shift));
    // These five bytes are depth, colour type, compression, filter method and interlace. With the
    // two sizes they make 13 bytes, so the returned header is 8 + 12 + 13 = 33 bytes long.
    ihdr.insert(ihdr.end(), {8, colourType, 0, 0, 0});
    appendChunk(png, "IHDR", ihdr);
    return png;
}

std::vector<uint8_t> pngFromFiltered(uint32_t width, uint32_t height, uint8_t colourType,
                                     const std::vector<uint8_t>& filtered) {
    std::vector<uint8_t> png = pngHeader(width, height, colourType);
    std::vector<uint8_t> packed(compressBound(static_cast<uLong>(filtered.size())));
    // Goes in as the room available and comes back as the bytes used. compressBound makes the room
    // sufficient for the worst case.
    uLongf packedSize = static_cast<uLongf>(packed.size());
    compress2(packed.data(), &packedSize, filtered.data(), static_cast<uLong>(filtered.size()), 6);
    packed.resize(packedSize);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", {});
    return png;
}

std::vector<PngChunk> pngChunks(const std::vector<uint8_t>& png) {
    std::vector<PngChunk> chunks;
    // Starts after the 8-byte signature. The 12 bytes are length, type and CRC, so an empty IEND
    // ending exactly at the end of the file still counts. The CRC is stepped over, neither kept
    // nor compared.
    for (size_t at = 8; at + 12 <= png.size();) {
        uint32_t length = uint32_t{png[at]} << 24 | uint32_t{png[at + 1]} << 16 |
                          uint32_t{png[at + 2]} << 8 | png[at + 3];
        PngChunk chunk;
        chunk.type.assign(png.begin() + static_cast<long>(at) + 4,
                          png.begin() + static_cast<long>(at) + 8);
        chunk.at = at;
        chunk.data.assign(png.begin() + static_cast<long>(at) + 8,
                          png.begin() + static_cast<long>(at + 8 + length));
        chunks.push_back(std::move(chunk));
        at += 12 + length;
    }
    return chunks;
}

// chunkBytes must be above zero, as it is the step of the cutting loop. Ten bytes of IDAT data
// with chunkBytes 4 give chunks of 0, 4, 4 and 2 bytes.
std::vector<uint8_t> rechunkIdat(const std::vector<uint8_t>& png, size_t chunkBytes) {
    std::vector<uint8_t> out(png.begin(), png.begin() + 8), idat;
    const std::vector<PngChunk> chunks = pngChunks(png);
    for (const PngChunk& c : chunks)
        if (c.type == "IDAT")
            idat.insert(idat.end(), c.data.begin(), c.data.end());
    bool written = false;
    for (const PngChunk& c : chunks) {
        if (c.type != "IDAT") {
            appendChunk(out, c.type.c_str(), c.data);
        } else if (!written) {
            // The first IDAT met writes the whole joined stream and later ones are skipped, so the
            // new run keeps its place among the other chunks.
            written = true;
            appendChunk(out, "IDAT", {});
            for (size_t at = 0; at < idat.size(); at += chunkBytes)
                appendChunk(
                    out, "IDAT",
                    std::vector<uint8_t>(
                        idat.begin() + static_cast<long>(at),
                        idat.begin() + static_cast<long>(std::min(idat.size(), at + chunkBytes))));
        }
    }
    return out;
}

std::vector<uint8_t> inflateIdat(const std::vector<uint8_t>& png) {
    std::vector<uint8_t> idat;
    for (const PngChunk& c : pngChunks(png))
        if (c.type == "IDAT")
            idat.insert(idat.end(), c.data.begin(), c.data.end());
    z_stream z{};
    inflateInit(&z);
    z.next_in = idat.data();
    z.avail_in = static_cast<uInt>(idat.size());
    std::vector<uint8_t> out;
    uint8_t buffer[1 << 14];
    int rc = Z_OK;
    // Z_OK means there may be more to come. Z_STREAM_END leaves the loop normally; an error leaves
    // it too, and what was inflated until then is returned.
    while (rc == Z_OK) {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
    }
    inflateEnd(&z);
    return out;
}

std::vector<uint8_t> randomFilteredRows(size_t rowBytes, size_t height, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> rows((rowBytes + 1) * height);
    for (size_t y = 0; y < height; ++y) {
        uint8_t* row = &rows[y * (rowBytes + 1)];
        // The remainder runs through the five PNG filters, 0 to 4, so five rows or more use each
        // of them. Row 0 gets filter 0.
        row[0] = static_cast<uint8_t>(y % 5);
        for (size_t i = 1; i <= rowBytes; ++i)
            row[i] = static_cast<uint8_t>(rng());
    }
    return rows;
}

} // namespace bvtest
