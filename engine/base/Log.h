// The engine's printf-style log, with a sink that tests and the shell can replace.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tavik2d {

// Formats like printf and hands the line to the current sink. The default sink writes the line
// and a newline to standard error. Any thread may log: the sink gets one line at a time.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A sink receives each logged line without a trailing newline.
using LogSink = std::function<void(const std::string& line)>;

// Replaces the sink; an empty function restores the default. Returns the previous sink.
LogSink setLogSink(LogSink sink);

// Collects every line logged while it lives; restores the previous sink on destruction.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const { return _lines; }
    // All lines joined with "\n".
    std::string text() const;
    bool contains(const std::string& fragment) const;
    void clear() { _lines.clear(); }

private:
    std::vector<std::string> _lines;
    LogSink _previous;
};

} // namespace tavik2d
