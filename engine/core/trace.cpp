/*
 * Hands trace events from emit to one process-wide sink and builds their text. The sink sits
 * behind a mutex that emit, setSink and active each take; quote and formatLine touch no shared
 * state.
 */
#include "engine/core/trace.h"
#include <cstdio>
#include <mutex>

namespace sk::trace {

namespace {
// Never destroyed, as the log: a static's destructor may still write a line during exit().
struct State {
    std::mutex mutex;
    std::function<void(const char*, const std::string&)> sink;
};
State& state() {
    static State* s = new State();
    return *s;
}
}  // namespace

void emit(const char* kind, const std::string& fields) {
    std::function<void(const char*, const std::string&)> sink;
    {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        sink = s.sink;
    }
    // Runs on the copy with the mutex released: the mutex is not recursive, so a sink that itself
    // emits or calls setSink would deadlock under it. Sinks may thus run on several threads at
    // once.
    if (sink) sink(kind, fields);
}

void setSink(std::function<void(const char*, const std::string&)> sink) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.sink = std::move(sink);
}

bool active() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return (bool)s.sink;
}

std::string quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        // Written as backslash and n, so the break stays visible; formatLine would flatten a raw
        // one to a space.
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
