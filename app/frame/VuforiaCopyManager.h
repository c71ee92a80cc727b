#pragma once
// Start scene "DatasetCopy": when the build carries its content in an expansion file, copies the
// page datasets from the streaming assets (read inside the expansion file) into private storage,
// where the AR scene opens them, then opens nextScene. Files already copied are kept unless
// replacefiles is set. Without the expansion-file setting the scene passes straight on.
// Every copy is written to a temporary file and renamed, so a killed start never leaves half a
// dataset; a file that cannot be read is skipped with an "Error unpacking:" line.

#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace brimvale {

class VuforiaCopyManager : public bv::Component {
public:
    bool forGooglePlay = false;
    std::string nextScene = "01_Main";
    bool obbisok = false;
    bool loading = false;
    bool replacefiles = false;
    std::vector<std::string> paths = {
        "Vuforia/QuorvellPlus_20150916.dat", "Vuforia/QuorvellPlus_20150916.xml",
        "Vuforia/Quorvell_Fixed_0904.dat", "Vuforia/Quorvell_Fixed_0904.xml"};

    void update() override;
    bv::Routine CheckSetUp();
    bv::Routine PullStreamingAssetFromObb(std::string sapath);
    void StartApp();
    std::string CorrectMoviePath(const std::string& filename) const;

private:
    bool toldNoExpansion_ = false;
};

} // namespace brimvale
