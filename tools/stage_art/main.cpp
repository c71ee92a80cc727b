// The stage game's content generator the build runs:
//   brimvale_stage_art --out RESOURCES_DIR --font FONT_FILE
// writes the props, planets and 26 letters as .glb under Stage/, the palette and every picture.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/image/ImageCodec.h"
#include "engine/model/GlbFile.h"
#include "tools/stage_art/LetterMesh.h"
#include "tools/stage_art/MeshKit.h"
#include "tools/stage_art/StageModels.h"
#include "tools/stage_art/StageSprites.h"

namespace {

using namespace brimvale::stageart;

// The model's path is relative to dir and can hold folders of its own, as Stage/Letters/A does, so
// the parent folders are made before writing. A failure is logged here; callers only fold the
// result into their status.
bool save(const std::string& dir, const NamedModel& m) {
    std::filesystem::path p = std::filesystem::path(dir) / (m.path + ".glb");
    std::filesystem::create_directories(p.parent_path());
    std::string error;
    if (!bv::saveGlb(p.string(), m.model, error)) {
        bv::Log::info("stage art: " + p.string() + ": " + error);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string out, font;
    // Arguments are read as flag and value pairs. The i + 1 bound keeps the value in range, so a
    // last flag with no value is ignored and its string stays empty, which leads to the usage
    // message.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--out")
            out = argv[i + 1];
        else if (a == "--font")
            font = argv[i + 1];
    }
    if (out.empty() || font.empty()) {
        bv::Log::info("usage: brimvale_stage_art --out RESOURCES_DIR --font FONT_FILE");
        return 2;
    }
    bool ok = true;
    // save() stands left of && so that it still runs after an earlier failure; ok only remembers
    // that something failed.
    for (const NamedModel& m : propModels())
        ok = save(out, m) && ok;
    for (int page = 1; page <= 3; ++page) {
        ok = save(out, planetGround(page)) && ok;
        ok = save(out, planetScenery(page)) && ok;
    }
    // The l % 8 below must match this list's length; the colors start over at I (8 % 8 = 0, Red).
    static const int faces[] = {Red, Orange, Yellow, Grass, Teal, Blue, Purple, Pink};
    for (int l = 0; l < 26; ++l) {
        char letter = char('A' + l);
        Outline outline;
        NamedModel m{"Stage/Letters/" + std::string(1, letter), {}};
        // Relative to Stage/Letters/, this leads to the Stage/Palette.png written further down.
        m.model.skinImage = "../Palette.png";
        bv::NodeData node;
        node.name = std::string(1, letter);
        std::string error;
        // The mesh is built only from an outline that was read; if either step fails, this letter
        // gets no file and the next one is tried.
        if (!glyphOutline(font, letter, outline, error) ||
            !letterMesh(outline, 0.22f, faces[l % 8], White, node.mesh, error)) {
            bv::Log::info("stage art: letter " + std::string(1, letter) + ": " + error);
            ok = false;
            continue;
        }
        m.model.nodes.push_back(std::move(node));
        ok = save(out, m) && ok;
    }
    bv::Image palette;
    {
        int w = 0, h = 0;
        // This call sets w and h, so it has to come before the image is sized.
        std::vector<uint8_t> px = paletteRgba(w, h);
        palette = bv::Image(w, h, 4);
        palette.pixels = std::move(px);
    }
    std::filesystem::create_directories(std::filesystem::path(out) / "Stage");
    if (!bv::savePngFile((std::filesystem::path(out) / "Stage/Palette.png").string(), palette)) {
        bv::Log::info("stage art: cannot write the palette");
        ok = false;
    }
    std::string error;
    if (!writeStageSprites(out, error)) {
        bv::Log::info("stage art: " + error);
        ok = false;
    }
    // 1 means at least one output failed, though the others were still attempted; 2 is kept for
    // bad usage.
    return ok ? 0 : 1;
}
