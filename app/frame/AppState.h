#pragma once
// The app's process-wide state as one unit: filled once at process start, reset by tests.

#include <string>

namespace brimvale {

// Fills the name and explanation tables from the content file; false (and a log line) when the
// file is missing or malformed, leaving empty tables (captions then show nothing).
bool loadDinoContent(const std::string& path = {});

// Every class-wide value back to its initial value (the tables stay loaded).
void resetAppState();

// The owned flags and hunger values are read from the store once per opened store before
// anything writes them: every writer of those lists calls this first, so a process that starts
// in any scene (or a command that opens the AR scene directly) never stores its all-zero lists
// over the child's.
void ensureStoredListsRestored();

// The persisted values into memory for a process that does not start in the start scene:
// owned flags, hunger, caption and narration languages, music switch. Nothing is written.
void restoreStoredState();

// Registers the frame's components with the scene-file registry.
void registerFrameTypes();

} // namespace brimvale
