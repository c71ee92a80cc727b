#pragma once
// One printed page the tracker looks for, on the object that stands for it in the scene.
//
// While the page is tracked the AR camera is moved so that this object stays put: the page lies
// in the object's XZ plane, centred on its position, its top edge toward +Z, `width` by `height`
// scene units (a BoxCollider of that size on the object covers the page on screen).
//
// The target is loaded (its dataset read and the page looked up by `targetName`) at start or when
// load() is called first, whichever comes first. The dataset is the file at `dataset` under
// private storage when a copy is there, else under the streaming assets. A dataset or a name that
// cannot be found gives one log line and a target that is never reported.
//
// Events go to every component of the object that implements ImageTargetHandler, then to the
// Events below; the object may be inactive (a handler that hides it keeps hearing about it).

#include <array>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/InstanceList.h"

namespace bv {

class ImageTargetBehaviour : public Component {
public:
    std::string targetName;
    float width = 0;  // scene units along the top edge; 0: the dataset's
    float height = 0; // along the left edge; 0: the dataset's
    std::string dataset = "Vuforia/QuorvellPlus_20150916.xml";

    Event<ImageTargetBehaviour&> found, lost, tracking;

    void start() override;

    // Idempotent; false (logged once) when the target cannot be looked for.
    bool load();
    bool isLoaded() const { return datasetId_ >= 0; }
    bool isTracked() const { return tracked_; }
    // The dataset file in use (empty until loaded) and the page's place in it.
    const std::string& datasetFile() const { return datasetFile_; }
    int datasetId() const { return datasetId_; }
    int targetIndex() const { return targetIndex_; }

    // Where the page's corners were seen in the camera picture, pixels from its top-left, in the
    // order top-left, top-right, bottom-left, bottom-right (valid while tracked).
    const std::array<Vec2, 4>& pictureCorners() const { return corners_; }

    // Every behaviour that exists, active or not, in creation order.
    static const std::vector<ImageTargetBehaviour*>& all() {
        return InstanceList<ImageTargetBehaviour>::all();
    }

    // tracker side (and tests that play the tracker)
    void setCorners(const std::array<Vec2, 4>& corners) { corners_ = corners; }
    void notifyFound();
    void notifyLost();
    void notifyTracking();
    void bindDataset(int datasetId, int targetIndex, const std::string& file, float datasetWidth,
                     float datasetHeight);

private:
    template <class F> void dispatch(const char* what, F&& call);

    int datasetId_ = -1;
    int targetIndex_ = -1;
    std::string datasetFile_;
    bool tracked_ = false;
    bool loadFailed_ = false;
    std::array<Vec2, 4> corners_{};
    InstanceList<ImageTargetBehaviour>::Entry listed_{this}; // in all() for its whole life
};

} // namespace bv
