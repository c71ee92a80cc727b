// Build-time generator: writes one catalogued sound as a WAV file.
//   brimvale_sound_synth <resource path> <out.wav>
//   brimvale_sound_synth --list

#include "tools/sounds/SoundCatalog.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    using namespace brimvale::sounds;
    if (argc == 2 && std::string(argv[1]) == "--list") {
        // Prints each path in the form the first argument takes.
        for (const SoundEntry& entry : soundCatalog())
            std::printf("%s\n", entry.resourcePath.c_str());
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: brimvale_sound_synth <resource path> <out.wav> | --list\n");
        return 2;
    }
    // The lookup comes before any output, so an unknown name leaves an existing file untouched.
    const SoundEntry* entry = findSound(argv[1]);
    if (!entry) {
        std::fprintf(stderr, "brimvale_sound_synth: no sound named %s\n", argv[1]);
        return 1;
    }
    // The sound is made in full before writeWav opens the file, because arguments are evaluated
    // before the call.
    if (!writeWav(argv[2], entry->make())) {
        std::fprintf(stderr, "brimvale_sound_synth: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
