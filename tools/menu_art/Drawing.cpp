/*
 * Draws menu artwork with cairo, from basic shapes up to a cloud, a long-necked dinosaur, a
 * pointing hand and text fitted to a width. The shape helpers only add to the current path; a
 * later fill or stroke paints it and clears it, so figures are built in layers from back to front.
 * The caller's context is shared throughout, and colour, line width and font stay changed after a
 * call. A picture begins with newPicture() and ends with save(), which also frees it.
 */
#include "tools/menu_art/Drawing.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace menuart {

void setColor(cairo_t* cr, Rgb c, double alpha) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// Adds four corner arcs, clockwise from the top right; cairo joins them with the straight sides.
// The new sub-path prevents a line from the previous point. The radius should be at most half the
// shorter side.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void circle(cairo_t* cr, double x, double y, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
}

// The fill keeps the path so that the same shape can be stroked; the stroke then clears it. Half
// the line width falls outside the shape.
void fillAndOutline(cairo_t* cr, Rgb fill, Rgb line, double width) {
    setColor(cr, fill);
    cairo_fill_preserve(cr);
    setColor(cr, line);
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

// Fills the path that the caller has already built. The context holds its own reference to the
// pattern, so ours is released here.
void verticalGradient(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// All four shapes go into one path and are filled once; separate fills at 0.95 opacity would show
// where they overlap. They wind the same way, so the overlaps leave no holes.
void cloud(cairo_t* cr, double x, double y, double s) {
    circle(cr, x - s * 0.55, y + s * 0.1, s * 0.38);
    circle(cr, x, y - s * 0.12, s * 0.52);
    circle(cr, x + s * 0.55, y + s * 0.08, s * 0.4);
    roundedRect(cr, x - s * 0.9, y, s * 1.8, s * 0.45, s * 0.22);
    setColor(cr, {1, 1, 1}, 0.95);
    cairo_fill(cr);
}

// The point (x, y) is on the ground under the body: the legs end at y, and the head reaches about
// 1.42 * s above it, facing right.
void longNeck(cairo_t* cr, double x, double y, double s, Rgb body, Rgb spots) {
    const Rgb line{0.18, 0.12, 0.08};
    const double lw = s * 0.035;
    // legs behind, then body, neck and head in one outline
    for (double lx : {-0.32, 0.22}) {
        // Drawn before the body, which then hides the tops of the legs; the 0.85 factor makes them
        // darker.
        roundedRect(cr, x + s * lx, y - s * 0.42, s * 0.13, s * 0.42, s * 0.05);
        fillAndOutline(cr, {body.r * 0.85, body.g * 0.85, body.b * 0.85}, line, lw);
    }
    cairo_new_path(cr);
    cairo_move_to(cr, x - s * 0.62, y - s * 0.5); // tail tip
    cairo_curve_to(cr, x - s * 0.45, y - s * 0.55, x - s * 0.4, y - s * 0.75, x - s * 0.1,
                   y - s * 0.78); // back
    cairo_curve_to(cr, x + s * 0.15, y - s * 0.8, x + s * 0.25, y - s * 0.9, x + s * 0.33,
                   y - s * 1.25); // neck front of back
    cairo_curve_to(cr, x + s * 0.36, y - s * 1.38, x + s * 0.5, y - s * 1.42, x + s * 0.58,
                   y - s * 1.34); // head top
    cairo_curve_to(cr, x + s * 0.64, y - s * 1.28, x + s * 0.6, y - s * 1.2, x + s * 0.5,
                   y - s * 1.2); // snout
    cairo_curve_to(cr, x + s * 0.45, y - s * 1.2, x + s * 0.44, y - s * 1.0, x + s * 0.38,
                   y - s * 0.72); // throat
    cairo_curve_to(cr, x + s * 0.32, y - s * 0.4, x - s * 0.3, y - s * 0.3, x - s * 0.62,
                   y - s * 0.5); // belly to tail
    // Closes at the tail tip, where the outline began, so one fill and one stroke cover the whole
    // animal.
    cairo_close_path(cr);
    fillAndOutline(cr, body, line, lw);
    for (auto [dx, dy, r] : {std::array{-0.15, -0.62, 0.06}, std::array{0.05, -0.66, 0.05},
                             std::array{-0.3, -0.58, 0.04}, std::array{0.28, -0.85, 0.035}}) {
        circle(cr, x + s * dx, y + s * dy, s * r);
        setColor(cr, spots);
        cairo_fill(cr);
    }
    circle(cr, x + s * 0.52, y - s * 1.3, s * 0.028); // eye
    setColor(cr, line);
    cairo_fill(cr);
    cairo_set_line_width(cr, lw * 0.7);
    // Cairo's y axis points down, so angles from 0.2 to 1.6 lie below the centre and curve like a
    // smile. The path is empty after the eye's fill, so no line leads into the arc.
    cairo_arc(cr, x + s * 0.55, y - s * 1.25, s * 0.04, 0.2, 1.6); // smile
    cairo_stroke(cr);
}

void centredText(cairo_t* cr, const std::string& text, const char* family, double cx, double cy,
                 double size, double maxWidth, Rgb color) {
    cairo_select_font_face(cr, family, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_text_extents_t e;
    // Shrinks the font by 8 percent a pass until the text fits. It stops at the first size below
    // 8, so very long text can still be wider than maxWidth.
    for (;;) {
        cairo_set_font_size(cr, size);
        cairo_text_extents(cr, text.c_str(), &e);
        if (e.x_advance <= maxWidth || size < 8)
            break;
        size *= 0.92;
    }
    setColor(cr, color);
    // Centres the advance width across and the inked height down. With y_bearing -20 and height 20
    // the baseline lies 10 below cy.
    cairo_move_to(cr, cx - e.x_advance / 2, cy - (e.y_bearing + e.height / 2));
    cairo_show_text(cr, text.c_str());
}

// The point (x, y) is the tip of the index finger, so the hand can be placed by what it points at.
// Each part is outlined on its own, and later parts cover the joints of earlier ones.
void hand(cairo_t* cr, double x, double y, double s) {
    const Rgb skin{1.0, 0.84, 0.66}, line{0.35, 0.2, 0.1};
    cairo_new_path(cr);
    roundedRect(cr, x - s * 0.09, y, s * 0.18, s * 0.55, s * 0.09); // index finger
    fillAndOutline(cr, skin, line, s * 0.03);
    for (int i = 0; i < 3; ++i) { // folded fingers
        // The fingers start 0.13 * s apart but are 0.16 * s wide, so each overlaps the one before.
        roundedRect(cr, x + s * (0.05 + 0.13 * i), y + s * 0.38, s * 0.16, s * 0.26, s * 0.08);
        fillAndOutline(cr, skin, line, s * 0.03);
    }
    roundedRect(cr, x - s * 0.12, y + s * 0.5, s * 0.5, s * 0.42, s * 0.14); // palm
    fillAndOutline(cr, skin, line, s * 0.03);
    roundedRect(cr, x - s * 0.26, y + s * 0.46, s * 0.22, s * 0.14, s * 0.07); // thumb
    fillAndOutline(cr, skin, line, s * 0.03);
    roundedRect(cr, x - s * 0.1, y + s * 0.9, s * 0.46, s * 0.14, s * 0.04); // cuff
    fillAndOutline(cr, {0.3, 0.55, 0.95}, line, s * 0.03);
}

// The picture starts fully transparent and belongs to the caller until it is passed to save().
cairo_surface_t* newPicture(int w, int h) {
    return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
}

// Takes over the surface and destroys it whether or not the write succeeds, so the caller must not
// use it afterwards.
bool save(cairo_surface_t* s, const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    cairo_surface_flush(s);
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    if (!ok)
        std::fprintf(stderr, "brimvale_menu_art: cannot write %s\n", path.c_str());
    cairo_surface_destroy(s);
    return ok;
}

} // namespace menuart
