/*
 * Draws a species' coloring page with cairo, as line art or as flat region colors, and can also
 * produce the mask of a single part. collect turns the species into a DrawList of outlines in four
 * layers, and line art, regions, masks and the scenery's occupancy grid all work from that list,
 * which keeps them aligned. Layers are painted far, back, main, front, later ones covering earlier
 * ones. Within line art the order is outline strokes, white fills, patterns, then details, because
 * a white fill erases whatever lies under it. The pattern functions draw past the edges freely and
 * depend on the clip set by drawPattern.
 */
#include "content/pages/PageRenderer.h"

#include "content/pages/PageDrawing.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cassert>
#include <cmath>

namespace bv::pages {

using art::DetailKind;
using art::Layer;
using art::P2;
using art::Pattern;
using art::Ring;

namespace {

// One shape as it is drawn: its outline on the page (shifted for far-side copies).
struct Drawn {
    // Points into the Species, as does shape, so the Species has to outlive the Drawn; the
    // addresses are also compared to tell parts and shapes apart.
    const art::Part* part = nullptr;
    const art::Shape* shape = nullptr;
    std::vector<Ring> rings; // tubes only, shifted
    // Already includes shift, so it must not be shifted again when drawn.
    std::vector<P2> outline;
    P2 shift;
    // The part's index, with TwinSlot added for far-side copies; it selects the region color and
    // separates near from far.
    int slot = 0;
    // Starts the pattern's random sequence, so the same shape gets the same spots in each
    // rendering.
    uint64_t seed = 0;
};

std::vector<Ring> shiftedRings(std::vector<Ring> rings, P2 shift) {
    for (auto& r : rings)
        r.c = r.c + shift;
    return rings;
}

Drawn makeDrawn(const art::Species& s, size_t partIndex, size_t shapeIndex, P2 shift, int slot) {
    Drawn d;
    d.part = &s.parts[partIndex];
    d.shape = &d.part->shapes[shapeIndex];
    d.shift = shift;
    d.slot = slot;
    // The last term gives a far copy a different seed from the near one, so their patterns are not
    // plain duplicates.
    d.seed = uint64_t(s.index) * 100003u + partIndex * 131u + shapeIndex * 7u +
             (slot >= PageRenderer::TwinSlot ? 1 : 0);
    if (d.shape->isPlate()) {
        for (const auto& p : d.shape->outline)
            d.outline.push_back(p + shift);
    } else {
        // The tube is sampled whole and then cut to t0..t1, so the arc lengths in rings need not
        // begin at 0; the pattern functions therefore start from rings.front().s.
        auto rings = art::sliceRings(art::sampleTube(d.shape->tube), d.shape->t0, d.shape->t1);
        d.rings = shiftedRings(std::move(rings), shift);
        d.outline = art::ringOutline(d.rings);
    }
    return d;
}

// The lists are in painting order, bottom first. One shape can appear in far as well as in its own
// layer.
struct DrawList {
    std::vector<Drawn> far, back, main, front;
};

DrawList collect(const art::Species& s) {
    DrawList list;
    for (size_t pi = 0; pi < s.parts.size(); ++pi) {
        const auto& part = s.parts[pi];
        for (size_t si = 0; si < part.shapes.size(); ++si) {
            const auto& shape = part.shapes[si];
            // A part with a twin sends a shifted copy of each of its shapes to the far side.
            if (!part.twin.empty()) {
                list.far.push_back(
                    makeDrawn(s, pi, si, part.twinShift, int(pi) + PageRenderer::TwinSlot));
            }
            // A paired shape does the same on its own account; with a zero shift the copy would
            // lie exactly under the original, so none is made.
            if (shape.pair && (shape.farShift.x != 0 || shape.farShift.y != 0)) {
                list.far.push_back(
                    makeDrawn(s, pi, si, shape.farShift, int(pi) + PageRenderer::TwinSlot));
            }
            auto& target = shape.layer == Layer::Back   ? list.back
                           : shape.layer == Layer::Main ? list.main
                                                        : list.front;
            target.push_back(makeDrawn(s, pi, si, {0, 0}, int(pi)));
        }
    }
    return list;
}

// Gives the factor that makes a ring normal point up the page, toward the animal's back. Page y
// grows downward, so upward normals have negative y: a spine running right sums below zero and
// yields 1, one running left yields -1. The sign is decided once for the whole tube, so a pattern
// does not switch sides along a curve.
float dorsalSign(const std::vector<Ring>& rings) {
    float sum = 0;
    for (const auto& r : rings)
        sum += r.n.y;
    return sum <= 0 ? 1.0f : -1.0f;
}

// Places spots by trial: pick a random ring, height and radius, and keep the spot if it fits and
// stays clear of earlier ones. The random draws happen in a fixed order, so adding, removing or
// moving one changes the spots that follow on existing pages.
void drawSpots(cairo_t* cr, const Drawn& d) {
    art::ArtRandom rng(d.seed);
    const auto& rings = d.rings;
    float sign = dorsalSign(rings);
    float length = rings.back().s - rings.front().s;
    // A tube 950 px long with patternSize 1 aims for 10 spots and gives up after 120 attempts, so
    // a thin or crowded tube ends with fewer instead of looping on.
    int wanted = std::max(2, int(length / (95.0f * d.shape->patternSize)));
    struct Spot {
        P2 c;
        float r;
    };
    std::vector<Spot> spots;
    for (int attempt = 0; attempt < wanted * 12 && int(spots.size()) < wanted; ++attempt) {
        size_t i = size_t(rng.below(int(rings.size())));
        const Ring& ring = rings[i];
        if (ring.h < 30)
            continue;
        float u = rng.uniform(-0.25f, 0.7f);
        float r =
            std::clamp(ring.h * rng.uniform(0.13f, 0.22f) * d.shape->patternSize, 9.0f, 48.0f);
        P2 c = ring.c + ring.n * (sign * ring.h * u);
        // Keeps the spot inside 92% of the half height: at h = 100, u = 0.7 and r = 20 reach 90
        // and pass.
        if (std::fabs(u) * ring.h + r > ring.h * 0.92f)
            continue;
        bool clear = true;
        // Leaves at least 14 px between the edges of two spots, room for both outlines.
        for (const auto& o : spots)
            clear = clear && (o.c - c).length() > o.r + r + 14;
        if (!clear)
            continue;
        spots.push_back({c, r});
        // The normal is the spine direction turned a quarter, so this recovers the spine's angle
        // and lays the spot's long axis along the body.
        float angle = std::atan2(ring.n.x, -ring.n.y);
        pathEllipse(cr, c, r, r * rng.uniform(0.65f, 0.95f), angle);
        fillWhiteStroke(cr, InnerWidth);
        if (r > 24 && rng.below(3) == 0) { // a few ringed spots: corners the camera keeps
            // a hollow ring, not a dot: a black dot in a white spot reads as an eye on the model
            pathEllipse(cr, c, r * 0.5, r * 0.4, angle);
            strokeBlack(cr, FineWidth);
        }
    }
}

// Draws five-cornered wedges that start above the back and taper to a tip near the spine. Their
// wide end sits at 1.3 half heights, outside the body, so the clip gives each stripe a clean edge
// along the silhouette.
void drawStripes(cairo_t* cr, const Drawn& d) {
    const auto& rings = d.rings;
    float sign = dorsalSign(rings);
    float step = 64.0f * d.shape->patternSize;
    art::ArtRandom rng(d.seed);
    float start = rings.front().s + step * 0.5f;
    size_t i = 0;
    for (float s = start; s + step * 0.3f < rings.back().s; s += step) {
        // s only increases, so the search continues from the last ring found.
        while (i + 1 < rings.size() && rings[i].s < s)
            ++i;
        const Ring& r = rings[i];
        if (r.h < 25)
            continue;
        P2 up = r.n * sign;
        P2 along{-up.y, up.x};
        float half = std::min(step * 0.22f, r.h * 0.35f);
        // Between 0.75 and 1.15 half heights deep, so the tip ends from a quarter half height
        // above the spine to 0.15 below it.
        float depth = r.h * rng.uniform(0.75f, 1.15f);
        P2 top = r.c + up * (r.h * 1.3f);
        P2 tip = r.c + up * (r.h - depth) + along * rng.uniform(-6.0f, 6.0f);
        pathPolygon(cr, {top - along * half, top + along * half,
                         r.c + up * (r.h - depth * 0.5f) + along * (half * 0.6f), tip,
                         r.c + up * (r.h - depth * 0.5f) - along * (half * 0.6f)});
        fillWhiteStroke(cr, InnerWidth);
    }
}

void drawBands(cairo_t* cr, const Drawn& d) {
    const auto& rings = d.rings;
    float step = 90.0f * d.shape->patternSize;
    float width = step * 0.38f;
    for (float s = rings.front().s + step * 0.6f; s + width < rings.back().s; s += step) {
        std::vector<P2> top, bottom;
        for (const auto& r : rings) {
            // Collects the rings that fall inside this band. At patternSize 1 a band is 90 * 0.38
            // = 34.2 px wide, so rings at most 14 px apart supply at least two.
            if (r.s < s || r.s > s + width)
                continue;
            top.push_back(r.c + r.n * (r.h * 1.2f));
            bottom.push_back(r.c - r.n * (r.h * 1.2f));
        }
        if (top.size() < 2)
            continue;
        std::vector<P2> poly = top;
        // The lower edge is appended backward so the polygon runs around the band instead of
        // crossing itself.
        poly.insert(poly.end(), bottom.rbegin(), bottom.rend());
        pathPolygon(cr, poly);
        fillWhiteStroke(cr, InnerWidth);
    }
}

void drawScutes(cairo_t* cr, const Drawn& d) {
    const auto& rings = d.rings;
    float sign = dorsalSign(rings);
    float size = 30.0f * d.shape->patternSize;
    int row = 0;
    for (float u : {0.72f, 0.36f, 0.0f}) {
        // The middle row is moved along by one size, which staggers the scutes like bricks.
        float offset = (row++ % 2) * size;
        for (float s = rings.front().s + size + offset; s < rings.back().s - size;
             s += size * 2.1f) {
            // The binary search needs rings in ascending s, the order in which sampleTube and
            // sliceRings deliver them.
            auto it = std::lower_bound(rings.begin(), rings.end(), s,
                                       [](const Ring& r, float v) { return r.s < v; });
            if (it == rings.end())
                break;
            const Ring& r = *it;
            float rad = std::min(size, r.h * 0.2f);
            // Skips scutes too small to color and those that would cross the edge. Since rad is at
            // most a fifth of h, the 8 px limit leaves out rings with a half height under about
            // 40.
            if (rad < 8 || std::fabs(u) * r.h + rad > r.h * 0.95f)
                continue;
            P2 c = r.c + r.n * (sign * r.h * u);
            std::vector<P2> hex;
            for (int k = 0; k < 6; ++k) {
                // Corners are 60 degrees apart starting at 30, which puts one at the top and one
                // at the bottom; the 0.8 flattens the hexagon.
                float a = float(k) * 1.0471976f + 0.5235988f;
                hex.push_back(c + P2{std::cos(a) * rad, std::sin(a) * rad * 0.8f});
            }
            pathPolygon(cr, hex);
            fillWhiteStroke(cr, InnerWidth);
            pathEllipse(cr, c, rad * 0.28, rad * 0.28, 0);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_fill(cr);
        }
    }
}

// Lays three rows of open scallops, the middle one shifted by half a step. They are strokes
// without a fill, so neighbors may touch without hiding each other.
void drawFeathers(cairo_t* cr, const Drawn& d) {
    const auto& rings = d.rings;
    float sign = dorsalSign(rings);
    float size = 34.0f * d.shape->patternSize;
    int row = 0;
    for (float u : {0.6f, 0.15f, -0.3f}) {
        float offset = (row++ % 2) * size * 0.5f;
        for (float s = rings.front().s + size + offset; s < rings.back().s - size * 0.5f;
             s += size) {
            auto it = std::lower_bound(rings.begin(), rings.end(), s,
                                       [](const Ring& r, float v) { return r.s < v; });
            if (it == rings.end())
                break;
            const Ring& r = *it;
            if (r.h < 22)
                continue;
            P2 up = r.n * sign;
            P2 along{-up.y, up.x};
            P2 c = r.c + up * (r.h * u);
            float half = size * 0.42f;
            // a "U" scallop opening toward the back of the animal
            pathPolyline(cr, {c - along * half + up * (half * 0.6f), c - up * (half * 0.5f),
                              c + along * half + up * (half * 0.6f)});
            strokeBlack(cr, FineWidth);
        }
    }
}

void drawWrinkles(cairo_t* cr, const Drawn& d) {
    const auto& rings = d.rings;
    if (rings.size() < 4)
        return;
    for (float f : {0.45f, 0.52f, 0.8f}) {
        // Picks by position in the list, not by arc length: with 40 rings the fractions select
        // rings 17, 20 and 31, two close together and one further on.
        const Ring& r = rings[size_t(f * float(rings.size() - 1))];
        if (r.h < 18)
            continue;
        P2 along{-r.n.y, r.n.x};
        // A shallow bend across the limb, from 0.55 half heights on the normal's side to 0.25 on
        // the other, pushed slightly along the spine in the middle.
        pathPolyline(cr,
                     {r.c + r.n * (r.h * 0.55f), r.c + along * (r.h * 0.12f) + r.n * (r.h * 0.1f),
                      r.c + r.n * (-r.h * 0.25f)});
        strokeBlack(cr, FineWidth);
    }
}

void drawScales(cairo_t* cr, const Drawn& d) {
    const auto& rings = d.rings;
    float sign = dorsalSign(rings);
    float size = 22.0f * d.shape->patternSize;
    art::ArtRandom rng(d.seed);
    for (float s = rings.front().s + size; s < rings.back().s - size; s += size * 1.6f) {
        auto it = std::lower_bound(rings.begin(), rings.end(), s,
                                   [](const Ring& r, float v) { return r.s < v; });
        if (it == rings.end())
            break;
        const Ring& r = *it;
        if (r.h < 30)
            continue;
        // Drawn only for rings thick enough to carry a scale, so a change to the size limit above
        // also shifts the heights of later scales.
        float u = rng.uniform(0.1f, 0.7f);
        pathEllipse(cr, r.c + r.n * (sign * r.h * u), size * 0.45, size * 0.45, 0);
        fillWhiteStroke(cr, FineWidth);
    }
}

void drawPlateLines(cairo_t* cr, const Drawn& d) {
    // The outline is already shifted but the shape's center is not, so the shift is added here.
    P2 c = d.shape->center + d.shift;
    if (d.shape->pattern == Pattern::Bands) {
        std::vector<P2> inner;
        // Pulls each outline point toward the center, to 62% of its distance, for a smaller copy
        // of the plate's own shape.
        for (const auto& p : d.outline)
            inner.push_back(lerp(c, p, 0.62f));
        pathPolygon(cr, inner);
        strokeBlack(cr, InnerWidth);
    } else if (d.shape->pattern == Pattern::Stripes) {
        // Aims for about nine rays: 36 outline points give a step of 4, starting at point 2. The
        // minimum of 1 keeps the loop moving for plates with fewer than nine points.
        size_t step = std::max<size_t>(1, d.outline.size() / 9);
        for (size_t i = step / 2; i < d.outline.size(); i += step) {
            pathPolyline(cr, {lerp(c, d.outline[i], 0.12f), lerp(c, d.outline[i], 0.9f)});
            strokeBlack(cr, FineWidth);
        }
    }
}

// Patterns of the silhouette stay off the parts that sit over them (tail stripes end at the body).
void clipOut(cairo_t* cr, const std::vector<const Drawn*>& covering) {
    for (const Drawn* c : covering) {
        cairo_new_path(cr);
        // With the even-odd rule a rectangle around the page plus the outline leaves the area
        // outside the outline. Each further clip intersects with the previous ones, so all
        // covering shapes are cut away. A cairo clip can only shrink, so the caller has to wrap
        // this in cairo_save and cairo_restore.
        cairo_rectangle(cr, -10, -10, art::PageWidth + 20, art::PageHeight + 20);
        for (size_t i = 0; i < c->outline.size(); ++i) {
            if (i == 0)
                cairo_move_to(cr, c->outline[i].x, c->outline[i].y);
            else
                cairo_line_to(cr, c->outline[i].x, c->outline[i].y);
        }
        cairo_close_path(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_clip(cr);
        // The later fills expect the winding rule; left on even-odd, self-overlapping outlines
        // would show holes.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    }
}

// Ranks which part's pattern wins where main shapes overlap: head and jaw over body, body over
// limbs and other parts, and names beginning with Tail below all of them.
int silhouettePriority(const std::string& part) {
    if (part == "Head" || part == "Jaw")
        return 3;
    if (part == "Body")
        return 2;
    if (part.rfind("Tail", 0) == 0)
        return 0;
    return 1;
}

std::vector<const Drawn*> coveringOf(const Drawn& d, const std::vector<Drawn>& main) {
    std::vector<const Drawn*> out;
    for (const auto& o : main) {
        // Only a strictly higher rank covers, so two parts of equal rank do not cut each other's
        // patterns away. The result points into main, which must stay unchanged while it is in
        // use.
        if (o.part != d.part && silhouettePriority(o.part->name) > silhouettePriority(d.part->name))
            out.push_back(&o);
    }
    return out;
}

void drawPattern(cairo_t* cr, const Drawn& d, const std::vector<const Drawn*>& covering = {}) {
    if (d.shape->pattern == Pattern::None)
        return;
    cairo_save(cr);
    // Clipping to the shape's own outline is what allows stripes and bands to be drawn larger than
    // the body.
    pathPolygon(cr, d.outline);
    cairo_clip(cr);
    clipOut(cr, covering);
    if (d.shape->isPlate()) {
        drawPlateLines(cr, d);
    } else {
        switch (d.shape->pattern) {
        case Pattern::Spots:
            drawSpots(cr, d);
            break;
        case Pattern::Stripes:
            drawStripes(cr, d);
            break;
        case Pattern::Bands:
            drawBands(cr, d);
            break;
        case Pattern::Scutes:
            drawScutes(cr, d);
            break;
        case Pattern::Feathers:
            drawFeathers(cr, d);
            break;
        case Pattern::Wrinkles:
            drawWrinkles(cr, d);
            break;
        case Pattern::Scales:
            drawScales(cr, d);
            break;
        case Pattern::None:
            break;
        }
    }
    cairo_restore(cr);
}

// Draws the line that sets off the belly, with short cross lines between it and the lower edge.
void drawBelly(cairo_t* cr, const Drawn& d, const std::vector<const Drawn*>& covering = {}) {
    if (d.shape->belly <= 0 || d.rings.size() < 6)
        return;
    cairo_save(cr);
    clipOut(cr, covering);
    const auto& rings = d.rings;
    float sign = dorsalSign(rings);
    float a = rings.front().s, len = rings.back().s - a;
    std::vector<P2> line;
    std::vector<std::pair<P2, P2>> cross;
    // Far below any arc length, so the first ring that qualifies gets a cross line.
    float lastCross = -1e9f;
    for (const auto& r : rings) {
        float t = (r.s - a) / len;
        if (t < 0.1f || t > 0.9f)
            continue;
        // k is the line's distance from the spine as a share of the half height. With belly = 0.4
        // it goes from 1 at t = 0.1, on the edge itself, to 0.6 in the middle and back to 1 at t =
        // 0.9.
        float k = 1.0f - d.shape->belly * std::sin(3.14159265f * (t - 0.1f) / 0.8f);
        P2 p = r.c - r.n * (sign * r.h * k);
        line.push_back(p);
        // Cross lines appear only where the belly strip is deeper than a quarter of the half
        // height, and more than 46 px apart.
        if (k < 0.75f && r.s - lastCross > 46) {
            cross.push_back({p, r.c - r.n * (sign * r.h * 1.1f)});
            lastCross = r.s;
        }
    }
    pathPolyline(cr, line);
    strokeBlack(cr, InnerWidth);
    // The cross lines run out to 1.1 half heights and need the outline clip. The belly line is
    // stroked before it, so its full width stays visible where it meets the edge.
    cairo_save(cr);
    pathPolygon(cr, d.outline);
    cairo_clip(cr);
    for (const auto& [from, to] : cross) {
        pathPolyline(cr, {from, to});
        strokeBlack(cr, FineWidth);
    }
    cairo_restore(cr);
    cairo_restore(cr);
}

void drawEye(cairo_t* cr, P2 c, float r, bool fierce) {
    pathEllipse(cr, c, r, r * 1.08, 0);
    fillWhiteStroke(cr, InnerWidth);
    // The pupil sits a little to the right and the white glint up and right of center, so the eye
    // looks the way the head faces.
    pathEllipse(cr, c + P2{r * 0.22f, r * 0.08f}, r * 0.5, r * 0.6, 0);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_fill(cr);
    pathEllipse(cr, c + P2{r * 0.38f, -r * 0.22f}, r * 0.17, r * 0.17, 0);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
    if (fierce) {
        // A brow that slopes down toward the front gives meat eaters their stern look.
        pathPolyline(cr, {c + P2{-r * 1.2f, -r * 1.5f}, c + P2{r * 0.2f, -r * 1.25f},
                          c + P2{r * 1.3f, -r * 0.9f}});
        strokeBlack(cr, InnerWidth + 1);
    }
}

// dir has to be a unit vector for size to be the length in pixels. widthFactor is half the base as
// a share of the length: size 20 with 0.45 gives a base 18 px wide.
void drawPointed(cairo_t* cr, P2 base, P2 dir, float size, float widthFactor) {
    P2 side{-dir.y, dir.x};
    pathPolygon(cr, {base + side * (size * widthFactor), base + dir * size,
                     base - side * (size * widthFactor)});
    fillWhiteStroke(cr, FineWidth);
}

// Details are given in unshifted page coordinates, so the copy's shift is applied first. Eye and
// nostril read the first point and need at least one.
void drawDetails(cairo_t* cr, const art::Species& s, const art::Part& part, P2 shift) {
    for (const auto& d : part.details) {
        std::vector<P2> pts;
        for (const auto& p : d.points)
            pts.push_back(p + shift);
        switch (d.kind) {
        case DetailKind::Eye:
            drawEye(cr, pts[0], d.size, s.meatEater);
            break;
        case DetailKind::Nostril:
            pathEllipse(cr, pts[0], d.size * 1.2, d.size * 0.7, -0.3);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_fill(cr);
            break;
        case DetailKind::Mouth:
        case DetailKind::Line:
            pathPolyline(cr, pts);
            strokeBlack(cr, d.kind == DetailKind::Mouth ? InnerWidth + 1 : InnerWidth);
            break;
        case DetailKind::Teeth: {
            for (size_t i = 0; i + 1 < pts.size(); ++i) {
                float len = (pts[i + 1] - pts[i]).length();
                // Each stretch between two points gets its own row of teeth, set in the middle of
                // equal slots: 70 px at size 10 makes 5 teeth, at 7, 21, 35, 49 and 63 px. A short
                // stretch still gets one.
                int n = std::max(1, int(len / (d.size * 1.3f)));
                for (int k = 0; k < n; ++k) {
                    P2 base = lerp(pts[i], pts[i + 1], (float(k) + 0.5f) / float(n));
                    drawPointed(cr, base, d.direction.normalized(), d.size, 0.45f);
                }
            }
            break;
        }
        case DetailKind::Claws:
            for (const auto& p : pts)
                drawPointed(cr, p, d.direction.normalized(), d.size, 0.42f);
            break;
        case DetailKind::Knobs:
            for (const auto& p : pts) {
                cairo_new_sub_path(cr);
                // From pi to 2 pi runs over the top, because page y points down; closing the path
                // adds the flat base of the dome.
                cairo_arc(cr, p.x, p.y, d.size, 3.14159265, 2 * 3.14159265);
                cairo_close_path(cr);
                fillWhiteStroke(cr, FineWidth);
            }
            break;
        }
    }
}

void fillRegion(cairo_t* cr, const Drawn& d) {
    auto rgb = PageRenderer::regionColor(d.slot);
    // Fills without a stroke, so the region ends exactly at the outline.
    pathPolygon(cr, d.outline);
    cairo_set_source_rgb(cr, rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0);
    cairo_fill(cr);
}

// Shapes of one part drawn together keep one outline (a leg and its foot, an arm and its claws).
void drawSeparate(cairo_t* cr, const art::Species& s, const std::vector<Drawn>& list) {
    for (size_t begin = 0; begin < list.size();) {
        size_t end = begin + 1;
        // collect appends part by part, so shapes of one part and slot are neighbors and comparing
        // with the first of the run is enough.
        while (end < list.size() && list[end].part == list[begin].part &&
               list[end].slot == list[begin].slot)
            ++end;
        // All strokes of the group come before all fills. The fills then cover the inner half of
        // each stroke and the seams between the shapes, leaving a 7 px line around the group from
        // a 14 px stroke.
        for (size_t i = begin; i < end; ++i) {
            pathPolygon(cr, list[i].outline);
            strokeBlack(cr, OutlineWidth * 2);
        }
        for (size_t i = begin; i < end; ++i) {
            pathPolygon(cr, list[i].outline);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_fill(cr);
        }
        for (size_t i = begin; i < end; ++i) {
            drawPattern(cr, list[i]);
            drawBelly(cr, list[i]);
        }
        // Details belong to the part and not to a shape, so they wait for its last shape; a part
        // spread over several layers gets them in the layer of that shape, on top of the group.
        if (&list[end - 1].part->shapes.back() == list[end - 1].shape) {
            drawDetails(cr, s, *list[end - 1].part, list[end - 1].shift);
        }
        begin = end;
    }
}

void drawDinosaur(cairo_t* cr, const art::Species& s, const DrawList& list) {
    drawSeparate(cr, s, list.far);
    drawSeparate(cr, s, list.back);
    // one silhouette: a double-width stroke under a white fill leaves only the outer edge
    for (const auto& d : list.main) {
        pathPolygon(cr, d.outline);
        strokeBlack(cr, OutlineWidth * 2);
    }
    for (const auto& d : list.main) {
        pathPolygon(cr, d.outline);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill(cr);
    }
    // Runs after all main fills, since a fill from a later shape would wipe out patterns already
    // drawn.
    for (const auto& d : list.main) {
        auto covering = coveringOf(d, list.main);
        drawPattern(cr, d, covering);
        drawBelly(cr, d, covering);
    }
    // A separate pass, so that no pattern of a neighboring part is drawn over eyes, mouths or
    // claws.
    for (const auto& d : list.main) {
        if (&d.part->shapes.back() == d.shape)
            drawDetails(cr, s, *d.part, d.shift);
    }
    drawSeparate(cr, s, list.front);
}

// Rasterizes the dinosaur at one pixel per 10 x 10 px cell, 200 x 136 in all, and marks the cells
// it touches.
Occupancy occupancyOf(const DrawList& list) {
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_A8, Occupancy::Cols, Occupancy::Rows);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, 1.0 / Occupancy::Cell, 1.0 / Occupancy::Cell);
    for (const auto* layer : {&list.far, &list.back, &list.main, &list.front}) {
        for (const auto& d : *layer) {
            pathPolygon(cr, d.outline);
            cairo_fill(cr);
        }
    }
    cairo_destroy(cr);
    // Pending drawing has to reach the pixels before they are read directly.
    cairo_surface_flush(surface);
    Occupancy occ;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int r = 0; r < Occupancy::Rows; ++r) {
        for (int c = 0; c < Occupancy::Cols; ++c) {
            // Antialiasing leaves a faint value in cells that are only partly covered, so testing
            // for more than 0 also catches thin tails and claws.
            if (data[r * stride + c] > 0)
                occ.mark(c, r);
        }
    }
    cairo_surface_destroy(surface);
    occ.dilate(2);
    return occ;
}

} // namespace

void PageRenderer::draw(cairo_t* cr, int index, PageStyle style) {
    const art::Species& s = art::species(index);
    DrawList list = collect(s);
    cairo_save(cr);
    // Confines the drawing to the page, which matters on a print sheet where the page is smaller
    // than the surface. The restore at the end also gives the caller back its clip, line style and
    // antialias setting.
    cairo_rectangle(cr, 0, 0, art::PageWidth, art::PageHeight);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    if (style == PageStyle::Regions) {
        // Without smoothing a pixel holds one exact region color; a blend at an edge could be
        // taken for another slot.
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        for (const auto* layer : {&list.far, &list.back, &list.main, &list.front}) {
            for (const auto& d : *layer)
                fillRegion(cr, d);
        }
    } else {
        Occupancy occupied = occupancyOf(list);
        // Title and scenery share one occupancy grid and the title comes first, so it has the
        // first choice of the free room. Both are drawn before the dinosaur, which is painted over
        // them.
        drawTitle(cr, s, occupied);
        drawScenery(cr, s, occupied);
        drawDinosaur(cr, s, list);
        drawFrame(cr, s);
    }
    cairo_restore(cr);
}

int PageRenderer::heightFor(int width) {
    // Rounds to the nearest pixel: a width of 1000 gives 675.5 and so 676. The result can be
    // slightly off the exact aspect, which is why render scales x and y separately.
    return int(std::lround(double(width) * art::PageHeight / art::PageWidth));
}

cv::Mat PageRenderer::render(int index, PageStyle style, int width) {
    int height = heightFor(width);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, double(width) / art::PageWidth, double(height) / art::PageHeight);
    draw(cr, index, style);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    // A view of cairo's own pixels, not a copy. The conversion below writes into a new matrix, so
    // bgr stays valid once the surface is destroyed.
    cv::Mat bgra(height, width, CV_8UC4, cairo_image_surface_get_data(surface),
                 size_t(cairo_image_surface_get_stride(surface)));
    cv::Mat bgr;
    cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
    cairo_surface_destroy(surface);
    return bgr;
}

// Returns a mask of the full page, 255 inside the part and 0 elsewhere. It covers the part's whole
// near-side area, including what other parts hide on the finished page.
cv::Mat PageRenderer::renderPart(int index, int partIndex) {
    const art::Species& s = art::species(index);
    assert(partIndex >= 0 && size_t(partIndex) < s.parts.size());
    DrawList list = collect(s);
    int w = int(art::PageWidth), h = heightFor(w);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    for (const auto* layer : {&list.far, &list.back, &list.main, &list.front}) {
        for (const auto& d : *layer) {
            // Far copies point to the same part but carry a higher slot, so the second test leaves
            // them out.
            if (d.part != &s.parts[size_t(partIndex)] || d.slot != partIndex)
                continue;
            pathPolygon(cr, d.outline);
            cairo_fill(cr);
        }
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    // The clone has to happen before the surface is destroyed, because the matrix it copies from
    // only borrows the surface's memory.
    cv::Mat mask = cv::Mat(h, w, CV_8UC1, cairo_image_surface_get_data(surface),
                           size_t(cairo_image_surface_get_stride(surface)))
                       .clone();
    cairo_surface_destroy(surface);
    return mask;
}

std::array<uint8_t, 3> PageRenderer::regionColor(int slot) {
    assert(slot >= 0 && slot < 2 * TwinSlot);
    // distinct in red alone, never white
    return {uint8_t(slot * 2), uint8_t(255 - slot), uint8_t(60 + (slot * 37) % 160)};
}

} // namespace bv::pages
