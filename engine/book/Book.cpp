#include "engine/book/Book.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace bv {
namespace {

constexpr int Columns = 16;        // strips from spine to edge: enough for a smooth curl
constexpr float LeafGap = 0.0015f; // height between stacked leaves, in page widths
constexpr float Staggered = 0.08f; // seconds between leaves of one multi-page turn

float smooth(float t) {
    return t * t * (3.0f - 2.0f * t);
}

} // namespace

void Book::start() {
    build();
}

void Book::build() {
    if (built_)
        return;
    built_ = true;
    int count = pageCount > 0 ? pageCount : static_cast<int>(pages.size());
    Shader* sh = Shader::find(shader);
    for (int i = 0; i < count; ++i) {
        Leaf leaf;
        leaf.object = GameObject::create("Leaf" + std::to_string(i + 1), &transform());
        leaf.object->setLayer(gameObject().layer());
        leaf.mesh = std::make_shared<Mesh>();
        leaf.mesh->name = leaf.object->name();
        leaf.front = std::make_shared<Material>(sh);
        leaf.front->name = leaf.object->name() + " front";
        leaf.front->color = paperColor;
        if (i < static_cast<int>(pages.size()) && pages[i]) {
            leaf.front->mainTexture = pages[i];
            leaf.front->color = Color::white();
        }
        leaf.back = std::make_shared<Material>(sh);
        leaf.back->name = leaf.object->name() + " back";
        leaf.back->color = backTexture ? Color::white() : paperColor;
        leaf.back->mainTexture = backTexture;
        leaf.renderer = leaf.object->addComponent<MeshRenderer>();
        leaf.renderer->mesh = leaf.mesh;
        leaf.renderer->materials = {leaf.front, leaf.back};
        leaves_.push_back(std::move(leaf));
    }
    for (int i = 0; i < count; ++i)
        shapeLeaf(i, 0);

    // the boards under both halves, a little larger than the pages
    if (count > 0) {
        GameObject* cover = GameObject::create("Cover", &transform());
        cover->setLayer(gameObject().layer());
        float margin = pageWidth * 0.04f;
        cover->transform().setLocalScale(
            {2 * (pageWidth + margin), pageWidth * 0.02f, pageHeight + 2 * margin});
        cover->transform().setLocalPosition({0, -pageWidth * 0.011f, 0});
        auto* r = cover->addComponent<MeshRenderer>();
        r->mesh = Mesh::cube(1);
        auto m = std::make_shared<Material>(sh);
        m->name = "Cover";
        m->color = coverColor;
        r->materials = {m};
    }
}

bool Book::validPage(int pageNumber, const char* what) const {
    if (pageNumber >= 1 && pageNumber <= leafCount())
        return true;
    Log::info(std::string("Book ") + gameObject().name() + ": " + what + " page " +
              std::to_string(pageNumber) + " ignored, the book has pages 1 to " +
              std::to_string(leafCount()));
    return false;
}

bool Book::setPageTexture(std::shared_ptr<Texture> texture, int pageNumber, bool front) {
    build();
    if (!validPage(pageNumber, "no"))
        return false;
    Leaf& leaf = leaves_[size_t(pageNumber - 1)];
    Material& m = front ? *leaf.front : *leaf.back;
    m.mainTexture = std::move(texture);
    m.color = m.mainTexture ? Color::white() : paperColor;
    // the picture the page started with is let go, not kept for nothing
    if (front && size_t(pageNumber - 1) < pages.size())
        pages[size_t(pageNumber - 1)] = m.mainTexture;
    return true;
}

std::shared_ptr<Texture> Book::pageTexture(int pageNumber, bool front) const {
    if (pageNumber < 1 || pageNumber > leafCount())
        return nullptr;
    const Leaf& leaf = leaves_[size_t(pageNumber - 1)];
    return front ? leaf.front->mainTexture : leaf.back->mainTexture;
}

GameObject* Book::leafObject(int pageNumber) const {
    if (pageNumber < 1 || pageNumber > leafCount())
        return nullptr;
    return leaves_[size_t(pageNumber - 1)].object;
}

float Book::leafAngle(int pageNumber) const {
    if (pageNumber < 1 || pageNumber > leafCount())
        return 0;
    return leaves_[size_t(pageNumber - 1)].angle;
}

bool Book::isTurning() const {
    return std::any_of(leaves_.begin(), leaves_.end(), [](const Leaf& l) { return l.moving; });
}

void Book::turnForward() {
    build();
    // the last leaf stays put so a front page always shows
    if (turned_ + 1 >= leafCount())
        return;
    startTurn(turned_, 180.0f, 0);
    ++turned_;
}

void Book::turnBack() {
    build();
    if (turned_ <= 0)
        return;
    --turned_;
    startTurn(turned_, 0.0f, 0);
}

void Book::turnToPage(int pageNumber) {
    build();
    if (!validPage(pageNumber, "cannot turn to"))
        return;
    int target = pageNumber - 1;
    float delay = 0;
    while (turned_ < target) {
        startTurn(turned_++, 180.0f, delay);
        delay += Staggered;
    }
    while (turned_ > target) {
        startTurn(--turned_, 0.0f, delay);
        delay += Staggered;
    }
}

void Book::startTurn(int leafIndex, float targetAngle, float delay) {
    Leaf& leaf = leaves_[size_t(leafIndex)];
    leaf.from = leaf.angle;
    leaf.to = targetAngle;
    leaf.elapsed = -delay;
    leaf.moving = true;
}

void Book::update() {
    if (leaves_.empty())
        return;
    float dt = Time::deltaTime();
    for (int i = 0; i < leafCount(); ++i) {
        Leaf& leaf = leaves_[size_t(i)];
        if (!leaf.moving)
            continue;
        leaf.elapsed += dt;
        float duration = std::max(turnDuration, 1e-3f);
        // a leaf turned back mid-way covers only the rest of its way, at the same speed
        float span = std::fabs(leaf.to - leaf.from) / 180.0f;
        float t = span > 0 ? clamp01(leaf.elapsed / (duration * span)) : 1.0f;
        if (leaf.elapsed < 0)
            t = 0;
        leaf.angle = lerp(leaf.from, leaf.to, smooth(t));
        if (t >= 1.0f) {
            leaf.angle = leaf.to;
            leaf.moving = false;
        }
        shapeLeaf(i, leaf.moving ? t : 0);
    }
}

float Book::restHeight(int leafIndex, float angle) const {
    // on the right the lowest-numbered leaf is on top; on the left the highest
    float right = float(leafCount() - leafIndex) * LeafGap * pageWidth;
    float left = float(leafIndex + 1) * LeafGap * pageWidth;
    return lerp(right, left, clamp01(angle / 180.0f));
}

void Book::shapeLeaf(int leafIndex, float progress) {
    Leaf& leaf = leaves_[size_t(leafIndex)];
    float lift = restHeight(leafIndex, leaf.angle);
    // the free edge lags behind the spine side while the leaf is in the air, so it curls
    float bend =
        leaf.moving ? curl * std::sin(Pi * progress) * (leaf.to > leaf.from ? -1.f : 1.f) : 0.0f;
    const int rows = 2;
    std::vector<Vec3> pos, nrm;
    std::vector<Vec2> uv;
    pos.reserve(size_t((Columns + 1) * rows * 2));
    std::vector<Vec3> profile(Columns + 1);
    std::vector<Vec3> normal(Columns + 1);
    Vec3 p{0, lift, 0};
    float segment = pageWidth / Columns;
    for (int c = 0; c <= Columns; ++c) {
        float u = float(c) / Columns;
        float a = clamp(leaf.angle + bend * u, 0.0f, 180.0f) * Deg2Rad;
        profile[size_t(c)] = p;
        // the leaf rotates about the spine (local Z): +X swings up through +Y to -X
        Vec3 dir{std::cos(a), std::sin(a), 0};
        normal[size_t(c)] = {-std::sin(a), std::cos(a), 0};
        p += dir * segment;
    }
    float hz = pageHeight * 0.5f;
    // front: facing +Y at rest, u from the spine outward
    for (int c = 0; c <= Columns; ++c) {
        float u = float(c) / Columns;
        for (int r = 0; r < rows; ++r) {
            float z = r == 0 ? -hz : hz;
            pos.push_back(profile[size_t(c)] + Vec3{0, 0, z});
            nrm.push_back(normal[size_t(c)]);
            uv.push_back({u, float(r)});
        }
    }
    // back: same surface seen from below, mirrored so it reads upright once turned
    uint32_t backBase = static_cast<uint32_t>(pos.size());
    for (int c = 0; c <= Columns; ++c) {
        float u = float(c) / Columns;
        for (int r = 0; r < rows; ++r) {
            float z = r == 0 ? -hz : hz;
            pos.push_back(profile[size_t(c)] + Vec3{0, 0, z} - normal[size_t(c)] * 1e-4f);
            nrm.push_back(-normal[size_t(c)]);
            uv.push_back({1.0f - u, float(r)});
        }
    }
    std::vector<uint32_t> front, back;
    for (uint32_t c = 0; c < Columns; ++c) {
        uint32_t a = c * 2, b = a + 1, d = a + 2, e = a + 3; // a: near z-, b: z+, next column d, e
        // (a, b, d) faces along cross(b - a, d - a) = +Y for a flat leaf
        front.insert(front.end(), {a, b, d, d, b, e});
        uint32_t A = backBase + a, B = backBase + b, D = backBase + d, E = backBase + e;
        back.insert(back.end(), {A, D, B, D, E, B});
    }
    leaf.mesh->setPositions(std::move(pos));
    leaf.mesh->setNormals(std::move(nrm));
    leaf.mesh->setUVs(std::move(uv));
    leaf.mesh->setSubmeshes({std::move(front), std::move(back)});
    leaf.mesh->recalculateBounds();
}

} // namespace bv
