/*
 * Opens one font file with two libraries: FreeType draws glyph bitmaps, HarfBuzz serves shaping
 * and line metrics. open() returns a complete face, or null with an error text. Afterwards
 * rasterise() switches the FreeType face's single current size when needed, while shapingFont()
 * keeps one HarfBuzz font per pixel size. The destructor frees them all.
 */
#include "engine/text/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <cstring>

namespace bv {

std::unique_ptr<FontFace> FontFace::open(FT_LibraryRec_* library, const std::string& path,
                                         int faceIndex, std::string& error) {
    std::unique_ptr<FontFace> face(new FontFace());
    face->path_ = path;
    face->faceIndex_ = faceIndex;
    if (FT_New_Face(library, path.c_str(), faceIndex, &face->ftFace_) != 0) {
        // The early return runs the destructor, which must find null here and not a face to free.
        face->ftFace_ = nullptr;
        error = "Font file cannot be read: " + path;
        return nullptr;
    }
    if (!FT_IS_SCALABLE(face->ftFace_)) {
        error = "Font file is not a scalable font: " + path;
        return nullptr;
    }
    if (face->ftFace_->family_name)
        face->family_ = face->ftFace_->family_name;

    hb_blob_t* blob = hb_blob_create_from_file_or_fail(path.c_str());
    if (!blob) {
        error = "Font file cannot be read: " + path;
        return nullptr;
    }
    face->hbFace_ = hb_face_create(blob, static_cast<unsigned>(faceIndex));
    // The HarfBuzz face holds its own reference to the blob, so only ours is dropped.
    hb_blob_destroy(blob);
    return face;
}

FontFace::~FontFace() {
    for (auto& [size, font] : hbFonts_)
        hb_font_destroy(font);
    if (hbFace_)
        hb_face_destroy(hbFace_);
    if (ftFace_)
        FT_Done_Face(ftFace_);
}

// Returns 0, the missing-glyph index, when the font does not map the character.
std::uint32_t FontFace::glyphIndex(char32_t codepoint) const {
    return FT_Get_Char_Index(ftFace_, codepoint);
}

// Fonts stay owned by this face; callers must not destroy them.
hb_font_t* FontFace::shapingFont(int pixelSize) {
    auto it = hbFonts_.find(pixelSize);
    if (it != hbFonts_.end())
        return it->second;
    hb_font_t* font = hb_font_create(hbFace_);
    // Scale is in 1/64 pixel: size 20 gives 1280, hence the divisions by 64 in metrics().
    hb_font_set_scale(font, pixelSize * 64, pixelSize * 64);
    hb_font_set_ppem(font, static_cast<unsigned>(pixelSize), static_cast<unsigned>(pixelSize));
    hbFonts_.emplace(pixelSize, font);
    return font;
}

FontMetrics FontFace::metrics(int pixelSize) {
    hb_font_extents_t extents{};
    hb_font_get_h_extents(shapingFont(pixelSize), &extents);
    FontMetrics m;
    m.ascent = static_cast<float>(extents.ascender) / 64.0f;
    // HarfBuzz descenders are normally negative, below the baseline: -320 becomes a descent of 5.
    m.descent = static_cast<float>(-extents.descender) / 64.0f;
    m.lineGap = static_cast<float>(extents.line_gap) / 64.0f;
    return m;
}

GlyphBitmap FontFace::rasterise(std::uint32_t glyph, int pixelSize) {
    GlyphBitmap out;
    if (ftPixelSize_ != pixelSize) {
        if (FT_Set_Pixel_Sizes(ftFace_, 0, static_cast<FT_UInt>(pixelSize)) != 0)
            return out;
        // Recorded only after success, so a failed size is tried again.
        ftPixelSize_ = pixelSize;
    }
    // light hinting snaps heights only, so the shaper's unhinted advances still match the ink
    if (FT_Load_Glyph(ftFace_, glyph, FT_LOAD_TARGET_LIGHT) != 0)
        return out;
    FT_GlyphSlot slot = ftFace_->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) != 0) {
        return out;
    }
    const FT_Bitmap& bitmap = slot->bitmap;
    // Glyphs without ink, such as a space, give an empty bitmap.
    if (bitmap.width == 0 || bitmap.rows == 0)
        return out;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
        return out;
    }
    out.width = static_cast<int>(bitmap.width);
    out.height = static_cast<int>(bitmap.rows);
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.alpha.resize(static_cast<size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y) {
        // The pitch may include row padding, so rows are copied one by one into a tight buffer.
        const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
        std::uint8_t* dst = out.alpha.data() + static_cast<size_t>(y) * out.width;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            std::memcpy(dst, row, static_cast<size_t>(out.width));
        } else {
            for (int x = 0; x < out.width; ++x) {
                // Eight pixels share a byte, highest bit first: x = 10 tests 0x20 in byte 1.
                dst[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            }
        }
    }
    return out;
}

} // namespace bv
