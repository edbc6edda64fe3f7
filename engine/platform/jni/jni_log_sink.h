// Every log line to the host's log class, with its level and module tag: on a phone,
// org/stagekit/lib/StagekitLog.write(ILjava/lang/String;Ljava/lang/String;)V hands it to
// android.util.Log.println(priority, tag, text), the levels being Android's priorities.
//
// The class and method are looked up once, when the sink is installed (on the thread that loads
// the library, which sees the application's classes); lines from any thread then go straight to
// them. A host without the class or method gets one log line and the sink stays off; a write
// that throws is cleared, logged once, and switches the sink off. The sink never logs into
// itself.
#pragma once

namespace sk::jni {

constexpr const char* kHostLogClass = "org/stagekit/lib/StagekitLog";

/// Installs the record sink; false (with a log line) when the host has no log method.
bool installHostLogSink();
/// Removes it and lets go of the class.
void removeHostLogSink();

}  // namespace sk::jni
