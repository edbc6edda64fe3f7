#include "engine/core/log.h"
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace sk {

namespace {
std::mutex g_mutex;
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
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        sink = g_sink;
        if (g_stderr) std::fprintf(stderr, "%s\n", line.c_str());
    }
    if (sink) sink(line);
}

void setLogSink(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_sink = std::move(sink);
}

void setLogToStderr(bool on) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_stderr = on;
}

}  // namespace sk
