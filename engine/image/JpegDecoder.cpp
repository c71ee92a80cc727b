// JPEG through libjpeg(-turbo). libjpeg reports errors by calling back; we leave with longjmp, so
// the functions that call into libjpeg keep no object with a destructor alive across those calls.
#include <csetjmp>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include "engine/image/ImageDecoders.h"

namespace bv::detail {
namespace {

struct JpegErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void onJpegError(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings mean the data is damaged (libjpeg would fill the rest with grey), except for a few
// that real cameras and editors produce on good pictures.
void onJpegMessage(j_common_ptr cinfo, int level) {
    if (level >= 0)
        return; // trace output
    switch (cinfo->err->msg_code) {
    case JWRN_ADOBE_XFORM:
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_JFIF_MAJOR:
    case JWRN_BOGUS_ICC:
        return;
    default:
        onJpegError(cinfo);
    }
}

// Adobe writes CMYK inverted, which is what nearly every CMYK JPEG in the wild is.
void cmykToRgb(const uint8_t* cmyk, uint8_t* rgb, int width, bool inverted) {
    for (int x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        int c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted)
            c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        rgb[0] = static_cast<uint8_t>(c * k / 255);
        rgb[1] = static_cast<uint8_t>(m * k / 255);
        rgb[2] = static_cast<uint8_t>(y * k / 255);
    }
}

// Returns false with `sizeError` set for pictures we refuse; libjpeg errors longjmp out.
bool readJpeg(jpeg_decompress_struct& cinfo, const uint8_t* data, size_t size, Image& image,
              std::vector<uint8_t>& cmykRow, std::string& sizeError) {
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        sizeError = "JPEG holds no picture";
        return false;
    }
    sizeError = checkImageSize(cinfo.image_width, cinfo.image_height);
    if (!sizeError.empty())
        return false;

    bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != (cmyk ? 4 : 3)) {
        sizeError = "unsupported JPEG colour layout";
        return false;
    }

    image.width = static_cast<int>(cinfo.output_width);
    image.height = static_cast<int>(cinfo.output_height);
    image.channels = 3;
    const size_t rowBytes = image.rowBytes();
    // the buffer grows row by row, so a damaged file that claims a huge size fails early
    // without ever touching the memory its header asked for
    image.pixels.reserve(rowBytes * static_cast<size_t>(image.height));
    if (cmyk)
        cmykRow.resize(static_cast<size_t>(image.width) * 4);
    while (cinfo.output_scanline < cinfo.output_height) {
        size_t start = static_cast<size_t>(cinfo.output_scanline) * rowBytes;
        image.pixels.resize(start + rowBytes);
        JSAMPROW row = cmyk ? cmykRow.data() : image.pixels.data() + start;
        jpeg_read_scanlines(&cinfo, &row, 1);
        if (cmyk)
            cmykToRgb(cmykRow.data(), image.pixels.data() + start, image.width,
                      cinfo.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

} // namespace

bool decodeJpeg(const uint8_t* data, size_t size, Image& out, std::string& error) {
    // everything with a destructor lives before setjmp
    Image image;
    std::vector<uint8_t> cmykRow;
    std::string sizeError;
    jpeg_decompress_struct cinfo{};
    JpegErrors errors{};

    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onJpegError;
    errors.base.emit_message = onJpegMessage;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        error = std::string("bad JPEG data (") + errors.message + ")";
        return false;
    }
    jpeg_create_decompress(&cinfo);
    bool ok = readJpeg(cinfo, data, size, image, cmykRow, sizeError);
    jpeg_destroy_decompress(&cinfo);
    if (!ok) {
        error = sizeError;
        return false;
    }
    out = std::move(image);
    return true;
}

} // namespace bv::detail
