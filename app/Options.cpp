/*
 * Turns the command line into an Options value and holds the help text. parseOptions walks argv
 * once from left to right: options taking plain text go through a table of member pointers, while
 * --frames and --size have readers that check the number. The first word that is not an option
 * starts the subcommand, and what follows is collected in rest without being judged, apart from
 * --data-dir. A failure comes back as an empty optional with the message in error; nothing is
 * printed here.
 */
#include "app/Options.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <utility>

namespace brimvale {

// runSubcommand prints this too, after an unknown command. The defaults named in the text are set
// elsewhere and have to change together with it: 1280x720 in Options, 00_Init in runProgram.
std::string usageText() {
    return "Usage: brimvale [options]\n"
           "       brimvale pages --out DIR\n"
           "       brimvale dataset build --out PATH --target NAME=IMAGE[@WxH] ...\n"
           "       brimvale recognize --dataset PATH.xml IMAGE...\n"
           "       brimvale capture --data-dir DIR IMAGE\n"
           "       brimvale bundles build --out DIR [--assets DIR] [--version N]\n"
           "       brimvale obb build --out FILE [--assets DIR]\n"
           "\n"
           "Options:\n"
           "  --headless            render offscreen, no window\n"
           "  --raw-colors          captures keep the camera's colors as they are\n"
           "  --frames N            run N frames and exit\n"
           "  --data-dir DIR        private storage folder (settings, colorings, log)\n"
           "  --language NAME       device language (Korean, English, Japanese, ...)\n"
           "  --platform NAME       android | iphone | osx-editor | linux\n"
           "  --size WxH            screen size in pixels (default 1280x720)\n"
           "  --script FILE         play the automation steps in FILE, then exit\n"
           "  --camera INDEX|PATH   AR camera: webcam index, video file or picture\n"
           "  --scene NAME          first scene (default 00_Init)\n"
           "  --bundles URL         start in BundleLoader, fetching the six mode bundles under "
           "URL\n"
           "  --data-path PATH      the app's data as packaged; an .obb expansion file is read\n"
           "                        for the streaming assets\n"
           "  --help                this text\n"
           "\n"
           "Exit status, the same for the program and every command:\n"
           "  0  done\n"
           "  1  nothing found (recognize or capture found no page in a picture)\n"
           "  2  a wrong command line, or an input that cannot be read (a missing, unreadable or\n"
           "     too large picture, dataset, script or scene)\n"
           "  3  the work could not be done or kept here (no display or renderer, a file or a\n"
           "     setting that could not be written)\n"
           "  128+N  stopped by signal N (settings are saved before it stops)\n";
}

namespace {

// The options that take one text as it is.
constexpr std::pair<const char*, std::string Options::*> TextOptions[] = {
    {"--data-dir", &Options::dataDir},  {"--language", &Options::language},
    {"--platform", &Options::platform}, {"--script", &Options::script},
    {"--camera", &Options::camera},     {"--scene", &Options::scene},
    {"--bundles", &Options::bundles},   {"--data-path", &Options::dataPath},
};

bool readFrames(const char* v, Options& o, std::string& error) {
    char* end = nullptr;
    long long n = std::strtoll(v, &end, 10);
    // An empty text leaves end at the terminator just as a good number does, so it is tested on
    // its own; *end catches leftovers such as the x in 10x. Zero passes but -1 does not, so
    // running until quit is had only by leaving the option out.
    if (!*v || *end || n < 0) {
        error = "--frames needs a non-negative number, not '" + std::string(v) + "'";
        return false;
    }
    o.frames = n;
    return true;
}

bool readSize(const char* v, Options& o, std::string& error) {
    int w = 0, h = 0;
    char x = 0, tail = 0;
    // The count must be exactly 3: 1280x720 fills w, x and h, 1280x stops at 2, and 1280x720p also
    // fills tail and gives 4.
    if (std::sscanf(v, "%d%c%d%c", &w, &x, &h, &tail) != 3 || (x != 'x' && x != 'X') || w < 16 ||
        h < 16 || w > 16384 || h > 16384) {
        error = "--size needs WIDTHxHEIGHT (16 to 16384), not '" + std::string(v) + "'";
        return false;
    }
    o.width = w;
    o.height = h;
    return true;
}

} // namespace

std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
    Options o;
    auto needValue = [&](int& i, const std::string& flag) -> const char* {
        if (i + 1 >= argc) {
            error = flag + " needs a value";
            return nullptr;
        }
        // Moves the loop's own index onto the value, so the value is not read again as an option.
        // It may start with a dash: --script --headless names a script called --headless.
        return argv[++i];
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Options for the program itself must come before the subcommand; after it, --headless is
        // just another word in rest.
        if (!o.rest.empty()) {
            // a subcommand's own arguments, except the shared --data-dir
            if (a == "--data-dir") {
                const char* v = needValue(i, a);
                if (!v)
                    return std::nullopt;
                o.dataDir = v;
                // The pair stays in rest for the subcommand as well, while applyOptions works from
                // dataDir.
                o.rest.push_back(a);
                o.rest.push_back(v);
                continue;
            }
            o.rest.push_back(a);
            continue;
        }
        const auto text = std::find_if(std::begin(TextOptions), std::end(TextOptions),
                                       [&](const auto& t) { return a == t.first; });
        if (a == "--help" || a == "-h") {
            // Only sets the flag; parsing goes on, so a bad option after --help is still an error.
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--raw-colors") {
            o.rawColors = true;
        } else if (text != std::end(TextOptions) || a == "--frames" || a == "--size") {
            const char* v = needValue(i, a);
            if (!v)
                return std::nullopt;
            if (text != std::end(TextOptions))
                o.*(text->second) = v;
            else if (!(a == "--frames" ? readFrames(v, o, error) : readSize(v, o, error)))
                return std::nullopt;
        } else if (!a.empty() && a[0] == '-') {
            error = "unknown option '" + a + "'";
            return std::nullopt;
        } else {
            // An empty argument lands here too and, like a command word, switches the loop to
            // collecting.
            o.rest.push_back(a);
        }
    }
    return o;
}

} // namespace brimvale
