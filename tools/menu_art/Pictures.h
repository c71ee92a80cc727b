#pragma once
#include <string>

namespace menuart {
// Each writes its pictures under dir (the asset folder's Resources); false when one failed.
bool drawMenuPictures(const std::string& dir);
bool drawHelpPictures(const std::string& dir);
bool drawWorldPictures(const std::string& dir);
} // namespace menuart
