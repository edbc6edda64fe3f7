// Skeleton data read from a skeleton JSON export (editor versions 3.8 and 4.x) against its
// atlas: bones with setup transforms and inheritance, slots with setup colour, attachment and
// blend, the default skin's region attachments, and animations made of bone timelines
// (rotate, translate, scale, shear, their single-axis 4.x forms, inherit), slot timelines
// (attachment, colour in its 3.8 and 4.x spellings) and draw order, each with linear, stepped
// or bezier curves. The data is immutable once read and shared (Ref-counted) by every skeleton
// made from it.
//
// What it does not do: meshes, linked meshes, bounding boxes, paths, points, clipping, IK,
// transform, path and physics constraints, deform and events. These are skipped (the
// attachments stay addressable by name so timelines naming them still resolve, and draw
// nothing) and listed in one "skipped" note that the loader logs once per file.
#pragma once
#include "engine/core/color.h"
#include "engine/core/ref.h"
#include "engine/skeleton/atlas.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace sk {

/// How a bone takes its parent's transform.
enum class Inherit : uint8_t { Normal, OnlyTranslation, NoRotationOrReflection, NoScale, NoScaleOrReflection };
enum class SlotBlend : uint8_t { Normal, Additive, Multiply, Screen };

struct BoneData {
    std::string name;
    int index = 0, parent = -1;
    float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    Inherit inherit = Inherit::Normal;
};

/// A skin entry. Only regions draw; other kinds are kept as placeholders.
struct Attachment {
    std::string name;  ///< the key in the skin
    bool region = false;
    std::string path;  ///< atlas region name (regions only)
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
    Color4F color;
    int atlasRegion = -1;  ///< index into SkeletonData::atlas.regions
    float offsets[8] = {};  ///< bone-space corners BL, UL, UR, BR (x, y pairs)
    float uvs[8] = {};  ///< texture coordinates of the same corners
};

struct SlotData {
    std::string name;
    int index = 0, bone = 0;
    Color4F color;
    int attachment = -1;  ///< setup attachment (index into SkeletonData::attachments), -1 none
    std::string attachmentName;
    SlotBlend blend = SlotBlend::Normal;
};

/// One segment shape: from this key to the next.
struct Curve {
    enum Kind : uint8_t { Linear, Stepped, Bezier } kind = Linear;
    float cx1 = 0, cy1 = 0, cx2 = 1, cy2 = 1;
};

enum class TimelineType : uint8_t {
    Rotate, Translate, TranslateX, TranslateY, Scale, ScaleX, ScaleY, Shear, ShearX, ShearY,
    Inherit, Attachment, Rgba, Rgb, Alpha, DrawOrder,
};

/// Keys of one property. `values` and `curves` hold `stride` entries per key.
struct Timeline {
    TimelineType type = TimelineType::Rotate;
    int target = -1;  ///< bone or slot index (-1 for draw order)
    int stride = 1;
    bool normalised = false;  ///< 3.x curves (0..1 handles) rather than 4.x absolute ones
    bool wrapRotation = false;  ///< 3.x rotations take the short way between keys
    std::vector<float> times;
    std::vector<float> values;
    std::vector<Curve> curves;
    std::vector<int> ints;  ///< per key: attachment index (-1 none) or Inherit value
    std::vector<std::vector<int>> orders;  ///< per key draw order (slot indexes); empty = setup

    /// True when both timelines change some same property (same bone or slot, a shared channel).
    bool overlaps(const Timeline& o) const;

    /// Index of the last key at or before `time` (-1 before the first key).
    int keyAt(float time) const;
    /// Value `i` of the curve at `time` (time at or after the first key).
    float valueAt(float time, int i) const;
};

/// An angle difference brought into [-180, 180).
float wrapDegrees(float d);

struct Animation {
    std::string name;
    float duration = 0;
    std::vector<Timeline> timelines;
};

class SkeletonData : public Ref {
public:
    /// Reads skeleton JSON against a parsed atlas; null with a reason in `error` when the file is
    /// not valid skeleton JSON or names a bone, slot or atlas region that does not exist.
    /// `scale` multiplies lengths, positions and sizes. `skipped` receives what was not read.
    static RefPtr<SkeletonData> parse(const std::string& json, Atlas atlas, float scale,
                                      std::string& error, std::string* skipped = nullptr);

    std::string version;  ///< editor version string, e.g. "3.8.99" (may be empty)
    int majorVersion = 0;
    float x = 0, y = 0, width = 0, height = 0;  ///< setup-pose bounds from the file
    float scale = 1;
    std::vector<BoneData> bones;
    std::vector<SlotData> slots;
    std::vector<Attachment> attachments;  ///< the default skin's attachments
    /// Per slot: attachment key -> index into `attachments`.
    std::vector<std::unordered_map<std::string, int>> skin;
    std::vector<Animation> animations;  ///< in file order
    Atlas atlas;

    /// Recomputes attachment UVs from the atlas (after a page's size became known).
    void refreshUVs();

    int findBone(const std::string& name) const;
    int findSlot(const std::string& name) const;
    const Animation* findAnimation(const std::string& name) const;
    /// The attachment of a slot by key, or -1.
    int findAttachment(int slot, const std::string& name) const;
};

}  // namespace sk
