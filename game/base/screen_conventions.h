// The rules every screen follows: design factors and placement terms, the view scaling that
// squeezes a screen horizontally and shrinks it vertically for the host's banner, the touch
// conversion into a screen's design coordinates, and the scene change with the circular fade.
// Screens keep their own members (ScaleMyView_Init, ScaleMyView, their enable operations); this
// module holds what those members share. It does not build any screen.
#pragma once
#include "engine/core/math.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "engine/scene/touch.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace sk {
class SkeletonNode;
}

namespace game {

/// The design-space terms every screen places its nodes with; a screen's file takes them all
/// with `using namespace game::design;`.
inline namespace design {

/// Horizontal design factor: My_ScreenSize width over 1024 (landscape) or 768 (portrait).
float POSX();
/// Vertical design factor: My_ScreenSize height over 768 (landscape) or 1024 (portrait).
float POSY();
/// Mean scale (POSX + POSY) / 2.
inline float meanScale() { return (POSX() + POSY()) / 2; }
/// Position "at design (x, y)".
inline sk::Vec2 atDesign(float x, float y) { return {x * POSX(), y * POSY()}; }
/// Gives a node the design scale times f (horizontal POSX * f, vertical POSY * f).
void setDesignScale(sk::Node* node, float f = 1.0f);
/// Gives a node the mean scale times f.
void setMeanScale(sk::Node* node, float f = 1.0f);
/// A sprite of the picture at a position in pixels, with the design scale times f; null when the
/// picture cannot be loaded.
sk::RefPtr<sk::Sprite> scaledSpriteAt(const std::string& picture, sk::Vec2 position, float f = 1.0f);
/// The same at a position in design units.
inline sk::RefPtr<sk::Sprite> designSprite(const std::string& picture, sk::Vec2 at, float f = 1.0f) {
    return scaledSpriteAt(picture, atDesign(at.x, at.y), f);
}

}  // namespace design

/// Horizontal squeeze every viewed screen sets at the end of its creation.
constexpr float kViewSqueezeX = 0.8f;
/// Duration of an animated view-scale change.
constexpr float kViewScaleAnimation = 0.5f;

/// Applies ScalePixels to a screen at once: anchor (0.5, 0) and vertical scale -ScalePixels / 100
/// when it is negative, else anchor (0.5, 1) and ScalePixels / 100; clears IsScaleWithAnimation.
void applyViewScaleNow(sk::Layer* screen);
/// Per-frame half: when IsScaleWithAnimation is set, picks anchor and scale as above, runs a
/// 0.5 s scale-to (0.8, s / 100) and clears the flag. Does nothing otherwise, nor for a screen
/// that a running scene-change fade is taking away (the incoming screen takes the change).
void applyPendingViewScale(sk::Layer* screen);

/// The touch point of a set (any one of it; the game is single-touch) in the screen layer's
/// node space: view pixels -> GL design space -> the layer (undoing its view scaling).
sk::Vec2 touchInLayer(const sk::Layer* layer, const std::vector<sk::Touch>& touches);

/// A node's bounding box in its parent's space; a skeleton node's is the box around what it
/// draws (its own content size is empty).
sk::Rect boundingBoxOf(const sk::Node* node);
/// True when the point (in the node's parent's space) lies in the node's bounding box.
inline bool hitTest(const sk::Node* node, sk::Vec2 at) { return node && boundingBoxOf(node).containsPoint(at); }

/// Queues animations (no loop, no delay) on a skeleton's track for the idle variations the
/// screens draw every second, unless the track still has a queued entry waiting: timers fire
/// faster than the animations play, so queueing regardless would grow the queue without end
/// and leave the character minutes behind.
void queueIdleAnimations(sk::SkeletonNode* skeleton, int track, std::initializer_list<const char*> names);

/// Replaces the running scene with the game's circular-fade transition of the given duration.
void replaceWithFade(sk::RefPtr<sk::Scene> scene, float duration);
/// Replaces the running scene with no transition.
void replaceNow(sk::RefPtr<sk::Scene> scene);

/// Runs `change` (a screen change: it builds what comes next and starts it) once the pictures
/// being decoded ahead (PicturePreload) are ready, so building never waits for a worker. When
/// the host's frames are paced by a display and they are not ready, `owner`'s screen goes on
/// running and drawing, and `change` runs in the first frame that finds them ready (not at all
/// if `owner` leaves the running scene first). On a virtual clock it runs at once, decoding
/// what is left on the spot, so every change happens on its frame and a replay repeats exactly.
void whenPicturesReady(sk::Node* owner, std::function<void()> change);

/// The screen pattern's scene(): a new scene with one freshly created screen as its only child;
/// null when the screen's set-up fails.
template <class Screen>
sk::RefPtr<sk::Scene> sceneWith() {
    auto layer = Screen::create();
    if (!layer) return nullptr;
    auto scene = sk::Scene::create();
    scene->addChild(layer.get());
    return scene;
}

}  // namespace game
