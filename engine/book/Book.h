#pragma once
// A picture book lying open: `pageCount` leaves around a spine along the object's local Z axis,
// pages reaching toward +X, facing +Y. Leaf n (from 1) shows its front while it lies on the
// right; turning it forward lifts it over the spine, curling, to lie on the left with its back
// up. The last leaf never turns, so one front page is always shown: currentPage() runs from 1 to
// pageCount.
//
// Lifecycle: the leaves are built at start (or at the first call that needs them) as children
// "Leaf1".."LeafN" (each with its own mesh and materials, so a page changes alone); update animates
// only while a leaf is turning. Several turns may run at once (two taps in one frame turn two
// leaves).
//
// Out-of-range requests (a page beyond the last, a turn past either end) change nothing; the
// page look-ups log one line, the turns at the ends are silent.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace bv {

class Material;
class Mesh;
class MeshRenderer;
class Texture;

class Book : public Component {
public:
    // scene settings
    int pageCount = 0;                           // 0: as many as `pages`
    float pageWidth = 1.0f;                      // local units, spine to edge
    float pageHeight = 0.6755f;                  // along the spine (the pages' 2000:1351)
    float turnDuration = 0.5f;                   // seconds of game time per turn
    float curl = 60.0f;                          // degrees the free edge lags mid-turn
    std::vector<std::shared_ptr<Texture>> pages; // front pictures, page 1 first (setPageTexture
                                                 // replaces them)
    std::shared_ptr<Texture> backTexture;        // default back of every leaf (null: paper)
    Color paperColor{0.97f, 0.96f, 0.92f, 1};
    Color coverColor{0.45f, 0.28f, 0.16f, 1};
    std::string shader = "Standard";

    void turnForward();
    void turnBack();
    // Shows page `pageNumber` (1..pageCount) on the right, turning every leaf in between.
    void turnToPage(int pageNumber);

    // False (and a log line) when the page does not exist; the book is unchanged then.
    bool setPageTexture(std::shared_ptr<Texture> texture, int pageNumber, bool front = true);
    std::shared_ptr<Texture> pageTexture(int pageNumber, bool front = true) const;

    int leafCount() const { return static_cast<int>(leaves_.size()); }
    int currentPage() const { return turned_ + 1; }
    bool isTurning() const;
    // Degrees leaf `pageNumber` has turned over the spine: 0 lying right, 180 lying left.
    float leafAngle(int pageNumber) const;
    GameObject* leafObject(int pageNumber) const;

    void start() override;
    void update() override;

private:
    struct Leaf {
        GameObject* object = nullptr;
        MeshRenderer* renderer = nullptr;
        std::shared_ptr<Mesh> mesh;
        std::shared_ptr<Material> front, back;
        float angle = 0; // degrees shown now
        float from = 0, to = 0;
        float elapsed = 0;
        bool moving = false;
    };

    void build();
    void startTurn(int leafIndex, float targetAngle, float delay);
    void shapeLeaf(int leafIndex, float progress);
    float restHeight(int leafIndex, float angle) const;
    bool validPage(int pageNumber, const char* what) const;

    std::vector<Leaf> leaves_;
    int turned_ = 0; // leaves lying on the left
    bool built_ = false;
};

} // namespace bv
