#pragma once
// Small cairo helpers shared by the menu and help pictures.

#include <cairo.h>

#include <string>

namespace menuart {

struct Rgb {
    double r, g, b;
};

void setColor(cairo_t* cr, Rgb c, double alpha = 1);
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
void circle(cairo_t* cr, double x, double y, double r);
// Fill with a colour, then outline with a darker one.
void fillAndOutline(cairo_t* cr, Rgb fill, Rgb line, double width);
void verticalGradient(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom);
// A puffy cloud centred at (x, y).
void cloud(cairo_t* cr, double x, double y, double size);
// A friendly long-necked dinosaur standing at (x, y) (its feet), facing right.
void longNeck(cairo_t* cr, double x, double y, double size, Rgb body, Rgb spots);
// Text centred at (cx, cy) in a bold face of `family`, shrunk until it fits maxWidth.
void centredText(cairo_t* cr, const std::string& text, const char* family, double cx, double cy,
                 double size, double maxWidth, Rgb color);
// A pointing hand, fingertip at (x, y), pointing up.
void hand(cairo_t* cr, double x, double y, double size);

// A new ARGB picture; save writes it as PNG (false after a message on stderr).
cairo_surface_t* newPicture(int w, int h);
bool save(cairo_surface_t* s, const std::string& path);

} // namespace menuart
