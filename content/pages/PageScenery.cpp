/*
 * Draws the surroundings of a coloring page as black line art: the ground line, sky, plants and
 * rocks, an ornamented frame and a title ribbon. The path helpers load a shape into the cairo
 * context and the paint helpers fill or stroke it and clear the path, so what is drawn later
 * covers what was drawn earlier. Title and scenery share one Occupancy grid, where they look for
 * free room and claim what they take, so whatever they must avoid has to be marked before they are
 * called. Scenery and frame use separate random generators seeded from the species index, and
 * their results also depend on the order of the random calls.
 */
#include "content/pages/PageDrawing.h"

#include "content/art/dinos/DinoBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>

namespace bv::pages {

using art::ArtRandom;
using art::P2;

namespace {
constexpr double TwoPi = 6.283185307179586;
constexpr double FrameOuter = 22;  // page edge to the frame's outer line
constexpr double FrameInner = 100; // page edge to the frame's inner line
constexpr double GroundLine = art::GroundY;
} // namespace

// Replaces the current path and leaves it open. An empty list leaves no path at all, so a
// following stroke paints nothing.
void pathPolyline(cairo_t* cr, const std::vector<P2>& points) {
    cairo_new_path(cr);
    if (points.empty())
        return;
    cairo_move_to(cr, points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i)
        cairo_line_to(cr, points[i].x, points[i].y);
}

void pathPolygon(cairo_t* cr, const std::vector<P2>& points) {
    pathPolyline(cr, points);
    if (!points.empty())
        cairo_close_path(cr);
}

// The angle is in radians. Since y points down on the page, a positive angle turns clockwise.
void pathEllipse(cairo_t* cr, P2 center, double rx, double ry, double angle) {
    cairo_new_path(cr);
    // The path survives cairo_restore while the scale does not, so a later stroke keeps an even
    // width instead of being stretched along the longer axis.
    cairo_save(cr);
    cairo_translate(cr, center.x, center.y);
    cairo_rotate(cr, angle);
    // A zero scale would make the matrix singular and put the cairo context into an error state,
    // after which it ignores further drawing. Hence the tiny lower bound.
    cairo_scale(cr, std::max(rx, 0.01), std::max(ry, 0.01));
    cairo_arc(cr, 0, 0, 1, 0, TwoPi);
    cairo_restore(cr);
    cairo_close_path(cr);
}

// Paints the current path as an opaque white shape with a black edge, which hides the lines behind
// it. The stroke is centred on the path, so half its width lies outside the shape.
void fillWhiteStroke(cairo_t* cr, double width) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    // The preserve variant keeps the path for the stroke that follows; a plain fill would clear it
    // and the edge would be lost.
    cairo_fill_preserve(cr);
    strokeBlack(cr, width);
}

void strokeBlack(cairo_t* cr, double width) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

// Tests whole cells, so a rectangle that only touches part of a claimed cell is not free. Parts
// beyond the grid are clamped away, and a rectangle lying wholly past the right or bottom edge
// visits no cells and counts as free.
bool Occupancy::freeRect(double x0, double y0, double x1, double y1) const {
    int c0 = std::max(0, int(x0 / Cell)), c1 = std::min(Cols - 1, int(x1 / Cell));
    int r0 = std::max(0, int(y0 / Cell)), r1 = std::min(Rows - 1, int(y1 / Cell));
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            if (cells_[size_t(r * Cols + c)])
                return false;
        }
    }
    return true;
}

// Rounds to cells exactly as freeRect does, so a rectangle claimed inside the grid is no longer
// free when asked for again with the same numbers.
void Occupancy::claim(double x0, double y0, double x1, double y1) {
    int c0 = std::max(0, int(x0 / Cell)), c1 = std::min(Cols - 1, int(x1 / Cell));
    int r0 = std::max(0, int(y0 / Cell)), r1 = std::min(Rows - 1, int(y1 / Cell));
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c)
            mark(c, r);
    }
}

// Grows the marked area by a square neighborhood to leave clearance around it: with cells = 2, one
// lone marked cell becomes a 5 x 5 block, cut off at the grid edge. Zero changes nothing.
void Occupancy::dilate(int cells) {
    // Growth goes into a copy while the loops read the old cells. Writing in place would let
    // freshly marked cells grow again in the same pass and spread far beyond the distance asked
    // for.
    std::vector<uint8_t> out = cells_;
    for (int r = 0; r < Rows; ++r) {
        for (int c = 0; c < Cols; ++c) {
            if (!cells_[size_t(r * Cols + c)])
                continue;
            for (int dr = -cells; dr <= cells; ++dr) {
                for (int dc = -cells; dc <= cells; ++dc) {
                    int rr = r + dr, cc = c + dc;
                    if (rr >= 0 && rr < Rows && cc >= 0 && cc < Cols)
                        out[size_t(rr * Cols + cc)] = 1;
                }
            }
        }
    }
    cells_ = std::move(out);
}

namespace {

void black(cairo_t* cr) {
    cairo_set_source_rgb(cr, 0, 0, 0);
}

// ---- scenery items: each draws around its anchor and stays inside its box ----

struct Item {
    // Nothing clips a drawing to this box. tryPlace only tests and claims it, so changing the size
    // changes the spacing between items, not the size of the picture.
    double width, height; // box, anchored bottom-centre
    std::function<void(cairo_t*, double x, double y, ArtRandom&)> draw; // x centre, y bottom
    bool onGround;
};

void drawSun(cairo_t* cr, double x, double y, ArtRandom& rng) {
    // The longest rays reach 58 + 62 = 120 from the centre, so with the centre 125 above y the sun
    // ends 5 above its anchor.
    double r = 58, cy = y - 125;
    int rays = 10 + rng.below(5);
    double phase = rng.uniform(0, 1);
    for (int i = 0; i < rays; ++i) {
        double a = (i + phase) * TwoPi / rays;
        // Half the angular width of a ray at its foot. Even with 14 rays the step is about 0.45
        // radians, more than the 0.32 a ray takes up, so neighbors do not touch.
        double spread = 0.16;
        P2 c{float(x), float(cy)};
        pathPolygon(cr, {c + P2{float(std::cos(a - spread) * (r + 12)),
                                float(std::sin(a - spread) * (r + 12))},
                         c + P2{float(std::cos(a) * (r + 48 + (i % 2) * 14)),
                                float(std::sin(a) * (r + 48 + (i % 2) * 14))},
                         c + P2{float(std::cos(a + spread) * (r + 12)),
                                float(std::sin(a + spread) * (r + 12))}});
        fillWhiteStroke(cr, InnerWidth);
    }
    pathEllipse(cr, {float(x), float(cy)}, r, r, 0);
    fillWhiteStroke(cr, OutlineWidth);
    for (int side : {-1, 1}) {
        pathEllipse(cr, {float(x + side * 24), float(cy - 14)}, 8, 11, 0);
        black(cr);
        cairo_fill(cr);
    }
    cairo_new_path(cr);
    // With y pointing down, the angles from 0.35 to just under pi run through the bottom of the
    // circle, which makes the arc a smile.
    cairo_arc(cr, x, cy + 6, 32, 0.35, 3.14159 - 0.35);
    strokeBlack(cr, InnerWidth);
}

// circles merged into one outline: a double-width stroke under a white fill
void drawBlobs(cairo_t* cr, const std::vector<std::array<double, 3>>& circles, double width) {
    // All the strokes have to come before the first fill. Handling the circles one by one would
    // leave the outline of a later circle running across the white inside of an earlier one.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& c : circles) {
            cairo_new_path(cr);
            cairo_arc(cr, c[0], c[1], c[2], 0, TwoPi);
            if (pass == 0) {
                strokeBlack(cr, width * 2);
            } else {
                cairo_set_source_rgb(cr, 1, 1, 1);
                cairo_fill(cr);
            }
        }
    }
}

void drawCloud(cairo_t* cr, double x, double y, ArtRandom& rng) {
    double w = 200, base = y - 45;
    int bumps = 4 + rng.below(2);
    std::vector<std::array<double, 3>> circles;
    for (int i = 0; i < bumps; ++i) {
        double cx = x - w / 2 + (i + 0.5) * w / bumps;
        // The factor lies between 0.40 and 1.10. With 4 bumps the spacing is 50 and the radius 20
        // to 55; the largest circle then ends 0.8 * 55 = 44 below base, still 1 above y.
        double r = w / bumps * (0.75 + 0.35 * std::sin(i * 2.1 + rng.uniform(0, 1)));
        circles.push_back({cx, base - r * 0.2 - (i % 2) * 12, r});
    }
    drawBlobs(cr, circles, InnerWidth);
}

void drawPalm(cairo_t* cr, double x, double y, ArtRandom& rng) {
    double h = 330 + rng.uniform(-30, 30), bend = rng.uniform(-50, 50);
    std::vector<P2> left, right;
    for (int i = 0; i <= 10; ++i) {
        double t = i / 10.0;
        // The squared t lets the trunk leave the ground upright and lean more toward the top,
        // while its half width shrinks from 22 to 12.
        double cx = x + bend * t * t, cy = y - h * t, half = 22 - 10 * t;
        left.push_back({float(cx - half), float(cy)});
        right.push_back({float(cx + half), float(cy)});
    }
    std::vector<P2> trunk = left;
    // The right side is appended from top to bottom, so the outline goes up one side and down the
    // other. In its original order the polygon would cross itself.
    trunk.insert(trunk.end(), right.rbegin(), right.rend());
    pathPolygon(cr, trunk);
    fillWhiteStroke(cr, InnerWidth + 1);
    // The bark rings join the points of equal index on both sides and sag by 9 in the middle. The
    // first and last pairs are left out because the trunk outline already runs there.
    for (int i = 1; i < 10; ++i) {
        pathPolyline(cr, {left[size_t(i)], lerp(left[size_t(i)], right[size_t(i)], 0.5f) + P2{0, 9},
                          right[size_t(i)]});
        strokeBlack(cr, FineWidth);
    }
    P2 top{float(x + bend), float(y - h)};
    for (int f = 0; f < 6; ++f) {
        // Six fronds fan from left (-pi) over the top to right (0), each shifted by a little
        // chance.
        double a = -3.14159 + f * 3.14159 / 5 + rng.uniform(-0.15f, 0.15f);
        double len = 150 + rng.uniform(-20, 20);
        // Flattening the height to 0.55 and adding 45 makes the outer fronds droop: without the
        // random shifts, the first tip lies 150 to the left and 45 below the crown, while the
        // third ends about 33 above it.
        P2 tip = top + P2{float(std::cos(a) * len), float(std::sin(a) * len * 0.55 + 45)};
        // Raising the middle by 40 bends the frond into an arch; on the straight line it would
        // look like a spoke.
        P2 mid = lerp(top, tip, 0.5f) + P2{0, -40};
        P2 dir = (tip - top).normalized();
        P2 side{-dir.y, dir.x};
        pathPolygon(cr, art::smoothClosed({top, mid + side * 22, tip, mid - side * 14}, 6));
        fillWhiteStroke(cr, InnerWidth);
        pathPolyline(cr, {top, mid, tip});
        strokeBlack(cr, FineWidth);
    }
}

void drawFern(cairo_t* cr, double x, double y, ArtRandom& rng) {
    int fronds = 4 + rng.below(3);
    for (int f = 0; f < fronds; ++f) {
        // Spreads the fronds from 36 to 144 degrees above the ground. There are at least 4, so the
        // divisor is never zero; a lower minimum of 1 would break this.
        double a = -3.14159 * (0.2 + 0.6 * f / (fronds - 1)) + rng.uniform(-0.1f, 0.1f);
        double len = 140 + rng.uniform(-25, 25);
        P2 base{float(x), float(y)};
        P2 tip = base + P2{float(std::cos(a) * len), float(std::sin(a) * len)};
        P2 dir = (tip - base).normalized();
        P2 side{-dir.y, dir.x};
        pathPolyline(cr, {base, tip});
        strokeBlack(cr, InnerWidth);
        for (int k = 1; k <= 6; ++k) {
            // Dividing by 7 while k stops at 6 keeps the leaf pairs off both the root and the very
            // tip.
            P2 p = lerp(base, tip, k / 7.0f);
            // Leaves shrink toward the tip: 29.25 at k = 1 down to 10.5 at k = 6.
            float leaf = 30.0f * (1.1f - k / 8.0f);
            for (int s : {-1, 1}) {
                P2 q = p + side * (leaf * float(s)) + dir * (leaf * 0.5f);
                pathPolygon(cr,
                            art::smoothClosed(
                                {p, lerp(p, q, 0.5f) + dir * 7, q, lerp(p, q, 0.5f) - dir * 7}, 4));
                fillWhiteStroke(cr, FineWidth);
            }
        }
    }
}

void drawRock(cairo_t* cr, double x, double y, ArtRandom& rng) {
    double w = 110 + rng.uniform(-20, 30), h = 70 + rng.uniform(-10, 20);
    std::vector<P2> pts;
    int n = 7;
    // Eight points run over the upper half of a wobbly ellipse, from left to right. Closing the
    // polygon then draws the flat underside along the ground.
    for (int i = 0; i <= n; ++i) {
        double a = 3.14159 + i * 3.14159 / n;
        double r = 1.0 + rng.uniform(-0.12f, 0.12f);
        pts.push_back({float(x + std::cos(a) * w / 2 * r), float(y + std::sin(a) * h * r)});
    }
    pathPolygon(cr, pts);
    fillWhiteStroke(cr, InnerWidth + 1);
    P2 c{float(x + rng.uniform(-15, 15)), float(y - h * 0.6)};
    pathPolyline(cr, {c, c + P2{-18, 22}, c + P2{-6, 40}});
    strokeBlack(cr, FineWidth);
    for (int i = 0; i < 3; ++i) {
        pathEllipse(
            cr, {float(x + rng.uniform(-w * 0.3f, w * 0.3f)), float(y - rng.uniform(10, h * 0.5f))},
            4, 4, 0);
        black(cr);
        cairo_fill(cr);
    }
}

void drawFlower(cairo_t* cr, double x, double y, ArtRandom& rng) {
    double h = 70 + rng.uniform(0, 30);
    pathPolyline(
        cr, {{float(x), float(y)}, {float(x + 6), float(y - h * 0.5)}, {float(x), float(y - h)}});
    strokeBlack(cr, InnerWidth);
    int petals = 5 + rng.below(3);
    for (int i = 0; i < petals; ++i) {
        double a = i * TwoPi / petals;
        // Petals are turned to point outward and reach from 4 to 30 from the flower's centre. The
        // black disc of radius 9 drawn afterwards covers their inner ends and the top of the stem.
        pathEllipse(cr, {float(x + std::cos(a) * 17), float(y - h + std::sin(a) * 17)}, 13, 8, a);
        fillWhiteStroke(cr, FineWidth);
    }
    pathEllipse(cr, {float(x), float(y - h)}, 9, 9, 0);
    black(cr);
    cairo_fill(cr);
}

void drawVolcano(cairo_t* cr, double x, double y, ArtRandom& rng) {
    double w = 360, h = 260;
    pathPolygon(cr, {{float(x - w / 2), float(y)},
                     {float(x - 45), float(y - h)},
                     {float(x - 20), float(y - h + 14)},
                     {float(x + 10), float(y - h)},
                     {float(x + 45), float(y - h)},
                     {float(x + w / 2), float(y)}});
    fillWhiteStroke(cr, OutlineWidth - 1);
    for (int i = 0; i < 3; ++i) {
        // The three lava streams start 30 apart at the crater and fan out to 66 apart lower down,
        // and each ends 25 deeper than the one before, which keeps them within the slopes.
        double dx = -30 + i * 30;
        pathPolygon(cr, art::smoothClosed({{float(x + dx - 12), float(y - h + 4)},
                                           {float(x + dx + 12), float(y - h + 4)},
                                           {float(x + dx * 2.2 + 6), float(y - h + 90 + i * 25)},
                                           {float(x + dx * 2.2 - 4), float(y - h + 100 + i * 25)}},
                                          4));
        fillWhiteStroke(cr, FineWidth);
    }
    for (int i = 0; i < 3; ++i) {
        // The smoke puffs grow from 26 to 44 as they rise and drift to the right, and a higher
        // puff covers the edge of the one below where they overlap.
        double r = 26 + i * 9;
        pathEllipse(cr, {float(x + rng.uniform(-20, 20) + i * 18), float(y - h - 40 - i * 55)}, r,
                    r * 0.8, 0);
        fillWhiteStroke(cr, InnerWidth);
    }
}

void drawBush(cairo_t* cr, double x, double y, ArtRandom& rng) {
    double w = 170 + rng.uniform(-20, 30);
    std::vector<std::array<double, 3>> circles;
    for (int i = 0; i < 4; ++i) {
        // The radius is 0.7 of the spacing, so neighboring circles overlap and merge in drawBlobs.
        // For w = 170 the spacing is 42.5 and the radius 29.75.
        double r = w / 4 * 0.7;
        circles.push_back({x - w / 2 + (i + 0.5) * w / 4, y - r * (1.0 + 0.5 * (i % 2)), r});
    }
    // A larger fifth circle fills the middle and gives the bush its crown.
    circles.push_back({x, y - w * 0.32, w * 0.25});
    drawBlobs(cr, circles, InnerWidth);
    pathPolyline(cr, {{float(x - w / 2 - 6), float(y)}, {float(x + w / 2 + 6), float(y)}});
    strokeBlack(cr, InnerWidth);
    for (int i = 0; i < 4; ++i) {
        pathEllipse(cr,
                    {float(x + rng.uniform(-w * 0.3f, w * 0.3f)), float(y - rng.uniform(20, 60))},
                    10, 10, 0);
        fillWhiteStroke(cr, FineWidth);
    }
}

void drawTuft(cairo_t* cr, double x, double y, ArtRandom& rng) {
    int blades = 3 + rng.below(3);
    for (int i = 0; i < blades; ++i) {
        // Centres the blades on x: three blades stand at -9, 0 and 9. Their feet are 10 wide, so
        // neighbors overlap slightly and read as one tuft.
        double dx = (i - (blades - 1) / 2.0) * 9;
        double lean = rng.uniform(-14, 14);
        pathPolygon(cr, {{float(x + dx - 5), float(y)},
                         {float(x + dx + lean), float(y - 34 - rng.uniform(0, 18))},
                         {float(x + dx + 5), float(y)}});
        fillWhiteStroke(cr, FineWidth);
    }
}

void drawPebble(cairo_t* cr, double x, double y, ArtRandom& rng) {
    pathEllipse(cr, {float(x), float(y - 12)}, 16 + rng.uniform(0, 12), 9 + rng.uniform(0, 5),
                rng.uniform(-0.3f, 0.3f));
    fillWhiteStroke(cr, FineWidth);
}

// Draws the item and claims its box only if the box lies within the inner frame and is free. On
// failure nothing is drawn or claimed and rng is untouched, so the caller can simply try another
// position.
bool tryPlace(cairo_t* cr, Occupancy& occ, const Item& item, double x, double y, ArtRandom& rng) {
    double x0 = x - item.width / 2, x1 = x + item.width / 2, y0 = y - item.height, y1 = y;
    // The box keeps 8 from the inner frame line at the sides and top and 6 at the bottom; this
    // check is what protects the frame, which is not entered in the grid here.
    if (x0 < FrameInner + 8 || x1 > art::PageWidth - FrameInner - 8 || y0 < FrameInner + 8 ||
        y1 > art::PageHeight - FrameInner - 6) {
        return false;
    }
    if (!occ.freeRect(x0, y0, x1, y1))
        return false;
    occ.claim(x0, y0, x1, y1);
    item.draw(cr, x, y, rng);
    return true;
}

void drawGroundLine(cairo_t* cr, ArtRandom& rng) {
    std::vector<P2> line;
    double phase = rng.uniform(0, 6);
    for (double x = FrameInner; x <= art::PageWidth - FrameInner; x += 20) {
        // Waves 5 up and down around GroundLine + 4, the same height on which drawScenery stands
        // its plants. The line is not claimed, and items drawn later cover it with their white
        // fill.
        line.push_back({float(x), float(GroundLine + 4 + 5 * std::sin(x / 90.0 + phase))});
    }
    pathPolyline(cr, line);
    strokeBlack(cr, InnerWidth + 1);
}

// ---- frame glyphs, drawn in a unit cell centered at the origin ----

// One case per shape, read as a table of outlines; kept whole so the shapes sit side by side.
void glyph(cairo_t* cr, int kind, bool filled, double size) {
    double r = size / 2;
    cairo_new_path(cr);
    switch (kind) {
    case 0: { // star
        for (int i = 0; i < 10; ++i) {
            // Starts at the top and alternates between the full radius and 0.45 of it, giving five
            // points. A size of 40 has tips at 20 and inner corners at 9.
            double a = -1.5708 + i * TwoPi / 10, rr = i % 2 ? r * 0.45 : r;
            if (i == 0)
                cairo_move_to(cr, std::cos(a) * rr, std::sin(a) * rr);
            else
                cairo_line_to(cr, std::cos(a) * rr, std::sin(a) * rr);
        }
        cairo_close_path(cr);
        break;
    }
    case 1:
        cairo_arc(cr, 0, 0, r * 0.8, 0, TwoPi);
        cairo_close_path(cr);
        break;
    case 2:
        cairo_move_to(cr, 0, -r);
        cairo_line_to(cr, r * 0.9, r * 0.7);
        cairo_line_to(cr, -r * 0.9, r * 0.7);
        cairo_close_path(cr);
        break;
    case 3:
        cairo_move_to(cr, 0, -r);
        cairo_line_to(cr, r * 0.7, 0);
        cairo_line_to(cr, 0, r);
        cairo_line_to(cr, -r * 0.7, 0);
        cairo_close_path(cr);
        break;
    case 4: // leaf
        cairo_move_to(cr, 0, -r);
        cairo_curve_to(cr, r * 0.9, -r * 0.3, r * 0.6, r * 0.6, 0, r);
        cairo_curve_to(cr, -r * 0.6, r * 0.6, -r * 0.9, -r * 0.3, 0, -r);
        cairo_close_path(cr);
        break;
    case 5: // three-toed footprint
        for (int t = -1; t <= 1; ++t) {
            // Starting a new sub-path keeps cairo from joining this toe to the end of the previous
            // one with a straight line.
            cairo_new_sub_path(cr);
            cairo_save(cr);
            cairo_rotate(cr, t * 0.55);
            cairo_translate(cr, 0, -r * 0.55);
            cairo_scale(cr, r * 0.2, r * 0.42);
            cairo_arc(cr, 0, 0, 1, 0, TwoPi);
            cairo_restore(cr);
        }
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, r * 0.35, r * 0.38, 0, TwoPi);
        break;
    case 6: // bone
        cairo_rectangle(cr, -r * 0.6, -r * 0.15, r * 1.2, r * 0.3);
        for (int sx : {-1, 1}) {
            for (int sy : {-1, 1}) {
                cairo_new_sub_path(cr);
                cairo_arc(cr, sx * r * 0.7, sy * r * 0.2, r * 0.24, 0, TwoPi);
            }
        }
        break;
    case 7: // heart
        cairo_move_to(cr, 0, r * 0.9);
        cairo_curve_to(cr, -r * 1.3, 0, -r * 0.6, -r * 1.1, 0, -r * 0.35);
        cairo_curve_to(cr, r * 0.6, -r * 1.1, r * 1.3, 0, 0, r * 0.9);
        cairo_close_path(cr);
        break;
    case 8:
        cairo_rectangle(cr, -r * 0.7, -r * 0.7, r * 1.4, r * 1.4);
        break;
    case 9: // egg
        cairo_save(cr);
        cairo_scale(cr, r * 0.62, r * 0.85);
        cairo_arc(cr, 0, 0, 1, 0, TwoPi);
        cairo_restore(cr);
        break;
    case 10: // plus
        cairo_rectangle(cr, -r * 0.22, -r * 0.8, r * 0.44, r * 1.6);
        cairo_rectangle(cr, -r * 0.8, -r * 0.22, r * 1.6, r * 0.44);
        break;
    default: // crescent
        cairo_arc(cr, 0, 0, r * 0.8, 0.6, TwoPi - 0.6);
        // The inner arc runs backwards around a circle shifted to the right, cutting the hollow
        // out of the outer one. The body is thickest at the left, from -0.8r to -0.2r.
        cairo_arc_negative(cr, r * 0.35, 0, r * 0.55, TwoPi - 1.1, 1.1);
        cairo_close_path(cr);
        break;
    }
    // Bone, footprint and plus may have overlapping pieces that all run in the same direction. The
    // winding rule fills them as one, where the even-odd rule would leave holes at the overlaps.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    if (filled) {
        black(cr);
        cairo_fill(cr);
    } else {
        fillWhiteStroke(cr, InnerWidth);
    }
}

void badge(cairo_t* cr, double x, double y, const std::string& text) {
    // Centred at 61 from the page edges, the disc spans 25 to 97 and so fits between the frame
    // lines at 22 and 100.
    pathEllipse(cr, {float(x), float(y)}, 36, 36, 0);
    black(cr);
    cairo_fill(cr);
    cairo_select_font_face(cr, "Noto Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 38);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    // The bearings are the offset from the pen position to the ink. Subtracting them centres the
    // visible digits rather than the pen position.
    cairo_move_to(cr, x - ext.width / 2 - ext.x_bearing, y - ext.height / 2 - ext.y_bearing);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_show_text(cr, text.c_str());
}

} // namespace

void drawScenery(cairo_t* cr, const art::Species& s, Occupancy& occupied) {
    // The same index always starts the same random sequence. Adding, removing or moving a random
    // call shifts all the later ones and so changes the scenery of existing pages.
    ArtRandom rng(uint64_t(s.index) * 7919u + 17u);
    double groundY = GroundLine + 4;
    drawGroundLine(cr, rng);

    // The sun comes first because it needs the largest free box in the sky; the clouds then take
    // what is left.
    std::vector<Item> sky{
        {250, 260, drawSun, false}, {230, 110, drawCloud, false}, {230, 110, drawCloud, false}};
    for (const auto& item : sky) {
        // After 60 misses the item is left out, so a crowded page ends up with less scenery rather
        // than with overlapping boxes.
        for (int attempt = 0; attempt < 60; ++attempt) {
            double x = rng.uniform(float(FrameInner + item.width / 2),
                                   float(art::PageWidth - FrameInner - item.width / 2));
            // y is the bottom of the box. For the sun it ranges from 100 + 260 + 10 = 370 to 520,
            // which keeps the top below the frame.
            double y = rng.uniform(float(FrameInner + item.height + 10), 520.0f);
            if (tryPlace(cr, occupied, item, x, y, rng))
                break;
        }
    }

    // The widths add up to 2220, more than the roughly 1800 between the frame lines, and all these
    // items stand at the same height. They cannot all fit, so the shuffled order below decides
    // which get a place.
    std::vector<Item> tall{
        {380, 380, drawVolcano, true}, {330, 420, drawPalm, true}, {300, 180, drawFern, true},
        {200, 150, drawBush, true},    {150, 100, drawRock, true}, {70, 120, drawFlower, true},
        {300, 180, drawFern, true},    {150, 100, drawRock, true}, {70, 120, drawFlower, true},
        {200, 150, drawBush, true},    {70, 120, drawFlower, true}};
    // a per-page choice and order of plants, so no two pages share their scenery
    for (size_t i = tall.size(); i > 1; --i)
        std::swap(tall[i - 1], tall[size_t(rng.below(int(i)))]);
    for (const auto& item : tall) {
        for (int attempt = 0; attempt < 40; ++attempt) {
            double x = rng.uniform(float(FrameInner + item.width / 2),
                                   float(art::PageWidth - FrameInner - item.width / 2));
            if (tryPlace(cr, occupied, item, x, groundY, rng))
                break;
        }
    }

    Item tuft{50, 55, drawTuft, true}, pebble{50, 30, drawPebble, true};
    // Each of the 26 gets a single try. Nine are pebbles (i = 0, 3, ... 24) and 17 are tufts, and
    // those that hit claimed ground are dropped.
    for (int i = 0; i < 26; ++i) {
        const Item& item = i % 3 == 0 ? pebble : tuft;
        double x = rng.uniform(float(FrameInner + 30), float(art::PageWidth - FrameInner - 30));
        double y = rng.uniform(float(groundY + 40), float(art::PageHeight - FrameInner - 8));
        tryPlace(cr, occupied, item, x, y, rng);
    }
}

void drawFrame(cairo_t* cr, const art::Species& s) {
    // A generator of its own keeps the frame unchanged when the scenery code uses more or fewer
    // random numbers.
    ArtRandom rng(uint64_t(s.index) * 104729u + 3u);
    double w = art::PageWidth, h = art::PageHeight;
    // cairo_rectangle adds to the current path instead of replacing it, so no path may be pending
    // on entry. The stroke clears it again before the second rectangle.
    cairo_rectangle(cr, FrameOuter, FrameOuter, w - 2 * FrameOuter, h - 2 * FrameOuter);
    strokeBlack(cr, OutlineWidth + 1);
    cairo_rectangle(cr, FrameInner, FrameInner, w - 2 * FrameInner, h - 2 * FrameInner);
    strokeBlack(cr, OutlineWidth);

    double mid = (FrameOuter + FrameInner) / 2;
    auto row = [&](P2 from, P2 to) {
        float len = (to - from).length();
        // Rounding down makes a slot at least 66 long, more than the 58 a shape of radius 29 can
        // take. The top row is 1800 long and gets 27 slots of about 66.7; a row shorter than 66
        // would stay empty.
        int count = int(len / 66);
        for (int i = 0; i < count; ++i) {
            P2 c = lerp(from, to, (float(i) + 0.5f) / float(count));
            cairo_save(cr);
            cairo_translate(cr, c.x, c.y);
            cairo_rotate(cr, rng.uniform(0, 6.2832f));
            // mostly one-off jagged shapes: corners no other page has, and black survives crayons
            int kind = rng.below(20);
            bool filled = rng.below(4) != 0;
            // Kinds 0 to 11 are the fixed glyphs, 12 to 19 a random polygon.
            if (kind >= 12) {
                int corners = 5 + rng.below(5);
                float r = rng.uniform(21, 29);
                std::vector<P2> pts;
                for (int k = 0; k < corners; ++k) {
                    // A shift of at most 0.3 of a step keeps the corners in order around the
                    // centre, so the outline cannot cross itself. With 5 corners the gaps lie
                    // between about 29 and 115 degrees.
                    float a = (float(k) + rng.uniform(-0.3f, 0.3f)) * 6.2831853f / float(corners);
                    float rr = r * rng.uniform(0.35f, 1.0f);
                    pts.push_back({std::cos(a) * rr, std::sin(a) * rr});
                }
                pathPolygon(cr, pts);
                if (filled) {
                    black(cr);
                    cairo_fill(cr);
                } else {
                    fillWhiteStroke(cr, InnerWidth);
                }
            } else {
                glyph(cr, kind, filled, rng.uniform(40, 56));
            }
            cairo_restore(cr);
        }
    };
    float a = float(FrameInner), b = float(w - FrameInner), c = float(h - FrameInner);
    // The rows begin and end level with the inner frame line, which leaves the four corner squares
    // free for the badges. They share one generator, so swapping two rows changes the shapes in
    // both.
    row({a, float(mid)}, {b, float(mid)});
    row({float(w - mid), a}, {float(w - mid), c});
    row({b, float(h - mid)}, {a, float(h - mid)});
    row({float(mid), c}, {float(mid), a});

    std::string number = std::to_string(s.index + 1);
    for (P2 corner : {P2{float(mid), float(mid)}, P2{float(w - mid), float(mid)},
                      P2{float(mid), float(h - mid)}, P2{float(w - mid), float(h - mid)}}) {
        badge(cr, corner.x, corner.y, number);
    }
}

// Picks a spot for the name, claims it and draws the ribbon. The spot is chosen by what is already
// in the grid, and scenery drawn afterwards keeps clear of the claimed area.
void drawTitle(cairo_t* cr, const art::Species& s, Occupancy& occupied) {
    cairo_select_font_face(cr, "Noto Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    double size = 96;
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, s.name.c_str(), &ext);
    if (ext.width > 900) {
        // Shrinks long names to about 900 wide: one measuring 1200 goes from size 96 to 72. It is
        // measured again because the ribbon and the centring below use the new extents.
        size *= 900 / ext.width;
        cairo_set_font_size(cr, size);
        cairo_text_extents(cr, s.name.c_str(), &ext);
    }
    double ribbonW = ext.width + 120, ribbonH = size * 1.25;
    double top = FrameInner + 22;
    // Tried in the order centre, left, right, with the first free spot winning. If none is free,
    // cx keeps the centre and the title is drawn there over whatever is present.
    double candidates[] = {art::PageWidth / 2, FrameInner + 30 + ribbonW / 2,
                           art::PageWidth - FrameInner - 30 - ribbonW / 2};
    double cx = candidates[0];
    for (double x : candidates) {
        if (occupied.freeRect(x - ribbonW / 2, top, x + ribbonW / 2, top + ribbonH)) {
            cx = x;
            break;
        }
    }
    // Claims 20 more at the sides and 10 more above and below than was tested, to leave some air
    // around the ribbon.
    occupied.claim(cx - ribbonW / 2 - 20, top - 10, cx + ribbonW / 2 + 20, top + ribbonH + 10);
    double x0 = cx - ribbonW / 2, x1 = cx + ribbonW / 2, y0 = top, y1 = top + ribbonH, notch = 34;
    // The corners stick out by notch while the middle of each side stays at x0 or x1, which gives
    // the swallow-tailed ends and leaves the full ribbonW for the text.
    pathPolygon(cr, {{float(x0 - notch), float(y0)},
                     {float(x1 + notch), float(y0)},
                     {float(x1), float((y0 + y1) / 2)},
                     {float(x1 + notch), float(y1)},
                     {float(x0 - notch), float(y1)},
                     {float(x0), float((y0 + y1) / 2)}});
    fillWhiteStroke(cr, OutlineWidth);
    cairo_new_path(cr);
    cairo_move_to(cr, cx - ext.width / 2 - ext.x_bearing,
                  (y0 + y1) / 2 - ext.height / 2 - ext.y_bearing);
    // Takes the letters as a path instead of painting them, so that they can be filled white and
    // outlined, leaving the name to be colored in.
    cairo_text_path(cr, s.name.c_str());
    fillWhiteStroke(cr, InnerWidth + 0.5);
}

} // namespace bv::pages
