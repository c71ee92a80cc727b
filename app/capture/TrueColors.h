#pragma once
// True colors for a captured coloring: the camera saw the page under some light (a warm lamp,
// cool daylight, a dim room) and with its own exposure, so white paper comes out orange, blue
// or grey and the child's colors with it. The page tells the light: its unpainted paper is white
// and its printed lines are black. Where the page's own drawing (the line art) says paper, the
// brightest neutral stretch of it is taken for white, region by region so that light falling off
// across the page is taken out too; where it says line, the darkest is taken for black. Each
// channel is then scaled, in linear light, so that paper becomes white and lines black.
//
// On by default; the preference "TrueColors" = 0 or the command line's --raw-colors switch it off,
// and then the capture saves exactly the rectified picture.

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

#include "engine/image/Image.h"

namespace brimvale {

class TrueColors {
public:
    static constexpr const char* PrefKey = "TrueColors";

    // On unless the preference says 0 or the command line asked for raw colors.
    static bool enabled();
    // --raw-colors: off for this run, whatever the preference says (the preference is kept).
    static void setRawForRun(bool raw);

    struct Estimate {
        bool usable = false;
        cv::Vec3f paper; // linear RGB of white paper, on the page as a whole
        cv::Vec3f ink;   // linear RGB of the black lines
        int paperSamples = 0;
    };

    // What the page told about the light, and the tables that take it out. Rows are corrected
    // one at a time, from any thread and in any order, each to the same result wherever it is.
    class Correction {
    public:
        Estimate estimate;
        bool usable() const { return estimate.usable; }
        // Row y of the picture measured (RGBA), in place; rows and pixels beyond the page are
        // left as they are, and every row when the correction is not usable.
        void correctRow(int y, uint8_t* row) const;
        // Every row of `picture` (the one measured), on OpenCV's threads.
        void correctAll(bv::Image& picture) const;

    private:
        friend class TrueColors;
        int pageW_ = 0, pageH_ = 0, levels_ = 0;
        cv::Mat blockLevel_;       // gain level per block of the picture
        std::vector<uint8_t> lut_; // per level, per channel: 256 entries
        // per span of a row: the block left of its centre, and its weight towards the next
        std::vector<int> spanBlock_;
        std::vector<float> spanWeight_;
    };

    // Reads the light off `picture` (RGBA, row 0 at the top), whose pageW x pageH corner is the
    // page. `lineArt` is the page's own drawing, 8-bit gray (paper bright, lines dark), of any
    // size covering the whole page; without it the page's darkest and brightest parts are used.
    // A picture whose paper cannot be told (too dark, too few neutral pixels) gives a correction
    // that is not usable.
    static Correction measure(const bv::Image& picture, const cv::Mat& lineArt, int pageW,
                              int pageH);

    // Rows are corrected sixteen pixels at a time where the processor can (AVX-512 VBMI), else
    // one at a time, to the same bytes; off makes it one at a time everywhere (tests compare).
    static void setWideLookups(bool on);

    // measure, then every row corrected in place. Returns what it found.
    static Estimate correct(bv::Image& picture, const cv::Mat& lineArt, int pageW, int pageH);
};

} // namespace brimvale
