/*
 * Writes trace events and log lines to one file through writeLine, which both sinks share. The
 * mutex guards the file pointer and keeps lines whole across threads; the clock is atomic and read
 * outside it.
 */
#include "engine/platform/jni/trace_file.h"

#include "engine/core/log.h"
#include "engine/core/trace.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace sk::jni {
namespace {

std::mutex gMutex;
std::FILE* gFile = nullptr;
std::atomic<double> gClock{0};

void writeLine(const char* kind, const std::string& fields) {
    std::string line = trace::formatLine(gClock.load(), kind, fields) + '\n';
    std::lock_guard<std::mutex> lock(gMutex);
    // Null when a repeated install closed the old file but could not open the new one, while the
    // earlier sinks remain set.
    if (!gFile) return;
    std::fwrite(line.data(), 1, line.size(), gFile);
    std::fflush(gFile);
}

}  // namespace

bool installTraceFileFromEnvironment() {
    const char* path = std::getenv("SK_TRACE_FILE");
    if (!path || !*path) return false;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (gFile) std::fclose(gFile);
        gFile = std::fopen(path, "wb");
        if (!gFile) return false;
    }
    trace::setSink([](const char* kind, const std::string& fields) { writeLine(kind, fields); });
    setLogSink([](const std::string& line) { writeLine("log", trace::quote(line)); });
    return true;
}

void advanceTraceClock(double dt) {
    // Zero, negative and NaN steps are ignored, so stamps never run backwards.
    if (dt > 0) gClock.store(gClock.load() + dt);
}

}  // namespace sk::jni
