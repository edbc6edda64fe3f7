// A scene that stands between an outgoing and an incoming scene for a duration, then hands
// over to the incoming one. Subclasses animate in onEnter() and call finish() when done.
// While it runs, both scenes are its children (outgoing drawn under incoming by default).
#pragma once
#include "engine/scene/scene.h"

namespace sk {

class TransitionScene : public Scene {
public:
    float getDuration() const { return duration_; }
    Scene* getInScene() const { return in_.get(); }
    Scene* getOutScene() const { return out_.get(); }
    /// Hides the outgoing scene and shows the incoming one.
    void hideOutShowIn();
    /// Ends the transition: the incoming scene becomes the running scene.
    void finish();

    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    void visit(Renderer& r, const Affine& parentWorld, uint8_t parentOpacity) override;
    const char* className() const override { return "TransitionScene"; }
    std::string screenName() const override;

protected:
    /// Takes the incoming scene; the director supplies the outgoing one when it starts.
    bool initWithDuration(float duration, RefPtr<Scene> in);
    friend class Director;
    void setOutScene(RefPtr<Scene> out) { out_ = std::move(out); }
    RefPtr<Scene> in_, out_;
    float duration_ = 0;
    bool finished_ = false;
};

}  // namespace sk
