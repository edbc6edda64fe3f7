// Path constraints: bones placed along the cubic bezier path attachment of the target slot.
// The path's world vertices come in threes per anchor (handle in, anchor, handle out); curve i
// runs from anchor i to anchor i + 1 (a closed path also from the last anchor back to the
// first). With constant speed, distances are measured along the curve (each curve sampled into
// short chords); otherwise a curve's share of the distance is its parameter. Positions past an
// open path's ends continue straight along the end tangents.
#include "engine/skeleton/skeleton.h"

#include <algorithm>
#include <cmath>

namespace sk {
namespace {

constexpr float kDeg = kPi / 180.0f;
constexpr int kSamples = 16;  // chords per curve for arc lengths

struct PathPoint {
    float x, y, angle;  // angle: tangent, degrees
};

struct Cubic {
    float x0, y0, x1, y1, x2, y2, x3, y3;
    Vec2 at(float t) const {
        float u = 1 - t;
        float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        return {a * x0 + b * x1 + c * x2 + d * x3, a * y0 + b * y1 + c * y2 + d * y3};
    }
    float tangent(float t) const {
        float u = 1 - t;
        float dx = 3 * u * u * (x1 - x0) + 6 * u * t * (x2 - x1) + 3 * t * t * (x3 - x2);
        float dy = 3 * u * u * (y1 - y0) + 6 * u * t * (y2 - y1) + 3 * t * t * (y3 - y2);
        if (dx == 0 && dy == 0) {  // a handle on its anchor: use the chord
            dx = x3 - x0;
            dy = y3 - y0;
        }
        return std::atan2(dy, dx) / kDeg;
    }
};

// Maps a distance along the path to a point and tangent. The constructor builds running totals
// once, measured from the path's start: one per curve in ends_ and, with constant speed, one per
// chord in samples_. Call at() only when empty() is false, because it divides by the length and
// indexes the curves.
class PathShape {
public:
    PathShape(const std::vector<float>& w, const Attachment& a) : constant_(a.constantSpeed) {
        const int anchors = a.vertexCount / 3;
        const int curves = a.closed ? anchors : anchors - 1;
        for (int i = 0; i < curves; ++i) {
            // Each anchor takes six floats: handle in at 0, anchor at 2, handle out at 4. A curve
            // uses its own anchor and outgoing handle, then the next anchor's incoming handle and
            // point; the modulo joins a closed path's last anchor to the first.
            int n = (i + 1) % anchors;
            curves_.push_back({w[i * 6 + 2], w[i * 6 + 3], w[i * 6 + 4], w[i * 6 + 5], w[n * 6], w[n * 6 + 1],
                               w[n * 6 + 2], w[n * 6 + 3]});
        }
        closed_ = a.closed;
        float total = 0;
        for (int i = 0; i < curves; ++i) {
            if (constant_) {
                Vec2 prev = curves_[i].at(0);
                float len = 0;
                for (int s = 1; s <= kSamples; ++s) {
                    Vec2 p = curves_[i].at((float)s / kSamples);
                    len += std::hypot(p.x - prev.x, p.y - prev.y);
                    prev = p;
                    // Stored as a distance from the start of the whole path, not of this curve, so
                    // at() can search with its distance unchanged.
                    samples_.push_back(total + len);
                }
                total += len;
            } else {
                // The exported lengths are cumulative per curve.
                total = i < (int)a.lengths.size() ? a.lengths[i] : total;
            }
            ends_.push_back(total);
        }
        length_ = total;
    }
    float length() const { return length_; }
    bool empty() const { return curves_.empty() || !(length_ > 0); }

    PathPoint at(float dist) const {
        if (closed_) {
            // fmod keeps the sign of its input, so a negative remainder needs one more lap: on a
            // path of length 200, -30 becomes 170.
            dist = std::fmod(dist, length_);
            if (dist < 0) dist += length_;
        } else if (dist < 0 || dist > length_) {
            const Cubic& c = dist < 0 ? curves_.front() : curves_.back();
            float t = dist < 0 ? 0.0f : 1.0f;
            float ang = c.tangent(t);
            Vec2 p = c.at(t);
            // Negative before the start, so the same formula walks backwards from the first point
            // and forwards from the last.
            float over = dist < 0 ? dist : dist - length_;
            return {p.x + std::cos(ang * kDeg) * over, p.y + std::sin(ang * kDeg) * over, ang};
        }
        // Finds the first curve whose end reaches the distance. With ends 100 and 250, distance
        // 175 picks curve 1, with start 100 and span 150; without constant speed that gives t =
        // 0.5.
        int i = (int)(std::lower_bound(ends_.begin(), ends_.end(), dist) - ends_.begin());
        i = std::min(i, (int)curves_.size() - 1);
        float start = i > 0 ? ends_[i - 1] : 0, span = ends_[i] - start;
        float t;
        if (constant_) {
            const float* s = &samples_[(size_t)i * kSamples];
            int j = (int)(std::lower_bound(s, s + kSamples, dist) - s);
            j = std::min(j, kSamples - 1);
            float s0 = j > 0 ? s[j - 1] : start, s1 = s[j];
            // Interpolates inside the chord found. If chord 5 runs from 10 to 12, distance 11
            // gives f = 0.5 and t = 5.5 / 16, about 0.34.
            float f = s1 > s0 ? (dist - s0) / (s1 - s0) : 0;
            t = (j + std::clamp(f, 0.0f, 1.0f)) / kSamples;
        } else {
            t = span > 0 ? std::clamp((dist - start) / span, 0.0f, 1.0f) : 0;
        }
        Vec2 p = curves_[i].at(t);
        return {p.x, p.y, curves_[i].tangent(t)};
    }

private:
    std::vector<Cubic> curves_;
    std::vector<float> ends_, samples_;
    float length_ = 0;
    bool closed_ = false, constant_ = true;
};

}  // namespace

// Works in two passes: first it lays out a distance for each bone from the lengths and spacing,
// then it moves, scales and turns the bones in list order. World matrices are edited directly, so
// the target slot's bone must already have its world transform.
void Skeleton::applyPathConstraint(Constraint& c) {
    const PathConstraintData& k = c.data->path;
    if (c.mixRotate == 0 && c.mixX == 0 && c.mixY == 0) return;
    const Slot& slot = slots_[k.target];
    if (slot.attachment < 0 || !slot.bone().active) return;
    const Attachment& a = data_->attachments[slot.attachment];
    // One curve needs two anchors, which is six vertices.
    if (a.type != AttachmentType::Path || a.vertexCount < 6) return;
    std::vector<float> world((size_t)a.vertexCount * 2);
    computeWorldVertices(slot, a, world.data());
    PathShape path(world, a);
    if (path.empty()) return;
    const float length = path.length();
    const size_t n = k.bones.size();
    // Distance along the path of each bone, and of the point after the last one.
    std::vector<float> boneLength(n);
    float sumLength = 0;
    for (size_t i = 0; i < n; ++i) {
        const Bone& b = bones_[k.bones[i]];
        // Measured before the loop below edits any matrix, so spacing and chain scaling both use
        // the bones' incoming lengths.
        boneLength[i] = b.data().length * b.getWorldScaleX();
        sumLength += boneLength[i];
    }
    std::vector<float> dist(n + 1);
    dist[0] = k.positionMode == PositionMode::Percent ? c.position * length : c.position;
    // Each step is added to the one before. In Length mode, bones of 40 and 60 with spacing 5 and
    // a start of 10 give 10, 55 and 120. Proportional shares spacing times path length by bone
    // length: the same bones with spacing 0.5 on a path of 200 step 40 and 60.
    for (size_t i = 0; i < n; ++i) {
        float step;
        switch (k.spacingMode) {
        case SpacingMode::Length: step = boneLength[i] + c.spacing; break;
        case SpacingMode::Fixed: step = c.spacing; break;
        case SpacingMode::Percent: step = c.spacing * length; break;
        case SpacingMode::Proportional:
        default: step = sumLength > 0 ? boneLength[i] / sumLength * c.spacing * length : 0; break;
        }
        dist[i + 1] = dist[i] + step;
    }
    const bool tangents = k.rotateMode == RotateMode::Tangent;
    PathPoint here = path.at(dist[0]);
    for (size_t i = 0; i < n; ++i) {
        Bone& b = bones_[k.bones[i]];
        if (!b.active) continue;
        PathPoint next = path.at(dist[i + 1]);
        b.worldX += (here.x - b.worldX) * c.mixX;
        b.worldY += (here.y - b.worldY) * c.mixY;
        float angle = tangents ? here.angle : std::atan2(next.y - here.y, next.x - here.x) / kDeg;
        if (k.rotateMode == RotateMode::ChainScale && boneLength[i] > 0.0001f) {
            float want = std::hypot(next.x - here.x, next.y - here.y);
            // Stretches only the x axis column, so the bone's thickness stays. A bone of 50 facing
            // a gap of 60 at mix 0.5 gets 1.1.
            float s = (want / boneLength[i] - 1) * c.mixRotate + 1;
            b.a *= s;
            b.c *= s;
        }
        if (c.mixRotate != 0) {
            bool reflect = b.a * b.d - b.b * b.c < 0;
            // Wrapping picks the shorter turn before mixing: from 170 to -170 is 20 degrees, not
            // -340, so half mix turns by 10. A mirrored matrix takes the offset with its sign
            // flipped.
            float r = wrapDegrees(angle - std::atan2(b.c, b.a) / kDeg + (reflect ? -k.offsetRotation : k.offsetRotation));
            float cs = std::cos(r * c.mixRotate * kDeg), sn = std::sin(r * c.mixRotate * kDeg);
            float ba = b.a, bc = b.c, bb = b.b, bd = b.d;
            b.a = cs * ba - sn * bc;
            b.c = sn * ba + cs * bc;
            b.b = cs * bb - sn * bd;
            b.d = sn * bb + cs * bd;
        }
        // The matrix was changed without going through the applied values, so they are brought
        // back in line here for whatever reads them next.
        updateAppliedTransform(b);
        here = next;
    }
}

}  // namespace sk
