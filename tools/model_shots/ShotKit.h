#pragma once
// Pieces shared by the programs that photograph the dinosaur models through the real renderer.

#include <cstdint>
#include <memory>

#include <opencv2/core.hpp>

#include "engine/render/Bounds.h"

namespace bv {
class Camera;
class Engine;
class GameObject;
class RenderSystem;
class Texture2D;
} // namespace bv

namespace bv::shots {

// The line art (BGR) with every white region flooded in a random bright color, one region at a
// time, like a child would; the same seed gives the same coloring.
cv::Mat colorIn(const cv::Mat& page, uint64_t seed);

// A texture holding the BGR picture, uploaded and ready for a material.
std::shared_ptr<Texture2D> textureOf(const cv::Mat& bgr);

// World bounds of every renderer under model.
Bounds boundsOf(GameObject* model);

// A headless renderer of width x height on engine, a scene, a camera (30 degrees, solid clear) and
// a sun at sunAngles; render is null (after the renderer's own log line) when none can start.
struct Studio {
    RenderSystem* render = nullptr;
    GameObject* cameraObject = nullptr;
    Camera* camera = nullptr;
};
Studio openStudio(Engine& engine, int width, int height, Vec3 sunAngles);

// Runs one frame and reads it back as BGR; empty when the screen cannot be read.
cv::Mat grab(Engine& engine, RenderSystem& render);

} // namespace bv::shots
