// Every native symbol the shared library exports, in one place, each under the Java class that
// declares it:
//   com.hollowmint.stagekit.jni.AndroidJNI      the host bridge's four callbacks
//   org.stagekit.lib.StagekitGoogleAnalytics    the analytics forwarding calls
//   org.stagekit.lib.StagekitRenderer           the engine's GL renderer and input entry
//   org.stagekit.lib.StagekitHttp               the host's answer to an HTTP request
// plus the load hook, which also makes the host the engine's sound (HostAudio) and its log. None of them runs game code directly: callbacks go through the host
// bridge (queued to the engine thread when they arrive elsewhere), the renderer entry through the
// application's entry table. No C++ exception leaves these functions.
#include "engine/audio/host/host_audio.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/platform/host/host_bridge.h"
#include "engine/platform/host/host_trace.h"
#include "engine/platform/jni/gl_renderer_choice.h"
#include "engine/platform/jni/host_asset_source.h"
#include "engine/platform/jni/jni_host.h"
#include "engine/platform/jni/jni_log_sink.h"
#include "engine/platform/jni/trace_file.h"
#include "engine/runtime/director.h"
#include "engine/services/host/host_http_backend.h"

#include <jni.h>

#include <cstdlib>

namespace {

sk::jni::JniHost gHost;
sk::host::AppEntry gEntry;
int gStartLevel = 0;        // SK_LEVEL: the level the first initialisation starts, as the runner's --level
bool gInBackground = false;  // a second pause (or resume) in a row changes nothing, as in the runner

template <class F>
void guarded(const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        sk::log("[jni] %s: %s", what, e.what());
    } catch (...) {
        sk::log("[jni] %s failed", what);
    }
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    guarded("load", [&] {
        sk::jni::installTraceFileFromEnvironment();
        // A test host asks for the runner's --seed and --level this way.
        const char* seed = std::getenv("SK_SEED");
        if (seed && *seed) sk::seedRandom(std::strtoull(seed, nullptr, 10));
        if (const char* level = std::getenv("SK_LEVEL"); level && *level) gStartLevel = std::atoi(level);
        // A phone's frames are paced by its display; a test host (one that asks for a trace or
        // a seed) steps a virtual clock and expects every screen change on its frame.
        const char* traced = std::getenv("SK_TRACE_FILE");
        sk::Director::get().setFramesPacedByDisplay(!(seed && *seed) && !(traced && *traced));
        sk::jni::setVM(vm, "com/hollowmint/stagekit/jni/AndroidJNI");
        sk::jni::installHostLogSink();
        sk::host::setCurrentHost(&gHost);
        sk::jni::installHostAssetSource();  // a phone's assets are in its package, read by the host
        sk::Director::get().setAudio(std::make_unique<sk::HostAudio>());
        // A JVM's exit runs exit() on its own thread once every Java thread has stopped, with no
        // GL context current: from then on nothing of the library may call Java or GL. The
        // director is never destroyed, so no scene, renderer or sound teardown runs; this cuts
        // the two ways a late line or request (a static's destructor, a decoding worker) could
        // still reach Java.
        std::atexit([] {
            sk::host::setCurrentHost(nullptr);
            sk::setLogRecordSink(nullptr);
        });
        gEntry = sk::host::applicationEntry();
        if (gEntry.libraryLoaded) gEntry.libraryLoaded();
    });
    return JNI_VERSION_1_4;
}

// --- com.hollowmint.stagekit.jni.AndroidJNI -------------------------------------------------------

JNIEXPORT void JNICALL Java_com_hollowmint_stagekit_jni_AndroidJNI_ScaleMyView(JNIEnv* env, jclass, jstring text) {
    guarded("ScaleMyView", [&] { sk::host::deliverScaleMyView(sk::jni::toString(env, text)); });
}

JNIEXPORT void JNICALL Java_com_hollowmint_stagekit_jni_AndroidJNI_isAdColonyAdAvailable(JNIEnv*, jclass) {
    guarded("isAdColonyAdAvailable", [] { sk::host::deliverAdAvailable(); });
}

JNIEXPORT void JNICALL Java_com_hollowmint_stagekit_jni_AndroidJNI_AdColonyVideoShown(JNIEnv*, jclass) {
    guarded("AdColonyVideoShown", [] { sk::host::deliverVideoShown(); });
}

JNIEXPORT void JNICALL Java_com_hollowmint_stagekit_jni_AndroidJNI_saveShareCallback(JNIEnv*, jclass) {
    guarded("saveShareCallback", [] { sk::host::deliverShareDone(); });
}

// --- org.stagekit.lib.StagekitGoogleAnalytics ---------------------------------------------------

JNIEXPORT void JNICALL Java_org_stagekit_lib_StagekitGoogleAnalytics_setTrackUncaughtExceptionsJni(JNIEnv*, jclass,
                                                                                                  jboolean on) {
    bool b = on == JNI_TRUE;
    guarded("setTrackUncaughtExceptions", [b] {
        sk::host::deliver([b](const sk::host::Callbacks& c) {
            if (c.analytics.setTrackUncaughtExceptions) c.analytics.setTrackUncaughtExceptions(b);
        });
    });
}

JNIEXPORT void JNICALL Java_org_stagekit_lib_StagekitGoogleAnalytics_setDispatchIntervalJni(JNIEnv*, jclass,
                                                                                           jint seconds) {
    int n = seconds;
    guarded("setDispatchInterval", [n] {
        sk::host::deliver([n](const sk::host::Callbacks& c) {
            if (c.analytics.setDispatchInterval) c.analytics.setDispatchInterval(n);
        });
    });
}

JNIEXPORT void JNICALL Java_org_stagekit_lib_StagekitGoogleAnalytics_setTrackerWithTrackingIdJni(JNIEnv* env, jclass,
                                                                                                jstring id) {
    guarded("setTrackerWithTrackingId", [&] {
        sk::host::deliver([s = sk::jni::toString(env, id)](const sk::host::Callbacks& c) {
            if (c.analytics.setTrackerWithTrackingId) c.analytics.setTrackerWithTrackingId(s);
        });
    });
}

JNIEXPORT void JNICALL Java_org_stagekit_lib_StagekitGoogleAnalytics_sendScreenJni(JNIEnv* env, jclass, jstring name) {
    guarded("sendScreen", [&] {
        sk::host::deliver([s = sk::jni::toString(env, name)](const sk::host::Callbacks& c) {
            if (c.analytics.sendScreen) c.analytics.sendScreen(s);
        });
    });
}

JNIEXPORT void JNICALL Java_org_stagekit_lib_StagekitGoogleAnalytics_sendEventJni(JNIEnv* env, jclass, jstring category,
                                                                                 jstring action, jstring label,
                                                                                 jint value) {
    guarded("sendEvent", [&] {
        sk::host::deliver([c1 = sk::jni::toString(env, category), a = sk::jni::toString(env, action),
                           l = sk::jni::toString(env, label), v = int(value)](const sk::host::Callbacks& c) {
            if (c.analytics.sendEvent) c.analytics.sendEvent(c1, a, l, v);
        });
    });
}

JNIEXPORT void JNICALL Java_org_stagekit_lib_StagekitGoogleAnalytics_setCustomDimensionJni(JNIEnv* env, jclass,
                                                                                          jint index, jstring value) {
    guarded("setCustomDimension", [&] {
        sk::host::deliver([i = int(index), s = sk::jni::toString(env, value)](const sk::host::Callbacks& c) {
            if (c.analytics.setCustomDimension) c.analytics.setCustomDimension(i, s);
        });
    });
}

// --- org.stagekit.lib.StagekitHttp ------------------------------------------------------------
// Called on the host's worker thread; the reply is queued for the engine thread.

JNIEXPORT void JNICALL Java_org_stagekit_lib_StagekitHttp_nativeReply(JNIEnv* env, jclass, jlong ticket, jint status,
                                                                      jbyteArray body, jboolean cutAtCap,
                                                                      jstring error) {
    guarded("StagekitHttp.nativeReply", [&] {
        std::string bytes;
        if (body) {
            jsize n = env->GetArrayLength(body);
            bytes.resize(static_cast<size_t>(n));
            if (n > 0) env->GetByteArrayRegion(body, 0, n, reinterpret_cast<jbyte*>(bytes.data()));
            if (env->ExceptionCheck()) {
                env->ExceptionClear();
                bytes.clear();
            }
        }
        sk::hostHttpReply(static_cast<int64_t>(ticket), status, std::move(bytes), cutAtCap == JNI_TRUE,
                          sk::jni::toString(env, error));
    });
}

// --- org.stagekit.lib.StagekitRenderer ----------------------------------------------------------
// Called on the GL thread. The Java side measures the frame time, so a host that runs frames on a
// virtual clock (the contract tests) passes its own dt.

JNIEXPORT void JNICALL Java_org_stagekit_lib_StagekitRenderer_nativeInit(JNIEnv*, jclass, jint width, jint height) {
    guarded("nativeInit", [&] {
        sk::host::bindEngineThread();
        // The first initialisation picks the renderer; later ones only re-create GL state.
        static bool rendererChosen = false;
        if (!rendererChosen) {
            rendererChosen = true;
            sk::jni::useCurrentGlContext();
        }
        const bool first = gEntry.launched && !gEntry.launched();
        if (gEntry.rendererInit) gEntry.rendererInit(width, height);
        if (first && gStartLevel != 0 && !(gEntry.startLevel && gEntry.startLevel(gStartLevel)))
            sk::log("[jni] SK_LEVEL=%d: this library has no such level to start", gStartLevel);
    });
}

JNIEXPORT void JNICALL Java_org_stagekit_lib_StagekitRenderer_nativeOnSurfaceChanged(JNIEnv*, jclass, jint width,
                                                                                    jint height) {
    guarded("nativeOnSurfaceChanged", [&] {
        if (gEntry.surfaceChanged) gEntry.surfaceChanged(width, height);
    });
}

JNIEXPORT void JNICALL Java_org_stagekit_lib_StagekitRenderer_nativeRender(JNIEnv*, jclass, jfloat dt) {
    guarded("nativeRender", [&] {
        // A frame's lines carry the time it started at, as the runner's trace does.
        if (gEntry.frame) gEntry.frame(dt);
        sk::jni::advanceTraceClock(dt);
    });
}

static void background(bool on) {
    if (on == gInBackground) return;
    gInBackground = on;
    sk::host::traceBackground(on);
    if (on && gEntry.enteredBackground) gEntry.enteredBackground();
    if (!on && gEntry.willEnterForeground) gEntry.willEnterForeground();
}

JNIEXPORT void JNICALL Java_org_stagekit_lib_StagekitRenderer_nativeOnPause(JNIEnv*, jclass) {
    guarded("nativeOnPause", [] { background(true); });
}

JNIEXPORT void JNICALL Java_org_stagekit_lib_StagekitRenderer_nativeOnResume(JNIEnv*, jclass) {
    guarded("nativeOnResume", [] { background(false); });
}

static void queueTouch(sk::TouchPhase phase, jint id, jfloat x, jfloat y) {
    guarded("touch", [&] {
        sk::host::traceTouch(phase, sk::Vec2{x, y});
        sk::Director::get().queueTouch(phase, id, sk::Vec2{x, y});
    });
}

JNIEXPORT void JNICALL Java_org_stagekit_lib_StagekitRenderer_nativeTouchesBegin(JNIEnv*, jclass, jint id, jfloat x,
                                                                                jfloat y) {
    queueTouch(sk::TouchPhase::Began, id, x, y);
}
JNIEXPORT void JNICALL Java_org_stagekit_lib_StagekitRenderer_nativeTouchesMove(JNIEnv*, jclass, jint id, jfloat x,
                                                                               jfloat y) {
    queueTouch(sk::TouchPhase::Moved, id, x, y);
}
JNIEXPORT void JNICALL Java_org_stagekit_lib_StagekitRenderer_nativeTouchesEnd(JNIEnv*, jclass, jint id, jfloat x,
                                                                              jfloat y) {
    queueTouch(sk::TouchPhase::Ended, id, x, y);
}
JNIEXPORT void JNICALL Java_org_stagekit_lib_StagekitRenderer_nativeTouchesCancel(JNIEnv*, jclass, jint id, jfloat x,
                                                                                 jfloat y) {
    queueTouch(sk::TouchPhase::Cancelled, id, x, y);
}

/// Android's back key (KEYCODE_BACK = 4); true when the engine took the key.
JNIEXPORT jboolean JNICALL Java_org_stagekit_lib_StagekitRenderer_nativeKeyDown(JNIEnv*, jclass, jint keyCode) {
    if (keyCode != 4) return JNI_FALSE;
    guarded("nativeKeyDown", [] {
        sk::host::traceBackKey();
        sk::Director::get().queueBackKey();
    });
    return JNI_TRUE;
}

}  // extern "C"
