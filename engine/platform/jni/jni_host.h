// The host bridge over JNI: keeps the Java VM handed to the load hook and answers host requests
// by finding the class, then the static method by name and signature, converting the arguments
// the signature names (Z B C S I J F D and java.lang.String; other objects pass null) and calling
// it. A missing class or method, a signature it cannot handle or arguments that do not fit the
// signature skip the call with a "[jni]" log line; a Java exception thrown by the method is
// cleared and logged, so none ever crosses back into the engine.
//
// Threads: any thread may call; a thread that is not attached to the VM is attached on first use
// and detached when it ends. Local references are released before each call returns.
#pragma once
#include "engine/platform/host/host_bridge.h"
#include "engine/platform/jni/java_text.h"

#include <jni.h>

#include <string>
#include <vector>

namespace sk::jni {

/// Keeps the VM (the load hook calls this) and remembers the class loader of `anchorClass`
/// when it can be found, so classes can be found from threads the VM did not start.
void setVM(JavaVM* vm, const char* anchorClass);
JavaVM* vm();
/// The calling thread's JNI environment, attaching the thread if needed (null without a VM).
JNIEnv* env();
/// A local reference to an application class, found from any thread (null, exception cleared,
/// when there is none).
jclass findAppClass(JNIEnv* env, const std::string& classPath);

/// A parsed JNI method signature, e.g. "(ILjava/lang/String;)V" -> params {"I", "Ljava/lang/String;"}, ret "V".
struct Signature {
    std::vector<std::string> params;
    std::string ret;
};
/// False for anything that is not a well-formed method signature.
bool parseSignature(const std::string& sig, Signature& out);

class JniHost : public host::Host {
public:
    host::CallResult call(const std::string& classPath, const std::string& method, const std::string& signature,
                          const std::vector<host::Value>& args) override;
};

}  // namespace sk::jni
