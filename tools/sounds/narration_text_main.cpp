// Build-time helper: writes the texts one narration language speaks, one file per clip.
//   brimvale_narration_text <dinos.json> <narration language number> <out dir>
// Writes <out dir>/<clip number>.txt for clip numbers 1 to 20 and <out dir>/voice.

#include "content/dinos/DinoContent.h"
#include "tools/sounds/NarrationText.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    using namespace brimvale::sounds;
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: brimvale_narration_text <dinos.json> <narration number> <out dir>\n");
        // Exit code 2 means wrong usage; the failures below return 1.
        return 2;
    }
    // Text that is not a number becomes 0 here, which the lookup rejects like any other unknown
    // number.
    const NarrationLanguage* language = narrationLanguage(std::atoi(argv[2]));
    if (!language) {
        std::fprintf(stderr, "brimvale_narration_text: no narration language %s\n", argv[2]);
        return 1;
    }
    brimvale::DinoTables tables;
    std::string error;
    if (!brimvale::loadDinoTables(argv[1], tables, error)) {
        std::fprintf(stderr, "brimvale_narration_text: %s\n", error.c_str());
        return 1;
    }
    const std::string dir = argv[3];
    for (int dino = 0; dino < brimvale::DinoSpeciesCount; ++dino) {
        // The explanations lie in one flat list, block after block, so dino index 4 in block 1 is
        // entry DinoSpeciesCount + 4.
        const std::string& explanation =
            tables.explanations[language->captionBlock * brimvale::DinoSpeciesCount + dino];
        const std::string path = dir + "/" + std::to_string(dino + 1) + ".txt";
        // Binary mode keeps the line end a single byte on every platform. The output directory
        // must already exist, since opening a file does not create it.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << spokenText(explanation, *language) << "\n";
        if (!file) {
            std::fprintf(stderr, "brimvale_narration_text: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    // The voice file comes last, so a run that fails on a clip returns before writing it.
    std::ofstream voice(dir + "/voice", std::ios::trunc);
    voice << language->voice << "\n";
    return voice ? 0 : 1;
}
