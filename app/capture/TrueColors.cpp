#include "app/capture/TrueColors.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/core/Prefs.h"

namespace brimvale {
namespace {

std::atomic<bool> rawForRun{false};

constexpr int SmallWidth = 400;        // the light is read from the page at about this width
constexpr int Block = 64;              // picture pixels per side of a square of one gain
constexpr int GridX = 8, GridY = 6;    // regions the paper's brightness is followed over
constexpr int Span = 8;                // pixels of a row that share one gain level
constexpr int MaxLevels = 256;         // gain levels with their own tables
constexpr double MaxLevelStep = 0.002; // relative gain between neighbouring levels

struct Tables {
    std::array<float, 256> toLinear;
    static constexpr int Steps = 4096;
    std::array<uint8_t, Steps + 1> toSrgb;
    Tables() {
        for (int i = 0; i < 256; ++i) {
            const float v = float(i) / 255.0f;
            toLinear[size_t(i)] =
                v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
        }
        for (int i = 0; i <= Steps; ++i) {
            const float l = float(i) / Steps;
            const float v = l <= 0.0031308f ? l * 12.92f : 1.055f * std::pow(l, 1 / 2.4f) - 0.055f;
            toSrgb[size_t(i)] = uint8_t(std::clamp(std::lround(v * 255.0f), 0L, 255L));
        }
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

float luminance(const cv::Vec3f& c) {
    return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2];
}

float quantile(std::vector<float>& v, double q) {
    if (v.empty())
        return 0;
    const size_t k = std::min(v.size() - 1, size_t(q * double(v.size() - 1)));
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(k), v.end());
    return v[k];
}

cv::Vec3f medianOf(const std::vector<cv::Vec3f>& samples) {
    cv::Vec3f m;
    std::vector<float> channel(samples.size());
    for (int c = 0; c < 3; ++c) {
        for (size_t i = 0; i < samples.size(); ++i)
            channel[i] = samples[i][c];
        m[c] = quantile(channel, 0.5);
    }
    return m;
}

} // namespace

bool TrueColors::enabled() {
    return !rawForRun && bv::Prefs::getInt(PrefKey, 1) != 0;
}

void TrueColors::setRawForRun(bool raw) {
    rawForRun = raw;
}

TrueColors::Correction TrueColors::measure(const bv::Image& picture, const cv::Mat& lineArt,
                                           int pageW, int pageH) {
    Correction result;
    Estimate& e = result.estimate;
    if (picture.channels != 4 || !picture.valid() || picture.empty())
        return result;
    pageW = std::clamp(pageW, 0, picture.width);
    pageH = std::clamp(pageH, 0, picture.height);
    if (pageW < 16 || pageH < 16)
        return result;
    const Tables& t = tables();
    const cv::Mat whole(picture.height, picture.width, CV_8UC4,
                        const_cast<uint8_t*>(picture.pixels.data()));
    const cv::Mat page = whole(cv::Rect(0, 0, pageW, pageH));

    // the page small, in linear light: a whole number of pixels per small one keeps the
    // averaging cheap
    const int shrink = std::clamp(pageW / SmallWidth, 1, 256);
    const cv::Size small(pageW / shrink, pageH / shrink);
    // (each small pixel averages its block's middle row: the light changes slowly, and reading
    // every row of the picture cost more than all the rest of the estimate; OpenCV's area
    // resize is slower still on four channels)
    cv::Mat small8(small, CV_8UC4);
    cv::Mat lin(small, CV_32FC3);
    // the rounded average of `shrink` bytes by their sum: a division per byte cost more than
    // the sums
    std::vector<uint8_t> average(size_t(255 * shrink + 1));
    for (size_t v = 0; v < average.size(); ++v)
        average[v] = uint8_t((uint32_t(v) + uint32_t(shrink / 2)) / uint32_t(shrink));
    cv::parallel_for_(cv::Range(0, small.height), [&](const cv::Range& range) {
        for (int y = range.start; y < range.end; ++y) {
            const uint8_t* in = page.ptr<uint8_t>(y * shrink + shrink / 2);
            uint8_t* out = small8.ptr<uint8_t>(y);
            for (int x = 0; x < small.width; ++x, in += 4 * shrink) {
                // the four channels summed at once, two to a 32-bit word (255 * shrink fits
                // in 16 bits); red is the word's low byte
                static_assert(std::endian::native == std::endian::little);
                uint32_t redBlue = 0, greenAlpha = 0;
                for (int k = 0; k < shrink; ++k) {
                    uint32_t pixel;
                    std::memcpy(&pixel, in + 4 * k, 4);
                    redBlue += pixel & 0x00ff00ffu;
                    greenAlpha += (pixel >> 8) & 0x00ff00ffu;
                }
                out[4 * x] = average[redBlue & 0xffffu];
                out[4 * x + 1] = average[greenAlpha & 0xffffu];
                out[4 * x + 2] = average[redBlue >> 16];
                out[4 * x + 3] = average[greenAlpha >> 16];
            }
            cv::Vec3f* l = lin.ptr<cv::Vec3f>(y);
            for (int x = 0; x < small.width; ++x)
                l[x] = {t.toLinear[out[4 * x]], t.toLinear[out[4 * x + 1]],
                        t.toLinear[out[4 * x + 2]]};
        }
    });
    // where the drawing has lines and where it has paper
    cv::Mat art;
    if (!lineArt.empty() && lineArt.type() == CV_8UC1) {
        cv::resize(lineArt, art, small, 0, 0, cv::INTER_LINEAR);
    } else {
        // no drawing to go by: the brightest channel of the picture itself, where only lines
        // (and the darkest paints) are dark
        cv::Mat channels[4];
        cv::split(small8, channels);
        art = cv::max(channels[0], cv::max(channels[1], channels[2]));
        cv::normalize(art, art, 0, 255, cv::NORM_MINMAX);
    }
    cv::Mat lines = art < 90, nearLines, paperMask;
    cv::dilate(lines, nearLines, cv::getStructuringElement(cv::MORPH_RECT, {5, 5}));
    paperMask = (art > 200) & ~nearLines;
    // the cut's outer edge may show a sliver of what lies beyond the page
    const int mx = small.width * 3 / 100 + 1, my = small.height * 3 / 100 + 1;
    cv::Mat inner(small, CV_8U, cv::Scalar(0));
    inner(cv::Rect(mx, my, small.width - 2 * mx, small.height - 2 * my)).setTo(255);
    paperMask &= inner;
    lines &= inner;

    // black: the darkest tenth of the lines, channel by channel
    cv::Vec3f ink(0, 0, 0);
    {
        std::array<std::vector<float>, 3> v;
        for (int y = 0; y < small.height; ++y)
            for (int x = 0; x < small.width; ++x)
                if (lines.at<uint8_t>(y, x))
                    for (int c = 0; c < 3; ++c)
                        v[size_t(c)].push_back(lin.at<cv::Vec3f>(y, x)[c]);
        if (v[0].size() >= 50)
            for (int c = 0; c < 3; ++c)
                ink[c] = quantile(v[size_t(c)], 0.1);
    }

    // white: paper reflects every channel of the light more than any paint does, so each
    // channel's brightest stretch (where the drawing has no lines) is taken for the paper's
    // first; then the paper is every such stretch that has the same hue and about that brightness
    std::vector<cv::Vec3f> candidates;
    std::vector<cv::Point> where;
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x)
            if (paperMask.at<uint8_t>(y, x)) {
                candidates.push_back(lin.at<cv::Vec3f>(y, x));
                where.emplace_back(x, y);
            }
    if (candidates.size() < 100)
        return result;
    cv::Vec3f first;
    {
        std::vector<float> channel(candidates.size());
        for (int c = 0; c < 3; ++c) {
            for (size_t i = 0; i < candidates.size(); ++i)
                channel[i] = candidates[i][c];
            first[c] = quantile(channel, 0.997);
        }
    }
    if (luminance(first) < 0.01f)
        return result; // too dark to tell anything
    std::vector<cv::Vec3f> paper;
    std::vector<cv::Point> paperAt;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const cv::Vec3f& c = candidates[i];
        float lo = 1e9f, hi = 0;
        for (int k = 0; k < 3; ++k) {
            const float r = c[k] / std::max(first[k], 1e-4f);
            lo = std::min(lo, r);
            hi = std::max(hi, r);
        }
        // the same hue as the paper's brightest, and lit at least half as well
        if (lo > 0.5f && hi < 1.25f && hi < 1.12f * lo) {
            paper.push_back(c);
            paperAt.push_back(where[i]);
        }
    }
    if (paper.size() < 60)
        return result;
    const cv::Vec3f white = medianOf(paper);
    const float whiteY = luminance(white);
    for (int c = 0; c < 3; ++c)
        ink[c] = std::min(ink[c], 0.5f * white[c]);

    // how bright the paper is region by region: light that falls off across the page
    cv::Mat gain(GridY, GridX, CV_32F, cv::Scalar(0));
    {
        std::vector<std::vector<float>> cells(size_t(GridX * GridY));
        for (size_t i = 0; i < paper.size(); ++i) {
            const int gx = std::min(GridX - 1, paperAt[i].x * GridX / small.width);
            const int gy = std::min(GridY - 1, paperAt[i].y * GridY / small.height);
            cells[size_t(gy * GridX + gx)].push_back(luminance(paper[i]) / whiteY);
        }
        float sum = 0;
        int known = 0;
        for (int i = 0; i < GridX * GridY; ++i)
            if (cells[size_t(i)].size() >= 12) {
                const float g = std::clamp(quantile(cells[size_t(i)], 0.5), 0.3f, 3.0f);
                gain.at<float>(i / GridX, i % GridX) = g;
                sum += g;
                ++known;
            }
        const float fill = known ? sum / float(known) : 1.0f;
        // a region without paper takes its neighbours' light, or the page's
        cv::Mat filled = gain.clone();
        for (int gy = 0; gy < GridY; ++gy)
            for (int gx = 0; gx < GridX; ++gx) {
                if (gain.at<float>(gy, gx) > 0)
                    continue;
                float s = 0;
                int n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int x = gx + dx, y = gy + dy;
                        if (x >= 0 && y >= 0 && x < GridX && y < GridY &&
                            gain.at<float>(y, x) > 0) {
                            s += gain.at<float>(y, x);
                            ++n;
                        }
                    }
                filled.at<float>(gy, gx) = n ? s / float(n) : fill;
            }
        gain = filled;
    }
    // one gain per block of the picture, the regions' gains interpolated between their centres
    const int bw = (pageW + Block - 1) / Block, bh = (pageH + Block - 1) / Block;
    cv::Mat blockGain;
    cv::resize(gain, blockGain, {bw, bh}, 0, 0, cv::INTER_LINEAR);
    cv::GaussianBlur(blockGain, blockGain, {0, 0}, 1.0);
    // The correction of a channel value depends only on that value and the local gain, so it is
    // a lookup table per gain level: the gains are spread over levels a fraction of a percent
    // apart (under one step of the 8-bit output) and each span of a row takes its level's tables.
    double gMin, gMax;
    cv::minMaxLoc(blockGain, &gMin, &gMax);
    const double logRange = std::log(gMax / gMin);
    const int levels = std::clamp(int(std::ceil(logRange / MaxLevelStep)) + 1, 1, MaxLevels);
    const double levelStep = levels > 1 ? logRange / (levels - 1) : 1.0;
    std::vector<uint8_t> lut(size_t(levels) * 3 * 256);
    for (int l = 0; l < levels; ++l) {
        const float g = float(gMin * std::exp(l * levelStep));
        for (int c = 0; c < 3; ++c) {
            const float k = float(Tables::Steps) / std::max(white[c] * g - ink[c], 1e-3f);
            uint8_t* out = &lut[(size_t(l) * 3 + size_t(c)) * 256];
            for (int i = 0; i < 256; ++i) {
                const float v = (t.toLinear[size_t(i)] - ink[c]) * k;
                out[i] = t.toSrgb[size_t(std::clamp(int(v + 0.5f), 0, Tables::Steps))];
            }
        }
    }
    // the level of each block, interpolated per span so the light's fall-off leaves no edges
    cv::Mat blockLevel(bh, bw, CV_32F);
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x)
            blockLevel.at<float>(y, x) =
                levels > 1 ? float(std::log(double(blockGain.at<float>(y, x)) / gMin) / levelStep)
                           : 0.0f;
    e.usable = true;
    e.paper = white;
    e.ink = ink;
    e.paperSamples = int(paper.size());
    result.pageW_ = pageW;
    result.pageH_ = pageH;
    result.levels_ = levels;
    result.blockLevel_ = blockLevel;
    // each span's place between the blocks' centres, the same on every row
    for (int x0 = 0; x0 < pageW; x0 += Span) {
        const int x1 = std::min(x0 + Span, pageW);
        const float fx = std::clamp((0.5f * float(x0 + x1)) / Block - 0.5f, 0.0f, float(bw - 1));
        result.spanBlock_.push_back(int(fx));
        result.spanWeight_.push_back(fx - float(int(fx)));
    }
    result.lut_ = std::move(lut);
    return result;
}

namespace {

// The three channels of pixels [from, to) through their level's tables (red, green, blue, 256
// entries each).
void lookUp(uint8_t* from, uint8_t* to, const uint8_t* tables) {
    const uint8_t* r = tables;
    const uint8_t* g = r + 256;
    const uint8_t* b = g + 256;
    for (uint8_t* q = from; q < to; q += 4) {
        q[0] = r[q[0]];
        q[1] = g[q[1]];
        q[2] = b[q[2]];
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define BV_WIDE_LOOKUPS 1

// One channel of the bytes `where` says through a 256-entry table: four registers, looked up
// 128 entries at a time by each byte's low seven bits, the two halves chosen by its top bit.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i
lookUpChannel(__m512i in, __mmask64 top, __m512i out, const uint8_t* table, __mmask64 where) {
    const __m512i low =
        _mm512_permutex2var_epi8(_mm512_loadu_si512(table), in, _mm512_loadu_si512(table + 64));
    const __m512i high = _mm512_permutex2var_epi8(_mm512_loadu_si512(table + 128), in,
                                                  _mm512_loadu_si512(table + 192));
    out = _mm512_mask_mov_epi8(out, where & ~top, low);
    return _mm512_mask_mov_epi8(out, where & top, high);
}

// Sixteen pixels, two spans of eight with the tables `a` and `b`, in one register: a tenth of
// the work of looking each byte up on its own.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void lookUp16(uint8_t* q, const uint8_t* a,
                                                                     const uint8_t* b) {
    const __m512i in = _mm512_loadu_si512(q);
    const __mmask64 top = _mm512_movepi8_mask(in);
    constexpr __mmask64 red = 0x1111111111111111ull, firstHalf = 0xffffffffull;
    __m512i out = in;
    for (int c = 0; c < 3; ++c) {
        const __mmask64 channel = red << c;
        if (a == b) {
            out = lookUpChannel(in, top, out, a + 256 * c, channel);
        } else {
            out = lookUpChannel(in, top, out, a + 256 * c, channel & firstHalf);
            out = lookUpChannel(in, top, out, b + 256 * c, channel & ~firstHalf);
        }
    }
    _mm512_storeu_si512(q, out);
}

bool wideLookupsAvailable() {
    static const bool available = __builtin_cpu_supports("avx512f") &&
                                  __builtin_cpu_supports("avx512bw") &&
                                  __builtin_cpu_supports("avx512vbmi");
    return available;
}
#endif

std::atomic<bool> wideLookupsWanted{true};

} // namespace

void TrueColors::setWideLookups(bool on) {
    wideLookupsWanted = on;
}

void TrueColors::Correction::correctRow(int y, uint8_t* p) const {
    if (!estimate.usable || y < 0 || y >= pageH_)
        return;
    const int bw = blockLevel_.cols, bh = blockLevel_.rows;
    const float fy = std::clamp((y + 0.5f) / Block - 0.5f, 0.0f, float(bh - 1));
    const int y0 = int(fy), y1 = std::min(y0 + 1, bh - 1);
    const float wy = fy - float(y0);
    const float* l0 = blockLevel_.ptr<float>(y0);
    const float* l1 = blockLevel_.ptr<float>(y1);
    // the row's level at each block, then each span's between two of them
    float onStack[64];
    std::vector<float> onHeap;
    float* rowLevel = onStack;
    if (bw > 64) {
        onHeap.resize(size_t(bw));
        rowLevel = onHeap.data();
    }
    for (int b = 0; b < bw; ++b)
        rowLevel[b] = l0[b] * (1 - wy) + l1[b] * wy;
    auto tablesAt = [&](int x0) {
        const size_t span = size_t(x0 / Span);
        const int b0 = spanBlock_[span], b1 = std::min(b0 + 1, bw - 1);
        const float wx = spanWeight_[span];
        const float level = rowLevel[b0] * (1 - wx) + rowLevel[b1] * wx;
        return &lut_[size_t(std::clamp(int(level + 0.5f), 0, levels_ - 1)) * 3 * 256];
    };
    int x0 = 0;
#ifdef BV_WIDE_LOOKUPS
    if (wideLookupsWanted.load(std::memory_order_relaxed) && wideLookupsAvailable())
        for (; x0 + 2 * Span <= pageW_; x0 += 2 * Span)
            lookUp16(p + 4 * x0, tablesAt(x0), tablesAt(x0 + Span));
#endif
    for (; x0 < pageW_; x0 += Span)
        lookUp(p + 4 * x0, p + 4 * std::min(x0 + Span, pageW_), tablesAt(x0));
}

void TrueColors::Correction::correctAll(bv::Image& picture) const {
    if (!usable() || picture.channels != 4 || !picture.valid())
        return;
    cv::parallel_for_(cv::Range(0, std::min(pageH_, picture.height)), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y)
            correctRow(y, picture.row(y));
    });
}

TrueColors::Estimate TrueColors::correct(bv::Image& picture, const cv::Mat& lineArt, int pageW,
                                         int pageH) {
    const Correction c = measure(picture, lineArt, pageW, pageH);
    c.correctAll(picture);
    return c.estimate;
}

} // namespace brimvale
