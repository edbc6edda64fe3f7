// Which renderer the engine draws with when a Java GL view starts it: the GLES2 renderer when the
// calling thread has a current GL context (a GL view's renderer thread, which makes it current
// before its first call), otherwise the engine's null renderer, with one log line saying that
// the library draws nothing.
#pragma once

namespace sk::jni {

/// Installs the GLES2 renderer in the director if a GL context is current; true when it did.
bool useCurrentGlContext();

}  // namespace sk::jni
