// A GL ES 2 context that needs no display: Mesa's EGL surfaceless platform (llvmpipe where there
// is no GPU), made current with no surface at all, and a framebuffer object of the requested size
// bound as the default target. The GLES2 renderer draws into it like into a window and
// readPixels reads it back. Used by the pixel tests, the benchmarks and the runner's screenshot
// mode. It does not present anything, resize, or share contexts between threads.
#pragma once
#include <memory>

namespace sk {

class HeadlessGL {
public:
    /// Creates and makes current a context with a w x h RGBA framebuffer; null (with one
    /// "[egl] ..." log line) when EGL surfaceless or GLES2 is not available.
    static std::unique_ptr<HeadlessGL> create(int width, int height);
    ~HeadlessGL();
    HeadlessGL(const HeadlessGL&) = delete;
    HeadlessGL& operator=(const HeadlessGL&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    /// The FBO that stands in for the window (bound after create()).
    unsigned framebuffer() const { return fbo_; }
    /// Makes this context current again and binds its framebuffer.
    bool makeCurrent();
    /// Ends a frame: returns once everything drawn so far is rasterised, as a swap paces a
    /// window. Nothing presents a headless frame, so without this the driver queues frame after
    /// frame and holds the memory of each (hundreds of MB a minute at 1024 x 768).
    void endFrame();
    /// Renderer string of the driver ("llvmpipe (LLVM ...)").
    const char* rendererName() const;

private:
    HeadlessGL() = default;
    void* display_ = nullptr;
    void* context_ = nullptr;
    unsigned fbo_ = 0, colour_ = 0;
    int width_ = 0, height_ = 0;
};

}  // namespace sk
