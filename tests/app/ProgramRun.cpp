/*
 * Starts the program under test as a child process, waits for it up to a deadline and turns the
 * way it ended into an exit code or a signal. runProgram sends the output to two temporary files
 * and reads them once the child is gone. startProgram drops the output and returns the process id,
 * which the caller passes to waitProgram to collect the child.
 */
#include "tests/app/ProgramRun.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bvtest {
namespace {

// The pointers lead into the strings of `all`, which must stay alive and unchanged while they are
// used. execv needs the null at the end.
std::vector<char*> argvOf(std::vector<std::string>& all) {
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

pid_t spawn(const std::vector<std::string>& args, const std::string& outFile,
            const std::string& errFile, const std::vector<std::string>& env) {
    std::vector<std::string> all{BRIMVALE_EXECUTABLE};
    all.insert(all.end(), args.begin(), args.end());
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    int in = open("/dev/null", O_RDONLY);
    int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // putenv keeps the pointer instead of copying, which is fine here because env lives until
    // execv replaces the process.
    for (const auto& e : env)
        putenv(const_cast<char*>(e.c_str()));
    auto argv = argvOf(all);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and buffered output inherited
    // from the parent.
    _exit(127);
}

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

ProgramResult waitProgram(pid_t pid, int timeoutSeconds) {
    ProgramResult r;
    int status = 0;
    // The steady clock keeps the deadline in place when the system time is changed.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // This wait blocks until the killed child is collected and fills in status, so a
            // timeout is reported as SIGKILL with exitCode still -1.
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status))
        r.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        r.signal = WTERMSIG(status);
    return r;
}

ProgramResult runProgram(const std::vector<std::string>& args, int timeoutSeconds,
                         const std::vector<std::string>& env) {
    // The test's own process id keeps test programs running side by side apart; runs within one
    // process reuse the same names.
    const std::string base = "/tmp/bv_program_" + std::to_string(getpid());
    pid_t pid = spawn(args, base + ".out", base + ".err", env);
    ProgramResult r = waitProgram(pid, timeoutSeconds);
    r.out = slurp(base + ".out");
    r.err = slurp(base + ".err");
    unlink((base + ".out").c_str());
    unlink((base + ".err").c_str());
    return r;
}

pid_t startProgram(const std::vector<std::string>& args) {
    return spawn(args, "/dev/null", "/dev/null", {});
}

} // namespace bvtest
