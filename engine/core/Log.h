#pragma once
// Plain information lines: no prefix of ours, one line per call.
// Lines go to stderr and to the log file in private storage; tests capture them.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace bv {

class Log {
public:
    // Writes one line. Safe from any thread (workers that decode files log too).
    static void info(std::string_view line);

    // Opens (appending) the log file; called once the private storage folder is known.
    static void openFile(const std::string& path);
    static void closeFile();

    // When false, lines reach only the captures (tests that expect lines keep stderr quiet).
    static void setEchoToStderr(bool echo);
    static bool echoesToStderr();

    using Sink = std::function<void(std::string_view)>;
    static int addSink(Sink sink);
    static void removeSink(int id);
};

// Records every line written while it lives; silences stderr unless told otherwise.
class LogCapture {
public:
    explicit LogCapture(bool silence = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    bool contains(std::string_view line) const; // exact line
    bool containsSubstring(std::string_view part) const;
    size_t count(std::string_view line) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    int sinkId_ = -1;
    bool silenced_ = false;
};

} // namespace bv
