/*
 * Provides an OpenGL ES 2 context with no window or surface, drawing into a texture-backed
 * framebuffer of fixed size. The EGL display is set up once per process and shared, while each
 * object owns its context, texture and framebuffer. create() leaves the new context current with
 * its framebuffer bound; when several objects are alive, makeCurrent() must be called before
 * drawing with another one. endFrame() closes each frame by waiting for the GL to finish.
 */
#include "engine/platform/egl/headless_gl.h"
#include "engine/core/log.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstdio>
#include <cstring>

namespace sk {

namespace {

// The surfaceless display is shared by every context of the process and never terminated:
// terminating it would pull the rug from under another live HeadlessGL. Why it is missing is kept
// so that every failed create() can say so.
struct Surfaceless {
    // Stays EGL_NO_DISPLAY on failure, which is how create() knows to log the reason below.
    EGLDisplay display = EGL_NO_DISPLAY;
    char why[128] = "";
};

// The static initialiser runs once, on first use, and its result is kept: a failure is remembered
// too, so later calls don't retry.
const Surfaceless& surfaceless() {
    static Surfaceless s = [] {
        Surfaceless r;
        // Asking with no display returns the client extensions, or null where EGL can't list them.
        const char* ext = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (!ext || !std::strstr(ext, "EGL_MESA_platform_surfaceless")) {
            std::snprintf(r.why, sizeof r.why, "the EGL surfaceless platform is not available");
            return r;
        }
        // An extension entry point, so it is looked up at run time instead of being linked.
        auto getPlatformDisplay =
            (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
        if (!getPlatformDisplay) {
            std::snprintf(r.why, sizeof r.why, "eglGetPlatformDisplayEXT is missing");
            return r;
        }
        EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor)) {
            std::snprintf(r.why, sizeof r.why, "cannot initialise the surfaceless display (error 0x%x)", eglGetError());
            return r;
        }
        r.display = d;
        return r;
    }();
    return s;
}

}  // namespace

std::unique_ptr<HeadlessGL> HeadlessGL::create(int width, int height) {
    if (width <= 0 || height <= 0) {
        log("[egl] invalid framebuffer size %dx%d", width, height);
        return nullptr;
    }
    const Surfaceless& sl = surfaceless();
    if (sl.display == EGL_NO_DISPLAY) {
        log("[egl] %s", sl.why);
        return nullptr;
    }
    EGLDisplay dpy = sl.display;
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        log("[egl] OpenGL ES is not supported by this EGL");
        return nullptr;
    }
    // No surface will ever be made, so any surface type will do.
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, 0,
                                    EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig can succeed with zero matches, hence the separate test of the count.
    if (!eglChooseConfig(dpy, configAttribs, &config, 1, &count) || count < 1) {
        log("[egl] no GLES2 config on the surfaceless display");
        return nullptr;
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext ctx = eglCreateContext(dpy, config, EGL_NO_CONTEXT, contextAttribs);
    if (ctx == EGL_NO_CONTEXT) {
        log("[egl] cannot create a GLES2 context (error 0x%x)", eglGetError());
        return nullptr;
    }
    if (!eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) {
        log("[egl] cannot make a context current without a surface (error 0x%x)", eglGetError());
        // No HeadlessGL owns the context yet, so it must be destroyed by hand.
        eglDestroyContext(dpy, ctx);
        return nullptr;
    }
    // Once the display and context are stored, the destructor does the cleanup for the early
    // returns below.
    std::unique_ptr<HeadlessGL> gl(new HeadlessGL());
    gl->display_ = dpy;
    gl->context_ = ctx;
    gl->width_ = width;
    gl->height_ = height;

    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    if (width > maxSize || height > maxSize) {
        log("[egl] framebuffer %dx%d exceeds the GL maximum %d", width, height, maxSize);
        return nullptr;
    }
    glGenTextures(1, &gl->colour_);
    glBindTexture(GL_TEXTURE_2D, gl->colour_);
    // The default minifying filter expects mipmaps, and this texture has a single level.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &gl->fbo_);
    // Left bound on purpose: without a surface there is no window framebuffer to draw into.
    glBindFramebuffer(GL_FRAMEBUFFER, gl->fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gl->colour_, 0);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        log("[egl] the default framebuffer is incomplete (0x%x)", status);
        return nullptr;
    }
    // The initial viewport comes from a surface, and there is none, so it is set explicitly.
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 0);
    // The texture was allocated without data, so its contents are undefined until this clear.
    glClear(GL_COLOR_BUFFER_BIT);
    return gl;
}

HeadlessGL::~HeadlessGL() {
    if (!context_) return;
    EGLDisplay dpy = (EGLDisplay)display_;
    EGLContext ctx = (EGLContext)context_;
    // GL names belong to a context, so this one must be current or the deletes would hit another
    // context's objects.
    if (eglGetCurrentContext() != ctx) eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx);
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (colour_) glDeleteTextures(1, &colour_);
    // A context that is still current is only marked for destruction, so it is released first. The
    // thread is left with no current context, even if another was current before.
    eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(dpy, ctx);
}

// Rebinds the framebuffer and viewport as well, since drawing may have changed both. On failure it
// returns before touching any GL state.
bool HeadlessGL::makeCurrent() {
    if (!eglMakeCurrent((EGLDisplay)display_, EGL_NO_SURFACE, EGL_NO_SURFACE, (EGLContext)context_)) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, width_, height_);
    return true;
}

// Until the frame is rasterised: a headless frame has no swap to hold the engine back, so
// without this it runs dozens of frames ahead of the rasteriser and then blocks for seconds in
// whichever GL call finds the queue full.
void HeadlessGL::endFrame() { glFinish(); }

// Describes whichever context is current, so this object's should be; a null answer becomes an
// empty string.
const char* HeadlessGL::rendererName() const {
    const GLubyte* s = glGetString(GL_RENDERER);
    return s ? (const char*)s : "";
}

}  // namespace sk
