// The desktop icon: a dinosaur of the content, wearing its page colored in, on a round badge of
// sky and grass, rendered through the engine's own renderer and written at the hicolor sizes.
//   brimvale_icon OUTDIR [ASSET_DIR]
// writes OUTDIR/hicolor/NxN/apps/brimvale.png for every size.
#include "content/art/dinos/DinoShapes.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/ModelLoader.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture2D.h"
#include "tools/model_shots/ShotKit.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <filesystem>
#include <string>

namespace {

// Twice the largest icon size, so every icon is made by shrinking.
constexpr int RenderSize = 1024;
constexpr int IconDino = 5; // the Triceratops: round, friendly, reads well when small
constexpr int Sizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};

// The badge: a sky disc with a grass hill, BGRA, transparent outside the disc.
cv::Mat badge(int size) {
    cv::Mat out(size, size, CV_8UC4, cv::Scalar(0, 0, 0, 0));
    const cv::Point c(size / 2, size / 2);
    // At 1024 the radius is 481, which leaves 31 pixels to the edge: room for the outer half of
    // the 17 pixel outline.
    const int r = size * 47 / 100;
    for (int y = 0; y < size; ++y) {
        // Runs from 0 at the top to almost 1 at the bottom, fading the blue channel from 250 to
        // about 210.
        const float t = float(y) / float(size);
        cv::Vec4b sky(uint8_t(250 - 40 * t), uint8_t(215 - 25 * t), uint8_t(140 - 30 * t), 255);
        out.row(y).setTo(cv::Scalar(sky[0], sky[1], sky[2], 255));
    }
    // At 1024 the hill's centre is at y = 993 with half axes of 716 and 307, so its top is at y =
    // 686. It is wider than the picture, and the disc cuts off its sides.
    cv::ellipse(out, cv::Point(size / 2, size * 97 / 100),
                cv::Size(size * 70 / 100, size * 30 / 100), 0, 0, 360,
                cv::Scalar(70, 190, 110, 255), cv::FILLED, cv::LINE_AA);
    cv::circle(out, cv::Point(size * 26 / 100, size * 26 / 100), size / 11,
               cv::Scalar(90, 225, 255, 255), cv::FILLED, cv::LINE_AA);
    // The disc becomes the alpha channel, replacing whatever the drawing above left there; its
    // smoothed edge gives the badge a soft rim.
    cv::Mat mask = cv::Mat::zeros(size, size, CV_8U);
    cv::circle(mask, c, r, cv::Scalar(255), cv::FILLED, cv::LINE_AA);
    std::vector<cv::Mat> ch;
    cv::split(out, ch);
    ch[3] = mask;
    cv::merge(ch, out);
    // Drawn after the mask is merged in, which would otherwise cut off the outer half of the line.
    cv::circle(out, c, r, cv::Scalar(60, 120, 40, 255), std::max(2, size / 60), cv::LINE_AA);
    return out;
}

// Straight alpha from the same picture over black and over white.
cv::Mat unmix(const cv::Mat& overBlack, const cv::Mat& overWhite) {
    cv::Mat out(overBlack.size(), CV_8UC4);
    for (int y = 0; y < out.rows; ++y)
        for (int x = 0; x < out.cols; ++x) {
            const cv::Vec3b b = overBlack.at<cv::Vec3b>(y, x), w = overWhite.at<cv::Vec3b>(y, x);
            // Over white a pixel gains 255 - alpha compared with black. With 100 over black and
            // 227 over white, diff is 127, alpha is 128 and the colour comes back as 100 * 255 /
            // 128 = 199. Averaging the three channels evens out rounding.
            const int diff = (int(w[0]) - b[0] + int(w[1]) - b[1] + int(w[2]) - b[2]) / 3;
            const int alpha = std::clamp(255 - diff, 0, 255);
            cv::Vec4b px(0, 0, 0, uint8_t(alpha));
            // Skips the division for fully transparent pixels, which stay black; the limit of 255
            // keeps rounding from wrapping around in a byte.
            if (alpha > 0)
                for (int k = 0; k < 3; ++k)
                    px[k] = uint8_t(std::min(255, b[k] * 255 / alpha));
            out.at<cv::Vec4b>(y, x) = px;
        }
    return out;
}

// Lays src over dst in place; both must be BGRA and of the same size. A source value of 200 at
// alpha 128 over 100 gives 150. Alpha takes the larger of the two, so parts of the dinosaur
// outside the disc stay visible.
void over(cv::Mat& dst, const cv::Mat& src) {
    for (int y = 0; y < dst.rows; ++y)
        for (int x = 0; x < dst.cols; ++x) {
            const cv::Vec4b s = src.at<cv::Vec4b>(y, x);
            cv::Vec4b& d = dst.at<cv::Vec4b>(y, x);
            const int a = s[3];
            for (int k = 0; k < 3; ++k)
                d[k] = uint8_t((s[k] * a + d[k] * (255 - a)) / 255);
            d[3] = uint8_t(std::max<int>(d[3], a));
        }
}

} // namespace

// Returns 2 for wrong usage and 1 if the studio, the input, a render or any icon fails.
int main(int argc, char** argv) {
    if (argc < 2) {
        bv::Log::info("usage: brimvale_icon OUTDIR [ASSET_DIR]");
        return 2;
    }
    const std::filesystem::path outDir = argv[1];
    const std::string assetDir = argc >= 3 ? argv[2] : BRIMVALE_ASSET_DIR;
    // Must come before the model is loaded, because models are asked for by name without a
    // directory.
    bv::Paths::setAssetDir(assetDir);

    bv::Engine engine;
    const bv::shots::Studio studio =
        bv::shots::openStudio(engine, RenderSize, RenderSize, {40, 30, 0});
    if (!studio.render)
        return 1;
    bv::RenderSystem* render = studio.render;
    bv::GameObject* camObject = studio.cameraObject;
    bv::Camera* camera = studio.camera;

    const std::string stem = bv::art::speciesFileStem(IconDino);
    cv::Mat page = cv::imread(assetDir + "/Pages/" + stem + ".png", cv::IMREAD_COLOR);
    bv::GameObject* model = bv::ModelLoader::instantiate("Dinos/" + stem);
    if (page.empty() || !model) {
        bv::Log::info("icon: cannot read the page or the model of " + stem + " under " + assetDir);
        return 1;
    }
    // The texture is set on the material looked up by model name, not on the instance, and before
    // the first render.
    bv::ModelLoader::defaultMaterial("Dinos/" + stem)->mainTexture =
        bv::shots::textureOf(bv::shots::colorIn(page, 7));

    const bv::Bounds b = bv::shots::boundsOf(model);
    // Half the diagonal of the bounding box, so the framing does not depend on the side the model
    // is seen from.
    const float radius = std::sqrt(b.extents.x * b.extents.x + b.extents.y * b.extents.y +
                                   b.extents.z * b.extents.z);
    // Distance at which the radius fills half the field of view. For 60 degrees that is radius /
    // tan(30°), about 1.73 times the radius; the 0.92 below moves the camera a little closer.
    const float distance = radius / std::tan(camera->fieldOfView * 0.5f * 3.14159265f / 180.0f);
    const bv::Vec3 view{0.8f, 0.3f, 0.65f}; // three-quarter front, a little from above
    // The view direction is about 1.07 long, so it is divided by its length to keep the distance
    // exact.
    const float len = std::sqrt(view.x * view.x + view.y * view.y + view.z * view.z);
    camObject->transform().setPosition(b.center + view * (distance * 0.92f / len));
    camObject->transform().lookAt(b.center);

    // Only the background may change between the two renders. If the model or camera moved,
    // unmix() would take the difference for transparency.
    camera->backgroundColor = {0, 0, 0, 1};
    cv::Mat overBlack = bv::shots::grab(engine, *render);
    camera->backgroundColor = {1, 1, 1, 1};
    cv::Mat overWhite = bv::shots::grab(engine, *render);
    if (overBlack.empty() || overWhite.empty())
        return 1;

    cv::Mat icon = badge(RenderSize);
    cv::Mat dino = unmix(overBlack, overWhite);
    cv::Mat placed(icon.size(), CV_8UC4, cv::Scalar(0, 0, 0, 0));
    cv::Mat scaled;
    cv::resize(dino, scaled, cv::Size(RenderSize * 9 / 10, RenderSize * 9 / 10), 0, 0,
               cv::INTER_AREA);
    // The picture is scaled to 921 pixels and placed at x = 51, y = 51 + 25 = 76. It ends at 972
    // and 997, inside the 1024 canvas, as the target rectangle must.
    const int off = RenderSize / 20;
    scaled.copyTo(placed(cv::Rect(off, off + RenderSize / 40, scaled.cols, scaled.rows)));
    over(icon, placed);

    bool ok = true;
    for (int size : Sizes) {
        const std::string dim = std::to_string(size) + "x" + std::to_string(size);
        const std::filesystem::path dir = outDir / "hicolor" / dim / "apps";
        std::error_code ec;
        // The error code keeps this from throwing; a directory that could not be made shows up as
        // a failed write below.
        std::filesystem::create_directories(dir, ec);
        cv::Mat out;
        // Each size is shrunk from the full picture, not from the size before, so blur does not
        // build up.
        cv::resize(icon, out, cv::Size(size, size), 0, 0, cv::INTER_AREA);
        if (!cv::imwrite((dir / "brimvale.png").string(), out)) {
            bv::Log::info("icon: cannot write " + (dir / "brimvale.png").string());
            // The remaining sizes are still written after a failure.
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
