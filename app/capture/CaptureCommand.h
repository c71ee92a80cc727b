#pragma once
// `brimvale capture [--data-dir DIR] IMAGE`: imports a photo of a colored page the way the AR
// scene does. The scene runs headless with the photo as the camera picture until a page is
// tracked, the capture control is pressed and the coloring is saved; the outcome is printed as
// {"dino": N, "file": "PATH"}. Exit status 0 on success, 1 when no page is found, 2 for bad
// arguments or a photo that cannot be read (or is larger than a camera makes), 3 when the capture
// could not be done or kept (no renderer, the picture not saved, the ownership not stored).

#include <string>
#include <vector>

namespace brimvale {
int runCaptureCommand(const std::vector<std::string>& args);
}
