/*
 * Chooses line ends for one paragraph from the advances of its clusters. breakLines takes
 * characters greedily, remembering the last place where canBreakBefore allowed a break, and falls
 * back to it when the next visible cluster would pass the limit. canBreakBefore applies its rules
 * in a fixed order, spaces first, then punctuation, then script, and leaves pairs of Thai
 * characters to thaiBreakBefore. The ranges returned follow one another without gaps, so every
 * character belongs to exactly one line.
 */
#include "engine/text/LineBreaker.h"

#include <cassert>
#include <string_view>

namespace bv {
namespace {

// The ideographic space and the zero-width space count too, so both allow a break after them and
// hang at a line end.
bool isSpace(char32_t c) {
    return c == ' ' || c == 0x3000 || c == 0x200B;
}

// Hangul syllables are left out, which is why Korean text breaks at its spaces and not between
// syllables.
bool isCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x2FFF) || // radicals
           (c >= 0x3000 && c <= 0x30FF) || // punctuation, hiragana, katakana
           (c >= 0x31F0 && c <= 0x31FF) || // katakana extensions
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x3FFFF);
}

bool isThai(char32_t c) {
    return c >= 0x0E00 && c <= 0x0E7F;
}

bool isThaiMark(char32_t c) {
    return c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E);
}

// characters a line must not start with
bool isClosing(char32_t c) {
    constexpr std::u32string_view closing =
        U")]}>,.:;!?%\u2019\u201D\u3001\u3002\u3009\u300B\u300D\u300F\u3011\u3015\u3017\u30FB"
        U"\u30FC\u3005\u309D\u309E\u30FD\u30FE\u3041\u3043\u3045\u3047\u3049\u3063\u3083\u3085"
        U"\u3087\u308E\u30A1\u30A3\u30A5\u30A7\u30A9\u30C3\u30E3\u30E5\u30E7\u30EE\u30F5\u30F6"
        U"\uFF01\uFF09\uFF0C\uFF0E\uFF1A\uFF1B\uFF1F\uFF3D\uFF5D";
    return closing.find(c) != std::u32string_view::npos;
}

// characters a line must not end with
bool isOpening(char32_t c) {
    constexpr std::u32string_view opening =
        U"([{<\u2018\u201C\u3008\u300A\u300C\u300E\u3010\u3014\u3016\uFF08\uFF3B\uFF5B";
    return opening.find(c) != std::u32string_view::npos;
}

// Latin, Greek and Cyrillic ranges. Digits are not included, so the hyphen rule does not split
// 10-20.
bool isLetter(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0x24F) ||
           (c >= 0x370 && c <= 0x52F);
}

// Expects i > 0 with Thai characters on both sides, and i at the start of a cluster; breakLines
// skips other positions before asking.
bool thaiBreakBefore(std::u32string_view chars, int i) {
    const char32_t cur = chars[static_cast<size_t>(i)];
    // following vowels, repetition and abbreviation signs belong to the syllable before
    if (cur == 0x0E30 || cur == 0x0E32 || cur == 0x0E33 || cur == 0x0E45 || cur == 0x0E46 ||
        cur == 0x0E2F) {
        return false;
    }
    // the base the silent-letter mark (thanthakhat) sits on ends the syllable before it
    for (size_t k = static_cast<size_t>(i) + 1; k < chars.size() && isThaiMark(chars[k]); ++k) {
        if (chars[k] == 0x0E4C)
            return false;
    }
    // the previous cluster: its base and marks
    int base = i - 1;
    // Steps back over the marks to the consonant or vowel that carries them, stopping at the first
    // character of the text.
    while (base > 0 && isThaiMark(chars[static_cast<size_t>(base)]))
        --base;
    const char32_t prevBase = chars[static_cast<size_t>(base)];
    if (prevBase >= 0x0E40 && prevBase <= 0x0E44)
        return false; // leading vowel
    // In จัน, asked at น (i = 2), base steps back from 1 to 0 and chars[1] is 0x0E31, so น stays
    // with its syllable.
    for (int k = base + 1; k < i; ++k) {
        const char32_t m = chars[static_cast<size_t>(k)];
        if (m == 0x0E31 || m == 0x0E47)
            return false; // these need a final consonant
    }
    return true;
}

} // namespace

bool LineBreaker::canBreakBefore(std::u32string_view chars, int i) {
    assert(i > 0 && i < static_cast<int>(chars.size()));
    const char32_t prev = chars[static_cast<size_t>(i - 1)];
    const char32_t cur = chars[static_cast<size_t>(i)];
    // A run of spaces stays whole on the line before it; the break comes after the last one.
    if (isSpace(cur))
        return false;
    if (isSpace(prev))
        return true;
    // Must come before the CJK test: the ideographic full stop 0x3002 lies in a CJK range too and
    // would otherwise be allowed to start a line.
    if (isClosing(cur) || isOpening(prev))
        return false;
    // One CJK side is enough, so a Latin word next to an ideograph can also move to the next line.
    if (isCjk(prev) || isCjk(cur))
        return true;
    if (isThai(prev) && isThai(cur))
        return thaiBreakBefore(chars, i);
    if (prev == '-' && i >= 2 && isLetter(chars[static_cast<size_t>(i - 2)]) && isLetter(cur))
        return true;
    return false;
}

std::vector<LineRange> LineBreaker::breakLines(std::u32string_view chars,
                                               const std::vector<float>& advances,
                                               const std::vector<bool>& clusterStart,
                                               float maxWidth) {
    const int n = static_cast<int>(chars.size());
    assert(advances.size() == chars.size() && clusterStart.size() == chars.size());
    // Running sums make the width of any range one subtraction; doubles keep rounding small over
    // long paragraphs.
    std::vector<double> prefix(static_cast<size_t>(n) + 1, 0.0);
    for (int i = 0; i < n; ++i)
        prefix[static_cast<size_t>(i) + 1] =
            prefix[static_cast<size_t>(i)] + advances[static_cast<size_t>(i)];
    const auto widthOf = [&](int a, int b) {
        return prefix[static_cast<size_t>(b)] - prefix[static_cast<size_t>(a)];
    };
    // a hair of tolerance so a text measured at exactly its own width does not wrap
    const double limit = static_cast<double>(maxWidth) + 0.01;

    std::vector<LineRange> lines;
    int begin = 0;
    // The body runs once even for empty text, which therefore gives one empty line of width 0.
    do {
        int end = n;
        if (maxWidth > 0) {
            int lastBreak = -1;
            // Starts at begin + 1, so a line takes at least one cluster however narrow the limit
            // is. That keeps end above begin and the outer loop moving.
            for (int i = begin + 1; i < n; ++i) {
                if (!clusterStart[static_cast<size_t>(i)])
                    continue;
                // Recorded before the width test, so a break directly in front of the cluster that
                // overflows can still be used.
                if (canBreakBefore(chars, i))
                    lastBreak = i;
                if (isSpace(chars[static_cast<size_t>(i)]))
                    continue;
                // i + 1 covers the whole cluster, as its full advance sits on its first character.
                // For "ab cd" at 10 per character and a maximum of 30, the c at 3 reaches 40, so
                // the line ends at 3 with contentEnd 2 and width 20.
                if (widthOf(begin, i + 1) > limit) {
                    end = lastBreak > begin ? lastBreak : i;
                    break;
                }
            }
        }
        int contentEnd = end;
        while (contentEnd > begin && isSpace(chars[static_cast<size_t>(contentEnd - 1)]))
            --contentEnd;
        lines.push_back(
            LineRange{begin, end, contentEnd, static_cast<float>(widthOf(begin, contentEnd))});
        begin = end;
    } while (begin < n);
    return lines;
}

} // namespace bv
