// The engine's debug log: printf-style lines. Module code prefixes its lines with a tag, e.g.
// log("[texture] cannot decode %s", name); a line without a tag is the game's own. Lines go to
// stderr, to an optional text sink (the runner's trace, the test harness) and to an optional
// record sink that gets the level and the tag apart (a phone's system log).
#pragma once
#include <functional>
#include <string>

namespace sk {

/// Levels, numbered as a phone's system log numbers its priorities.
enum class LogLevel { Debug = 3, Info = 4, Warn = 5, Error = 6 };

/// One line split for a system log: "[jni] class X not found" -> tag "jni", text "class X not found".
struct LogRecord {
    LogLevel level = LogLevel::Debug;
    std::string tag;   ///< the module tag without brackets; "game" for an untagged line
    std::string text;  ///< the line without its tag
    std::string line;  ///< the whole line as the text sink sees it
};

/// Writes one formatted line at Debug level (no trailing newline needed).
void log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
/// The same at a chosen level (failures a developer should see: Warn, Error).
void logAt(LogLevel level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
/// The same even on a muted thread (setThreadLogMuted): for a fault of the host program that a
/// worker met, which no later call on the engine thread would report for it.
void logAlways(LogLevel level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
/// Receives every line after formatting; pass nullptr to remove.
void setLogSink(std::function<void(const std::string&)> sink);
/// Receives every line as a record, in the same order; pass nullptr to remove.
void setLogRecordSink(std::function<void(const LogRecord&)> sink);
/// Splits a line into its tag and text.
LogRecord splitLogLine(LogLevel level, const std::string& line);
/// Switches the copy to stderr on or off (tests keep their output quiet).
void setLogToStderr(bool on);
/// Drops the lines the calling thread writes while on: a worker that only prepares work ahead
/// (decoding pictures) stays silent, and the engine thread reports a failure itself when it
/// meets it, at the moment the game needs the result.
void setThreadLogMuted(bool muted);

}  // namespace sk
