/*
 * Hands each event to the one installed sink, or drops it when there is none, and holds the text
 * helpers for trace lines. The mutex guards only the sink variable, not the sink's execution.
 */
#include "engine/core/trace.h"
#include <cstdio>
#include <mutex>

namespace sk::trace {

namespace {
std::mutex g_mutex;
std::function<void(const char*, const std::string&)> g_sink;
}  // namespace

void emit(const char* kind, const std::string& fields) {
    std::function<void(const char*, const std::string&)> sink;
    {
        // The sink is copied here and called after unlocking: this mutex is not recursive, so a
        // sink that emits or calls setSink would otherwise deadlock. Several threads may therefore
        // run the sink at once.
        std::lock_guard<std::mutex> lock(g_mutex);
        sink = g_sink;
    }
    if (sink) sink(kind, fields);
}

void setSink(std::function<void(const char*, const std::string&)> sink) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_sink = std::move(sink);
}

bool active() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return (bool)g_sink;
}

std::string quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        // Written as backslash and n, a newline survives formatLine, which blanks raw ones.
        if (c == '\n') { out += "\\n"; continue; }
        out += c;
    }
    return out + "\"";
}

std::string formatLine(double seconds, const char* kind, const std::string& fields) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%.3f", seconds);
    std::string line = std::string(stamp) + " " + kind;
    if (!fields.empty()) line += " " + fields;
    // A field never spans lines: newlines inside it would break one-line-per-event.
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    return line;
}

}  // namespace sk::trace
