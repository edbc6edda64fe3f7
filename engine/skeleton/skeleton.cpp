#include "engine/skeleton/skeleton.h"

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

inline void beforeFirstKey(float& prop, float setup, float alpha, MixBlend blend) {
    if (blend == MixBlend::Setup) prop = setup;
    else if (blend == MixBlend::First) prop += (setup - prop) * alpha;
}

}  // namespace

float Bone::getWorldScaleX() const { return std::sqrt(a * a + c * c); }
float Bone::getWorldScaleY() const { return std::sqrt(b * b + d * d); }
float Bone::getWorldRotationX() const { return atan2Deg(c, a); }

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
    setToSetupPose();
    updateWorldTransform();
}

Bone* Skeleton::findBone(const std::string& name) {
    for (Bone& b : bones_)
        if (b.name() == name) return &b;
    return nullptr;
}

Slot* Skeleton::findSlot(const std::string& name) {
    for (Slot& s : slots_)
        if (s.name() == name) return &s;
    return nullptr;
}

void Skeleton::setBonesToSetupPose() {
    for (Bone& b : bones_) b.setToSetupPose();
}

void Skeleton::setSlotsToSetupPose() {
    drawOrder_.resize(slots_.size());
    for (size_t i = 0; i < slots_.size(); ++i) {
        drawOrder_[i] = (int)i;
        slots_[i].setToSetupPose();
    }
}

void Skeleton::updateWorldTransform() {
    const float sx = scaleX, sy = scaleY;
    for (Bone& bone : bones_) {
        const float r = bone.rotation, hx = bone.shearX, hy = bone.shearY;
        float la = cosDeg(r + hx) * bone.scaleX, lb = cosDeg(r + 90 + hy) * bone.scaleY;
        float lc = sinDeg(r + hx) * bone.scaleX, ld = sinDeg(r + 90 + hy) * bone.scaleY;
        const Bone* p = bone.parent();
        if (!p) {
            bone.a = la * sx;
            bone.b = lb * sx;
            bone.c = lc * sy;
            bone.d = ld * sy;
            bone.worldX = bone.x * sx + x;
            bone.worldY = bone.y * sy + y;
            continue;
        }
        float pa = p->a, pb = p->b, pc = p->c, pd = p->d;
        bone.worldX = pa * bone.x + pb * bone.y + p->worldX;
        bone.worldY = pc * bone.x + pd * bone.y + p->worldY;
        switch (bone.inherit) {
        case Inherit::Normal:
            bone.a = pa * la + pb * lc;
            bone.b = pa * lb + pb * ld;
            bone.c = pc * la + pd * lc;
            bone.d = pc * lb + pd * ld;
            continue;
        case Inherit::OnlyTranslation:
            bone.a = la;
            bone.b = lb;
            bone.c = lc;
            bone.d = ld;
            break;
        case Inherit::NoRotationOrReflection: {
            float s = pa * pa + pc * pc, prx;
            if (s > 0.0001f) {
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
            float rx = r + hx - prx, ry = r + hy - prx + 90;
            la = cosDeg(rx) * bone.scaleX;
            lb = cosDeg(ry) * bone.scaleY;
            lc = sinDeg(rx) * bone.scaleX;
            ld = sinDeg(ry) * bone.scaleY;
            bone.a = pa * la - pb * lc;
            bone.b = pa * lb - pb * ld;
            bone.c = pc * la + pd * lc;
            bone.d = pc * lb + pd * ld;
            break;
        }
        case Inherit::NoScale:
        case Inherit::NoScaleOrReflection: {
            float cs = cosDeg(r), sn = sinDeg(r);
            float za = (pa * cs + pb * sn) / sx, zc = (pc * cs + pd * sn) / sy;
            float s = std::sqrt(za * za + zc * zc);
            if (s > 0.00001f) s = 1 / s;
            za *= s;
            zc *= s;
            s = std::sqrt(za * za + zc * zc);
            if (bone.inherit == Inherit::NoScale && (pa * pd - pb * pc < 0) != ((sx < 0) != (sy < 0))) s = -s;
            float rr = 90 + atan2Deg(zc, za);
            float zb = cosDeg(rr) * s, zd = sinDeg(rr) * s;
            la = cosDeg(hx) * bone.scaleX;
            lb = cosDeg(90 + hy) * bone.scaleY;
            lc = sinDeg(hx) * bone.scaleX;
            ld = sinDeg(90 + hy) * bone.scaleY;
            bone.a = za * la + zb * lc;
            bone.b = za * lb + zb * ld;
            bone.c = zc * la + zd * lc;
            bone.d = zc * lb + zd * ld;
            break;
        }
        }
        bone.a *= sx;
        bone.b *= sx;
        bone.c *= sy;
        bone.d *= sy;
    }
}

void Skeleton::apply(const Animation& anim, float time, float alpha, MixBlend animBlend,
                     const std::vector<char>* layered) {
    for (size_t ti = 0; ti < anim.timelines.size(); ++ti) {
        const Timeline& t = anim.timelines[ti];
        const MixBlend blend = layered && (*layered)[ti] ? MixBlend::Replace : animBlend;
        const int k = t.keyAt(time);
        if (t.type == TimelineType::DrawOrder) {
            if (k < 0 ? blend != MixBlend::Replace : t.orders[k].empty()) {
                for (size_t i = 0; i < drawOrder_.size(); ++i) drawOrder_[i] = (int)i;
            } else if (k >= 0) {
                drawOrder_ = t.orders[k];
            }
            continue;
        }
        if (t.type == TimelineType::Attachment) {
            Slot& s = slots_[t.target];
            if (k >= 0) s.attachment = t.ints[k];
            else if (blend != MixBlend::Replace) s.attachment = s.data().attachment;
            continue;
        }
        if (t.type == TimelineType::Rgba || t.type == TimelineType::Rgb || t.type == TimelineType::Alpha) {
            Slot& s = slots_[t.target];
            const Color4F& setup = s.data().color;
            float* cur[4] = {&s.color.r, &s.color.g, &s.color.b, &s.color.a};
            const float set[4] = {setup.r, setup.g, setup.b, setup.a};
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
            float target = scales ? setup[i] * v : setup[i] + v;
            if (t.type == TimelineType::Rotate && t.wrapRotation && blend != MixBlend::Setup && alpha < 1) {
                // Blend the short way round, as the 3.x runtimes do.
                b.rotation += wrapDegrees(target - b.rotation) * alpha;
                continue;
            }
            mix(*props[i], setup[i], target, alpha, blend);
        }
    }
}

void Skeleton::resetKeyed(const Animation& anim, const std::vector<char>* layered) {
    for (size_t ti = 0; ti < anim.timelines.size(); ++ti) {
        if (layered && (*layered)[ti]) continue;
        const Timeline& t = anim.timelines[ti];
        switch (t.type) {
        case TimelineType::DrawOrder:
            for (size_t i = 0; i < drawOrder_.size(); ++i) drawOrder_[i] = (int)i;
            break;
        case TimelineType::Attachment:
            slots_[t.target].attachment = slots_[t.target].data().attachment;
            break;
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
