#include "engine/net/WebRequest.h"

#include <memory>

#include <zip.h>

#include "engine/core/Files.h"
#include "engine/core/Paths.h"
#include "engine/net/Download.h"
#include "engine/net/Transfers.h"

namespace bv {
namespace {

std::string readPlainFile(const std::string& path, std::string& out) {
    std::string error;
    if (!readTextFileLimited(path, WebRequest::MaxBytes, out, error))
        return "Cannot read " + path + ": " + error;
    return {};
}

std::string readZipEntry(const std::string& archive, const std::string& entry, TransferState& st,
                         std::string& out) {
    int err = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &err);
    if (!z)
        return "Cannot open the archive " + archive;
    // Closes the archive on every return without writing to it. It is declared before fguard and
    // so destroyed after it: the entry closes before its archive.
    std::unique_ptr<zip_t, void (*)(zip_t*)> guard(z, [](zip_t* p) { zip_discard(p); });
    zip_stat_t s;
    zip_stat_init(&s);
    if (zip_stat(z, entry.c_str(), 0, &s) != 0)
        return "No " + entry + " in the archive " + archive;
    // Refuses a large entry before reading it. The size may be absent or wrong, so the loop below
    // also counts what really arrives.
    if ((s.valid & ZIP_STAT_SIZE) && s.size > WebRequest::MaxBytes)
        return "Cannot read " + entry + " in " + archive + ": too large";
    zip_file_t* f = zip_fopen(z, entry.c_str(), 0);
    if (!f)
        return "Cannot open " + entry + " in the archive " + archive;
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> fguard(f, zip_fclose);
    out.clear();
    char buf[1 << 15];
    for (;;) {
        if (st.cancelled())
            return "Read of " + entry + " was cancelled";
        zip_int64_t n = zip_fread(f, buf, sizeof buf);
        // Negative means a read error and 0 the end of the entry.
        if (n < 0)
            return entry + " in " + archive + " is damaged";
        if (n == 0)
            break;
        if (out.size() + static_cast<std::size_t>(n) > WebRequest::MaxBytes)
            return "Cannot read " + entry + " in " + archive + ": too large";
        out.append(buf, static_cast<std::size_t>(n));
        // The size is the divisor, so it must be known and not zero.
        if ((s.valid & ZIP_STAT_SIZE) && s.size)
            st.setProgress(static_cast<float>(out.size()) / static_cast<float>(s.size));
    }
    return {};
}

std::string read(const std::string& url, TransferState& st, std::string& out) {
    static const std::string jar = "jar:file://";
    if (url.rfind(jar, 0) == 0) {
        size_t bang = url.find("!/", jar.size());
        if (bang == std::string::npos)
            return "Cannot read " + url + ": no entry after \"!/\"";
        return readZipEntry(url.substr(jar.size(), bang - jar.size()), url.substr(bang + 2), st,
                            out);
    }
    if (Download::isSupported(url)) {
        DownloadLimits limits = Download::defaults();
        // Only the size limit is replaced; the connect and stall times remain the shared defaults.
        limits.maxBytes = WebRequest::MaxBytes;
        return Download::run(
            url,
            [&out](const char* d, size_t n) {
                out.append(d, n);
                return true;
            },
            st, limits);
    }
    return readPlainFile(url, out);
}

} // namespace

std::shared_ptr<WebRequest> WebRequest::get(const std::string& location) {
    auto op = std::make_shared<WebRequest>();
    op->url_ = location;
    auto result = std::make_shared<std::string>();
    Transfers::start(
        op, [location, result](TransferState& st) { return read(location, st, *result); },
        [result](AsyncOperation& o) {
            // Moved, as the text can be as large as MaxBytes and the worker no longer uses it.
            static_cast<WebRequest&>(o).bytes_ = std::move(*result);
            return std::string();
        });
    return op;
}

bool WebRequest::runsFromExpansionFile() {
    // Matches ".obb" anywhere in the path, not just at its end.
    return Paths::dataPath().find(".obb") != std::string::npos;
}

std::string WebRequest::streamingAssetsLocation() {
    // There is no slash at the end: a caller adds "/a.json", and read then looks for the entry
    // "assets/a.json".
    if (runsFromExpansionFile())
        return "jar:file://" + Paths::dataPath() + "!/assets";
    return Paths::streamingAssetsDir();
}

} // namespace bv
