#include "engine/core/log.h"
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace sk {

namespace {
// Never destroyed: a worker thread or a static's destructor may still write a line while exit()
// tears the statics down.
struct State {
    // Recursive: a sink may itself log (it then sees its own line, once).
    std::recursive_mutex mutex;
    std::function<void(const std::string&)> sink;
    std::function<void(const LogRecord&)> recordSink;
    bool toStderr = true;
};
State& state() {
    static State* s = new State();
    return *s;
}
thread_local bool t_muted = false;

void write(LogLevel level, const char* fmt, va_list ap, bool evenMuted = false) {
    if (t_muted && !evenMuted) return;
    char buf[2048];
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    std::string line(buf, n < 0 ? 0 : (n < (int)sizeof buf ? n : (int)sizeof buf - 1));
    // The sinks run under the lock, so lines from other threads reach them one at a time.
    State& s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (s.toStderr) std::fprintf(stderr, "%s\n", line.c_str());
    if (s.sink) {
        auto sink = s.sink;  // the sink may replace itself
        sink(line);
    }
    if (s.recordSink) {
        auto sink = s.recordSink;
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

void logAlways(LogLevel level, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    write(level, fmt, ap, true);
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
    State& s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    s.sink = std::move(sink);
}

void setLogRecordSink(std::function<void(const LogRecord&)> sink) {
    State& s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    s.recordSink = std::move(sink);
}

void setThreadLogMuted(bool muted) { t_muted = muted; }

void setLogToStderr(bool on) {
    State& s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    s.toStderr = on;
}

}  // namespace sk
