#pragma once
// The one exit-status rule of the program and every subcommand (written in --help too).

namespace bv::exitcode {

inline constexpr int Success = 0;
inline constexpr int NothingFound = 1; // the command ran, but found no page (or nothing to do)
inline constexpr int BadInput = 2;     // a wrong command line, or an input that cannot be read
inline constexpr int NotDone = 3;      // the work could not be done or kept here (no renderer,
                                       // a file or a setting that could not be written)

} // namespace bv::exitcode
