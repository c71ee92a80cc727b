#pragma once
// Starts the engine with every subsystem and runs the app or one of its subcommands.

#include "app/Options.h"

namespace bv {
class Engine;
}

namespace brimvale {

// Registers every component type of the engine and the app with the scene-file registry.
void registerAllTypes();

// Installs the subsystems (rendering, input, audio, physics, navigation, automation) on engine.
// Returns false (after a log line) when a required one cannot start.
bool installSubsystems(bv::Engine& engine, const Options& options);

// Lets automation scripts tap objects by name ("tapon"): interface elements where they are laid
// out, 3D objects where the main camera sees them.
void installScreenPointHook();

// Settings, storage and language from the options; opens the log and the preference store.
void applyOptions(const Options& options, const char* argv0);

int runProgram(const Options& options, const char* argv0);

} // namespace brimvale
