// The skeleton JSON reader. Every access checks the JSON type first and the parser runs without
// exceptions, so malformed input of any shape ends in one error text, never a throw.
#include "engine/skeleton/skeleton_data.h"

#include "engine/core/math.h"
#include "engine/skeleton/json_tree.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <unordered_set>

namespace sk {
namespace {

using Json = JsonTree;

// A JSON number as an int when it is a whole number in [lo, hi]. The range is checked on the
// float first: converting one outside int's range is undefined.
bool wholeIn(float f, int lo, int hi, int& out) {
    // The test is a negated "in range" rather than two "out of range" tests, so a NaN, which fails
    // both comparisons, is refused here and does not reach the cast.
    if (!(f >= (float)lo && f <= (float)hi)) return false;
    out = (int)f;
    // The cast drops the fraction, so 2.5 becomes 2, no longer equals the float and is refused.
    // The int bounds are tested again because a large `hi` can round up as a float: 16777219
    // becomes 16777220, which would let 16777220 past the first test. `out` is written even when
    // the result is false, so callers must look at the result first.
    return (float)out == f && out >= lo && out <= hi;
}

// The state shared by the reading methods while one file is parsed. There are two ways to report
// trouble: fail() records an error and its false travels up to parse, while skip() notes something
// unsupported and reading goes on. Methods that take a `why` text leave that choice to their
// caller. The struct holds references to the data and the limits, so it must not outlive either.
struct Reader {
    Reader(SkeletonData& data, float s, const SkeletonLimits& bounds) : d(data), scale(s), limits(bounds) {}
    SkeletonData& d;
    float scale;
    const SkeletonLimits& limits;
    std::string error;
    // Counts by text: the same note made three times is one entry with 3. Being an ordered map, it
    // also gives parse the notes in sorted order, independent of where they came up.
    std::map<std::string, int> skipped;
    // What the file has asked for so far, against limits.
    size_t timelines = 0, keys = 0, vertices = 0, drawOrderEntries = 0, sequenceFrames = 0;

    // Only the first message is kept, so an outer caller can call fail() again on the way out
    // without hiding the original cause. It returns false so that a caller can write `return
    // fail(...)`.
    bool fail(std::string msg) {
        if (error.empty()) error = std::move(msg);
        return false;
    }
    void skip(const std::string& what, int n = 1) { skipped[what] += n; }
    /// Adds `n` to a running total; false (the file refused) once it passes its bound.
    bool spend(size_t& used, size_t n, size_t bound, const char* what) {
        // The total runs over the whole file, not over one item, and it is raised before the test.
        // With a bound of 10 and 8 used, asking for 2 more is accepted and asking for 3 is not.
        // Call it before storing what is being counted, so that the bound limits memory as well.
        used += n;
        if (used <= bound) return true;
        return fail("asks for more than " + withCommas(bound) + " " + what + " (far beyond any real export)");
    }

    // A linked mesh whose parent may sit in a skin that has not been read yet. The mesh is noted
    // by index, not by pointer, because d.attachments still grows and may move its elements. The
    // parent is named by text and looked up in the same slot by resolveLinkedMeshes.
    struct LinkedMesh {
        int attachment, slot;
        std::string parent, skin;
        bool inheritTimelines;
    };
    std::vector<LinkedMesh> linked;

    bool readBones(const Json& root);
    bool readSlots(const Json& root);
    bool readConstraints(const Json& root);
    bool readSkins(const Json& root);
    bool readSkinAttachments(int skin, const Json& attachments);
    bool readAttachment(int skin, int slot, const std::string& key, const Json& a);
    bool readRegion(Attachment& a, const std::string& key, const Json& j, std::string& why);
    bool readMesh(Attachment& a, const std::string& key, const Json& j, int slot, int skin);
    bool readVertices(Attachment& a, const Json& j, int vertexCount, std::string& why);
    bool resolveLinkedMeshes();
    bool readEvents(const Json& root);
    bool readAttachmentTimelines(Animation& anim, const Json& skins, bool deformOnly);
    bool readDeform(Animation& anim, int slot, int attachment, const Json& keys, const std::string& what);
    bool readSequenceTimeline(Animation& anim, int slot, int attachment, const Json& keys, const std::string& what);
    bool readEventTimeline(Animation& anim, const Json& keys);
    bool readConstraintTimelines(Animation& anim, ConstraintType type, const Json& map);
    bool readAnimation(const std::string& name, const Json& a);
    bool readBoneTimelines(Animation& anim, const Json& bones);
    bool readSlotTimelines(Animation& anim, const Json& slots);
    bool readDrawOrder(Animation& anim, const Json& keys);
};

// Null means that `o` is not an object or lacks the key. A key that is present gives a pointer
// whatever its type, so callers still have to check the type before reading the value. The pointer
// leads into the JSON tree and is good only while that tree lives.
const Json* member(const Json& o, const char* key) {
    if (!o.is_object()) return nullptr;
    auto it = o.find(key);
    return it == o.end() ? nullptr : &*it;
}

// Numbers are clamped into float range: converting an out-of-range double is undefined.
float num(const Json& o, const char* key, float def) {
    const Json* m = member(o, key);
    // A wrong type counts the same as a missing key: `"x": "12"` gives the default, not an error.
    // Fields that must be present are checked separately by the caller, as readAttachment does for
    // width and height.
    if (!m || !m->is_number()) return def;
    double v = m->get<double>();
    if (!std::isfinite(v)) return def;
    return (float)std::clamp(v, -1e30, 1e30);
}

// The caller must already have checked that `v` is a number; there is no type test here. With no
// default to fall back on, a value that is not finite becomes 0.
float numValue(const Json& v) {
    double d = v.get<double>();
    return std::isfinite(d) ? (float)std::clamp(d, -1e30, 1e30) : 0.0f;
}

// Returns a pointer into the JSON tree, so that "absent or not a string" (null) stays distinct
// from an empty string. Copy the text if it has to outlive the tree.
const std::string* str(const Json& o, const char* key) {
    const Json* m = member(o, key);
    return m && m->is_string() ? &m->get_ref<const std::string&>() : nullptr;
}


// Returns -1 for a character that is not a hex digit, which parseColor tests before it combines
// two digits.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "RRGGBBAA" (or "RRGGBB" with alpha 1) into 0..1 floats.
bool parseColor(const std::string& s, float out[4], bool withAlpha) {
    // The caller's flag decides the expected length, not the text: "ff8000" is refused when alpha
    // is asked for. "ff8000ff" gives 1, 128/255 (about 0.502), 0 and 1. `out` needs room for four
    // floats even without alpha, since the last one is then set to 1, and it may be partly written
    // when the result is false.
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

// An absent or unknown mode falls back to Normal, so an odd value changes how a bone inherits but
// does not stop the load.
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
    // A key without a curve, or with one that cannot be used, returns this default-constructed
    // curve. `normalised` is only ever set to true here, so the caller has to clear it before each
    // call.
    Curve c;
    const Json* m = member(key, "curve");
    if (!m) return c;
    if (m->is_string()) {
        if (m->get_ref<const std::string&>() == "stepped") c.kind = Curve::Stepped;
        return c;
    }
    // One set of control points serves all the values of the key, so `i` plays no part. The y
    // values are not multiplied by valueScale, unlike in the array form; the flag tells the caller
    // which of the two kinds it got.
    if (m->is_number()) {
        normalised = true;
        c.kind = Curve::Bezier;
        c.cx1 = numValue(*m);
        c.cy1 = num(key, "c2", 0);
        c.cx2 = num(key, "c3", 1);
        c.cy2 = num(key, "c4", 1);
        return c;
    }
    // Value `i` owns the numbers from i*4 to i*4+3, so i = 1 needs at least 8 numbers. An array
    // that is too short for a value, or holds a non-number in its four, leaves that value with the
    // default curve. Only the y numbers are scaled: they are in the units of the value, while the
    // x numbers are times.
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
    // Each key adds one entry to t.times and t.stride entries to t.values and t.curves, so value i
    // of key k is at k * stride + i. The type and stride must therefore be set before the call.
    // The callback fills the buffer and may push to side lists of the timeline; when it returns
    // false, reading stops and so does the timeline.
    if (!keys.is_array()) return r.fail(what + ": keys are not a list");
    // The key count is charged before any key is stored. Timelines that the caller later drops as
    // unusable have been charged as well.
    if (!r.spend(r.timelines, 1, r.limits.timelines, "timelines") ||
        !r.spend(r.keys, keys.size(), r.limits.keys, "keys"))
        return false;
    // The start value equals the lower clamp of num(), so the first key passes whatever its time
    // is. After that times may repeat but not go back, which lets pushTimeline take the last key's
    // time as the end.
    float last = -1e30f;
    bool normalised = false, absolute = false;
    // parseColor may write four floats even for a three-value key, so the buffer must hold what a
    // callback writes, not just the stride. The largest stride used is 7, for light with alpha
    // plus dark.
    float buf[8];  // the widest key: two-colour light + dark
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
            // Only bezier curves vote on the form; other curves look the same in both formats. The
            // two flags are gathered over the whole timeline and compared after the loop, because
            // Timeline holds a single `normalised` flag for all its curves.
            if (c.kind == Curve::Bezier) (n ? normalised : absolute) = true;
            t.curves.push_back(c);
        }
    }
    if (normalised && absolute) return r.fail(what + ": mixes 3.x and 4.x curve forms");
    t.normalised = normalised;
    return true;
}

// Returns the time of the last key for the caller to fold into the animation's duration. The time
// is read first because the timeline is moved away on the next line. A timeline without keys is
// dropped and gives 0, which leaves the duration as it was.
float pushTimeline(Animation& anim, Timeline&& t) {
    float end = t.times.empty() ? 0 : t.times.back();
    if (!t.times.empty()) anim.timelines.push_back(std::move(t));
    return end;
}

// A parent is looked up among the bones read so far, so it must come before its children in the
// file. This gives parent index < child index, with the member's default left in place for a root,
// and is why walks up the `parent` links in readConstraints come to an end.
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
        // The loader scale applies to lengths and positions only. Rotation, shear and scale
        // factors have no length in them and are kept as written.
        bd.length = num(b, "length", 0) * scale;
        bd.x = num(b, "x", 0) * scale;
        bd.y = num(b, "y", 0) * scale;
        bd.rotation = num(b, "rotation", 0);
        bd.scaleX = num(b, "scaleX", 1);
        bd.scaleY = num(b, "scaleY", 1);
        bd.shearX = num(b, "shearX", 0);
        bd.shearY = num(b, "shearY", 0);
        // "inherit" wins when both keys are present; "transform" is read only as the older
        // spelling of the same setting.
        const std::string* mode = str(b, "inherit");
        if (!mode) mode = str(b, "transform");
        bd.inherit = parseInherit(mode);
        d.names.bones.emplace(*name, bd.index);  // after the parent: a bone cannot be its own
        d.bones.push_back(std::move(bd));
    }
    return true;
}

// Bones must be read first, since each slot resolves its bone to an index here. A slot's index is
// its place in the list, and readDrawOrder treats that order as the setup draw order. A file
// without slots is accepted.
bool Reader::readSlots(const Json& root) {
    const Json* slots = member(root, "slots");
    if (!slots) return true;
    if (!slots->is_array()) return fail("slots are not a list");
    for (const Json& s : *slots) {
        const std::string* name = str(s, "name");
        const std::string* bone = str(s, "bone");
        if (!name) return fail("a slot has no name");
        // emplace tests for a duplicate and registers the name in one step. The index is the
        // current size because the slot itself is pushed only at the end of the loop body; both
        // must use the same number.
        if (!d.names.slots.emplace(*name, (int)d.slots.size()).second) return fail("duplicate slot '" + *name + "'");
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
        if (const std::string* dark = str(s, "dark")) {
            float v[4];
            if (!parseColor(*dark, v, false)) return fail("slot '" + *name + "': bad dark colour '" + *dark + "'");
            sd.hasDark = true;
            sd.dark = {v[0], v[1], v[2], 1};
        }
        // Only the name can be kept now, because the skins that hold the attachments are read
        // later. readSkins turns it into an index at its end.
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

// More vertices than 16-bit indexes reach is never a real export; it is refused before any
// array is sized from the file.
constexpr int kMaxVertices = 65535;
constexpr int kMaxClipVertices = 128;

bool Reader::readSkins(const Json& root) {
    // Skin 0 is "default" even if the file does not define it. When the file does, skinIndex finds
    // this entry and fills it instead of adding a second one.
    d.skins.assign(1, Skin{"default", {}, {}, {}});
    d.names.skins.emplace("default", 0);
    // Finds a skin or creates it, so two entries with one name merge into a single skin. It
    // returns an index rather than a reference because adding a later skin can move the elements
    // of d.skins.
    auto skinIndex = [&](const std::string& name) {
        auto [it, added] = d.names.skins.emplace(name, (int)d.skins.size());
        if (added) d.skins.push_back(Skin{name, {}, {}, {}});
        return it->second;
    };
    const Json* skins = member(root, "skins");
    if (skins && skins->is_array()) {
        for (const Json& s : *skins) {
            const std::string* name = str(s, "name");
            if (!name) return fail("a skin has no name");
            int skin = skinIndex(*name);
            // Walks an optional list of names and gives each one to `add`. A missing list is fine,
            // while a wrong type refuses the file. `add` must record its own error before it
            // returns false.
            auto names = [&](const char* key, auto&& add) -> bool {
                const Json* list = member(s, key);
                if (!list) return true;
                if (!list->is_array()) return fail("skin '" + *name + "': " + key + " is not a list");
                for (const Json& n : *list) {
                    if (!n.is_string()) return fail("skin '" + *name + "': " + key + " holds a non-name");
                    if (!add(n.get_ref<const std::string&>())) return false;
                }
                return true;
            };
            bool ok = names("bones", [&](const std::string& b) {
                int i = d.findBone(b);
                if (i < 0) return fail("skin '" + *name + "' names bone '" + b + "', which does not exist");
                d.skins[skin].bones.push_back(i);
                return true;
            });
            // `ok &&` keeps later lists from being read after a failure. `type` is captured by
            // copy through an init-capture because a plain capture of a structured binding is not
            // allowed before C++20; `key` is passed as an argument and needs none.
            for (auto [key, type] : {std::pair{"ik", ConstraintType::Ik}, std::pair{"transform", ConstraintType::Transform},
                                     std::pair{"path", ConstraintType::Path}})
                ok = ok && names(key, [&, type = type](const std::string& c) {
                    // The index is a position in d.constraints after sorting. That holds because
                    // parse sorts the list and rebuilds the name tables before it calls readSkins.
                    int i = d.findConstraint(type, c);
                    if (i < 0) return fail("skin '" + *name + "' names constraint '" + c + "', which does not exist");
                    d.skins[skin].constraints.push_back(i);
                    return true;
                });
            if (!ok) return false;
            if (member(s, "physics")) skip("physics constraints");
            if (const Json* a = member(s, "attachments"))
                if (!readSkinAttachments(skin, *a)) return false;
        }
    } else if (skins && skins->is_object()) {  // 3.7 and earlier: { skinName: { slot: {...} } }
        for (auto it = skins->begin(); it != skins->end(); ++it)
            if (!readSkinAttachments(skinIndex(it.key()), it.value())) return false;
    } else if (skins) {
        return fail("skins are neither a list nor an object");
    }
    // Both remaining steps need the complete set of skins: a linked mesh may name a parent in a
    // skin listed later, and a slot's setup attachment may come from any part of the list already
    // read. Running them inside the loop would miss such entries.
    if (!resolveLinkedMeshes()) return false;
    for (SlotData& s : d.slots)
        if (!s.attachmentName.empty()) s.attachment = d.findAttachment(s.index, s.attachmentName);
    return true;
}

// Expects slot name -> attachment name -> attachment. Slots must exist already, since entries are
// stored by slot index. Both the list form and the older object form of skins come through here.
bool Reader::readSkinAttachments(int skin, const Json& attachments) {
    if (!attachments.is_object()) return fail("skin attachments are not an object");
    for (auto it = attachments.begin(); it != attachments.end(); ++it) {
        int slot = d.findSlot(it.key());
        if (slot < 0) return fail("skin names slot '" + it.key() + "', which does not exist");
        if (!it.value().is_object()) return fail("skin entry of slot '" + it.key() + "' is not an object");
        for (auto a = it.value().begin(); a != it.value().end(); ++a)
            if (!readAttachment(skin, slot, a.key(), a.value())) return false;
    }
    return true;
}

}  // namespace

void placeRegion(Attachment& a, const AtlasRegion& r) {
    // Corners of the packed rectangle inside the original image, centred on the attachment's
    // origin, then scaled, rotated and offset into bone space.
    float ow = r.origWidth > 0 ? (float)r.origWidth : 1, oh = r.origHeight > 0 ? (float)r.origHeight : 1;
    // Units per original image pixel, so the trimmed rectangle keeps its place inside the full
    // image. For a width of 100, an original width of 50, a packed width of 40, an offsetX of 5
    // and a scaleX of 1, rsx is 2, x0 is -50 + 10 = -40 and x1 is -40 + 80 = 40. The fallback to 1
    // above avoids a division by zero.
    float rsx = a.width / ow * a.scaleX, rsy = a.height / oh * a.scaleY;
    float x0 = -a.width / 2 * a.scaleX + r.offsetX * rsx;
    float y0 = -a.height / 2 * a.scaleY + r.offsetY * rsy;
    float x1 = x0 + r.width * rsx, y1 = y0 + r.height * rsy;
    float rad = a.rotation * kPi / 180, cs = std::cos(rad), sn = std::sin(rad);
    // The corner order must match the one in regionUVs: the renderer-facing arrays pair offsets[i
    // * 2] with uv[i * 2] by position alone.
    const float corners[8] = {x0, y0, x0, y1, x1, y1, x1, y0};  // BL, UL, UR, BR
    for (int i = 0; i < 4; ++i) {
        float px = corners[i * 2], py = corners[i * 2 + 1];
        a.offsets[i * 2] = px * cs - py * sn + a.x;
        a.offsets[i * 2 + 1] = px * sn + py * cs + a.y;
    }
}

namespace {

// Out-of-range values are clamped, not refused, and a fraction is cut off: 3.7 gives 3. The clamp
// is done on floats before the cast, so `hi` must still fit an int after rounding to float.
int intIn(const Json& o, const char* key, int def, int lo, int hi) {
    return (int)std::clamp(num(o, key, (float)def), (float)lo, (float)hi);
}

// There are three outcomes: a good colour returns true; an absent one returns false and leaves
// `bad` alone; a malformed one returns false and sets `bad`. `out` changes only in the first case,
// so the attachment's default colour survives a missing key.
bool readColorKey(const Json& j, const char* key, Color4F& out, bool& bad) {
    const std::string* c = str(j, key);
    if (!c) return false;
    float v[4];
    if (!parseColor(*c, v, true)) {
        bad = true;
        return false;
    }
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

// The atlas regions of a sequence's frames (or of the attachment itself), by path.
bool Reader::readRegion(Attachment& a, const std::string& key, const Json& j, std::string& why) {
    // The atlas path comes from "path", else "name", else the key in the skin. A missing region is
    // reported through `why` and not as an error, because callers differ: readAttachment refuses
    // the file for a region, while readMesh drops the mesh with a note.
    const std::string* name = str(j, "name");
    const std::string* path = str(j, "path");
    a.path = path ? *path : name ? *name : key;
    if (const Json* seq = member(j, "sequence")) {
        AttachmentSequence& s = a.sequence;
        s.count = intIn(*seq, "count", 0, 0, 1000);
        s.start = intIn(*seq, "start", 1, -1000000, 1000000);
        s.digits = intIn(*seq, "digits", 0, 0, 9);
        s.setup = intIn(*seq, "setup", 0, 0, 1000000);
        // The comma operator sets the reason and then returns false in one statement. The same
        // form is used in readVertices.
        if (s.count <= 0) return why = "attachment '" + key + "': sequence without a count", false;
        if (!spend(sequenceFrames, (size_t)s.count, limits.sequenceFrames, "sequence frames")) return false;
        // Only the setup frame must exist; a missing other frame shows the setup one.
        const int setup = std::min(s.setup, s.count - 1);
        std::string setupPath;
        for (int i = 0; i < s.count; ++i) {
            char buf[32];
            // The frame number is padded with zeros to `digits` places. With the path "fire",
            // start 1 and digits 4, the first frame is "fire0001"; with digits 0 it is "fire1".
            std::snprintf(buf, sizeof buf, "%0*d", s.digits, s.start + i);
            const AtlasRegion* r = d.atlas.findRegion(a.path + buf);
            if (i == setup) {
                setupPath = a.path + buf;
                if (!r) return why = "atlas has no region '" + setupPath + "' (attachment '" + key + "')", false;
            } else if (!r) {
                skip("sequence frame '" + a.path + buf + "'");
            }
            // Regions are stored as indexes into the atlas list, with -1 for a missing frame. One
            // entry is pushed for each frame, present or not, so that position i in the list stays
            // frame i.
            s.regions.push_back(r ? (int)(r - d.atlas.regions.data()) : -1);
        }
        // The path is replaced only after the loop, because each frame name is built from the
        // original base path. From here on the attachment stands for its setup frame, whose region
        // was confirmed in the loop.
        a.path = setupPath;
        a.atlasRegion = s.regions[setup];
        return true;
    }
    const AtlasRegion* r = d.atlas.findRegion(a.path);
    if (!r) return why = "atlas has no region '" + a.path + "' (attachment '" + key + "')", false;
    a.atlasRegion = (int)(r - d.atlas.regions.data());
    return true;
}

// Reads `vertices` of a vertex attachment with `vertexCount` vertices: plain x, y pairs when
// the list has exactly two numbers per vertex, else weighted (count, then bone, x, y, weight per
// influence). Every index and count is checked against what exists before it is used.
bool Reader::readVertices(Attachment& a, const Json& j, int vertexCount, std::string& why) {
    const Json* v = member(j, "vertices");
    if (!v || !v->is_array()) return why = "no vertices", false;
    // The count is charged before the arrays are sized. When this refuses, `why` stays empty and
    // `error` is set, which is how readMesh and readAttachment tell a file over its limits from a
    // merely unusable attachment.
    if (!spend(vertices, (size_t)vertexCount, limits.vertices, "vertices")) return false;
    // Checking every element once here is what allows the unchecked numValue calls in the rest of
    // the method.
    for (const Json& n : *v)
        if (!n.is_number()) return why = "a vertex value is not a number", false;
    a.vertexCount = vertexCount;
    const size_t n = v->size();
    // The length alone tells the two layouts apart. A weighted vertex takes at least five numbers
    // (a count and one influence of four), so a weighted list with one or more vertices cannot be
    // exactly two numbers per vertex.
    if (n == (size_t)vertexCount * 2) {
        a.vertices.reserve(n);
        for (const Json& f : *v) a.vertices.push_back(numValue(f) * scale);
        return true;
    }
    size_t i = 0;
    const int boneCount = (int)d.bones.size();
    for (int vert = 0; vert < vertexCount; ++vert) {
        if (i >= n) return why = "weighted vertices end early", false;
        int count = 0;
        if (!wholeIn(numValue((*v)[i++]), 1, boneCount, count)) return why = "a vertex has a bad bone count", false;
        // `i` is at most `n` here, so the unsigned subtraction does not wrap. This one test covers
        // the four reads per influence in the loop below.
        if (n - i < (size_t)count * 4) return why = "weighted vertices end early", false;
        // `bones` holds a count and then that many bone indexes per vertex, while `vertices` holds
        // x, y, weight triples in the same order. With scale 1, the input 2, 0, 10, 5, 0.75, 3,
        // -4, 5, 0.25 adds 2, 0, 3 to `bones` and 10, 5, 0.75, -4, 5, 0.25 to `vertices`, and `i`
        // moves on by 9.
        a.bones.push_back(count);
        for (int k = 0; k < count; ++k) {
            int bone = 0;
            if (!wholeIn(numValue((*v)[i]), 0, boneCount - 1, bone)) return why = "a vertex names a bone that does not exist", false;
            float w = numValue((*v)[i + 3]);
            if (w < -1000 || w > 1000) return why = "a vertex weight is out of range", false;
            a.bones.push_back(bone);
            a.vertices.push_back(numValue((*v)[i + 1]) * scale);
            a.vertices.push_back(numValue((*v)[i + 2]) * scale);
            a.vertices.push_back(w);
            i += 4;
        }
    }
    // Left-over numbers mean that the list and the vertex count disagree, so the split made above
    // cannot be relied on. The arrays are already filled at this point; callers that go on reading
    // reset the attachment when they get false.
    if (i != n) return why = "more vertex values than vertices", false;
    return true;
}

// An unusable mesh is noted and still returns true: the entry stays in the skin so that its name
// and index can be resolved by slots and timelines. Structural faults, such as a linked mesh
// without a parent name, refuse the file.
bool Reader::readMesh(Attachment& a, const std::string& key, const Json& j, int slot, int skin) {
    a.type = AttachmentType::Mesh;
    std::string why;
    if (!readRegion(a, key, j, why)) {
        skip("mesh '" + key + "' (" + why + ")");
        a.atlasRegion = -1;
        return true;
    }
    a.width = num(j, "width", 0) * scale;
    a.height = num(j, "height", 0) * scale;
    const std::string* type = str(j, "type");
    if (type && *type == "linkedmesh") {
        const std::string* parent = str(j, "parent");
        const std::string* skinName = str(j, "skin");
        if (!parent) return fail("linked mesh '" + key + "' names no parent");
        // The flag has two spellings and defaults to true. If both are present, "deform" is read
        // last and wins.
        bool timelines = true;
        for (const char* k : {"timelines", "deform"})
            if (const Json* t = member(j, k); t && t->is_boolean()) timelines = t->get<bool>();
        // readAttachment has not stored this mesh yet, so the index noted is the one it will get
        // when appended. If it replaces an older entry instead, readAttachment corrects the note.
        // Without a "skin" key the parent is looked for in the skin being read.
        linked.push_back({(int)d.attachments.size(), slot, *parent, skinName ? *skinName : d.skins[skin].name, timelines});
        return true;
    }
    const Json* uvs = member(j, "uvs");
    const Json* tris = member(j, "triangles");
    // These tests run from the uv list to the triangles and stop at the first problem, so `why`
    // names one cause. The vertex limit comes before the size is cast to int, and it keeps the
    // largest index, 65534, within the uint16_t used for triangles.
    if (!uvs || !uvs->is_array() || uvs->size() % 2) why = "no uvs";
    else if (uvs->size() / 2 > (size_t)kMaxVertices) why = "more than 65535 vertices";
    else if (!tris || !tris->is_array() || tris->size() % 3) why = "no triangle list";
    if (why.empty()) {
        const int n = (int)(uvs->size() / 2);
        for (const Json& u : *uvs) {
            if (!u.is_number()) { why = "a uv is not a number"; break; }
            a.regionUVs.push_back(numValue(u));
        }
        for (const Json& t : *tris) {
            if (!why.empty()) break;
            int index = 0;
            if (!t.is_number() || !wholeIn(numValue(t), 0, n - 1, index)) why = "a triangle index is out of range";
            else a.triangles.push_back((uint16_t)index);
        }
        // readVertices can fail in two ways. A reason in `why` only drops this mesh in the block
        // below; an entry in `error` means a limit was passed and the whole file is refused.
        if (why.empty() && !readVertices(a, j, n, why) && !error.empty()) return false;
    }
    if (!why.empty()) {
        skip("mesh '" + key + "' (" + why + ")");
        // Starting over from the name throws away uvs, triangles and vertices that may be half
        // filled, so that later code does not meet arrays of differing lengths. `region` is then
        // false, which resolveLinkedMeshes reads as "this parent has no geometry to share".
        a = Attachment{a.name};
        a.type = AttachmentType::Mesh;
        a.region = false;
        return true;
    }
    a.hull = intIn(j, "hull", 0, 0, kMaxVertices);
    a.region = true;
    // The index this mesh gets when appended, so by default its deform keys are its own.
    // readAttachment corrects it when the mesh replaces an existing entry.
    a.timelineAttachment = (int)d.attachments.size();
    return true;
}

// Builds one attachment in a local and stores it at the end, so a refused one does not get into
// d.attachments. An entry without a "type" is a region. `readMesh` and the vertex branch rely on
// d.attachments not growing before the store below, because they write down its size as their
// future index.
bool Reader::readAttachment(int skin, int slot, const std::string& key, const Json& j) {
    if (!j.is_object()) return fail("attachment '" + key + "' is not an object");
    Attachment a;
    a.name = key;
    const std::string* type = str(j, "type");
    const std::string t = type ? *type : "region";
    bool badColour = false;
    readColorKey(j, "color", a.color, badColour);
    if (badColour) return fail("attachment '" + key + "': bad colour");
    std::string why;
    if (t == "region") {
        a.region = true;
        // If the limit on sequence frames was passed, `error` is already set and `why` is empty;
        // fail() keeps the first message, so the right text is reported.
        if (!readRegion(a, key, j, why)) return fail(why);
        a.x = num(j, "x", 0) * scale;
        a.y = num(j, "y", 0) * scale;
        a.rotation = num(j, "rotation", 0);
        a.scaleX = num(j, "scaleX", 1);
        a.scaleY = num(j, "scaleY", 1);
        // Checked by hand because num() would turn a missing size into 0 and the region would
        // vanish without a message.
        const Json* w = member(j, "width");
        const Json* h = member(j, "height");
        if (!w || !h || !w->is_number() || !h->is_number())
            return fail("region attachment '" + key + "' has no width and height");
        a.width = num(j, "width", 0) * scale;
        a.height = num(j, "height", 0) * scale;
        // Needs the size, position, rotation and scale set above as well as a valid atlasRegion,
        // which readRegion guarantees when it returns true.
        placeRegion(a, d.atlas.regions[a.atlasRegion]);
    } else if (t == "mesh" || t == "linkedmesh") {
        if (!readMesh(a, key, j, slot, skin)) return false;
    } else if (t == "boundingbox" || t == "clipping" || t == "path") {
        a.type = t == "boundingbox" ? AttachmentType::BoundingBox : t == "clipping" ? AttachmentType::Clipping : AttachmentType::Path;
        float countF = num(j, "vertexCount", 0);
        // The range is tested on the float, so the cast to int on the next line stays in range.
        if (!(countF >= 1 && countF <= kMaxVertices)) why = "a bad vertex count";
        else if (!readVertices(a, j, (int)countF, why) && !error.empty()) return false;
        if (a.type == AttachmentType::Clipping) {
            // The polygon is cut into triangles every frame: a real mask has a handful of points.
            if (why.empty() && a.vertexCount > kMaxClipVertices) why = "more than 128 vertices";
            if (const std::string* end = str(j, "end")) {
                a.endSlot = d.findSlot(*end);
                if (a.endSlot < 0) why = "end slot '" + *end + "' does not exist";
            }
        }
        if (a.type == AttachmentType::Path && why.empty()) {
            if (const Json* c = member(j, "closed"); c && c->is_boolean()) a.closed = c->get<bool>();
            if (const Json* c = member(j, "constantSpeed"); c && c->is_boolean()) a.constantSpeed = c->get<bool>();
            // One length per bezier segment: a third of the vertices (two control points each).
            const Json* lengths = member(j, "lengths");
            // 12 vertices need 4 lengths. The lengths are distances and take the loader scale like
            // the vertices do; a non-number becomes 0 so that the remaining lengths keep their
            // positions.
            if (!lengths || !lengths->is_array() || lengths->size() != (size_t)a.vertexCount / 3) why = "lengths do not match the vertices";
            else for (const Json& l : *lengths) a.lengths.push_back(l.is_number() ? numValue(l) * scale : 0);
        }
        if (!why.empty()) {
            skip(t + " '" + key + "' (" + why + ")");
            // The type is saved because the reset below wipes it. The attachment stays in the skin
            // under its name but without vertices, so deformLength gives 0 and readDeform skips a
            // timeline that targets it.
            AttachmentType keep = a.type;
            a = Attachment{a.name};
            a.type = keep;
            a.vertexCount = 0;
        }
        a.timelineAttachment = (int)d.attachments.size();
    } else if (t == "point") {
        a.type = AttachmentType::Point;
        a.x = num(j, "x", 0) * scale;
        a.y = num(j, "y", 0) * scale;
        a.rotation = num(j, "rotation", 0);
    } else {
        skip(t + " attachment");
        a.type = AttachmentType::Point;  // draws nothing, still addressable by name
    }
    // operator[] creates the slot's table on first use. Attachments are shared out by index: the
    // skin maps slot and name to a position in d.attachments.
    auto& map = d.skins[skin].entries[slot];
    auto found = map.find(key);
    if (found != map.end()) {
        // A name already present in this skin and slot is overwritten in place. The list does not
        // grow, so its size is still the value readMesh noted as the index: with 12 attachments
        // and an old entry at 5, a note or timelineAttachment of 12 has to become 5.
        d.attachments[found->second] = std::move(a);
        // A linked mesh just read was noted at the next free index: it lands here instead.
        if (!linked.empty() && linked.back().attachment == (int)d.attachments.size()) linked.back().attachment = found->second;
        if (d.attachments[found->second].timelineAttachment == (int)d.attachments.size())
            d.attachments[found->second].timelineAttachment = found->second;
    } else {
        // Only new entries count toward the limit; replacing one adds nothing to the list.
        if (d.attachments.size() >= limits.attachments)
            return fail("asks for more than " + withCommas(limits.attachments) + " attachments (far beyond any real export)");
        map.emplace(key, (int)d.attachments.size());
        d.attachments.push_back(std::move(a));
    }
    return true;
}

// Linked meshes share their parent's geometry; they are read once every skin is known.
bool Reader::resolveLinkedMeshes() {
    for (const LinkedMesh& l : linked) {
        Attachment& a = d.attachments[l.attachment];
        int skin = d.findSkin(l.skin);
        // The parent is looked up in the skin the link names and in the mesh's own slot, with no
        // fallback to another skin.
        int parent = skin >= 0 ? d.findSkinAttachment(skin, l.slot, l.parent) : -1;
        if (parent < 0 || d.attachments[parent].type != AttachmentType::Mesh) {
            skip("linked mesh '" + a.name + "' (parent mesh '" + l.parent + "' not found)");
            a.region = false;
            continue;
        }
        const Attachment& p = d.attachments[parent];
        if (!p.region) {  // the parent itself was unusable
            a.region = false;
            continue;
        }
        // The geometry is copied, so each link is charged like a mesh of its own. Ten links to a
        // mesh of 5,000 vertices add 50,000 to the total, although the file lists the vertices
        // only once.
        if (!spend(vertices, (size_t)p.vertexCount, limits.vertices, "vertices")) return false;
        // Only geometry is taken over. The linked mesh keeps its own atlas region, path, colour
        // and size, and refreshUVs later maps the copied regionUVs onto that region.
        a.bones = p.bones;
        a.vertices = p.vertices;
        a.vertexCount = p.vertexCount;
        a.regionUVs = p.regionUVs;
        a.triangles = p.triangles;
        a.hull = p.hull;
        a.region = true;
        // With inherited timelines the mesh answers to the parent's deform keys, through whatever
        // attachment the parent itself points to. Otherwise it points to itself.
        a.timelineAttachment = l.inheritTimelines ? p.timelineAttachment : l.attachment;
    }
    linked.clear();
    return true;
}

bool boolIn(const Json& o, const char* key, bool def) {
    const Json* m = member(o, key);
    return m && m->is_boolean() ? m->get<bool>() : def;
}


bool Reader::readConstraints(const Json& root) {
    // The kinds are read one after another into a single list. The order of this table therefore
    // decides ties when parse sorts that list by `order` with a stable sort.
    const std::pair<const char*, ConstraintType> kinds[] = {
        {"ik", ConstraintType::Ik}, {"transform", ConstraintType::Transform}, {"path", ConstraintType::Path}};
    // One flag for each bone, reused by all constraints. It must be all zero at the start of each
    // one, which is why the marks are taken back after the cycle test.
    std::vector<char> ancestors(d.bones.size(), 0);
    for (auto [key, type] : kinds) {
        const Json* list = member(root, key);
        if (!list) continue;
        if (!list->is_array()) return fail(std::string(key) + " constraints are not a list");
        int index = 0;
        for (const Json& c : *list) {
            ConstraintData cd;
            cd.type = type;
            cd.index = index++;
            const std::string* name = str(c, "name");
            if (!name) return fail(std::string("a ") + key + " constraint has no name");
            cd.name = *name;
            // The number stored here is the position within the kind and serves the duplicate
            // test. parse clears these tables after sorting and fills them with positions in
            // d.constraints, so findConstraint is not meaningful before that.
            if (!d.names.constraints[(int)type].emplace(*name, cd.index).second)
                return fail("duplicate constraint '" + *name + "'");
            std::string what = std::string(key) + " constraint '" + *name + "'";
            cd.order = intIn(c, "order", 0, 0, 1 << 30);
            cd.skinRequired = boolIn(c, "skin", false);
            std::vector<int> bones;
            const Json* bl = member(c, "bones");
            if (!bl || !bl->is_array() || bl->empty()) return fail(what + " constrains no bones");
            for (const Json& b : *bl) {
                int i = b.is_string() ? d.findBone(b.get_ref<const std::string&>()) : -1;
                if (i < 0) return fail(what + " names a bone that does not exist");
                bones.push_back(i);
            }
            const std::string* target = str(c, "target");
            if (!target) return fail(what + " has no target");
            // A path constraint aims at a slot, the other kinds at a bone. `t` is therefore an
            // index into different lists depending on the type.
            int t = type == ConstraintType::Path ? d.findSlot(*target) : d.findBone(*target);
            if (t < 0) return fail(what + ": target '" + *target + "' does not exist");
            // A target moved by its own constraint would chase itself: refused when a constrained
            // bone is the target or one of its parents (marked once, so a long chain costs its
            // length, not its length times the bones).
            int targetBone = type == ConstraintType::Path ? d.slots[t].bone : t;
            // Take bones root, arm and hand in a chain with hand as the target: all three are
            // marked, so a constraint that moves arm is refused, while one that moves a bone on
            // another branch passes. For a path constraint the walk starts at the bone of the
            // target slot.
            for (int b = targetBone; b >= 0; b = d.bones[b].parent) ancestors[b] = 1;
            bool cycle = false;
            for (int b : bones) cycle = cycle || ancestors[b];
            for (int b = targetBone; b >= 0; b = d.bones[b].parent) ancestors[b] = 0;
            if (cycle) return fail(what + ": target '" + *target + "' is moved by the constraint itself (a cycle)");
            if (type == ConstraintType::Ik) {
                IkConstraintData& k = cd.ik;
                // An IK constraint works on one bone or on a direct parent and child. The order in
                // the file matters: the first name must be the parent.
                if (bones.size() > 2) return fail(what + " has more than two bones");
                if (bones.size() == 2 && d.bones[bones[1]].parent != bones[0])
                    return fail(what + ": the second bone is not a child of the first");
                k.bones = bones;
                k.target = t;
                k.mix = num(c, "mix", 1);
                k.softness = num(c, "softness", 0) * scale;
                // The boolean is stored as a sign, +1 or -1, and a missing key means +1.
                k.bendDirection = boolIn(c, "bendPositive", true) ? 1 : -1;
                k.compress = boolIn(c, "compress", false);
                k.stretch = boolIn(c, "stretch", false);
                k.uniform = boolIn(c, "uniform", false);
            } else if (type == ConstraintType::Transform) {
                TransformConstraintData& k = cd.transform;
                k.bones = bones;
                k.target = t;
                k.offsetRotation = num(c, "rotation", 0);
                k.offsetX = num(c, "x", 0) * scale;
                k.offsetY = num(c, "y", 0) * scale;
                k.offsetScaleX = num(c, "scaleX", 0);
                k.offsetScaleY = num(c, "scaleY", 0);
                k.offsetShearY = num(c, "shearY", 0);
                k.local = boolIn(c, "local", false);
                k.relative = boolIn(c, "relative", false);
                // One old-style name is enough to read the whole set in the old form, with the
                // absent ones at 1. The old form has one translate and one scale value, so each is
                // copied to both axes. readConstraintTimelines applies the same rule to the keys.
                if (member(c, "rotateMix") || member(c, "translateMix") || member(c, "scaleMix") || member(c, "shearMix")) {
                    k.mixRotate = num(c, "rotateMix", 1);  // 3.8 names
                    k.mixX = k.mixY = num(c, "translateMix", 1);
                    k.mixScaleX = k.mixScaleY = num(c, "scaleMix", 1);
                    k.mixShearY = num(c, "shearMix", 1);
                } else {
                    k.mixRotate = num(c, "mixRotate", 1);
                    k.mixX = num(c, "mixX", 1);
                    // A missing y follows x instead of falling back to 1: {"mixX": 0.5} gives 0.5
                    // on both axes. This needs mixX to be read first.
                    k.mixY = num(c, "mixY", k.mixX);
                    k.mixScaleX = num(c, "mixScaleX", 1);
                    k.mixScaleY = num(c, "mixScaleY", k.mixScaleX);
                    k.mixShearY = num(c, "mixShearY", 1);
                }
            } else {
                PathConstraintData& k = cd.path;
                k.bones = bones;
                k.target = t;
                const std::string* pm = str(c, "positionMode");
                k.positionMode = pm && *pm == "fixed" ? PositionMode::Fixed : PositionMode::Percent;
                const std::string* sm = str(c, "spacingMode");
                k.spacingMode = !sm ? SpacingMode::Length
                              : *sm == "fixed" ? SpacingMode::Fixed
                              : *sm == "percent" ? SpacingMode::Percent
                              : *sm == "proportional" ? SpacingMode::Proportional : SpacingMode::Length;
                const std::string* rm = str(c, "rotateMode");
                k.rotateMode = !rm ? RotateMode::Tangent
                             : *rm == "chain" ? RotateMode::Chain
                             : *rm == "chainScale" ? RotateMode::ChainScale : RotateMode::Tangent;
                k.offsetRotation = num(c, "rotation", 0);
                // The mode must be known before this line. A fixed position is a distance and
                // takes the loader scale; a percentage is a share of the path and does not. The
                // same holds for spacing, where the Length and Fixed modes are scaled.
                k.position = num(c, "position", 0) * (k.positionMode == PositionMode::Fixed ? scale : 1);
                k.spacing = num(c, "spacing", 0) *
                            (k.spacingMode == SpacingMode::Length || k.spacingMode == SpacingMode::Fixed ? scale : 1);
                if (member(c, "rotateMix") || member(c, "translateMix")) {
                    k.mixRotate = num(c, "rotateMix", 1);
                    k.mixX = k.mixY = num(c, "translateMix", 1);
                } else {
                    k.mixRotate = num(c, "mixRotate", 1);
                    k.mixX = num(c, "mixX", 1);
                    k.mixY = num(c, "mixY", k.mixX);
                }
            }
            d.constraints.push_back(std::move(cd));
        }
    }
    if (const Json* p = member(root, "physics"); p && p->is_array() && !p->empty())
        skip("physics constraint", (int)p->size());
    return true;
}

bool Reader::readEvents(const Json& root) {
    const Json* events = member(root, "events");
    if (!events) return true;
    if (!events->is_object()) return fail("events are not an object");
    for (auto it = events->begin(); it != events->end(); ++it) {
        EventData e;
        e.name = it.key();
        const Json& j = it.value();
        // Half the int range is used because the clamp works in floats. INT32_MAX / 2 rounds to
        // 1073741824, which still fits an int, while INT32_MAX itself would round to 2147483648,
        // which does not.
        e.intValue = intIn(j, "int", 0, INT32_MIN / 2, INT32_MAX / 2);
        e.floatValue = num(j, "float", 0);
        if (const std::string* s = str(j, "string")) e.string = *s;
        // Volume and balance are read only when the event has an audio file; otherwise they keep
        // the defaults of EventData.
        if (const std::string* a = str(j, "audio")) {
            e.audio = *a;
            e.volume = num(j, "volume", 1);
            e.balance = num(j, "balance", 0);
        }
        d.names.events.emplace(e.name, (int)d.events.size());
        d.events.push_back(std::move(e));
    }
    return true;
}

// The number of floats a deform key can address, two for each point. A weighted attachment stores
// x, y and weight for each influence, and only x and y can move: 18 stored floats are 6 influences
// and give 12. A plain attachment with 4 vertices gives 8.
int deformLength(const Attachment& a) {
    return a.weighted() ? (int)(a.vertices.size() / 3) * 2 : a.vertexCount * 2;
}

bool Reader::readDeform(Animation& anim, int slot, int attachment, const Json& keys, const std::string& what) {
    const Attachment& a = d.attachments[attachment];
    const int length = deformLength(a);
    Timeline t;
    t.type = TimelineType::Deform;
    t.target = slot;
    t.attachment = attachment;
    std::string why;
    bool ok = readKeys(*this, t, keys, what, 1, [&](const Json& key, float* out) {
        // The real data goes into t.deforms. The 0 fills the single value slot of the key so that
        // t.values stays in step with t.times; the other timelines with side lists do the same.
        out[0] = 0;
        DeformKey dk;
        if (const Json* v = member(key, "vertices"); v && v->is_array()) {
            int off = 0;
            // A key may cover just a part of the points: with a length of 12, offset 4 and 6
            // values cover 4 to 9. wholeIn is tested first, so `length - off` cannot be negative
            // when it is cast to size_t. Returning true keeps reading, and `why` then drops the
            // whole timeline after the loop.
            if (!wholeIn(num(key, "offset", 0), 0, length, off) || v->size() > (size_t)(length - off)) {
                why = "vertices beyond the attachment's";
                return true;
            }
            dk.offset = off;
            for (const Json& f : *v) dk.values.push_back(f.is_number() ? numValue(f) * scale : 0);
        }
        t.deforms.push_back(std::move(dk));
        return true;
    });
    if (!ok) return false;
    // Decided after the keys are read, so keys that are out of order or over a limit still refuse
    // the file. A timeline dropped here does not add to the animation's duration.
    if (!why.empty() || !a.isVertexAttachment() || length == 0) {
        skip(what + " (" + (why.empty() ? "not a mesh" : why) + ")");
        return true;
    }
    anim.duration = std::max(anim.duration, pushTimeline(anim, std::move(t)));
    return true;
}

bool Reader::readSequenceTimeline(Animation& anim, int slot, int attachment, const Json& keys, const std::string& what) {
    static const char* modes[] = {"hold", "once", "loop", "pingpong", "onceReverse", "loopReverse", "pingpongReverse"};
    Timeline t;
    t.type = TimelineType::Sequence;
    t.target = slot;
    t.attachment = attachment;
    t.stride = 2;
    bool ok = readKeys(*this, t, keys, what, 1, [&](const Json& key, float* out) {
        // An unknown or missing mode stays 0, "hold". The number stored in t.ints is the position
        // in `modes`, so the order of that table is part of the data's meaning.
        int mode = 0;
        if (const std::string* m = str(key, "mode"))
            for (int i = 0; i < 7; ++i)
                if (*m == modes[i]) mode = i;
        t.ints.push_back(mode);
        out[0] = (float)intIn(key, "index", 0, 0, 1000000);
        out[1] = num(key, "delay", 0);
        return true;
    });
    if (!ok) return false;
    // Whatever curve the file gives is overridden: a frame index and a mode cannot be blended
    // between two keys. Event, draw order, attachment and inherit timelines are treated the same
    // way.
    for (Curve& c : t.curves) c.kind = Curve::Stepped;
    if (d.attachments[attachment].sequence.count == 0) {
        skip(what + " (the attachment has no sequence)");
        return true;
    }
    anim.duration = std::max(anim.duration, pushTimeline(anim, std::move(t)));
    return true;
}

// deform (3.8, 4.0): skin -> slot -> attachment -> keys; attachments (4.1+): skin -> slot ->
// attachment -> { deform, sequence }.
bool Reader::readAttachmentTimelines(Animation& anim, const Json& skins, bool deformOnly) {
    std::string where = "animation '" + anim.name + "'";
    if (!skins.is_object()) return fail(where + ": attachment timelines are not an object");
    for (auto sk = skins.begin(); sk != skins.end(); ++sk) {
        int skin = d.findSkin(sk.key());
        if (skin < 0) return fail(where + " names skin '" + sk.key() + "', which does not exist");
        if (!sk.value().is_object()) return fail(where + ": skin '" + sk.key() + "' is not an object");
        for (auto sl = sk.value().begin(); sl != sk.value().end(); ++sl) {
            int slot = d.findSlot(sl.key());
            if (slot < 0) return fail(where + " names slot '" + sl.key() + "', which does not exist");
            if (!sl.value().is_object()) return fail(where + ": slot '" + sl.key() + "' is not an object");
            for (auto at = sl.value().begin(); at != sl.value().end(); ++at) {
                // The lookup is made only in the skin the file names here, not in the default skin
                // as a fallback.
                int attachment = d.findSkinAttachment(skin, slot, at.key());
                std::string what = where + " attachment '" + at.key() + "'";
                if (attachment < 0) return fail(what + " does not exist in skin '" + sk.key() + "'");
                // In the older layout the value under the attachment is the key list itself. In
                // the newer one it is an object with a further level of named timelines, read
                // below.
                if (deformOnly) {
                    if (!readDeform(anim, slot, attachment, at.value(), what + " deform")) return false;
                    continue;
                }
                if (!at.value().is_object()) return fail(what + " is not an object");
                for (auto tl = at.value().begin(); tl != at.value().end(); ++tl) {
                    // The last branch uses the comma operator: it notes the unknown timeline and
                    // yields true, so reading goes on.
                    bool ok = tl.key() == "deform"     ? readDeform(anim, slot, attachment, tl.value(), what + " deform")
                              : tl.key() == "sequence" ? readSequenceTimeline(anim, slot, attachment, tl.value(), what + " sequence")
                                                       : (skip("attachment timeline '" + tl.key() + "'"), true);
                    if (!ok) return false;
                }
            }
        }
    }
    return true;
}

bool Reader::readEventTimeline(Animation& anim, const Json& keys) {
    std::string what = "animation '" + anim.name + "' events";
    Timeline t;
    t.type = TimelineType::Event;
    bool ok = readKeys(*this, t, keys, what, 1, [&](const Json& key, float* out) {
        out[0] = 0;
        const std::string* name = str(key, "name");
        // Events must have been read before animations for this lookup to work; parse keeps that
        // order.
        int e = name ? d.findEvent(*name) : -1;
        if (e < 0) return fail(what + " names an event that does not exist");
        const EventData& ed = d.events[e];
        Event ev;
        ev.data = nullptr;  // set once the event list stops growing (below)
        ev.time = num(key, "time", 0);
        // The event's own data supplies the defaults, so a key only has to list what differs from
        // it. The string and the audio settings below work the same way.
        ev.intValue = intIn(key, "int", ed.intValue, INT32_MIN / 2, INT32_MAX / 2);
        ev.floatValue = num(key, "float", ed.floatValue);
        const std::string* s = str(key, "string");
        ev.string = s ? *s : ed.string;
        ev.volume = num(key, "volume", ed.volume);
        ev.balance = num(key, "balance", ed.balance);
        t.ints.push_back(e);
        t.events.push_back(std::move(ev));
        return true;
    });
    if (!ok) return false;
    for (Curve& c : t.curves) c.kind = Curve::Stepped;
    // The index stored in t.ints finds the event again. The pointers lead into d.events, so they
    // hold only as long as that vector is not changed or replaced by a copy.
    for (size_t i = 0; i < t.events.size(); ++i) t.events[i].data = &d.events[t.ints[i]];
    anim.duration = std::max(anim.duration, pushTimeline(anim, std::move(t)));
    return true;
}

bool Reader::readConstraintTimelines(Animation& anim, ConstraintType type, const Json& map) {
    static const char* kinds[] = {"ik", "transform", "path"};
    // The table is indexed by the enum's number, so its order must match ConstraintType: Ik,
    // Transform, Path.
    std::string where = "animation '" + anim.name + "' " + kinds[(int)type];
    if (!map.is_object()) return fail(where + " timelines are not an object");
    for (auto it = map.begin(); it != map.end(); ++it) {
        int c = d.findConstraint(type, it.key());
        std::string what = where + " constraint '" + it.key() + "'";
        if (c < 0) return fail(what + " does not exist");
        auto push = [&](Timeline&& t) { anim.duration = std::max(anim.duration, pushTimeline(anim, std::move(t))); };
        if (type == ConstraintType::Ik) {
            Timeline t;
            t.type = TimelineType::Ik;
            t.target = c;
            t.stride = 2;
            bool ok = readKeys(*this, t, it.value(), what, 1, [&](const Json& key, float* out) {
                out[0] = num(key, "mix", 1);
                out[1] = num(key, "softness", 0) * scale;
                // Three flags packed into one int: 1 for a positive bend, 2 for compress, 4 for
                // stretch. A key with just "stretch": true gives 1 + 4 = 5, since the bend
                // defaults to positive.
                t.ints.push_back((boolIn(key, "bendPositive", true) ? 1 : 0) | (boolIn(key, "compress", false) ? 2 : 0) |
                                 (boolIn(key, "stretch", false) ? 4 : 0));
                return true;
            });
            if (!ok) return false;
            push(std::move(t));
        } else if (type == ConstraintType::Transform) {
            Timeline t;
            t.type = TimelineType::TransformMix;
            t.target = c;
            t.stride = 6;
            bool ok = readKeys(*this, t, it.value(), what, 1, [&](const Json& key, float* out) {
                if (member(key, "rotateMix") || member(key, "translateMix") || member(key, "scaleMix") || member(key, "shearMix")) {
                    out[0] = num(key, "rotateMix", 1);
                    out[1] = out[2] = num(key, "translateMix", 1);
                    out[3] = out[4] = num(key, "scaleMix", 1);
                    out[5] = num(key, "shearMix", 1);
                } else {
                    out[0] = num(key, "mixRotate", 1);
                    out[1] = num(key, "mixX", 1);
                    out[2] = num(key, "mixY", out[1]);
                    out[3] = num(key, "mixScaleX", 1);
                    out[4] = num(key, "mixScaleY", out[3]);
                    out[5] = num(key, "mixShearY", 1);
                }
                return true;
            });
            if (!ok) return false;
            push(std::move(t));
        } else {
            if (!it.value().is_object()) return fail(what + " is not an object");
            // The setup pose's modes decide whether position and spacing are distances, so
            // animated values are scaled by the same rule as the values in readConstraints. The
            // reference stays valid because the constraint list no longer changes at this stage.
            const PathConstraintData& pd = d.constraints[c].path;
            for (auto tl = it.value().begin(); tl != it.value().end(); ++tl) {
                Timeline t;
                t.target = c;
                const std::string& n = tl.key();
                float vs = 1;
                if (n == "position") {
                    t.type = TimelineType::PathPosition;
                    vs = pd.positionMode == PositionMode::Fixed ? scale : 1;
                } else if (n == "spacing") {
                    t.type = TimelineType::PathSpacing;
                    vs = pd.spacingMode == SpacingMode::Length || pd.spacingMode == SpacingMode::Fixed ? scale : 1;
                } else if (n == "mix") {
                    t.type = TimelineType::PathMix;
                    t.stride = 3;
                } else {
                    skip("path timeline '" + n + "'");
                    continue;
                }
                // `vs` is used twice on purpose: readKeys applies it to the curve's y values and
                // the callback applies it to the key's value. Both are in the same units, and
                // scaling only one would bend the curve out of shape.
                bool ok = readKeys(*this, t, tl.value(), what + " " + n, vs, [&](const Json& key, float* out) {
                    if (t.type == TimelineType::PathMix) {
                        if (member(key, "rotateMix") || member(key, "translateMix")) {
                            out[0] = num(key, "rotateMix", 1);
                            out[1] = out[2] = num(key, "translateMix", 1);
                        } else {
                            out[0] = num(key, "mixRotate", 1);
                            out[1] = num(key, "mixX", 1);
                            out[2] = num(key, "mixY", out[1]);
                        }
                    } else {
                        // Newer files call the number "value"; older ones repeat the timeline's
                        // name, as in {"position": 0.3}.
                        out[0] = (member(key, "value") ? num(key, "value", 0) : num(key, n.c_str(), 0)) * vs;
                    }
                    return true;
                });
                if (!ok) return false;
                push(std::move(t));
            }
        }
    }
    return true;
}

// One row of the table below. `def` stands in for a number missing from a key: 1 for the scale
// timelines and 0 for the rest. `stride` also picks the key names: "x" and "y" for two values,
// "value" for one.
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
            // Handled apart from the table because its keys hold a mode, not numbers. The mode
            // goes into t.ints and the curves are forced to stepped.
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
            // An unknown timeline is noted and passed over, unlike an unknown bone, which refuses
            // the file.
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
                    // "angle" is the older name of the same number and is read only when "value"
                    // is absent.
                    out[0] = member(key, "value") ? num(key, "value", 0) : num(key, "angle", 0);
                } else {
                    out[0] = num(key, "value", kind->def) * vs;
                }
                return true;
            });
            if (!ok) return false;
            // A known version decides: major 3 sets the flag and major 4 clears it. Without one,
            // two signs of an older file are used: normalised curves, or "angle" in the first key.
            // This must come after readKeys, which sets t.normalised and confirms that the value
            // is a list.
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
                // The index and the name are stored side by side, one of each per key. A key
                // without a name stores -1 and an empty string, so the lists keep the length of
                // t.times.
                ok = readKeys(*this, t, tl.value(), what, 1, [&](const Json& key, float* out) {
                    const std::string* name = str(key, "name");
                    t.ints.push_back(name ? d.findAttachment(slot, *name) : -1);
                    t.names.push_back(name ? *name : std::string());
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
            } else if (tname == "color" || tname == "rgba" || tname == "rgb") {
                // "color" is the older name of "rgba" and carries alpha too. The flag sets the
                // type, the stride and the expected text length together; they must agree, or the
                // values would be split wrongly among the keys.
                bool alpha = tname != "rgb";
                t.type = alpha ? TimelineType::Rgba : TimelineType::Rgb;
                t.stride = alpha ? 4 : 3;
                ok = readKeys(*this, t, tl.value(), what, 1, [&](const Json& key, float* out) {
                    const std::string* c = str(key, "color");
                    if (!c || !parseColor(*c, out, alpha)) return fail(what + ": bad colour key");
                    return true;
                });
            } else if (tname == "twoColor" || tname == "rgba2" || tname == "rgb2") {
                bool alpha = tname != "rgb2";
                t.type = alpha ? TimelineType::Rgba2 : TimelineType::Rgb2;
                t.stride = alpha ? 7 : 6;
                ok = readKeys(*this, t, tl.value(), what, 1, [&](const Json& key, float* out) {
                    const std::string* light = str(key, "light");
                    const std::string* dark = str(key, "dark");
                    float l[4], dk[4];
                    // The dark colour is read without alpha in both forms. Local arrays are used
                    // because parseColor writes four floats each time, more than the share of a
                    // colour without alpha.
                    if (!light || !dark || !parseColor(*light, l, alpha) || !parseColor(*dark, dk, false))
                        return fail(what + ": bad colour key");
                    // The layout is light first, then dark: r, g, b, a, r, g, b for a stride of 7,
                    // or the same without the alpha for a stride of 6.
                    int n = alpha ? 4 : 3;
                    for (int i = 0; i < n; ++i) out[i] = l[i];
                    for (int i = 0; i < 3; ++i) out[n + i] = dk[i];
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
        // A key without offsets stores an empty order, which takes no places and is not charged.
        // One with offsets stores all n slots however few it lists, so n is what is charged.
        const Json* offsets = member(key, "offsets");
        if (offsets && offsets->is_array()) {
            // Listed slots move from their setup index; the rest fill the holes in setup order.
            if (!spend(drawOrderEntries, (size_t)n, limits.drawOrderEntries, "draw order places")) return false;
            // With four slots and slot 0 moved by 2, order[2] becomes 0 and the unmoved slots are
            // 1, 2, 3. Filling the holes from the back puts 3 in place 3, 2 in place 1 and 1 in
            // place 0, which gives 1, 2, 0, 3.
            order.assign(n, -1);
            std::vector<int> unchanged;
            int original = 0;
            for (const Json& o : *offsets) {
                const std::string* slotName = str(o, "slot");
                int slot = slotName ? d.findSlot(*slotName) : -1;
                if (slot < 0) return fail(what + " names a slot that does not exist");
                // `original` is the next slot not yet dealt with. Listed slots must come in rising
                // order; since it moves past a slot once placed, this test also catches a slot
                // listed twice.
                if (slot < original) return fail(what + ": offsets not in slot order");
                while (original != slot) unchanged.push_back(original++);
                float off = num(o, "offset", 0);
                // The range is tested on the float before the cast below. The second test then
                // catches a place outside the list or one already taken by another listed slot.
                if (off < -n || off > n) return fail(what + ": offset out of range");
                int to = original + (int)off;
                if (to < 0 || to >= n || order[to] != -1) return fail(what + ": offset out of range");
                order[to] = original++;
            }
            while (original < n) unchanged.push_back(original++);
            // Each slot is either placed or in `unchanged`, so there are as many holes as slots
            // waiting. Going backwards while taking from the end keeps the unmoved slots in setup
            // order.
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

// Each group of timelines adds to the same local animation and raises its duration. The animation
// is stored only after all groups succeed. Everything it refers to (bones, slots, sorted
// constraints, skins, events) must have been read, since names are turned into indexes here.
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
        } else if (k == "deform") {
            if (!readAttachmentTimelines(anim, it.value(), true)) return false;
        } else if (k == "attachments") {
            if (!readAttachmentTimelines(anim, it.value(), false)) return false;
        } else if (k == "events") {
            if (!readEventTimeline(anim, it.value())) return false;
        } else if (k == "ik" || k == "transform" || k == "path") {
            ConstraintType type = k == "ik" ? ConstraintType::Ik : k == "transform" ? ConstraintType::Transform : ConstraintType::Path;
            if (!readConstraintTimelines(anim, type, it.value())) return false;
        } else if (!it.value().empty()) {
            skip(k + " timelines");
            // Skipped timelines still count toward the length, as the editor exported it.
            const Json& v = it.value();
            // An explicit stack takes the place of recursion, so deep nesting in the file does not
            // use up the call stack. The visiting order does not matter because only the largest
            // "time" is kept.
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
    // The index is the size before the push on the next line, so the two lines must stay in this
    // order.
    d.names.animations.emplace(anim.name, (int)d.animations.size());
    d.animations.push_back(std::move(anim));
    return true;
}

}  // namespace

// Returns the finished data, or null with the reason in `error`. References are resolved while
// reading, so the parts have to be read in dependency order: bones, slots, constraints, then skins
// and events, and animations last. `skippedOut` is written only on success.
RefPtr<SkeletonData> SkeletonData::parse(const std::string& text, Atlas atlas, float scale,
                                         std::string& error, std::string* skippedOut, const SkeletonLimits& limits) {
    // Written as !(scale > 0) so that a NaN is refused along with zero and negative values.
    if (!(scale > 0) || !std::isfinite(scale)) {
        error = "scale must be positive";
        return nullptr;
    }
    Json root;
    if (!readJsonTree(text, limits, root, error)) return nullptr;
    if (!root.is_object()) {
        error = "top level is not an object";
        return nullptr;
    }
    auto d = make<SkeletonData>();
    // The atlas must be in place before the reader runs, since attachments look up their regions
    // in it and store indexes into its list.
    d->atlas = std::move(atlas);
    d->scale = scale;
    Reader r(*d, scale, limits);
    if (const Json* s = member(root, "skeleton")) {
        if (const std::string* v = str(*s, "spine")) {
            d->version = *v;
            int major = 0;
            for (char c : *v) {
                // Only the leading digits count: "3.8.75" gives 3, and text that starts with
                // something else gives 0, which means unknown. The bound stops the loop before the
                // number can overflow: the largest result is 1000 * 10 + 9 = 10009.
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
    // The && chain stops at the first failure. Slots look up bones, and constraints look up both,
    // so the order cannot be changed.
    bool ok = r.readBones(root) && r.readSlots(root) && r.readConstraints(root);
    if (ok) {
        // The sort is stable, so constraints with equal `order` keep the reading order: ik,
        // transform, path, and file order within each.
        std::stable_sort(d->constraints.begin(), d->constraints.end(),
                         [](const ConstraintData& a, const ConstraintData& b) { return a.order < b.order; });
        // Sorting moves the constraints, so the positions noted while reading are out of date. If
        // ik "a" has order 1 and transform "b" order 0, the list becomes b, a and "a" is now at 1.
        // This must be done before skins and animations store any constraint index.
        for (auto& names : d->names.constraints) names.clear();
        for (size_t i = 0; i < d->constraints.size(); ++i)
            d->names.constraints[(int)d->constraints[i].type].emplace(d->constraints[i].name, (int)i);
        ok = r.readSkins(root) && r.readEvents(root);
    }
    if (ok) {
        if (const Json* anims = member(root, "animations")) {
            if (!anims->is_object()) {
                ok = r.fail("animations are not an object");
            } else {
                for (auto it = anims->begin(); ok && it != anims->end(); ++it)
                    ok = r.readAnimation(it.key(), it.value());
            }
        }
    }
    // Returning null lets go of the half-filled data, so the caller does not get to see a partial
    // skeleton.
    if (!ok) {
        error = r.error;
        return nullptr;
    }
    // Run once at the end, when the linked meshes have their copied uvs and every attachment has
    // its final region.
    d->refreshUVs();
    // A note made more than once gets its count: three of the same become "... x3".
    for (auto& [what, n] : r.skipped) d->skipped.push_back(n > 1 ? what + " x" + std::to_string(n) : what);
    if (skippedOut) {
        skippedOut->clear();
        for (const std::string& what : d->skipped) {
            if (!skippedOut->empty()) *skippedOut += ", ";
            *skippedOut += what;
        }
    }
    return d;
}

void regionUVs(const AtlasRegion& r, float uv[8]) {
    // BL, UL, UR, BR
    if (r.rotated()) {
        // A region packed with a turn: the corner order stays the same, but the page corners are
        // shifted by one. The result agrees with the rotated case in meshPageUVs, where the bottom
        // left corner (nu = 0, nv = 1) gives u2, v2.
        const float q[8] = {r.u2, r.v2, r.u, r.v2, r.u, r.v, r.u2, r.v};
        std::copy(q, q + 8, uv);
    } else {
        const float q[8] = {r.u, r.v2, r.u, r.v, r.u2, r.v, r.u2, r.v2};
        std::copy(q, q + 8, uv);
    }
}

void meshPageUVs(const std::vector<float>& regionUV, const AtlasRegion& r, float* out) {
    // A mesh's uvs span the original image (v down from its top row); the packed rectangle sits
    // inside it at the whitespace offsets, possibly turned on the page.
    const float ow = r.origWidth > 0 ? (float)r.origWidth : 1, oh = r.origHeight > 0 ? (float)r.origHeight : 1;
    const float w = r.width > 0 ? (float)r.width : 1, h = r.height > 0 ? (float)r.height : 1;
    // offsetY counts from the bottom edge, while mesh uvs count from the top. With an original
    // height of 50, a packed height of 40 and an offsetY of 4, the space above is 6.
    const float top = oh - r.offsetY - h;  // whitespace above the packed rectangle
    // `out` must have room for as many floats as regionUV holds. The test on i + 1 keeps the pair
    // read inside the list.
    for (size_t i = 0; i + 1 < regionUV.size(); i += 2) {
        // Turns a position in the original image into a share of the packed rectangle. With an
        // original width of 50, an offset of 5 and a packed width of 40, u = 0.5 gives (25 - 5) /
        // 40 = 0.5. A uv in the trimmed border falls outside 0..1, for example u = 0 gives -0.125,
        // and is not clamped.
        float nu = (regionUV[i] * ow - r.offsetX) / w, nv = (regionUV[i + 1] * oh - top) / h;
        if (r.rotated()) {
            // On a turned region the image's vertical axis runs along the page's u and its
            // horizontal axis runs backwards along v.
            out[i] = r.u + nv * (r.u2 - r.u);
            out[i + 1] = r.v2 - nu * (r.v2 - r.v);
        } else {
            out[i] = r.u + nu * (r.u2 - r.u);
            out[i + 1] = r.v + nv * (r.v2 - r.v);
        }
    }
}

// Computes page uvs from the atlas and the untouched regionUVs, so it can be run again after the
// atlas regions change without building up error. Attachments without a region are left alone. For
// a sequence this covers the setup frame, whose region atlasRegion holds.
void SkeletonData::refreshUVs() {
    for (Attachment& a : attachments) {
        if (a.atlasRegion < 0) continue;
        const AtlasRegion& r = atlas.regions[a.atlasRegion];
        if (a.type == AttachmentType::Mesh) {
            a.meshUVs.resize(a.regionUVs.size());
            meshPageUVs(a.regionUVs, r, a.meshUVs.data());
        } else {
            regionUVs(r, a.uvs);
        }
    }
}

namespace {
// -1 stands for "not found" in all the index lookups below, so callers test for a negative result
// before indexing.
int lookUp(const std::unordered_map<std::string, int>& names, const std::string& name) {
    auto it = names.find(name);
    return it == names.end() ? -1 : it->second;
}
}  // namespace

int SkeletonData::findBone(const std::string& name) const { return lookUp(names.bones, name); }
int SkeletonData::findSlot(const std::string& name) const { return lookUp(names.slots, name); }
int SkeletonData::findSkin(const std::string& name) const { return lookUp(names.skins, name); }
int SkeletonData::findEvent(const std::string& name) const { return lookUp(names.events, name); }

// The pointer leads into the animations vector and holds only while that vector is unchanged.
const Animation* SkeletonData::findAnimation(const std::string& name) const {
    int i = lookUp(names.animations, name);
    return i < 0 ? nullptr : &animations[i];
}

// Searches one skin only and returns an index into `attachments`. A bad skin index, a slot with no
// entries and an unknown name all give -1.
int SkeletonData::findSkinAttachment(int skin, int slot, const std::string& name) const {
    if (skin < 0 || skin >= (int)skins.size()) return -1;
    auto entries = skins[skin].entries.find(slot);
    if (entries == skins[skin].entries.end()) return -1;
    auto it = entries->second.find(name);
    return it == entries->second.end() ? -1 : it->second;
}

// Names are kept in a separate table for each kind, so an ik and a path constraint may share a
// name. Once parse has sorted the constraints, the result is a position in the common
// `constraints` list.
int SkeletonData::findConstraint(ConstraintType type, const std::string& name) const {
    return lookUp(names.constraints[(int)type], name);
}

}  // namespace sk
