// Renderer that draws nothing: it counts quads and the draw calls a batching backend would make,
// so logic tests and the harness run without a GPU.
#pragma once
#include "engine/render/renderer.h"

#include <vector>

namespace sk {

class NullRenderer : public Renderer {
public:
    const char* name() const override { return "null"; }
    void beginFrame(int w, int h) override;
    void clear(Color4F) override {}
    void setProjection(const Rect& r) override { projection_ = r; }
    void drawQuad(Texture* tex, BlendFunc blend, const Vertex v[4]) override;
    void drawTriangles(Texture* tex, BlendFunc blend, const Vertex*, int, const uint16_t*, int n) override;
    void flush() override;
    void endFrame() override;
    RefPtr<RenderTarget> createTarget(int width, int height) override;
    void beginTarget(RenderTarget*, bool, Color4F) override { flush(); ++targetDepth_; }
    void endTarget() override { flush(); if (targetDepth_ > 0) --targetDepth_; }
    std::optional<Image> readPixels(RenderTarget* target) override;
    int drawCalls() const override { return lastDrawCalls_; }

    int quadsLastFrame() const { return lastQuads_; }
    const Rect& projection() const { return projection_; }

private:
    void batch(Texture* tex, BlendFunc blend);
    Texture* curTex_ = nullptr;
    BlendFunc curBlend_{};
    bool pending_ = false;
    int drawCalls_ = 0, lastDrawCalls_ = 0, quads_ = 0, lastQuads_ = 0, targetDepth_ = 0;
    int viewW_ = 0, viewH_ = 0;
    Rect projection_;
};

}  // namespace sk
