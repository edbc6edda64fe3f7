// The GLES 2.0 backend of the Renderer interface. Every quad and triangle list the scene visit
// emits goes into one client-side vertex stream; the stream is sent with one draw call whenever
// the texture, the blend function or the target changes, when it is full, or at flush(). Pure
// quad runs use a fixed index buffer; a run that mixes in indexed triangles builds its indices.
//
// Textures (premultiplied RGBA) are uploaded on first draw and again when their revision or the
// context generation changes; a picture larger than the GL maximum is scaled down, with a log
// line. A picture of more than 2 MiB is kept as strips of rows of at most 2 MiB, each its own GL
// texture holding one row of its neighbours at each seam, so that making its storage (what costs
// most) can go over several frames; the quads and triangle lists drawn from it are cut at the
// seams and drawn strip by strip, and filter across them as one texture would.
//
// Render targets are an FBO with a colour texture (flippedY); the rectangle of a target that a
// frame drew into is read back into its texture's pixels at the end of that frame, so what the
// target holds survives a context loss. readPixels returns the top row first. Three shader
// programs from one source, each run drawn with the least it needs (white vertices, a tint, the
// two-colour tint) and the same pixels; no depth, stencil or mipmaps.
//
// After a new GL context, contextRecreated() forgets every old GL name (never deleting one),
// builds the program, buffers and GL state again and bumps the context generation; textures and
// targets are made again from their kept pixels on their next use.
//
// Needs a current GLES2 context for its whole life, and must be destroyed before the context.
// It does not create contexts or windows (platform/egl, platform/desktop do).
#pragma once
#include "engine/render/picture_coverage.h"
#include "engine/render/renderer.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace sk {

class Gles2Renderer : public Renderer {
public:
    /// Builds the shader and buffers in the current context; the framebuffer bound at this moment
    /// stands for the window. Null (with a "[gles2] ..." line) when set-up fails. 32-bit indices
    /// are used where the driver has them unless `allowUintIndices` is false (as on GPUs without
    /// OES_element_index_uint: runs then split at 16,384 quads).
    static std::unique_ptr<Gles2Renderer> create(bool allowUintIndices = true);
    ~Gles2Renderer() override;

    const char* name() const override { return "gles2"; }
    void beginFrame(int viewWidth, int viewHeight) override;
    void clear(Color4F color) override;
    void setProjection(const Rect& visible) override;
    void drawQuad(Texture* tex, BlendFunc blend, const Vertex v[4]) override;
    void drawTriangles(Texture* tex, BlendFunc blend, const Vertex* v, int vertexCount,
                       const uint16_t* indices, int indexCount) override;
    void flush() override;
    void endFrame() override;

    RefPtr<RenderTarget> createTarget(int width, int height) override;
    void beginTarget(RenderTarget* target, bool clear, Color4F clearColor) override;
    void endTarget() override;
    std::optional<Image> readPixels(RenderTarget* target) override;

    int drawCalls() const override { return lastDrawCalls_; }
    int maxTextureSize() const override { return maxTextureSize_; }
    void contextRecreated() override;
    /// Up to 2 ms of the engine thread's CPU time after each frame (what a frame can spare beside
    /// its own work on a phone): storage (a big picture's strip by strip) goes first in a frame,
    /// rows in bands over the next ones, and a texture drawn before it is all there gets the rest
    /// of its rows at once.
    void uploadAhead(TextureCache& textures) override;
    void setUploadAheadBudget(double ms) { aheadBudgetMs_ = ms; }
    /// A picture of more bytes than this (2 MiB) is kept as strips of rows of at most this many
    /// bytes each, each its own GL texture, so that making its storage spreads over frames too;
    /// a sprite drawing from one costs a draw call per strip it covers. Applies to textures
    /// sent from then on.
    void setStripBytes(size_t bytes) { stripBytes_ = std::max<size_t>(bytes, 1); }
    /// The last frame's uploads: those of its draw, of the build before it, and ahead after it.
    double uploadMs() const override { return lastUpload_.wallMs; }
    double uploadCpuMs() const override { return lastUpload_.cpuMs; }

    /// The framebuffer that stands for the window (0 on a real window; an FBO headless).
    void setWindowFramebuffer(unsigned fbo) { windowFbo_ = fbo; }
    /// Draw calls sent since beginFrame (the frame in progress).
    int drawCallsSoFar() const { return drawCalls_; }
    /// The size of the largest quad run one draw call can take.
    int maxQuadsPerDraw() const { return maxVertices_ / 4; }

    struct ReleaseQueue;  // GL names whose owners died; deleted at the next frame boundary

private:
    Gles2Renderer() = default;
    bool setUp();
    void applyState();
    void applyProjection();
    unsigned ensureTexture(Texture* tex);
    void bindTextureName(Texture* tex);
    bool sentAsIs(const Texture& tex) const;
    struct StripLayout {
        int count, rows;  // strips, and the picture's rows in each (the last may have fewer)
    };
    int stripCountFor(const Texture& tex) const;
    static StripLayout stripsOf(const Texture& tex);
    void beginRows(Texture* tex);
    void dropStrips(Texture* tex);
    void makeStrips(Texture* tex, int upTo);
    int rowsWithStorage(const Texture& tex) const;
    void noteCoverage(Texture* t, const Image& premultiplied);
    void sendRows(Texture* tex, int from, int to);
    bool sendAhead(Texture& tex, double leftMs);  // false once the frame's budget is spent
    bool allocateTarget(RenderTarget* t);
    void bindTargetFramebuffer();
    void switchBatch(Texture* tex, BlendFunc blend);
    static bool opaqueRun(const Texture* tex, BlendFunc blend);
    static bool keepsOpaqueTexels(BlendFunc blend);
    void noteOccluder(const Vertex v[4]);
    bool uncovered(size_t heldRun);
    void drawRun();
    void stopHolding();
    void dropHeld();
    bool coversWindow(const Vertex v[4]) const;
    void appendQuad(const Vertex v[4]);
    bool clipsEnough(const Vertex whole[4], const Vertex shown[4]);
    PixelMap pixelMap() const;
    bool outsideClip(const Vertex* v, int count) const;
    struct Bounds {
        float x0, y0, x1, y1;
    };
    Bounds pixelBounds(const Vertex* v, int count) const;
    PixelBox pixelBoxOf(const Vertex* v, int count = 4) const;
    bool drawCovered(const Vertex v[4], const Vertex* shown);
    void emit(const Vertex* v, int vertexCount, const uint16_t* indices, int indexCount);
    void drawStriped(const Vertex* v, int vertexCount, const uint16_t* indices, int indexCount);
    void grow(int moreVertices);
    void releasePending();
    void keepTargetContents();
    void markChanged(const Vertex* v, int count);
    void markAllChanged(RenderTarget* t);
    struct Changed;
    Changed& changedEntry(RenderTarget* t);

    unsigned generation_ = 0;
    // How a run's texels are coloured: as they are (white vertices), scaled by the vertex colour,
    // or with the two-colour tint (a dark colour that is not black). Each has its own program.
    enum Shading { kPlain, kTinted, kTwoColour, kShadings };
    struct Program {
        unsigned id = 0;
        int locProj = -1, locTex = -1;
        bool projectionKnown = false;  // u_proj holds projection_
    };
    static constexpr unsigned kLocPos = 0, kLocUv = 1, kLocColor = 2, kLocDark = 3;
    Program programs_[kShadings];
    int curProgram_ = -1;
    void useShading(Shading k);
    void noteVertices(const Vertex* v, int count);
    unsigned vbo_ = 0, quadIbo_ = 0, dynIbo_ = 0;
    bool uintIndices_ = false, allowUint_ = true;
    int maxVertices_ = 0, maxTextureSize_ = 0;
    unsigned windowFbo_ = 0;
    int viewW_ = 0, viewH_ = 0;
    Rect projection_{0, 0, 1, 1};

    RefPtr<Texture> white_;
    std::vector<Vertex> verts_;
    int vertCount_ = 0;
    std::vector<uint32_t> indices_;   // only while the current run holds triangles
    std::vector<uint16_t> indices16_; // upload scratch when 32-bit indices are unsupported
    bool indexed_ = false;
    RefPtr<Texture> curTex_;
    unsigned curHandle_ = 0;
    bool curStriped_ = false;  // the run's texture is kept in strips; curStrip_ is the one bound
    int curStrip_ = 0;
    std::vector<std::pair<int, int>> stripSpans_;  // scratch: the strips each triangle crosses
    BlendFunc curBlend_ = kBlendNormal;
    BlendFunc glBlend_ = kBlendNormal;
    bool blendKnown_ = false;
    bool blendOn_ = true;       // GL_BLEND as last set
    bool batchOpaque_ = false;  // the run so far draws only opaque texels at full alpha: no blending needed
    bool batchWhite_ = true;    // the run's vertex colours are all white
    bool batchNoDark_ = true;   // the run's dark colours are all black
    bool batchTrims_ = false;   // the run's quads may be clipped to their picture's visible texels
    bool clipped_ = false;      // the quad being drawn (its pieces, in strips) is clipped to clip_ (framebuffer pixels x0, y0, x1, y1)
    int clip_[4] = {0, 0, 0, 0};
    static constexpr long kClipMinPixels = 128 * 128;  // fewer saved pixels cost less than a draw call
    static constexpr int kMaxCoverBoxes = 32;          // more boxes for one quad: clipped to its bounds instead
    std::vector<PixelBox> coverBoxes_;                 // scratch: the boxes of the quad being drawn
    // Runs held back at the start of a frame on the window (see flush), reused frame to frame.
    struct HeldRun {
        RefPtr<Texture> tex;
        unsigned handle = 0;
        BlendFunc blend;
        bool opaque = false, white = true, noDark = true, clipped = false, indexed = false;
        int clip[4] = {0, 0, 0, 0};
        std::vector<Vertex> verts;
        std::vector<uint32_t> indices;
    };
    std::vector<HeldRun> held_;
    size_t heldCount_ = 0;
    bool holding_ = false;
    static constexpr size_t kMaxHeldRuns = 64;
    // Boxes of held runs' pixels that a later run replaces: they hide what runs before `before` draw there.
    struct Occluder {
        PixelBox box;
        size_t before;
    };
    std::vector<Occluder> occluders_;
    std::vector<PixelBox> pieces_, spare_;  // scratch: what of a held run is left to draw
    static constexpr size_t kMaxOccluders = 64, kMaxPieces = 32;

    struct TargetFrame {
        RefPtr<RenderTarget> target;
        Rect projection;
        int viewW, viewH;
    };
    std::vector<TargetFrame> targets_;
    // Targets drawn into since their pixels were last kept, each with the rectangle that changed.
    struct Changed {
        RefPtr<RenderTarget> target;
        int x0, y0, x1, y1;  // target pixels, rows from the bottom; x1, y1 past the end
        PictureCoverage coverage;  // its texture's, set aside while its pixels change
    };
    std::vector<Changed> changed_;

    int drawCalls_ = 0, lastDrawCalls_ = 0;
    struct UploadTime {
        double wallMs = 0, cpuMs = 0;
        template <class Timer>
        void add(const Timer& t) { wallMs += t.wallMs(), cpuMs += t.cpuMs(); }
    };
    UploadTime upload_, lastUpload_;
    // Measured speeds of making texture storage and of filling it, from slow first guesses.
    double allocBytesPerMs_ = 500e3, bytesPerMs_ = 500e3;
    bool sentAhead_ = false;  // this frame's uploading ahead has sent something
    double aheadBudgetMs_ = 2.0;
    size_t stripBytes_ = 2u << 20;
    std::shared_ptr<ReleaseQueue> releases_;
};

}  // namespace sk
