/*
 * Draws the round icon buttons and the glow that goes with them. icon is the shared frame: it
 * creates the surface, lets face paint the round base, calls the given draw function for the
 * symbol, then destroys the context and saves. The draw functions express positions as fractions
 * of the size they receive and leave both context and surface to icon. drawWorldPictures pairs
 * each name with a colour and a draw function.
 */
#include "tools/menu_art/Drawing.h"
#include "tools/menu_art/Pictures.h"

#include <array>
#include <cmath>

namespace menuart {
namespace {

const Rgb Ink{0.2, 0.13, 0.08};

// A round button face in `color`, ready for an icon drawn over it.
cairo_t* face(cairo_surface_t* s, int size, Rgb color) {
    // The caller owns the returned context and must destroy it. At size 160 the face has its
    // centre at 80 and a radius of 72. The pale highlight, radius 46 around (66, 62), reaches
    // about 69 from that centre and so never spills over the rim.
    cairo_t* cr = cairo_create(s);
    circle(cr, size / 2.0 + 3, size / 2.0 + 5, size / 2.0 - 8);
    setColor(cr, {0, 0, 0}, 0.2);
    cairo_fill(cr);
    circle(cr, size / 2.0, size / 2.0, size / 2.0 - 8);
    // The rim is the face colour at 60 percent brightness, so a new icon needs only one colour.
    fillAndOutline(cr, color, {color.r * 0.6, color.g * 0.6, color.b * 0.6}, 7);
    circle(cr, size / 2.0 - 14, size / 2.0 - 18, size / 2.0 - 34);
    setColor(cr, {1, 1, 1}, 0.18);
    cairo_fill(cr);
    return cr;
}

void footprint(cairo_t* cr, double x, double y, double s, double angle) {
    // The outer save holds the place and the turn; the inner one stretches only the pad to an
    // ellipse. Toes point towards negative y, so angle 0 means walking up the picture and a
    // positive angle turns clockwise.
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, angle);
    cairo_save(cr);
    cairo_scale(cr, 1, 1.25);
    circle(cr, 0, 0, s * 0.32);
    cairo_restore(cr);
    // Three toes for t = -1, 0 and 1. The outer tips lie at 0.42 s to the sides while their bases
    // start at 0.22 s, so the toes spread. All of them join the pad's path and share the fill
    // below.
    for (int t = -1; t <= 1; ++t) {
        cairo_move_to(cr, t * s * 0.22, -s * 0.3);
        cairo_line_to(cr, t * s * 0.42, -s * 0.78);
        cairo_line_to(cr, t * s * 0.22 + s * 0.12, -s * 0.34);
        cairo_close_path(cr);
    }
    setColor(cr, {1, 1, 1});
    cairo_fill(cr);
    cairo_restore(cr);
}

bool icon(const std::string& dir, const char* name, Rgb color, void (*draw)(cairo_t*, double)) {
    const int S = 160;
    cairo_surface_t* s = newPicture(S, S);
    cairo_t* cr = face(s, S, color);
    // The symbol must come after face, which paints the whole disc. State that a draw function
    // leaves behind, such as line caps, ends with this context.
    draw(cr, S);
    cairo_destroy(cr);
    return save(s, dir + "/WorldUI/" + name + ".png");
}

void drawMove(cairo_t* cr, double S) {
    footprint(cr, S * 0.38, S * 0.66, S * 0.3, -0.3);
    footprint(cr, S * 0.62, S * 0.42, S * 0.3, 0.3);
}

void drawEat(cairo_t* cr, double S) {
    // a drumstick and a leaf
    cairo_save(cr);
    // The drumstick is laid out along the x axis and then turned about 40 degrees
    // counterclockwise, so the bone points up to the right.
    cairo_translate(cr, S * 0.42, S * 0.52);
    cairo_rotate(cr, -0.7);
    cairo_save(cr);
    cairo_scale(cr, 1, 0.75);
    circle(cr, 0, 0, S * 0.2);
    // Restore before outlining: cairo shapes the pen by the current scale, and the squashed one
    // would make the line thinner along the top and bottom.
    cairo_restore(cr);
    fillAndOutline(cr, {0.75, 0.35, 0.2}, Ink, 4);
    // The bone starts at 0.16 S, inside the meat that reaches to 0.2 S, so the two join without a
    // gap.
    cairo_rectangle(cr, S * 0.16, -S * 0.04, S * 0.18, S * 0.08);
    fillAndOutline(cr, {1, 0.97, 0.9}, Ink, 4);
    circle(cr, S * 0.36, -S * 0.05, S * 0.05);
    circle(cr, S * 0.36, S * 0.05, S * 0.05);
    fillAndOutline(cr, {1, 0.97, 0.9}, Ink, 3);
    cairo_restore(cr);
    cairo_move_to(cr, S * 0.62, S * 0.78);
    cairo_curve_to(cr, S * 0.56, S * 0.6, S * 0.7, S * 0.5, S * 0.82, S * 0.5);
    cairo_curve_to(cr, S * 0.84, S * 0.64, S * 0.76, S * 0.76, S * 0.62, S * 0.78);
    fillAndOutline(cr, {0.4, 0.85, 0.3}, {0.1, 0.4, 0.1}, 4);
}

void drawAttack(cairo_t* cr, double S) {
    // three claw marks
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < 3; ++i) {
        // The marks stand 0.16 S apart. Each leans left as it goes down: the first runs from x
        // 0.42 S at the top to 0.24 S at the bottom.
        const double x = S * (0.34 + 0.16 * i);
        cairo_move_to(cr, x + S * 0.08, S * 0.26);
        cairo_curve_to(cr, x, S * 0.42, x - S * 0.04, S * 0.58, x - S * 0.1, S * 0.74);
        cairo_set_line_width(cr, S * 0.08);
        setColor(cr, {1, 1, 1});
        cairo_stroke(cr);
    }
}

void drawCloseUp(cairo_t* cr, double S) {
    circle(cr, S * 0.44, S * 0.44, S * 0.2);
    cairo_set_line_width(cr, S * 0.07);
    setColor(cr, {1, 1, 1});
    cairo_stroke(cr);
    // The ring's inner edge is at 0.2 S minus half of 0.07 S, or 0.165 S. A glass of 0.16 S just
    // fits inside without tinting the white.
    circle(cr, S * 0.44, S * 0.44, S * 0.16);
    setColor(cr, {0.8, 0.95, 1}, 0.6);
    cairo_fill(cr);
    // The handle starts about 0.198 S from the lens centre, which is on the ring itself, so the
    // two look joined.
    cairo_move_to(cr, S * 0.58, S * 0.58);
    cairo_line_to(cr, S * 0.74, S * 0.74);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, S * 0.1);
    setColor(cr, {1, 1, 1});
    cairo_stroke(cr);
}

void drawHome(cairo_t* cr, double S) {
    cairo_move_to(cr, S * 0.5, S * 0.24);
    cairo_line_to(cr, S * 0.78, S * 0.5);
    cairo_line_to(cr, S * 0.7, S * 0.5);
    cairo_line_to(cr, S * 0.7, S * 0.76);
    cairo_line_to(cr, S * 0.3, S * 0.76);
    cairo_line_to(cr, S * 0.3, S * 0.5);
    cairo_line_to(cr, S * 0.22, S * 0.5);
    cairo_close_path(cr);
    setColor(cr, {1, 1, 1});
    cairo_fill(cr);
    // The door's foot, 0.58 S + 0.18 S, meets the floor line at 0.76 S. It is painted after the
    // white house, which would cover it.
    cairo_rectangle(cr, S * 0.45, S * 0.58, S * 0.1, S * 0.18);
    setColor(cr, {0.95, 0.45, 0.3});
    cairo_fill(cr);
}

void drawCamera(cairo_t* cr, double S) {
    roundedRect(cr, S * 0.24, S * 0.36, S * 0.52, S * 0.36, S * 0.06);
    setColor(cr, {1, 1, 1});
    cairo_fill(cr);
    cairo_rectangle(cr, S * 0.32, S * 0.3, S * 0.14, S * 0.08);
    cairo_fill(cr);
    circle(cr, S * 0.5, S * 0.54, S * 0.12);
    setColor(cr, {0.25, 0.45, 0.85});
    cairo_fill(cr);
}

void drawHologram(cairo_t* cr, double S) {
    cairo_move_to(cr, S * 0.5, S * 0.22);
    cairo_line_to(cr, S * 0.78, S * 0.72);
    cairo_line_to(cr, S * 0.22, S * 0.72);
    cairo_close_path(cr);
    setColor(cr, {0.8, 1, 1}, 0.85);
    // The path is kept so that the same triangle can be outlined; a plain cairo_fill would clear
    // it. The white and the width of 5 then also serve the middle line.
    cairo_fill_preserve(cr);
    setColor(cr, {1, 1, 1});
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    cairo_move_to(cr, S * 0.5, S * 0.22);
    cairo_line_to(cr, S * 0.5, S * 0.72);
    cairo_stroke(cr);
}

void drawBook(cairo_t* cr, double S) {
    // One page per pass, mirrored about the spine at 0.5 S. The outer edges come out at 0.22 S for
    // side -1 and at 0.78 S for side 1.
    for (int side : {-1, 1}) {
        cairo_move_to(cr, S * 0.5, S * 0.36);
        cairo_curve_to(cr, S * (0.5 + side * 0.1), S * 0.3, S * (0.5 + side * 0.22), S * 0.3,
                       S * (0.5 + side * 0.28), S * 0.34);
        cairo_line_to(cr, S * (0.5 + side * 0.28), S * 0.7);
        cairo_curve_to(cr, S * (0.5 + side * 0.22), S * 0.66, S * (0.5 + side * 0.1), S * 0.66,
                       S * 0.5, S * 0.72);
        cairo_close_path(cr);
        setColor(cr, {1, 1, 1});
        cairo_fill(cr);
    }
    footprint(cr, S * 0.38, S * 0.56, S * 0.12, 0);
    footprint(cr, S * 0.62, S * 0.52, S * 0.12, 0);
}

// the alphabet game: its first letters, the way the stage buttons show them
void drawStage(cairo_t* cr, double S) {
    centredText(cr, "A", "Noto Sans", S * 0.5, S * 0.44, S * 0.42, S * 0.5, {1, 1, 1});
    centredText(cr, "B C", "Noto Sans", S * 0.5, S * 0.72, S * 0.2, S * 0.5, {1, 0.95, 0.6});
}

// The glow behind a switched-on button.
bool highlight(const std::string& dir) {
    const int S = 200;
    cairo_surface_t* s = newPicture(S, S);
    cairo_t* cr = cairo_create(s);
    cairo_pattern_t* p =
        cairo_pattern_create_radial(S / 2.0, S / 2.0, S * 0.3, S / 2.0, S / 2.0, S * 0.5);
    // Both stops have the same yellow and only alpha changes. The glow is solid out to radius 60,
    // fades to nothing at 100, and leaves the corners of the square transparent.
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 0.95, 0.3, 1);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 0.95, 0.3, 0);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
    cairo_destroy(cr);
    return save(s, dir + "/WorldUI/Highlight.png");
}

} // namespace

bool drawWorldPictures(const std::string& dir) {
    // Each later call stands left of && ok, so every icon and the highlight are tried even after
    // one has failed; the result is true only if all were saved.
    bool ok = icon(dir, "Move", {0.3, 0.65, 0.95}, drawMove);
    ok = icon(dir, "Eat", {0.98, 0.62, 0.2}, drawEat) && ok;
    ok = icon(dir, "Attack", {0.92, 0.3, 0.3}, drawAttack) && ok;
    ok = icon(dir, "CloseUp", {0.55, 0.4, 0.9}, drawCloseUp) && ok;
    ok = icon(dir, "Home", {0.35, 0.75, 0.4}, drawHome) && ok;
    ok = icon(dir, "Camera", {0.98, 0.7, 0.2}, drawCamera) && ok;
    ok = icon(dir, "Hologram", {0.25, 0.7, 0.8}, drawHologram) && ok;
    ok = icon(dir, "Book", {0.75, 0.5, 0.3}, drawBook) && ok;
    ok = icon(dir, "Stage", {0.95, 0.45, 0.65}, drawStage) && ok;
    return highlight(dir) && ok;
}

} // namespace menuart
