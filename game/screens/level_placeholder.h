// Stands in for a level whose scene does not exist yet: it shows that level's site picture from
// the level screen and logs which level was asked for; its back key returns to the level screen
// like a level's would. Redirect_Level reaches it only for levels that are not built.
#pragma once
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"

class Level_placeholder : public sk::Layer {
public:
    static sk::RefPtr<Level_placeholder> create(int level);
    static sk::RefPtr<sk::Scene> scene(int level);
    const char* className() const override { return "Level_placeholder"; }
    int level() const { return level_; }

    void start_keyback(float dt);
    void onKeyBackClicked() override;

private:
    bool init(int level);
    int level_ = 0;
};
