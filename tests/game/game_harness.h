// Shared set-up of the game tests: a fresh headless harness per case, the game's globals back at
// their process-start values, the key-value store in the harness's own writable folder, and
// helpers that launch the game as a host would and find the running screen.
#pragma once
#include "engine/core/files.h"
#include "engine/runtime/director.h"
#include "engine/scene/transition.h"
#include "engine/services/key_value_store.h"
#include "game/app/game_application.h"
#include "game/app/game_entry.h"
#include "game/base/globals.h"
#include "tests/support/headless_game.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace gametest {

inline std::string fixtures() { return std::string(SK_TEST_FIXTURES) + "/game"; }

class GameTest : public ::testing::Test {
protected:
    void SetUp() override { start(1024, 768, SK_RESOURCES); }
    void TearDown() override {
        headless.reset();
        h = nullptr;
        sk::files::setAssetRoot(SK_RESOURCES);
    }

    /// A new harness (a new "process"): globals reset, store in its writable folder.
    void start(float w, float ht, const std::string& assets, std::unique_ptr<sk::Renderer> renderer = nullptr) {
        headless.reset();
        sk::HarnessOptions o;
        o.frameWidth = w;
        o.frameHeight = ht;
        o.assetRoot = assets;
        o.renderer = std::move(renderer);
        headless = std::make_unique<HeadlessGame>(std::move(o));
        h = &headless->harness();
    }

    /// Launches as the host's renderer does, with the harness's frame size.
    void launch() { headless->launch(); }

    /// The screen layer of the running scene (the incoming one during a transition), as T.
    template <class T>
    T* screen() const {
        sk::Scene* s = sk::Director::get().getRunningScene();
        if (!s) return nullptr;
        if (auto* t = dynamic_cast<sk::TransitionScene*>(s)) s = t->getInScene();
        for (const auto& c : s->getChildren())
            if (auto* layer = dynamic_cast<T*>(c.get())) return layer;
        return nullptr;
    }

    /// Host requests made so far, as "method" names in order.
    std::vector<std::string> hostMethods() const {
        std::vector<std::string> out;
        for (const auto& l : h->trace("host.call")) {
            auto at = l.fields.find("method=");
            if (at == std::string::npos) continue;
            auto end = l.fields.find(' ', at);
            out.push_back(l.fields.substr(at + 7, end - at - 7));
        }
        return out;
    }

    std::unique_ptr<HeadlessGame> headless;
    sk::Harness* h = nullptr;  // headless's harness
};

}  // namespace gametest
