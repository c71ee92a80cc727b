/*
 * Draws the pictures for a step-by-step help: a numbered speech bubble for each step in four
 * languages, plus one pointing hand and one arrow that carry no text. drawHelpPictures makes the
 * two wordless pictures first, then walks the table of sets and steps. Each painter creates its
 * own surface and returns what save reports, so no drawing state passes from one picture to the
 * next.
 */
#include "tools/menu_art/Drawing.h"
#include "tools/menu_art/Pictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace menuart {
namespace {

constexpr int StepCount = 11;

struct PictureSet {
    // Every set must list all StepCount lines. A shorter list still compiles but leaves null
    // pointers at its end, and bubble builds a std::string from each entry, which null must never
    // reach.
    const char* folder;
    const char* font;
    std::array<const char*, StepCount> lines;
};

// One line per help button: what the child is asked to press next.
const PictureSet Sets[] = {
    {"KR",
     "Noto Sans CJK KR",
     {"공룡을 눌러 보세요!", "돋보기를 누르면 가까이서 봐요", "한 번 더 누르면 돌아와요",
      "발자국을 눌러 걸어 볼까요?", "여기를 누르면 공룡이 걸어가요", "발자국을 다시 누르면 멈춰요",
      "먹이 버튼을 눌러 보세요", "먹이를 눌러 주세요, 배고파요!", "먹이 버튼을 다시 누르면 끝나요",
      "잘했어요! 이제 알파벳 놀이를 해요", "잘했어요! 이제 알파벳 놀이를 해요"}},
    {"EN",
     "Noto Sans",
     {"Tap the dinosaur!", "Tap the magnifier to look closer", "Tap it again to come back",
      "Tap the footprints to walk", "Tap here to send it walking", "Tap the footprints to stop",
      "Tap the food button", "Tap the food: it is hungry!", "Tap the food button to finish",
      "Well done! Let's play the alphabet game", "Well done! Let's play the alphabet game"}},
    {"CN",
     "Noto Sans CJK SC",
     {"点一下恐龙！", "点放大镜，靠近看看", "再点一下就回来了", "点脚印，让恐龙走路",
      "点这里，恐龙就走过去", "再点脚印就停下来", "点食物按钮", "点食物，恐龙饿了！",
      "再点食物按钮就结束", "太棒了！来玩字母游戏吧", "太棒了！来玩字母游戏吧"}},
    {"JP",
     "Noto Sans CJK JP",
     {"きょうりゅうをタッチしてね！", "むしめがねで ちかくで みよう",
      "もういちど タッチで もどるよ", "あしあとで あるいてみよう", "ここをタッチすると あるくよ",
      "もういちど タッチで とまるよ", "ごはんボタンを タッチしてね",
      "ごはんを タッチ！おなかぺこぺこ", "もういちど タッチで おしまい",
      "よくできました！アルファベットで あそぼう", "よくできました！アルファベットで あそぼう"}},
};

// A speech bubble with the step's number badge and its line.
bool bubble(const std::string& dir, const PictureSet& set, int step) {
    const int W = 640, H = 150;
    cairo_surface_t* s = newPicture(W, H);
    cairo_t* cr = cairo_create(s);
    roundedRect(cr, 8, 8, W - 16, H - 40, 40);
    // The tail starts at y 116, just above the body's bottom edge at 118, so the two shapes
    // overlap without a gap.
    cairo_move_to(cr, W / 2.0 - 24, H - 34);
    cairo_line_to(cr, W / 2.0, H - 6);
    cairo_line_to(cr, W / 2.0 + 24, H - 34);
    cairo_close_path(cr);
    fillAndOutline(cr, {1, 1, 0.94}, {0.95, 0.55, 0.15}, 7);
    circle(cr, 64, (H - 32) / 2.0 + 4, 34);
    fillAndOutline(cr, {1, 0.55, 0.2}, {0.8, 0.35, 0.05}, 5);
    // Steps 0 to 9 show 1 to 10. Step 10 shows 10 again, just as its line repeats the one before.
    const std::string number = std::to_string(std::min(step, 9) + 1);
    centredText(cr, number, "Noto Sans", 64, (H - 32) / 2.0 + 4, 40, 60, {1, 1, 1});
    // Centred on 360 and at most 470 wide, the line stays between 125 and 595, clear of the badge
    // that ends near 100.
    centredText(cr, set.lines[static_cast<size_t>(step)], set.font, 360, (H - 32) / 2.0 + 4, 40,
                W - 170, {0.25, 0.15, 0.08});
    cairo_destroy(cr);
    return save(s, dir + "/Help/" + set.folder + "/Step" + std::to_string(step) + ".png");
}

bool handPicture(const std::string& dir) {
    const int W = 160, H = 200;
    cairo_surface_t* s = newPicture(W, H);
    cairo_t* cr = cairo_create(s);
    for (int k = 0; k < 3; ++k) { // tap rings around the fingertip
        // With y pointing down, angles between pi and 2 pi form the upper half of a circle. Radii
        // grow 14, 23, 32 while alpha falls 0.9, 0.65, 0.4.
        cairo_arc(cr, 62, 22, 14 + 9 * k, M_PI * 1.05, M_PI * 1.95);
        cairo_set_line_width(cr, 4);
        setColor(cr, {1, 1, 1}, 0.9 - 0.25 * k);
        cairo_stroke(cr);
    }
    hand(cr, 62, 22, 170);
    cairo_destroy(cr);
    return save(s, dir + "/Help/Hand.png");
}

bool arrowPicture(const std::string& dir) {
    const int W = 120, H = 160;
    cairo_surface_t* s = newPicture(W, H);
    cairo_t* cr = cairo_create(s);
    // pointing down: the tip at the bottom centre
    cairo_move_to(cr, 40, 8);
    cairo_line_to(cr, 80, 8);
    cairo_line_to(cr, 80, 90);
    cairo_line_to(cr, 110, 90);
    cairo_line_to(cr, 60, 152);
    cairo_line_to(cr, 10, 90);
    cairo_line_to(cr, 40, 90);
    cairo_close_path(cr);
    fillAndOutline(cr, {1, 0.45, 0.2}, {1, 1, 1}, 7);
    cairo_destroy(cr);
    return save(s, dir + "/Help/Arrow.png");
}

} // namespace

bool drawHelpPictures(const std::string& dir) {
    bool ok = handPicture(dir) && arrowPicture(dir);
    // bubble stands left of && so that it still runs after an earlier failure; one bad file does
    // not stop the remaining bubbles.
    for (const PictureSet& set : Sets)
        for (int step = 0; step < StepCount; ++step)
            ok = bubble(dir, set, step) && ok;
    return ok;
}

} // namespace menuart
