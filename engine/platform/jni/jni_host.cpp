/*
 * Turns a host request given as strings and variants into a static Java method call. JniHost::call
 * checks the signature and argument count before touching the VM, then gets the thread's
 * environment, opens a local frame, finds class and method, converts the arguments and picks the
 * JNI call by return type. The globals are written only by setVM and take no lock, so setVM has to
 * run before other threads use this layer. JNI forbids most calls while a Java exception is
 * pending, hence the clearing after each step that can throw.
 */
#include "engine/platform/jni/jni_host.h"

#include "engine/core/log.h"
#include "engine/platform/jni/java_text.h"

#include <memory>

namespace sk::jni {
namespace {

JavaVM* gVM = nullptr;
jobject gLoader = nullptr;        // global ref to a ClassLoader, or null
jmethodID gLoadClass = nullptr;   // ClassLoader.loadClass(String)

// Detaches a thread this layer attached, when the thread ends.
struct Attachment {
    // Set only by env() after its own attach, so a thread the VM or someone else attached is left
    // attached.
    bool attached = false;
    ~Attachment() {
        if (attached && gVM) gVM->DetachCurrentThread();
    }
};
thread_local Attachment tAttachment;

// Returns true when an exception was pending, so callers can use it both as a test and as cleanup.
bool clearException(JNIEnv* e) {
    if (!e->ExceptionCheck()) return false;
    e->ExceptionClear();
    return true;
}

}  // namespace

// Tries FindClass first and falls back to the loader saved by setVM. The caller owns the returned
// local reference, unless an enclosing local frame releases it.
jclass findAppClass(JNIEnv* e, const std::string& classPath) {
    jclass c = e->FindClass(classPath.c_str());
    if (c) return c;
    clearException(e);
    if (!gLoader || !gLoadClass) return nullptr;
    // Threads the VM did not start see only the system class loader; ask the application's.
    std::string dotted = classPath;
    // FindClass takes slashes but ClassLoader.loadClass takes dots: org/stagekit/lib/StagekitLog
    // becomes org.stagekit.lib.StagekitLog.
    for (char& ch : dotted)
        if (ch == '/') ch = '.';
    jstring name = newString(e, dotted);
    if (!name) {
        clearException(e);
        return nullptr;
    }
    auto obj = static_cast<jclass>(e->CallObjectMethod(gLoader, gLoadClass, name));
    e->DeleteLocalRef(name);
    // loadClass reports an unknown class by throwing, so the exception is tested before the result
    // is used.
    if (clearException(e)) return nullptr;
    return obj;
}

namespace {

bool isObject(const std::string& t) { return !t.empty() && (t[0] == 'L' || t[0] == '['); }

// Converts one argument to the type its signature slot names; false when it does not fit.
bool convert(JNIEnv* e, const std::string& type, const host::Value& v, jvalue& out, std::vector<jobject>& locals) {
    // Accepts either integer width, or a bool as 0 or 1; a float or a string does not fit. The
    // casts below keep only the low bits, so 300 passed to a B slot arrives as 44.
    auto integral = [&](int64_t& n) {
        if (auto* i = std::get_if<int32_t>(&v)) n = *i;
        else if (auto* l = std::get_if<int64_t>(&v)) n = *l;
        else if (auto* b = std::get_if<bool>(&v)) n = *b;
        else return false;
        return true;
    };
    // An int32_t also fits a floating-point slot, so a caller may pass 2 for 2.0; an int64_t or a
    // bool does not.
    auto real = [&](double& d) {
        if (auto* f = std::get_if<float>(&v)) d = *f;
        else if (auto* x = std::get_if<double>(&v)) d = *x;
        else if (auto* i = std::get_if<int32_t>(&v)) d = *i;
        else return false;
        return true;
    };
    int64_t n = 0;
    double d = 0;
    switch (type[0]) {
    case 'Z':
        // Stricter than the integer slots: only a real bool fits, so an int 1 is refused.
        if (auto* b = std::get_if<bool>(&v)) { out.z = *b ? JNI_TRUE : JNI_FALSE; return true; }
        return false;
    case 'B': if (!integral(n)) return false; out.b = static_cast<jbyte>(n); return true;
    case 'C': if (!integral(n)) return false; out.c = static_cast<jchar>(n); return true;
    case 'S': if (!integral(n)) return false; out.s = static_cast<jshort>(n); return true;
    case 'I': if (!integral(n)) return false; out.i = static_cast<jint>(n); return true;
    case 'J': if (!integral(n)) return false; out.j = static_cast<jlong>(n); return true;
    case 'F': if (!real(d)) return false; out.f = static_cast<jfloat>(d); return true;
    case 'D': if (!real(d)) return false; out.d = d; return true;
    default: break;
    }
    if (type == "Ljava/lang/String;") {
        // An empty variant means Java null, which differs from an empty string.
        if (std::holds_alternative<std::monostate>(v)) { out.l = nullptr; return true; }
        auto* s = std::get_if<std::string>(&v);
        if (!s) return false;
        jstring js = newString(e, *s);
        if (!js) return false;
        locals.push_back(js);
        out.l = js;
        return true;
    }
    // Other classes and arrays can only receive null; primitive slots have already returned above,
    // so an empty variant never fits them.
    if (isObject(type) && std::holds_alternative<std::monostate>(v)) {
        out.l = nullptr;
        return true;
    }
    return false;
}

}  // namespace

void setVM(JavaVM* vm, const char* anchorClass) {
    // Stored before anything else because env() reads it. If the anchor class is not found, the VM
    // is still kept and only the loader fallback is lacking.
    gVM = vm;
    JNIEnv* e = env();
    if (!e || !anchorClass) return;
    jclass anchor = e->FindClass(anchorClass);
    if (!anchor) {
        clearException(e);
        return;
    }
    jclass classClass = e->FindClass("java/lang/Class");
    jclass loaderClass = e->FindClass("java/lang/ClassLoader");
    if (classClass && loaderClass) {
        jmethodID getLoader = e->GetMethodID(classClass, "getClassLoader", "()Ljava/lang/ClassLoader;");
        jmethodID loadClass = e->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
        if (getLoader && loadClass) {
            jobject loader = e->CallObjectMethod(anchor, getLoader);
            if (loader && !clearException(e)) {
                // The local reference would die when the load hook returns, so a global one is
                // held. The loader and its method are set together, as findAppClass needs both.
                gLoader = e->NewGlobalRef(loader);
                gLoadClass = loadClass;
            }
            if (loader) e->DeleteLocalRef(loader);
        }
    }
    clearException(e);
    if (classClass) e->DeleteLocalRef(classClass);
    if (loaderClass) e->DeleteLocalRef(loaderClass);
    e->DeleteLocalRef(anchor);
}

JavaVM* vm() { return gVM; }

JNIEnv* env() {
    if (!gVM) return nullptr;
    void* e = nullptr;
    jint rc = gVM->GetEnv(&e, JNI_VERSION_1_4);
    if (rc == JNI_OK) return static_cast<JNIEnv*>(e);
    // Only a detached thread can be helped by attaching; any other result, such as an unsupported
    // version, gives null.
    if (rc != JNI_EDETACHED) return nullptr;
    JNIEnv* attached = nullptr;
    if (gVM->AttachCurrentThread(reinterpret_cast<void**>(&attached), nullptr) != JNI_OK) return nullptr;
    // Touching the thread-local object also arranges for its destructor to run at thread end.
    // Later calls on this thread get JNI_OK above and do not attach again.
    tAttachment.attached = true;
    return attached;
}

// Walks the parameters up to the closing parenthesis, then requires one return type that ends the
// string. For (ILjava/lang/String;)V the index goes 1, 2, 20, and the V at 21 ends at 22, the full
// length. On success each parameter and the return type are non-empty, which lets convert and call
// read their first character.
bool parseSignature(const std::string& sig, Signature& out) {
    out = {};
    if (sig.size() < 3 || sig[0] != '(') return false;
    // One type starting at i; returns the index after it, or npos.
    auto oneType = [&](size_t i, bool allowVoid) -> size_t {
        size_t start = i;
        while (i < sig.size() && sig[i] == '[') ++i;
        if (i >= sig.size()) return std::string::npos;
        char c = sig[i];
        if (c == 'L') {
            size_t end = sig.find(';', i);
            if (end == std::string::npos || end == i + 1) return std::string::npos;
            return end + 1;
        }
        // V is valid only as a bare return type; the start check rejects an array of void such as
        // [V.
        if (c == 'V') return (allowVoid && i == start) ? i + 1 : std::string::npos;
        if (std::string("ZBCSIJFD").find(c) == std::string::npos) return std::string::npos;
        return i + 1;
    };
    size_t i = 1;
    while (i < sig.size() && sig[i] != ')') {
        size_t next = oneType(i, false);
        if (next == std::string::npos) return false;
        out.params.push_back(sig.substr(i, next - i));
        i = next;
    }
    if (i >= sig.size()) return false;
    size_t retStart = i + 1;
    size_t end = oneType(retStart, true);
    if (end == std::string::npos || end != sig.size()) return false;
    out.ret = sig.substr(retStart);
    return true;
}

// The found flag is set only once every argument has converted, so a missing class and a misfit
// argument look alike to the caller, while a method that ran and threw has both found and threw
// set.
host::CallResult JniHost::call(const std::string& classPath, const std::string& method, const std::string& signature,
                               const std::vector<host::Value>& args) {
    host::CallResult result;
    Signature sig;
    if (!parseSignature(signature, sig)) {
        logAt(LogLevel::Warn, "[jni] bad signature %s for %s.%s", signature.c_str(), classPath.c_str(), method.c_str());
        return result;
    }
    if (sig.params.size() != args.size()) {
        logAt(LogLevel::Warn, "[jni] %s.%s%s takes %zu arguments, %zu given", classPath.c_str(), method.c_str(), signature.c_str(),
            sig.params.size(), args.size());
        return result;
    }
    JNIEnv* e = env();
    if (!e) {
        logAt(LogLevel::Warn, "[jni] no Java VM for %s.%s", classPath.c_str(), method.c_str());
        return result;
    }
    // A natively attached thread has no Java frame whose return would free its local references,
    // so they would pile up. Three arguments reserve 11 slots: one per possible string plus 8 for
    // the class, the loader's name string and the result. Each exit after this point must pop the
    // frame.
    if (e->PushLocalFrame(static_cast<jint>(args.size()) + 8) != 0) {
        clearException(e);
        return result;
    }
    jclass cls = findAppClass(e, classPath);
    if (!cls) {
        logAt(LogLevel::Warn, "[jni] class %s not found", classPath.c_str());
        e->PopLocalFrame(nullptr);
        return result;
    }
    jmethodID id = e->GetStaticMethodID(cls, method.c_str(), signature.c_str());
    if (!id) {
        clearException(e);
        logAt(LogLevel::Warn, "[jni] static method %s.%s%s not found", classPath.c_str(), method.c_str(), signature.c_str());
        e->PopLocalFrame(nullptr);
        return result;
    }
    std::vector<jvalue> values(args.size());
    std::vector<jobject> locals;
    for (size_t k = 0; k < args.size(); ++k) {
        if (!convert(e, sig.params[k], args[k], values[k], locals)) {
            logAt(LogLevel::Warn, "[jni] argument %zu of %s.%s does not fit %s", k + 1, classPath.c_str(), method.c_str(),
                sig.params[k].c_str());
            e->PopLocalFrame(nullptr);
            return result;
        }
    }
    const jvalue* a = values.empty() ? nullptr : values.data();
    result.found = true;
    switch (sig.ret[0]) {
    case 'V': e->CallStaticVoidMethodA(cls, id, a); break;
    case 'Z': result.value = e->CallStaticBooleanMethodA(cls, id, a) == JNI_TRUE; break;
    case 'B': result.value = int32_t(e->CallStaticByteMethodA(cls, id, a)); break;
    case 'C': result.value = int32_t(e->CallStaticCharMethodA(cls, id, a)); break;
    case 'S': result.value = int32_t(e->CallStaticShortMethodA(cls, id, a)); break;
    case 'I': result.value = int32_t(e->CallStaticIntMethodA(cls, id, a)); break;
    case 'J': result.value = int64_t(e->CallStaticLongMethodA(cls, id, a)); break;
    case 'F': result.value = e->CallStaticFloatMethodA(cls, id, a); break;
    case 'D': result.value = e->CallStaticDoubleMethodA(cls, id, a); break;
    default: {
        jobject o = e->CallStaticObjectMethodA(cls, id, a);
        // The exception test comes first because toString makes JNI calls of its own. An object of
        // another type is not passed on, since its reference ends with the frame.
        if (o && !e->ExceptionCheck() && sig.ret == "Ljava/lang/String;")
            result.value = toString(e, static_cast<jstring>(o));
        break;
    }
    }
    // A primitive returned by a method that threw means nothing, so the value stored above is
    // replaced by the empty variant.
    if (clearException(e)) {
        logAt(LogLevel::Warn, "[jni] %s.%s threw an exception", classPath.c_str(), method.c_str());
        result.value = std::monostate{};
        result.threw = true;
    }
    e->PopLocalFrame(nullptr);  // releases the class, the strings and any returned object
    return result;
}

}  // namespace sk::jni
