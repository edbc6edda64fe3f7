// Shared by the pixel tests: one headless GL context for the whole program (creating one costs
// tens of milliseconds on llvmpipe) and a fresh renderer per test.
#pragma once
#include "engine/core/log.h"
#include "engine/platform/egl/headless_gl.h"
#include "engine/core/files.h"
#include "engine/render/gles2/gles2_renderer.h"
#include "engine/runtime/director.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sktest {

constexpr int kViewW = 64, kViewH = 48;

// Larger than any view a test uses: a frame draws into the bottom-left corner of it.
inline sk::HeadlessGL* sharedGL() {
    static std::unique_ptr<sk::HeadlessGL> gl = sk::HeadlessGL::create(1024, 768);
    if (gl) gl->makeCurrent();
    return gl.get();
}

class GlTest : public ::testing::Test {
protected:
    void SetUp() override {
        sk::setLogToStderr(false);
        sk::setLogSink([this](const std::string& line) { logLines.push_back(line); });
        if (!sharedGL()) GTEST_SKIP() << "EGL surfaceless context cannot be created here";
        renderer = sk::Gles2Renderer::create();
        ASSERT_TRUE(renderer);
        renderer->beginFrame(kViewW, kViewH);
        renderer->setProjection(sk::Rect(0, 0, kViewW, kViewH));
    }
    void TearDown() override {
        // Whatever a test did, the renderer must not have left a GL error behind.
        if (sharedGL()) {
            EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        }
        renderer.reset();
        sk::setLogSink(nullptr);
    }
    /// A window pixel as read back: x from the left, y from the top row.
    std::vector<int> px(const sk::Image& img, int x, int y) const {
        const uint8_t* p = img.pixel(x, y);
        return {p[0], p[1], p[2], p[3]};
    }
    /// Ends the frame and reads the window back; `calls` gets the frame's draw calls.
    std::optional<sk::Image> endFrameAndRead(int& calls) {
        renderer->endFrame();
        calls = renderer->drawCalls();
        return renderer->readPixels(nullptr);
    }
    bool logged(const std::string& part) const {
        for (auto& l : logLines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    std::unique_ptr<sk::Gles2Renderer> renderer;
    std::vector<std::string> logLines;
};

/// The GLES2 renderer installed in the director, with a frame of 256 x 192 pixels over the 1024 x
/// 768 design space and fresh asset and writable folders.
class DirectorGlTest : public GlTest {
protected:
    static constexpr int kFrameW = 256, kFrameH = 192;
    void SetUp() override {
        GlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        gl = renderer.get();
        auto& d = sk::Director::get();
        d.reset();
        d.setRenderer(std::move(renderer));
        d.setFrameSize(kFrameW, kFrameH);
        d.setDesignResolutionSize(1024, 768, sk::ResolutionPolicy::ExactFit);
        dir = std::filesystem::path(::testing::TempDir()) /
              ("render_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "assets");
        std::filesystem::create_directories(dir / "writable");
        savedRoot = sk::files::assetSource();
        sk::files::setAssetRoot((dir / "assets").string());
        sk::files::setWritableDir((dir / "writable").string());
    }
    void TearDown() override {
        if (gl) {
            auto& d = sk::Director::get();
            d.reset();
            d.textureCache().removeAll();
            d.setRenderer(nullptr);  // the GL renderer goes while its context is still current
            sk::files::setAssetSource(savedRoot);
            std::filesystem::remove_all(dir);
        }
        GlTest::TearDown();
    }
    /// The window as drawn by the last frame; design point (x, y) is pixel (x / 4, 191 - y / 4).
    std::vector<int> designPx(const sk::Image& img, float x, float y) const {
        return px(img, (int)(x * kFrameW / 1024), kFrameH - 1 - (int)(y * kFrameH / 768));
    }
    sk::Gles2Renderer* gl = nullptr;
    std::filesystem::path dir;
    std::shared_ptr<const sk::files::AssetSource> savedRoot;
};

/// A solid picture, premultiplied.
inline sk::RefPtr<sk::Texture> solidTexture(int w, int h, sk::Color4B c, const char* name = "solid") {
    sk::Image img;
    img.width = w;
    img.height = h;
    img.rgba.resize((size_t)w * h * 4);
    for (size_t i = 0; i < img.rgba.size(); i += 4) {
        img.rgba[i] = c.r; img.rgba[i + 1] = c.g; img.rgba[i + 2] = c.b; img.rgba[i + 3] = c.a;
    }
    return sk::Texture::fromImage(std::move(img), name);
}

/// Quad vertices for an axis-aligned rectangle with the whole texture (v down from the top row).
inline void rectQuad(float x0, float y0, float x1, float y1, sk::Color4B c, sk::Vertex v[4]) {
    v[0] = {x0, y0, 0, 1, c};
    v[1] = {x1, y0, 1, 1, c};
    v[2] = {x0, y1, 0, 0, c};
    v[3] = {x1, y1, 1, 0, c};
}

}  // namespace sktest
