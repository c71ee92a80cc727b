#pragma once
// Runs the brimvale program as a child process and collects its exit status and output.

#include <string>
#include <vector>

#include <sys/types.h>

namespace bvtest {

struct ProgramResult {
    int exitCode = -1; // -1 when it died of a signal
    int signal = 0;
    std::string out, err;
};

// Runs brimvale with `args`, stdin closed, waiting at most `timeoutSeconds` (then SIGKILL).
ProgramResult runProgram(const std::vector<std::string>& args, int timeoutSeconds = 120,
                         const std::vector<std::string>& env = {});

// Starts brimvale without waiting; its output goes to /dev/null.
pid_t startProgram(const std::vector<std::string>& args);
// Waits for a started program; the result as runProgram gives it (no output).
ProgramResult waitProgram(pid_t pid, int timeoutSeconds = 60);

} // namespace bvtest
