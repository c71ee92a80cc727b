#pragma once
// The app's process-wide state as one unit: filled once at process start, reset by tests.

#include <string>

namespace brimvale {

// Fills the name and explanation tables from the content file; false (and a log line) when the
// file is missing or malformed, leaving empty tables (captions then show nothing).
bool loadDinoContent(const std::string& path = {});

// Every class-wide value back to its initial value (the tables stay loaded).
void resetAppState();

// Registers the frame's components with the scene-file registry.
void registerFrameTypes();

} // namespace brimvale
