/*
 * Turns a skeleton's setup pose and keyed animation values into world matrices and vertex
 * positions. Control normally runs from a reset to the setup pose, through apply(), which writes
 * timeline values into local fields of bones, slots and constraints, to updateWorldTransform(),
 * whose matrices computeWorldVertices() reads. World results stay stale after a local change until
 * updateWorldTransform() runs again. Bones, slots and constraints share their indexes with the
 * SkeletonData and point into it, and bones are stored parents first, so single forward passes
 * suffice. The chosen skin decides which attachments names resolve to and which bones and
 * constraints are active.
 */
#include "engine/skeleton/skeleton.h"

#include <algorithm>
#include <cmath>

namespace sk {
namespace {

constexpr float kDeg = kPi / 180.0f;
inline float cosDeg(float d) { return std::cos(d * kDeg); }
inline float sinDeg(float d) { return std::sin(d * kDeg); }
inline float atan2Deg(float y, float x) { return std::atan2(y, x) / kDeg; }

inline void mix(float& prop, float setup, float target, float alpha, MixBlend blend) {
    if (blend == MixBlend::Setup) prop = setup + (target - setup) * alpha;
    else if (alpha >= 1) prop = target;
    else prop += (target - prop) * alpha;
}

// For a time before a timeline's first key. Setup restores the setup value outright whatever alpha
// is, First fades towards it by alpha, and other blends leave prop as it was.
inline void beforeFirstKey(float& prop, float setup, float alpha, MixBlend blend) {
    if (blend == MixBlend::Setup) prop = setup;
    else if (blend == MixBlend::First) prop += (setup - prop) * alpha;
}

}  // namespace

// The columns (a, c) and (b, d) are the world images of the bone's x and y axes, so their lengths
// are the world scales. The square root drops the sign: a mirrored bone reports a positive scale.
float Bone::getWorldScaleX() const { return std::sqrt(a * a + c * c); }
float Bone::getWorldScaleY() const { return std::sqrt(b * b + d * d); }
float Bone::getWorldRotationX() const { return atan2Deg(c, a); }

// Resets the local pose; the world matrix keeps its old values until the next
// updateWorldTransform().
void Bone::setToSetupPose() {
    x = data_->x;
    y = data_->y;
    rotation = data_->rotation;
    scaleX = data_->scaleX;
    scaleY = data_->scaleY;
    shearX = data_->shearX;
    shearY = data_->shearY;
    inherit = data_->inherit;
}

// The vectors are sized in full before pointers into them are taken: bones point to their parents
// and slots to their bones, so a later resize of bones_ would leave those pointers dangling. The
// data is held through data_ because each element also points into it.
Skeleton::Skeleton(RefPtr<SkeletonData> data) : data_(std::move(data)) {
    bones_.resize(data_->bones.size());
    for (size_t i = 0; i < bones_.size(); ++i) {
        bones_[i].data_ = &data_->bones[i];
        int p = data_->bones[i].parent;
        bones_[i].parent_ = p >= 0 ? &bones_[p] : nullptr;
    }
    slots_.resize(data_->slots.size());
    for (size_t i = 0; i < slots_.size(); ++i) {
        slots_[i].data_ = &data_->slots[i];
        slots_[i].bone_ = &bones_[data_->slots[i].bone];
    }
    constraints_.resize(data_->constraints.size());
    // below_[i] is worked out once here and lists the bones updateWorldTransform() has to
    // recompute after constraint i has run.
    below_.resize(constraints_.size());
    for (size_t i = 0; i < constraints_.size(); ++i) {
        const ConstraintData& cd = data_->constraints[i];
        constraints_[i].data = &cd;
        const std::vector<int>& moved = cd.type == ConstraintType::Ik ? cd.ik.bones
                                      : cd.type == ConstraintType::Transform ? cd.transform.bones : cd.path.bones;
        // Bones below a constrained bone (not constrained by this one themselves) follow it.
        // Parents come before their children, so one pass in bone order finds them all.
        std::vector<char> isMoved(bones_.size(), 0), under(bones_.size(), 0);
        for (int b : moved) isMoved[b] = 1;
        for (size_t b = 0; b < bones_.size(); ++b) {
            int p = data_->bones[b].parent;
            // In a chain 0-1-2-3 where the constraint moves 1 and 2, both 2 and 3 are marked as
            // under it, but 3 alone goes into the list, since 2 is one of the constraint's own
            // bones.
            under[b] = p >= 0 && (isMoved[p] || under[p]);
            if (under[b] && !isMoved[b]) below_[i].push_back((int)b);
        }
    }
    // updateWorldTransform() skips inactive bones and constraints, so the flags have to be set
    // before it.
    updateActive();
    setToSetupPose();
    updateWorldTransform();
}

// Takes the attachment index stored in the data; Skeleton::setSlotsToSetupPose() looks it up again
// when a skin is chosen. An empty deform means no offsets, and -1 means no sequence frame has been
// set by a timeline.
void Slot::setToSetupPose() {
    color = data_->color;
    dark = data_->dark;
    attachment = data_->attachment;
    deform.clear();
    sequenceIndex = -1;
}

void Slot::setAttachment(int index, bool keepDeform) {
    // Attachment timelines show their key's attachment again on every apply(). Without this return
    // the deform offsets and the sequence frame would be lost each time.
    if (index == attachment) return;
    attachment = index;
    sequenceIndex = -1;
    if (!keepDeform) deform.clear();
}

void Skeleton::showAttachment(Slot& slot, int index) {
    // Deform offsets carry over to an attachment that follows the same keys (a linked mesh).
    const auto& all = data_->attachments;
    // Either index may be negative for an empty slot, so both are checked before they are used on
    // `all`. A negative timelineAttachment never counts as a match, even if both attachments have
    // one.
    bool keep = index >= 0 && slot.attachment >= 0 && all[index].timelineAttachment >= 0 &&
                all[index].timelineAttachment == all[slot.attachment].timelineAttachment;
    slot.setAttachment(index, keep);
}

// The IK fields are copied whatever the type. Transform and path constraints share mixRotate, mixX
// and mixY, so the type decides which part of the data fills them.
void Constraint::setToSetupPose() {
    const ConstraintData& d = *data;
    mix = d.ik.mix;
    softness = d.ik.softness;
    bendDirection = d.ik.bendDirection;
    compress = d.ik.compress;
    stretch = d.ik.stretch;
    if (d.type == ConstraintType::Transform) {
        const TransformConstraintData& t = d.transform;
        mixRotate = t.mixRotate; mixX = t.mixX; mixY = t.mixY;
        mixScaleX = t.mixScaleX; mixScaleY = t.mixScaleY; mixShearY = t.mixShearY;
    } else if (d.type == ConstraintType::Path) {
        const PathConstraintData& p = d.path;
        mixRotate = p.mixRotate; mixX = p.mixX; mixY = p.mixY;
        position = p.position;
        spacing = p.spacing;
    }
}

// Null when the name is not found for that type.
Constraint* Skeleton::findConstraint(ConstraintType type, const std::string& name) {
    int i = data_->findConstraint(type, name);
    return i < 0 ? nullptr : &constraints_[i];
}

// Has to run again whenever skin_ changes, because the active flags are derived from it.
void Skeleton::updateActive() {
    // Per bone: 1 when some skin lists it (a skin-only bone), 2 when the current skin does.
    std::vector<char> bone(bones_.size(), 0), constraint(constraints_.size(), 0);
    for (const Skin& s : data_->skins)
        for (int b : s.bones) bone[b] = 1;
    // Runs after the pass over all skins so that 2 overwrites 1. A bone left at 1 is listed by
    // some skin but not by the current one.
    if (skin_ >= 0) {
        for (int b : data_->skins[skin_].bones) bone[b] = 2;
        for (int c : data_->skins[skin_].constraints) constraint[c] = 1;
    }
    // Reads the parent's new flag, which is already set because parents come first; an inactive
    // bone thus switches off its whole subtree.
    for (size_t i = 0; i < bones_.size(); ++i) {
        Bone& b = bones_[i];
        // A skin-only bone is active with its skin; its children are active only with it.
        b.active = bone[i] != 1 && (!b.parent() || b.parent()->active);
    }
    // A constraint that does not require a skin is active whatever skin is chosen.
    for (size_t i = 0; i < constraints_.size(); ++i)
        constraints_[i].active = !constraints_[i].data->skinRequired || constraint[i];
}

// An empty name selects the default skin. An unknown name returns false before anything has
// changed.
bool Skeleton::setSkin(const std::string& name) {
    int next = name.empty() ? -1 : data_->findSkin(name);
    if (!name.empty() && next < 0) return false;
    if (next == 0) next = -1;  // the default skin is always searched
    if (next == skin_) return true;
    for (Slot& slot : slots_) {
        int i = slot.data().index;
        std::string key;
        // Leaving the default skin uses the setup attachment's name, not that of the attachment
        // now shown, so a slot switched by an animation goes to the new skin's version of its
        // setup attachment.
        if (skin_ < 0) key = slot.data().attachmentName;
        else if (slot.attachment >= 0) {
            // The key of the shown attachment in the old skin, if it came from there.
            const auto& entries = data_->skins[skin_].entries;
            // A reverse lookup: entries map a slot to keys and attachment indexes, and here the
            // index is known and the key wanted. An attachment that came from elsewhere gives no
            // key, and the slot is left alone.
            if (auto e = entries.find(i); e != entries.end())
                for (auto& [k, idx] : e->second)
                    if (idx == slot.attachment) key = k;
        }
        if (key.empty()) continue;
        // The new skin is searched first and then the default one. When neither has the key, the
        // slot keeps showing what it showed before.
        int found = data_->findSkinAttachment(next < 0 ? 0 : next, i, key);
        if (found < 0 && next >= 0) found = data_->findSkinAttachment(0, i, key);
        if (found >= 0) showAttachment(slot, found);
    }
    // Assigned after the loop, since the loop still needs the old skin to find the keys, and
    // before updateActive(), which reads the new one.
    skin_ = next;
    updateActive();
    return true;
}

// The chosen skin takes precedence and skin 0 fills its gaps; a negative result means neither has
// the name.
int Skeleton::findAttachment(int slot, const std::string& name) const {
    int found = skin_ >= 0 ? data_->findSkinAttachment(skin_, slot, name) : -1;
    return found >= 0 ? found : data_->findSkinAttachment(0, slot, name);
}

// Writes vertexCount x,y pairs to `out`, which the caller must size for them. The bones' world
// matrices must be up to date.
void Skeleton::computeWorldVertices(const Slot& slot, const Attachment& a, float* out) const {
    const std::vector<float>& v = a.vertices;
    // Offsets come two per vertex, or two per influence when weighted, where v holds x, y and
    // weight for each influence. A weighted mesh with 12 floats has 4 influences and needs 8
    // offsets. A buffer of another length belongs to a different layout and is ignored, which
    // keeps the reads below in bounds.
    const bool deformed = !slot.deform.empty() &&
                          slot.deform.size() == (a.weighted() ? v.size() / 3 * 2 : (size_t)a.vertexCount * 2);
    const float* dv = deformed ? slot.deform.data() : nullptr;
    if (!a.weighted()) {
        const Bone& bone = slot.bone();
        for (int i = 0; i < a.vertexCount; ++i) {
            float px = v[i * 2], py = v[i * 2 + 1];
            if (dv) px += dv[i * 2], py += dv[i * 2 + 1];
            out[i * 2] = bone.a * px + bone.b * py + bone.worldX;
            out[i * 2 + 1] = bone.c * px + bone.d * py + bone.worldY;
        }
        return;
    }
    size_t bi = 0, vi = 0;  // into bones (count, indexes...) and influences
    for (int i = 0; i < a.vertexCount; ++i) {
        // With bones {2, 4, 7, 1, 4} the first vertex blends bones 4 and 7 and the second follows
        // bone 4, while vi runs on through 0, 1, 2 across both vertices.
        int n = a.bones[bi++];
        float wx = 0, wy = 0;
        for (int k = 0; k < n; ++k, ++vi) {
            const Bone& b = bones_[a.bones[bi++]];
            float px = v[vi * 3], py = v[vi * 3 + 1], w = v[vi * 3 + 2];
            if (dv) px += dv[vi * 2], py += dv[vi * 2 + 1];
            // Each influence has its own position in its bone's space. The sum is not divided by
            // the total weight, so a vertex's weights must add up to 1 to put it where its bones
            // say.
            wx += (b.a * px + b.b * py + b.worldX) * w;
            wy += (b.c * px + b.d * py + b.worldY) * w;
        }
        out[i * 2] = wx;
        out[i * 2 + 1] = wy;
    }
}

Bone* Skeleton::findBone(const std::string& name) {
    int i = data_->findBone(name);
    return i < 0 ? nullptr : &bones_[i];
}

Slot* Skeleton::findSlot(const std::string& name) {
    int i = data_->findSlot(name);
    return i < 0 ? nullptr : &slots_[i];
}

// Constraints are reset along with the bones, so their keyed mixes return to setup too.
void Skeleton::setBonesToSetupPose() {
    for (Bone& b : bones_) b.setToSetupPose();
    for (Constraint& c : constraints_) c.setToSetupPose();
}

void Skeleton::setSlotsToSetupPose() {
    drawOrder_.resize(slots_.size());
    for (size_t i = 0; i < slots_.size(); ++i) {
        drawOrder_[i] = (int)i;
        slots_[i].setToSetupPose();
        // The index in the data ignores the chosen skin, so the name is resolved again. Plain
        // assignment is enough, as the reset above has already cleared the deform and the sequence
        // frame.
        if (skin_ >= 0 && !slots_[i].data().attachmentName.empty())
            slots_[i].attachment = findAttachment((int)i, slots_[i].data().attachmentName);
    }
}

// The a-prefixed values are a fresh copy of the local pose on each call. updateBone() reads them
// instead of the local ones, so changes made to them last until the next call and do not alter the
// keyed pose.
void Skeleton::updateWorldTransform() {
    for (Bone& b : bones_) {
        b.ax = b.x;
        b.ay = b.y;
        b.arotation = b.rotation;
        b.ascaleX = b.scaleX;
        b.ascaleY = b.scaleY;
        b.ashearX = b.shearX;
        b.ashearY = b.shearY;
        if (b.active) updateBone(b);
    }
    // Constraints run in stored order, each seeing the matrices the earlier ones left. The bones
    // below are refreshed straight after each one, and since below_ is in bone order, parents are
    // redone before their children.
    for (size_t i = 0; i < constraints_.size(); ++i) {
        Constraint& c = constraints_[i];
        if (!c.active) continue;
        applyConstraint(c);
        for (int b : below_[i])
            if (bones_[b].active) updateBone(bones_[b]);
    }
}

// Needs the parent's world matrix to be current. The inherit mode decides how much of that matrix
// reaches the bone's axes.
void Skeleton::updateBone(Bone& bone) const {
    const float sx = scaleX, sy = scaleY;
    {
        const float r = bone.arotation, hx = bone.ashearX, hy = bone.ashearY;
        // The columns of the local matrix: the x axis points at r + hx and the y axis at r + 90 +
        // hy. With r = 30, hx = 0 and hy = 10 they point at 30 and 130 degrees.
        float la = cosDeg(r + hx) * bone.ascaleX, lb = cosDeg(r + 90 + hy) * bone.ascaleY;
        float lc = sinDeg(r + hx) * bone.ascaleX, ld = sinDeg(r + 90 + hy) * bone.ascaleY;
        const Bone* p = bone.parent();
        if (!p) {
            // The skeleton's scale multiplies rows, which means it acts along the world axes after
            // the bone's rotation. Children in Normal mode receive it through this matrix.
            bone.a = la * sx;
            bone.b = lb * sx;
            bone.c = lc * sy;
            bone.d = ld * sy;
            bone.worldX = bone.ax * sx + x;
            bone.worldY = bone.ay * sy + y;
            return;
        }
        float pa = p->a, pb = p->b, pc = p->c, pd = p->d;
        // The position goes through the full parent matrix in each mode; the modes differ in the
        // axes alone.
        bone.worldX = pa * bone.ax + pb * bone.ay + p->worldX;
        bone.worldY = pc * bone.ax + pd * bone.ay + p->worldY;
        switch (bone.inherit) {
        case Inherit::Normal:
            // The parent matrix already contains the skeleton's scale, so this case returns
            // instead of reaching the scaling after the switch.
            bone.a = pa * la + pb * lc;
            bone.b = pa * lb + pb * ld;
            bone.c = pc * la + pd * lc;
            bone.d = pc * lb + pd * ld;
            return;
        case Inherit::OnlyTranslation:
            bone.a = la;
            bone.b = lb;
            bone.c = lc;
            bone.d = ld;
            break;
        case Inherit::NoRotationOrReflection: {
            float s = pa * pa + pc * pc, prx;
            // Below this length the parent's x axis has practically collapsed, so dividing by s
            // would blow up; the other branch takes the angle from the y axis.
            if (s > 0.0001f) {
                // Rebuilds the parent's y axis at right angles to its x axis with length |det| /
                // |x axis|, which removes mirroring. At skeleton scale 1, a parent with a = 2, d =
                // -3 and b = c = 0 gives s = 6 / 4 = 1.5 and pd = 3.
                s = std::fabs(pa * pd - pb * pc) / s;
                pa /= sx;
                pc /= sy;
                pb = pc * s;
                pd = pa * s;
                prx = atan2Deg(pc, pa);
            } else {
                pa = 0;
                pc = 0;
                prx = 90 - atan2Deg(pd, pb);
            }
            // Subtracting the parent's angle cancels the turn its matrix adds: under a parent at
            // 40 degrees, a bone at 30 gets rx = -10 and ends up at 30 in the world.
            float rx = r + hx - prx, ry = r + hy - prx + 90;
            la = cosDeg(rx) * bone.ascaleX;
            lb = cosDeg(ry) * bone.ascaleY;
            lc = sinDeg(rx) * bone.ascaleX;
            ld = sinDeg(ry) * bone.ascaleY;
            bone.a = pa * la - pb * lc;
            bone.b = pa * lb - pb * ld;
            bone.c = pc * la + pd * lc;
            bone.d = pc * lb + pd * ld;
            break;
        }
        case Inherit::NoScale:
        case Inherit::NoScaleOrReflection: {
            float cs = cosDeg(r), sn = sinDeg(r);
            // The bone's x axis, without shear, carried through the parent and freed of the
            // skeleton's scale. Normalising it below drops the parent's scale but keeps its
            // rotation.
            float za = (pa * cs + pb * sn) / sx, zc = (pc * cs + pd * sn) / sy;
            float s = std::sqrt(za * za + zc * zc);
            // A collapsed axis is left as it is rather than divided by almost zero.
            if (s > 0.00001f) s = 1 / s;
            za *= s;
            zc *= s;
            s = std::sqrt(za * za + zc * zc);
            // Flips the y axis when the parent is mirrored in a way the skeleton's own scale does
            // not explain. With sx = -1, sy = 1 and a negative determinant both sides are true, so
            // nothing flips.
            if (bone.inherit == Inherit::NoScale && (pa * pd - pb * pc < 0) != ((sx < 0) != (sy < 0))) s = -s;
            // The y axis is built 90 degrees from the x axis, so uneven parent scale cannot skew
            // the bone.
            float rr = 90 + atan2Deg(zc, za);
            float zb = cosDeg(rr) * s, zd = sinDeg(rr) * s;
            // The rotation is already part of za and zc, so the local matrix here holds just shear
            // and scale.
            la = cosDeg(hx) * bone.ascaleX;
            lb = cosDeg(90 + hy) * bone.ascaleY;
            lc = sinDeg(hx) * bone.ascaleX;
            ld = sinDeg(90 + hy) * bone.ascaleY;
            bone.a = za * la + zb * lc;
            bone.b = za * lb + zb * ld;
            bone.c = zc * la + zd * lc;
            bone.d = zc * lb + zd * ld;
            break;
        }
        }
        // Reached by the modes other than Normal, whose axes at this point lack the skeleton's
        // scale.
        bone.a *= sx;
        bone.b *= sx;
        bone.c *= sy;
        bone.d *= sy;
    }
}

// Works backwards from a world matrix to applied values, leaving the local pose untouched.
void Skeleton::updateAppliedTransform(Bone& bone) const {
    const Bone* p = bone.parent();
    float la, lb, lc, ld;
    if (!p || bone.inherit != Inherit::Normal) {
        // Root, or a mode that drops the parent's rotation and scale: only the skeleton's
        // scale stands between the local and the world matrix.
        const float sx = scaleX != 0 ? scaleX : 1, sy = scaleY != 0 ? scaleY : 1;
        if (p) {
            Vec2 l = p->worldToLocal({bone.worldX, bone.worldY});
            bone.ax = l.x;
            bone.ay = l.y;
        } else {
            bone.ax = (bone.worldX - x) / sx;
            bone.ay = (bone.worldY - y) / sy;
        }
        la = bone.a / sx; lb = bone.b / sx; lc = bone.c / sy; ld = bone.d / sy;
    } else {
        float det = p->a * p->d - p->b * p->c;
        // A flat parent has no inverse. Zeros then give zero applied values instead of infinities.
        float inv = std::fabs(det) > 1e-12f ? 1 / det : 0;
        float ia = p->d * inv, ib = -p->b * inv, ic = -p->c * inv, id = p->a * inv;
        float dx = bone.worldX - p->worldX, dy = bone.worldY - p->worldY;
        bone.ax = ia * dx + ib * dy;
        bone.ay = ic * dx + id * dy;
        la = ia * bone.a + ib * bone.c;
        lb = ia * bone.b + ib * bone.d;
        lc = ic * bone.a + id * bone.c;
        ld = ic * bone.b + id * bone.d;
    }
    // Four matrix numbers yield one rotation, two scales and one shear, so x shear is fixed at 0
    // and its angle goes into the rotation. Scales are lengths and come out positive; mirroring
    // shows up as shear instead: an x axis of (1, 0) with a y axis of (0, -1) gives rotation 0 and
    // ashearY -180.
    bone.ashearX = 0;
    bone.ascaleX = std::sqrt(la * la + lc * lc);
    bone.ascaleY = std::sqrt(lb * lb + ld * ld);
    bone.arotation = atan2Deg(lc, la);
    bone.ashearY = wrapDegrees(atan2Deg(ld, lb) - bone.arotation - 90);
}

// Inverts the world matrix; a bone with practically no area maps each point to (0, 0).
Vec2 Bone::worldToLocal(Vec2 p) const {
    float det = a * d - b * c;
    float inv = std::fabs(det) > 1e-12f ? 1 / det : 0;
    float dx = p.x - worldX, dy = p.y - worldY;
    return {(dx * d - dy * b) * inv, (dy * a - dx * c) * inv};
}

// Changes local values; world matrices need updateWorldTransform() afterwards. `layered`, when
// given, must have one entry per timeline. A set entry forces Replace, which mixes from the
// current value and writes nothing before the first key.
void Skeleton::apply(const Animation& anim, float time, float alpha, MixBlend animBlend,
                     const std::vector<char>* layered) {
    for (size_t ti = 0; ti < anim.timelines.size(); ++ti) {
        const Timeline& t = anim.timelines[ti];
        const MixBlend blend = layered && (*layered)[ti] ? MixBlend::Replace : animBlend;
        const int k = t.keyAt(time);
        if (t.type == TimelineType::DrawOrder) {
            // An empty order in a key stands for the setup order, which is also restored before
            // the first key unless the blend is Replace.
            if (k < 0 ? blend != MixBlend::Replace : t.orders[k].empty()) {
                for (size_t i = 0; i < drawOrder_.size(); ++i) drawOrder_[i] = (int)i;
            } else if (k >= 0) {
                drawOrder_ = t.orders[k];
            }
            continue;
        }
        if (t.type == TimelineType::Attachment) {
            Slot& s = slots_[t.target];
            // With a skin chosen, the key's name is looked up so that the skin's own version
            // shows. Without a skin or a name the stored index is used as it is. Alpha plays no
            // part in this.
            if (k >= 0) showAttachment(s, skin_ < 0 || t.names[k].empty() ? t.ints[k] : findAttachment(t.target, t.names[k]));
            else if (blend != MixBlend::Replace) showAttachment(s, setupAttachment(s));
            continue;
        }
        if (t.type == TimelineType::Event) continue;  // fired by the animation state
        if (t.type == TimelineType::Deform) {
            applyDeform(t, k, time, alpha, blend);
            continue;
        }
        if (t.type == TimelineType::Sequence) {
            Slot& s = slots_[t.target];
            // The timeline applies when the slot shows its attachment or one that follows the same
            // keys; otherwise the frame number would land on an unrelated attachment.
            if (s.attachment < 0 || data_->attachments[s.attachment].timelineAttachment != t.attachment) {
                if (s.attachment != t.attachment) continue;
            }
            if (k < 0) {
                if (blend != MixBlend::Replace) s.sequenceIndex = -1;
                continue;
            }
            s.sequenceIndex = sequenceFrame(t, k, time, data_->attachments[t.attachment].sequence.count);
            continue;
        }
        if (t.type == TimelineType::Rgba2 || t.type == TimelineType::Rgb2) {
            Slot& s = slots_[t.target];
            const Color4F& setup = s.data().color;
            const Color4F& setupDark = s.data().dark;
            const bool a4 = t.type == TimelineType::Rgba2;
            float* cur[7] = {&s.color.r, &s.color.g, &s.color.b, &s.color.a, &s.dark.r, &s.dark.g, &s.dark.b};
            const float set[7] = {setup.r, setup.g, setup.b, setup.a, setupDark.r, setupDark.g, setupDark.b};
            for (int i = 0; i < t.stride; ++i) {
                // Rgb2 carries no alpha value, so its indexes from 3 on skip one channel: value 3
                // goes to the dark red at place 4.
                int ch = a4 || i < 3 ? i : i + 1;
                if (k < 0) beforeFirstKey(*cur[ch], set[ch], alpha, blend);
                else mix(*cur[ch], set[ch], t.valueAt(time, i), alpha, blend);
            }
            continue;
        }
        if (t.type == TimelineType::Ik || t.type == TimelineType::TransformMix || t.type == TimelineType::PathPosition ||
            t.type == TimelineType::PathSpacing || t.type == TimelineType::PathMix) {
            applyConstraintTimeline(t, k, time, alpha, blend);
            continue;
        }
        if (t.type == TimelineType::Rgba || t.type == TimelineType::Rgb || t.type == TimelineType::Alpha) {
            Slot& s = slots_[t.target];
            const Color4F& setup = s.data().color;
            float* cur[4] = {&s.color.r, &s.color.g, &s.color.b, &s.color.a};
            const float set[4] = {setup.r, setup.g, setup.b, setup.a};
            // Alpha writes its value to channel 3; Rgb and Rgba start at red.
            int first = t.type == TimelineType::Alpha ? 3 : 0;
            for (int i = 0; i < t.stride; ++i) {
                int ch = first + i;
                if (k < 0) beforeFirstKey(*cur[ch], set[ch], alpha, blend);
                else mix(*cur[ch], set[ch], t.valueAt(time, i), alpha, blend);
            }
            continue;
        }
        Bone& b = bones_[t.target];
        const BoneData& bd = b.data();
        if (t.type == TimelineType::Inherit) {
            if (k >= 0) b.inherit = (Inherit)t.ints[k];
            else if (blend != MixBlend::Replace) b.inherit = bd.inherit;
            continue;
        }
        // Property pointers, setup values and whether the key value adds to or scales setup.
        float* props[2] = {nullptr, nullptr};
        float setup[2] = {0, 0};
        bool scales = false;
        switch (t.type) {
        case TimelineType::Rotate: props[0] = &b.rotation; setup[0] = bd.rotation; break;
        case TimelineType::Translate: props[0] = &b.x; props[1] = &b.y; setup[0] = bd.x; setup[1] = bd.y; break;
        case TimelineType::TranslateX: props[0] = &b.x; setup[0] = bd.x; break;
        case TimelineType::TranslateY: props[0] = &b.y; setup[0] = bd.y; break;
        case TimelineType::Scale: props[0] = &b.scaleX; props[1] = &b.scaleY; setup[0] = bd.scaleX; setup[1] = bd.scaleY; scales = true; break;
        case TimelineType::ScaleX: props[0] = &b.scaleX; setup[0] = bd.scaleX; scales = true; break;
        case TimelineType::ScaleY: props[0] = &b.scaleY; setup[0] = bd.scaleY; scales = true; break;
        case TimelineType::Shear: props[0] = &b.shearX; props[1] = &b.shearY; setup[0] = bd.shearX; setup[1] = bd.shearY; break;
        case TimelineType::ShearX: props[0] = &b.shearX; setup[0] = bd.shearX; break;
        case TimelineType::ShearY: props[0] = &b.shearY; setup[0] = bd.shearY; break;
        default: continue;
        }
        for (int i = 0; i < t.stride && i < 2; ++i) {
            if (k < 0) {
                beforeFirstKey(*props[i], setup[i], alpha, blend);
                continue;
            }
            float v = t.valueAt(time, i);
            // Keys are relative to setup: a setup scale of 2 with a key of 1.5 gives 3, and a
            // setup rotation of 30 with a key of 15 gives 45.
            float target = scales ? setup[i] * v : setup[i] + v;
            // From 170 towards -170 at alpha 0.5 the wrapped difference is 20, so the bone goes to
            // 180 instead of swinging back through 0. At full alpha the target is simply assigned
            // by mix().
            if (t.type == TimelineType::Rotate && t.wrapRotation && blend != MixBlend::Setup && alpha < 1) {
                // Blend the short way round, as the 3.x runtimes do.
                b.rotation += wrapDegrees(target - b.rotation) * alpha;
                continue;
            }
            mix(*props[i], setup[i], target, alpha, blend);
        }
    }
}

// Returns to setup what this animation's timelines write, regardless of time or keys, and skips
// the layered ones, whose values build on the current pose.
void Skeleton::resetKeyed(const Animation& anim, const std::vector<char>* layered) {
    for (size_t ti = 0; ti < anim.timelines.size(); ++ti) {
        if (layered && (*layered)[ti]) continue;
        const Timeline& t = anim.timelines[ti];
        switch (t.type) {
        case TimelineType::DrawOrder:
            for (size_t i = 0; i < drawOrder_.size(); ++i) drawOrder_[i] = (int)i;
            break;
        case TimelineType::Attachment:
            showAttachment(slots_[t.target], setupAttachment(slots_[t.target]));
            break;
        case TimelineType::Deform:
            slots_[t.target].deform.clear();
            break;
        case TimelineType::Sequence:
            slots_[t.target].sequenceIndex = -1;
            break;
        case TimelineType::Rgba2:
        case TimelineType::Rgb2: {
            Slot& s = slots_[t.target];
            float a = s.color.a;
            s.color = s.data().color;
            // Rgb2 does not key alpha, so the slot's current alpha is put back.
            if (t.type == TimelineType::Rgb2) s.color.a = a;
            s.dark = s.data().dark;
            break;
        }
        case TimelineType::Event:
            break;
        case TimelineType::Ik:
        case TimelineType::TransformMix:
        case TimelineType::PathPosition:
        case TimelineType::PathSpacing:
        case TimelineType::PathMix: {
            Constraint& c = constraints_[t.target];
            // A copy of the constraint is reset to read the setup values from, so that fields this
            // timeline does not key stay as they are in c.
            Constraint setup = c;
            setup.setToSetupPose();
            if (t.type == TimelineType::Ik) {
                c.mix = setup.mix; c.softness = setup.softness; c.bendDirection = setup.bendDirection;
                c.compress = setup.compress; c.stretch = setup.stretch;
            } else if (t.type == TimelineType::PathPosition) {
                c.position = setup.position;
            } else if (t.type == TimelineType::PathSpacing) {
                c.spacing = setup.spacing;
            } else {
                // Also serves PathMix. Resetting a path constraint does not set the scale and
                // shear mixes, so `setup` still holds c's own values and those three assignments
                // change nothing.
                c.mixRotate = setup.mixRotate; c.mixX = setup.mixX; c.mixY = setup.mixY;
                c.mixScaleX = setup.mixScaleX; c.mixScaleY = setup.mixScaleY; c.mixShearY = setup.mixShearY;
            }
            break;
        }
        case TimelineType::Rgba:
        case TimelineType::Rgb:
        case TimelineType::Alpha: {
            Slot& s = slots_[t.target];
            const Color4F& setup = s.data().color;
            if (t.type != TimelineType::Alpha) { s.color.r = setup.r; s.color.g = setup.g; s.color.b = setup.b; }
            if (t.type != TimelineType::Rgb) s.color.a = setup.a;
            break;
        }
        default: {
            Bone& b = bones_[t.target];
            const BoneData& bd = b.data();
            switch (t.type) {
            case TimelineType::Rotate: b.rotation = bd.rotation; break;
            case TimelineType::Translate: b.x = bd.x; b.y = bd.y; break;
            case TimelineType::TranslateX: b.x = bd.x; break;
            case TimelineType::TranslateY: b.y = bd.y; break;
            case TimelineType::Scale: b.scaleX = bd.scaleX; b.scaleY = bd.scaleY; break;
            case TimelineType::ScaleX: b.scaleX = bd.scaleX; break;
            case TimelineType::ScaleY: b.scaleY = bd.scaleY; break;
            case TimelineType::Shear: b.shearX = bd.shearX; b.shearY = bd.shearY; break;
            case TimelineType::ShearX: b.shearX = bd.shearX; break;
            case TimelineType::ShearY: b.shearY = bd.shearY; break;
            case TimelineType::Inherit: b.inherit = bd.inherit; break;
            default: break;
            }
        }
        }
    }
}

}  // namespace sk

namespace sk {

// The attachment a slot has at setup under the current skin, used wherever a timeline hands the
// slot back.
int Skeleton::setupAttachment(const Slot& s) const {
    const std::string& name = s.data().attachmentName;
    return skin_ < 0 || name.empty() ? s.data().attachment : findAttachment(s.data().index, name);
}

void Skeleton::applyDeform(const Timeline& t, int k, float time, float alpha, MixBlend blend) {
    Slot& s = slots_[t.target];
    // Offsets are meaningful just for attachments that follow these keys, so a slot showing
    // something else is skipped.
    if (s.attachment < 0 || data_->attachments[s.attachment].timelineAttachment != t.attachment) return;
    const Attachment& a = data_->attachments[t.attachment];
    // The same count computeWorldVertices() checks for; a different length would make it ignore
    // the offsets.
    const size_t length = a.weighted() ? a.vertices.size() / 3 * 2 : (size_t)a.vertexCount * 2;
    std::vector<float>& out = s.deform;
    if (k < 0) {
        // Setup has no offsets, so it is an empty buffer, and fading towards it shrinks each
        // offset by alpha.
        if (blend == MixBlend::Setup) out.clear();
        else if (blend == MixBlend::First && !out.empty())
            for (float& v : out) v -= v * alpha;
        return;
    }
    // A new or mismatched buffer starts from zeros, so blends that mix from the current value
    // begin at the undeformed shape.
    if (out.size() != length) out.assign(length, 0);
    // Target offsets: key k, or between k and k+1 by the key's curve.
    const DeformKey& k0 = t.deforms[k];
    const bool between = (size_t)k + 1 < t.times.size() && t.curves[k].kind != Curve::Stepped;
    const float p = between ? t.percentAt(k, time) : 0;
    const DeformKey* k1 = between ? &t.deforms[k + 1] : nullptr;
    // A key stores one run of offsets and the rest count as zero. With offset 4 and three values,
    // i = 5 reads values[1] and i = 7 reads 0.
    auto at = [](const DeformKey& key, size_t i) {
        size_t o = (size_t)key.offset;
        return i >= o && i - o < key.values.size() ? key.values[i - o] : 0.0f;
    };
    for (size_t i = 0; i < length; ++i) {
        float v0 = at(k0, i);
        float target = k1 ? v0 + (at(*k1, i) - v0) * p : v0;
        if (blend == MixBlend::Setup) out[i] = target * alpha;
        else if (alpha >= 1) out[i] = target;
        else out[i] += (target - out[i]) * alpha;
    }
}

// Each key holds a start frame and a delay in `values` and its mode in `ints`. Returns -1 when the
// attachment has no frames.
int Skeleton::sequenceFrame(const Timeline& t, int k, float time, int count) {
    if (count <= 0) return -1;
    const SequenceMode mode = (SequenceMode)t.ints[k];
    int index = (int)t.values[(size_t)k * 2];
    const float delay = t.values[(size_t)k * 2 + 1];
    // Hold stays on the key's frame, as does a key without a positive delay, which also avoids
    // dividing by zero.
    if (mode != SequenceMode::Hold && delay > 0) {
        // The small addition stops rounding from showing a frame late: a quotient of 2.99995
        // counts as 3 steps. The cap below keeps the conversion to int in range.
        double steps = std::floor((time - t.times[k]) / delay + 0.0001);
        index += (int)std::min(steps, 1e9);
    }
    // With 4 frames a round has 6 steps and shows 0 1 2 3 2 1, so step 4 becomes 6 - 4 = 2. A
    // single frame gives 0, hence the checks before each modulo.
    const int pp = count * 2 - 2;  // frames of one ping-pong round
    switch (mode) {
    case SequenceMode::Hold: index = std::min(index, count - 1); break;
    case SequenceMode::Once: index = std::min(index, count - 1); break;
    case SequenceMode::Loop: index %= count; break;
    case SequenceMode::Pingpong:
        index = pp > 0 ? index % pp : 0;
        if (index >= count) index = pp - index;
        break;
    // With 4 frames steps 0 to 4 show 3, 2, 1, 0, 0: the clamp holds the first frame once the run
    // is over.
    case SequenceMode::OnceReverse: index = std::max(count - 1 - index, 0); break;
    case SequenceMode::LoopReverse: index = count - 1 - index % count; break;
    // Starts a round at the last frame: with 4 frames, steps 0 to 4 show 3, 2, 1, 0, 1.
    case SequenceMode::PingpongReverse:
        index = pp > 0 ? (index + count - 1) % pp : 0;
        if (index >= count) index = pp - index;
        break;
    }
    return index;
}

// Blends the numeric values like other timelines, then treats the IK switches separately because
// they cannot be mixed.
void Skeleton::applyConstraintTimeline(const Timeline& t, int k, float time, float alpha, MixBlend blend) {
    Constraint& c = constraints_[t.target];
    // A scratch copy supplies the setup values without disturbing c.
    Constraint setup = c;
    setup.setToSetupPose();
    float* props[6] = {};
    float set[6] = {};
    int n = 0;
    switch (t.type) {
    case TimelineType::Ik:
        props[0] = &c.mix; set[0] = setup.mix;
        props[1] = &c.softness; set[1] = setup.softness;
        n = 2;
        break;
    case TimelineType::TransformMix:
        props[0] = &c.mixRotate; props[1] = &c.mixX; props[2] = &c.mixY;
        props[3] = &c.mixScaleX; props[4] = &c.mixScaleY; props[5] = &c.mixShearY;
        set[0] = setup.mixRotate; set[1] = setup.mixX; set[2] = setup.mixY;
        set[3] = setup.mixScaleX; set[4] = setup.mixScaleY; set[5] = setup.mixShearY;
        n = 6;
        break;
    case TimelineType::PathPosition: props[0] = &c.position; set[0] = setup.position; n = 1; break;
    case TimelineType::PathSpacing: props[0] = &c.spacing; set[0] = setup.spacing; n = 1; break;
    case TimelineType::PathMix:
        props[0] = &c.mixRotate; props[1] = &c.mixX; props[2] = &c.mixY;
        set[0] = setup.mixRotate; set[1] = setup.mixX; set[2] = setup.mixY;
        n = 3;
        break;
    default: return;
    }
    for (int i = 0; i < n; ++i) {
        if (k < 0) beforeFirstKey(*props[i], set[i], alpha, blend);
        else mix(*props[i], set[i], t.valueAt(time, i), alpha, blend);
    }
    if (t.type != TimelineType::Ik) return;
    // The switches are stepped; a fading-out key hands them back to setup.
    if (k < 0 || (blend == MixBlend::Setup && alpha < 1)) {
        // Before the first key, Replace leaves the switches as an earlier animation set them.
        if (k >= 0 || blend != MixBlend::Replace) {
            c.bendDirection = setup.bendDirection;
            c.compress = setup.compress;
            c.stretch = setup.stretch;
        }
        return;
    }
    // The switches are packed as bits: 5 sets bend direction 1, compress off and stretch on, while
    // 2 sets bend direction -1 and compress on.
    const int f = t.ints[k];
    c.bendDirection = f & 1 ? 1 : -1;
    c.compress = (f & 2) != 0;
    c.stretch = (f & 4) != 0;
}

}  // namespace sk
