/*
 * Finds the media module on disk, loads it at most once and forwards picture and sound calls to
 * it. Each forwarding method goes through module(), whose first call runs load() over the
 * candidate paths in order. The first file that opens, exports the entry symbol and accepts this
 * program's ModuleVersion sets module_. Otherwise module_ stays null and callers get an empty
 * picture or false.
 */
#include "engine/media/MediaLibrary.h"

#include "engine/core/Log.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>

namespace bv::media {
namespace {

constexpr const char* ModuleFileName = "brimvale_media.so";

std::string lastDlError(const std::string& path) {
    // dlerror clears its message when read and may return null, so the path stands in for a
    // missing reason.
    const char* why = dlerror();
    return why ? std::string(why) : path + ": cannot be loaded";
}

} // namespace

MediaLibrary::MediaLibrary(std::vector<std::string> candidates)
    : candidates_(std::move(candidates)) {}

MediaLibrary& MediaLibrary::shared() {
    static MediaLibrary* library = new MediaLibrary(defaultCandidates());
    return *library;
}

std::vector<std::string> MediaLibrary::defaultCandidates() {
    std::vector<std::string> candidates;
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    // For /opt/app/bin/brimvale the candidates are /opt/app/bin/ and /opt/app/lib/brimvale/, each
    // with the module's file name. If the link cannot be read, both are left out.
    if (!ec && program.has_parent_path()) {
        candidates.push_back((program.parent_path() / ModuleFileName).string());
        // an installed program: PREFIX/bin/brimvale with PREFIX/lib/brimvale/<module>
        candidates.push_back(
            (program.parent_path().parent_path() / "lib" / "brimvale" / ModuleFileName).string());
    }
#ifdef BRIMVALE_MEDIA_MODULE
    // Skipped when the path is already listed, so the same file is not tried twice.
    if (std::find(candidates.begin(), candidates.end(), BRIMVALE_MEDIA_MODULE) == candidates.end())
        candidates.emplace_back(BRIMVALE_MEDIA_MODULE);
#endif
    return candidates;
}

Module* MediaLibrary::module() {
    // Threads that arrive during the load wait for it to finish. A failed load counts as done too,
    // so it is not tried again.
    std::call_once(once_, [this] { load(); });
    return module_;
}

void MediaLibrary::load() {
    // the first candidate's reason, unless a later one exists and fails for a reason of its own
    std::string failure =
        candidates_.empty() ? "no place to look for " + std::string(ModuleFileName) : "";
    bool failureIsPresentFile = false;
    for (const std::string& path : candidates_) {
        std::error_code ec;
        const bool present = std::filesystem::exists(path, ec);
        std::string why;
        // Drops any older message, so that the reason read below belongs to this candidate.
        dlerror();
        // RTLD_NOW makes unresolved symbols fail here instead of in a later call; RTLD_LOCAL keeps
        // the module's symbols out of the lookup for libraries loaded afterwards.
        if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            auto entry = reinterpret_cast<ModuleEntryFunction>(dlsym(handle, ModuleEntry));
            if (!entry)
                why = lastDlError(path);
            else if (Module* found = entry(ModuleVersion)) {
                module_ = found; // stays loaded for the life of the process
                return;
            } else
                why = path + ": the module was built for another version of the program";
            // Closed only after `why` has been read, because dlclose can replace the pending
            // dlerror message.
            dlclose(handle);
        } else {
            why = lastDlError(path);
        }
        // If the first path is missing and the second exists but has the wrong version, the
        // second's reason is logged. A third file that also exists does not replace it.
        if (failure.empty() || (present && !failureIsPresentFile)) {
            failure = why;
            failureIsPresentFile = present;
        }
    }
    Log::info("Pictures and videos cannot be read: the media module does not load (" + failure +
              ")");
}

bool MediaLibrary::readSoundTrack(const std::string& path, double maxSeconds, SoundTrack& out,
                                  std::string& error) {
    Module* m = module();
    if (!m) {
        error = "the media module does not load";
        return false;
    }
    return m->readSoundTrack(path, maxSeconds, out, error);
}

cv::Mat MediaLibrary::readImage(const std::string& path, ImageMode mode) {
    Module* m = module();
    return m ? m->readImage(path, mode) : cv::Mat();
}

cv::Mat MediaLibrary::decodeImage(const std::vector<uint8_t>& bytes, ImageMode mode) {
    Module* m = module();
    return m ? m->decodeImage(bytes, mode) : cv::Mat();
}

bool MediaLibrary::encodeImage(const cv::Mat& picture, const std::string& extension, int quality,
                               std::vector<uint8_t>& bytes) {
    Module* m = module();
    return m && m->encodeImage(picture, extension, quality, bytes);
}

} // namespace bv::media
