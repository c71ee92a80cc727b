/*
 * Copies the dataset files one at a time on Android, then moves on to the next scene.
 * ExtractObbDatasets waits for each request and hands it to Save, which reports trouble only in
 * the log, so the scene change happens even when a copy failed.
 */
#include "app/frame/ObbExtractor.h"

#include "app/frame/PublicValue.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/net/AtomicFile.h"
#include "engine/net/WebRequest.h"

namespace brimvale {

void ObbExtractor::start() {
    if (bv::Platform::running() == bv::RuntimePlatform::Android) {
        PublicValue::isFirstMain = true;
        startRoutine(ExtractObbDatasets());
    } else {
        bv::Engine::current().scenes().loadScene("00_Init");
    }
}

bv::Routine ObbExtractor::ExtractObbDatasets() {
    static const char* names[] = {"QuorvellPlus_20150916.dat", "QuorvellPlus_20150916.xml"};
    for (const char* name : names) {
        const std::string source = bv::WebRequest::streamingAssetsLocation() + "/Vuforia/" + name;
        const std::string folder = bv::Paths::privateDir() + "/Vuforia/";
        bv::Paths::ensureDir(folder);
        auto read = bv::WebRequest::get(source);
        // Checking once per frame lets the app keep running while the file is read.
        while (!read->isDone())
            co_await bv::NextFrame{};
        Save(*read, folder + name);
        co_await bv::EndOfFrame{};
    }
    bv::Engine::current().scenes().loadScene("00_Init");
}

// The request must be finished before it comes here, since its error and bytes are used at once
// without waiting.
void ObbExtractor::Save(const bv::WebRequest& w, const std::string& outputPath) {
    if (!w.error().empty()) {
        // a failed read must not replace a good copy with nothing
        bv::Log::info("Error unpacking:" + w.error() + " path: " + w.url());
        return;
    }
    std::string why;
    if (!bv::AtomicFile::write(outputPath, w.bytes(), why))
        bv::Log::info(why);
    if (bv::Paths::exists(outputPath))
        bv::Log::info("File successfully saved at: " + outputPath);
    else
        bv::Log::info("Failure!! - File does not exist at: " + outputPath);
}

} // namespace brimvale
