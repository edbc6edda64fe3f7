// Shared by the kit tests: a fresh headless harness per case with the game's globals at their
// process-start values and a screen size whose design factors differ (POSX 1.25, POSY 1.0,
// mean 1.125), so a scale taken from the wrong factor shows. A bare layer is the running screen.
#pragma once
#include "engine/platform/headless/harness.h"
#include "engine/runtime/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "game/base/globals.h"
#include "game/base/screen_conventions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kittest {

constexpr float kPosX = 1.25f, kPosY = 1.0f, kMean = 1.125f;

class KitTest : public ::testing::Test {
protected:
    void SetUp() override {
        game::resetGlobals();
        h = std::make_unique<sk::Harness>();
        My_ScreenSize = {1280, 768};
        root = sk::Layer::create();
        auto scene = sk::Scene::create();
        scene->addChild(root.get());
        sk::Director::get().runWithScene(scene);
        h->frames(1);
    }
    void TearDown() override {
        EXPECT_TRUE(h->missingAssets().empty()) << h->missingAssets().front();
        root.reset();
        h.reset();
        game::resetGlobals();
    }
    /// A sprite of a real picture, at the design scale, on the running layer.
    sk::RefPtr<sk::Sprite> sprite(const char* picture = "Hand_indication.png", int z = 0) {
        auto s = sk::Sprite::create(picture);
        s->setPosition(300, 200);
        s->setScale(kPosX, kPosY);
        root->addChild(s.get(), z);
        return s;
    }
    /// Effects requested since the start, as (file, id) events of one kind.
    std::vector<sk::AudioEvent> audioEvents(sk::AudioEvent::Kind kind) const {
        std::vector<sk::AudioEvent> out;
        for (const auto& e : h->audio().events())
            if (e.kind == kind) out.push_back(e);
        return out;
    }

    std::unique_ptr<sk::Harness> h;
    sk::RefPtr<sk::Layer> root;
};

}  // namespace kittest
