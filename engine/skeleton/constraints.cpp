// The constraint solvers. Each moves its bones' world transforms (IK through their applied
// rotation and scale, transform and path constraints on the world matrix directly) and leaves
// the applied values matching, so bones below them can follow (Skeleton::updateWorldTransform).
//
// IK: one bone turns (and with compress / stretch scales) toward the target; two bones, parent
// and child, solve the triangle of their world lengths and the distance to the target by the
// law of cosines, elbow on the side the bend direction names; softness eases the last stretch
// of reach (the bones straighten fully only that far past it). Transform: world or local,
// absolute or relative, each channel mixed by its own mix. Path: bones placed along the path
// attachment of the target slot by position and spacing, turned along it.
#include "engine/skeleton/skeleton.h"

#include <algorithm>
#include <cmath>

namespace sk {
namespace {

constexpr float kDeg = kPi / 180.0f;
inline float atan2Deg(float y, float x) { return std::atan2(y, x) / kDeg; }

// Turns a bone's world matrix by `deg` degrees.
void rotateWorld(Bone& b, float deg) {
    float cs = std::cos(deg * kDeg), sn = std::sin(deg * kDeg);
    float a = b.a, c = b.c, bb = b.b, d = b.d;
    b.a = cs * a - sn * c;
    b.c = sn * a + cs * c;
    b.b = cs * bb - sn * d;
    b.d = sn * bb + cs * d;
}

// A world direction -> the rotation a bone needs in its parent's space to point its x axis
// that way (degrees, before its own shear).
float localAngleFor(const Bone& bone, float worldDeg) {
    float dx = std::cos(worldDeg * kDeg), dy = std::sin(worldDeg * kDeg);
    const Bone* p = bone.parent();
    if (p && bone.inherit != Inherit::OnlyTranslation) {
        float det = p->a * p->d - p->b * p->c;
        if (std::fabs(det) > 1e-12f) {
            float lx = (dx * p->d - dy * p->b) / det, ly = (dy * p->a - dx * p->c) / det;
            dx = lx;
            dy = ly;
        }
    }
    return atan2Deg(dy, dx) - bone.ashearX;
}

}  // namespace

void Skeleton::applyConstraint(Constraint& c) {
    const ConstraintData& cd = *c.data;
    if (cd.type == ConstraintType::Ik) {
        const IkConstraintData& k = cd.ik;
        if (c.mix <= 0) return;
        const Bone& target = bones_[k.target];
        const float tx = target.worldX, ty = target.worldY;
        if (k.bones.size() == 1) {
            Bone& b = bones_[k.bones[0]];
            if (!b.active) return;
            float want = localAngleFor(b, atan2Deg(ty - b.worldY, tx - b.worldX));
            if (b.ascaleX < 0) want += 180;
            b.arotation += wrapDegrees(want - b.arotation) * c.mix;
            if (c.compress || c.stretch) {
                float len = b.data().length * b.getWorldScaleX();
                float dist = std::hypot(tx - b.worldX, ty - b.worldY);
                if (len > 0.0001f && ((c.compress && dist < len) || (c.stretch && dist > len))) {
                    float s = (dist / len - 1) * c.mix + 1;
                    b.ascaleX *= s;
                    if (k.uniform) b.ascaleY *= s;
                }
            }
            updateBone(b);
            return;
        }
        Bone& p = bones_[k.bones[0]];
        Bone& ch = bones_[k.bones[1]];
        if (!p.active || !ch.active) return;
        // World lengths: parent origin to child origin, and the child along its x axis.
        const float px = p.worldX, py = p.worldY;
        float l1 = std::hypot(ch.worldX - px, ch.worldY - py);
        float l2 = ch.data().length * ch.getWorldScaleX();
        float dist = std::hypot(tx - px, ty - py);
        if (l1 < 0.0001f) return;
        // The child's origin may sit off the parent's x axis: keep that angle.
        float offset1 = atan2Deg(ch.worldY - py, ch.worldX - px) - p.getWorldRotationX();
        float reach = l1 + l2, d = dist;
        if (c.softness > 0 && d > reach - c.softness) {
            float x = d - (reach - c.softness), s = c.softness;
            d = x >= 2 * s ? reach : reach - s + x - x * x / (4 * s);
        }
        float stretchScale = 1;
        if (d > reach && c.stretch && reach > 0.0001f) {
            stretchScale = (dist / reach - 1) * c.mix + 1;
            l1 *= stretchScale;  // the child inherits the parent's scale
            l2 *= stretchScale;
            d = dist;
        }
        // Reflection in the parent's parent flips which way is "positive".
        int bend = c.bendDirection;
        if (const Bone* pp = p.parent()) {
            if (pp->a * pp->d - pp->b * pp->c < 0) bend = -bend;
        } else if ((scaleX < 0) != (scaleY < 0)) {
            bend = -bend;
        }
        float angleToTarget = atan2Deg(ty - py, tx - px);
        float cosA = d > 0.0001f ? (l1 * l1 + d * d - l2 * l2) / (2 * l1 * d) : 1;
        float cosB = l2 > 0.0001f ? (l1 * l1 + l2 * l2 - d * d) / (2 * l1 * l2) : -1;
        float A = std::acos(std::clamp(cosA, -1.0f, 1.0f)) / kDeg;
        float B = std::acos(std::clamp(cosB, -1.0f, 1.0f)) / kDeg;
        float seg1 = angleToTarget - bend * A;  // world angle of parent origin -> child origin
        float seg2 = seg1 + bend * (180 - B);  // world angle of the child's x axis
        float wantP = localAngleFor(p, seg1 - offset1);
        p.arotation += wrapDegrees(wantP - p.arotation) * c.mix;
        if (stretchScale != 1) {
            p.ascaleX *= stretchScale;
            if (k.uniform) p.ascaleY *= stretchScale;
        }
        updateBone(p);
        updateBone(ch);  // its world origin follows the parent before its own angle is set
        float wantC = localAngleFor(ch, seg2);
        if (ch.ascaleX < 0) wantC += 180;
        ch.arotation += wrapDegrees(wantC - ch.arotation) * c.mix;
        updateBone(ch);
        return;
    }
    if (cd.type == ConstraintType::Transform) {
        const TransformConstraintData& k = cd.transform;
        const Bone& t = bones_[k.target];
        const bool reflect = t.a * t.d - t.b * t.c < 0;
        const float offRot = reflect ? -k.offsetRotation : k.offsetRotation;
        const float offShear = reflect ? -k.offsetShearY : k.offsetShearY;
        for (int bi : k.bones) {
            Bone& b = bones_[bi];
            if (!b.active) continue;
            if (k.local) {
                if (k.relative) {
                    b.arotation += (t.arotation + k.offsetRotation) * c.mixRotate;
                    b.ax += (t.ax + k.offsetX) * c.mixX;
                    b.ay += (t.ay + k.offsetY) * c.mixY;
                    b.ascaleX *= ((t.ascaleX - 1 + k.offsetScaleX) * c.mixScaleX) + 1;
                    b.ascaleY *= ((t.ascaleY - 1 + k.offsetScaleY) * c.mixScaleY) + 1;
                    b.ashearY += (t.ashearY + k.offsetShearY) * c.mixShearY;
                } else {
                    b.arotation += wrapDegrees(t.arotation + k.offsetRotation - b.arotation) * c.mixRotate;
                    b.ax += (t.ax + k.offsetX - b.ax) * c.mixX;
                    b.ay += (t.ay + k.offsetY - b.ay) * c.mixY;
                    if (b.ascaleX != 0) b.ascaleX += (t.ascaleX - b.ascaleX + k.offsetScaleX) * c.mixScaleX;
                    if (b.ascaleY != 0) b.ascaleY += (t.ascaleY - b.ascaleY + k.offsetScaleY) * c.mixScaleY;
                    b.ashearY += wrapDegrees(t.ashearY + k.offsetShearY - b.ashearY) * c.mixShearY;
                }
                updateBone(b);
                continue;
            }
            const float tRot = atan2Deg(t.c, t.a), tShear = atan2Deg(t.d, t.b) - tRot;
            if (c.mixRotate != 0) {
                float r = k.relative ? tRot + offRot : wrapDegrees(tRot - atan2Deg(b.c, b.a) + offRot);
                rotateWorld(b, wrapDegrees(r) * c.mixRotate);
            }
            if (c.mixX != 0 || c.mixY != 0) {
                Vec2 p = t.localToWorld({k.offsetX, k.offsetY});
                if (k.relative) {
                    b.worldX += p.x * c.mixX;
                    b.worldY += p.y * c.mixY;
                } else {
                    b.worldX += (p.x - b.worldX) * c.mixX;
                    b.worldY += (p.y - b.worldY) * c.mixY;
                }
            }
            auto scaleAxis = [&](float& u, float& v, float ts, float off, float mixS) {
                float s = std::hypot(u, v);
                if (s <= 0.00001f || mixS == 0) return;
                float f = k.relative ? (ts - 1 + off) * mixS + 1 : (s + (ts - s + off) * mixS) / s;
                u *= f;
                v *= f;
            };
            scaleAxis(b.a, b.c, t.getWorldScaleX(), k.offsetScaleX, c.mixScaleX);
            scaleAxis(b.b, b.d, t.getWorldScaleY(), k.offsetScaleY, c.mixScaleY);
            if (c.mixShearY != 0) {
                float bRot = atan2Deg(b.c, b.a), bShear = atan2Deg(b.d, b.b) - bRot;
                float r = k.relative ? wrapDegrees(tShear - 90 + offShear)
                                     : wrapDegrees(tShear - bShear + offShear);
                float ang = bRot + bShear + r * c.mixShearY;
                float s = b.getWorldScaleY();
                b.b = std::cos(ang * kDeg) * s;
                b.d = std::sin(ang * kDeg) * s;
            }
            updateAppliedTransform(b);
        }
        return;
    }
    applyPathConstraint(c);
}

}  // namespace sk
