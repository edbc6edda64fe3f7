/*
 * Checks that useCurrentGlContext reports whether a GL context is current and installs the
 * matching renderer in the shared director: the null one without a context, GLES2 once a headless
 * one exists, skipping that half where none can be created.
 */
#include "engine/platform/egl/headless_gl.h"
#include "engine/platform/jni/gl_renderer_choice.h"
#include "engine/runtime/director.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(GlRendererChoice, NullRendererWithoutAContextGles2WithOne) {
    auto& director = sk::Director::get();
    director.setRenderer(nullptr);
    EXPECT_FALSE(sk::jni::useCurrentGlContext());
    EXPECT_STREQ(director.renderer().name(), "null");

    auto gl = sk::HeadlessGL::create(64, 48);
    if (!gl) GTEST_SKIP() << "no EGL surfaceless context on this machine";
    EXPECT_TRUE(sk::jni::useCurrentGlContext());
    EXPECT_STREQ(director.renderer().name(), "gles2");
    director.setRenderer(nullptr);  // the GLES2 renderer goes before its context
}

}  // namespace
