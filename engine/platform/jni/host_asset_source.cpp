/*
 * Serves assets by calling static methods of a Java class and copying the returned byte arrays
 * into native memory. Installation looks up the class and its methods once, asks ready(), and
 * replaces the asset source only as its last step, so an early return leaves the previous one in
 * place. Requests then share that class reference and the method IDs, and fetch the JNIEnv of
 * whatever thread they run on. Their results tell an absent asset (Missing) from a request that
 * broke (Failed).
 */
#include "engine/platform/jni/host_asset_source.h"

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/platform/jni/java_text.h"
#include "engine/platform/jni/jni_host.h"

#include <jni.h>

namespace sk::jni {

namespace {

constexpr const char* kClass = "org/stagekit/lib/StagekitAssets";

// With an exception pending, JNI permits only a few calls, such as DeleteLocalRef, so it must be
// cleared before the next lookup or method call.
bool clearException(JNIEnv* e) {
    if (!e->ExceptionCheck()) return false;
    e->ExceptionClear();
    return true;
}

// Every failure here is the host's (its reader threw, or Java could not take or give the
// bytes): each request that meets one writes one "[jni]" line, on whatever thread it ran (a
// picture-decoding worker included), and answers Failed, so sk::files adds no line of its own.
class HostAssetSource : public files::AssetSource {
public:
    HostAssetSource(jclass cls, jmethodID read, jmethodID exists) : class_(cls), read_(read), exists_(exists) {}

    Result read(const std::string& name, std::vector<uint8_t>& out, std::string&) const override {
        JNIEnv* e = env();
        if (!e) return failed("read", name, "this thread cannot reach the Java VM");
        jstring jname = newString(e, name);
        if (!jname) {
            clearException(e);
            return failed("read", name, "its name cannot be handed to Java");
        }
        auto bytes = static_cast<jbyteArray>(e->CallStaticObjectMethod(class_, read_, jname));
        // Freed by hand: on a native thread attached to the VM, local references would otherwise
        // pile up until it detaches.
        e->DeleteLocalRef(jname);
        // Tested before the null check below, since a call that threw has no result and could
        // otherwise pass for a missing asset.
        if (clearException(e)) {
            if (bytes) e->DeleteLocalRef(bytes);
            return failed("read", name, "threw an exception");
        }
        if (!bytes) return Result::Missing;
        // An empty array is an existing asset of zero bytes: out is emptied and the result is Ok.
        const jsize n = e->GetArrayLength(bytes);
        out.resize(static_cast<size_t>(n));
        if (n > 0) e->GetByteArrayRegion(bytes, 0, n, reinterpret_cast<jbyte*>(out.data()));
        e->DeleteLocalRef(bytes);
        if (clearException(e)) {
            out.clear();
            return failed("read", name, "gave bytes that cannot be copied out of Java");
        }
        return Result::Ok;
    }

    // Failed also answers false here; check() is the one that tells it from Missing.
    bool exists(const std::string& name) const override { return check(name) == Result::Ok; }

    Result check(const std::string& name) const override {
        JNIEnv* e = env();
        if (!e) return failed("exists", name, "this thread cannot reach the Java VM");
        jstring jname = newString(e, name);
        if (!jname) {
            clearException(e);
            return failed("exists", name, "its name cannot be handed to Java");
        }
        const jboolean there = e->CallStaticBooleanMethod(class_, exists_, jname);
        e->DeleteLocalRef(jname);
        if (clearException(e)) return failed("exists", name, "threw an exception");
        return there == JNI_TRUE ? Result::Ok : Result::Missing;
    }

    std::string describe() const override { return std::string("host's asset reader ") + kClass; }

private:
    static Result failed(const char* method, const std::string& name, const char* what) {
        logAlways(LogLevel::Warn, "[jni] %s.%s for \"%s\": %s; the asset counts as missing", kClass, method, name.c_str(),
                  what);
        return Result::Failed;
    }

    jclass class_;  // a global reference, kept for the process
    jmethodID read_, exists_;
};

}  // namespace

bool installHostAssetSource() {
    JNIEnv* e = env();
    if (!e) return false;
    jclass local = e->FindClass(kClass);
    if (!local) {
        clearException(e);
        log("[jni] no host asset reader (%s): assets come from the %s", kClass,
            files::assetSource()->describe().c_str());
        return false;
    }
    // A failed lookup leaves NoSuchMethodError pending, so it is cleared before the next one; the
    // three IDs are tested together afterwards.
    jmethodID ready = e->GetStaticMethodID(local, "ready", "()Z");
    clearException(e);
    jmethodID read = e->GetStaticMethodID(local, "read", "(Ljava/lang/String;)[B");
    clearException(e);
    jmethodID exists = e->GetStaticMethodID(local, "exists", "(Ljava/lang/String;)Z");
    clearException(e);
    if (!ready || !read || !exists) {
        log("[jni] the host asset reader %s lacks ready()Z, read(Ljava/lang/String;)[B or "
            "exists(Ljava/lang/String;)Z: assets come from the %s",
            kClass, files::assetSource()->describe().c_str());
        e->DeleteLocalRef(local);
        return false;
    }
    const bool hasAssets = e->CallStaticBooleanMethod(local, ready) == JNI_TRUE;
    if (clearException(e) || !hasAssets) {
        // A host that holds no assets of its own (a desktop JVM told nothing): not a fault.
        e->DeleteLocalRef(local);
        return false;
    }
    // A local reference is valid only on this thread and until the native call returns; the global
    // one serves worker threads and keeps the class loaded, and with it the method IDs valid.
    auto global = static_cast<jclass>(e->NewGlobalRef(local));
    e->DeleteLocalRef(local);
    if (!global) return false;
    files::setAssetSource(std::make_shared<HostAssetSource>(global, read, exists));
    return true;
}

}  // namespace sk::jni
