// The host bridge: how the library reaches the program it runs in, and how that program's
// callbacks reach the library.
//
// Requests: call() looks up a static method of a host class by class path, method name and JNI
// signature ("com/x/Y", "showMore", "()V") and calls it with typed arguments. The process-wide
// current host (a JVM through JNI on a device, the desktop runner's logging host, a test's
// recording host) is set once by the host program. Every request writes one trace line
//   host.call class=<path> method=<name> sig=<signature> args=[<v>,<v>...]
// (strings quoted with trace::quote, bools 1/0, numbers in decimal), whether or not the host has
// the method; a missing class or method skips the request and reports found = false.
//
// Callbacks: the host program delivers the library's native callbacks through the deliver*()
// functions; the application registers what they do with setCallbacks(). A callback that arrives
// on the engine thread runs at once; one that arrives on any other thread (or before the engine
// thread is known) is queued and runs in pumpCallbacks(), which the frame loop calls once per
// frame on the engine thread, so game state is only ever touched there. The only lock is the
// short one around the queue.
//
// It does not know about JNI, SDL or the game; engine/platform/jni implements a Host over JNI.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace sk::host {

/// One argument or return value. monostate = no value (void, or an object the caller ignores).
using Value = std::variant<std::monostate, bool, int32_t, int64_t, float, double, std::string>;

struct CallResult {
    bool found = false;  ///< the class and the method exist and the call was made
    Value value;         ///< the return value for primitive and String returns, else monostate
    bool threw = false;  ///< the method was called and threw (the exception is not passed on)
};

/// A program that answers host requests.
class Host {
public:
    virtual ~Host() = default;
    /// Calls the static method; must not throw; returns found = false when it is missing.
    virtual CallResult call(const std::string& classPath, const std::string& method,
                            const std::string& signature, const std::vector<Value>& args) = 0;
};

/// Sets the process-wide host (not owned; nullptr = none, requests are then only traced).
void setCurrentHost(Host* host);
Host* currentHost();

/// Makes one request through the current host, after writing its trace line.
CallResult call(const std::string& classPath, const std::string& method,
                const std::string& signature, const std::vector<Value>& args = {});

/// Formats arguments as they appear in the trace line: [1,"13",2.5].
std::string formatArgs(const std::vector<Value>& args);

// --- native callbacks ------------------------------------------------------------------------

/// What the library does when the host calls back. Empty functions are ignored.
struct Callbacks {
    std::function<void(const std::string& text)> scaleMyView;  ///< banner shrinks the view
    std::function<void()> adAvailable;                         ///< a rewarded video is available
    std::function<void()> videoShown;                          ///< the rewarded video finished
    std::function<void()> shareDone;                           ///< the share sheet finished

    /// Analytics calls the host's analytics class forwards to the library (and back to itself).
    struct Analytics {
        std::function<void(bool)> setTrackUncaughtExceptions;
        std::function<void(int)> setDispatchInterval;
        std::function<void(const std::string&)> setTrackerWithTrackingId;
        std::function<void(const std::string&)> sendScreen;
        std::function<void(const std::string&, const std::string&, const std::string&, int)> sendEvent;
        std::function<void(int, const std::string&)> setCustomDimension;
    } analytics;
};

/// Replaces the registered callbacks (the application does this when the library loads, before
/// the engine thread runs; later only on the engine thread).
void setCallbacks(Callbacks callbacks);

/// Marks the calling thread as the engine thread (the host's renderer thread, on its first call).
void bindEngineThread();
/// True only on the bound engine thread.
bool onEngineThread();

/// Runs fn with the registered callbacks: at once on the engine thread, else queued for
/// pumpCallbacks() (also queued while no engine thread is bound yet).
void deliver(std::function<void(const Callbacks&)> fn);
/// The four callbacks of the host's bridge class, through deliver().
void deliverScaleMyView(std::string text);
void deliverAdAvailable();
void deliverVideoShown();
void deliverShareDone();

/// Runs the callbacks queued from other threads, in arrival order (engine thread, once per frame).
void pumpCallbacks();
/// Number of callbacks waiting in the queue.
size_t pendingCallbacks();

// --- the application behind a host library ----------------------------------------------------

/// The entry points of the application linked into a host library; the JNI layer calls them.
struct AppEntry {
    void (*libraryLoaded)() = nullptr;
    void (*rendererInit)(int width, int height) = nullptr;
    void (*surfaceChanged)(int width, int height) = nullptr;
    void (*frame)(float dt) = nullptr;
    void (*enteredBackground)() = nullptr;
    void (*willEnterForeground)() = nullptr;
    /// True once the first rendererInit has launched the application.
    bool (*launched)() = nullptr;
    /// Starts level N as the desktop runner's --level does (after the launch); false when the
    /// application has no such level.
    bool (*startLevel)(int level) = nullptr;
};
/// Defined by the application (not by the engine): its entry points. Only host libraries that
/// link an application reference it.
AppEntry applicationEntry();

}  // namespace sk::host
