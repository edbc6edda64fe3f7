// The engine's debug log: printf-style lines with no levels. Lines go to stderr and to an
// optional sink (the runner's trace, the test harness). Module code prefixes its lines with a
// tag, e.g. log("[texture] cannot decode %s", name).
#pragma once
#include <functional>
#include <string>

namespace sk {

/// Writes one formatted line (no trailing newline needed).
void log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
/// Receives every line after formatting; pass nullptr to remove.
void setLogSink(std::function<void(const std::string&)> sink);
/// Switches the copy to stderr on or off (tests keep their output quiet).
void setLogToStderr(bool on);

}  // namespace sk
