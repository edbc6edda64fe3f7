#include "engine/platform/jni/trace_file.h"

#include "engine/core/log.h"
#include "engine/core/trace.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace sk::jni {
namespace {

std::mutex gMutex;
std::FILE* gFile = nullptr;

void writeLine(const std::string& line) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (!gFile) return;
    std::fputs(line.c_str(), gFile);
    std::fputc('\n', gFile);
    std::fflush(gFile);
}

}  // namespace

bool installTraceFileFromEnvironment() {
    const char* path = std::getenv("SK_TRACE_FILE");
    if (!path || !*path) return false;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (gFile) std::fclose(gFile);
        gFile = std::fopen(path, "w");
        if (!gFile) return false;
    }
    trace::setSink([](const char* kind, const std::string& fields) {
        writeLine(fields.empty() ? std::string(kind) : std::string(kind) + " " + fields);
    });
    setLogSink([](const std::string& line) { writeLine("log " + line); });
    return true;
}

}  // namespace sk::jni
