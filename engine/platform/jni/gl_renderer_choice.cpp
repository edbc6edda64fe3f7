/*
 * Hands the director a GLES2 renderer when EGL reports a current context, and otherwise leaves its
 * renderer untouched and returns false.
 */
#include "engine/platform/jni/gl_renderer_choice.h"

#include "engine/core/log.h"
#include "engine/runtime/director.h"

#if SK_JNI_GLES2
#include "engine/render/gles2/gles2_renderer.h"

#include <EGL/egl.h>
#endif

namespace sk::jni {

bool useCurrentGlContext() {
#if SK_JNI_GLES2
    // EGL tracks the current context per thread, so this has to run on the thread that will draw.
    if (eglGetCurrentContext() == EGL_NO_CONTEXT) {
        log("[jni] no GL context is current at nativeInit: the library draws nothing");
        return false;
    }
    auto renderer = Gles2Renderer::create();
    if (!renderer) return false;  // create() logged why
    Director::get().setRenderer(std::move(renderer));
    return true;
#else
    log("[jni] built without GLES2: the library draws nothing");
    return false;
#endif
}

}  // namespace sk::jni
