#pragma once
// Cairo helpers and the pieces of a page that are not the dinosaur (scenery, frame, title).
// Internal to the page tool.

#include "content/art/dinos/DinoShapes.h"

#include <cairo.h>

#include <vector>

namespace bv::pages {

constexpr double OutlineWidth = 7.0; // the silhouette: bold, survives any coloring
constexpr double InnerWidth = 4.5;   // lines inside a shape
constexpr double FineWidth = 3.5;

void pathPolygon(cairo_t* cr, const std::vector<art::P2>& points);
void pathPolyline(cairo_t* cr, const std::vector<art::P2>& points);
void pathEllipse(cairo_t* cr, art::P2 center, double rx, double ry, double angle);
void fillWhiteStroke(cairo_t* cr, double width); // consumes the path
void strokeBlack(cairo_t* cr, double width);     // consumes the path

// Where the dinosaur is, on a coarse grid, so scenery never lands on it.
class Occupancy {
public:
    static constexpr int Cell = 10;
    static constexpr int Cols = 200, Rows = 136;
    void mark(int col, int row) { cells_[size_t(row * Cols + col)] = 1; }
    bool freeRect(double x0, double y0, double x1, double y1) const;
    void claim(double x0, double y0, double x1, double y1);
    void dilate(int cells);

private:
    std::vector<uint8_t> cells_ = std::vector<uint8_t>(size_t(Cols * Rows), 0);
};

// Scenery behind the dinosaur (sun, clouds, hills, plants, rocks) and the ground line in front.
void drawScenery(cairo_t* cr, const art::Species& s, Occupancy& occupied);
// The decorative frame, its glyph sequence unique to the page, with the page number badges.
void drawFrame(cairo_t* cr, const art::Species& s);
// The species' name in hollow letters on a ribbon, placed where the dinosaur leaves room.
void drawTitle(cairo_t* cr, const art::Species& s, Occupancy& occupied);

} // namespace bv::pages
