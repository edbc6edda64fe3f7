// The skeleton JSON reader. Every access checks the JSON type first and the parser runs without
// exceptions, so malformed input of any shape ends in one error text, never a throw.
#include "engine/skeleton/skeleton_data.h"

#include "engine/core/math.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace sk {
namespace {

using Json = nlohmann::ordered_json;  // keeps animations in file order

struct Reader {
    SkeletonData& d;
    float scale;
    std::string error;
    std::map<std::string, int> skipped;

    bool fail(std::string msg) {
        if (error.empty()) error = std::move(msg);
        return false;
    }
    void skip(const std::string& what, int n = 1) { skipped[what] += n; }

    bool readBones(const Json& root);
    bool readSlots(const Json& root);
    bool readSkins(const Json& root);
    bool readSkinAttachments(const Json& attachments);
    bool readAttachment(int slot, const std::string& key, const Json& a);
    bool readAnimation(const std::string& name, const Json& a);
    bool readBoneTimelines(Animation& anim, const Json& bones);
    bool readSlotTimelines(Animation& anim, const Json& slots);
    bool readDrawOrder(Animation& anim, const Json& keys);
};

const Json* member(const Json& o, const char* key) {
    if (!o.is_object()) return nullptr;
    auto it = o.find(key);
    return it == o.end() ? nullptr : &*it;
}

// Numbers are clamped into float range: converting an out-of-range double is undefined.
float num(const Json& o, const char* key, float def) {
    const Json* m = member(o, key);
    if (!m || !m->is_number()) return def;
    double v = m->get<double>();
    if (!std::isfinite(v)) return def;
    return (float)std::clamp(v, -1e30, 1e30);
}

float numValue(const Json& v) {
    double d = v.get<double>();
    return std::isfinite(d) ? (float)std::clamp(d, -1e30, 1e30) : 0.0f;
}

const std::string* str(const Json& o, const char* key) {
    const Json* m = member(o, key);
    return m && m->is_string() ? &m->get_ref<const std::string&>() : nullptr;
}


int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "RRGGBBAA" (or "RRGGBB" with alpha 1) into 0..1 floats.
bool parseColor(const std::string& s, float out[4], bool withAlpha) {
    size_t n = withAlpha ? 8 : 6;
    if (s.size() != n) return false;
    for (size_t i = 0; i < n / 2; ++i) {
        int hi = hexDigit(s[i * 2]), lo = hexDigit(s[i * 2 + 1]);
        if (hi < 0 || lo < 0) return false;
        out[i] = (hi * 16 + lo) / 255.0f;
    }
    if (!withAlpha) out[3] = 1;
    return true;
}

Inherit parseInherit(const std::string* s) {
    if (!s) return Inherit::Normal;
    if (*s == "onlyTranslation") return Inherit::OnlyTranslation;
    if (*s == "noRotationOrReflection") return Inherit::NoRotationOrReflection;
    if (*s == "noScale") return Inherit::NoScale;
    if (*s == "noScaleOrReflection") return Inherit::NoScaleOrReflection;
    return Inherit::Normal;
}

// The curve of a key for value `i` of `stride`. 3.8 writes a number (cx1) with c2..c4 beside it
// and one curve for all values; 4.x writes an array of four numbers per value.
Curve readCurve(const Json& key, int i, float valueScale, bool& normalised) {
    Curve c;
    const Json* m = member(key, "curve");
    if (!m) return c;
    if (m->is_string()) {
        if (m->get_ref<const std::string&>() == "stepped") c.kind = Curve::Stepped;
        return c;
    }
    if (m->is_number()) {
        normalised = true;
        c.kind = Curve::Bezier;
        c.cx1 = numValue(*m);
        c.cy1 = num(key, "c2", 0);
        c.cx2 = num(key, "c3", 1);
        c.cy2 = num(key, "c4", 1);
        return c;
    }
    if (m->is_array() && m->size() >= (size_t)(i + 1) * 4) {
        const Json& a = *m;
        for (int k = 0; k < 4; ++k)
            if (!a[i * 4 + k].is_number()) return c;
        c.kind = Curve::Bezier;
        c.cx1 = numValue(a[i * 4]);
        c.cy1 = numValue(a[i * 4 + 1]) * valueScale;
        c.cx2 = numValue(a[i * 4 + 2]);
        c.cy2 = numValue(a[i * 4 + 3]) * valueScale;
    }
    return c;
}

// Reads the keys of a timeline: `values(key, out)` fills `stride` values of one key.
template <class F>
bool readKeys(Reader& r, Timeline& t, const Json& keys, const std::string& what, float valueScale, F&& values) {
    if (!keys.is_array()) return r.fail(what + ": keys are not a list");
    float last = -1e30f;
    bool normalised = false, absolute = false;
    float buf[4];
    for (const Json& key : keys) {
        if (!key.is_object()) return r.fail(what + ": a key is not an object");
        float time = num(key, "time", 0);
        if (time < last) return r.fail(what + ": keys out of time order");
        last = time;
        t.times.push_back(time);
        if (!values(key, buf)) return false;
        for (int i = 0; i < t.stride; ++i) {
            t.values.push_back(buf[i]);
            bool n = false;
            Curve c = readCurve(key, i, valueScale, n);
            if (c.kind == Curve::Bezier) (n ? normalised : absolute) = true;
            t.curves.push_back(c);
        }
    }
    if (normalised && absolute) return r.fail(what + ": mixes 3.x and 4.x curve forms");
    t.normalised = normalised;
    return true;
}

float pushTimeline(Animation& anim, Timeline&& t) {
    float end = t.times.empty() ? 0 : t.times.back();
    if (!t.times.empty()) anim.timelines.push_back(std::move(t));
    return end;
}

bool Reader::readBones(const Json& root) {
    const Json* bones = member(root, "bones");
    if (!bones || !bones->is_array() || bones->empty()) return fail("no bones");
    for (const Json& b : *bones) {
        const std::string* name = str(b, "name");
        if (!name) return fail("a bone has no name");
        if (d.findBone(*name) >= 0) return fail("duplicate bone '" + *name + "'");
        BoneData bd;
        bd.name = *name;
        bd.index = (int)d.bones.size();
        if (const std::string* parent = str(b, "parent")) {
            bd.parent = d.findBone(*parent);
            if (bd.parent < 0) return fail("bone '" + *name + "': parent bone '" + *parent + "' not found");
        }  // more than one parentless bone is unusual but valid: each is a root
        bd.length = num(b, "length", 0) * scale;
        bd.x = num(b, "x", 0) * scale;
        bd.y = num(b, "y", 0) * scale;
        bd.rotation = num(b, "rotation", 0);
        bd.scaleX = num(b, "scaleX", 1);
        bd.scaleY = num(b, "scaleY", 1);
        bd.shearX = num(b, "shearX", 0);
        bd.shearY = num(b, "shearY", 0);
        const std::string* mode = str(b, "inherit");
        if (!mode) mode = str(b, "transform");
        bd.inherit = parseInherit(mode);
        d.bones.push_back(std::move(bd));
    }
    return true;
}

bool Reader::readSlots(const Json& root) {
    const Json* slots = member(root, "slots");
    if (!slots) return true;
    if (!slots->is_array()) return fail("slots are not a list");
    for (const Json& s : *slots) {
        const std::string* name = str(s, "name");
        const std::string* bone = str(s, "bone");
        if (!name) return fail("a slot has no name");
        if (d.findSlot(*name) >= 0) return fail("duplicate slot '" + *name + "'");
        if (!bone) return fail("slot '" + *name + "' has no bone");
        SlotData sd;
        sd.name = *name;
        sd.index = (int)d.slots.size();
        sd.bone = d.findBone(*bone);
        if (sd.bone < 0) return fail("slot '" + *name + "': bone '" + *bone + "' not found");
        if (const std::string* c = str(s, "color")) {
            float v[4];
            if (!parseColor(*c, v, true)) return fail("slot '" + *name + "': bad colour '" + *c + "'");
            sd.color = {v[0], v[1], v[2], v[3]};
        }
        if (member(s, "dark")) skip("two-colour tint");
        if (const std::string* a = str(s, "attachment")) sd.attachmentName = *a;
        if (const std::string* b = str(s, "blend")) {
            if (*b == "additive") sd.blend = SlotBlend::Additive;
            else if (*b == "multiply") sd.blend = SlotBlend::Multiply;
            else if (*b == "screen") sd.blend = SlotBlend::Screen;
        }
        d.slots.push_back(std::move(sd));
    }
    return true;
}

bool Reader::readSkins(const Json& root) {
    d.skin.assign(d.slots.size(), {});
    const Json* skins = member(root, "skins");
    if (skins && skins->is_array()) {
        for (const Json& s : *skins) {
            const std::string* name = str(s, "name");
            if (!name) return fail("a skin has no name");
            if (*name != "default") {
                skip("non-default skin");
                continue;
            }
            if (const Json* a = member(s, "attachments"))
                if (!readSkinAttachments(*a)) return false;
        }
    } else if (skins && skins->is_object()) {  // 3.7 and earlier: { skinName: { slot: {...} } }
        for (auto it = skins->begin(); it != skins->end(); ++it) {
            if (it.key() != "default") {
                skip("non-default skin");
                continue;
            }
            if (!readSkinAttachments(it.value())) return false;
        }
    } else if (skins) {
        return fail("skins are neither a list nor an object");
    }
    for (SlotData& s : d.slots)
        if (!s.attachmentName.empty()) s.attachment = d.findAttachment(s.index, s.attachmentName);
    return true;
}

bool Reader::readSkinAttachments(const Json& attachments) {
    if (!attachments.is_object()) return fail("skin attachments are not an object");
    for (auto it = attachments.begin(); it != attachments.end(); ++it) {
        int slot = d.findSlot(it.key());
        if (slot < 0) return fail("skin names slot '" + it.key() + "', which does not exist");
        if (!it.value().is_object()) return fail("skin entry of slot '" + it.key() + "' is not an object");
        for (auto a = it.value().begin(); a != it.value().end(); ++a)
            if (!readAttachment(slot, a.key(), a.value())) return false;
    }
    return true;
}

void placeRegion(Attachment& a, const AtlasRegion& r) {
    // Corners of the packed rectangle inside the original image, centred on the attachment's
    // origin, then scaled, rotated and offset into bone space.
    float ow = r.origWidth > 0 ? (float)r.origWidth : 1, oh = r.origHeight > 0 ? (float)r.origHeight : 1;
    float rsx = a.width / ow * a.scaleX, rsy = a.height / oh * a.scaleY;
    float x0 = -a.width / 2 * a.scaleX + r.offsetX * rsx;
    float y0 = -a.height / 2 * a.scaleY + r.offsetY * rsy;
    float x1 = x0 + r.width * rsx, y1 = y0 + r.height * rsy;
    float rad = a.rotation * kPi / 180, cs = std::cos(rad), sn = std::sin(rad);
    const float corners[8] = {x0, y0, x0, y1, x1, y1, x1, y0};  // BL, UL, UR, BR
    for (int i = 0; i < 4; ++i) {
        float px = corners[i * 2], py = corners[i * 2 + 1];
        a.offsets[i * 2] = px * cs - py * sn + a.x;
        a.offsets[i * 2 + 1] = px * sn + py * cs + a.y;
    }
}

bool Reader::readAttachment(int slot, const std::string& key, const Json& j) {
    if (!j.is_object()) return fail("attachment '" + key + "' is not an object");
    Attachment a;
    a.name = key;
    const std::string* type = str(j, "type");
    if (type && *type != "region") {
        skip(*type + " attachment");
    } else {
        a.region = true;
        const std::string* name = str(j, "name");
        const std::string* path = str(j, "path");
        a.path = path ? *path : name ? *name : key;
        if (const Json* seq = member(j, "sequence")) {
            // A frame sequence: the setup frame's region is path + zero-padded number.
            int count = (int)std::clamp(num(*seq, "count", 0), 0.0f, 1e6f);
            int start = (int)std::clamp(num(*seq, "start", 1), -1e6f, 1e6f);
            int digits = (int)std::clamp(num(*seq, "digits", 0), 0.0f, 9.0f);
            int setup = (int)std::clamp(num(*seq, "setup", 0), 0.0f, 1e6f);
            if (count <= 0) return fail("attachment '" + key + "': sequence without a count");
            char buf[32];
            std::snprintf(buf, sizeof buf, "%0*d", digits, start + std::min(setup, count - 1));
            a.path += buf;
            skip("sequence timelines");
        }
        a.x = num(j, "x", 0) * scale;
        a.y = num(j, "y", 0) * scale;
        a.rotation = num(j, "rotation", 0);
        a.scaleX = num(j, "scaleX", 1);
        a.scaleY = num(j, "scaleY", 1);
        const Json* w = member(j, "width");
        const Json* h = member(j, "height");
        if (!w || !h || !w->is_number() || !h->is_number())
            return fail("region attachment '" + key + "' has no width and height");
        a.width = num(j, "width", 0) * scale;
        a.height = num(j, "height", 0) * scale;
        if (const std::string* c = str(j, "color")) {
            float v[4];
            if (!parseColor(*c, v, true)) return fail("attachment '" + key + "': bad colour '" + *c + "'");
            a.color = {v[0], v[1], v[2], v[3]};
        }
        const AtlasRegion* r = d.atlas.findRegion(a.path);
        if (!r) return fail("atlas has no region '" + a.path + "' (attachment '" + key + "')");
        a.atlasRegion = (int)(r - d.atlas.regions.data());
        placeRegion(a, *r);
    }
    auto& map = d.skin[slot];
    auto found = map.find(key);
    if (found != map.end()) {
        d.attachments[found->second] = std::move(a);
    } else {
        map.emplace(key, (int)d.attachments.size());
        d.attachments.push_back(std::move(a));
    }
    return true;
}

struct BoneTimelineKind {
    const char* name;
    TimelineType type;
    int stride;
    float def;
    bool scaled;  // multiplied by the loader scale
};
constexpr BoneTimelineKind kBoneTimelines[] = {
    {"rotate", TimelineType::Rotate, 1, 0, false},
    {"translate", TimelineType::Translate, 2, 0, true},
    {"translatex", TimelineType::TranslateX, 1, 0, true},
    {"translatey", TimelineType::TranslateY, 1, 0, true},
    {"scale", TimelineType::Scale, 2, 1, false},
    {"scalex", TimelineType::ScaleX, 1, 1, false},
    {"scaley", TimelineType::ScaleY, 1, 1, false},
    {"shear", TimelineType::Shear, 2, 0, false},
    {"shearx", TimelineType::ShearX, 1, 0, false},
    {"sheary", TimelineType::ShearY, 1, 0, false},
};

bool Reader::readBoneTimelines(Animation& anim, const Json& bones) {
    if (!bones.is_object()) return fail("animation '" + anim.name + "': bones are not an object");
    for (auto b = bones.begin(); b != bones.end(); ++b) {
        int bone = d.findBone(b.key());
        if (bone < 0) return fail("animation '" + anim.name + "' names bone '" + b.key() + "', which does not exist");
        if (!b.value().is_object()) return fail("animation '" + anim.name + "': bone '" + b.key() + "' is not an object");
        for (auto tl = b.value().begin(); tl != b.value().end(); ++tl) {
            const std::string& tname = tl.key();
            std::string what = "animation '" + anim.name + "' bone '" + b.key() + "' " + tname;
            Timeline t;
            t.target = bone;
            if (tname == "inherit") {
                t.type = TimelineType::Inherit;
                bool ok = readKeys(*this, t, tl.value(), what, 1, [&](const Json& key, float* out) {
                    t.ints.push_back((int)parseInherit(str(key, "inherit")));
                    out[0] = 0;
                    return true;
                });
                if (!ok) return false;
                for (Curve& c : t.curves) c.kind = Curve::Stepped;
                anim.duration = std::max(anim.duration, pushTimeline(anim, std::move(t)));
                continue;
            }
            const BoneTimelineKind* kind = nullptr;
            for (const auto& k : kBoneTimelines)
                if (tname == k.name) kind = &k;
            if (!kind) {
                skip("bone timeline '" + tname + "'");
                continue;
            }
            t.type = kind->type;
            t.stride = kind->stride;
            float vs = kind->scaled ? scale : 1;
            bool ok = readKeys(*this, t, tl.value(), what, vs, [&](const Json& key, float* out) {
                if (kind->stride == 2) {
                    out[0] = num(key, "x", kind->def) * vs;
                    out[1] = num(key, "y", kind->def) * vs;
                } else if (kind->type == TimelineType::Rotate) {
                    out[0] = member(key, "value") ? num(key, "value", 0) : num(key, "angle", 0);
                } else {
                    out[0] = num(key, "value", kind->def) * vs;
                }
                return true;
            });
            if (!ok) return false;
            if (kind->type == TimelineType::Rotate)
                t.wrapRotation = d.majorVersion > 0 ? d.majorVersion < 4
                                                    : (t.normalised || (!tl.value().empty() && member(tl.value()[0], "angle")));
            anim.duration = std::max(anim.duration, pushTimeline(anim, std::move(t)));
        }
    }
    return true;
}

bool Reader::readSlotTimelines(Animation& anim, const Json& slots) {
    if (!slots.is_object()) return fail("animation '" + anim.name + "': slots are not an object");
    for (auto s = slots.begin(); s != slots.end(); ++s) {
        int slot = d.findSlot(s.key());
        if (slot < 0) return fail("animation '" + anim.name + "' names slot '" + s.key() + "', which does not exist");
        if (!s.value().is_object()) return fail("animation '" + anim.name + "': slot '" + s.key() + "' is not an object");
        for (auto tl = s.value().begin(); tl != s.value().end(); ++tl) {
            const std::string& tname = tl.key();
            std::string what = "animation '" + anim.name + "' slot '" + s.key() + "' " + tname;
            Timeline t;
            t.target = slot;
            bool ok = true;
            if (tname == "attachment") {
                t.type = TimelineType::Attachment;
                ok = readKeys(*this, t, tl.value(), what, 1, [&](const Json& key, float* out) {
                    const std::string* name = str(key, "name");
                    t.ints.push_back(name ? d.findAttachment(slot, *name) : -1);
                    out[0] = 0;
                    return true;
                });
                for (Curve& c : t.curves) c.kind = Curve::Stepped;
            } else if (tname == "alpha") {
                t.type = TimelineType::Alpha;
                ok = readKeys(*this, t, tl.value(), what, 1, [&](const Json& key, float* out) {
                    out[0] = num(key, "value", 0);
                    return true;
                });
            } else if (tname == "color" || tname == "rgba" || tname == "rgb" || tname == "twoColor" ||
                       tname == "rgba2" || tname == "rgb2") {
                bool alpha = tname != "rgb" && tname != "rgb2";
                bool twoColour = tname == "twoColor" || tname == "rgba2" || tname == "rgb2";
                const char* field = twoColour ? "light" : "color";
                if (twoColour) skip("dark colour of two-colour timelines");
                t.type = alpha ? TimelineType::Rgba : TimelineType::Rgb;
                t.stride = alpha ? 4 : 3;
                ok = readKeys(*this, t, tl.value(), what, 1, [&](const Json& key, float* out) {
                    const std::string* c = str(key, field);
                    if (!c || !parseColor(*c, out, alpha)) return fail(what + ": bad colour key");
                    return true;
                });
            } else {
                skip("slot timeline '" + tname + "'");
                continue;
            }
            if (!ok) return false;
            anim.duration = std::max(anim.duration, pushTimeline(anim, std::move(t)));
        }
    }
    return true;
}

bool Reader::readDrawOrder(Animation& anim, const Json& keys) {
    std::string what = "animation '" + anim.name + "' draw order";
    Timeline t;
    t.type = TimelineType::DrawOrder;
    const int n = (int)d.slots.size();
    bool ok = readKeys(*this, t, keys, what, 1, [&](const Json& key, float* out) {
        out[0] = 0;
        std::vector<int> order;
        const Json* offsets = member(key, "offsets");
        if (offsets && offsets->is_array()) {
            // Listed slots move from their setup index; the rest fill the holes in setup order.
            order.assign(n, -1);
            std::vector<int> unchanged;
            int original = 0;
            for (const Json& o : *offsets) {
                const std::string* slotName = str(o, "slot");
                int slot = slotName ? d.findSlot(*slotName) : -1;
                if (slot < 0) return fail(what + " names a slot that does not exist");
                if (slot < original) return fail(what + ": offsets not in slot order");
                while (original != slot) unchanged.push_back(original++);
                float off = num(o, "offset", 0);
                if (off < -n || off > n) return fail(what + ": offset out of range");
                int to = original + (int)off;
                if (to < 0 || to >= n || order[to] != -1) return fail(what + ": offset out of range");
                order[to] = original++;
            }
            while (original < n) unchanged.push_back(original++);
            for (int i = n - 1; i >= 0; --i) {
                if (order[i] != -1) continue;
                if (unchanged.empty()) return fail(what + ": offsets do not form an order");
                order[i] = unchanged.back();
                unchanged.pop_back();
            }
        }
        t.orders.push_back(std::move(order));
        return true;
    });
    if (!ok) return false;
    for (Curve& c : t.curves) c.kind = Curve::Stepped;
    anim.duration = std::max(anim.duration, pushTimeline(anim, std::move(t)));
    return true;
}

bool Reader::readAnimation(const std::string& name, const Json& a) {
    if (!a.is_object()) return fail("animation '" + name + "' is not an object");
    Animation anim;
    anim.name = name;
    for (auto it = a.begin(); it != a.end(); ++it) {
        const std::string& k = it.key();
        if (k == "bones") {
            if (!readBoneTimelines(anim, it.value())) return false;
        } else if (k == "slots") {
            if (!readSlotTimelines(anim, it.value())) return false;
        } else if (k == "drawOrder" || k == "draworder") {
            if (!readDrawOrder(anim, it.value())) return false;
        } else if (!it.value().empty()) {
            skip(k + " timelines");
            // Skipped timelines still count toward the length, as the editor exported it.
            const Json& v = it.value();
            std::vector<const Json*> stack{&v};
            while (!stack.empty()) {
                const Json* j = stack.back();
                stack.pop_back();
                if (j->is_array()) for (const Json& e : *j) stack.push_back(&e);
                else if (j->is_object()) {
                    anim.duration = std::max(anim.duration, num(*j, "time", 0));
                    for (const Json& e : *j) stack.push_back(&e);
                }
            }
        }
    }
    d.animations.push_back(std::move(anim));
    return true;
}

}  // namespace

RefPtr<SkeletonData> SkeletonData::parse(const std::string& text, Atlas atlas, float scale,
                                         std::string& error, std::string* skippedOut) {
    if (!(scale > 0) || !std::isfinite(scale)) {
        error = "scale must be positive";
        return nullptr;
    }
    Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        error = text.empty() ? "empty file" : "not valid JSON (truncated or not a skeleton file)";
        return nullptr;
    }
    if (!root.is_object()) {
        error = "top level is not an object";
        return nullptr;
    }
    auto d = make<SkeletonData>();
    d->atlas = std::move(atlas);
    d->scale = scale;
    Reader r{*d, scale, {}, {}};
    if (const Json* s = member(root, "skeleton")) {
        if (const std::string* v = str(*s, "spine")) {
            d->version = *v;
            int major = 0;
            for (char c : *v) {
                if (c < '0' || c > '9' || major > 1000) break;
                major = major * 10 + (c - '0');
            }
            d->majorVersion = major;
        }
        d->x = num(*s, "x", 0) * scale;
        d->y = num(*s, "y", 0) * scale;
        d->width = num(*s, "width", 0) * scale;
        d->height = num(*s, "height", 0) * scale;
    }
    bool ok = r.readBones(root) && r.readSlots(root) && r.readSkins(root);
    if (ok) {
        for (const char* k : {"ik", "transform", "path", "physics"})
            if (const Json* c = member(root, k); c && c->is_array() && !c->empty())
                r.skip(std::string(k) + " constraint", (int)c->size());
        if (const Json* anims = member(root, "animations")) {
            if (!anims->is_object()) {
                ok = r.fail("animations are not an object");
            } else {
                for (auto it = anims->begin(); ok && it != anims->end(); ++it)
                    ok = r.readAnimation(it.key(), it.value());
            }
        }
    }
    if (!ok) {
        error = r.error;
        return nullptr;
    }
    d->refreshUVs();
    if (skippedOut) {
        skippedOut->clear();
        for (auto& [what, n] : r.skipped) {
            if (!skippedOut->empty()) *skippedOut += ", ";
            *skippedOut += what;
            if (n > 1) *skippedOut += " x" + std::to_string(n);
        }
    }
    return d;
}

void SkeletonData::refreshUVs() {
    for (Attachment& a : attachments) {
        if (a.atlasRegion < 0) continue;
        const AtlasRegion& r = atlas.regions[a.atlasRegion];
        float* uv = a.uvs;  // BL, UL, UR, BR
        if (r.rotated()) {
            const float q[8] = {r.u2, r.v2, r.u, r.v2, r.u, r.v, r.u2, r.v};
            std::copy(q, q + 8, uv);
        } else {
            const float q[8] = {r.u, r.v2, r.u, r.v, r.u2, r.v, r.u2, r.v2};
            std::copy(q, q + 8, uv);
        }
    }
}

int SkeletonData::findBone(const std::string& name) const {
    for (const BoneData& b : bones)
        if (b.name == name) return b.index;
    return -1;
}

int SkeletonData::findSlot(const std::string& name) const {
    for (const SlotData& s : slots)
        if (s.name == name) return s.index;
    return -1;
}

const Animation* SkeletonData::findAnimation(const std::string& name) const {
    for (const Animation& a : animations)
        if (a.name == name) return &a;
    return nullptr;
}

int SkeletonData::findAttachment(int slot, const std::string& name) const {
    if (slot < 0 || slot >= (int)skin.size()) return -1;
    auto it = skin[slot].find(name);
    return it == skin[slot].end() ? -1 : it->second;
}

}  // namespace sk
