// An off-screen canvas: a render target of a given size that nodes are drawn into between
// begin() and end(), shown on screen as a node (a sprite of the target's texture, centred on the
// canvas's anchor), read back as an upright image and saved as PNG with alpha in the writable
// directory. What is drawn stays until cleared. Nodes drawn into it keep their own transform and
// are placed as if the canvas's bottom-left corner were their parent's origin; a sprite with
// blend factors zero / zero clears every canvas pixel under its rectangle (erasing).
//
// Canvas units are target pixels. The canvas uses the director's renderer; with the null
// renderer it keeps working but reads back transparent pixels. Contents survive a lost GL
// context (the GLES2 renderer keeps each drawn target's pixels and uploads them to the new
// one); a new renderer for the director starts the canvas again, transparent.
#pragma once
#include "engine/scene/sprite.h"

#include <optional>
#include <string>

namespace sk {

class RenderCanvas : public Node {
public:
    /// A transparent canvas of width x height; null when the renderer cannot make the target.
    static RefPtr<RenderCanvas> create(int width, int height);

    /// Draws go into the canvas until end(); begin/end pairs may nest across canvases.
    void begin();
    void beginWithClear(Color4F color);
    void end();
    /// Fills the whole canvas with one colour (transparent by default).
    void clear(Color4F color = {0, 0, 0, 0});
    /// Draws a node and its subtree into the canvas (call between begin() and end()).
    void drawNode(Node* node);

    /// The sprite that shows the canvas (a child of the canvas node).
    Sprite* getSprite() const { return sprite_.get(); }
    RenderTarget* getTarget() const { return target_.get(); }
    /// The canvas as an image, top row first, premultiplied.
    std::optional<Image> newImage();
    /// Writes the canvas as "<writable dir>/<fileName>" (PNG with alpha). The name must be a
    /// plain file name; false (with a log line) otherwise or when writing fails.
    bool saveToFile(const std::string& fileName);

    const char* className() const override { return "RenderCanvas"; }

protected:
    RenderCanvas() { setAnchorPoint({0.5f, 0.5f}); }
    bool open(bool clear, Color4F color);
    bool ensureTarget();
    Renderer* renderer_ = nullptr;
    RefPtr<RenderTarget> target_;
    RefPtr<Sprite> sprite_;
    int open_ = 0;
};

}  // namespace sk
