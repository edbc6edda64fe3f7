/*
 * Builds a small animated scene from pictures computed pixel by pixel. demoScene() makes the
 * layer, runs its init() and attaches it to a new scene, or returns null when init() fails. init()
 * gets each texture from shape(), wraps it in a sprite and hands the sprite an endless action, so
 * no per-frame code is needed here. The one piece of changing state is the press count, raised by
 * the button's callback.
 */
#include "hosts/desktop/demo_scene.h"
#include "engine/actions/composite_actions.h"
#include "engine/actions/interval_actions.h"
#include "engine/core/log.h"
#include "engine/render/texture.h"
#include "engine/runtime/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/menu.h"
#include "engine/scene/sprite.h"

#include <cmath>

namespace runner {

namespace {

// A filled disc (or a rounded square when `square`) with a darker rim, premultiplied.
sk::RefPtr<sk::Texture> shape(int size, sk::Color4B fill, bool square, const char* name) {
    sk::Image img;
    img.width = img.height = size;
    img.rgba.assign((size_t)size * size * 4, 0);
    // The centre falls between pixels for an even size, and the radius stops short of the border:
    // size 160 gives c = 79.5 and r = 79.
    float c = (size - 1) * 0.5f, r = size * 0.5f - 1;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float dx = std::fabs(x - c), dy = std::fabs(y - c);
            // Past 0.7 r the square's distance adds a quarter of the smaller offset, which cuts
            // the corners: on the diagonal it reaches r at 0.8 r instead of r.
            float d = square ? std::max(dx, dy) + 0.25f * std::min(dx, dy) * (std::max(dx, dy) > r * 0.7f) : std::hypot(dx, dy);
            if (d > r) continue;
            float shade = d > r - size * 0.08f ? 0.7f : 1.0f;
            uint8_t* p = img.pixel(x, y);
            float a = fill.a / 255.0f;
            // Colour is scaled by alpha here because the picture is premultiplied; the rim's 0.7
            // darkens colour only and leaves alpha alone.
            p[0] = (uint8_t)(fill.r * shade * a);
            p[1] = (uint8_t)(fill.g * shade * a);
            p[2] = (uint8_t)(fill.b * shade * a);
            p[3] = fill.a;
        }
    return sk::Texture::fromImage(std::move(img), name);
}

class DemoLayer : public sk::Layer {
public:
    const char* className() const override { return "DemoLayer"; }
    bool init();

private:
    int presses_ = 0;
};

bool DemoLayer::init() {
    using namespace sk;
    auto sky = LayerColor::create({110, 190, 235, 255});
    addChild(sky.get(), -10);
    auto ground = LayerColor::create({90, 170, 80, 255}, 1024, 200);
    addChild(ground.get(), -5);

    auto sun = Sprite::createWithTexture(shape(160, {255, 210, 60, 255}, false, "<demo sun>"));
    if (!sun) return false;
    sun->setPosition(880, 640);
    sun->runAction(RepeatForever::create(RotateBy::create(6.0f, 360)));
    addChild(sun.get());

    const Color4B colours[] = {{230, 80, 70, 255}, {250, 160, 50, 255}, {150, 90, 200, 255}, {60, 120, 220, 255}};
    for (int i = 0; i < 4; ++i) {
        auto ball = Sprite::createWithTexture(shape(96, colours[i], i % 2 == 1, "<demo shape>"));
        ball->setPosition(180.0f + i * 200.0f, 260);
        float delay = 0.25f * i;
        // Each round lasts 2.25 s whatever the delay, since the last wait gives back what the
        // first took: ball 1 waits 0.25 s, hops 1 s, turns 0.5 s, waits 0.5 s. The balls therefore
        // stay a quarter second apart for good.
        ball->runAction(RepeatForever::create(Sequence::create({
            DelayTime::create(delay),
            JumpBy::create(1.0f, {0, 0}, 120.0f, 1),
            RotateBy::create(0.5f, i % 2 ? 90.0f : -90.0f),
            DelayTime::create(0.75f - delay),
        })));
        addChild(ball.get(), 1);
    }

    auto cloud = Sprite::createWithTexture(shape(128, {255, 255, 255, 230}, false, "<demo cloud>"));
    cloud->setScale(1.6f, 0.8f);
    cloud->setPosition(120, 620);
    // The two moves cancel out, so the cloud does not drift however often the 9 s round repeats.
    cloud->runAction(RepeatForever::create(Sequence::create({
        MoveBy::create(4.0f, {600, 0}),
        FadeTo::create(0.5f, 120),
        MoveBy::create(4.0f, {-600, 0}),
        FadeTo::create(0.5f, 230),
    })));
    addChild(cloud.get(), 2);

    // A button: a menu with one item at the menu's position, as the game's panels use them.
    auto item = MenuItemImage::createWithSprites(
        Sprite::createWithTexture(shape(110, {80, 200, 120, 255}, true, "<demo button>")),
        Sprite::createWithTexture(shape(110, {40, 130, 70, 255}, true, "<demo button pressed>")),
        [this](MenuItem* sender) {
            // The callback holds a bare pointer to the layer, so the item must not be pressed
            // after the layer is gone.
            ++presses_;
            log("[demo] button pressed %d", presses_);
            sender->runAction(Sequence::create({ScaleTo::create(0.1f, 1.2f), ScaleTo::create(0.1f, 1.0f)}));
        });
    if (!item) return false;
    auto menu = Menu::create({item});
    menu->setPosition(512, 100);
    addChild(menu.get(), 5);
    return true;
}

}  // namespace

sk::RefPtr<sk::Scene> demoScene() {
    auto scene = sk::Scene::create();
    sk::RefPtr<DemoLayer> layer(new DemoLayer());
    if (!layer->init()) return nullptr;
    scene->addChild(layer.get());
    return scene;
}

}  // namespace runner
