/*
 * Turns touches into button presses. The menu finds the item under a new touch, remembers the item
 * and the touch id, moves the selected state as the finger slides, and on release activates the
 * item if the finger is still over it. Each way a press can end goes through drop(), which clears
 * the item and the id together. Items report state changes through selected(), unselected() and
 * setEnabled(), and MenuItemImage answers by choosing which of its pictures is visible.
 */
#include "engine/scene/menu.h"

namespace sk {

// --- MenuItem ------------------------------------------------------------------------------

MenuItem::MenuItem() { setAnchorPoint({0.5f, 0.5f}); }

void MenuItem::activate() {
    if (!enabled_ || !callback_) return;
    RefPtr<MenuItem> keep(this);  // the callback may remove the item (or its whole scene)
    // The copy stays alive even if the callback calls setCallback() on this item.
    Callback cb = callback_;
    cb(this);
}

void MenuItem::selected() { selected_ = true; }
void MenuItem::unselected() { selected_ = false; }
void MenuItem::setEnabled(bool on) { enabled_ = on; }

// --- MenuItemImage -------------------------------------------------------------------------

namespace {
RefPtr<Sprite> loadPicture(const std::string& picture) {
    if (picture.empty()) return nullptr;
    return Sprite::create(picture);
}
}  // namespace

RefPtr<MenuItemImage> MenuItemImage::create(const std::string& normalPicture, const std::string& selectedPicture,
                                            Callback callback) {
    return create(normalPicture, selectedPicture, "", std::move(callback));
}

RefPtr<MenuItemImage> MenuItemImage::create(const std::string& normalPicture, const std::string& selectedPicture,
                                            const std::string& disabledPicture, Callback callback) {
    RefPtr<Sprite> normal = loadPicture(normalPicture);
    // Only the normal picture is required; a null selected or disabled picture is accepted and
    // makes updateShown() fall back.
    if (!normal) return nullptr;
    RefPtr<MenuItemImage> item(new MenuItemImage());
    item->setNormalImage(normal);
    item->setSelectedImage(loadPicture(selectedPicture));
    item->setDisabledImage(loadPicture(disabledPicture));
    item->setCallback(std::move(callback));
    return item;
}

RefPtr<MenuItemImage> MenuItemImage::createWithSprites(RefPtr<Sprite> normal, RefPtr<Sprite> selected,
                                                       Callback callback) {
    if (!normal) return nullptr;
    RefPtr<MenuItemImage> item(new MenuItemImage());
    item->setNormalImage(std::move(normal));
    item->setSelectedImage(std::move(selected));
    item->setCallback(std::move(callback));
    return item;
}

// Shared by the three picture slots. The old sprite leaves the tree before the slot is
// overwritten, and the new one takes the item's current opacity and colour, since it missed
// earlier setOpacity() and setColor() calls.
void MenuItemImage::replaceImage(RefPtr<Sprite>& slot, RefPtr<Sprite> image) {
    if (slot == image) return;
    if (slot) removeChild(slot.get(), true);
    slot = std::move(image);
    if (slot) {
        // Anchor and position at zero put the picture's corner on the item's corner, matching the
        // box that takes touches.
        slot->setAnchorPoint({0, 0});
        slot->setPosition(0, 0);
        slot->setOpacity(getOpacity());
        slot->setColor(getColor());
        addChild(slot.get());
    }
    updateShown();
}

bool MenuItemImage::setNormalImage(const std::string& picture) {
    RefPtr<Sprite> s = loadPicture(picture);
    if (!s) return false;
    setNormalImage(s);
    return true;
}
void MenuItemImage::setNormalImage(RefPtr<Sprite> image) {
    if (!image) return;  // an item always has a normal picture
    replaceImage(normal_, std::move(image));
    // The touch area follows the normal picture, so swapping it can change where the item
    // responds.
    setContentSize(normal_->getContentSize());
}
bool MenuItemImage::setSelectedImage(const std::string& picture) {
    RefPtr<Sprite> s = loadPicture(picture);
    if (!s) return false;
    setSelectedImage(s);
    return true;
}
void MenuItemImage::setSelectedImage(RefPtr<Sprite> image) { replaceImage(selected_img_, std::move(image)); }
bool MenuItemImage::setDisabledImage(const std::string& picture) {
    RefPtr<Sprite> s = loadPicture(picture);
    if (!s) return false;
    setDisabledImage(s);
    return true;
}
void MenuItemImage::setDisabledImage(RefPtr<Sprite> image) { replaceImage(disabled_, std::move(image)); }

// Disabled wins over selected: a disabled item without a disabled picture shows the normal one
// even while selected_ is true. Comparing pointers leaves just the chosen sprite visible.
void MenuItemImage::updateShown() {
    Sprite* shown = normal_.get();
    if (!enabled_ && disabled_) shown = disabled_.get();
    else if (enabled_ && selected_ && selected_img_) shown = selected_img_.get();
    for (Sprite* s : {normal_.get(), selected_img_.get(), disabled_.get()})
        if (s) s->setVisible(s == shown);
}

const std::string& MenuItemImage::shownPicture() const {
    // Static because the function returns a reference, which must outlive the call.
    static const std::string none;
    for (Sprite* s : {selected_img_.get(), disabled_.get(), normal_.get()})
        if (s && s->isVisible()) return s->getPictureName();
    return none;
}

void MenuItemImage::selected() {
    MenuItem::selected();
    updateShown();
}
void MenuItemImage::unselected() {
    MenuItem::unselected();
    updateShown();
}
void MenuItemImage::setEnabled(bool on) {
    MenuItem::setEnabled(on);
    updateShown();
}
void MenuItemImage::setOpacity(uint8_t o) {
    MenuItem::setOpacity(o);
    // Node::visit() passes 255 to children unless opacity cascades, so the pictures need the value
    // set on them directly.
    for (Sprite* s : {normal_.get(), selected_img_.get(), disabled_.get()})
        if (s) s->setOpacity(o);
}
void MenuItemImage::setColor(Color3B c) {
    MenuItem::setColor(c);
    for (Sprite* s : {normal_.get(), selected_img_.get(), disabled_.get()})
        if (s) s->setColor(c);
}

// --- Menu ----------------------------------------------------------------------------------

RefPtr<Menu> Menu::create() { return make<Menu>(); }

RefPtr<Menu> Menu::create(std::initializer_list<RefPtr<MenuItem>> items) {
    RefPtr<Menu> m = make<Menu>();
    for (const auto& it : items)
        if (it) m->addItem(it);
    return m;
}

Menu::Menu() {
    setPosition(0, 0);
    setTouchEnabled(true);
}

// A hidden ancestor hides the menu too, because visit() skips the whole subtree, so the check
// climbs to the root.
bool Menu::canTakeTouch() const {
    if (!enabled_ || !isTouchEnabled() || !isRunning()) return false;
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

MenuItem* Menu::itemAt(Vec2 designPoint) const {
    Vec2 p = convertToNodeSpace(designPoint);
    const auto& kids = getChildren();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {  // topmost first
        auto* item = dynamic_cast<MenuItem*>(it->get());
        // Skipped items do not block the search: an enabled item beneath a disabled one can still
        // be pressed.
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        Rect r = item->rect();
        // An item scaled to nothing cannot be seen, so it cannot be pressed either.
        if (r.size.width <= 0 || r.size.height <= 0) continue;
        if (r.containsPoint(p)) return item;
    }
    return nullptr;
}

bool Menu::onTouchBegan(const Touch& t) {
    // A new touch with the id we track means its end never reached us (the menu was off then).
    if (trackedTouch_ == t.id) cancelPress();
    // Here -1 means no touch is tracked. Returning false leaves the touch unclaimed, as for a
    // second finger during a press.
    if (trackedTouch_ != -1 || !canTakeTouch()) return false;
    MenuItem* item = itemAt(t.location);
    if (!item) return false;
    selected_ = item;
    trackedTouch_ = t.id;
    item->selected();
    return true;
}

void Menu::onTouchMoved(const Touch& t) {
    if (t.id != trackedTouch_) return;
    // Tracking goes on when no item is hit, so a finger that slides off and back selects the item
    // again. Sliding from one item to another moves the selection, and a release then activates
    // the second.
    MenuItem* item = canTakeTouch() ? itemAt(t.location) : nullptr;
    if (item == selected_.get()) return;
    if (selected_) selected_->unselected();
    selected_ = item;
    if (selected_) selected_->selected();
}

void Menu::onTouchEnded(const Touch& t) {
    if (t.id != trackedTouch_) return;
    RefPtr<Menu> keep(this);  // an item's callback may replace the scene holding this menu
    RefPtr<MenuItem> item = selected_;
    // State is cleared before any item code runs, so a callback that disables the menu or removes
    // it finds no press left to cancel. The local reference keeps the item alive meanwhile.
    drop();
    if (!item) return;
    item->unselected();
    // The item may have been removed from the menu during the press, so its parent is checked as
    // well as the finger's position.
    if (canTakeTouch() && item->getParent() == this && itemAt(t.location) == item.get()) item->activate();
}

void Menu::onTouchCancelled(const Touch& t) {
    if (t.id == trackedTouch_) cancelPress();
}

void Menu::drop() {
    selected_.reset();
    trackedTouch_ = -1;
}

void Menu::setEnabled(bool on) {
    enabled_ = on;
    if (!on) cancelPress();
}

void Menu::setTouchEnabled(bool on) {
    // The press is dropped first, since a layer that is no longer registered may not hear how the
    // touch ended.
    if (!on) cancelPress();
    Layer::setTouchEnabled(on);
}

// Clears the press before telling the item, so unselected() runs with the menu already idle.
// Without a press this does nothing harmful to call twice.
void Menu::cancelPress() {
    RefPtr<MenuItem> item = selected_;
    drop();
    if (item) item->unselected();
}

void Menu::onExit() {
    cancelPress();
    Layer::onExit();
}

}  // namespace sk
