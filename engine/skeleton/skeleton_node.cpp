/*
 * Plays animations on a skeleton built from a shared asset and draws the posed result slot by
 * slot. Each update advances the animation state, applies it to the skeleton and then recomputes
 * world transforms; drawing and the geometry queries read whatever pose that last left behind.
 * Drawing walks the draw order, where a clipping slot opens a clip range that cuts later slots,
 * and meshes and regions become coloured vertices sent to the renderer. Query results are in the
 * skeleton's own space, while drawn vertices also go through the node's world transform.
 */
#include "engine/skeleton/skeleton_node.h"

#include "engine/core/log.h"
#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>

namespace sk {
namespace {

// The factors expect source colours already multiplied by alpha, as drawSlot builds them. Screen,
// for example, gives src + dst * (1 - src), so 0.5 over 0.5 becomes 0.75.
BlendFunc blendOf(SlotBlend b) {
    switch (b) {
    case SlotBlend::Additive: return {BlendFactor::One, BlendFactor::One};
    case SlotBlend::Multiply: return {BlendFactor::DstColor, BlendFactor::OneMinusSrcAlpha};
    case SlotBlend::Screen: return {BlendFactor::One, BlendFactor::OneMinusSrcColor};
    case SlotBlend::Normal: break;
    }
    return kBlendNormal;
}

uint8_t toByte(float v) { return (uint8_t)std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f); }

}  // namespace

// The skeleton and the state are built from asset_, not from the parameter, which has been moved
// from by then. The asset and its data must be non-null; createWithAsset checks both.
SkeletonNode::SkeletonNode(RefPtr<SkeletonAsset> asset)
    : asset_(std::move(asset)), skeleton_(std::make_unique<Skeleton>(asset_->data)), state_(asset_->data) {}

RefPtr<SkeletonNode> SkeletonNode::create(const std::string& json, const std::string& atlas, float scale) {
    RefPtr<SkeletonAsset> asset = loadSkeletonAsset(json, atlas, scale);
    if (!asset) return nullptr;
    return createWithAsset(asset);
}

RefPtr<SkeletonNode> SkeletonNode::createWithAsset(RefPtr<SkeletonAsset> asset) {
    if (!asset || !asset->data) return nullptr;
    return RefPtr<SkeletonNode>(new SkeletonNode(std::move(asset)));
}

RefPtr<TrackEntry> SkeletonNode::setAnimation(int track, const std::string& name, bool loop) {
    return state_.setAnimation(track, name, loop);
}

RefPtr<TrackEntry> SkeletonNode::addAnimation(int track, const std::string& name, bool loop, float delay) {
    return state_.addAnimation(track, name, loop, delay);
}

std::string SkeletonNode::currentAnimationName(int track) const {
    TrackEntry* e = state_.getCurrent(track);
    return e ? e->getAnimationName() : std::string();
}

// Recomputes world transforms directly instead of through the node's updateWorldTransform, which
// would apply the animation state over the setup pose again. The next update does apply it.
void SkeletonNode::setToSetupPose() {
    skeleton_->setToSetupPose();
    skeleton_->updateWorldTransform();
}

void SkeletonNode::setBonesToSetupPose() {
    skeleton_->setBonesToSetupPose();
    skeleton_->updateWorldTransform();
}

void SkeletonNode::setSlotsToSetupPose() { skeleton_->setSlotsToSetupPose(); }

std::vector<std::string> SkeletonNode::animationNames() const {
    std::vector<std::string> names;
    for (const Animation& a : data().animations) names.push_back(a.name);
    return names;
}

void SkeletonNode::onEnter() {
    Node::onEnter();
    scheduleUpdate();
    updateWorldTransform();  // posed before the first frame draws
}

bool SkeletonNode::setSkin(const std::string& name) {
    if (!skeleton_->setSkin(name)) {
        log("[skeleton] setSkin: no skin named '%s'", name.c_str());
        return false;
    }
    // Attachment keys are looked up by name in the current skin, so the state is applied again for
    // the new skin to show at once.
    updateWorldTransform();
    return true;
}

// Returns x, y pairs in skeleton space for the box the slot holds now. The result is empty when
// the slot is unknown, holds nothing or holds another kind of attachment.
std::vector<float> SkeletonNode::boundingBox(const std::string& slotName) const {
    const Slot* s = skeleton_->findSlot(slotName);
    if (!s || s->attachment < 0) return {};
    const Attachment& a = data().attachments[s->attachment];
    if (a.type != AttachmentType::BoundingBox || a.vertexCount == 0) return {};
    std::vector<float> out((size_t)a.vertexCount * 2);
    skeleton_->computeWorldVertices(*s, a, out.data());
    return out;
}

// The point must be in skeleton space, like the polygons from boundingBox.
std::vector<std::string> SkeletonNode::boundingBoxesContaining(Vec2 p) const {
    std::vector<std::string> hits;
    for (const Slot& s : skeleton_->slots()) {
        std::vector<float> poly = boundingBox(s.name());
        const size_t n = poly.size() / 2;
        bool inside = false;  // even-odd crossings of a ray to +x
        // For an empty polygon n - 1 wraps around, but the loop body never runs, so j is not used.
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            float xi = poly[i * 2], yi = poly[i * 2 + 1], xj = poly[j * 2], yj = poly[j * 2 + 1];
            // The first test means the edge's ends differ in height, so the division cannot be by
            // zero. For a square from 0 to 10 and p = (5, 5), only the edge at x = 10 lies to the
            // right: one toggle, so inside.
            if ((yi > p.y) != (yj > p.y) && p.x < (xj - xi) * (p.y - yi) / (yj - yi) + xi) inside = !inside;
        }
        if (inside) hits.push_back(s.name());
    }
    return hits;
}

// Succeeds only while the slot currently holds a point attachment of that name; otherwise pos and
// rotation are left untouched.
bool SkeletonNode::pointAttachment(const std::string& slotName, const std::string& name, Vec2& pos, float& rotation) const {
    const Slot* s = skeleton_->findSlot(slotName);
    if (!s || s->attachment < 0) return false;
    const Attachment& a = data().attachments[s->attachment];
    if (a.type != AttachmentType::Point || a.name != name) return false;
    const Bone& b = s->bone();
    pos = b.localToWorld({a.x, a.y});
    const float rad = a.rotation * kPi / 180;
    const float x = std::cos(rad), y = std::sin(rad);
    // Turns a direction vector through the bone's matrix rather than adding angles, so mirroring
    // and shear count. With a = -1, d = 1, b = c = 0 and a point rotation of 0, the vector (1, 0)
    // becomes (-1, 0), giving 180 degrees.
    rotation = std::atan2(b.c * x + b.d * y, b.a * x + b.b * y) * 180 / kPi;
    return true;
}

void SkeletonNode::update(float dt) {
    RefPtr<SkeletonNode> keep(this);  // an event listener may remove the node
    state_.update(dt * timeScale_);
    updateWorldTransform();
}

void SkeletonNode::updateWorldTransform() {
    state_.apply(*skeleton_);
    skeleton_->updateWorldTransform();
}

Rect SkeletonNode::getSkeletonBounds() const {
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const Slot& s : skeleton_->slots()) {
        if (s.attachment < 0) continue;
        const Attachment& a = data().attachments[s.attachment];
        // The region flag decides for meshes as well as quads. Slot alpha is not looked at, so a
        // faded-out slot still widens the bounds.
        if (!a.region || !s.bone().active) continue;
        std::vector<float> pts;
        if (a.type == AttachmentType::Mesh) {
            pts.resize((size_t)a.vertexCount * 2);
            skeleton_->computeWorldVertices(s, a, pts.data());
        } else {
            for (int i = 0; i < 4; ++i) {
                Vec2 p = s.bone().localToWorld({a.offsets[i * 2], a.offsets[i * 2 + 1]});
                pts.push_back(p.x);
                pts.push_back(p.y);
            }
        }
        for (size_t i = 0; i + 1 < pts.size(); i += 2) {
            Vec2 p{pts[i], pts[i + 1]};
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
    }
    // The limits are still at their infinite starting values when no slot contributed a point.
    if (minX > maxX) return {};
    return {minX, minY, maxX - minX, maxY - minY};
}

void SkeletonNode::draw(Renderer& r, const Affine& world, uint8_t opacity) {
    const Color3B tint = getColor();
    const Color4F& sc = skeleton_->color;
    const float nodeR = sc.r * tint.r / 255.0f, nodeG = sc.g * tint.g / 255.0f, nodeB = sc.b * tint.b / 255.0f;
    const float nodeA = sc.a * opacity / 255.0f;
    int clipEnd = -1;
    for (int index : skeleton_->drawOrder()) {
        const Slot& slot = skeleton_->slots()[index];
        drawSlot(r, world, slot, nodeR, nodeG, nodeB, nodeA, clipEnd);
        // Tested after the slot is drawn, so the end slot is itself clipped, and tested even if
        // drawSlot returned early, so a hidden end slot still closes the range.
        if (clipper_.active() && (index == clipEnd)) clipper_.end();
    }
    // Closes a range whose end slot is -1 or was not met after clipping began, so it cannot leak
    // into the next draw.
    clipper_.end();
}

void SkeletonNode::drawSlot(Renderer& r, const Affine& world, const Slot& slot, float nodeR, float nodeG, float nodeB,
                            float nodeA, int& clipEnd) {
    const SkeletonData& d = data();
    if (slot.attachment < 0 || !slot.bone().active) return;
    const Attachment& a = d.attachments[slot.attachment];
    if (a.type == AttachmentType::Clipping) {
        if (a.vertexCount < 3) return;
        // Clipping starts here and lasts through the end slot (or the rest of the draw order).
        worldVerts_.resize((size_t)a.vertexCount * 2);
        skeleton_->computeWorldVertices(slot, a, worldVerts_.data());
        for (int i = 0; i < a.vertexCount; ++i) {
            // The clip polygon has to be in the same space as the vertices it cuts, which also go
            // through the node's world transform.
            Vec2 p = world.apply({worldVerts_[i * 2], worldVerts_[i * 2 + 1]});
            worldVerts_[i * 2] = p.x;
            worldVerts_[i * 2 + 1] = p.y;
        }
        clipper_.begin(worldVerts_.data(), a.vertexCount);
        clipEnd = a.endSlot;
        return;
    }
    if (!a.region || a.atlasRegion < 0) return;
    int regionIndex = a.atlasRegion;
    if (a.sequence.count > 0 && slot.sequenceIndex >= 0) {
        // An index past the end holds the last frame: with 4 frames, index 6 reads frame 3. A
        // negative region keeps the setup one.
        int frame = a.sequence.regions[std::min(slot.sequenceIndex, a.sequence.count - 1)];
        if (frame >= 0) regionIndex = frame;
    }
    const AtlasRegion& region = d.atlas.regions[regionIndex];
    if (region.page >= (int)asset_->pages.size()) return;
    Texture* tex = asset_->pages[region.page].get();
    const float alpha = nodeA * slot.color.a * a.color.a;
    if (alpha <= 0) return;
    // Premultiplied: rgb carries the final alpha.
    const Color4B col{toByte(nodeR * slot.color.r * a.color.r * alpha), toByte(nodeG * slot.color.g * a.color.g * alpha),
                      toByte(nodeB * slot.color.b * a.color.b * alpha), toByte(alpha)};
    // The dark colour is scaled by the final alpha too, but takes no node tint: dark red 0.4 at
    // alpha 0.5 is stored as 51.
    const Color4B dark = slot.data().hasDark
                             ? Color4B{toByte(slot.dark.r * alpha), toByte(slot.dark.g * alpha), toByte(slot.dark.b * alpha), 255}
                             : Color4B{0, 0, 0, 0};
    const BlendFunc blend = blendOf(slot.data().blend);
    if (a.type == AttachmentType::Mesh) {
        const int n = a.vertexCount;
        worldVerts_.resize((size_t)n * 2);
        skeleton_->computeWorldVertices(slot, a, worldVerts_.data());
        const float* uvs = a.meshUVs.data();
        // The stored meshUVs fit only the setup region, so another frame's coordinates are worked
        // out from regionUVs into scratch memory, leaving the shared data unchanged.
        if (regionIndex != a.atlasRegion) {  // a sequence frame other than the setup one
            uvScratch_.resize(a.regionUVs.size());
            meshPageUVs(a.regionUVs, region, uvScratch_.data());
            uvs = uvScratch_.data();
        }
        meshVerts_.resize(n);
        for (int i = 0; i < n; ++i) {
            Vec2 p = world.apply({worldVerts_[i * 2], worldVerts_[i * 2 + 1]});
            meshVerts_[i] = {p.x, p.y, uvs[i * 2], uvs[i * 2 + 1], col, dark};
        }
        if (clipper_.active()) {
            clipper_.clip(meshVerts_.data(), n, a.triangles.data(), (int)a.triangles.size(), clippedVerts_, clippedIndices_);
            if (!clippedIndices_.empty())
                r.drawTriangles(tex, blend, clippedVerts_.data(), (int)clippedVerts_.size(), clippedIndices_.data(),
                                (int)clippedIndices_.size());
            return;
        }
        r.drawTriangles(tex, blend, meshVerts_.data(), n, a.triangles.data(), (int)a.triangles.size());
        return;
    }
    const float* offsets = a.offsets;
    const float* uvs = a.uvs;
    Attachment frame;
    // Another frame can sit differently in the atlas, so corners and coordinates are rebuilt in a
    // local attachment from the same placement values. It is declared outside this block because
    // the offsets and uvs pointers refer to it until the corners are filled.
    if (regionIndex != a.atlasRegion) {
        frame.x = a.x; frame.y = a.y; frame.rotation = a.rotation;
        frame.scaleX = a.scaleX; frame.scaleY = a.scaleY; frame.width = a.width; frame.height = a.height;
        placeRegion(frame, region);
        regionUVs(region, frame.uvs);
        offsets = frame.offsets;
        uvs = frame.uvs;
    }
    const Bone& bone = slot.bone();
    Vertex corner[4];  // BL, UL, UR, BR as the attachment stores them
    for (int i = 0; i < 4; ++i) {
        Vec2 p = bone.localToWorld({offsets[i * 2], offsets[i * 2 + 1]});
        p = world.apply(p);
        corner[i] = {p.x, p.y, uvs[i * 2], uvs[i * 2 + 1], col, dark};
    }
    const Vertex quad[4] = {corner[0], corner[3], corner[1], corner[2]};  // BL, BR, TL, TR
    if (clipper_.active()) {
        // Two triangles sharing the BR to TL diagonal, indexed in the reordered quad's corner
        // order.
        static const uint16_t kQuad[6] = {0, 1, 2, 2, 1, 3};
        clipper_.clip(quad, 4, kQuad, 6, clippedVerts_, clippedIndices_);
        if (!clippedIndices_.empty())
            r.drawTriangles(tex, blend, clippedVerts_.data(), (int)clippedVerts_.size(), clippedIndices_.data(),
                            (int)clippedIndices_.size());
        return;
    }
    r.drawQuad(tex, blend, quad);
}

}  // namespace sk
