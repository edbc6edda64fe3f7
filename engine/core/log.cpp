#include "engine/core/log.h"
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace sk {

namespace {
// Recursive: a sink may itself log (it then sees its own line, once).
std::recursive_mutex g_mutex;
std::function<void(const std::string&)> g_sink;
bool g_stderr = true;
}  // namespace

void log(const char* fmt, ...) {
    char buf[2048];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    std::string line(buf, n < 0 ? 0 : (n < (int)sizeof buf ? n : (int)sizeof buf - 1));
    // The sink runs under the lock, so lines from other threads reach it one at a time.
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    if (g_stderr) std::fprintf(stderr, "%s\n", line.c_str());
    if (g_sink) {
        auto sink = g_sink;  // the sink may replace itself
        sink(line);
    }
}

void setLogSink(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    g_sink = std::move(sink);
}

void setLogToStderr(bool on) {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    g_stderr = on;
}

}  // namespace sk
