// The engine's log function and its replaceable sink.
#include "engine/base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace tavik2d {

namespace {

// Formats a message into one string and passes it to the process-wide sink, or to standard error
// when that sink is empty. The sink and its lock are created on first use, so static initializers
// may log as well. LogCapture installs itself through setLogSink and puts the earlier sink back,
// so nested captures must end in reverse order of creation.
LogSink& currentSink() {
    static LogSink sink;
    return sink;
}

// Held while a sink runs and while it is replaced: threads of their own (servers, workers) log
// too. Recursive, as a sink may log.
std::recursive_mutex& sinkLock() {
    static std::recursive_mutex lock;
    return lock;
}

} // namespace

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // Measuring consumes an argument list, so it works on a copy and leaves args for the writing
    // pass.
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line;
    if (length > 0) {
        line.resize(static_cast<size_t>(length));
        std::vsnprintf(line.data(), line.size() + 1, format, args);
    }
    va_end(args);

    // Taken after formatting, so threads wait only for the sink.
    std::lock_guard<std::recursive_mutex> lock(sinkLock());
    if (const LogSink& sink = currentSink()) {
        sink(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
    }
}

LogSink setLogSink(LogSink sink) {
    std::lock_guard<std::recursive_mutex> lock(sinkLock());
    LogSink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

LogCapture::LogCapture() {
    _previous = setLogSink([this](const std::string& line) { _lines.push_back(line); });
}

LogCapture::~LogCapture() { setLogSink(std::move(_previous)); }

std::string LogCapture::text() const {
    // The capturing sink appends under this same lock, so no line arrives during the walk.
    std::lock_guard<std::recursive_mutex> lock(sinkLock());
    std::string all;
    for (size_t i = 0; i < _lines.size(); ++i) {
        if (i) all += '\n';
        all += _lines[i];
    }
    return all;
}

bool LogCapture::contains(const std::string& fragment) const {
    std::lock_guard<std::recursive_mutex> lock(sinkLock());
    for (const auto& line : _lines)
        if (line.find(fragment) != std::string::npos) return true;
    return false;
}

} // namespace tavik2d
