/*
 * Paints the park's pictures pixel by pixel from smooth noise and fixed colours. The ground
 * picture asks ParkLayout for the distances to the paths and the lake, so its sand and ink fall
 * where the ground mesh is shaped for them. Colours are mixed as floats and turned into bytes at
 * the end by put. Row 0 is the top of a picture while v grows upward, and the mesh builders'
 * texture coordinates count on that.
 */
#include "tools/park/ParkTextures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tools/park/ParkLayout.h"
#include "tools/park/ParkMeshes.h"

namespace bv::park {
namespace {

constexpr float Pi = 3.14159265f;

struct C3 {
    float r, g, b;
};
// t is clamped here, so callers may pass a value that overshoots without leaving the range between
// a and b.
C3 mix(C3 a, C3 b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
C3 shade(C3 a, float k) {
    return {a.r * k, a.g * k, a.b * k};
}

// Gives a repeatable value from 0 to 1, both included. Negative coordinates wrap when made
// unsigned, which the language defines, so they hash as steadily as positive ones.
float hash(int x, int y, int seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 1442695041u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xffffff) / float(0xffffff);
}
// smooth value noise, wrapping every `period` cells
float noise(float x, float y, int seed, int period = 1 << 20) {
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    float fx = x - float(x0), fy = y - float(y0);
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    auto at = [&](int i, int j) {
        // % keeps the sign of a negative number, so period is added and the remainder taken again:
        // with period 8, cell -1 becomes 7 and cell 8 becomes 0.
        return hash(((i % period) + period) % period, ((j % period) + period) % period, seed);
    };
    float a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    return a + (b - a) * fx + (c - a) * fy + (a - b - c + d) * fx * fy;
}

// x and y are not checked and must lie inside the image, which needs at least three channels.
// alpha is ignored unless there are four. Adding 0.5 rounds to the nearest byte.
void put(Image& img, int x, int y, C3 c, float alpha = 1) {
    uint8_t* p = img.row(y) + size_t(x) * size_t(img.channels);
    p[0] = uint8_t(std::clamp(c.r, 0.0f, 1.0f) * 255 + 0.5f);
    p[1] = uint8_t(std::clamp(c.g, 0.0f, 1.0f) * 255 + 0.5f);
    p[2] = uint8_t(std::clamp(c.b, 0.0f, 1.0f) * 255 + 0.5f);
    if (img.channels == 4)
        p[3] = uint8_t(std::clamp(alpha, 0.0f, 1.0f) * 255 + 0.5f);
}

const C3 Grass{0.42f, 0.80f, 0.27f}, GrassLight{0.62f, 0.90f, 0.33f},
    GrassDark{0.28f, 0.64f, 0.22f};
const C3 Sand{0.98f, 0.84f, 0.55f}, SandDark{0.90f, 0.70f, 0.42f}, Ink{0.30f, 0.20f, 0.12f};
const C3 LakeBed{0.38f, 0.62f, 0.62f};

} // namespace

Image groundTexture(int size) {
    Image img(size, size, 3);
    float w = ParkMaxX - ParkMinX, d = ParkMaxZ - ParkMinZ;
    float texel = w / float(size); // world units per pixel, for soft edges one pixel wide
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            float x = ParkMinX + (float(px) + 0.5f) / float(size) * w;
            // Rows run down the picture while z runs up it, so the first row lies along ParkMaxZ;
            // groundMesh sets v to match.
            float z = ParkMinZ + (1 - (float(py) + 0.5f) / float(size)) * d;
            // broad soft patches of lighter and deeper green, never dark enough to read as dirt
            float n = noise(x * 0.18f, z * 0.18f, 1) * 0.55f + noise(x * 0.7f, z * 0.7f, 2) * 0.3f +
                      noise(x * 3.0f, z * 3.0f, 10) * 0.15f;
            C3 c = mix(Grass, GrassLight, std::clamp((n - 0.3f) * 1.6f, 0.0f, 1.0f));
            // short blade strokes
            float blade = noise(x * 9, z * 2.2f, 11);
            if (blade > 0.78f)
                c = mix(c, GrassDark, (blade - 0.78f) * 2.5f);
            float pd = pathDistance(x, z);
            float lr = lakeRadius(x, z);
            float pathEdge = PathHalfWidth;
            // The share of the pixel covered by sand: 0.5 when its middle is exactly on the edge,
            // 1 from half a texel inside, 0 from half a texel outside.
            float inPath = 1 - std::clamp((pd - pathEdge) / texel + 0.5f, 0.0f, 1.0f);
            if (inPath > 0) {
                float pn = noise(x * 2.5f, z * 2.5f, 4);
                C3 sand = mix(Sand, SandDark, pn * 0.6f);
                if (hash(px, py, 5) > 0.985f)
                    sand = shade(sand, 0.88f); // pebbles
                c = mix(c, sand, inPath);
            }
            // the inked outline of the paths, as on the pages, soft at its edges
            float ink = 1 - std::clamp((std::fabs(pd - pathEdge) - 0.05f) / texel, 0.0f, 1.0f);
            c = mix(c, Ink, ink * 0.85f);
            // A limit to save work: wet reaches 0 at 1.22 and line at 1.21, so stopping at 1.3
            // leaves no visible step. The lake is painted after the paths and covers them where
            // they meet.
            if (lr < 1.3f) {
                C3 shore = mix(Sand, SandDark, noise(x * 3, z * 3, 6) * 0.5f);
                C3 bed = mix(LakeBed, shore, std::clamp((lr - 0.95f) / 0.1f, 0.0f, 1.0f));
                float wet = 1 - std::clamp((lr - 1.2f) / 0.02f, 0.0f, 1.0f);
                c = mix(c, bed, wet);
                float line = 1 - std::clamp((std::fabs(lr - 1.2f) - 0.004f) / 0.006f, 0.0f, 1.0f);
                c = mix(c, Ink, line * 0.8f);
            }
            put(img, px, py, c);
        }
    return img;
}

Image paletteTexture() {
    // Indexed by Swatch, so the colours must stay in the order of that enum.
    const C3 colors[SwatchCount] = {
        {0.55f, 0.34f, 0.18f}, {0.30f, 0.72f, 0.25f}, {0.52f, 0.85f, 0.30f}, {0.18f, 0.55f, 0.22f},
        {0.16f, 0.55f, 0.36f}, {0.10f, 0.40f, 0.28f}, {0.56f, 0.55f, 0.60f}, {0.68f, 0.66f, 0.70f},
        {0.20f, 0.62f, 0.25f}, {0.40f, 0.78f, 0.32f}, {1.00f, 0.45f, 0.55f}, {1.00f, 0.85f, 0.20f},
        {0.65f, 0.50f, 1.00f}, {1.00f, 1.00f, 1.00f}, {0.80f, 0.56f, 0.32f}, {0.60f, 0.38f, 0.20f},
        {0.90f, 0.80f, 0.35f}, {0.98f, 0.92f, 0.55f}, {0.86f, 0.28f, 0.24f}, {0.64f, 0.16f, 0.16f},
        {0.98f, 0.95f, 0.86f}, {1.00f, 0.80f, 0.10f}, {1.00f, 0.50f, 0.80f}, {1.00f, 1.00f, 1.00f},
    };
    const int cell = 16;
    Image img(8 * cell, 8 * cell, 3);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            int s = (y / cell) * 8 + x / cell;
            // Cells past the last swatch are white, which also keeps the index inside colors.
            put(img, x, y, s < SwatchCount ? colors[s] : C3{1, 1, 1});
        }
    return img;
}

Image waterTexture(int size) {
    Image img(size, size, 3);
    const C3 deep{0.16f, 0.52f, 0.92f}, light{0.45f, 0.78f, 1.0f};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = float(x) / float(size), v = float(y) / float(size);
            // The noise wraps after 8 cells and v * 6 gives six whole waves, so the picture tiles
            // in both directions, as waterMesh needs when it repeats it.
            float n = noise(u * 8, v * 8, 7, 8);
            float wave = std::sin((v * 6 + n * 0.9f) * 2 * Pi);
            C3 c = mix(deep, light, n * 0.5f);
            if (wave > 0.93f)
                c = mix(c, C3{1, 1, 1}, 0.7f);
            put(img, x, y, c);
        }
    return img;
}

Image hillsTexture() {
    Image img(4, 256, 3);
    const C3 stops[] = {{0.40f, 0.76f, 0.28f},
                        {0.24f, 0.58f, 0.26f},
                        {0.32f, 0.55f, 0.50f},
                        {0.50f, 0.62f, 0.78f},
                        {0.96f, 0.97f, 1.0f}};
    for (int y = 0; y < 256; ++y) {
        float t = 1 - float(y) / 255; // v up: the top row is the highest ground
        float f = t * 4;
        // In the top row f is exactly 4, and without the limit i + 1 would read past the five
        // stops. hillsMesh maps 40 units of height onto the picture, which puts the stops 10 units
        // apart.
        int i = std::min(int(f), 3);
        C3 c = mix(stops[i], stops[i + 1], f - float(i));
        for (int x = 0; x < 4; ++x)
            put(img, x, y, c);
    }
    return img;
}

Image skyTexture(int width, int height) {
    Image img(width, height, 3);
    const C3 top{0.30f, 0.62f, 0.98f}, horizon{0.80f, 0.92f, 1.0f}, ground{0.55f, 0.78f, 0.50f};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float lat = (0.5f - (float(y) + 0.5f) / float(height)) * Pi; // +pi/2 at the top
            float lon = float(x) / float(width);
            // The power below 1 brings the deeper blue in early: a quarter of the way up, 0.25 to
            // the 0.6 is already about 0.44 of the top colour.
            C3 c = lat > 0 ? mix(horizon, top, std::pow(lat / (Pi / 2), 0.6f)) : ground;
            if (lat > 0.02f && lat < 0.7f) {
                // puffy clouds in a band above the horizon, wrapping round
                float n = noise(lon * 24, lat * 9, 8, 24) * 0.65f +
                          noise(lon * 60, lat * 20, 9, 60) * 0.35f;
                // Zero at both ends of the band, so the clouds thin out there instead of stopping
                // at a hard line.
                float band = std::sin(std::clamp((lat - 0.02f) / 0.68f, 0.0f, 1.0f) * Pi);
                float cloud = std::clamp((n * band - 0.42f) * 6, 0.0f, 1.0f);
                c = mix(c, C3{1, 1, 1}, cloud);
            }
            put(img, x, y, c);
        }
    return img;
}

Image arrowTexture() {
    Image img(256, 64, 4);
    const C3 band{1.0f, 0.86f, 0.25f}, chevron{1.0f, 0.45f, 0.10f};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x) {
            float u = float(x) / 64, v = float(y) / 64 - 0.5f; // four chevrons across
            float f = u - std::floor(u);
            // The middle of the stripe moves from f = 0.3 on the centre line to about 0.55 beside
            // the border, which bends it into a V with its tip toward smaller u. It stays clear of
            // the tile's ends, so tiles join unseen.
            bool onChevron = std::fabs(f - 0.3f - std::fabs(v) * 0.6f) < 0.14f;
            bool edge = std::fabs(v) > 0.42f;
            put(img, x, y, edge ? C3{0.35f, 0.2f, 0.05f} : onChevron ? chevron : band);
        }
    return img;
}

} // namespace bv::park
