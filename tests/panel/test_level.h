// A small level for the panel and end-screen tests, built the way the game's levels are: a
// squeezed screen layer with a backdrop, its setting panel at z 100000 and its celebration layer,
// a voice line running as a sound step, touches that count only while no end screen shows, and
// complete() doing what a finished level does (next button pulse, full-screen burst, end screen
// at z 1000). It lives in the tests only.
#pragma once
#include "engine/actions/vocabulary.h"
#include "engine/platform/headless/harness.h"
#include "engine/runtime/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "engine/scene/transition.h"
#include "game/base/globals.h"
#include "game/app/level_registry.h"
#include "game/base/screen_conventions.h"
#include "game/kit/custom_actions.h"
#include "game/kit/particle_setup.h"
#include "game/level_kit/last_screen.h"
#include "game/level_kit/setting_panal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace paneltest {

constexpr const char* kVoiceLine = "STARTING SENTECE.mp3";

class TestLevel : public sk::Layer {
public:
    static sk::RefPtr<TestLevel> create() {
        sk::RefPtr<TestLevel> l(new TestLevel());
        l->init();
        return l;
    }
    static sk::RefPtr<sk::Scene> scene() { return game::sceneWith<TestLevel>(); }
    const char* className() const override { return "TestLevel"; }

    void onTouchesBegan(const std::vector<sk::Touch>&) override {
        if (is_last_screen) return;
        ++touches;
    }
    void onKeyBackClicked() override { ++backKeys; }

    /// What a finished level does.
    void complete() {
        panel->zoom_next();
        celebration->ResetParticle(true, {0, 0}, 0.2f);
        endScreen = last_screen::create();
        addChild(endScreen.get(), 1000);
    }

    int level = 0, touches = 0, backKeys = 0;
    sk::RefPtr<sk::Sprite> backdrop;
    sk::RefPtr<SettingPanal> panel;
    sk::RefPtr<ParticleSetup> celebration;
    sk::RefPtr<last_screen> endScreen;
    sk::RefPtr<SoundAction> voice;

private:
    void init() {
        level = WhichLevel;
        setTouchEnabled(true);
        setKeypadEnabled(true);
        panel = SettingPanal::create();
        addChild(panel.get(), 100000);
        celebration = ParticleSetup::create();
        addChild(celebration.get(), 100000);
        if (auto made = backdropMaker()) backdrop = made();
        else backdrop = sk::Sprite::create("kali kali image.png");
        backdrop->setPosition(512, 384);
        addChild(backdrop.get(), -10);
        voice = SoundAction::create(kVoiceLine, 7.77f);
        runAction(sk::act::seq(sk::act::delay(0.5f), voice));
        game::applyViewScaleNow(this);
        setScaleX(game::kViewSqueezeX);
    }

public:
    /// Lets a test give the level a backdrop of its own (the pixel test draws one in code).
    static std::function<sk::RefPtr<sk::Sprite>()>& backdropMaker() {
        static std::function<sk::RefPtr<sk::Sprite>()> make;
        return make;
    }
};

/// A fresh harness with the globals reset and every level registered as a TestLevel.
class PanelTest : public ::testing::Test {
protected:
    void SetUp() override { start(sk::HarnessOptions{}); }
    void start(sk::HarnessOptions o) {
        game::resetGlobals();
        h = std::make_unique<sk::Harness>(std::move(o));
        My_ScreenSize = {1024, 768};
        for (int l = 1; l <= 7; ++l) game::registerLevel(l, [] { return TestLevel::scene(); });
    }
    void TearDown() override {
        if (h) {
            EXPECT_TRUE(h->missingAssets().empty()) << h->missingAssets().front();
            h.reset();
        }
        for (int l = 1; l <= 7; ++l) game::registerLevel(l, nullptr);
        TestLevel::backdropMaker() = nullptr;
        game::resetGlobals();
    }
    /// Runs a test level of the given number and lets one frame pass.
    TestLevel* runLevel(int n) {
        WhichLevel = n;
        sk::Director::get().runWithScene(TestLevel::scene());
        h->frames(1);
        return current<TestLevel>();
    }
    /// The screen layer of the running scene (the incoming one during a transition).
    template <class T>
    T* current() const {
        sk::Scene* s = sk::Director::get().getRunningScene();
        if (auto* t = dynamic_cast<sk::TransitionScene*>(s)) s = t->getInScene();
        if (!s) return nullptr;
        for (const auto& c : s->getChildren())
            if (auto* l = dynamic_cast<T*>(c.get())) return l;
        return nullptr;
    }
    /// Taps a node's centre wherever the level's scaling has put it.
    void tapOn(const sk::Node* n) {
        const sk::Size s = n->getContentSize();
        h->tap(n->convertToWorldSpace({s.width / 2, s.height / 2}));
    }
    bool played(const std::string& file) const {
        for (const auto& f : h->effectsPlayed())
            if (f == file) return true;
        return false;
    }
    int count(sk::AudioEvent::Kind kind, const std::string& file = "") const {
        int n = 0;
        for (const auto& e : h->audio().events()) n += e.kind == kind && (file.empty() || e.file == file);
        return n;
    }

    std::unique_ptr<sk::Harness> h;
};

}  // namespace paneltest
