#pragma once
// The tracker's command-line tools, called by main with the words after the subcommand's name
// (a leading "dataset" or "recognize" is accepted too). Both return the process exit code of
// engine/core/ExitCodes.h: 0 done, 1 recognize found no page in some image, 2 the command line
// is wrong or an input cannot be read, 3 an output cannot be written.
//
//   brimvale dataset build --out PATH --target NAME=IMAGE[@WxH] ...
//     Measures each page image and writes PATH.xml and PATH.dat (PATH may end in ".xml").
//     W x H is the target's size in scene units; the image's pixel size when left out.
//
//   brimvale recognize --dataset PATH.xml IMAGE ...
//     One JSON line per readable image on stdout:
//     {"image": "...", "target": "NAME", "corners": [[x,y],[x,y],[x,y],[x,y]]}
//     corners top-left, top-right, bottom-left, bottom-right in image pixels from the top-left;
//     "target" and "corners" are null when no page is found. Pictures are PNG or JPEG files of
//     at most 8000 x 8000 pixels, decoded by the program's own decoder (as capture reads them).

#include <string>
#include <vector>

namespace bv {

// OpenCV's own warning lines ("[ WARN:0@...] ... imread_ ...") are not for users: the program
// says itself what it cannot read. Errors still reach its log.
void quietVisionLibrary();

int runDatasetCommand(const std::vector<std::string>& args);
int runRecognizeCommand(const std::vector<std::string>& args);

} // namespace bv
