#include "engine/render/gles2/gles2_renderer.h"
#include "engine/core/log.h"
#include "engine/render/picture_coverage.h"
#include "engine/render/texture_cache.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>

namespace sk {

// flush copies Vertex arrays to GL as raw bytes, and applyState names the fields by offset:
// position at 0, texture coordinates at 8, light colour at 16, dark colour at 20.
static_assert(sizeof(Vertex) == 24, "the vertex layout below assumes a packed 24-byte vertex");

// A context generation is unique per renderer and per re-created context, so a handle stored in
// a texture from an earlier context is recognised as stale and never used or deleted.
static unsigned g_lastGeneration = 0;

// Names waiting to be deleted at a point where the renderer is at work with GL. It is shared, so a
// target that outlives the renderer can still look at it and see from alive that its framebuffer
// name no longer matters.
struct Gles2Renderer::ReleaseQueue {
    unsigned generation = 0;
    bool alive = true;
    std::vector<GLuint> textures, framebuffers;
};

namespace {


using UploadClock = std::chrono::steady_clock;

// The engine thread's CPU time; the wall clock where the platform keeps no thread clock.
double threadMs() {
    timespec ts{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) == 0) return (double)ts.tv_sec * 1e3 + (double)ts.tv_nsec * 1e-6;
    return std::chrono::duration<double, std::milli>(UploadClock::now().time_since_epoch()).count();
}

// Uploads are timed on two clocks: the wall clock (what the frame waits for them) and the
// engine thread's CPU time (what they cost it). The budget and the speed guesses go by the
// second, so a thread that other work keeps off its core still sends its share ahead instead of
// leaving it to the frame that first draws it.
struct UploadTimer {
    UploadClock::time_point wall = UploadClock::now();
    double cpu = threadMs();
    double wallMs() const { return std::chrono::duration<double, std::milli>(UploadClock::now() - wall).count(); }
    double cpuMs() const { return threadMs() - cpu; }
};

// A render target that hands its FBO back to the renderer that made it.
class Gles2Target : public RenderTarget {
public:
    // Set by allocateTarget each time it makes a framebuffer, so it belongs to the same context as
    // fbo.
    std::shared_ptr<Gles2Renderer::ReleaseQueue> queue;
    ~Gles2Target() override {
        // Only queues the name and makes no GL call, so the last reference may go at any point in
        // a frame. A name from an earlier generation is dropped, because the same number may
        // belong to another object in the new context.
        if (fbo && queue && queue->alive && queue->generation == generation) queue->framebuffers.push_back(fbo);
    }
};

// One source, three programs (see Shading): what a run of vertices needs and no more, since
// software GL pays per pixel for every varying and every operation.
const char* kVertexShader = R"(
attribute vec2 a_pos;
attribute vec2 a_uv;
attribute vec4 a_color;
attribute vec4 a_dark;
uniform vec4 u_proj;
varying vec2 v_uv;
#ifdef TINT
varying vec4 v_color;
#endif
#ifdef DARK
varying vec3 v_dark;
#endif
void main() {
    gl_Position = vec4(a_pos * u_proj.xy + u_proj.zw, 0.0, 1.0);
    v_uv = a_uv;
#ifdef TINT
    v_color = a_color;
#endif
#ifdef DARK
    v_dark = a_dark.rgb;
#endif
}
)";

const char* kFragmentShader = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
varying vec2 v_uv;
#ifdef TINT
varying vec4 v_color;
#endif
#ifdef DARK
varying vec3 v_dark;
#endif
uniform sampler2D u_tex;
void main() {
    vec4 t = texture2D(u_tex, v_uv);
#if defined(DARK)
    // Two-colour tint (premultiplied): the light colour scales the texel, the dark colour fills
    // what the texel leaves below full brightness.
    gl_FragColor = vec4(t.rgb * v_color.rgb + (t.a - t.rgb) * v_dark, t.a * v_color.a);
#elif defined(TINT)
    gl_FragColor = t * v_color;  // the two-colour tint with a black dark colour, to the bit
#else
    gl_FragColor = t;  // a white tint, to the bit
#endif
}
)";

// Each shading's defines, in Shading's order.
const char* const kShadingDefines[] = {"", "#define TINT\n", "#define TINT\n#define DARK\n"};

GLenum glFactor(BlendFactor f) {
    switch (f) {
        case BlendFactor::Zero: return GL_ZERO;
        case BlendFactor::One: return GL_ONE;
        case BlendFactor::SrcColor: return GL_SRC_COLOR;
        case BlendFactor::OneMinusSrcColor: return GL_ONE_MINUS_SRC_COLOR;
        case BlendFactor::SrcAlpha: return GL_SRC_ALPHA;
        case BlendFactor::OneMinusSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
        case BlendFactor::DstAlpha: return GL_DST_ALPHA;
        case BlendFactor::OneMinusDstAlpha: return GL_ONE_MINUS_DST_ALPHA;
        case BlendFactor::DstColor: return GL_DST_COLOR;
        case BlendFactor::OneMinusDstColor: return GL_ONE_MINUS_DST_COLOR;
    }
    // Reached only by a value outside the enum's named ones.
    return GL_ONE;
}

GLuint compile(GLenum type, const char* defines, const char* body) {
    GLuint s = glCreateShader(type);
    const char* src[2] = {defines, body};
    glShaderSource(s, 2, src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[512] = {};
        glGetShaderInfoLog(s, sizeof info, nullptr, info);
        log("[gles2] shader does not compile: %s", info);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Two triangles per quad of vertices bottom-left, bottom-right, top-left, top-right.
template <class T>
void appendQuadIndices(std::vector<T>& out, uint32_t firstVertex, int quads) {
    // The quad's diagonal runs from bottom-right to top-left. With firstVertex 4, one quad gives
    // 4, 5, 6 and 6, 5, 7. In 16 bits the highest possible quad starts at 65532 and ends at index
    // 65535, which still fits.
    for (int q = 0; q < quads; ++q) {
        T b = (T)(firstVertex + (uint32_t)q * 4);
        const T tri[6] = {b, (T)(b + 1), (T)(b + 2), (T)(b + 2), (T)(b + 1), (T)(b + 3)};
        out.insert(out.end(), tri, tri + 6);
    }
}

// Area-average downscale; averaging premultiplied pixels keeps edges free of dark fringes.
Image shrink(const Image& src, int w, int h) {
    Image out;
    out.width = w;
    out.height = h;
    out.premultiplied = src.premultiplied;
    out.rgba.resize((size_t)w * h * 4);
    for (int y = 0; y < h; ++y) {
        // Each output row averages source rows y0 up to but not including y1, and neighbouring
        // ranges meet without gaps: 5 rows shrunk to 2 give rows 0-1 and 2-4. The product is taken
        // in 64 bits so that large sizes do not overflow, and the max keeps at least one row in
        // the range, so n below is never 0.
        int y0 = (int)((long long)y * src.height / h), y1 = std::max(y0 + 1, (int)((long long)(y + 1) * src.height / h));
        for (int x = 0; x < w; ++x) {
            int x0 = (int)((long long)x * src.width / w), x1 = std::max(x0 + 1, (int)((long long)(x + 1) * src.width / w));
            unsigned sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const uint8_t* p = src.pixel(sx, sy);
                    for (int c = 0; c < 4; ++c) sum[c] += p[c];
                }
            unsigned n = (unsigned)((y1 - y0) * (x1 - x0));
            uint8_t* d = out.pixel(x, y);
            // Adding n / 2 rounds to nearest: a sum of 7 over 4 pixels gives (7 + 2) / 4 = 2,
            // where plain division would give 1.
            for (int c = 0; c < 4; ++c) d[c] = (uint8_t)((sum[c] + n / 2) / n);
        }
    }
    return out;
}

}  // namespace

// Needs a current GL context, with the window's framebuffer bound, because setUp reads that
// binding. A failed set-up destroys the half-built renderer and returns null.
std::unique_ptr<Gles2Renderer> Gles2Renderer::create(bool allowUintIndices) {
    std::unique_ptr<Gles2Renderer> r(new Gles2Renderer());
    r->allowUint_ = allowUintIndices;
    if (!r->setUp()) return nullptr;
    return r;
}

bool Gles2Renderer::setUp() {
    generation_ = ++g_lastGeneration;
    if (releases_) releases_->alive = false;
    releases_ = std::make_shared<ReleaseQueue>();
    releases_->generation = generation_;
    std::weak_ptr<ReleaseQueue> weak = releases_;
    Texture::setGpuReleaseHook([weak](unsigned handle, unsigned generation) {
        auto q = weak.lock();
        if (q && q->alive && q->generation == generation) q->textures.push_back(handle);
    });

    GLint fbo = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
    windowFbo_ = (unsigned)fbo;
    GLint maxTex = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTex);
    maxTextureSize_ = maxTex > 0 ? maxTex : 2048;
    const char* ext = (const char*)glGetString(GL_EXTENSIONS);
    uintIndices_ = allowUint_ && ext && std::strstr(ext, "GL_OES_element_index_uint");
    // 16-bit indices address 65536 vertices; with 32-bit ones a run is capped at 65536 quads.
    maxVertices_ = uintIndices_ ? 4 * 65536 : 65536;

    for (int k = 0; k < kShadings; ++k) {
        Program& p = programs_[k];
        GLuint vs = compile(GL_VERTEX_SHADER, kShadingDefines[k], kVertexShader);
        GLuint fs = compile(GL_FRAGMENT_SHADER, kShadingDefines[k], kFragmentShader);
        if (!vs || !fs) {
            if (vs) glDeleteShader(vs);
            if (fs) glDeleteShader(fs);
            return false;
        }
        p.id = glCreateProgram();
        glAttachShader(p.id, vs);
        glAttachShader(p.id, fs);
        // The same attribute slots in every program: one vertex layout serves them all.
        glBindAttribLocation(p.id, kLocPos, "a_pos");
        glBindAttribLocation(p.id, kLocUv, "a_uv");
        glBindAttribLocation(p.id, kLocColor, "a_color");
        glBindAttribLocation(p.id, kLocDark, "a_dark");
        glLinkProgram(p.id);
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint ok = 0;
        glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
        if (!ok) {
            char info[512] = {};
            glGetProgramInfoLog(p.id, sizeof info, nullptr, info);
            log("[gles2] shader program does not link: %s", info);
            return false;
        }
        p.locProj = glGetUniformLocation(p.id, "u_proj");
        p.locTex = glGetUniformLocation(p.id, "u_tex");
        glUseProgram(p.id);
        glUniform1i(p.locTex, 0);
    }

    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &quadIbo_);
    glGenBuffers(1, &dynIbo_);
    int quads = maxVertices_ / 4;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo_);
    if (uintIndices_) {
        std::vector<uint32_t> idx;
        appendQuadIndices(idx, 0, quads);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(idx.size() * 4), idx.data(), GL_STATIC_DRAW);
    } else {
        std::vector<uint16_t> idx;
        appendQuadIndices(idx, 0, quads);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(idx.size() * 2), idx.data(), GL_STATIC_DRAW);
    }
    // The stream grows to what frames need (a 50,000-sprite frame wants 200,000 vertices).
    verts_.assign(4096, Vertex{});
    vertCount_ = 0;

    if (!white_) {
        Image img;
        img.width = img.height = 1;
        img.rgba = {255, 255, 255, 255};
        white_ = Texture::fromImage(std::move(img), "<white>");
    }
    GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        log("[gles2] set-up failed (GL error 0x%x)", err);
        return false;
    }
    applyState();
    return true;
}

Gles2Renderer::~Gles2Renderer() {
    releasePending();
    if (releases_) releases_->alive = false;
    Texture::setGpuReleaseHook(nullptr);
    if (white_ && white_->gpuHandle && white_->gpuGeneration == generation_) {
        GLuint h = white_->gpuHandle;
        glDeleteTextures(1, &h);
        white_->gpuHandle = 0;
    }
    for (Program& p : programs_)
        if (p.id) glDeleteProgram(p.id);
    GLuint bufs[3] = {vbo_, quadIbo_, dynIbo_};
    glDeleteBuffers(3, bufs);
}

// Called at the start and end of a frame and on destruction, not while a batch is queued for
// drawing, so no waiting draw can still refer to a deleted name.
void Gles2Renderer::releasePending() {
    if (!releases_) return;
    if (!releases_->textures.empty()) {
        glDeleteTextures((GLsizei)releases_->textures.size(), releases_->textures.data());
        releases_->textures.clear();
    }
    if (!releases_->framebuffers.empty()) {
        glDeleteFramebuffers((GLsizei)releases_->framebuffers.size(), releases_->framebuffers.data());
        releases_->framebuffers.clear();
    }
}

void Gles2Renderer::applyState() {
    // Whatever program the caller left in use, the next run picks its own (see flush).
    curProgram_ = -1;
    for (Program& p : programs_) p.projectionKnown = false;
    glActiveTexture(GL_TEXTURE0);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glEnableVertexAttribArray(kLocPos);
    glEnableVertexAttribArray(kLocUv);
    glEnableVertexAttribArray(kLocColor);
    glEnableVertexAttribArray(kLocDark);
    glVertexAttribPointer(kLocPos, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), (const void*)0);
    glVertexAttribPointer(kLocUv, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), (const void*)8);
    glVertexAttribPointer(kLocColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), (const void*)16);
    glVertexAttribPointer(kLocDark, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), (const void*)20);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_DITHER);
    glEnable(GL_BLEND);
    blendOn_ = true;
    blendKnown_ = false;
    applyProjection();
}

// The projection is sent to each program when it next draws (see flush).
void Gles2Renderer::applyProjection() {
    for (Program& p : programs_) p.projectionKnown = false;
}

void Gles2Renderer::useShading(Shading k) {
    Program& p = programs_[k];
    if (curProgram_ != k) {
        glUseProgram(p.id);
        curProgram_ = k;
    }
    if (p.projectionKnown) return;
    p.projectionKnown = true;
    float w = projection_.size.width, h = projection_.size.height;
    if (w == 0 || h == 0) return;
    glUniform4f(p.locProj, 2.0f / w, 2.0f / h, -1.0f - 2.0f * projection_.origin.x / w,
                -1.0f - 2.0f * projection_.origin.y / h);
}

void Gles2Renderer::beginFrame(int viewWidth, int viewHeight) {
    keepTargetContents();  // targets drawn between frames (a level building its canvas)
    releasePending();
    if (!targets_.empty()) {
        log("[gles2] beginFrame with %d render target(s) still open; closing them", (int)targets_.size());
        targets_.clear();
    }
    viewW_ = viewWidth;
    viewH_ = viewHeight;
    drawCalls_ = 0;
    vertCount_ = 0;
    indexed_ = false;
    indices_.clear();
    curTex_ = nullptr;
    curHandle_ = 0;
    dropHeld();
    holding_ = true;
    glBindFramebuffer(GL_FRAMEBUFFER, windowFbo_);
    glViewport(0, 0, viewWidth, viewHeight);
    applyState();
}

void Gles2Renderer::clear(Color4F c) {
    if (holding_) dropHeld();  // the clear covers it
    flush();
    glClearColor(c.r, c.g, c.b, c.a);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!targets_.empty()) markAllChanged(targets_.back().target.get());
}

void Gles2Renderer::setProjection(const Rect& visible) {
    if (visible == projection_) return;
    stopHolding();
    flush();
    projection_ = visible;
    applyProjection();
}

// A new GL texture name, bound, with the engine's filtering.
static GLuint newTextureName() {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return id;
}

// A GL texture for `t` bound (made, if it has none in this context).
void Gles2Renderer::bindTextureName(Texture* t) {
    if (t->gpuHandle && t->gpuGeneration == generation_) {
        glBindTexture(GL_TEXTURE_2D, t->gpuHandle);
        return;
    }
    t->gpuHandle = newTextureName();
    t->gpuGeneration = generation_;
    t->gpuRowsRevision = 0;
    t->gpuStrips.clear();  // names of an earlier context, forgotten with it
}

// Pixels GL takes as they are, so they can go in bands of rows: premultiplied, all there, and
// within the GL maximum.
bool Gles2Renderer::sentAsIs(const Texture& t) const {
    const Image& img = t.image();
    return !img.empty() && img.premultiplied && img.rgba.size() >= (size_t)img.width * img.height * 4 &&
           img.width <= maxTextureSize_ && img.height <= maxTextureSize_;
}

// What of a texture's pixels can show decides how it is drawn (see drawQuad and flush), noted
// whenever new pixels start on their way; a render target's pixels change on the GPU, so it is
// taken as all there and not opaque.
void Gles2Renderer::noteCoverage(Texture* t, const Image& premultiplied) {
    // A picture scaled down on its way spreads its texels: it is taken as all there too.
    const bool scaled = premultiplied.width > maxTextureSize_ || premultiplied.height > maxTextureSize_;
    t->gpuCoverage = !premultiplied.empty() && !t->flippedY && !scaled ? measureCoverage(premultiplied) : PictureCoverage{};
}

// How many strips a picture is cut into when it is sent: the fewest that hold at most a strip's
// bytes each.
int Gles2Renderer::stripCountFor(const Texture& t) const {
    const Image& img = t.image();
    const size_t bytes = (size_t)img.width * img.height * 4;
    // A render target's colour texture is one GL texture: its framebuffer draws into all of it.
    if (t.flippedY || bytes <= stripBytes_ || img.height < 2) return 1;
    const int wanted = (int)std::min<size_t>((size_t)img.height, (bytes + stripBytes_ - 1) / stripBytes_);
    const int rows = (img.height + wanted - 1) / wanted;
    return (img.height + rows - 1) / rows;
}

// The strips a texture was cut into (its names say how many): equal rows, the last may have fewer.
Gles2Renderer::StripLayout Gles2Renderer::stripsOf(const Texture& t) {
    const int count = (int)t.gpuStrips.size() + 1, height = t.image().height;
    return {count, count == 1 ? height : (height + count - 1) / count};
}

// Strip k's own rows are [k * rows, (k + 1) * rows); its storage holds one row more on each
// side that has a neighbour, so filtering at a seam reads the same texels as one texture would.
static void stripStorage(int k, int rows, int height, int& first, int& end) {
    first = std::max(0, k * rows - 1);
    end = std::min(height, (k + 1) * rows + 1);
}

static GLuint stripName(const Texture& t, int k) { return k == 0 ? t.gpuHandle : t.gpuStrips[(size_t)k - 1]; }

// A new revision to send (its first strip's name bound): names for every strip, none with
// storage yet, no row sent.
void Gles2Renderer::beginRows(Texture* t) {
    const size_t extra = (size_t)stripCountFor(*t) - 1;
    while (t->gpuStrips.size() > extra) {
        GLuint name = t->gpuStrips.back();
        glDeleteTextures(1, &name);
        t->gpuStrips.pop_back();
    }
    while (t->gpuStrips.size() < extra) t->gpuStrips.push_back(newTextureName());
    // What of it can show, band by band as its rows go (sendRows): a scan of a whole big
    // picture would cost a frame as much as making its storage.
    t->gpuCoverage = t->flippedY ? PictureCoverage{} : noCoverage(t->image());
    t->gpuRows = 0;
    t->gpuStripsMade = 0;
    t->gpuRowsRevision = t->revision();
}

// A texture sent whole in one GL texture keeps no strips.
void Gles2Renderer::dropStrips(Texture* t) {
    if (!t->gpuStrips.empty()) glDeleteTextures((GLsizei)t->gpuStrips.size(), t->gpuStrips.data());
    t->gpuStrips.clear();
}

// Storage for strips [made, upTo) of a texture sent in bands; their rows follow, in this frame or
// later ones.
void Gles2Renderer::makeStrips(Texture* t, int upTo) {
    const Image& img = t->image();
    const StripLayout layout = stripsOf(*t);
    for (int k = (int)t->gpuStripsMade; k < upTo; ++k) {
        int first = 0, end = 0;
        stripStorage(k, layout.rows, img.height, first, end);
        const UploadTimer timer;
        glBindTexture(GL_TEXTURE_2D, stripName(*t, k));
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, img.width, end - first, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        const double ms = timer.cpuMs(), bytes = (double)img.width * (end - first) * 4;
        if (ms > 0.05) allocBytesPerMs_ = 0.7 * allocBytesPerMs_ + 0.3 * (bytes / ms);
        t->gpuStripsMade = (unsigned)k + 1;
    }
}

// The rows that can be sent before the next strip's storage is needed.
int Gles2Renderer::rowsWithStorage(const Texture& t) const {
    const StripLayout layout = stripsOf(t);
    if ((int)t.gpuStripsMade >= layout.count) return t.image().height;
    return std::max(0, (int)t.gpuStripsMade * layout.rows - 1);
}

// Rows [from, to) of a texture, into every strip that holds them (their storage made).
void Gles2Renderer::sendRows(Texture* t, int from, int to) {
    const Image& img = t->image();
    const StripLayout layout = stripsOf(*t);
    const UploadTimer timer;
    for (int k = std::max(0, (from - 1) / layout.rows); k < layout.count; ++k) {
        int first = 0, end = 0;
        stripStorage(k, layout.rows, img.height, first, end);
        const int a = std::max(from, first), b = std::min(to, end);
        if (first >= to) break;
        if (a >= b) continue;
        glBindTexture(GL_TEXTURE_2D, stripName(*t, k));
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, a - first, img.width, b - a, GL_RGBA, GL_UNSIGNED_BYTE,
                        &img.rgba[(size_t)a * img.width * 4]);
    }
    if (!t->flippedY) measureRows(img, from, to, t->gpuCoverage);
    const double ms = timer.cpuMs(), bytes = (double)(to - from) * img.width * 4;
    if (ms > 0.05) bytesPerMs_ = 0.7 * bytesPerMs_ + 0.3 * (bytes / ms);  // big bands only: small ones time the call
    t->gpuRows = (unsigned)to;
    if (to >= img.height) {
        t->gpuRevision = t->revision();
        t->gpuRowsRevision = 0;
    }
}

bool Gles2Renderer::sendAhead(Texture& t, double leftMs) {
    if (leftMs <= 0 && sentAhead_) return false;  // the first storage of a frame goes whatever the budget
    // Render targets keep their own pixels; a texture on the GPU as it is has nothing to send.
    if (t.flippedY || t.image().empty()) return true;
    const bool current = t.gpuHandle && t.gpuGeneration == generation_;
    if (current && t.gpuRevision == t.revision()) return true;
    const Image& img = t.image();
    const double rowBytes = img.width * 4.0;
    if (!sentAsIs(t)) {
        // Converted or scaled down on the way: all at once, when it fits.
        if (rowBytes * img.height / bytesPerMs_ > leftMs) return true;
        const UploadTime before = upload_;  // ensureTexture counts it in the frame to come
        ensureTexture(&t);
        lastUpload_.wallMs += upload_.wallMs - before.wallMs;
        lastUpload_.cpuMs += upload_.cpuMs - before.cpuMs;
        upload_ = before;
        sentAhead_ = true;
        return true;
    }
    const UploadTimer timer;
    if (!(current && t.gpuRowsRevision == t.revision())) {
        bindTextureName(&t);
        beginRows(&t);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const StripLayout layout = stripsOf(t);
    bool spent = false;
    while ((int)t.gpuRows < img.height) {
        const double left = leftMs - timer.cpuMs();
        const int ready = rowsWithStorage(t);
        if ((int)t.gpuRows >= ready) {
            // Making storage costs more than filling it (memory the driver touches first), and
            // it cannot be split: a strip's goes first in a frame, or where at least half of it
            // fits in what is left, so frames spend about the budget and pass it by at most half
            // a strip; where it does not fit, smaller pictures after it may.
            int first = 0, end = 0;
            stripStorage((int)t.gpuStripsMade, layout.rows, img.height, first, end);
            if (sentAhead_ && rowBytes * (end - first) / allocBytesPerMs_ > 2 * left) break;
            makeStrips(&t, (int)t.gpuStripsMade + 1);
            sentAhead_ = true;
            continue;
        }
        const int rows = (int)std::min<double>(ready - (int)t.gpuRows, std::floor(left * bytesPerMs_ / rowBytes));
        if (rows <= 0) {
            spent = true;
            break;
        }
        sendRows(&t, (int)t.gpuRows, (int)t.gpuRows + rows);
        sentAhead_ = true;
    }
    lastUpload_.add(timer);
    return !spent;
}

void Gles2Renderer::uploadAhead(TextureCache& textures) {
    stopHolding();  // before the budget's clock starts: drawing is not uploading
    struct Ahead : TextureVisitor {
        Ahead(Gles2Renderer& r) : renderer(r) {}
        bool visit(Texture& t) override { return renderer.sendAhead(t, renderer.aheadBudgetMs_ - timer.cpuMs()); }
        Gles2Renderer& renderer;
        UploadTimer timer;
    } ahead(*this);
    sentAhead_ = false;
    textures.visitTextures(ahead);
}

unsigned Gles2Renderer::ensureTexture(Texture* t) {
    bool current = t->gpuHandle && t->gpuGeneration == generation_;
    if (current && t->gpuRevision == t->revision()) return t->gpuHandle;
    if (current) stopHolding();  // held runs may show its old pixels
    const UploadTimer timer;
    bindTextureName(t);
    const GLuint id = t->gpuHandle;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (sentAsIs(*t)) {
        // What is not there yet (all of it, or the rest of what went ahead in part).
        if (!(current && t->gpuRowsRevision == t->revision())) beginRows(t);
        makeStrips(t, stripsOf(*t).count);
        if ((int)t->gpuRows < t->image().height) sendRows(t, (int)t->gpuRows, t->image().height);
        upload_.add(timer);
        return id;
    }
    dropStrips(t);
    const Image* src = &t->image();
    Image converted;
    if (!src->empty() && src->rgba.size() < (size_t)src->width * src->height * 4) {
        log("[gles2] texture \"%s\" holds fewer pixels than %dx%d; drawn transparent", t->name().c_str(),
            src->width, src->height);
        converted.width = src->width;
        converted.height = src->height;
        converted.rgba.assign((size_t)src->width * src->height * 4, 0);
        src = &converted;
    } else if (!src->empty() && !src->premultiplied) {
        // The blend functions assume premultiplied alpha; a straight-alpha picture is converted.
        converted = *src;
        for (size_t i = 0; i < converted.rgba.size(); i += 4) {
            unsigned a = converted.rgba[i + 3];
            for (int c = 0; c < 3; ++c) converted.rgba[i + c] = (uint8_t)((converted.rgba[i + c] * a + 127) / 255);
        }
        converted.premultiplied = true;
        src = &converted;
    }
    const Image& img = *src;
    noteCoverage(t, img);
    if (!img.empty()) {
        int w = img.width, h = img.height, m = maxTextureSize_;
        if (w > m || h > m) {
            double s = (double)m / std::max(w, h);
            int nw = std::clamp((int)(w * s), 1, m), nh = std::clamp((int)(h * s), 1, m);
            log("[gles2] texture \"%s\" is %dx%d, larger than the GL maximum %d: scaled down to %dx%d",
                t->name().c_str(), w, h, m, nw, nh);
            Image small = shrink(img, nw, nh);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, nw, nh, 0, GL_RGBA, GL_UNSIGNED_BYTE, small.rgba.data());
        } else {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
        }
    } else if (t->width() > 0 && t->height() > 0) {
        // A GPU-only texture whose contents were lost: start transparent.
        int w = std::min(t->width(), maxTextureSize_), h = std::min(t->height(), maxTextureSize_);
        std::vector<uint8_t> zero((size_t)w * h * 4, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, zero.data());
    }
    t->gpuRevision = t->revision();
    t->gpuRowsRevision = 0;
    upload_.add(timer);
    return id;
}

// Whether a run of the texture under the blend replaces what is under it, at full vertex alpha.
bool Gles2Renderer::opaqueRun(const Texture* tex, BlendFunc blend) { return tex->gpuCoverage.opaque && keepsOpaqueTexels(blend); }

// Blending an opaque texel at full alpha over anything gives the texel: these two keep it.
bool Gles2Renderer::keepsOpaqueTexels(BlendFunc blend) {
    return blend == kBlendNormal || blend == BlendFunc{BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha};
}

void Gles2Renderer::switchBatch(Texture* tex, BlendFunc blend) {
    flush();
    if (!tex) tex = white_.get();
    curTex_ = tex;
    curBlend_ = blend;
    curHandle_ = ensureTexture(tex);
    curStrip_ = 0;
    curStriped_ = !tex->gpuStrips.empty();
    batchOpaque_ = opaqueRun(tex, blend);
    batchTrims_ = transparentAddsNothing(blend);
}

void Gles2Renderer::drawQuad(Texture* tex, BlendFunc blend, const Vertex v[4]) {
    Texture* want = tex ? tex : white_.get();
    if (want != curTex_.get() || !(blend == curBlend_) || vertCount_ + 4 > maxVertices_) switchBatch(want, blend);
    if (holding_) {
        if (coversWindow(v)) dropHeld();
        noteOccluder(v);
    }
    // A picture's transparent parts add nothing: a quad that is mostly transparent (a
    // full-screen layer) is drawn whole but clipped to what can show, in draw calls of its own
    // (one a strip, for a picture kept in strips): to the boxes of its cells that show where it
    // is upright, else to the bounds of its visible texels. Software GL pays for every pixel
    // filled; the clip leaves the pixels it keeps exactly as they were.
    if (batchTrims_) {
        Vertex shown[4];
        const int r = trimQuad(v, curTex_->gpuCoverage, shown);
        if (r < 0) return;
        if (drawCovered(v, r > 0 ? shown : nullptr)) return;
        if (r > 0 && clipsEnough(v, shown)) {
            flush();
            clipped_ = true;
            appendQuad(v);
            flush();
            clipped_ = false;
            return;
        }
    }
    appendQuad(v);
}

// What a run's vertices ask of the shading and blending.
void Gles2Renderer::noteVertices(const Vertex* v, int count) {
    for (int i = 0; i < count; ++i) {
        const Color4B c = v[i].color, d = v[i].dark;
        batchOpaque_ = batchOpaque_ && c.a == 255;
        batchWhite_ = batchWhite_ && (c.r & c.g & c.b & c.a) == 255;
        batchNoDark_ = batchNoDark_ && (d.r | d.g | d.b) == 0;
    }
}

void Gles2Renderer::appendQuad(const Vertex v[4]) {
    if (curStriped_) {
        static const uint16_t kQuadTriangles[6] = {0, 1, 2, 2, 1, 3};
        drawStriped(v, 4, kQuadTriangles, 6);
        return;
    }
    noteVertices(v, 4);
    if (vertCount_ + 4 > (int)verts_.size()) grow(4);
    if (indexed_) appendQuadIndices(indices_, (uint32_t)vertCount_, 1);
    if (!targets_.empty()) markChanged(v, 4);
    std::memcpy(&verts_[(size_t)vertCount_], v, 4 * sizeof(Vertex));
    vertCount_ += 4;
}

// Whether clipping a quad to the part of it that can show (`shown`) saves enough pixels to be
// worth a draw call; if so the clip (framebuffer pixels, a pixel to spare all round) is kept for
// the next flush.
bool Gles2Renderer::clipsEnough(const Vertex whole[4], const Vertex shown[4]) {
    const PixelBox all = pixelBoxOf(whole), clip = pixelBoxOf(shown);
    clip_[0] = clip.x0, clip_[1] = clip.y0, clip_[2] = clip.x1, clip_[3] = clip.y1;
    const long saved = all.area() - clip.area();
    return saved >= kClipMinPixels && saved * 4 >= all.area();
}

// Whether vertices lie wholly outside the clip box (by a pixel to spare).
bool Gles2Renderer::outsideClip(const Vertex* v, int count) const {
    const Bounds b = pixelBounds(v, count);
    return b.x1 + 1 <= (float)clip_[0] || b.x0 - 1 >= (float)clip_[2] || b.y1 + 1 <= (float)clip_[1] || b.y0 - 1 >= (float)clip_[3];
}

// Where vertices land on the framebuffer: the least and greatest x and y, in pixels.
Gles2Renderer::Bounds Gles2Renderer::pixelBounds(const Vertex* v, int count) const {
    const PixelMap m = pixelMap();
    Bounds b{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (int i = 0; i < count; ++i) {
        const float x = (v[i].x - m.originX) * m.scaleX, y = (v[i].y - m.originY) * m.scaleY;
        b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x), b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
    }
    return b;
}

// How design coordinates land on the target being drawn.
PixelMap Gles2Renderer::pixelMap() const {
    const bool window = targets_.empty();
    const int fbW = window ? viewW_ : targets_.back().target->width, fbH = window ? viewH_ : targets_.back().target->height;
    return {projection_.origin.x, projection_.origin.y, (float)fbW / projection_.size.width, (float)fbH / projection_.size.height, fbW, fbH};
}

// The framebuffer pixels vertices span, a pixel to spare all round.
PixelBox Gles2Renderer::pixelBoxOf(const Vertex* q, int count) const {
    const PixelMap m = pixelMap();
    const Bounds b = pixelBounds(q, count);
    auto px = [](float f, int hi) { return (int)std::clamp(f, 0.0f, (float)hi); };
    return {px(std::floor(b.x0) - 1, m.width), px(std::floor(b.y0) - 1, m.height), px(std::ceil(b.x1) + 1, m.width), px(std::ceil(b.y1) + 1, m.height)};
}

// An upright quad of a picture with cells, drawn once for each box of its cells that show (and
// within the bounds of its visible texels, `shown`, when it has them), when that saves enough
// pixels for the draw calls it costs. False: not drawn (draw it otherwise).
bool Gles2Renderer::drawCovered(const Vertex v[4], const Vertex* shown) {
    if (!coverBoxes(v, curTex_->gpuCoverage, pixelMap(), coverBoxes_)) return false;
    if (shown) {
        const PixelBox bounds = pixelBoxOf(shown);
        size_t kept = 0;
        for (PixelBox b : coverBoxes_) {
            b.x0 = std::max(b.x0, bounds.x0), b.y0 = std::max(b.y0, bounds.y0);
            b.x1 = std::min(b.x1, bounds.x1), b.y1 = std::min(b.y1, bounds.y1);
            if (b.x0 < b.x1 && b.y0 < b.y1) coverBoxes_[kept++] = b;
        }
        coverBoxes_.resize(kept);
    }
    if (coverBoxes_.empty()) return true;  // nothing of it lands on the target
    long drawn = 0;
    for (const PixelBox& b : coverBoxes_) drawn += b.area();
    const long saved = pixelBoxOf(v).area() - drawn;
    if ((int)coverBoxes_.size() > kMaxCoverBoxes || saved < kClipMinPixels * (long)coverBoxes_.size()) return false;
    flush();
    clipped_ = true;
    for (const PixelBox& b : coverBoxes_) {
        clip_[0] = b.x0, clip_[1] = b.y0, clip_[2] = b.x1, clip_[3] = b.y1;
        appendQuad(v);
        flush();
    }
    clipped_ = false;
    return true;
}

void Gles2Renderer::drawTriangles(Texture* tex, BlendFunc blend, const Vertex* v, int vertexCount,
                                  const uint16_t* idx, int indexCount) {
    if (vertexCount <= 0 || indexCount <= 0) return;
    if (vertexCount > maxVertices_) {
        log("[gles2] a triangle list of %d vertices exceeds the %d a draw call takes; dropped", vertexCount, maxVertices_);
        return;
    }
    for (int i = 0; i < indexCount; ++i) {
        if (idx[i] >= vertexCount) {  // it would read another node's vertices
            log("[gles2] triangle index %d out of range (%d vertices); list dropped", idx[i], vertexCount);
            return;
        }
    }
    Texture* want = tex ? tex : white_.get();
    if (want != curTex_.get() || !(blend == curBlend_) || vertCount_ + vertexCount > maxVertices_) switchBatch(want, blend);
    if (curStriped_) {
        drawStriped(v, vertexCount, idx, indexCount);
        return;
    }
    emit(v, vertexCount, idx, indexCount);
}

// Triangles into the current run (room for them checked).
void Gles2Renderer::emit(const Vertex* v, int vertexCount, const uint16_t* idx, int indexCount) {
    if (!indexed_) {
        // The run so far is all quads: spell out their indices before mixing in triangles.
        indices_.clear();
        indices_.reserve((size_t)vertCount_ / 4 * 6 + (size_t)indexCount);
        appendQuadIndices(indices_, 0, vertCount_ / 4);
        indexed_ = true;
    }
    noteVertices(v, vertexCount);
    if (vertCount_ + vertexCount > (int)verts_.size()) grow(vertexCount);
    uint32_t base = (uint32_t)vertCount_;
    for (int i = 0; i < indexCount; ++i) indices_.push_back(base + idx[i]);
    if (!targets_.empty()) markChanged(v, vertexCount);
    std::memcpy(&verts_[(size_t)vertCount_], v, (size_t)vertexCount * sizeof(Vertex));
    vertCount_ += vertexCount;
}

namespace {

// A vertex while it is clipped: y is its texture row (v times the height), so seams are exact.
struct ClipVertex {
    float x, y, u, row;
    float color[4], dark[4];
};

ClipVertex toClip(const Vertex& v, int height) {
    ClipVertex c{v.x, v.y, v.u, v.v * (float)height, {}, {}};
    const uint8_t col[4] = {v.color.r, v.color.g, v.color.b, v.color.a}, dk[4] = {v.dark.r, v.dark.g, v.dark.b, v.dark.a};
    for (int i = 0; i < 4; ++i) c.color[i] = col[i], c.dark[i] = dk[i];
    return c;
}

uint8_t toByte(float f) { return (uint8_t)std::clamp(std::lround(f), 0L, 255L); }

// Where the edge a-b crosses the row line; worked out from its lower end whichever way the edge
// runs, so the two triangles (and the two strips) that share it get the very same vertex.
ClipVertex crossing(ClipVertex a, ClipVertex b, float row) {
    if (b.row < a.row) std::swap(a, b);
    const float t = (row - a.row) / (b.row - a.row);
    auto mix = [t](float p, float q) { return p + (q - p) * t; };
    ClipVertex c{mix(a.x, b.x), mix(a.y, b.y), mix(a.u, b.u), row, {}, {}};
    for (int i = 0; i < 4; ++i) c.color[i] = mix(a.color[i], b.color[i]), c.dark[i] = mix(a.dark[i], b.dark[i]);
    return c;
}

// The part of a triangle between two row lines (either may be missing: the first strip keeps
// what lies above the picture, the last what lies below); returns its size. Every cut vertex
// comes from an edge of the triangle itself, never from an earlier cut, so the pieces on either
// side of a seam, and neighbouring triangles, meet without a crack.
int clipRows(const ClipVertex tri[3], const float* lo, const float* hi, ClipVertex* out) {
    auto crosses = [](const ClipVertex& a, const ClipVertex& b, const float* row) {
        return row && ((a.row < *row && b.row > *row) || (a.row > *row && b.row < *row));
    };
    int m = 0;
    for (int i = 0; i < 3; ++i) {
        const ClipVertex& a = tri[i];
        const ClipVertex& b = tri[(i + 1) % 3];
        if ((!lo || a.row >= *lo) && (!hi || a.row <= *hi)) out[m++] = a;
        const bool crossLo = crosses(a, b, lo), crossHi = crosses(a, b, hi);
        // Along the edge from a to b: the line nearer a first.
        if (crossLo && crossHi && a.row > b.row) {
            out[m++] = crossing(a, b, *hi);
            out[m++] = crossing(a, b, *lo);
        } else {
            if (crossLo) out[m++] = crossing(a, b, *lo);
            if (crossHi) out[m++] = crossing(a, b, *hi);
        }
    }
    return m;
}

}  // namespace

// The run's texture is kept in strips: each triangle goes to the strips its rows cross, cut at
// the seams, with its texture coordinates moved into each strip's own. The pieces of one call go
// strip by strip (the triangles of a quad never overlap, so its order holds).
void Gles2Renderer::drawStriped(const Vertex* v, int vertexCount, const uint16_t* idx, int indexCount) {
    (void)vertexCount;
    Texture* t = curTex_.get();
    const int height = t->image().height;
    const StripLayout layout = stripsOf(*t);
    const int triangles = indexCount / 3;
    stripSpans_.resize((size_t)triangles);
    int lowest = layout.count, highest = -1;
    for (int i = 0; i < triangles; ++i) {
        float lo = v[idx[3 * i]].v, hi = lo;
        for (int j = 1; j < 3; ++j) lo = std::min(lo, v[idx[3 * i + j]].v), hi = std::max(hi, v[idx[3 * i + j]].v);
        const int last = layout.count - 1;
        int from = std::clamp((int)std::floor(lo * height / layout.rows), 0, last);
        int to = std::clamp((int)std::ceil(hi * height / layout.rows) - 1, 0, last);
        if (to < from) to = from;
        stripSpans_[(size_t)i] = {from, to};
        lowest = std::min(lowest, from);
        highest = std::max(highest, to);
    }
    for (int k = lowest; k <= highest; ++k) {
        int first = 0, end = 0;
        stripStorage(k, layout.rows, height, first, end);
        for (int i = 0; i < triangles; ++i) {
            const auto [from, to] = stripSpans_[(size_t)i];
            if (k < from || k > to) continue;
            ClipVertex tri[3], a[9];
            for (int j = 0; j < 3; ++j) tri[j] = toClip(v[idx[3 * i + j]], height);
            int n = 3;
            if (from == to) {
                std::copy(tri, tri + 3, a);
            } else {
                const float lo = (float)(k * layout.rows), hi = (float)((k + 1) * layout.rows);
                n = clipRows(tri, k > 0 ? &lo : nullptr, k < layout.count - 1 ? &hi : nullptr, a);
            }
            if (n < 3) continue;
            Vertex piece[9];
            uint16_t fan[21];
            for (int j = 0; j < n; ++j) {
                const ClipVertex& c = a[j];
                piece[j].x = c.x, piece[j].y = c.y, piece[j].u = c.u;
                piece[j].v = (c.row - (float)first) / (float)(end - first);
                piece[j].color = {toByte(c.color[0]), toByte(c.color[1]), toByte(c.color[2]), toByte(c.color[3])};
                piece[j].dark = {toByte(c.dark[0]), toByte(c.dark[1]), toByte(c.dark[2]), toByte(c.dark[3])};
            }
            // A piece wholly outside the clip draws nothing: no draw call for its strip.
            if (clipped_ && outsideClip(piece, n)) continue;
            for (int j = 1; j + 1 < n; ++j) fan[3 * (j - 1)] = 0, fan[3 * (j - 1) + 1] = (uint16_t)j, fan[3 * (j - 1) + 2] = (uint16_t)(j + 1);
            if (curStrip_ != k) {
                flush();
                curStrip_ = k;
                curHandle_ = stripName(*t, k);
            }
            if (vertCount_ + n > maxVertices_) flush();
            emit(piece, n, fan, 3 * (n - 2));
        }
    }
}

// At least doubles the array so that a growing frame reallocates rarely: 4096 vertices become
// 8192. The cap never cuts off needed room, because callers have already made sure that vertCount_
// + more fits in maxVertices_.
void Gles2Renderer::grow(int more) {
    size_t want = std::max((size_t)vertCount_ + (size_t)more, verts_.size() * 2);
    verts_.resize(std::min(want, (size_t)maxVertices_));
}

// A frame's runs on the window are held back: what an opaque quad over all of the window comes
// after cannot show and is dropped (as is what a clear comes after), and what a later sprite's
// opaque cells cover is left out when the held runs are drawn (see uncovered). A new projection,
// a target, a read, an upload to a texture already drawn, too many held runs or the end of the
// frame draws what is held, in order, and ends holding.
void Gles2Renderer::flush() {
    if (vertCount_ == 0) return;
    if (!holding_) {
        drawRun();
        return;
    }
    if (held_.size() <= heldCount_) held_.emplace_back();
    HeldRun& h = held_[heldCount_++];
    h.tex = curTex_;
    h.handle = curHandle_;
    h.blend = curBlend_;
    h.opaque = batchOpaque_, h.white = batchWhite_, h.noDark = batchNoDark_, h.clipped = clipped_, h.indexed = indexed_;
    std::copy(clip_, clip_ + 4, h.clip);
    h.verts.assign(verts_.begin(), verts_.begin() + vertCount_);
    h.indices.assign(indices_.begin(), indices_.end());
    batchWhite_ = batchNoDark_ = true;
    vertCount_ = 0;
    indexed_ = false;
    indices_.clear();
    if (heldCount_ >= kMaxHeldRuns) stopHolding();
}

void Gles2Renderer::stopHolding() {
    if (!holding_) return;
    flush();
    holding_ = false;
    const unsigned handle = curHandle_;
    const BlendFunc blend = curBlend_;
    const bool opaque = batchOpaque_, clipped = clipped_;
    int clip[4];
    std::copy(clip_, clip_ + 4, clip);
    for (size_t i = 0; i < heldCount_; ++i) {
        HeldRun& h = held_[i];
        const bool whole = !uncovered(i);
        if (whole || !pieces_.empty()) {
            curHandle_ = h.handle;
            curBlend_ = h.blend;
            for (size_t k = 0; k < (whole ? 1 : pieces_.size()); ++k) {
                batchOpaque_ = h.opaque, batchWhite_ = h.white, batchNoDark_ = h.noDark, clipped_ = h.clipped, indexed_ = h.indexed;
                std::copy(h.clip, h.clip + 4, clip_);
                if (!whole) {
                    clipped_ = true;
                    clip_[0] = pieces_[k].x0, clip_[1] = pieces_[k].y0, clip_[2] = pieces_[k].x1, clip_[3] = pieces_[k].y1;
                }
                if (verts_.size() < h.verts.size()) verts_.resize(h.verts.size());
                std::copy(h.verts.begin(), h.verts.end(), verts_.begin());
                vertCount_ = (int)h.verts.size();
                indices_.assign(h.indices.begin(), h.indices.end());
                drawRun();
            }
        }
        h.tex = nullptr;
    }
    heldCount_ = 0;
    occluders_.clear();
    curHandle_ = handle;
    curBlend_ = blend;
    batchOpaque_ = opaque, clipped_ = clipped;
    std::copy(clip, clip + 4, clip_);
}

// A quad of the current run that replaces what is under parts of it (opaque cells, full vertex
// alpha, a blend that keeps opaque texels) hides those parts of every run held before it.
void Gles2Renderer::noteOccluder(const Vertex v[4]) {
    if (!keepsOpaqueTexels(curBlend_) || curTex_->gpuCoverage.cells.empty() || occluders_.size() >= kMaxOccluders) return;
    for (int i = 0; i < 4; ++i)
        if (v[i].color.a != 255) return;
    if (!opaqueBoxes(v, curTex_->gpuCoverage, pixelMap(), coverBoxes_)) return;
    for (const PixelBox& b : coverBoxes_)
        if (b.area() >= kClipMinPixels / 4 && occluders_.size() < kMaxOccluders) occluders_.push_back({b, heldCount_});
}

// Whether held run `i` is partly or wholly hidden by the runs after it: then pieces_ holds the
// boxes of it still to draw (none: it is not drawn), each worth its draw call.
bool Gles2Renderer::uncovered(size_t i) {
    const HeldRun& h = held_[i];
    PixelBox box = pixelBoxOf(h.verts.data(), (int)h.verts.size());
    if (h.clipped) box = {std::max(box.x0, h.clip[0]), std::max(box.y0, h.clip[1]), std::min(box.x1, h.clip[2]), std::min(box.y1, h.clip[3])};
    pieces_.clear();
    if (box.x0 >= box.x1 || box.y0 >= box.y1) return false;
    pieces_.push_back(box);
    for (const Occluder& o : occluders_) {
        if (o.before <= i) continue;
        const PixelBox c = o.box;
        spare_.clear();
        for (const PixelBox& p : pieces_) {
            if (c.x0 >= p.x1 || p.x0 >= c.x1 || c.y0 >= p.y1 || p.y0 >= c.y1) {
                spare_.push_back(p);
                continue;
            }
            // What of p lies below, above, left and right of the occluder.
            const int y0 = std::max(p.y0, c.y0), y1 = std::min(p.y1, c.y1);
            if (c.y0 > p.y0) spare_.push_back({p.x0, p.y0, p.x1, c.y0});
            if (c.y1 < p.y1) spare_.push_back({p.x0, c.y1, p.x1, p.y1});
            if (c.x0 > p.x0) spare_.push_back({p.x0, y0, c.x0, y1});
            if (c.x1 < p.x1) spare_.push_back({c.x1, y0, p.x1, y1});
        }
        pieces_.swap(spare_);
        if (pieces_.empty()) return true;
        if (pieces_.size() > kMaxPieces) return false;
    }
    long left = 0;
    for (const PixelBox& p : pieces_) left += p.area();
    return box.area() - left >= kClipMinPixels / 2 * (long)pieces_.size();
}

// Drops what is held and the run so far: an opaque quad or a clear is about to cover all of it.
void Gles2Renderer::dropHeld() {
    for (size_t i = 0; i < heldCount_; ++i) held_[i].tex = nullptr;
    heldCount_ = 0;
    occluders_.clear();
    batchWhite_ = batchNoDark_ = true;
    vertCount_ = 0;
    indexed_ = false;
    indices_.clear();
    if (curTex_) batchOpaque_ = opaqueRun(curTex_.get(), curBlend_);
}

// Whether a quad of the current run covers every pixel of the window with opaque texels.
bool Gles2Renderer::coversWindow(const Vertex v[4]) const {
    if (!targets_.empty() || !opaqueRun(curTex_.get(), curBlend_)) return false;
    for (int i = 0; i < 4; ++i)
        if (v[i].color.a != 255) return false;
    const PixelMap m = pixelMap();
    float x[4], y[4];
    for (int i = 0; i < 4; ++i) x[i] = (v[i].x - m.originX) * m.scaleX, y[i] = (v[i].y - m.originY) * m.scaleY;
    constexpr float e = 1e-3f;
    auto same = [](float a, float b) { return std::fabs(a - b) <= e; };
    // Upright: corners 0-2 and 1-3 share x and 0-1, 2-3 share y, or the same turned a quarter.
    const bool upright = (same(x[0], x[2]) && same(x[1], x[3]) && same(y[0], y[1]) && same(y[2], y[3])) ||
                         (same(x[0], x[1]) && same(x[2], x[3]) && same(y[0], y[2]) && same(y[1], y[3]));
    if (!upright) return false;
    const float x0 = std::min({x[0], x[1], x[2], x[3]}), x1 = std::max({x[0], x[1], x[2], x[3]});
    const float y0 = std::min({y[0], y[1], y[2], y[3]}), y1 = std::max({y[0], y[1], y[2], y[3]});
    // Every pixel's centre inside, with a quarter pixel to spare.
    return x0 <= 0.25f && y0 <= 0.25f && x1 >= (float)m.width - 0.25f && y1 >= (float)m.height - 0.25f;
}

void Gles2Renderer::drawRun() {
    // Opaque texels at full alpha replace what is under them: blending would only cost time.
    if (blendOn_ == batchOpaque_) {
        batchOpaque_ ? glDisable(GL_BLEND) : glEnable(GL_BLEND);
        blendOn_ = !batchOpaque_;
    }
    if (!blendKnown_ || !(glBlend_ == curBlend_)) {
        glBlendFunc(glFactor(curBlend_.src), glFactor(curBlend_.dst));
        glBlend_ = curBlend_;
        blendKnown_ = true;
    }
    useShading(!batchNoDark_ ? kTwoColour : batchWhite_ ? kPlain : kTinted);
    if (clipped_) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(clip_[0], clip_[1], clip_[2] - clip_[0], clip_[3] - clip_[1]);
    }
    glBindTexture(GL_TEXTURE_2D, curHandle_);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)((size_t)vertCount_ * sizeof(Vertex)), verts_.data(), GL_STREAM_DRAW);
    GLenum type = uintIndices_ ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    if (!indexed_) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo_);
        glDrawElements(GL_TRIANGLES, vertCount_ / 4 * 6, type, nullptr);
    } else if (!indices_.empty()) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, dynIbo_);
        if (uintIndices_) {
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(indices_.size() * 4), indices_.data(), GL_STREAM_DRAW);
        } else {
            indices16_.assign(indices_.begin(), indices_.end());
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(indices16_.size() * 2), indices16_.data(), GL_STREAM_DRAW);
        }
        glDrawElements(GL_TRIANGLES, (GLsizei)indices_.size(), type, nullptr);
    }
    if (clipped_) glDisable(GL_SCISSOR_TEST);  // drawQuad ends the clip once its pieces are drawn
    ++drawCalls_;
    batchWhite_ = batchNoDark_ = true;  // the next run's vertices say again
    vertCount_ = 0;
    indexed_ = false;
    indices_.clear();
}

void Gles2Renderer::endFrame() {
    stopHolding();
    flush();
    keepTargetContents();
    lastDrawCalls_ = drawCalls_;
    lastUpload_ = upload_;  // uploads since the last frame ended, its build's included
    upload_ = {};
    curTex_ = nullptr;
    releasePending();
}

// A lost context takes render targets' pixels with it, and by then nothing can be read. What a
// canvas holds can be game state (level 5's dirt left to wipe), so what a frame drew into a
// target is read back, at the end of the frame, into the target texture's pixels, which the
// upload after a new context brings back. Only the changed rectangle is read (a wipe touches a
// brush-sized patch of a screen-sized canvas); rows stay bottom first, as the texture stores them.
void Gles2Renderer::keepTargetContents() {
    if (changed_.empty()) return;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<uint8_t> rows;
    for (auto& c : changed_) {
        RenderTarget* t = c.target.get();
        // A target only this list still holds is gone for everyone else: nothing to keep.
        if (t->refCount() == 1 || !t->fbo || t->generation != generation_ || !t->texture) continue;
        if (c.x1 <= c.x0 || c.y1 <= c.y0) {
            t->texture->gpuCoverage = std::move(c.coverage);  // nothing changed after all
            continue;
        }
        Image& kept = t->texture->mutableImage();
        const size_t full = (size_t)t->width * t->height * 4;
        if (kept.rgba.size() != full) {
            // Until now the target held only what was drawn since it was made transparent.
            kept.width = t->width;
            kept.height = t->height;
            kept.premultiplied = true;
            kept.rgba.assign(full, 0);
        }
        const int w = c.x1 - c.x0, h = c.y1 - c.y0;
        rows.resize((size_t)w * h * 4);
        glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
        glReadPixels(c.x0, c.y0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        for (int y = 0; y < h; ++y)
            std::memcpy(&kept.rgba[((size_t)(c.y0 + y) * t->width + c.x0) * 4], &rows[(size_t)y * w * 4], (size_t)w * 4);
        // The kept pixels are the target's as they are now: what of them can show, cell by cell
        // (measured again where they changed), for drawing its texture until it changes again.
        // The target's pixels change on the GPU: its opaque flag and visible bounds stay those of
        // a picture that is all there.
        PictureCoverage cover = std::move(c.coverage);
        if (cover.cells.empty() || cover.width != kept.width || cover.height != kept.height) cover = measureCoverage(kept);
        else remeasureCells(kept, c.x0, c.y0, c.x1, c.y1, cover);
        cover.opaque = false;
        cover.u0 = cover.v0 = 0;
        cover.u1 = cover.v1 = 1;
        t->texture->gpuCoverage = std::move(cover);
    }
    changed_.clear();
    bindTargetFramebuffer();
}

Gles2Renderer::Changed& Gles2Renderer::changedEntry(RenderTarget* t) {
    for (auto& c : changed_)
        if (c.target.get() == t) return c;
    // Until its pixels are kept again, all of the target's texture is taken as showing.
    changed_.push_back({RefPtr<RenderTarget>(t), t->width, t->height, 0, 0, {}});
    if (t->texture) {
        changed_.back().coverage = std::move(t->texture->gpuCoverage);
        t->texture->gpuCoverage = PictureCoverage{};
    }
    return changed_.back();
}

void Gles2Renderer::markAllChanged(RenderTarget* t) {
    Changed& c = changedEntry(t);
    c.x0 = c.y0 = 0;
    c.x1 = t->width;
    c.y1 = t->height;
}

// Grows the open target's changed rectangle by these vertices (in projection units), with a
// pixel to spare for filtering at the edges.
void Gles2Renderer::markChanged(const Vertex* v, int count) {
    RenderTarget* t = targets_.back().target.get();
    float minX = v[0].x, maxX = v[0].x, minY = v[0].y, maxY = v[0].y;
    for (int i = 1; i < count; ++i) {
        minX = std::min(minX, v[i].x), maxX = std::max(maxX, v[i].x);
        minY = std::min(minY, v[i].y), maxY = std::max(maxY, v[i].y);
    }
    // Pixels per projection unit, as a target may be drawn with a projection other than its own
    // size. The vertices are measured when queued, while the projection they belong to is still
    // set.
    const float sx = t->width / projection_.size.width, sy = t->height / projection_.size.height;
    // Clamps while the value is still a float, because converting one beyond the range of int is
    // undefined.
    auto px = [](float f, int lo, int hi) { return (int)std::clamp(f, (float)lo, (float)hi); };
    Changed& c = changedEntry(t);
    // With one unit per pixel, vertices from x 10.3 to 20.6 mark pixels 9 up to but not including
    // 22.
    c.x0 = std::min(c.x0, px(std::floor((minX - projection_.origin.x) * sx) - 1, 0, t->width));
    c.x1 = std::max(c.x1, px(std::ceil((maxX - projection_.origin.x) * sx) + 1, 0, t->width));
    c.y0 = std::min(c.y0, px(std::floor((minY - projection_.origin.y) * sy) - 1, 0, t->height));
    c.y1 = std::max(c.y1, px(std::ceil((maxY - projection_.origin.y) * sy) + 1, 0, t->height));
}

// --- render targets --------------------------------------------------------------------------

bool Gles2Renderer::allocateTarget(RenderTarget* t) {
    Texture* tex = t->texture.get();
    GLuint texId = ensureTexture(tex);  // transparent storage when new or lost
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texId, 0);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        log("[gles2] render target %dx%d is incomplete (0x%x)", t->width, t->height, status);
        glDeleteFramebuffers(1, &fbo);
        bindTargetFramebuffer();
        return false;
    }
    // No clear: the colour texture holds what ensureTexture gave it, transparent for a new
    // target and the kept contents for one made again after a context loss.
    t->fbo = fbo;
    t->generation = generation_;
    // The FBO goes back to this renderer's queue, also for a target made again after a reset.
    if (auto* own = dynamic_cast<Gles2Target*>(t)) own->queue = releases_;
    bindTargetFramebuffer();
    return true;
}

// Points GL at the innermost open target, or at the window when none is open, with a viewport to
// match.
void Gles2Renderer::bindTargetFramebuffer() {
    if (targets_.empty()) {
        glBindFramebuffer(GL_FRAMEBUFFER, windowFbo_);
        glViewport(0, 0, viewW_, viewH_);
    } else {
        RenderTarget* t = targets_.back().target.get();
        glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
        glViewport(0, 0, t->width, t->height);
    }
}

RefPtr<RenderTarget> Gles2Renderer::createTarget(int width, int height) {
    // A texture over the limit would be made smaller by ensureTexture and no longer match the
    // target's size, so such a target is refused.
    if (width <= 0 || height <= 0 || width > maxTextureSize_ || height > maxTextureSize_) {
        log("[gles2] cannot make a %dx%d render target (GL maximum %d)", width, height, maxTextureSize_);
        return nullptr;
    }
    flush();
    RefPtr<Gles2Target> t(new Gles2Target());
    t->width = width;
    t->height = height;
    t->texture = Texture::gpuOnly(width, height, "<render target>");
    // GL renders the bottom row first, the reverse of how loaded images are stored.
    t->texture->flippedY = true;
    if (!allocateTarget(t.get())) return nullptr;
    return t;
}

void Gles2Renderer::beginTarget(RenderTarget* target, bool clear, Color4F clearColor) {
    if (!target) return;
    stopHolding();
    flush();
    if (target->generation != generation_ || !target->fbo) {
        if (!allocateTarget(target)) return;
    }
    targets_.push_back({RefPtr<RenderTarget>(target), projection_, viewW_, viewH_});
    bindTargetFramebuffer();
    if (clear) {
        glClearColor(clearColor.r, clearColor.g, clearColor.b, clearColor.a);
        glClear(GL_COLOR_BUFFER_BIT);
        markAllChanged(target);
    }
    setProjection(Rect(0, 0, (float)target->width, (float)target->height));
}

void Gles2Renderer::endTarget() {
    if (targets_.empty()) return;
    // The last vertices must be drawn while the target's framebuffer and projection are still in
    // place.
    flush();
    Rect saved = targets_.back().projection;
    targets_.pop_back();
    bindTargetFramebuffer();
    setProjection(saved);
}

std::optional<Image> Gles2Renderer::readPixels(RenderTarget* target) {
    stopHolding();
    flush();
    int w = viewW_, h = viewH_;
    if (target) {
        if (target->generation != generation_ || !target->fbo) {
            if (!allocateTarget(target)) return std::nullopt;
        }
        w = target->width;
        h = target->height;
        glBindFramebuffer(GL_FRAMEBUFFER, target->fbo);
    } else {
        if (w <= 0 || h <= 0) {
            GLint vp[4] = {0, 0, 0, 0};
            glBindFramebuffer(GL_FRAMEBUFFER, windowFbo_);
            glGetIntegerv(GL_VIEWPORT, vp);
            w = vp[2];
            h = vp[3];
        }
        glBindFramebuffer(GL_FRAMEBUFFER, windowFbo_);
    }
    if (w <= 0 || h <= 0) {
        bindTargetFramebuffer();
        return std::nullopt;
    }
    Image img;
    img.width = w;
    img.height = h;
    img.premultiplied = true;
    img.rgba.resize((size_t)w * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    // GL reads the bottom row first; images keep the top row first.
    size_t row = (size_t)w * 4;
    std::vector<uint8_t> tmp(row);
    for (int y = 0; y < h / 2; ++y) {
        uint8_t* a = &img.rgba[(size_t)y * row];
        uint8_t* b = &img.rgba[(size_t)(h - 1 - y) * row];
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    bindTargetFramebuffer();
    GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        log("[gles2] reading pixels failed (GL error 0x%x)", err);
        return std::nullopt;
    }
    return img;
}

void Gles2Renderer::contextRecreated() {
    // The old context took every GL name with it: forget them, never delete them.
    for (Program& p : programs_) p = Program{};
    vbo_ = quadIbo_ = dynIbo_ = 0;
    targets_.clear();
    changed_.clear();  // too late to read: targets keep what the last finished frame left
    curTex_ = nullptr;
    curHandle_ = 0;
    dropHeld();
    holding_ = false;
    vertCount_ = 0;
    indexed_ = false;
    indices_.clear();
    if (white_) white_->gpuHandle = 0;
    if (!setUp()) log("[gles2] set-up after the context was re-created failed");
}

}  // namespace sk
