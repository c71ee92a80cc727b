/*
 * Checks the arguments, decodes the picture, points the settings at the data folder and then
 * drives a CaptureRunner through finding a page and capturing it. The settings store has to be
 * chosen before the scene starts, so that the ownership is recorded beside the picture. Each
 * failing step prints its reason to stderr and returns at once, so stdout carries a JSON line only
 * for a capture that was both saved and recorded.
 */
#include "app/capture/CaptureCommand.h"

#include <cstdio>
#include <iostream>

#include <nlohmann/json.hpp>

#include "app/capture/Brimvale.h"
#include "app/capture/CaptureRunner.h"
#include "app/capture/TrueColors.h"
#include "engine/ar/ImageTargetBehaviour.h"
#include "engine/core/ExitCodes.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Prefs.h"
#include "engine/image/ImageCodec.h"

namespace brimvale {
namespace {

constexpr int PageSearchFrames = 180; // three seconds of frames at 60 per second

int usage(const std::string& why) {
    std::cerr << "capture: " << why
              << "\nusage: brimvale capture [--data-dir DIR] [--raw-colors] IMAGE\n";
    return bv::exitcode::BadInput;
}

} // namespace

int runCaptureCommand(const std::vector<std::string>& args) {
    std::string dataDir, image;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--data-dir") {
            if (i + 1 >= args.size())
                return usage("--data-dir needs a folder");
            // Takes the next argument whatever it looks like, so a folder name starting with a
            // dash is accepted here.
            dataDir = args[++i];
        } else if (args[i] == "--raw-colors") {
            TrueColors::setRawForRun(true); // the camera's colors, as they are
        } else if (!args[i].empty() && args[i][0] == '-') {
            return usage("unknown option " + args[i]);
        } else if (image.empty()) {
            image = args[i];
        } else {
            return usage("one picture at a time");
        }
    }
    // An empty argument also ends here, since it leaves the image name empty.
    if (image.empty())
        return usage("no picture given");
    bv::Image picture;
    // Decoded before the folder and the engine are set up, so an unreadable picture fails early
    // and leaves the settings store alone.
    if (!bv::loadImageFile(image, picture, bv::CameraPictureLimits)) {
        std::cerr << "capture: cannot read the picture " << image << "\n";
        return bv::exitcode::BadInput;
    }
    const std::string store =
        bv::Paths::join(dataDir.empty() ? bv::Paths::privateDir() : dataDir, "prefs.sqlite");
    // the folder is made first: a store that cannot be created would keep the capture in memory
    bv::Paths::setPrivateDir(dataDir.empty() ? bv::Paths::privateDir() : dataDir);
    if (bv::Prefs::path() != store)
        bv::Prefs::open(store);

    // A baseline, because the count may already be above zero: if it is 2 here and still 2 after
    // the capture, this run lost no write.
    const long long unsavedBefore = bv::Prefs::unsavedWrites();
    // the scene's own log lines ("Trackable 12 found") go to the log file only: the command
    // says what happened in its own words
    struct QuietLog {
        // Initialised before the constructor body runs, so it holds the setting from before the
        // echo is turned off.
        bool was = bv::Log::echoesToStderr();
        QuietLog() { bv::Log::setEchoToStderr(false); }
        ~QuietLog() { bv::Log::setEchoToStderr(was); }
    } quiet;
    // Declared after quiet and therefore destroyed before it, which keeps the log lines of the
    // scene's teardown off stderr as well.
    CaptureRunner runner;
    if (!runner.ok()) {
        std::cerr << "capture: the AR scene cannot run here (see the log)\n";
        return bv::exitcode::NotDone;
    }
    runner.pushPicture(picture);
    bv::ImageTargetBehaviour* page = runner.waitForPage(PageSearchFrames);
    if (!page) {
        std::cerr << "capture: no coloring page found in " << image << "\n";
        return bv::exitcode::NothingFound;
    }
    if (!runner.capture()) {
        std::cerr << "capture: the capture did not finish\n";
        return bv::exitcode::NotDone;
    }
    const Brimvale::Outcome& o = runner.brimvale()->lastOutcome();
    if (!o.saved) {
        std::cerr << "capture: the coloring of dinosaur " << o.dino
                  << " was not saved (see the log)\n";
        return bv::exitcode::NotDone;
    }
    if (bv::Prefs::unsavedWrites() != unsavedBefore) {
        std::cerr << "capture: the ownership of dinosaur " << o.dino
                  << " was not stored in the settings (see the log)\n";
        return bv::exitcode::NotDone;
    }
    // The path goes through the JSON library because a quote or backslash in it would otherwise
    // break the line.
    std::cout << "{\"dino\": " << o.dino << ", \"file\": " << nlohmann::json(o.file).dump()
              << "}\n";
    return 0;
}

} // namespace brimvale
