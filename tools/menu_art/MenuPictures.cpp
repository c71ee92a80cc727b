/*
 * Paints the menu's artwork: a wide landscape backdrop, two large picture buttons, tutorial and
 * music buttons, and the boards, cards and small controls around them. Each picture function
 * creates a surface, paints from back to front, destroys its context and hands the surface to
 * save, whose result it returns. The backdrop is split into layers that share one context and one
 * set of dimensions, and the big buttons start from a common tile. drawMenuPictures runs them all
 * and folds the results into one flag.
 */
#include "tools/menu_art/Drawing.h"
#include "tools/menu_art/Pictures.h"

#include <array>
#include <cmath>
#include <utility>

namespace menuart {
namespace {

const Rgb Ink{0.2, 0.13, 0.08};

// The backdrop layers place things by fractions of this size, so they stay lined up with each
// other if it changes. Radii, line widths and wave heights are plain units and do not scale with
// it.
constexpr int BackdropWidth = 2048, BackdropHeight = 1024;

void backdropSky(cairo_t* cr) {
    const int W = BackdropWidth, H = BackdropHeight;
    cairo_rectangle(cr, 0, 0, W, H);
    verticalGradient(cr, 0, H * 0.62, {0.42, 0.74, 0.98}, {0.83, 0.94, 1.0});
    // The faint halo of radius 58 goes down first; the solid disc of radius 40 then covers its
    // middle and leaves a soft ring.
    circle(cr, W * 0.3, H * 0.22, 58); // sun with a halo
    setColor(cr, {1, 0.93, 0.5}, 0.45);
    cairo_fill(cr);
    circle(cr, W * 0.3, H * 0.22, 40);
    setColor(cr, {1, 0.85, 0.2});
    cairo_fill(cr);
    cloud(cr, W * 0.45, H * 0.2, 60);
    cloud(cr, W * 0.62, H * 0.3, 48);
    cloud(cr, W * 0.18, H * 0.36, 38);
    cloud(cr, W * 0.82, H * 0.18, 54);
}

// a far volcano, then two layers of hills
void backdropHills(cairo_t* cr) {
    const int W = BackdropWidth, H = BackdropHeight;
    // Farthest shape first: each later fill covers part of what lies behind it, so the volcano
    // must come before both hills.
    cairo_move_to(cr, W * 0.55, H * 0.62);
    cairo_line_to(cr, W * 0.68, H * 0.44);
    cairo_line_to(cr, W * 0.74, H * 0.44);
    cairo_line_to(cr, W * 0.88, H * 0.62);
    cairo_close_path(cr);
    setColor(cr, {0.62, 0.52, 0.62});
    cairo_fill(cr);
    cloud(cr, W * 0.71, H * 0.41, 20);
    cairo_move_to(cr, 0, H * 0.6);
    // Two sine waves of different length make the ridge look irregular; it stays within 38 units
    // of H * 0.6. The width is a multiple of the step 8, so the last point lands exactly on the
    // right edge. With another width the ridge would stop short and slant down to the corner.
    for (int x = 0; x <= W; x += 8)
        cairo_line_to(cr, x, H * 0.6 - 26 * std::sin(x / 120.0) - 12 * std::sin(x / 41.0));
    cairo_line_to(cr, W, H);
    cairo_line_to(cr, 0, H);
    cairo_close_path(cr);
    setColor(cr, {0.55, 0.82, 0.38});
    cairo_fill(cr);
    cairo_move_to(cr, 0, H * 0.7);
    for (int x = 0; x <= W; x += 8)
        cairo_line_to(cr, x, H * 0.7 - 20 * std::sin(x / 90.0 + 1.3));
    cairo_line_to(cr, W, H);
    cairo_line_to(cr, 0, H);
    cairo_close_path(cr);
    cairo_rectangle(cr, 0, 0, 0, 0);
    // The front ridge rises at most 20 units above H * 0.7, to about y 697, so a gradient starting
    // at H * 0.66, about 676, begins above all of it.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, H * 0.66, 0, H);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.42, 0.74, 0.3);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.3, 0.6, 0.24);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    // The context took its own reference in cairo_set_source, so this only gives up ours.
    cairo_pattern_destroy(p);
}

void backdropPalms(cairo_t* cr) {
    const int W = BackdropWidth, H = BackdropHeight;
    // Each pair is the trunk's position as a fraction of the width and its height in units. The
    // first one stands at x 409.6 and reaches from y 716.8 up to 546.8.
    for (auto [x, h] : {std::pair{0.2, 170.0}, std::pair{0.8, 200.0}, std::pair{0.4, 120.0},
                        std::pair{0.62, 150.0}}) {
        const double bx = W * x, by = H * 0.7;
        cairo_move_to(cr, bx, by);
        cairo_curve_to(cr, bx + 10, by - h * 0.5, bx - 8, by - h * 0.8, bx + 6, by - h);
        cairo_set_line_width(cr, 14);
        setColor(cr, {0.55, 0.36, 0.2});
        cairo_stroke(cr);
        for (int k = 0; k < 6; ++k) {
            // Straight up is -pi/2 because y grows downwards. The six fronds lie 0.55 radians
            // apart, at 0.275, 0.825 and 1.375 to either side of it, so none stands exactly
            // upright. The 30 added to each end point below makes the tips droop.
            const double a = -M_PI / 2 + (k - 2.5) * 0.55;
            cairo_move_to(cr, bx + 6, by - h);
            cairo_curve_to(cr, bx + 6 + 40 * std::cos(a - 0.3),
                           by - h + 40 * std::sin(a - 0.3) - 10, bx + 6 + 70 * std::cos(a),
                           by - h + 70 * std::sin(a) + 10, bx + 6 + 85 * std::cos(a),
                           by - h + 85 * std::sin(a) + 30);
            cairo_set_line_width(cr, 16);
            setColor(cr, {0.2, 0.62, 0.28});
            cairo_stroke(cr);
        }
    }
}

void backdropFlowers(cairo_t* cr) {
    const int W = BackdropWidth, H = BackdropHeight;
    const Rgb petals[] = {{1, 0.45, 0.55}, {1, 0.85, 0.2}, {0.7, 0.5, 1}, {1, 1, 1}};
    for (int i = 0; i < 72; ++i) {
        // The remainders scatter the flowers without a random generator, so each run gives the
        // same meadow. For i = 12, 12 * 173 + 40 = 2116 wraps to x 68. The y value stays between
        // about 778 and 1004, inside the front hill.
        const double fx = std::fmod(i * 173.0 + 40, double(W)),
                     fy = H * 0.76 + std::fmod(i * 97.0, H * 0.22);
        // 1.2566 is a fifth of a full turn in radians, which spaces the five petals evenly around
        // the centre.
        for (int k = 0; k < 5; ++k)
            circle(cr, fx + 7 * std::cos(k * 1.2566), fy + 7 * std::sin(k * 1.2566), 5);
        setColor(cr, petals[i % 4]);
        cairo_fill(cr);
        circle(cr, fx, fy, 4);
        setColor(cr, {1, 0.8, 0.1});
        cairo_fill(cr);
    }
}

bool backdrop(const std::string& dir) {
    cairo_surface_t* s = newPicture(BackdropWidth, BackdropHeight);
    cairo_t* cr = cairo_create(s);
    // The sky covers the whole surface, so it has to come first; palms and flowers need the hills
    // already painted beneath them.
    backdropSky(cr);
    backdropHills(cr);
    backdropPalms(cr);
    backdropFlowers(cr);
    // The context holds its own reference to the surface, so s is still valid for save after this.
    cairo_destroy(cr);
    return save(s, dir + "/Menu/Backdrop.png");
}

// The big square buttons: a rounded tile with a thick rim, and a picture on it.
cairo_t* tile(cairo_surface_t* s, int size, Rgb top, Rgb bottom, Rgb rim) {
    // Hands back the live context with the tile already painted; the caller draws its picture on
    // top and must destroy it. The shadow is the same shape as the tile, moved 4 right and 10
    // down, and has to be painted before it. For size 400 the tile runs from y 8 to 380, which is
    // also where the gradient starts and ends.
    cairo_t* cr = cairo_create(s);
    roundedRect(cr, 14, 18, size - 28, size - 28, 56); // shadow
    setColor(cr, {0, 0, 0}, 0.18);
    cairo_fill(cr);
    roundedRect(cr, 10, 8, size - 28, size - 28, 56);
    verticalGradient(cr, 8, size - 20, top, bottom);
    roundedRect(cr, 10, 8, size - 28, size - 28, 56);
    setColor(cr, rim);
    cairo_set_line_width(cr, 12);
    cairo_stroke(cr);
    return cr;
}

bool buttonCapture(const std::string& dir) {
    const int S = 400;
    cairo_surface_t* s = newPicture(S, S);
    cairo_t* cr = tile(s, S, {1, 0.84, 0.36}, {1, 0.6, 0.2}, {0.85, 0.38, 0.1});
    // the coloring page behind the camera, with a half-colored dinosaur
    cairo_save(cr);
    // Inside this save and restore the page has its own origin and a tilt of about 9 degrees
    // counterclockwise, so the dinosaur turns along with the paper. The restore brings back tile
    // coordinates for the camera.
    cairo_translate(cr, 118, 70);
    cairo_rotate(cr, -0.16);
    roundedRect(cr, 0, 0, 190, 135, 8);
    fillAndOutline(cr, {1, 1, 1}, Ink, 5);
    longNeck(cr, 70, 120, 90, {0.5, 0.85, 0.4}, {0.3, 0.6, 0.25});
    cairo_restore(cr);
    // the camera
    roundedRect(cr, 70, 180, 250, 150, 26);
    fillAndOutline(cr, {0.25, 0.45, 0.85}, Ink, 7);
    roundedRect(cr, 100, 160, 70, 34, 10);
    fillAndOutline(cr, {0.25, 0.45, 0.85}, Ink, 7);
    // The lens circles share the centre of the camera body, (195, 255). They are painted from
    // large to small because each one covers the middle of the last, and the glint goes on top, up
    // and to the left.
    circle(cr, 195, 255, 55);
    fillAndOutline(cr, {0.9, 0.95, 1}, Ink, 7);
    circle(cr, 195, 255, 34);
    fillAndOutline(cr, {0.2, 0.25, 0.4}, Ink, 5);
    circle(cr, 182, 242, 10);
    setColor(cr, {1, 1, 1}, 0.9);
    cairo_fill(cr);
    circle(cr, 287, 205, 11);
    fillAndOutline(cr, {1, 0.3, 0.3}, Ink, 4);
    // sparkles
    for (auto [x, y, r] : {std::array{330.0, 95.0, 22.0}, std::array{60.0, 120.0, 15.0}}) {
        // A four-pointed star: tips at distance r, with notches pulled in to 0.3 r on both axes.
        // For r = 22 at (330, 95) the top tip is (330, 73) and the next notch (336.6, 88.4).
        cairo_move_to(cr, x, y - r);
        cairo_line_to(cr, x + r * 0.3, y - r * 0.3);
        cairo_line_to(cr, x + r, y);
        cairo_line_to(cr, x + r * 0.3, y + r * 0.3);
        cairo_line_to(cr, x, y + r);
        cairo_line_to(cr, x - r * 0.3, y + r * 0.3);
        cairo_line_to(cr, x - r, y);
        cairo_line_to(cr, x - r * 0.3, y - r * 0.3);
        cairo_close_path(cr);
        setColor(cr, {1, 1, 1});
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    return save(s, dir + "/Menu/ButtonCapture.png");
}

bool buttonWorld(const std::string& dir) {
    const int S = 400;
    cairo_surface_t* s = newPicture(S, S);
    cairo_t* cr = tile(s, S, {0.55, 0.85, 1}, {0.45, 0.8, 0.4}, {0.16, 0.5, 0.2});
    // Clip to the tile's own outline. The ground below is drawn across the full 0 to 400 and would
    // otherwise fill the transparent margin and the rounded corners.
    roundedRect(cr, 10, 8, S - 28, S - 28, 56);
    cairo_clip(cr);
    circle(cr, 300, 80, 34);
    setColor(cr, {1, 0.85, 0.2});
    cairo_fill(cr);
    cloud(cr, 110, 80, 40);
    cairo_move_to(cr, 0, 250);
    cairo_curve_to(cr, 120, 200, 250, 230, 400, 210);
    cairo_line_to(cr, 400, 400);
    cairo_line_to(cr, 0, 400);
    cairo_close_path(cr);
    setColor(cr, {0.4, 0.75, 0.3});
    cairo_fill(cr);
    // a tree and a little lake
    cairo_rectangle(cr, 300, 190, 16, 70);
    setColor(cr, {0.55, 0.36, 0.2});
    cairo_fill(cr);
    circle(cr, 308, 175, 40);
    fillAndOutline(cr, {0.2, 0.6, 0.25}, {0.1, 0.35, 0.12}, 5);
    // The lake is a circle squashed to 0.35 of its height. Dividing its centre by the same factor
    // puts it back at y 320, which gives a half width of 60 and a half height of 21. cairo keeps
    // the path through the restore, so the fill can follow it.
    cairo_save(cr);
    cairo_scale(cr, 1, 0.35);
    circle(cr, 120, 320 / 0.35, 60);
    cairo_restore(cr);
    setColor(cr, {0.3, 0.6, 0.95});
    cairo_fill(cr);
    // The clip must end here so that the dinosaur, painted last, is not cut off at the tile's
    // edge.
    cairo_reset_clip(cr);
    longNeck(cr, 150, 300, 170, {1, 0.6, 0.3}, {0.9, 0.35, 0.2});
    cairo_destroy(cr);
    return save(s, dir + "/Menu/ButtonWorld.png");
}

bool tutorialSprite(const std::string& dir, const char* file, const char* label, const char* font) {
    const int W = 300, H = 110;
    cairo_surface_t* s = newPicture(W, H);
    cairo_t* cr = cairo_create(s);
    roundedRect(cr, 6, 6, W - 12, H - 12, 30);
    fillAndOutline(cr, {0.95, 0.3, 0.35}, {0.6, 0.1, 0.15}, 6);
    circle(cr, 58, H / 2.0, 34);
    setColor(cr, {1, 1, 1});
    cairo_fill(cr);
    // The play triangle has the card's own red, so it looks cut out of the white disc. Its centre
    // of mass, near x 57, sits almost on the disc's centre at 58.
    cairo_move_to(cr, 48, H / 2.0 - 18);
    cairo_line_to(cr, 76, H / 2.0);
    cairo_line_to(cr, 48, H / 2.0 + 18);
    cairo_close_path(cr);
    setColor(cr, {0.95, 0.3, 0.35});
    cairo_fill(cr);
    // At most 170 wide around 190, the label stays between 105 and 275, to the right of the disc
    // that ends at 92.
    centredText(cr, label, font, 190, H / 2.0, 38, 170, {1, 1, 1});
    cairo_destroy(cr);
    return save(s, dir + "/Menu/" + file + ".png");
}

bool music(const std::string& dir, bool on) {
    const int S = 140;
    cairo_surface_t* s = newPicture(S, S);
    cairo_t* cr = cairo_create(s);
    circle(cr, S / 2.0, S / 2.0, 62);
    if (on)
        fillAndOutline(cr, {0.6, 0.4, 0.95}, {0.35, 0.2, 0.6}, 6);
    else
        fillAndOutline(cr, {0.75, 0.75, 0.78}, {0.45, 0.45, 0.5}, 6);
    // a pair of quavers
    setColor(cr, {1, 1, 1});
    circle(cr, 52, 92, 14);
    circle(cr, 92, 84, 14);
    cairo_fill(cr);
    // No new colour is set here: the white chosen for the note heads also paints the stems and the
    // beam, which are one unbroken line.
    cairo_set_line_width(cr, 8);
    cairo_move_to(cr, 62, 92);
    cairo_line_to(cr, 62, 40);
    cairo_line_to(cr, 102, 32);
    cairo_line_to(cr, 102, 84);
    cairo_stroke(cr);
    // The red slash is painted last so that it crosses over the notes; only the off picture gets
    // it.
    if (!on) {
        cairo_set_line_width(cr, 12);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_move_to(cr, 30, 30);
        cairo_line_to(cr, 110, 110);
        setColor(cr, {0.9, 0.2, 0.2});
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
    return save(s, dir + (on ? "/Menu/MusicOn.png" : "/Menu/MusicOff.png"));
}

bool board(const std::string& dir) {
    const int W = 1000, H = 620;
    cairo_surface_t* s = newPicture(W, H);
    cairo_t* cr = cairo_create(s);
    roundedRect(cr, 8, 8, W - 16, H - 16, 40);
    fillAndOutline(cr, {0.72, 0.48, 0.26}, {0.45, 0.28, 0.12}, 10);
    for (int y = 40; y < H - 30; y += 46) { // wood grain
        cairo_move_to(cr, 30, y);
        cairo_curve_to(cr, W * 0.3, y + 8, W * 0.6, y - 8, W - 30, y + 4);
        cairo_set_line_width(cr, 3);
        setColor(cr, {0.6, 0.38, 0.2}, 0.6);
        cairo_stroke(cr);
    }
    // The paper covers y 90 to 520 and hides the grain lines beneath it, so it must follow them.
    // The grain stays visible along the wood above and below.
    roundedRect(cr, 40, 90, W - 80, H - 190, 22);
    fillAndOutline(cr, {1, 0.98, 0.9}, {0.85, 0.75, 0.55}, 4);
    for (double x : {40.0, W - 40.0}) { // pins on the paper's top corners
        circle(cr, x, 90, 13);
        fillAndOutline(cr, {0.95, 0.25, 0.3}, {0.55, 0.1, 0.1}, 3);
    }
    cairo_destroy(cr);
    return save(s, dir + "/Menu/Board.png");
}

bool alertCard(const std::string& dir) {
    const int W = 860, H = 440;
    cairo_surface_t* s = newPicture(W, H);
    cairo_t* cr = cairo_create(s);
    roundedRect(cr, 8, 8, W - 16, H - 16, 44);
    fillAndOutline(cr, {1, 1, 1}, {1, 0.6, 0.15}, 12);
    cairo_move_to(cr, 110, 60); // warning triangle
    cairo_line_to(cr, 175, 170);
    cairo_line_to(cr, 45, 170);
    cairo_close_path(cr);
    fillAndOutline(cr, {1, 0.85, 0.2}, {0.8, 0.45, 0.05}, 8);
    // The bar and the dot of the exclamation mark are both centred on x 110, under the triangle's
    // tip, and share one fill.
    cairo_rectangle(cr, 104, 92, 12, 44);
    cairo_rectangle(cr, 104, 146, 12, 12);
    setColor(cr, Ink);
    cairo_fill(cr);
    cairo_destroy(cr);
    return save(s, dir + "/Menu/Alert.png");
}

bool simple(const std::string& dir, const char* name, int w, int h, double r, Rgb fill, Rgb line,
            double lineWidth) {
    cairo_surface_t* s = newPicture(w, h);
    cairo_t* cr = cairo_create(s);
    // A stroke reaches half its width to each side of the path. Insetting by the full width leaves
    // half of it as a clear margin: with a line of 6 on a width of 260, the outline ends at 3 and
    // 257.
    roundedRect(cr, lineWidth, lineWidth, w - 2 * lineWidth, h - 2 * lineWidth, r);
    fillAndOutline(cr, fill, line, lineWidth);
    cairo_destroy(cr);
    return save(s, dir + "/Menu/" + name + ".png");
}

bool check(const std::string& dir) {
    const int S = 64;
    cairo_surface_t* s = newPicture(S, S);
    cairo_t* cr = cairo_create(s);
    cairo_set_line_width(cr, 10);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, 14, 34);
    cairo_line_to(cr, 28, 48);
    cairo_line_to(cr, 52, 16);
    // cairo reads the colour, width and caps when it strokes, so setting the colour after building
    // the path is fine. The round ends add 5 units, which still fits inside the 64 unit square.
    setColor(cr, {0.15, 0.65, 0.3});
    cairo_stroke(cr);
    cairo_destroy(cr);
    return save(s, dir + "/Menu/Check.png");
}

// The title sign: a wooden plank the game's name is written on.
bool sign(const std::string& dir) {
    const int W = 620, H = 170;
    cairo_surface_t* s = newPicture(W, H);
    cairo_t* cr = cairo_create(s);
    roundedRect(cr, 10, 10, W - 20, H - 20, 50);
    fillAndOutline(cr, {1, 0.97, 0.85}, {0.95, 0.55, 0.2}, 10);
    for (int i = 0; i < 7; ++i) { // dino footprints along the edge
        const double x = 60 + i * 84.0, y = i % 2 ? H - 28.0 : H - 40.0;
        // The pad and its three toes are gathered into one path and filled once. They overlap
        // slightly, and separate fills at alpha 0.55 would show darker spots there.
        circle(cr, x, y, 8);
        for (int t = -1; t <= 1; ++t)
            circle(cr, x + t * 8, y - 11, 3.5);
        setColor(cr, {0.95, 0.6, 0.3}, 0.55);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    return save(s, dir + "/Menu/Sign.png");
}

} // namespace

bool drawMenuPictures(const std::string& dir) {
    // Within a chain of && the first failure skips the rest of that chain: without a backdrop
    // neither big button is drawn. The later statements put their own calls before ok, so they
    // still run and a failure is only remembered.
    bool ok = backdrop(dir) && buttonCapture(dir) && buttonWorld(dir);
    ok = tutorialSprite(dir, "tutorial(KR)", "튜토리얼", "Noto Sans CJK KR") && ok;
    ok = tutorialSprite(dir, "tutorial(EN)", "Tutorial", "Noto Sans") && ok;
    ok = music(dir, true) && music(dir, false) && board(dir) && alertCard(dir) && ok;
    ok = simple(dir, "Confirm", 260, 84, 36, {0.3, 0.7, 0.35}, {0.12, 0.42, 0.15}, 6) && ok;
    ok = simple(dir, "Panel", 600, 200, 40, {1, 1, 1}, {0.98, 0.7, 0.3}, 8) && ok;
    ok = simple(dir, "Dropdown", 300, 70, 30, {1, 1, 1}, {0.45, 0.6, 0.9}, 5) && ok;
    ok = check(dir) && sign(dir) && ok;
    return ok;
}

} // namespace menuart
