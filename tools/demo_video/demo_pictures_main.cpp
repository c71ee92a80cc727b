// brimvale_demo_pictures PAGE.png OUTDIR: the still pictures of the tutorial video and of scripted
// runs, all from one printed page: the page as printed, the page colored in, and a camera photo
// of the colored page lying on a desk (1280 x 720, held a little tilted). The same page gives the
// same pictures.

#include <cstdio>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "tools/model_shots/ShotKit.h"

namespace {

// A light wooden desk with a few crayons, drawn in BGR.
cv::Mat desk(cv::Size size) {
    cv::Mat d(size, CV_8UC3, cv::Scalar(120, 170, 214));
    for (int y = 0; y < size.height; y += 9) {
        const int shade = (y * 37 % 23) - 11;
        cv::line(d, {0, y}, {size.width, y + (y % 5) - 2},
                 cv::Scalar(110 + shade, 158 + shade, 204 + shade), 2, cv::LINE_AA);
    }
    const cv::Scalar crayons[] = {{60, 60, 230}, {60, 200, 80}, {230, 140, 40}, {40, 200, 240}};
    for (int i = 0; i < 4; ++i) {
        const cv::RotatedRect r({1120.0f + 30 * i, 180.0f + 120 * i}, {150, 22}, -30.0f + 12 * i);
        cv::Point2f p[4];
        r.points(p);
        std::vector<cv::Point> poly(p, p + 4);
        cv::fillConvexPoly(d, poly, crayons[i], cv::LINE_AA);
    }
    return d;
}

// The page photographed: its corners land on `corners` (top-left, top-right, bottom-right,
// bottom-left) of the desk, with a soft shadow under it.
cv::Mat photo(const cv::Mat& page, const std::vector<cv::Point2f>& corners) {
    cv::Mat out = desk({1280, 720});
    std::vector<cv::Point> shadow;
    for (auto c : corners)
        shadow.emplace_back(int(c.x + 10), int(c.y + 12));
    cv::Mat shade = out.clone();
    cv::fillConvexPoly(shade, shadow, cv::Scalar(70, 100, 130), cv::LINE_AA);
    cv::addWeighted(shade, 0.5, out, 0.5, 0, out);
    const std::vector<cv::Point2f> src = {
        {0, 0}, {float(page.cols), 0}, {float(page.cols), float(page.rows)}, {0, float(page.rows)}};
    cv::Mat h = cv::getPerspectiveTransform(src, corners);
    cv::Mat warped, mask;
    cv::warpPerspective(page, warped, h, out.size(), cv::INTER_AREA);
    cv::warpPerspective(cv::Mat(page.size(), CV_8U, cv::Scalar(255)), mask, h, out.size());
    warped.copyTo(out, mask);
    return out;
}

bool write(const std::string& path, const cv::Mat& picture) {
    if (cv::imwrite(path, picture))
        return true;
    std::fprintf(stderr, "brimvale_demo_pictures: cannot write %s\n", path.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: brimvale_demo_pictures PAGE.png OUTDIR\n");
        return 2;
    }
    const cv::Mat page = cv::imread(argv[1], cv::IMREAD_COLOR);
    if (page.empty()) {
        std::fprintf(stderr, "brimvale_demo_pictures: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string dir = argv[2];
    const cv::Mat colored = bv::shots::colorIn(page, 7);
    // straight from above, the page filling most of the picture, as a child holds the device
    const std::vector<cv::Point2f> flat = {{190, 60}, {1090, 60}, {1090, 668}, {190, 668}};
    const std::vector<cv::Point2f> tilted = {{250, 90}, {1040, 70}, {1110, 650}, {190, 675}};
    bool ok = write(dir + "/printed.png", photo(page, flat));
    ok = write(dir + "/colored.png", photo(colored, flat)) && ok;
    ok = write(dir + "/camera.png", photo(colored, tilted)) && ok;
    return ok ? 0 : 1;
}
