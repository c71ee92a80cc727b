#pragma once
// SIGTERM and SIGINT end the process cleanly: the preference store is closed (its write-ahead
// log folded back into the file) before the process exits with 128 + the signal's number.
//
// @warning install() must run before any thread is started: the signals are blocked in the
// calling thread, which every later thread inherits, and taken by a thread of their own.

namespace bv {

class ExitSignals {
public:
    static void install();
};

} // namespace bv
