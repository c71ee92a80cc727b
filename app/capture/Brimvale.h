#pragma once
// The coloring capture of the AR scene. Coloring() hides the dinosaur standing on the tracked
// page, marks it owned (hunger 100) at once, and at the end of that frame grabs the screen, cuts
// the page out of it with a perspective rectification into a 2000 x 1351 picture, puts the
// picture on the dinosaur (its own material instance) and saves it as
// privateDir/<_textureNameFlag><index>.png. The dinosaur is shown again at the end of the next
// frame, whatever happened to the grab or the save. The PNG is encoded and written off the main
// thread (ColoringSaver), so the press's frame holds only the grab and the cut-out; the capture
// counts as finished once the file is complete.
//
// A page target reporting less than 2000 x 1351 fills only that corner of the picture; the rest
// stays transparent black. A save that fails (folder not writable, disk full) leaves any earlier
// file of that dinosaur intact and logs why; the coloring stays on the dinosaur for the rest of
// the scene.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace bv {
class Texture2D;
struct Image;
} // namespace bv

namespace brimvale {

class Brimvale : public bv::Component {
public:
    static constexpr int TextureWidth = 2000;
    static constexpr int TextureHeight = 1351;

    Brimvale();
    ~Brimvale() override;

    bool _IsSave = true;
    std::string _textureNameFlag = "dino_";
    std::vector<bv::GameObject*> _Targets; // by dino index: the page targets
    std::vector<bv::GameObject*> _Objects; // by dino index: the dinosaur on each page
    std::array<bv::Vec3, 4>
        points{}; // screen corners: top-left, top-right, bottom-left, bottom-right
    int32_t _TargetIndex = 0;

    void Coloring();
    void SetTargetIndex(int flag);
    void InitStates();
    bv::Routine OnRoutineSaveTexture();

    // The file a capture of `dinoIndex` is saved to.
    std::string texturePath(int dinoIndex) const;

    // Where a capture's time went, in milliseconds (benchmarks read these).
    struct Timings {
        double read = 0;       // the screen into its RGB texture (waits for the frame's drawing)
        double convert = 0;    // RGB to RGBA and upright
        double warp = 0;       // the transform and the warp, the cut beyond the page included
        double texture = 0;    // the picture flipped into its new texture (once its colors are
                               // corrected when true colors are on)
        double apply = 0;      // put on the dinosaur
        double correct = 0;    // the true colors, off the main thread
        double encode = 0;     // PNG, off the main thread
        double write = 0;      // the file, off the main thread
        double grabToFile = 0; // from the grab to the file complete under its name
    };

    // What the last finished capture did (the command line and tests read these).
    struct Outcome {
        int dino = -1;
        bool grabbed = false; // a picture was made (and put on the dinosaur)
        bool saved = false;   // and written to `file` (complete, under its name)
        std::string file;
        std::shared_ptr<bv::Texture2D> texture; // what the dinosaur wears
        // the page's corners as the warp took them: x, y from the top, in the order of `points`
        std::array<float, 8> source{};
        Timings timings;
    };
    const Outcome& lastOutcome() const { return outcome_; }
    int capturesFinished() const { return finished_; }
    std::shared_ptr<bv::Texture2D> lastTexture() const { return texture_; }

    // The cut-out on its own: `screenRgb` is a w x h RGB grab, bottom row first; `source` the
    // four corners (top-left, top-right, bottom-left, bottom-right) as x and y-from-the-top;
    // (pageW, pageH) where the bottom-right corner lands. Returns the 2000 x 1351 RGBA picture,
    // row 0 at the top, transparent black beyond the page; it stays valid until the next call.
    const bv::Image& rectifyScreen(const uint8_t* screenRgb, int w, int h,
                                   const std::array<float, 8>& source, float pageW, float pageH,
                                   Timings* timings = nullptr);

private:
    struct Scratch;

    const bv::Image& rectify(int index, bv::Texture2D& screen, std::array<float, 8>& corners,
                             Timings& timings);
    // The picture (row 0 at the top) as a texture (bottom row first), readable.
    std::shared_ptr<bv::Texture2D> makeTexture(int index, const bv::Image& picture) const;
    void applyToDinosaur(int index, const std::shared_ptr<bv::Texture2D>& texture);

    Outcome outcome_;
    int finished_ = 0;
    int grabs_ = 0;
    // by dino index: the latest grab, the one its dinosaur is to wear
    std::map<int, int> latestGrab_;
    std::shared_ptr<bv::Texture2D> texture_;
    // the screen in RGBA and the warped picture, kept between captures of this scene so a
    // capture does not fault in 15 MB of fresh memory
    std::unique_ptr<Scratch> scratch_;
};

} // namespace brimvale
