// What every level lays over its own play and how it leaves: the setting panel and the
// celebration layer on top, the end screen when the level is done, and the back key (sounds
// stop, the key is off for the level's keyBackAgain, a fade back to the level screen). A level
// derives from LevelLayer<itself>, builds its play in init() and calls these where its own
// order puts them.
#pragma once
#include "game/base/screen_layer.h"
#include "game/kit/particle_setup.h"
#include "game/level_kit/last_screen.h"
#include "game/level_kit/level_back_key.h"
#include "game/level_kit/setting_panal.h"
#include "game/platform/google_analytics.h"

namespace game {

template <class Level>
class LevelLayer : public ScreenLayer<Level> {
public:
    SettingPanal* panel() const { return panel_.get(); }
    ParticleSetup* celebration() const { return celebration_.get(); }

    void onKeyBackClicked() override {
        stopSoundsForBackKey();
        this->gateKeyBack(keyBackAgain_);
        fadeBackToLevelScreen(this);
    }

protected:
    /// The screen's gating (see ScreenLayer) and the back key's pause after a press.
    void gateInput(const InputDelays& delays) {
        keyBackAgain_ = delays.keyBackAgain;
        ScreenLayer<Level>::gateInput(delays);
    }
    void addPanel(int z) {
        panel_ = SettingPanal::create();
        if (panel_) this->addChild(panel_.get(), z);
    }
    void addCelebration(int z) {
        celebration_ = ParticleSetup::create();
        if (celebration_) this->addChild(celebration_.get(), z);
    }
    /// The panel, then the celebration over it, at one z.
    void addPanelAndCelebration(int z) {
        addPanel(z);
        addCelebration(z);
    }
    /// How most levels open: the input gating, the screen report, then the panel and the
    /// celebration at overlayZ.
    void openLevel(const InputDelays& delays, const char* screenName, int overlayZ) {
        gateInput(delays);
        reportScreen(this, screenName);
        addPanelAndCelebration(overlayZ);
    }
    /// The end screen over the level at z, kept in the level's global for it, once its
    /// pictures (decoded ahead since the level's end-screen timer started) are ready.
    void openEndScreen(sk::RefPtr<sk::Layer>& keep, int z) {
        whenPicturesReady(this, [this, &keep, z] {
            auto end = last_screen::create();
            if (!end) return;
            keep = end;
            this->addChild(end.get(), z);
        });
    }

    sk::RefPtr<SettingPanal> panel_;
    sk::RefPtr<ParticleSetup> celebration_;

private:
    float keyBackAgain_ = 0;
};

}  // namespace game
