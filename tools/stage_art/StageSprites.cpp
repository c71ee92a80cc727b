/*
 * Paints the stage's buttons, icons, mission pictures, planet and sky textures with cairo and
 * saves them as PNG files. writeStageSprites() lists the images; for each one write() makes a
 * blank surface, runs a drawing function on it and saves the result. The drawing functions share
 * nothing but the cairo context, in which the current colour, line width and path carry over from
 * call to call, so the order of their steps matters. Textures scatter their details with
 * hashNoise() instead of a random generator, which makes the positions repeat on every run.
 */
#include "tools/stage_art/StageSprites.h"

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>

namespace brimvale::stageart {
namespace {

constexpr double Pi = 3.14159265358979;

struct Rgb {
    double r, g, b;
};

// Splits 0xRRGGBB into parts from 0 to 1: 0xFF9628 becomes 1.0, 0.588 and 0.157.
Rgb hex(uint32_t v) {
    return {((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0};
}

void set(cairo_t* cr, Rgb c, double a = 1) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, a);
}

// the eight bright colours the letters take in turn, as on the raised 3D letters
Rgb letterColor(int letter) {
    static const uint32_t colors[] = {0xE83E3A, 0xFF9628, 0xF2C200, 0x5BBE3C,
                                      0x28BEB4, 0x4678E6, 0xA064DC, 0xFF6EAA};
    return hex(colors[letter % 8]);
}

// Indexed by letter, 0 for A, so the order is fixed.
const char* const Words[26] = {
    "Apple", "Ball", "Cake",     "Duck", "Egg",   "Fish",      "Grape", "Hat",   "Igloo",
    "Jam",   "Kite", "Lemon",    "Moon", "Nest",  "Orange",    "Pear",  "Queen", "Rainbow",
    "Sun",   "Tree", "Umbrella", "Van",  "Whale", "Xylophone", "Yo-yo", "Zebra"};

void roundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Without a fresh sub-path, cairo would draw a line from the current point to the first arc.
    // The arcs themselves are joined by straight edges, which form the sides.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -Pi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, Pi / 2);
    cairo_arc(cr, x + r, y + h - r, r, Pi / 2, Pi);
    cairo_arc(cr, x + r, y + r, r, Pi, 3 * Pi / 2);
    cairo_close_path(cr);
}

void starPath(cairo_t* cr, double cx, double cy, double outer, double inner, int points) {
    for (int i = 0; i < points * 2; ++i) {
        // y runs down in cairo, so -Pi / 2 is the tip at the top. Even steps are tips, odd ones
        // notches.
        double a = -Pi / 2 + Pi * i / points, r = i % 2 ? inner : outer;
        if (i == 0)
            cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
        else
            cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    }
    cairo_close_path(cr);
}

void centredText(cairo_t* cr, const std::string& text, double cx, double cy, double size, Rgb fill,
                 double outline = 0, Rgb outlineColor = {0, 0, 0}) {
    cairo_select_font_face(cr, "Noto Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    // Centres the ink and not the advance box: the bearings say how far the ink starts from the
    // text's origin. Without them a capital would sit off the middle of its button.
    cairo_move_to(cr, cx - e.width / 2 - e.x_bearing, cy - e.height / 2 - e.y_bearing);
    cairo_text_path(cr, text.c_str());
    if (outline > 0) {
        set(cr, outlineColor);
        cairo_set_line_width(cr, outline);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // The outline goes down first and the fill covers its inner half, so a width of 8 shows as
        // 4 pixels round the letter. The path is kept for that fill.
        cairo_stroke_preserve(cr);
    }
    set(cr, fill);
    cairo_fill(cr);
}

void padlock(cairo_t* cr, double cx, double cy, double s) {
    cairo_set_line_width(cr, s * 0.12);
    set(cr, hex(0x505A6A));
    // With y down, Pi to 2 * Pi is the upper half circle. Its ends stop just below the top of the
    // body, which is painted later and hides them.
    cairo_arc(cr, cx, cy - s * 0.1, s * 0.28, Pi, 2 * Pi);
    cairo_stroke(cr);
    roundRect(cr, cx - s * 0.4, cy - s * 0.12, s * 0.8, s * 0.62, s * 0.1);
    set(cr, hex(0xF2C200));
    cairo_fill_preserve(cr);
    set(cr, hex(0x8A6A00));
    cairo_set_line_width(cr, s * 0.05);
    cairo_stroke(cr);
    cairo_arc(cr, cx, cy + s * 0.15, s * 0.08, 0, 2 * Pi);
    set(cr, hex(0x5A4600));
    cairo_fill(cr);
}

bool write(const std::string& dir, const std::string& name, int w, int h,
           const std::function<void(cairo_t*)>& draw, std::string& error) {
    // A new ARGB32 surface is fully transparent, so whatever `draw` leaves untouched stays
    // see-through in the PNG.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
    draw(cr);
    cairo_destroy(cr);
    std::filesystem::path p = std::filesystem::path(dir) / (name + ".png");
    // `name` may hold folders, such as Stage/UI/Back, so the parent is created for each image.
    std::filesystem::create_directories(p.parent_path());
    // An error on the surface also comes out here as a failed status, so a surface that could not
    // be created is reported as a failed write.
    cairo_status_t st = cairo_surface_write_to_png(s, p.c_str());
    cairo_surface_destroy(s);
    if (st != CAIRO_STATUS_SUCCESS) {
        error = "cannot write " + p.string();
        return false;
    }
    return true;
}

// look: 0 cleared, 1 next to play, 2 locked
void stageButton(cairo_t* cr, int letter, int look, int size) {
    double s = size, c = s / 2;
    std::string text(1, char('A' + letter));
    if (look == 1) {
        // a warm halo says "play me"
        cairo_pattern_t* halo = cairo_pattern_create_radial(c, c, s * 0.3, c, c, s * 0.5);
        cairo_pattern_add_color_stop_rgba(halo, 0, 1, 0.95, 0.4, 0.9);
        cairo_pattern_add_color_stop_rgba(halo, 1, 1, 0.8, 0.2, 0);
        cairo_set_source(cr, halo);
        cairo_paint(cr);
        // The context holds its own reference to its source, so the pattern can be released as
        // soon as it has been set and used.
        cairo_pattern_destroy(halo);
    }
    // The disc is a little smaller under the halo, which fades from full at 0.3 to nothing at 0.5
    // of the size; a larger disc would hide more of it.
    double r = look == 1 ? s * 0.4 : s * 0.42;
    // The shadow is the same circle 3 percent lower, painted before the face so that just its
    // lower rim shows.
    cairo_arc(cr, c, c + s * 0.03, r, 0, 2 * Pi);
    set(cr, {0, 0, 0}, 0.18);
    cairo_fill(cr);
    cairo_arc(cr, c, c, r, 0, 2 * Pi);
    Rgb face = look == 0 ? letterColor(letter) : look == 1 ? hex(0xFFB41E) : hex(0xB4BAC4);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, c - r, 0, c + r);
    // The face runs from a lighter top to a darker bottom. The sums are capped because colour
    // parts end at 1.
    cairo_pattern_add_color_stop_rgb(g, 0, std::min(1.0, face.r + 0.2), std::min(1.0, face.g + 0.2),
                                     std::min(1.0, face.b + 0.2));
    cairo_pattern_add_color_stop_rgb(g, 1, face.r * 0.85, face.g * 0.85, face.b * 0.85);
    cairo_set_source(cr, g);
    // The circle is kept so that the white ring can follow the same edge.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    set(cr, {1, 1, 1});
    cairo_set_line_width(cr, s * 0.05);
    cairo_stroke(cr);
    if (look == 2) {
        centredText(cr, text, c, c - s * 0.04, s * 0.42, hex(0xE6E8EC));
        padlock(cr, c + s * 0.2, c + s * 0.2, s * 0.3);
        // A locked button ends here, with a plain grey letter, and so gets neither the star nor
        // the arrow.
        return;
    }
    centredText(cr, text, c, c, s * 0.5, {1, 1, 1}, s * 0.06, hex(look == 0 ? 0x30303C : 0xB45A00));
    if (look == 0) {
        // With tips of 0.14 around a centre 0.3 away, the star stays inside the image, whose edge
        // is at 0.5.
        starPath(cr, c + s * 0.3, c - s * 0.3, s * 0.14, s * 0.06, 5);
        set(cr, hex(0xFFE23C));
        cairo_fill_preserve(cr);
        set(cr, hex(0xB47800));
        cairo_set_line_width(cr, s * 0.02);
        cairo_stroke(cr);
    } else {
        // a little play arrow under the letter
        cairo_move_to(cr, c - s * 0.06, c + s * 0.24);
        cairo_line_to(cr, c + s * 0.08, c + s * 0.31);
        cairo_line_to(cr, c - s * 0.06, c + s * 0.38);
        cairo_close_path(cr);
        set(cr, {1, 1, 1});
        cairo_fill(cr);
    }
}

void letterIcon(cairo_t* cr, int letter, bool found, int size) {
    double s = size, c = s / 2;
    cairo_arc(cr, c, c, s * 0.45, 0, 2 * Pi);
    if (found) {
        set(cr, hex(0xFFE23C));
        cairo_fill_preserve(cr);
        set(cr, hex(0xC88C00));
    } else {
        set(cr, {1, 1, 1}, 0.55);
        // Both branches leave the border's colour set as the current source; the stroke after them
        // depends on it.
        cairo_fill_preserve(cr);
        set(cr, hex(0x8C96A5));
    }
    cairo_set_line_width(cr, s * 0.07);
    cairo_stroke(cr);
    std::string text(1, char('A' + letter));
    // A letter not yet found has no outline and is slightly smaller, which makes it look flat
    // beside the coloured ones.
    if (found)
        centredText(cr, text, c, c, s * 0.6, letterColor(letter), s * 0.06, {1, 1, 1});
    else
        centredText(cr, text, c, c, s * 0.56, hex(0xA0AAB9));
}

// planet: the page's ground colours; locked: greyed with a padlock
void pageButton(cairo_t* cr, int page, bool locked, int w, int h, bool card = true) {
    static const uint32_t ground[3][3] = {{0x6EC846, 0x3C9632, 0xFF8CBE},
                                          {0xF0B45A, 0xC8783C, 0x46A046},
                                          {0x9CD2FF, 0xB48CF0, 0xFFFFFF}};
    static const char* const ranges[3] = {"A - J", "K - T", "U - Z"};
    // On a 300 x 320 card the radius is 102 and the centre sits above the middle, which leaves
    // room for the text; on the 600 x 600 picture the radius is 240.
    double cx = w / 2.0, cy = card ? h * 0.42 : h / 2.0, r = card ? w * 0.34 : w * 0.4;
    if (card) {
        roundRect(cr, 6, 6, w - 12, h - 12, 36);
        set(cr, locked ? hex(0x7C8494)
                       : hex(page == 1   ? 0x3C78DC
                             : page == 2 ? 0xE6783C
                                         : 0x6446B4));
        cairo_fill_preserve(cr);
        set(cr, {1, 1, 1});
        cairo_set_line_width(cr, 8);
        cairo_stroke(cr);
    }
    // the little planet
    cairo_arc(cr, cx, cy, r, 0, 2 * Pi);
    cairo_pattern_t* g =
        cairo_pattern_create_radial(cx - r * 0.35, cy - r * 0.35, r * 0.1, cx, cy, r);
    Rgb base = locked ? hex(0xA8AEB8) : hex(ground[page - 1][0]);
    Rgb dark = locked ? hex(0x7C828C) : hex(ground[page - 1][1]);
    cairo_pattern_add_color_stop_rgb(g, 0, std::min(1.0, base.r + 0.25),
                                     std::min(1.0, base.g + 0.25), std::min(1.0, base.b + 0.25));
    cairo_pattern_add_color_stop_rgb(g, 0.6, base.r, base.g, base.b);
    cairo_pattern_add_color_stop_rgb(g, 1, dark.r, dark.g, dark.b);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    for (int i = 0; i < 7; ++i) {
        // Steps of 2.3 radians scatter the patches without a visible pattern. They lie at most
        // 0.55 r out and are at most 0.14 r wide from their centre, so none crosses the planet's
        // edge.
        double a = i * 2.3, d = r * (0.25 + 0.1 * (i % 4));
        cairo_arc(cr, cx + d * std::cos(a), cy + d * std::sin(a), r * (0.08 + 0.03 * (i % 3)), 0,
                  2 * Pi);
        set(cr, locked ? hex(0x969CA6) : hex(ground[page - 1][i % 2 ? 1 : 2]), 0.85);
        cairo_fill(cr);
    }
    // a ring around it
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, 1.3, 0.3);
    // Just the lower half of the flattened circle is drawn, so the ring seems to pass in front and
    // vanish behind the planet.
    cairo_arc(cr, 0, 0, r, 0.05 * Pi, 0.95 * Pi);
    // Restoring before the stroke keeps the line evenly 10 pixels wide. The path survives the
    // restore, but a stroke made under the scale would be thin along the front and thick at the
    // ends.
    cairo_restore(cr);
    set(cr, locked ? hex(0xD2D6DC) : hex(0xFFE23C));
    cairo_set_line_width(cr, 10);
    cairo_stroke(cr);
    if (!card)
        return;
    centredText(cr, ranges[page - 1], cx, h * 0.84, h * 0.14, {1, 1, 1}, 8,
                locked ? hex(0x50586A) : hex(0x283040));
    if (locked)
        padlock(cr, cx + r * 0.75, cy + r * 0.55, r * 0.8);
}

void missionPicture(cairo_t* cr, int letter, int w, int h) {
    // Three places on in a cycle of eight is a different colour for all letters, so the outline
    // never melts into the background.
    Rgb c = letterColor(letter), c2 = letterColor(letter + 3);
    roundRect(cr, 0, 0, w, h, 30);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(g, 0, std::min(1.0, c.r + 0.35), std::min(1.0, c.g + 0.35),
                                     std::min(1.0, c.b + 0.35));
    cairo_pattern_add_color_stop_rgb(g, 1, c.r, c.g, c.b);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // sun rays
    cairo_save(cr);
    roundRect(cr, 0, 0, w, h, 30);
    // The rays run far past the card, so they are clipped to its rounded shape; the restore below
    // lifts the clip again.
    cairo_clip(cr);
    for (int i = 0; i < 16; ++i) {
        // A ray is half as wide as its step of Pi / 8, which leaves equal gaps. The letter turns
        // the whole fan a little, so the cards differ.
        double a0 = 2 * Pi * i / 16 + letter * 0.1, a1 = a0 + Pi / 16;
        cairo_move_to(cr, w * 0.3, h * 0.5);
        cairo_line_to(cr, w * 0.3 + 900 * std::cos(a0), h * 0.5 + 900 * std::sin(a0));
        cairo_line_to(cr, w * 0.3 + 900 * std::cos(a1), h * 0.5 + 900 * std::sin(a1));
        cairo_close_path(cr);
    }
    set(cr, {1, 1, 1}, 0.18);
    // All rays are one path filled once, so their shared centre doesn't grow brighter than the
    // rest.
    cairo_fill(cr);
    cairo_restore(cr);
    std::string big(1, char('A' + letter)), small(1, char('a' + letter));
    centredText(cr, big, w * 0.22, h * 0.48, h * 0.62, {1, 1, 1}, 14, c2);
    centredText(cr, small, w * 0.4, h * 0.58, h * 0.36, {1, 1, 1}, 10, c2);
    centredText(cr, Words[letter], w * 0.73, h * 0.55,
                std::min(h * 0.2, w * 0.55 / (0.62 * std::strlen(Words[letter]))), hex(0xFFFFFF), 9,
                hex(0x283040));
    // the word's first letter stands out
    for (int i = 0; i < 5; ++i) {
        // Five small stars run in a zigzag above the word, from 0.52 to 0.88 of the width.
        double x = w * (0.52 + 0.09 * i), y = h * (0.22 + 0.05 * (i % 2));
        starPath(cr, x, y, 22 - 2 * (i % 3), 9, 5);
        set(cr, hex(0xFFE23C));
        cairo_fill_preserve(cr);
        set(cr, hex(0xC88C00));
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
    }
    // Inset by half of the 8-pixel line, so the border's outer side falls on the picture's edge
    // and isn't cut.
    roundRect(cr, 4, 4, w - 8, h - 8, 28);
    set(cr, {1, 1, 1});
    cairo_set_line_width(cr, 8);
    cairo_stroke(cr);
}

void roundButton(cairo_t* cr, int kind, int size) {
    double s = size, c = s / 2;
    // Indexed by `kind`, which must be 0, 1 or 2.
    static const uint32_t colors[] = {0x4678E6, 0xFF9628, 0x5BBE3C};
    cairo_arc(cr, c, c + s * 0.03, s * 0.44, 0, 2 * Pi);
    set(cr, {0, 0, 0}, 0.2);
    cairo_fill(cr);
    cairo_arc(cr, c, c, s * 0.44, 0, 2 * Pi);
    set(cr, hex(colors[kind]));
    cairo_fill_preserve(cr);
    set(cr, {1, 1, 1});
    cairo_set_line_width(cr, s * 0.06);
    cairo_stroke(cr);
    set(cr, {1, 1, 1});
    if (kind == 0) { // back: an arrow to the left
        cairo_move_to(cr, c - s * 0.22, c);
        cairo_line_to(cr, c - s * 0.02, c - s * 0.2);
        cairo_line_to(cr, c - s * 0.02, c - s * 0.08);
        cairo_line_to(cr, c + s * 0.22, c - s * 0.08);
        cairo_line_to(cr, c + s * 0.22, c + s * 0.08);
        cairo_line_to(cr, c - s * 0.02, c + s * 0.08);
        cairo_line_to(cr, c - s * 0.02, c + s * 0.2);
        cairo_close_path(cr);
        cairo_fill(cr);
    } else if (kind == 1) { // restart: a round arrow
        cairo_set_line_width(cr, s * 0.09);
        // The arc covers 1.7 * Pi, or 306 degrees, and leaves a gap at the top for the arrow head.
        cairo_arc(cr, c, c, s * 0.2, -Pi * 0.3, Pi * 1.4);
        cairo_stroke(cr);
        // Must equal the arc's starting angle, as the head is placed on that end.
        double a = -Pi * 0.3;
        double x = c + s * 0.2 * std::cos(a), y = c + s * 0.2 * std::sin(a);
        cairo_move_to(cr, x + s * 0.13, y - s * 0.02);
        cairo_line_to(cr, x - s * 0.04, y - s * 0.12);
        cairo_line_to(cr, x - s * 0.02, y + s * 0.1);
        cairo_close_path(cr);
        cairo_fill(cr);
    } else { // continue: play
        // The tip is further from the middle than the flat side, 0.22 against 0.12, because a
        // triangle centred by its box looks shifted to the left.
        cairo_move_to(cr, c - s * 0.12, c - s * 0.2);
        cairo_line_to(cr, c + s * 0.22, c);
        cairo_line_to(cr, c - s * 0.12, c + s * 0.2);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
}

// Mixes the bits so that neighbouring inputs give unrelated results. The steps can all be undone,
// so different inputs never give the same value, and unsigned overflow simply wraps. Callers cut
// several small numbers out of one result by shifting.
uint32_t hashNoise(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352d;
    x ^= x >> 15;
    x *= 0x846ca68b;
    x ^= x >> 16;
    return x;
}

void planetTexture(cairo_t* cr, int page, int w, int h) {
    static const uint32_t base[3] = {0x74CC4C, 0xFFD27A, 0xDCEEFF};
    static const uint32_t spots[3][4] = {{0x5CB43C, 0x8EDC5E, 0xFFF08C, 0x4CA0E0},
                                         {0xFFB45A, 0xFFE6AA, 0xF09A5A, 0xFFA0A0},
                                         {0xD2C3FF, 0xFFFFFF, 0xAADCFF, 0xFFD2EB}};
    set(cr, hex(base[page - 1]));
    cairo_paint(cr);
    for (int i = 0; i < 420; ++i) {
        // The page is part of the input, so each planet gets its own pattern.
        uint32_t n = hashNoise(uint32_t(i * 131 + page * 7777));
        // The radius lies between 6 and 31 pixels.
        double x = n % w, y = (n >> 12) % h, r = 6 + (n >> 20) % 26;
        int kind = (n >> 8) % 4;
        // On page 1 the fourth colour is kept for one spot in five and otherwise becomes the
        // first.
        if (kind == 3 && page == 1 && i % 5)
            kind = 0; // a few ponds only
        set(cr, hex(spots[page - 1][kind]), 0.75);
        // wider near the poles, as the sphere squeezes them
        double lat = (y / h - 0.5) * Pi, stretch = 1 / std::max(0.2, std::cos(lat));
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_scale(cr, stretch, 1);
        cairo_arc(cr, 0, 0, r, 0, 2 * Pi);
        cairo_restore(cr);
        cairo_fill(cr);
        // A spot that crosses the left or right edge is painted again one width away, so the two
        // edges match where they meet on the sphere.
        if (x < r * stretch || x > w - r * stretch) { // wrap the seam
            cairo_save(cr);
            cairo_translate(cr, x < w / 2.0 ? x + w : x - w, y);
            cairo_scale(cr, stretch, 1);
            cairo_arc(cr, 0, 0, r, 0, 2 * Pi);
            cairo_restore(cr);
            cairo_fill(cr);
        }
    }
}

void skyTexture(cairo_t* cr, int page, int w, int h) {
    static const uint32_t top[3] = {0x3C8CF0, 0xFF7A8C, 0x2A1E6E};
    static const uint32_t bottom[3] = {0xBEE6FF, 0xFFD28C, 0x8C5AC8};
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
    Rgb t = hex(top[page - 1]), b = hex(bottom[page - 1]);
    cairo_pattern_add_color_stop_rgb(g, 0, t.r, t.g, t.b);
    cairo_pattern_add_color_stop_rgb(g, 0.55, b.r, b.g, b.b);
    // The sky returns to its top colour at the bottom, with the pale band just below the middle.
    cairo_pattern_add_color_stop_rgb(g, 1, t.r, t.g, t.b);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    for (int i = 0; i < (page == 3 ? 300 : 60); ++i) {
        uint32_t n = hashNoise(uint32_t(i * 977 + page * 31337));
        // `h` is 512, and the shift takes y from bits that x doesn't use at a width of 1024.
        double x = n % w, y = (n >> 11) % h;
        // each cloud is drawn again one width over, so the sky's seam cuts none
        if (page == 1) { // puffy clouds
            set(cr, {1, 1, 1}, 0.85);
            for (double shift : {0.0, double(-w)})
                for (int k = 0; k < 4; ++k) {
                    // A cloud is four circles 18 pixels apart, every other one 6 lower. Shifting
                    // by k as well gives them different radii, from 14 to 23.
                    cairo_arc(cr, x + shift + k * 18, y + (k % 2) * 6, 14 + (n >> (k + 20)) % 10, 0,
                              2 * Pi);
                    cairo_fill(cr);
                }
        } else if (page == 2) { // soft warm clouds
            set(cr, hex(i % 3 ? 0xFFF0D2 : 0xFFFFFF), 0.6);
            for (double shift : {0.0, double(-w)}) {
                cairo_save(cr);
                cairo_translate(cr, x + shift, y);
                // The scale turns the circle into a streak three times as wide as it is high.
                cairo_scale(cr, 3, 1);
                cairo_arc(cr, 0, 0, 8 + (n >> 24) % 8, 0, 2 * Pi);
                cairo_restore(cr);
                cairo_fill(cr);
            }
        } else { // stars
            // Four points with a small inner radius give a thin twinkle, 2 to 6 pixels from centre
            // to tip.
            starPath(cr, x, y, 2 + (n >> 24) % 5, 1, 4);
            set(cr, {1, 1, i % 4 ? 1.0 : 0.7}, 0.9);
            cairo_fill(cr);
        }
    }
    if (page == 3) { // a big friendly moon
        // Painted after the stars, so none shines through the moon.
        cairo_arc(cr, w * 0.25, h * 0.3, 40, 0, 2 * Pi);
        set(cr, hex(0xFFF5C8));
        cairo_fill(cr);
    }
}

void backdrop(cairo_t* cr, int w, int h) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.16, 0.12, 0.45);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.35, 0.55, 0.95);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    for (int i = 0; i < 120; ++i) {
        // The input depends on i alone, so the backdrop has one fixed set of stars.
        uint32_t n = hashNoise(uint32_t(i * 4099 + 17));
        starPath(cr, n % w, (n >> 11) % h, 3 + (n >> 24) % 6, 1.3, 4);
        set(cr, {1, 1, 0.9}, 0.8);
        cairo_fill(cr);
    }
}

} // namespace

bool writeStageSprites(const std::string& dir, std::string& error) {
    bool ok = true;
    auto put = [&](const std::string& name, int w, int h, const std::function<void(cairo_t*)>& f) {
        // After the first failure `ok` is false and write() is no longer called, so later images
        // are skipped and `error` keeps the first message.
        ok = ok && write(dir, name, w, h, f, error);
    };
    for (int l = 0; l < 26; ++l) {
        std::string L(1, char('A' + l));
        // The lambdas hold references to the loop variable, which is fine because write() runs
        // them before put() returns. The size is given twice and both must agree, since the
        // drawing scales itself by its own copy.
        put("Stage/UI/StageOn_" + L, 104, 104, [&](cairo_t* cr) { stageButton(cr, l, 0, 104); });
        // Larger than the other two states because part of the image goes to the halo: the disc's
        // radius is about 50 pixels here and 44 there.
        put("Stage/UI/StageStart_" + L, 124, 124, [&](cairo_t* cr) { stageButton(cr, l, 1, 124); });
        put("Stage/UI/StageOff_" + L, 104, 104, [&](cairo_t* cr) { stageButton(cr, l, 2, 104); });
        put("Stage/UI/IconOn_" + L, 72, 72, [&](cairo_t* cr) { letterIcon(cr, l, true, 72); });
        put("Stage/UI/IconOff_" + L, 72, 72, [&](cairo_t* cr) { letterIcon(cr, l, false, 72); });
        put("Stage/UI/Mission_" + L, 520, 300,
            [&](cairo_t* cr) { missionPicture(cr, l, 520, 300); });
    }
    // Pages count from 1 here, in the file names as in the drawing functions.
    for (int p = 1; p <= 3; ++p) {
        std::string P = std::to_string(p);
        put("Stage/UI/Page_" + P, 300, 320,
            [&](cairo_t* cr) { pageButton(cr, p, false, 300, 320); });
        put("Stage/UI/PageLocked_" + P, 300, 320,
            [&](cairo_t* cr) { pageButton(cr, p, true, 300, 320); });
        put("Stage/UI/PageArt_" + P, 600, 600,
            [&](cairo_t* cr) { pageButton(cr, p, false, 600, 600, false); });
        // Twice as wide as high, for 360 degrees round and 180 from pole to pole.
        put("Stage/Planet_" + P, 1024, 512, [&](cairo_t* cr) { planetTexture(cr, p, 1024, 512); });
        put("Stage/Sky_" + P, 1024, 512, [&](cairo_t* cr) { skyTexture(cr, p, 1024, 512); });
    }
    put("Stage/UI/Back", 96, 96, [&](cairo_t* cr) { roundButton(cr, 0, 96); });
    put("Stage/UI/Restart", 96, 96, [&](cairo_t* cr) { roundButton(cr, 1, 96); });
    put("Stage/UI/Continue", 96, 96, [&](cairo_t* cr) { roundButton(cr, 2, 96); });
    put("Stage/UI/Backdrop", 1280, 720, [&](cairo_t* cr) { backdrop(cr, 1280, 720); });
    put("Stage/UI/JoyRing", 200, 200, [&](cairo_t* cr) {
        // Radius 94 plus half of the 8-pixel line ends at 98, inside the half width of 100.
        cairo_arc(cr, 100, 100, 94, 0, 2 * Pi);
        set(cr, {1, 1, 1}, 0.35);
        cairo_fill_preserve(cr);
        set(cr, {1, 1, 1}, 0.9);
        cairo_set_line_width(cr, 8);
        cairo_stroke(cr);
    });
    put("Stage/UI/JoyKnob", 100, 100, [&](cairo_t* cr) {
        cairo_arc(cr, 50, 50, 44, 0, 2 * Pi);
        set(cr, hex(0xFF9628));
        cairo_fill_preserve(cr);
        set(cr, {1, 1, 1});
        cairo_set_line_width(cr, 6);
        cairo_stroke(cr);
    });
    put("Stage/UI/Panel", 640, 520, [&](cairo_t* cr) {
        // The inset of 8 leaves 2 pixels free outside the 12-pixel border, so its edge is smoothed
        // and not cut.
        roundRect(cr, 8, 8, 624, 504, 40);
        set(cr, hex(0xFFF6DC));
        cairo_fill_preserve(cr);
        set(cr, hex(0xFF9628));
        cairo_set_line_width(cr, 12);
        cairo_stroke(cr);
    });
    return ok;
}

} // namespace brimvale::stageart
