/*
 * Draws a model in software. viewMesh places every mesh through its node's world transform, turns
 * it into right, up and depth coordinates of the view and bakes a light value into each vertex;
 * fitToPicture then replaces x and y by pixels, and drawTriangle rasterizes against a depth buffer
 * shared by the whole picture. The order matters: the fit needs all vertices at once, and the
 * rasterizer expects pixel coordinates. Depth grows away from the viewer, so the smaller value
 * wins.
 */
#include "tools/models/ModelPreview.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace bv::models {

namespace {

using Vec = std::array<float, 3>;
using Quat = std::array<float, 4>;

Vec cross(Vec a, Vec b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float dot(Vec a, Vec b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Vec normalize(Vec v) {
    float l = std::sqrt(dot(v, v));
    return l > 0 ? Vec{v[0] / l, v[1] / l, v[2] / l} : v;
}
Vec rotate(const Quat& q, Vec v) {
    Vec u{q[0], q[1], q[2]};
    Vec t = cross(u, v);
    t = {t[0] * 2, t[1] * 2, t[2] * 2};
    Vec c = cross(u, t);
    return {v[0] + q[3] * t[0] + c[0], v[1] + q[3] * t[1] + c[1], v[2] + q[3] * t[2] + c[2]};
}
// Hamilton product in x, y, z, w order: the result applies b first, then a, so the parent goes on
// the left.
Quat mul(const Quat& a, const Quat& b) {
    return {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
            a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
            a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3],
            a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}

struct World {
    Vec t{0, 0, 0};
    Quat r{0, 0, 0, 1};
    Vec s{1, 1, 1};
    // Scale, then rotation, then translation; worldTransforms relies on this order when it passes
    // a child's origin through its parent.
    Vec apply(Vec p) const {
        Vec q = rotate(r, {p[0] * s[0], p[1] * s[1], p[2] * s[2]});
        return {q[0] + t[0], q[1] + t[1], q[2] + t[2]};
    }
};

// Each node's transform in the model's space, parents before children as the file orders them.
std::vector<World> worldTransforms(const ModelData& model) {
    std::vector<World> world(model.nodes.size());
    for (size_t i = 0; i < model.nodes.size(); ++i) {
        const auto& n = model.nodes[i];
        World local{n.translation, n.rotation, n.scale};
        if (n.parent < 0) {
            world[i] = local;
        } else {
            // Already final only because the parent has a smaller index; a later parent would
            // still read as the identity.
            const World& p = world[size_t(n.parent)];
            world[i].t = p.apply(local.t);
            world[i].r = mul(p.r, local.r);
            world[i].s = {p.s[0] * local.s[0], p.s[1] * local.s[1], p.s[2] * local.s[2]};
        }
    }
    return world;
}

// x and y start in model units and become pixels in fitToPicture; z keeps model units, which is
// enough for comparing depths.
struct ViewVertex {
    float x, y, z; // along the view's right, up and depth
    float u, v;
    float light;
};

struct ViewMesh {
    std::vector<ViewVertex> verts;
    std::vector<std::array<size_t, 3>> tris;
};

// Every mesh of the model in view space, lit from the upper left on the viewer's side.
ViewMesh viewMesh(const ModelData& model, Vec direction) {
    const std::vector<World> world = worldTransforms(model);
    Vec d = normalize(direction);
    // The direction must not be vertical, or this cross product is zero. For {-1, 0, 0} right is
    // +z and up is +y.
    Vec right = normalize(cross({0, 1, 0}, d));
    Vec up = cross(d, right);
    Vec light =
        normalize({-right[0] + up[0] - d[0], -right[1] + up[1] - d[1], -right[2] + up[2] - d[2]});
    ViewMesh out;
    for (size_t i = 0; i < model.nodes.size(); ++i) {
        const auto& m = model.nodes[i].mesh;
        size_t base = out.verts.size();
        for (size_t k = 0; k < m.positions.size(); ++k) {
            Vec p = world[i].apply(m.positions[k]);
            Vec n = rotate(world[i].r, m.normals[k]);
            // With unit normals the light runs from 0.35, turned away, to 1, facing it, so shading
            // does not brighten the skin.
            out.verts.push_back({dot(p, right), dot(p, up), dot(p, d), m.uvs[k][0], m.uvs[k][1],
                                 0.35f + 0.65f * std::max(0.0f, dot(n, light))});
        }
        for (size_t f = 0; f + 2 < m.indices.size(); f += 3) {
            out.tris.push_back(
                {base + m.indices[f], base + m.indices[f + 1], base + m.indices[f + 2]});
        }
    }
    return out;
}

// Scales and centres the vertices into a size x size picture with a 5 % margin, y down.
void fitToPicture(std::vector<ViewVertex>& verts, int size) {
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const auto& v : verts) {
        minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
    }
    // One scale for both axes keeps the proportions: at size 700 the longer side spans 630 pixels,
    // leaving 35 at each end.
    float scale = 0.9f * float(size) / std::max(maxX - minX, maxY - minY);
    float cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
    for (auto& v : verts) {
        v.x = float(size) / 2 + (v.x - cx) * scale;
        v.y = float(size) / 2 - (v.y - cy) * scale;
    }
}

// Fills one triangle with the skin, nearest first through the depth buffer.
void drawTriangle(const ViewVertex& a, const ViewVertex& b, const ViewVertex& c,
                  const cv::Mat& skin, std::vector<float>& depth, cv::Mat& out) {
    const int size = out.cols;
    // Twice the signed area. Dividing by it gives positive weights inside for either winding, so
    // back faces are drawn too and depth sorts them out; edge-on triangles are skipped.
    float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (std::fabs(area) < 1e-9f)
        return;
    int x0 = std::max(0, int(std::floor(std::min({a.x, b.x, c.x}))));
    int x1 = std::min(size - 1, int(std::ceil(std::max({a.x, b.x, c.x}))));
    int y0 = std::max(0, int(std::floor(std::min({a.y, b.y, c.y}))));
    int y1 = std::min(size - 1, int(std::ceil(std::max({a.y, b.y, c.y}))));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            float px = float(x) + 0.5f, py = float(y) + 0.5f;
            float w0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
            float w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
            float w2 = 1 - w0 - w1;
            if (w0 < 0 || w1 < 0 || w2 < 0)
                continue;
            // Plain linear weights are exact for depth and texture because the view has no
            // perspective.
            float z = w0 * a.z + w1 * b.z + w2 * c.z;
            float& zb = depth[size_t(y * size + x)];
            if (z >= zb)
                continue;
            zb = z;
            float u = w0 * a.u + w1 * b.u + w2 * c.u, v = w0 * a.v + w1 * b.v + w2 * c.v;
            // u = 1 would give column skin.cols, one past the end, hence the clamp; 1 - v below
            // turns v, which points up, into rows counted from the top.
            int tx = std::clamp(int(u * float(skin.cols)), 0, skin.cols - 1);
            int ty = std::clamp(int((1 - v) * float(skin.rows)), 0, skin.rows - 1);
            cv::Vec3b col = skin.at<cv::Vec3b>(ty, tx);
            float l = w0 * a.light + w1 * b.light + w2 * c.light;
            out.at<cv::Vec3b>(y, x) =
                cv::Vec3b(uchar(col[0] * l), uchar(col[1] * l), uchar(col[2] * l));
        }
    }
}

} // namespace

cv::Mat ModelPreview::render(const ModelData& model, const cv::Mat& skin,
                             std::array<float, 3> direction, int size) {
    ViewMesh mesh = viewMesh(model, direction);
    cv::Mat out(size, size, CV_8UC3, cv::Scalar(235, 225, 210));
    // Without vertices the bounds in fitToPicture would keep their start values, so the plain
    // background is returned.
    if (mesh.verts.empty())
        return out;
    fitToPicture(mesh.verts, size);
    std::vector<float> depth(size_t(size * size), std::numeric_limits<float>::max());
    for (const auto& t : mesh.tris)
        drawTriangle(mesh.verts[t[0]], mesh.verts[t[1]], mesh.verts[t[2]], skin, depth, out);
    return out;
}

} // namespace bv::models
