// The title screen: the title picture over a farm backdrop with a panda and a bird, the title
// voice and music, and three buttons: play (to the level screen), music and voice. The music and
// voice settings live in the globals and are not persisted; the music keeps playing into the
// level screen. The back key asks the host's activity for its instance and stays here.
#pragma once
#include "engine/scene/sprite.h"
#include "game/base/screen_layer.h"

#include <string>
#include <vector>

namespace sk {
class SkeletonNode;
class ParticleSystem;
}  // namespace sk

class Main_Screen : public game::ScreenLayer<Main_Screen> {
public:
    const char* className() const override { return "Main_Screen"; }

    void setTouch(float dt) { start_touch(dt); }
    void keyPadTouch(float dt) { start_keyback(dt); }
    void startVocal(float dt);
    void Custom_Popup(float dt);
    void Btn_ideal(float dt);
    void Char_Animation(float dt);
    void ReplaceScene(float dt);

    void onTouchesBegan(const std::vector<sk::Touch>& touches) override;
    void onKeyBackClicked() override;

    /// The pictures a new title screen shows, atlas pages included, so they can be decoded
    /// ahead while the splash is up.
    static std::vector<std::string> pictures();

    // What play reads and tests look at.
    sk::Sprite* playButton() const { return playBtn_.get(); }
    sk::Sprite* musicButton() const { return musicBtn_.get(); }
    sk::Sprite* voiceButton() const { return voiceBtn_.get(); }
    sk::Sprite* title() const { return title_.get(); }
    sk::Sprite* backdrop() const { return backdrop_.get(); }
    sk::SkeletonNode* panda() const { return panda_.get(); }
    sk::SkeletonNode* bird() const { return bird_.get(); }
    const std::vector<sk::RefPtr<sk::ParticleSystem>>& musicNotes() const { return notes_; }

private:
    bool init() override;
    void buildBackdrop();
    void buildCharacters();
    void buildTitle();
    void buildButtons();
    void setMusicNotes(bool running);
    void popButton(sk::Node* button);

    sk::RefPtr<sk::Sprite> playBtn_, musicBtn_, voiceBtn_, title_, backdrop_;
    sk::RefPtr<sk::SkeletonNode> panda_, pandaShadow_, bird_, birdShadow_;
    std::vector<sk::RefPtr<sk::ParticleSystem>> notes_;
    sk::Vec2 playHome_;
};

// Built in its own file (see screen_layer.h).
extern template class game::ScreenLayer<Main_Screen>;
