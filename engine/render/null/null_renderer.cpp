/*
 * Keeps the bookkeeping of a batching renderer without drawing: a run of draws with the same
 * texture and blend stays pending until flush() counts it as one call. Totals build up from
 * beginFrame() and are published by endFrame().
 */
#include "engine/render/null/null_renderer.h"

namespace sk {

void NullRenderer::beginFrame(int w, int h) {
    viewW_ = w;
    viewH_ = h;
    drawCalls_ = 0;
    quads_ = 0;
    pending_ = false;
    curTex_ = nullptr;
}

void NullRenderer::batch(Texture* tex, BlendFunc blend) {
    // The old run must be counted before the new state replaces it: textures A, A, B with one
    // blend make two calls.
    if (pending_ && (tex != curTex_ || !(blend == curBlend_))) flush();
    curTex_ = tex;
    curBlend_ = blend;
    pending_ = true;
}

void NullRenderer::drawQuad(Texture* tex, BlendFunc blend, const Vertex*) {
    batch(tex, blend);
    ++quads_;
}

void NullRenderer::drawTriangles(Texture* tex, BlendFunc blend, const Vertex*, int, const uint16_t*, int n) {
    batch(tex, blend);
    // Six indices, two triangles, count as one quad; a remainder is dropped, so 9 indices add 1.
    quads_ += n / 6;
}

void NullRenderer::flush() {
    if (pending_) ++drawCalls_;
    pending_ = false;
}

void NullRenderer::endFrame() {
    flush();
    lastDrawCalls_ = drawCalls_;
    lastQuads_ = quads_;
}

RefPtr<RenderTarget> NullRenderer::createTarget(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    auto t = make<RenderTarget>();
    t->width = width;
    t->height = height;
    Image img;
    img.width = width;
    img.height = height;
    img.rgba.assign((size_t)width * height * 4, 0);
    t->texture = Texture::fromImage(std::move(img), "<render target>");
    return t;
}

std::optional<Image> NullRenderer::readPixels(RenderTarget* target) {
    Image img;
    img.width = target ? target->width : viewW_;
    img.height = target ? target->height : viewH_;
    // With a null target the size is the view's, which is zero until the first beginFrame().
    if (img.empty()) return std::nullopt;
    img.rgba.assign((size_t)img.width * img.height * 4, 0);
    return img;
}

}  // namespace sk
