#pragma once
// Writes captured colorings to their files on a thread of its own, so the capture's frame is not
// held up by the PNG encoding and the disk. Saves are done one after the other in the order
// given, so a second capture of a page is the one its file keeps. Each file is written in full
// under a temporary name and renamed over the old one: a process killed at any moment leaves the
// earlier coloring or the new one, never a part of one. The save counts as done at the rename;
// the file and its folder are flushed to the disk right after it, against a power cut.
//
// Whoever reads the files waits first (waitUntilWritten, or written() from a routine), so a mode
// opened right after a capture finds the new coloring complete. The process waits for the saves
// given before it ends.

#include <opencv2/core.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/image/Image.h"

namespace brimvale {

class ColoringSaver {
public:
    // The true-color correction to make before the picture is encoded (TrueColors::correct).
    struct ColorFix {
        cv::Mat lineArt; // the page's drawing; may be empty
        int pageW = 0, pageH = 0;
    };

    // How one save went; filled in by the saver, read once done() is true (and the corrected
    // picture once corrected() is).
    struct Ticket {
        bool done() const;
        // The colors are corrected (or there was nothing to correct); `picture` then holds what
        // is being saved, for the capture to put on its dinosaur.
        bool corrected() const;
        std::shared_ptr<const bv::Image> picture;
        bool colorsFixed = false; // the correction found the paper and changed the picture
        double correctMs = 0;     // reading the light off the picture
        bool saved = false;
        std::string why;       // when not saved
        double encodeMs = 0;   // PNG, the rows' correction with it
        double writeMs = 0;    // the file, flushed and renamed
        double finishedAt = 0; // steady clock, ms
    };

    // Corrects the colors of `picture` (RGBA, row 0 at the top) when `fix` is given, then encodes
    // it as PNG and writes it to `path` (its folder made when missing); an empty path writes
    // nothing. With a path the rows are corrected as they are encoded, so `corrected()` comes
    // with the encoding's end. A failure is logged with `what` ("Coloring of dinosaur 7") and
    // leaves any earlier file intact.
    static std::shared_ptr<const Ticket> save(std::string path, bv::Image picture, std::string what,
                                              std::optional<ColorFix> fix = std::nullopt);
    // The same with a picture the caller shares: without `fix` the saver only reads it, so the
    // caller may read it meanwhile; with `fix` the caller leaves it alone until corrected().
    static std::shared_ptr<const Ticket> save(std::string path, std::shared_ptr<bv::Image> picture,
                                              std::string what,
                                              std::optional<ColorFix> fix = std::nullopt);

    // No save is waiting or under way.
    static bool written();
    // Blocks until every save given so far is done.
    static void waitUntilWritten();

    // A finished save's picture handed back (recycle) is the next capture's to fill, once nobody
    // else holds it; otherwise an empty image. A capture then does not fault in 11 MB of fresh
    // memory.
    static void recycle(std::shared_ptr<const bv::Image> picture);
    static bv::Image spare();

    // The write itself, on the calling thread: `bytes` under a temporary name, renamed over
    // `path`, `renamed` called, then the file and its folder flushed to the disk. False, with
    // `why`, and no temporary left, when it fails before the rename.
    static bool writeWhole(const std::string& path, const std::vector<uint8_t>& bytes,
                           std::string& why, const std::function<void()>& renamed = {});

    // Milliseconds on the steady clock, as Ticket::finishedAt counts them.
    static double now();
};

} // namespace brimvale
