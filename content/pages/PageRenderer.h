#pragma once
// The coloring page of one species: black line art on white, 2000 x 1351 page pixels. The same
// drawing feeds the recognition target (PNG), the printed sheets (PDF, 300 dpi PNG) and, in the
// region style, the map of which model part each pixel skins.

#include <array>
#include <cstdint>
#include <string>

typedef struct _cairo cairo_t;
namespace cv {
class Mat;
}

namespace bv::pages {

enum class PageStyle : uint8_t {
    LineArt, // the page as printed
    Regions, // each part's drawing filled flat with its region color, no lines, no scenery
};

class PageRenderer {
public:
    // Draws into a context whose user space is page pixels (0..2000 x 0..1351).
    static void draw(cairo_t* cr, int index, PageStyle style);

    // The page rendered `width` pixels wide (height keeps the page's 2000:1351 aspect), 8-bit BGR.
    static cv::Mat render(int index, PageStyle style = PageStyle::LineArt, int width = 2000);

    // The flat color (RGB) of a region slot in the region style: slot = part index for a part's
    // own drawing, part index + TwinSlot for the shifted far-side copy.
    static constexpr int TwinSlot = 64;
    static std::array<uint8_t, 3> regionColor(int slot);

    // The mask (255 inside) of where one part is drawn, covered or not, at page resolution.
    static cv::Mat renderPart(int index, int partIndex);

    // Page pixel height of a page rendered `width` wide.
    static int heightFor(int width);
};

} // namespace bv::pages
