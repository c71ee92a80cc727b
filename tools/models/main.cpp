// The model generator the content build runs: one .glb per species.
//   brimvale_models --out DIR [--skins REL]
// REL is the folder of the page images relative to DIR; each model names its page as its skin.
#include "content/art/dinos/DinoShapes.h"
#include "engine/core/Log.h"
#include "engine/model/GlbFile.h"
#include "tools/models/ModelBuilder.h"

#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string out, skins;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--out" && i + 1 < args.size()) {
            out = args[++i];
        } else if (args[i] == "--skins" && i + 1 < args.size()) {
            skins = args[++i];
        } else {
            bv::Log::info("usage: brimvale_models --out DIR [--skins REL]");
            return 2;
        }
    }
    if (out.empty()) {
        bv::Log::info("usage: brimvale_models --out DIR [--skins REL]");
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) {
        bv::Log::info("models: cannot create " + out + ": " + ec.message());
        return 1;
    }
    bool ok = true;
    for (int i = 0; i < bv::art::SpeciesCount; ++i) {
        std::string stem = bv::art::speciesFileStem(i);
        auto model =
            bv::models::ModelBuilder::build(i, skins.empty() ? "" : skins + "/" + stem + ".png");
        std::string error;
        if (!bv::saveGlb((std::filesystem::path(out) / (stem + ".glb")).string(), model, error)) {
            bv::Log::info("models: " + error);
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
