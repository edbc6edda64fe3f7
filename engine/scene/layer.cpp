/*
 * Connects a node to the director's input delivery and draws plain coloured rectangles. A layer is
 * registered for input only while it is running and has touch or the back key switched on;
 * entering, leaving and flipping either switch keep that true.
 */
#include "engine/scene/layer.h"
#include "engine/runtime/director.h"

namespace sk {

RefPtr<Layer> Layer::create() { return make<Layer>(); }

Layer::Layer() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(Director::get().getWinSize());
}

Layer::~Layer() { Director::get().unregisterInputLayer(this); }

// Both switches share one registration, so turning touch off while the back key is on keeps the
// layer registered. Before the layer runs only the flag changes, and onEnter() acts on it.
void Layer::setTouchEnabled(bool on) {
    touchEnabled_ = on;
    if (isRunning()) {
        if (touchEnabled_ || keypadEnabled_) Director::get().registerInputLayer(this);
        else Director::get().unregisterInputLayer(this);
    }
}

void Layer::setKeypadEnabled(bool on) {
    keypadEnabled_ = on;
    if (isRunning()) {
        if (touchEnabled_ || keypadEnabled_) Director::get().registerInputLayer(this);
        else Director::get().unregisterInputLayer(this);
    }
}

void Layer::onEnter() {
    Node::onEnter();
    if (touchEnabled_ || keypadEnabled_) Director::get().registerInputLayer(this);
}

void Layer::onExit() {
    // Input stops before the children start to exit.
    Director::get().unregisterInputLayer(this);
    Node::onExit();
}

RefPtr<LayerColor> LayerColor::create(Color4B color) {
    Size s = Director::get().getWinSize();
    return create(color, s.width, s.height);
}

RefPtr<LayerColor> LayerColor::create(Color4B color, float width, float height) {
    RefPtr<LayerColor> l = make<LayerColor>();
    l->setContentSize({width, height});
    l->setColor({color.r, color.g, color.b});
    // Alpha becomes the node's opacity, so fading the node fades the rectangle.
    l->setOpacity(color.a);
    return l;
}

void LayerColor::draw(Renderer& r, const Affine& m, uint8_t opacity) {
    if (opacity == 0) return;
    float w = getContentSize().width, h = getContentSize().height;
    Color3B c = getColor();
    // Colour is premultiplied by opacity: red 200 at opacity 128 is sent as 100.
    Color4B col{(uint8_t)((unsigned)c.r * opacity / 255), (uint8_t)((unsigned)c.g * opacity / 255),
                (uint8_t)((unsigned)c.b * opacity / 255), opacity};
    Vertex v[4] = {{m.tx, m.ty, 0.25f, 0.75f, col},
                   {m.a * w + m.tx, m.b * w + m.ty, 0.75f, 0.75f, col},
                   {m.c * h + m.tx, m.d * h + m.ty, 0.25f, 0.25f, col},
                   {m.a * w + m.c * h + m.tx, m.b * w + m.d * h + m.ty, 0.75f, 0.25f, col}};
    r.drawQuad(nullptr, kBlendNormal, v);  // no texture: a plain coloured quad
}

}  // namespace sk
