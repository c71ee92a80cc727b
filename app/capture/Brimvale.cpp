#include "app/capture/Brimvale.h"
#include "app/capture/ColoringSaver.h"
#include "app/capture/TrueColors.h"

#include "app/capture/ColoringFile.h"
#include "engine/core/Files.h"
#include "engine/render/RenderSystem.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <utility>

#include "app/frame/DinoStates.h"
#include "app/frame/PublicDataLoad.h"
#include "app/frame/PublicValue.h"
#include "engine/ar/ArSystem.h"
#include "engine/ar/ImageTargetBehaviour.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/image/ImageCodec.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture2D.h"

namespace brimvale {
namespace {

// frames the dinosaur stays hidden for its true colors, beyond the one after the grab
constexpr int MaxColorWait = 12;

// Milliseconds since the last call (or since made).
auto stopwatch() {
    return [last = std::chrono::steady_clock::now()]() mutable {
        auto now = std::chrono::steady_clock::now();
        double ms = std::chrono::duration<double, std::milli>(now - last).count();
        last = now;
        return ms;
    };
}

bool inRange(const std::vector<bv::GameObject*>& list, int index) {
    return index >= 0 && index < static_cast<int>(list.size()) && list[size_t(index)];
}

// twice the signed area of the quadrilateral top-left, top-right, bottom-right, bottom-left
float outlineArea(const std::array<bv::Vec3, 4>& p) {
    const bv::Vec3* ring[4] = {&p[0], &p[1], &p[3], &p[2]};
    float a = 0;
    for (int i = 0; i < 4; ++i) {
        const bv::Vec3& u = *ring[i];
        const bv::Vec3& v = *ring[(i + 1) % 4];
        a += u.x * v.y - v.x * u.y;
    }
    return std::fabs(a);
}

// The true-color correction for a capture of `target`'s page, unless it is switched off.
std::optional<ColoringSaver::ColorFix> colorFix(bv::GameObject& page) {
    if (!TrueColors::enabled())
        return std::nullopt;
    ColoringSaver::ColorFix fix;
    fix.pageW = Brimvale::TextureWidth;
    fix.pageH = Brimvale::TextureHeight;
    if (auto* target = page.getComponent<bv::ImageTargetBehaviour>()) {
        if (target->width > 0 && target->height > 0) {
            fix.pageW =
                std::clamp(static_cast<int>(std::ceil(target->width)), 0, Brimvale::TextureWidth);
            fix.pageH =
                std::clamp(static_cast<int>(std::ceil(target->height)), 0, Brimvale::TextureHeight);
        }
        if (bv::ArSystem* ar = bv::ArSystem::current())
            ar->pageDrawing(*target, fix.lineArt);
    }
    return fix;
}

} // namespace

std::string Brimvale::texturePath(int dinoIndex) const {
    return coloringFilePath(dinoIndex, _textureNameFlag);
}

void Brimvale::SetTargetIndex(int flag) {
    _TargetIndex = flag;
}

void Brimvale::Coloring() {
    const int index = _TargetIndex;
    if (!inRange(_Objects, index) || !inRange(_Targets, index)) {
        bv::Log::info("Coloring: no page target or dinosaur for index " + std::to_string(index));
        return;
    }
    // the grab must see the page alone, so the dinosaur stays hidden until the frame after it
    _Objects[size_t(index)]->setActive(false);
    // nor the buttons drawn over the picture
    if (auto* renderer = bv::RenderSystem::current())
        renderer->hideOverlaysFor(1);
    InitStates();
    startRoutine(OnRoutineSaveTexture());
    PublicDataLoad::dinoSelectCheck = true;
    PublicValue::DinoNumber = index;
    PublicValue::SetOnDinos(index, 1);
    DinoStates::SetDinoHunger(index, 100);
}

void Brimvale::InitStates() {
    points = {};
    if (!inRange(_Targets, _TargetIndex))
        return;
    auto* box = _Targets[size_t(_TargetIndex)]->getComponent<bv::BoxCollider>();
    bv::Camera* camera = bv::Camera::main();
    if (!box || !camera) {
        bv::Log::info(std::string("Coloring: ") +
                      (box ? "no main camera" : "the page target has no box collider"));
        return;
    }
    bv::Bounds b = box->bounds();
    bv::Vec3 lo = b.min(), hi = b.max();
    points[0] = camera->worldToScreenPoint({lo.x, hi.y, hi.z});
    points[1] = camera->worldToScreenPoint({hi.x, hi.y, hi.z});
    points[2] = camera->worldToScreenPoint({lo.x, lo.y, lo.z});
    points[3] = camera->worldToScreenPoint({hi.x, lo.y, lo.z});
}

struct Brimvale::Scratch {
    cv::Mat screen;    // CV_8UC4, row 0 at the top of the screen
    bv::Image picture; // the warped page, 2000 x 1351 RGBA, row 0 at the top
};

Brimvale::Brimvale() = default;
Brimvale::~Brimvale() = default;

const bv::Image& Brimvale::rectifyScreen(const uint8_t* screenRgb, int w, int h,
                                         const std::array<float, 8>& corners, float pageW,
                                         float pageH, Timings* timings) {
    if (!scratch_)
        scratch_ = std::make_unique<Scratch>();
    Scratch& s = *scratch_;
    Timings unused;
    Timings& t = timings ? *timings : unused;
    auto lap = stopwatch();

    // both calls write into the buffer of the last capture when the screen kept its size
    cv::Mat rgb(h, w, CV_8UC3, const_cast<uint8_t*>(screenRgb));
    cv::cvtColor(rgb, s.screen, cv::COLOR_RGB2RGBA); // alpha 255
    cv::flip(s.screen, s.screen, 0);                 // row 0 at the top of the screen
    t.convert = lap();

    cv::Mat source(4, 1, CV_32FC2);
    for (int k = 0; k < 4; ++k)
        source.at<cv::Vec2f>(k) = {corners[size_t(2 * k)], corners[size_t(2 * k + 1)]};
    cv::Mat destination(4, 1, CV_32FC2);
    destination.at<cv::Vec2f>(0) = {0, 0};
    destination.at<cv::Vec2f>(1) = {pageW, 0};
    destination.at<cv::Vec2f>(2) = {0, pageH};
    destination.at<cv::Vec2f>(3) = {pageW, pageH};
    cv::Mat m = cv::getPerspectiveTransform(source, destination);

    if (s.picture.width != TextureWidth || s.picture.height != TextureHeight ||
        !s.picture.valid()) {
        // the last capture's picture went to be saved: its buffer comes back when it is done
        bv::Image spare = ColoringSaver::spare();
        s.picture = spare.width == TextureWidth && spare.height == TextureHeight &&
                            spare.channels == 4 && spare.valid()
                        ? std::move(spare)
                        : bv::Image(TextureWidth, TextureHeight, 4);
    }
    cv::Mat picture(TextureHeight, TextureWidth, CV_8UC4, s.picture.pixels.data());
    // The destination starts as a copy of the screen. The warp writes every pixel of a
    // destination of its own size and replaces one of any other size, so the copy only counts
    // when the screen already has the picture's size; otherwise the warp writes straight into
    // the kept picture.
    cv::Mat rectified = picture;
    if (s.screen.size() == picture.size())
        rectified = s.screen.clone();
    cv::warpPerspective(s.screen, rectified, m, cv::Size(TextureWidth, TextureHeight));
    if (rectified.data != picture.data)
        rectified.copyTo(picture);
    // a page reported smaller than the picture covers only its W x H corner; what the screen
    // shows beyond the page's edges is not the coloring
    int keepW = std::clamp(static_cast<int>(std::ceil(pageW)), 0, TextureWidth);
    int keepH = std::clamp(static_cast<int>(std::ceil(pageH)), 0, TextureHeight);
    if (keepW < TextureWidth)
        picture.colRange(keepW, TextureWidth).setTo(cv::Scalar::all(0));
    if (keepH < TextureHeight)
        picture.rowRange(keepH, TextureHeight).setTo(cv::Scalar::all(0));
    t.warp = lap();
    return s.picture;
}

const bv::Image& Brimvale::rectify(int index, bv::Texture2D& screen, std::array<float, 8>& corners,
                                   Timings& timings) {
    const int w = screen.width(), h = screen.height();
    const float screenHeight = static_cast<float>(h);
    // screen positions count from the pixels' edges, the warp from their centres: without the
    // half pixel the whole coloring would slide by it, a pixel or two at the picture's scale
    for (size_t k = 0; k < 4; ++k) {
        corners[2 * k] = points[k].x - 0.5f;
        corners[2 * k + 1] = screenHeight - points[k].y - 0.5f;
    }
    float tw = TextureWidth, th = TextureHeight;
    auto* target = _Targets[size_t(index)]->getComponent<bv::ImageTargetBehaviour>();
    if (target && target->width > 0 && target->height > 0) {
        tw = target->width;
        th = target->height;
    } else {
        bv::Log::info("Coloring: the page target reports no size; the whole picture is used");
    }
    std::span<const uint8_t> rgb = std::as_const(screen).rawPixels();
    return rectifyScreen(rgb.data(), w, h, corners, tw, th, &timings);
}

std::shared_ptr<bv::Texture2D> Brimvale::makeTexture(int index, const bv::Image& picture) const {
    auto texture = std::make_shared<bv::Texture2D>(picture.width, picture.height,
                                                   bv::TextureFormat::RGBA8, false);
    texture->name = _textureNameFlag + std::to_string(index);
    cv::Mat upright(picture.height, picture.width, CV_8UC4,
                    const_cast<uint8_t*>(picture.pixels.data()));
    cv::Mat pixels(picture.height, picture.width, CV_8UC4, texture->rawPixels().data());
    cv::flip(upright, pixels, 0);
    texture->apply(false, false);
    return texture;
}

void Brimvale::applyToDinosaur(int index, const std::shared_ptr<bv::Texture2D>& texture) {
    bv::GameObject* dino = _Objects[size_t(index)];
    auto* renderer = dino->getComponent<bv::MeshRenderer>();
    if (!renderer)
        renderer = dino->getComponentInChildren<bv::MeshRenderer>(true);
    if (!renderer) {
        bv::Log::info("Coloring: dinosaur " + dino->name() + " has no renderer");
        return;
    }
    auto shared = renderer->sharedMaterial();
    auto instance = renderer->material();
    if (!instance) {
        bv::Log::info("Coloring: dinosaur " + dino->name() + " has no material");
        return;
    }
    instance->mainTexture = texture;
    // a model of several parts wears one skin: its other parts take the same instance
    if (shared)
        for (bv::MeshRenderer* part : dino->getComponentsInChildren<bv::MeshRenderer>(true))
            if (part != renderer && part->sharedMaterial() == shared)
                part->setMaterial(instance);
}

// One routine: its steps wait on frames and on the saver in order, and the waits keep their
// locals alive across them, so it is not split.
bv::Routine Brimvale::OnRoutineSaveTexture() {
    const int index = _TargetIndex;
    co_await bv::EndOfFrame{};

    Outcome outcome;
    outcome.dino = index;
    Timings& t = outcome.timings;
    std::shared_ptr<const ColoringSaver::Ticket> saving;
    bool colorsToCome = false; // the saver corrects the picture; the texture is made from it then
    const int grab = ++grabs_;
    // the dinosaur wears a capture's texture unless a later capture of it has grabbed since;
    // a capture of another dinosaur meanwhile changes nothing
    auto wear = [this, index, grab, &outcome, &t](const bv::Image& picture) {
        auto lap = stopwatch();
        outcome.texture = makeTexture(index, picture);
        t.texture = lap();
        if (latestGrab_[index] == grab) {
            texture_ = outcome.texture;
            applyToDinosaur(index, outcome.texture);
        }
        t.apply = lap();
    };
    const double grabbedAt = ColoringSaver::now();
    try {
        auto lap = stopwatch();
        const int w = bv::Screen::width(), h = bv::Screen::height();
        bv::Texture2D screen(w, h, bv::TextureFormat::RGB8, false);
        if (outlineArea(points) < 1.0f) {
            bv::Log::info("Coloring: the page is not on the screen; nothing was grabbed");
        } else if (!screen.readPixels({0, 0, float(w), float(h)}, 0, 0, false)) {
            bv::Log::info("Coloring: the screen could not be read");
        } else {
            screen.apply(false);
            t.read = lap();
            rectify(index, screen, outcome.source, t);
            outcome.grabbed = true;
            latestGrab_[index] = grab;
            const std::optional<ColoringSaver::ColorFix> fix = colorFix(*_Targets[size_t(index)]);
            if (_IsSave || fix) {
                // the picture, upright as a file holds it, goes to have its colors corrected,
                // be encoded and written off this thread; the next capture gets the buffer back
                auto picture = std::make_shared<bv::Image>(std::move(scratch_->picture));
                saving = ColoringSaver::save(_IsSave ? texturePath(index) : std::string(), picture,
                                             "Coloring of dinosaur " + std::to_string(index), fix);
                if (_IsSave)
                    outcome.file = texturePath(index);
                colorsToCome = fix.has_value();
                if (!colorsToCome)
                    wear(*picture); // the saver only reads it
            } else {
                wear(scratch_->picture);
            }
        }
    } catch (const std::exception& e) {
        bv::Log::info(std::string("Coloring failed: ") + e.what());
    }

    co_await bv::EndOfFrame{};
    if (colorsToCome) {
        // the dinosaur comes back wearing the true colors, a few frames later when they take
        // longer; on a machine too busy even for that, it comes back and changes when they come
        const ColoringSaver::Ticket* ticket = saving.get();
        int frames = 0;
        int* waited = &frames;
        if (!ticket->corrected())
            co_await bv::WaitUntil{
                [ticket, waited] { return ticket->corrected() || ++*waited > MaxColorWait; }};
        if (ticket->corrected()) {
            colorsToCome = false;
            wear(*ticket->picture);
        }
    }
    if (inRange(_Objects, index))
        _Objects[size_t(index)]->setActive(true);
    if (saving) {
        // the capture is over once its file is
        // a plain pointer in the wait (`saving` keeps the ticket): temporaries of a co_await
        // expression are not to be trusted with owning captures
        const ColoringSaver::Ticket* ticket = saving.get();
        co_await bv::WaitUntil{[ticket] { return ticket->done(); }};
        if (colorsToCome && saving->picture)
            wear(*saving->picture);
        t.correct = saving->correctMs;
        outcome.saved = saving->saved;
        if (!outcome.saved)
            outcome.file.clear();
        t.encode = saving->encodeMs;
        t.write = saving->writeMs;
        t.grabToFile = saving->finishedAt - grabbedAt;
        ColoringSaver::recycle(saving->picture);
    }
    outcome_ = outcome;
    ++finished_;
}

} // namespace brimvale
