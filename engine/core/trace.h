// Engine event trace: one line per event (scene change, sound, volume, host request, HTTP
// request, persisted-key write, game log line). The runner's --trace writes these lines with a
// time stamp; the test harness reads them. The line formats are stable (README, "Trace format").
#pragma once
#include <functional>
#include <string>

namespace sk::trace {

/// Emits one event line, e.g. emit("sound.play", "id=3 loop=0 file=\"Click.mp3\"").
void emit(const char* kind, const std::string& fields);
/// Receives every event; nullptr removes the sink. Only one sink at a time.
void setSink(std::function<void(const char* kind, const std::string& fields)> sink);
bool active();
/// Quotes a text for a trace field: "..." with \" and \\ escaped.
std::string quote(const std::string& s);
/// One line of a trace file, without its newline: "<seconds> <kind>[ <fields>]", seconds with
/// three decimals; a newline or carriage return inside a field becomes a space.
std::string formatLine(double seconds, const char* kind, const std::string& fields);

}  // namespace sk::trace
