/* The JVM test host's GL view: what GLSurfaceView does for an Android app, on Mesa's EGL
 * surfaceless platform. makeCurrent() creates a GLES2 context with a pbuffer surface of the
 * view's size and makes it current on the calling thread (the host's GL thread), so the
 * library's nativeInit finds it as it finds a GL view's context; framebuffer 0 is the view.
 * readPixels() reads the view back for the tests, top row first. destroy() drops the surface
 * and the context, as a GL view does when the app goes to the background.
 *
 * Java class TestGL (default package). Not part of the library: the test build compiles it. */
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <jni.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static EGLDisplay gDisplay = EGL_NO_DISPLAY;
static EGLSurface gSurface = EGL_NO_SURFACE;
static EGLContext gContext = EGL_NO_CONTEXT;
static int gWidth, gHeight;

static void say(const char *what) { fprintf(stderr, "TestGL: %s (EGL error 0x%x)\n", what, eglGetError()); }

static EGLDisplay display(void) {
    if (gDisplay != EGL_NO_DISPLAY) return gDisplay;
    const char *ext = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!ext || !strstr(ext, "EGL_MESA_platform_surfaceless")) {
        fprintf(stderr, "TestGL: the EGL surfaceless platform is not available\n");
        return EGL_NO_DISPLAY;
    }
    PFNEGLGETPLATFORMDISPLAYEXTPROC getDisplay =
        (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    if (!getDisplay) return EGL_NO_DISPLAY;
    EGLDisplay d = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, NULL);
    EGLint major = 0, minor = 0;
    if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor)) {
        say("cannot initialise the surfaceless display");
        return EGL_NO_DISPLAY;
    }
    gDisplay = d;
    return d;
}

static void destroy(void) {
    if (gDisplay == EGL_NO_DISPLAY) return;
    eglMakeCurrent(gDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (gSurface != EGL_NO_SURFACE) eglDestroySurface(gDisplay, gSurface);
    if (gContext != EGL_NO_CONTEXT) eglDestroyContext(gDisplay, gContext);
    gSurface = EGL_NO_SURFACE;
    gContext = EGL_NO_CONTEXT;
}

/* A new context and surface of this size, current on the calling thread; false when EGL cannot. */
JNIEXPORT jboolean JNICALL Java_TestGL_makeCurrent(JNIEnv *env, jclass cls, jint width, jint height) {
    (void)env;
    (void)cls;
    EGLDisplay d = display();
    if (d == EGL_NO_DISPLAY || width <= 0 || height <= 0) return JNI_FALSE;
    destroy();
    if (!eglBindAPI(EGL_OPENGL_ES_API)) return JNI_FALSE;
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                    EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                    EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    if (!eglChooseConfig(d, configAttribs, &config, 1, &count) || count < 1) {
        say("no GLES2 pbuffer config");
        return JNI_FALSE;
    }
    const EGLint surfaceAttribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    gSurface = eglCreatePbufferSurface(d, config, surfaceAttribs);
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    gContext = eglCreateContext(d, config, EGL_NO_CONTEXT, contextAttribs);
    if (gSurface == EGL_NO_SURFACE || gContext == EGL_NO_CONTEXT || !eglMakeCurrent(d, gSurface, gSurface, gContext)) {
        say("cannot make a GLES2 context current");
        destroy();
        return JNI_FALSE;
    }
    gWidth = width;
    gHeight = height;
    glViewport(0, 0, width, height);
    return JNI_TRUE;
}

/* No context current on this thread any more; the context and its surface stay. */
JNIEXPORT void JNICALL Java_TestGL_release(JNIEnv *env, jclass cls) {
    (void)env;
    (void)cls;
    if (gDisplay != EGL_NO_DISPLAY) eglMakeCurrent(gDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

/* The context and its surface are gone, with every GL object made in them. */
JNIEXPORT void JNICALL Java_TestGL_destroy(JNIEnv *env, jclass cls) {
    (void)env;
    (void)cls;
    destroy();
}

/* The view's pixels, RGBA, top row first (null without a current context). */
JNIEXPORT jbyteArray JNICALL Java_TestGL_readPixels(JNIEnv *env, jclass cls) {
    (void)cls;
    if (gContext == EGL_NO_CONTEXT || eglGetCurrentContext() != gContext) return NULL;
    const size_t row = (size_t)gWidth * 4, size = row * (size_t)gHeight;
    unsigned char *pixels = malloc(size);
    if (!pixels) return NULL;
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, gWidth, gHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)bound);
    jbyteArray out = (*env)->NewByteArray(env, (jsize)size);
    if (out) {
        for (int y = 0; y < gHeight; ++y)
            (*env)->SetByteArrayRegion(env, out, (jsize)(row * (size_t)y), (jsize)row,
                                       (const jbyte *)(pixels + row * (size_t)(gHeight - 1 - y)));
    }
    free(pixels);
    return out;
}

JNIEXPORT jint JNICALL Java_TestGL_width(JNIEnv *env, jclass cls) {
    (void)env;
    (void)cls;
    return gWidth;
}

JNIEXPORT jint JNICALL Java_TestGL_height(JNIEnv *env, jclass cls) {
    (void)env;
    (void)cls;
    return gHeight;
}
