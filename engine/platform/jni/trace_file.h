// A diagnostic copy of the engine's trace and log lines in a file, for hosts that have no console
// of ours (a JVM, a device): set SK_TRACE_FILE to a path before the library loads and every trace
// event is appended as "<kind> <fields>" and every log line as "log <text>", flushed per line.
// Without the variable nothing is written.
#pragma once

namespace sk::jni {

/// Opens SK_TRACE_FILE (truncating it) and installs the trace and log sinks; false when unset.
bool installTraceFileFromEnvironment();

}  // namespace sk::jni
