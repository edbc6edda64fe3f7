// The drawing interface the scene visit feeds. Nodes emit textured quads (or indexed triangles)
// in the current projection's coordinates; a backend batches them and flushes on a change of
// texture or blend. Backends: GLES2 (render/gles2, Android and desktop, also headless on EGL)
// and null (render/null, counts what it is given and draws nothing; logic tests).
#pragma once
#include "engine/core/color.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/render/image.h"
#include "engine/render/texture.h"

#include <optional>

namespace sk {

class TextureCache;

enum class BlendFactor : uint8_t {
    Zero, One, SrcColor, OneMinusSrcColor, SrcAlpha, OneMinusSrcAlpha,
    DstAlpha, OneMinusDstAlpha, DstColor, OneMinusDstColor,
};

struct BlendFunc {
    BlendFactor src = BlendFactor::One;
    BlendFactor dst = BlendFactor::OneMinusSrcAlpha;
    constexpr bool operator==(const BlendFunc&) const = default;
};
/// Normal blending of premultiplied textures (the engine's default).
constexpr BlendFunc kBlendNormal{BlendFactor::One, BlendFactor::OneMinusSrcAlpha};
constexpr BlendFunc kBlendAdditive{BlendFactor::One, BlendFactor::One};

/// One vertex: position, texture coordinate (0..1, v down from the image's top row), premultiplied
/// colour, and the premultiplied dark colour of two-colour tint (black, the default, is the plain
/// tint: drawn = texel x colour + (texel alpha - texel) x dark).
struct Vertex {
    float x = 0, y = 0;
    float u = 0, v = 0;
    Color4B color;
    Color4B dark{0, 0, 0, 0};
};

/// An off-screen framebuffer with a colour texture that sprites can show.
class RenderTarget : public Ref {
public:
    int width = 0, height = 0;
    RefPtr<Texture> texture;
    unsigned fbo = 0, generation = 0;  ///< backend bookkeeping
};

class Renderer {
public:
    virtual ~Renderer() = default;
    virtual const char* name() const = 0;

    /// Starts a frame on the window's framebuffer of the given pixel size.
    virtual void beginFrame(int viewWidth, int viewHeight) = 0;
    virtual void clear(Color4F color) = 0;
    /// Coordinates in `visible` map onto the whole current target (y up).
    virtual void setProjection(const Rect& visible) = 0;
    /// Queues a quad; vertices in the order bottom-left, bottom-right, top-left, top-right.
    /// A null texture draws the vertex colours alone.
    virtual void drawQuad(Texture* tex, BlendFunc blend, const Vertex v[4]) = 0;
    /// Queues indexed triangles (skeleton meshes, grid tiles).
    virtual void drawTriangles(Texture* tex, BlendFunc blend, const Vertex* v, int vertexCount,
                               const uint16_t* indices, int indexCount) = 0;
    /// Sends what is queued.
    virtual void flush() = 0;
    virtual void endFrame() = 0;

    virtual RefPtr<RenderTarget> createTarget(int width, int height) = 0;
    /// Draws go into the target until endTarget(); targets nest.
    virtual void beginTarget(RenderTarget* target, bool clear, Color4F clearColor) = 0;
    virtual void endTarget() = 0;
    /// Pixels of a target (null: the window), top row first, premultiplied.
    virtual std::optional<Image> readPixels(RenderTarget* target) = 0;

    /// Draw calls of the last finished frame.
    virtual int drawCalls() const = 0;
    virtual int maxTextureSize() const { return 4096; }
    /// The GL context was lost and re-created: forget every handle.
    virtual void contextRecreated() {}
    /// After a frame: sends textures that are not on the GPU yet (the cache's, and the pictures
    /// decoded ahead for a coming screen) within a small time budget, so that the frame that
    /// first shows them has nothing left to upload. A backend without a GPU does nothing.
    virtual void uploadAhead(TextureCache& textures) { (void)textures; }
    /// Milliseconds the frame in progress, or the last one, spent uploading texture pixels: on the
    /// wall clock, and of the engine thread's CPU time (what the upload budget counts).
    virtual double uploadMs() const { return 0; }
    virtual double uploadCpuMs() const { return 0; }
};

}  // namespace sk
