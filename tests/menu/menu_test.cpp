// Menus on the null renderer: a touch that begins on an enabled item belongs to the menu, the
// item activates on release over it, and a menu that is off lets touches through.
#include "engine/core/files.h"
#include "engine/platform/headless/harness.h"
#include "engine/runtime/director.h"
#include "engine/scene/menu.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace sk;

namespace {

// The layer under the menu: counts what reaches it.
struct Below : Layer {
    int began = 0, moved = 0, ended = 0;
    void onTouchesBegan(const std::vector<Touch>&) override { ++began; }
    void onTouchesMoved(const std::vector<Touch>&) override { ++moved; }
    void onTouchesEnded(const std::vector<Touch>&) override { ++ended; }
};

RefPtr<Sprite> box(int w, int h, uint8_t shade) {
    Image img;
    img.width = w;
    img.height = h;
    img.rgba.assign((size_t)w * h * 4, shade);
    return Sprite::createWithTexture(Texture::fromImage(std::move(img), "box"));
}

struct MenuTest : ::testing::Test {
    Harness h;
    RefPtr<Below> below{new Below()};
    RefPtr<Menu> menu;
    RefPtr<MenuItemImage> item;
    std::vector<MenuItem*> activated;

    // A 40 x 40 button centred on (100, 100): the menu at (100, 100), its item at (0, 0), as
    // the game places its buttons.
    void SetUp() override {
        item = MenuItemImage::createWithSprites(box(40, 40, 200), box(40, 40, 100),
                                                [this](MenuItem* sender) { activated.push_back(sender); });
        ASSERT_TRUE(item);
        menu = Menu::create({item});
        menu->setPosition(100, 100);
        below->setTouchEnabled(true);
        auto scene = Scene::create();
        scene->addChild(below.get());
        below->addChild(menu.get(), 10);
        Director::get().runWithScene(scene);
        h.frames(1);
    }
};

TEST_F(MenuTest, TapOnAnItemActivatesItAndNothingReachesTheLayerBelow) {
    h.tap({115, 85});  // inside, off centre
    ASSERT_EQ(activated.size(), 1u);
    EXPECT_EQ(activated[0], item.get());
    EXPECT_EQ(below->began + below->moved + below->ended, 0);

    h.tap({200, 200});  // beside the button: the layer gets it, the item does not
    EXPECT_EQ(activated.size(), 1u);
    EXPECT_EQ(below->began, 1);
    EXPECT_EQ(below->ended, 1);
}

TEST_F(MenuTest, SelectedPictureShowsOnlyWhileTheFingerIsOnTheItem) {
    h.press({100, 100});
    EXPECT_TRUE(item->isSelected());
    EXPECT_TRUE(item->getSelectedImage()->isVisible());
    EXPECT_FALSE(item->getNormalImage()->isVisible());
    EXPECT_TRUE(activated.empty());  // activation waits for the release

    h.moveTo({300, 300});
    EXPECT_FALSE(item->isSelected());
    EXPECT_TRUE(item->getNormalImage()->isVisible());
    h.moveTo({105, 95});
    EXPECT_TRUE(item->isSelected());
    h.release({105, 95});
    EXPECT_FALSE(item->isSelected());
    EXPECT_EQ(activated.size(), 1u);
}

TEST_F(MenuTest, ReleaseOutsideActivatesNothingAndTheTouchStaysClaimed) {
    h.press({100, 100});
    h.moveTo({400, 400});
    h.release({400, 400});
    EXPECT_TRUE(activated.empty());
    EXPECT_FALSE(item->isSelected());
    EXPECT_EQ(below->began + below->moved + below->ended, 0);
}

TEST_F(MenuTest, ASwitchedOffMenuOrItemLetsTouchesThrough) {
    struct Case {
        const char* name;
        std::function<void(Menu&, MenuItemImage&)> off;
    } cases[] = {
        {"menu disabled", [](Menu& m, MenuItemImage&) { m.setEnabled(false); }},
        {"menu touch off", [](Menu& m, MenuItemImage&) { m.setTouchEnabled(false); }},
        {"menu hidden", [](Menu& m, MenuItemImage&) { m.setVisible(false); }},
        {"item disabled", [](Menu&, MenuItemImage& i) { i.setEnabled(false); }},
        {"item hidden", [](Menu&, MenuItemImage& i) { i.setVisible(false); }},
        {"item scaled to 0", [](Menu&, MenuItemImage& i) { i.setScale(0); }},
    };
    for (const auto& c : cases) {
        c.off(*menu, *item);
        int before = below->began;
        h.tap({100, 100});
        EXPECT_TRUE(activated.empty()) << c.name;
        EXPECT_EQ(below->began, before + 1) << c.name;
        // Switch everything back on: the button works again.
        menu->setEnabled(true);
        menu->setTouchEnabled(true);
        menu->setVisible(true);
        item->setEnabled(true);
        item->setVisible(true);
        item->setScale(1);
        h.tap({100, 100});
        EXPECT_EQ(activated.size(), 1u) << c.name;
        activated.clear();
    }
}

TEST_F(MenuTest, SwitchingOffWhilePressedDropsThePress) {
    for (int way = 0; way < 3; ++way) {
        h.press({100, 100});
        if (way == 0) menu->setEnabled(false);
        if (way == 1) menu->setTouchEnabled(false);
        if (way == 2) item->setEnabled(false);
        h.release({100, 100});
        EXPECT_TRUE(activated.empty()) << way;
        EXPECT_FALSE(item->isSelected()) << way;
        EXPECT_EQ(below->ended, 0) << way;  // the claimed touch never reaches the layer
        menu->setEnabled(true);
        menu->setTouchEnabled(true);
        item->setEnabled(true);
    }
}

TEST_F(MenuTest, TopmostItemWinsWhereItemsOverlap) {
    std::vector<std::string> order;
    auto top = MenuItemImage::createWithSprites(box(40, 40, 50), nullptr, [&](MenuItem*) { order.push_back("top"); });
    top->setPosition(20, 0);  // overlaps the right half of the first button
    menu->addItem(top);
    h.tap({110, 100});
    h.tap({90, 100});
    EXPECT_EQ(order, (std::vector<std::string>{"top"}));
    EXPECT_EQ(activated.size(), 1u);
}

TEST_F(MenuTest, CallbackMayRemoveItsOwnMenu) {
    item->setCallback([this](MenuItem* sender) {
        activated.push_back(sender);
        menu->removeFromParent();
        menu.reset();
        item.reset();  // the item is now held only by the menu's touch handling
    });
    h.tap({100, 100});
    EXPECT_EQ(activated.size(), 1u);
    h.tap({100, 100});  // the button is gone: the layer gets the tap
    EXPECT_EQ(below->began, 1);
}

// Picture names, as the game's sound buttons swap theirs.
TEST(MenuItemImagePictures, NormalPictureSwapsAndKeepsItsSize) {
    char tmpl[] = "/tmp/menu-assets-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    for (auto [name, w, hgt] : {std::tuple{"on.png", 40, 30}, std::tuple{"off.png", 60, 20}}) {
        Image img;
        img.width = w;
        img.height = hgt;
        img.rgba.assign((size_t)w * hgt * 4, 255);
        ASSERT_TRUE(savePng(img, std::string(tmpl) + "/" + name));
    }
    HarnessOptions o;
    o.assetRoot = tmpl;
    Harness h(std::move(o));

    auto item = MenuItemImage::create("on.png", "", nullptr);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->getContentSize(), Size(40, 30));
    EXPECT_EQ(item->shownPicture(), "on.png");
    EXPECT_EQ(item->getSelectedImage(), nullptr);  // pressed, the normal picture stays up
    item->selected();
    EXPECT_EQ(item->shownPicture(), "on.png");
    item->unselected();

    EXPECT_TRUE(item->setNormalImage("off.png"));
    EXPECT_EQ(item->shownPicture(), "off.png");
    EXPECT_EQ(item->getContentSize(), Size(60, 20));
    EXPECT_EQ(item->getChildrenCount(), 1u);  // the old picture is gone, not hidden
    // A picture that is gone shows a placeholder: the button stays there and tappable.
    EXPECT_TRUE(item->setNormalImage("missing.png"));
    EXPECT_EQ(item->shownPicture(), "missing.png");
    EXPECT_EQ(item->getContentSize(), Size(64, 64));
    auto placeholder = MenuItemImage::create("missing.png", "", nullptr);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->getContentSize(), Size(64, 64));
    EXPECT_TRUE(item->setNormalImage("off.png"));

    // Opacity and tint reach the pictures (a menu item fades like a sprite).
    item->setOpacity(100);
    EXPECT_EQ(item->getNormalImage()->getOpacity(), 100);
    std::filesystem::remove_all(tmpl);
}

}  // namespace
