#pragma once
// Subcommands that make what the start scenes fetch and copy:
//   brimvale bundles build --out DIR [--assets DIR] [--version N]
//       the six mode bundles from the asset folder, as listed in bundles/bundles.json there;
//       a bundle whose content did not change is left as it is
//   brimvale obb build --out FILE [--assets DIR]
//       an expansion file: the streaming assets under "assets/" in a zip archive

#include <string>
#include <vector>

namespace brimvale {

// The bundle version this build's content carries (and `--bundles` asks for).
int buildBundleVersion();

int runBundlesCommand(const std::vector<std::string>& args);
int runObbCommand(const std::vector<std::string>& args);

// The library side of the commands: false with why on failure.
bool buildBundles(const std::string& assetDir, const std::string& outDir, int version,
                  std::string& why, std::vector<std::string>* written = nullptr);
bool buildExpansionFile(const std::string& assetDir, const std::string& outFile, std::string& why);

} // namespace brimvale
