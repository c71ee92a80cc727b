#pragma once
// The command line of the brimvale program.

#include <optional>
#include <string>
#include <vector>

namespace brimvale {

struct Options {
    bool help = false;
    bool headless = false;
    long long frames = -1; // run this many frames and exit (-1: until quit)
    std::string dataDir;   // private storage
    std::string language;  // device language name
    std::string platform;  // android|iphone|osx-editor|linux
    int width = 1280, height = 720;
    std::string script;
    std::string camera;            // webcam index or picture/video path
    std::string scene;             // first scene (default "00_Init")
    std::string bundles;           // fetch the mode bundles from under this location first
    std::string dataPath;          // the app's data as packaged (an expansion file ".obb")
    std::vector<std::string> rest; // subcommand and its arguments
    bool allowNoRender = false;    // tests: go on without a GL context
    bool rawColors = false;        // captures keep the camera's colors (no true colors)
};

// Parses argv; on a bad option returns nullopt and sets error.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error);
std::string usageText();

} // namespace brimvale
