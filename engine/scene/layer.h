// A node that takes input. Two switches: touch and back key. While running with touch on, a
// layer receives every touch that no claiming target (a menu) took: began, moved, ended and
// cancelled, as a set. With the back key on it receives each back-key press. A layer fills the
// design size by default and ignores its anchor for position (its corner sits at its position,
// it scales about its anchor).
#pragma once
#include "engine/scene/node.h"
#include "engine/scene/touch.h"

#include <vector>

namespace sk {

class Layer : public Node {
public:
    static RefPtr<Layer> create();
    Layer();
    ~Layer() override;

    void setTouchEnabled(bool on);
    bool isTouchEnabled() const { return touchEnabled_; }
    void setKeypadEnabled(bool on);
    bool isKeypadEnabled() const { return keypadEnabled_; }

    virtual void onTouchesBegan(const std::vector<Touch>& touches) {}
    virtual void onTouchesMoved(const std::vector<Touch>& touches) {}
    virtual void onTouchesEnded(const std::vector<Touch>& touches) {}
    virtual void onTouchesCancelled(const std::vector<Touch>& touches) {}
    virtual void onKeyBackClicked() {}

    /// Claiming targets (menus) answer true here and get the touch's later events alone.
    virtual bool claimsTouches() const { return false; }
    virtual bool onTouchBegan(const Touch& t) { return false; }
    virtual void onTouchMoved(const Touch& t) {}
    virtual void onTouchEnded(const Touch& t) {}
    virtual void onTouchCancelled(const Touch& t) {}

    void onEnter() override;
    void onExit() override;
    const char* className() const override { return "Layer"; }

    /// Position of a touch in this layer's node space (undoes the layer's own scaling).
    Vec2 touchToNode(const Touch& t) const { return convertToNodeSpace(t.location); }

private:
    bool touchEnabled_ = false, keypadEnabled_ = false;
};

/// A coloured rectangle layer (dimmers, backgrounds).
class LayerColor : public Layer {
public:
    static RefPtr<LayerColor> create(Color4B color);
    static RefPtr<LayerColor> create(Color4B color, float width, float height);
    void draw(Renderer& r, const Affine& world, uint8_t opacity) override;
    const char* className() const override { return "LayerColor"; }
};

}  // namespace sk
