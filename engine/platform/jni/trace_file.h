// A diagnostic copy of the engine's trace and log lines in a file, for hosts that have no console
// of ours (a JVM, a device): set SK_TRACE_FILE to a path before the library loads and every
// trace event and log line is appended in the runner's trace format ("<seconds> <kind>
// <fields>", log lines as `log "<text>"`), stamped with the frame clock and flushed per line.
// Without the variable nothing is written.
#pragma once

namespace sk::jni {

/// Opens SK_TRACE_FILE (truncating it) and installs the trace and log sinks; false when unset.
bool installTraceFileFromEnvironment();
/// Moves the clock the lines are stamped with (the host's frame time, summed).
void advanceTraceClock(double dt);

}  // namespace sk::jni
