/*
 * Sends each log line to stderr, an optional file and the registered sinks, all under one mutex in
 * a shared LogState. LogCapture is built on this: it registers a sink that stores lines under its
 * own mutex, and can hold stderr quiet while it lives.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace bv {
namespace {

struct LogState {
    std::mutex mutex;
    std::FILE* file = nullptr;
    int echoSuppressed = 0;
    bool echo = true;
    std::map<int, Log::Sink> sinks;
    int nextSink = 1;
};

LogState& state() {
    static LogState s;
    return s;
}

} // namespace

// Sinks run with the mutex held, in order of their ids. A sink must not call Log itself, as the
// mutex isn't recursive.
void Log::info(std::string_view line) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.echo && s.echoSuppressed == 0) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    }
    if (s.file) {
        std::fwrite(line.data(), 1, line.size(), s.file);
        std::fputc('\n', s.file);
        // Flushed per line so that a crash of the process doesn't lose what was logged before it.
        std::fflush(s.file);
    }
    for (auto& [id, sink] : s.sinks)
        sink(line);
}

void Log::openFile(const std::string& path) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file)
        std::fclose(s.file);
    // If opening fails, file is null and info skips it.
    s.file = std::fopen(path.c_str(), "a");
}

void Log::closeFile() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file)
        std::fclose(s.file);
    s.file = nullptr;
}

void Log::setEchoToStderr(bool echo) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.echo = echo;
}

bool Log::echoesToStderr() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    return s.echo;
}

int Log::addSink(Sink sink) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    int id = s.nextSink++;
    s.sinks.emplace(id, std::move(sink));
    return id;
}

// Waits for a running info to finish, so the sink is not called after this returns.
void Log::removeSink(int id) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.sinks.erase(id);
}

LogCapture::LogCapture(bool silence) : silenced_(silence) {
    sinkId_ = Log::addSink([this](std::string_view line) {
        std::lock_guard lock(mutex_);
        lines_.emplace_back(line);
    });
    if (silenced_) {
        std::lock_guard lock(state().mutex);
        // A count, not a flag: with two silencing captures alive it is 2, and ending one leaves
        // stderr quiet.
        ++state().echoSuppressed;
    }
}

LogCapture::~LogCapture() {
    // Must come first: the sink uses this object's mutex and lines.
    Log::removeSink(sinkId_);
    if (silenced_) {
        std::lock_guard lock(state().mutex);
        --state().echoSuppressed;
    }
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

bool LogCapture::contains(std::string_view line) const {
    // No lock here, since count takes the same non-recursive mutex.
    return count(line) > 0;
}

bool LogCapture::containsSubstring(std::string_view part) const {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

size_t LogCapture::count(std::string_view line) const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(std::count(lines_.begin(), lines_.end(), line));
}

void LogCapture::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

} // namespace bv
