// Which renderer the engine draws with when a Java GL view starts it: the GLES2 renderer when the
// calling thread has a current GL context (a GL view's renderer thread), otherwise the engine's
// null renderer (a headless JVM, the contract tests), with one log line saying so.
#pragma once

namespace sk::jni {

/// Installs the GLES2 renderer in the director if a GL context is current; true when it did.
bool useCurrentGlContext();

}  // namespace sk::jni
