/*
 * Draws nodes into a texture and shows, reads back or saves the result. Every way of drawing goes
 * through open, which first has ensureTarget check that the target belongs to the director's
 * current renderer, then redirects drawing and counts the opening in open_. Each successful open
 * needs one end; drawNode works only while the count is above zero.
 */
#include "engine/scene/render_canvas.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/runtime/director.h"

namespace sk {

RefPtr<RenderCanvas> RenderCanvas::create(int width, int height) {
    Renderer& r = Director::get().renderer();
    auto target = r.createTarget(width, height);
    if (!target || !target->texture) {
        log("[canvas] cannot make a %dx%d canvas", width, height);
        return nullptr;
    }
    RefPtr<RenderCanvas> c(new RenderCanvas());
    c->renderer_ = &r;
    c->target_ = target;
    c->setContentSize(Size((float)width, (float)height));
    c->sprite_ = Sprite::createWithTexture(target->texture);
    c->sprite_->setPosition((float)width / 2, (float)height / 2);
    c->addChild(c->sprite_);
    return c;
}

void RenderCanvas::begin() { open(false, {}); }

void RenderCanvas::beginWithClear(Color4F color) { open(true, color); }

bool RenderCanvas::ensureTarget() {
    Renderer& r = Director::get().renderer();
    // The renderer is recognised by its address; while it is the same, the existing target is
    // kept.
    if (&r == renderer_ && target_) return true;
    // A new renderer (a re-created GL context on Android): the old target is gone with it.
    auto target = r.createTarget(target_ ? target_->width : (int)getContentSize().width,
                                 target_ ? target_->height : (int)getContentSize().height);
    if (!target || !target->texture) {
        log("[canvas] cannot make the canvas again for the new renderer");
        return false;
    }
    log("[canvas] the renderer changed: canvas made again, its contents are lost");
    renderer_ = &r;
    target_ = target;
    // The sprite object stays and only its texture changes, so its place in the tree and its
    // settings are kept.
    sprite_->setTexture(target->texture);
    return true;
}

bool RenderCanvas::open(bool clear, Color4F color) {
    if (!ensureTarget()) return false;
    Renderer& r = *renderer_;
    r.beginTarget(target_.get(), clear, color);
    // One unit is one target pixel, with the origin in the canvas's corner.
    r.setProjection(Rect(0, 0, (float)target_->width, (float)target_->height));
    ++open_;
    return true;
}

void RenderCanvas::end() {
    // Also covers the end() after a begin() that failed and left the count at zero.
    if (open_ == 0) return;
    --open_;
    renderer_->endTarget();
}

void RenderCanvas::clear(Color4F color) {
    // Ending only after a successful open matters inside a begin/end pair: otherwise a failed
    // clear would close the outer opening.
    if (open(true, color)) end();
}

void RenderCanvas::drawNode(Node* node) {
    if (!node) return;
    if (open_ == 0) {
        log("[canvas] drawNode outside begin()/end(); ignored");
        return;
    }
    // Holds the node for the whole visit, even if drawing it drops the other references.
    RefPtr<Node> keep(node);
    // Identity and 255 leave out the transform and opacity of any parent the node has.
    node->visit(*renderer_, Affine::identity(), 255);
}

std::optional<Image> RenderCanvas::newImage() {
    if (!ensureTarget()) return std::nullopt;
    return renderer_->readPixels(target_.get());
}

// The name is checked before the pixels are read, so a refused name costs no readback.
bool RenderCanvas::saveToFile(const std::string& fileName) {
    // Only a plain name: the file must land in the writable directory and nowhere else.
    if (fileName.empty() || fileName.find('/') != std::string::npos || fileName.find('\\') != std::string::npos ||
        fileName == "." || fileName == "..") {
        log("[canvas] refusing to save under the name \"%s\"", fileName.c_str());
        return false;
    }
    auto img = newImage();
    if (!img) {
        log("[canvas] cannot read the canvas back");
        return false;
    }
    return savePng(*img, files::writableDir() + "/" + fileName);
}

}  // namespace sk
