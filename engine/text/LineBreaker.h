#pragma once
// Splits a shaped paragraph into lines no wider than a maximum width.
//
// Break opportunities: after spaces; between CJK ideographs and kana (not before closing
// punctuation or small kana, not after opening punctuation); between Thai clusters (not before
// a following vowel or a cluster carrying the silent-letter mark, not after a leading vowel or
// a cluster that needs a final consonant); after a hyphen inside a word. Korean breaks at its
// spaces. A word wider than the whole line is broken between clusters, so only one cluster
// wider than the maximum can make a line overflow. Spaces at a line end hang outside the width.

#include <string_view>
#include <vector>

namespace bv {

struct LineRange {
    int begin = 0, end = 0; // characters of the line, trailing spaces included
    int contentEnd = 0;     // end without the trailing spaces
    float width = 0;        // advance width of [begin, contentEnd)
};

class LineBreaker {
public:
    // advances[i]: advance of the cluster starting at character i (0 inside a cluster);
    // clusterStart[i]: whether a cluster starts at i. maxWidth <= 0: one line.
    static std::vector<LineRange> breakLines(std::u32string_view chars,
                                             const std::vector<float>& advances,
                                             const std::vector<bool>& clusterStart, float maxWidth);

    // Whether a line may start at character i (0 < i < size) by the rules above.
    static bool canBreakBefore(std::u32string_view chars, int i);
};

} // namespace bv
