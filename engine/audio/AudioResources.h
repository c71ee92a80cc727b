#pragma once
// Audio in the resource system and in scene files.
//
// Resources::load<AudioClip>("DetailSounds/2En/5_En") reads Resources/<path>.ogg, or .wav when
// there is no .ogg; a missing or undecodable file gives null and one log line.

namespace bv {

// Installs the AudioClip loader.
void installAudioLoader();
// Registers AudioSource with its fields and operations, and installs the loader.
void registerAudioTypes();

} // namespace bv
