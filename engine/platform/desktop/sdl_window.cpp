/*
 * Owns an SDL window and its OpenGL ES 2 context, from creation to teardown, and feeds SDL's event
 * queue through the input mapper. create() either returns a window whose context is current and
 * checked, or fills in the error and undoes what it had set up. After that the caller polls, draws
 * and swaps; the pixel scale is kept in step with resizes so mouse positions land on framebuffer
 * pixels.
 */
#include "engine/platform/desktop/sdl_window.h"
#include "engine/platform/desktop/gl_driver_pin.h"

#include <SDL2/SDL.h>
#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace sk::desktop {

std::unique_ptr<DesktopWindow> DesktopWindow::create(const std::string& title, int width, int height, std::string& error) {
    if (width < 1 || height < 1) {
        error = "window size must be at least 1 x 1";
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {  // counted: each window quits its own
        error = std::string("cannot start SDL video: ") + SDL_GetError();
        return nullptr;
    }
    // SDL reads these attributes when it creates the window and context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    // From here the object owns the video subsystem reference: each early return below runs the
    // destructor, which releases whatever exists so far.
    std::unique_ptr<DesktopWindow> w(new DesktopWindow());
    w->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w->window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        error = std::string("cannot create an OpenGL ES 2 context: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(w->window_, w->context_);
    // Has to follow context creation, which is what loads the driver to be pinned.
    pinGlDriverForLeakCheck();
    const char* version = (const char*)glGetString(GL_VERSION);
    // ES contexts report a version beginning "OpenGL ES"; a desktop GL string starts with its
    // number and is refused.
    if (!version || std::strncmp(version, "OpenGL ES", 9) != 0) {
        error = std::string("the GL context is not OpenGL ES 2 (got ") + (version ? version : "nothing") + ")";
        return nullptr;
    }
    SDL_GL_SetSwapInterval(0);  // the runner paces frames itself at the director's interval
    w->updatePixelScale();
    return w;
}

// Releases in reverse order of creation; either handle may be null when create() gave up halfway.
DesktopWindow::~DesktopWindow() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Drawable pixels per window unit: an 800 x 600 window with a 1600 x 1200 drawable gives 2 and 2.
// If a size is zero the previous scale stays.
void DesktopWindow::updatePixelScale() {
    int ww = 0, wh = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GL_GetDrawableSize(window_, &pw, &ph);
    if (ww > 0 && wh > 0 && pw > 0 && ph > 0) input_.setPixelScale((float)pw / ww, (float)ph / wh);
}

std::vector<HostEvent> DesktopWindow::poll() {
    std::vector<HostEvent> out;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // Updated before mapping, so this event and those after it in the queue use the new scale.
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) updatePixelScale();
        for (auto& h : input_.map(e)) out.push_back(h);
    }
    return out;
}

void DesktopWindow::swap() { SDL_GL_SwapWindow(window_); }

int DesktopWindow::pixelWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return std::max(w, 1);
}

int DesktopWindow::pixelHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return std::max(h, 1);
}

void DesktopWindow::resize(int width, int height) { SDL_SetWindowSize(window_, width, height); }

// Goes through SDL's queue, so the request surfaces in a later poll() like any other event.
void DesktopWindow::requestClose() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

void DesktopWindow::setTitle(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

std::string DesktopWindow::glDescription() const {
    auto str = [](GLenum e) {
        const char* s = (const char*)glGetString(e);
        return std::string(s ? s : "?");
    };
    return str(GL_VERSION) + " (" + str(GL_RENDERER) + ")";
}

}  // namespace sk::desktop
