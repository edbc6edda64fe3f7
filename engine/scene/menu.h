// Menus of picture buttons. A Menu is a layer that claims touches: a touch that begins on one
// of its enabled, visible items belongs to the menu alone (layers below never see it), the item
// shows its selected picture while the finger stays on it, and it activates (calls its
// callback) when the finger is lifted over it. A touch that leaves the item unselects it, and a
// release elsewhere activates nothing. A menu tracks one touch at a time. It can be switched
// off for touches (setEnabled(false) or setTouchEnabled(false)); then touches pass through it.
//
// Items are the menu's direct children and are placed in the menu's node space. A menu sits at
// (0, 0) with its corner at its position, so `menu->setPosition(p)` with an item at (0, 0)
// puts the item's centre at p. The menu does not lay items out, animate them or play sounds:
// feedback is the caller's.
#pragma once
#include "engine/scene/layer.h"
#include "engine/scene/sprite.h"

#include <functional>
#include <initializer_list>
#include <string>

namespace sk {

class MenuItem : public Node {
public:
    using Callback = std::function<void(MenuItem* sender)>;

    /// Calls the callback when the item is enabled.
    virtual void activate();
    /// The finger is on the item / left it.
    virtual void selected();
    virtual void unselected();
    virtual void setEnabled(bool on);
    bool isEnabled() const { return enabled_; }
    bool isSelected() const { return selected_; }
    void setCallback(Callback cb) { callback_ = std::move(cb); }
    /// The area that takes touches: the item's box in its parent's (the menu's) space.
    Rect rect() const { return getBoundingBox(); }
    const char* className() const override { return "MenuItem"; }

protected:
    MenuItem();
    Callback callback_;
    bool enabled_ = true, selected_ = false;
};

/// A button made of pictures: normal, selected (shown while pressed) and disabled. A missing
/// selected or disabled picture falls back to the normal one. The item's size is its normal
/// picture's size.
class MenuItemImage : public MenuItem {
public:
    /// Null when the normal picture cannot be loaded; an empty or unloadable selected/disabled
    /// name means "use the normal picture".
    static RefPtr<MenuItemImage> create(const std::string& normalPicture, const std::string& selectedPicture,
                                        Callback callback);
    static RefPtr<MenuItemImage> create(const std::string& normalPicture, const std::string& selectedPicture,
                                        const std::string& disabledPicture, Callback callback);
    /// From sprites made elsewhere (pictures drawn in code); null without a normal sprite.
    static RefPtr<MenuItemImage> createWithSprites(RefPtr<Sprite> normal, RefPtr<Sprite> selected, Callback callback);

    /// Swaps the normal picture (a sound button's on/off look); false when it cannot be loaded.
    bool setNormalImage(const std::string& picture);
    void setNormalImage(RefPtr<Sprite> image);
    bool setSelectedImage(const std::string& picture);
    void setSelectedImage(RefPtr<Sprite> image);
    bool setDisabledImage(const std::string& picture);
    void setDisabledImage(RefPtr<Sprite> image);
    Sprite* getNormalImage() const { return normal_.get(); }
    Sprite* getSelectedImage() const { return selected_img_.get(); }
    Sprite* getDisabledImage() const { return disabled_.get(); }
    /// The picture on show now ("" when it was given as a texture).
    const std::string& shownPicture() const;

    void selected() override;
    void unselected() override;
    void setEnabled(bool on) override;
    void setOpacity(uint8_t o) override;
    void setColor(Color3B c) override;
    const char* className() const override { return "MenuItemImage"; }

protected:
    MenuItemImage() = default;

private:
    void replaceImage(RefPtr<Sprite>& slot, RefPtr<Sprite> image);
    void updateShown();
    RefPtr<Sprite> normal_, selected_img_, disabled_;
};

class Menu : public Layer {
public:
    static RefPtr<Menu> create();
    static RefPtr<Menu> create(std::initializer_list<RefPtr<MenuItem>> items);
    Menu();

    void addItem(const RefPtr<MenuItem>& item) { addChild(item.get()); }
    /// Off: touches are not claimed and pass to the layers below; a touch being tracked is
    /// dropped without activating.
    void setEnabled(bool on);
    bool isEnabled() const { return enabled_; }
    /// Touch off drops a press in progress as setEnabled(false) does, then switches as a layer.
    void setTouchEnabled(bool on);
    /// The item being pressed, if any.
    MenuItem* selectedItem() const { return selected_.get(); }
    /// The enabled, visible item under a point in design space (topmost first), or null.
    MenuItem* itemAt(Vec2 designPoint) const;

    bool claimsTouches() const override { return true; }
    bool onTouchBegan(const Touch& t) override;
    void onTouchMoved(const Touch& t) override;
    void onTouchEnded(const Touch& t) override;
    void onTouchCancelled(const Touch& t) override;
    void onExit() override;
    const char* className() const override { return "Menu"; }

private:
    bool canTakeTouch() const;
    void drop();
    void cancelPress();
    RefPtr<MenuItem> selected_;
    int trackedTouch_ = -1;
    bool enabled_ = true;
};

}  // namespace sk
