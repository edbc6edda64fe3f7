// Skeleton data read from a skeleton JSON export (editor versions 3.8 and 4.x) against its
// atlas: bones with setup transforms and inheritance, slots with setup colour (and dark colour
// for two-colour tint), attachment and blend; every skin's attachments (regions, weighted and
// plain meshes, linked meshes, bounding boxes, paths, points, clipping, frame sequences); IK,
// transform and path constraints in their order; events; and animations made of bone
// timelines, slot timelines (attachment, colour, two-colour), deform and sequence keys, draw
// order, events and constraint timelines, each with linear, stepped or bezier curves. The data is
// immutable once read and shared (Ref-counted) by every skeleton made from it.
//
// Faults in the structure (a missing bone, slot, skin or constraint target, keys out of order, a
// constraint moving its own target) refuse the whole file with a reason, and so does a file that
// asks for far more than any real export (bones, slots, constraints, skins, animations,
// timelines, keys, vertices; see kSkeletonLimits): a hostile file is refused early, at a small
// and bounded cost, never loaded for minutes. Loading is linear in the file: names are looked up
// through indexes. A mesh or other vertex
// attachment whose numbers do not hold together (indexes out of range, a bad weight, too many
// vertices) is skipped: it stays addressable by name, draws nothing and is named in the
// "skipped" note the loader logs once per file, with physics constraints and their timelines.
#pragma once
#include "engine/core/color.h"
#include "engine/core/ref.h"
#include "engine/skeleton/atlas.h"

#include <cstdint>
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

enum class AttachmentType : uint8_t { Region, Mesh, BoundingBox, Path, Point, Clipping };

/// Frames of an attachment that flips through numbered atlas regions.
struct AttachmentSequence {
    int count = 0, start = 1, digits = 0, setup = 0;
    std::vector<int> regions;  ///< atlas region per frame
};

/// A skin entry of any kind. Regions and meshes draw; the others are geometry the game queries
/// (bounding boxes, points, paths) or that shapes drawing (clipping).
struct Attachment {
    std::string name;  ///< the key in the skin
    AttachmentType type = AttachmentType::Region;
    bool region = false;  ///< draws as a textured quad
    std::string path;  ///< atlas region name (regions, meshes)
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
    Color4F color;
    int atlasRegion = -1;  ///< index into SkeletonData::atlas.regions
    float offsets[8] = {};  ///< bone-space corners BL, UL, UR, BR (x, y pairs)
    float uvs[8] = {};  ///< texture coordinates of the same corners
    AttachmentSequence sequence;  ///< count 0: none

    // Vertex attachments (mesh, bounding box, path, clipping). Unweighted: `vertices` holds x, y
    // pairs in the slot bone's space. Weighted: `bones` holds, per vertex, a count then that many
    // bone indexes, and `vertices` x, y, weight per influence.
    std::vector<int> bones;
    std::vector<float> vertices;
    int vertexCount = 0;  ///< world vertices (x, y pairs)
    /// Whose deform keys this attachment follows (itself, or a linked mesh's parent).
    int timelineAttachment = -1;

    // Mesh.
    std::vector<float> regionUVs;  ///< 0..1 in the region, as exported
    std::vector<float> meshUVs;  ///< in the page, after the region's placement and turn
    std::vector<uint16_t> triangles;
    int hull = 0;

    // Path.
    bool closed = false, constantSpeed = true;
    std::vector<float> lengths;
    // Clipping: the last slot clipped (inclusive), -1 to the end of the draw order.
    int endSlot = -1;

    bool weighted() const { return !bones.empty(); }
    bool isVertexAttachment() const { return type != AttachmentType::Region && type != AttachmentType::Point; }
};

struct Skin {
    std::string name;
    /// Per slot that has any (by slot index): attachment key -> index into
    /// SkeletonData::attachments. Sparse, so many skins over many slots cost only their entries.
    std::unordered_map<int, std::unordered_map<std::string, int>> entries;
    std::vector<int> bones;  ///< bones that are active only while this skin is
    std::vector<int> constraints;  ///< indexes into SkeletonData::constraints
};

enum class ConstraintType : uint8_t { Ik, Transform, Path };

struct IkConstraintData {
    std::vector<int> bones;  ///< one bone, or a parent and its child
    int target = 0;
    float mix = 1, softness = 0;
    int bendDirection = 1;
    bool compress = false, stretch = false, uniform = false;
};

struct TransformConstraintData {
    std::vector<int> bones;
    int target = 0;
    float mixRotate = 1, mixX = 1, mixY = 1, mixScaleX = 1, mixScaleY = 1, mixShearY = 1;
    float offsetRotation = 0, offsetX = 0, offsetY = 0, offsetScaleX = 0, offsetScaleY = 0, offsetShearY = 0;
    bool local = false, relative = false;
};

enum class PositionMode : uint8_t { Fixed, Percent };
enum class SpacingMode : uint8_t { Length, Fixed, Percent, Proportional };
enum class RotateMode : uint8_t { Tangent, Chain, ChainScale };

struct PathConstraintData {
    std::vector<int> bones;
    int target = 0;  ///< slot holding the path attachment
    PositionMode positionMode = PositionMode::Percent;
    SpacingMode spacingMode = SpacingMode::Length;
    RotateMode rotateMode = RotateMode::Tangent;
    float offsetRotation = 0, position = 0, spacing = 0, mixRotate = 1, mixX = 1, mixY = 1;
};

/// One constraint of any kind, in the order the skeleton applies them.
struct ConstraintData {
    std::string name;
    ConstraintType type = ConstraintType::Ik;
    int order = 0, index = 0;  ///< index: within its kind (what timelines name)
    bool skinRequired = false;
    IkConstraintData ik;
    TransformConstraintData transform;
    PathConstraintData path;
};

struct EventData {
    std::string name, string, audio;
    int intValue = 0;
    float floatValue = 0, volume = 1, balance = 0;
};

/// A fired event: its definition with the values of the key that fired it.
struct Event {
    const EventData* data = nullptr;
    float time = 0;
    int intValue = 0;
    float floatValue = 0, volume = 1, balance = 0;
    std::string string;
};

struct SlotData {
    std::string name;
    int index = 0, bone = 0;
    Color4F color;
    int attachment = -1;  ///< setup attachment (index into SkeletonData::attachments), -1 none
    std::string attachmentName;
    bool hasDark = false;  ///< two-colour tint
    Color4F dark{0, 0, 0, 1};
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
    Rgba2, Rgb2,  ///< light colour then dark rgb
    Deform, Sequence, Event, Ik, TransformMix, PathPosition, PathSpacing, PathMix,
};

enum class SequenceMode : uint8_t { Hold, Once, Loop, Pingpong, OnceReverse, LoopReverse, PingpongReverse };

/// Sparse vertex offsets of one deform key: `values` start at float `offset`.
struct DeformKey {
    int offset = 0;
    std::vector<float> values;
};

/// Keys of one property. `values` and `curves` hold `stride` entries per key.
struct Timeline {
    TimelineType type = TimelineType::Rotate;
    int target = -1;  ///< bone, slot or constraint index (-1 for draw order and events)
    int attachment = -1;  ///< deform and sequence: the attachment keyed
    int stride = 1;
    bool normalised = false;  ///< 3.x curves (0..1 handles) rather than 4.x absolute ones
    bool wrapRotation = false;  ///< 3.x rotations take the short way between keys
    std::vector<float> times;
    std::vector<float> values;
    std::vector<Curve> curves;
    std::vector<int> ints;  ///< per key: attachment index (-1 none), Inherit value, IK flags, sequence mode+index
    std::vector<std::string> names;  ///< attachment keys: their name, looked up in the current skin
    std::vector<std::vector<int>> orders;  ///< per key draw order (slot indexes); empty = setup
    std::vector<DeformKey> deforms;  ///< per deform key
    std::vector<Event> events;  ///< per event key

    /// What a timeline changes: the thing (its kind and index in one number) and a mask of its
    /// channels there.
    struct Property {
        int64_t what;
        unsigned channels;
    };
    Property property() const;
    /// True when both timelines change some same property (same bone or slot, a shared channel).
    bool overlaps(const Timeline& o) const;

    /// Index of the last key at or before `time` (-1 before the first key).
    int keyAt(float time) const;
    /// Value `i` of the curve at `time` (time at or after the first key).
    float valueAt(float time, int i) const;
    /// How far (0..1, by key k's curve) `time` is from key k toward key k + 1.
    float percentAt(int k, float time) const;
};

/// An angle difference brought into [-180, 180).
float wrapDegrees(float d);

struct Animation {
    std::string name;
    float duration = 0;
    std::vector<Timeline> timelines;
};

/// What one skeleton file may ask for. Each bound is far above any real export (the largest
/// the game ships has 19 bones; big production rigs have a few hundred) and keeps the cost of a
/// hostile file to tens of megabytes and a fraction of a second.
struct SkeletonLimits {
    size_t bytes = 8u << 20;  ///< the JSON text
    size_t jsonValues = 1000000;  ///< every number, string, list and object in it
    int depth = 64;  ///< lists and objects inside each other
    int bones = 10000, slots = 10000, constraints = 1000, skins = 1000, animations = 1000, events = 10000;
    size_t attachments = 50000;
    size_t timelines = 100000;  ///< over all animations
    size_t keys = 250000;  ///< over all timelines
    size_t vertices = 500000;  ///< over all vertex attachments, linked copies included
    size_t drawOrderEntries = 2000000;  ///< slot places over all draw-order keys
    size_t sequenceFrames = 100000;  ///< frames over all sequence attachments
};
inline constexpr SkeletonLimits kSkeletonLimits{};

class SkeletonData : public Ref {
public:
    /// Reads skeleton JSON against a parsed atlas; null with a reason in `error` when the file is
    /// not valid skeleton JSON or names a bone, slot or atlas region that does not exist.
    /// `scale` multiplies lengths, positions and sizes. `skipped` receives what was not read.
    /// `limits` bounds what the file may ask for (tests pass small ones).
    static RefPtr<SkeletonData> parse(const std::string& json, Atlas atlas, float scale,
                                      std::string& error, std::string* skipped = nullptr,
                                      const SkeletonLimits& limits = kSkeletonLimits);

    std::string version;  ///< editor version string, e.g. "3.8.99" (may be empty)
    int majorVersion = 0;
    float x = 0, y = 0, width = 0, height = 0;  ///< setup-pose bounds from the file
    float scale = 1;
    std::vector<BoneData> bones;
    std::vector<SlotData> slots;
    std::vector<Attachment> attachments;  ///< every skin's attachments
    std::vector<Skin> skins;  ///< skins[0] is the default skin (possibly empty)
    std::vector<ConstraintData> constraints;  ///< sorted by their order
    std::vector<EventData> events;
    /// What the reader skipped, one entry per feature (with a count when it recurs).
    std::vector<std::string> skipped;
    std::vector<Animation> animations;  ///< in file order
    Atlas atlas;

    /// Recomputes attachment UVs from the atlas (after a page's size became known).
    void refreshUVs();

    /// Name -> index of each named list (the first of a name), filled as the lists are read, so
    /// every lookup below costs the same however large the file.
    struct Names {
        std::unordered_map<std::string, int> bones, slots, skins, events, animations;
        std::unordered_map<std::string, int> constraints[3];  ///< per ConstraintType
    } names;

    int findBone(const std::string& name) const;
    int findSlot(const std::string& name) const;
    const Animation* findAnimation(const std::string& name) const;
    /// The default skin's attachment of a slot by key, or -1.
    int findAttachment(int slot, const std::string& name) const { return findSkinAttachment(0, slot, name); }
    /// A skin's attachment of a slot by key, or -1.
    int findSkinAttachment(int skin, int slot, const std::string& name) const;
    int findSkin(const std::string& name) const;
    int findEvent(const std::string& name) const;
    /// A constraint by kind and name, or -1 (index into `constraints`).
    int findConstraint(ConstraintType type, const std::string& name) const;

};

/// Texture coordinates of a region's corners BL, UL, UR, BR.
void regionUVs(const AtlasRegion& r, float uv[8]);
/// Page texture coordinates of a mesh's region uvs on region `r` (out: as many floats).
void meshPageUVs(const std::vector<float>& regionUV, const AtlasRegion& r, float* out);
/// Bone-space corners of a region attachment drawn with region `r`.
void placeRegion(Attachment& a, const AtlasRegion& r);

}  // namespace sk
