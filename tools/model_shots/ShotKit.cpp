/*
 * Helpers for taking pictures of models: one fills the white areas of a line drawing with random
 * colours, one turns such an image into a texture, one measures a model, and two set up a headless
 * scene and read back a rendered frame. Images travel as OpenCV matrices in BGR order and are
 * converted to or from RGB where they meet the engine.
 */
#include "tools/model_shots/ShotKit.h"

#include "content/art/dinos/ShapeGeometry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/image/Image.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture2D.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace bv::shots {

cv::Mat colorIn(const cv::Mat& page, uint64_t seed) {
    cv::Mat gray, out;
    cv::cvtColor(page, gray, cv::COLOR_BGR2GRAY);
    // A plain cv::Mat assignment would share pixels with the caller's page; the clone keeps it
    // unchanged.
    out = page.clone();
    // floodFill wants a mask one pixel larger on each side, so page pixel (x, y) is mask pixel (x
    // + 1, y + 1).
    cv::Mat mask = cv::Mat::zeros(page.rows + 2, page.cols + 2, CV_8U);
    // lines are walls: mark dark and anti-aliased pixels as filled already
    cv::Mat dark = gray < 200;
    dark.copyTo(mask(cv::Rect(1, 1, page.cols, page.rows)));
    bv::art::ArtRandom rng(seed);
    for (int y = 0; y < page.rows; ++y) {
        const uint8_t* m = mask.ptr<uint8_t>(y + 1) + 1;
        for (int x = 0; x < page.cols; ++x) {
            // Nonzero means a line or an area already filled, so each area gets its colour once,
            // from the first of its pixels the scan meets.
            if (m[x])
                continue;
            // OpenCV stores 8-bit hue as 0 to 179, hence the 180. The added 150 and 210 keep the
            // colours strong and bright.
            cv::Mat hsv(1, 1, CV_8UC3,
                        cv::Scalar(rng.below(180), 150 + rng.below(100), 210 + rng.below(45)));
            cv::Mat bgr;
            cv::cvtColor(hsv, bgr, cv::COLOR_HSV2BGR);
            cv::Vec3b c = bgr.at<cv::Vec3b>(0, 0);
            // Four-way filling cannot slip diagonally through a thin line. The fixed range
            // compares with the start pixel, at most 60 per channel, and 255 << 8 is the value
            // written into the mask.
            cv::floodFill(out, mask, cv::Point(x, y), cv::Scalar(c[0], c[1], c[2]), nullptr,
                          cv::Scalar::all(60), cv::Scalar::all(60),
                          4 | cv::FLOODFILL_FIXED_RANGE | (255 << 8));
        }
    }
    // the lines themselves stay dark: pull anti-aliased edge pixels to black so no white seams
    // remain
    out.setTo(cv::Scalar(20, 20, 20), gray < 120);
    return out;
}

std::shared_ptr<bv::Texture2D> textureOf(const cv::Mat& bgr) {
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    bv::Image image(rgb.cols, rgb.rows, 3);
    // Copying row by row means the two images need not have the same row stride.
    for (int y = 0; y < rgb.rows; ++y)
        std::copy_n(rgb.ptr<uint8_t>(y), image.rowBytes(), image.row(y));
    auto texture = std::make_shared<bv::Texture2D>(rgb.cols, rgb.rows, bv::TextureFormat::RGB8);
    texture->fromImage(std::move(image));
    texture->apply();
    return texture;
}

bv::Bounds boundsOf(bv::GameObject* model) {
    bool first = true;
    bv::Bounds all;
    for (auto* r : model->getComponentsInChildren<bv::MeshRenderer>()) {
        bv::Bounds b = r->worldBounds();
        // The first box replaces the default one, which would otherwise be merged into the result.
        // A model without mesh renderers gets the default Bounds back.
        if (first) {
            all = b;
            first = false;
        } else {
            all.encapsulate(b.min());
            all.encapsulate(b.max());
        }
    }
    return all;
}

Studio openStudio(Engine& engine, int width, int height, Vec3 sunAngles) {
    Studio studio;
    engine.scenes().createScene("Studio");
    RenderConfig config;
    config.width = width;
    config.height = height;
    config.headless = true;
    auto created = RenderSystem::create(config);
    if (!created)
        return studio;
    // The engine takes over the render system here, and the studio only keeps what addSubsystem
    // returns. On the early return above, neither camera nor sun has been created.
    studio.render = engine.addSubsystem(std::move(created));
    studio.cameraObject = GameObject::create("Main Camera");
    studio.cameraObject->setTag("MainCamera");
    studio.camera = studio.cameraObject->addComponent<Camera>();
    studio.camera->clearFlags = CameraClearFlags::SolidColor;
    studio.camera->fieldOfView = 30;
    studio.camera->nearClip = 0.1f;
    studio.camera->farClip = 100;
    GameObject* sun = GameObject::create("Sun");
    sun->transform().setEulerAngles(sunAngles);
    sun->addComponent<Light>();
    return studio;
}

cv::Mat grab(bv::Engine& engine, bv::RenderSystem& render) {
    // Step first, so that the frame read back shows the scene as it is now. A failed read gives an
    // empty matrix, which callers must check for.
    engine.step();
    bv::Image frame;
    if (!render.readScreenImage(frame))
        return {};
    // This matrix only borrows the pixels of the local frame; the conversion writes to memory of
    // its own, and that copy is what may be returned.
    cv::Mat rgb(frame.height, frame.width, CV_8UC3, frame.pixels.data());
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

} // namespace bv::shots
