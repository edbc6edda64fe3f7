/*
 * Formats each message into one line and hands it, under a single lock, to stderr, then the text
 * sink, then the record sink, which gets the line split into tag and text. The setters take the
 * same lock, so once one returns, no other thread is still inside the sink it replaced.
 */
#include "engine/core/log.h"
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace sk {

namespace {
// Recursive: a sink may itself log (it then sees its own line, once).
std::recursive_mutex g_mutex;
std::function<void(const std::string&)> g_sink;
std::function<void(const LogRecord&)> g_recordSink;
bool g_stderr = true;

void write(LogLevel level, const char* fmt, va_list ap) {
    char buf[2048];
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    // vsnprintf returns the length the full text would need, so a longer message is cut to 2047
    // characters, and a formatting error (negative) gives an empty line.
    std::string line(buf, n < 0 ? 0 : (n < (int)sizeof buf ? n : (int)sizeof buf - 1));
    // The sinks run under the lock, so lines from other threads reach them one at a time.
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    if (g_stderr) std::fprintf(stderr, "%s\n", line.c_str());
    if (g_sink) {
        auto sink = g_sink;  // the sink may replace itself
        sink(line);
    }
    if (g_recordSink) {
        auto sink = g_recordSink;
        sink(splitLogLine(level, line));
    }
}
}  // namespace

void log(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    write(LogLevel::Debug, fmt, ap);
    va_end(ap);
}

void logAt(LogLevel level, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    write(level, fmt, ap);
    va_end(ap);
}

LogRecord splitLogLine(LogLevel level, const std::string& line) {
    LogRecord r;
    r.level = level;
    r.line = line;
    size_t close = line.find(']');
    // "[jni] x" has its bracket at 4, giving tag "jni" and text "x". "[]" and "[a b] x" stay
    // untagged, because a tag must be non-empty and hold no space or second bracket.
    if (line.size() > 2 && line[0] == '[' && close != std::string::npos && close > 1 &&
        line.find_first_of(" [", 1) > close) {
        r.tag = line.substr(1, close - 1);
        size_t start = close + 1;
        if (start < line.size() && line[start] == ' ') ++start;
        r.text = line.substr(start);
    } else {
        r.tag = "game";
        r.text = line;
    }
    return r;
}

void setLogSink(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    g_sink = std::move(sink);
}

void setLogRecordSink(std::function<void(const LogRecord&)> sink) {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    g_recordSink = std::move(sink);
}

void setLogToStderr(bool on) {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    g_stderr = on;
}

}  // namespace sk
