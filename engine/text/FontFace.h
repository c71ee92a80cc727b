#pragma once
// One font face (a file, or one face of a collection) opened once: FreeType for coverage and
// rasterising, HarfBuzz for shaping. Shaping fonts are made per pixel size on first use.
// Not thread-safe; the text engine runs on the frame thread.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct hb_face_t;
struct hb_font_t;

namespace bv {

// An 8-bit coverage bitmap; (left, top) place its top-left corner relative to the pen on the
// baseline, top counted upwards.
struct GlyphBitmap {
    int width = 0, height = 0;
    int left = 0, top = 0;
    std::vector<std::uint8_t> alpha; // width x height, rows top to bottom
};

struct FontMetrics {
    float ascent = 0;  // above the baseline, pixels
    float descent = 0; // below the baseline, pixels (positive)
    float lineGap = 0;
};

class FontFace {
public:
    // Opens the face; on failure returns null and sets `error` to a line for the log.
    static std::unique_ptr<FontFace> open(FT_LibraryRec_* library, const std::string& path,
                                          int faceIndex, std::string& error);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const std::string& path() const { return path_; }
    int faceIndex() const { return faceIndex_; }
    const std::string& family() const { return family_; }

    // Nominal glyph of a character; 0 when the face lacks it.
    std::uint32_t glyphIndex(char32_t codepoint) const;
    bool hasGlyph(char32_t codepoint) const { return glyphIndex(codepoint) != 0; }

    // HarfBuzz font scaled so that positions are in 1/64 pixel at this size.
    hb_font_t* shapingFont(int pixelSize);
    FontMetrics metrics(int pixelSize);
    // Empty bitmap for glyphs without ink (spaces) or that fail to render.
    GlyphBitmap rasterise(std::uint32_t glyph, int pixelSize);

private:
    FontFace() = default;

    std::string path_;
    int faceIndex_ = 0;
    std::string family_;
    FT_FaceRec_* ftFace_ = nullptr;
    int ftPixelSize_ = 0;
    hb_face_t* hbFace_ = nullptr;
    std::map<int, hb_font_t*> hbFonts_;
};

} // namespace bv
