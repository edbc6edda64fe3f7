/*
 * Forwards log records to a static Java method through a cached class and method ID. Installing
 * fills the cache, then raises gOn, then registers write with the logger; removal lowers gOn
 * first. After a Java exception, write lowers gOn itself and stays registered, returning early
 * from then on.
 */
#include "engine/platform/jni/jni_log_sink.h"

#include "engine/core/log.h"
#include "engine/platform/jni/java_text.h"
#include "engine/platform/jni/jni_host.h"

#include <atomic>

namespace sk::jni {
namespace {

jclass gClass = nullptr;  // global reference
jmethodID gWrite = nullptr;
std::atomic<bool> gOn{false};
// Per thread, so a line logged while this thread is inside write is dropped instead of recursing,
// and other threads keep logging.
thread_local bool tWriting = false;

void write(const LogRecord& r) {
    if (!gOn.load() || tWriting) return;
    JNIEnv* e = env();
    if (!e) return;
    tWriting = true;
    if (e->PushLocalFrame(4) == 0) {
        jstring tag = newString(e, r.tag);
        jstring text = newString(e, r.text);
        if (tag && text) e->CallStaticVoidMethod(gClass, gWrite, jint(r.level), tag, text);
        bool threw = e->ExceptionCheck();
        if (threw) e->ExceptionClear();
        e->PopLocalFrame(nullptr);
        if (threw) {
            gOn.store(false);
            // Both gOn and tWriting stop this line from re-entering the Java method.
            logAt(LogLevel::Error, "[jni] %s.write threw an exception: host log sink off", kHostLogClass);
        }
    } else {
        e->ExceptionClear();
    }
    tWriting = false;
}

}  // namespace

bool installHostLogSink() {
    JNIEnv* e = env();
    if (!e) return false;
    jclass c = findAppClass(e, kHostLogClass);
    jmethodID m = c ? e->GetStaticMethodID(c, "write", "(ILjava/lang/String;Ljava/lang/String;)V") : nullptr;
    if (e->ExceptionCheck()) e->ExceptionClear();
    if (!m) {
        if (c) e->DeleteLocalRef(c);
        logAt(LogLevel::Warn, "[jni] no host log sink (%s.write(ILjava/lang/String;Ljava/lang/String;)V not found)",
              kHostLogClass);
        return false;
    }
    // Releases the class of an earlier install before the globals are overwritten.
    removeHostLogSink();
    gClass = static_cast<jclass>(e->NewGlobalRef(c));
    e->DeleteLocalRef(c);
    gWrite = m;
    gOn.store(true);
    setLogRecordSink(write);
    return true;
}

void removeHostLogSink() {
    gOn.store(false);
    setLogRecordSink(nullptr);
    if (gClass) {
        if (JNIEnv* e = env()) e->DeleteGlobalRef(gClass);
        gClass = nullptr;
    }
}

}  // namespace sk::jni
