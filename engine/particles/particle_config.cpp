/*
 * Turns a plist dictionary into a ParticleConfig whose values the simulation can use directly.
 * Reader does the typed lookups: a missing key quietly takes its default, while a value it cannot
 * use is logged and replaced. particleConfigFromDict draws its values through one Reader and adds
 * the checks that depend on a key's meaning, and readParticleConfig only puts plist parsing in
 * front of it. The blend helpers translate the GL numbers twice, once to validate the pair while
 * reading and again whenever blendFunc() is asked for the engine's factors.
 */
#include "engine/particles/particle_config.h"
#include "engine/core/log.h"

#include <cmath>

namespace sk {

namespace {

// Every number is brought into this range before use, so later arithmetic and conversions to
// int stay defined whatever the file says.
constexpr double kNumberLimit = 1e7;

// Keeps references to the dictionary and the name, not copies, so both must outlive the reader.
class Reader {
public:
    Reader(const PlistDict& d, const std::string& name) : dict_(d), name_(name) {}

    bool has(const char* key) const { return dict_.count(key) != 0; }

    /// A numeric key; `def` when missing. Invalid or non-finite values log and give `def`.
    double number(const char* key, double def) const {
        auto it = dict_.find(key);
        if (it == dict_.end()) return def;
        const PlistValue& v = it->second;
        std::optional<double> n;
        // Numbers written as text are parsed too. Containers and other kinds leave n empty and so
        // end up in the same log line as unparsable text.
        switch (v.kind) {
            case PlistValue::Kind::Number:
                if (v.numberValid) n = v.number;
                break;
            case PlistValue::Kind::Bool: n = v.number; break;
            case PlistValue::Kind::String: n = parsePlistNumber(v.text); break;
            default: break;
        }
        // This test has to precede the range check: NaN compares false with the limit and would
        // slip through it.
        if (!n || !std::isfinite(*n)) {
            log("[particles] %s: %s is not a number (\"%.40s\"); using %g", name_.c_str(), key, v.text.c_str(), def);
            return def;
        }
        // The sign is kept, so -5e9 becomes -1e7. The limit fits in an int, which the later blend
        // enum casts rely on.
        if (std::fabs(*n) > kNumberLimit) {
            double c = *n > 0 ? kNumberLimit : -kNumberLimit;
            log("[particles] %s: %s = %g is out of range; using %g", name_.c_str(), key, *n, c);
            return c;
        }
        return *n;
    }
    float f(const char* key, float def) const { return (float)number(key, def); }
    /// Two spellings of one key (the .pex variant of the format spells some differently).
    float f(const char* key, const char* alt, float def) const { return has(key) ? f(key, def) : f(alt, def); }

    std::string string(const char* key) const {
        auto it = dict_.find(key);
        if (it == dict_.end()) return {};
        // Data is accepted beside String because image data may be stored either way. The text is
        // returned as it stands; base64 decoding happens when the texture is loaded.
        if (it->second.kind != PlistValue::Kind::String && it->second.kind != PlistValue::Kind::Data) {
            log("[particles] %s: %s is not a string; ignored", name_.c_str(), key);
            return {};
        }
        return it->second.text;
    }

    float atLeast(const char* what, float v, float min) const {
        if (v >= min) return v;
        log("[particles] %s: %s = %g is below %g; using %g", name_.c_str(), what, v, min, min);
        return min;
    }
    float unit(const char* what, float v) const {
        if (v >= 0 && v <= 1) return v;
        float c = std::clamp(v, 0.0f, 1.0f);
        log("[particles] %s: colour %s = %g is outside 0..1; using %g", name_.c_str(), what, v, c);
        return c;
    }
    // Builds each key from the prefix, for example "startColor" gives "startColorRed". The flag
    // also picks the default: missing base channels become 1 (opaque white), missing variance
    // channels 0 (no spread).
    Color4F color(const char* prefix, bool clampUnit) const {
        static const char* parts[4] = {"Red", "Green", "Blue", "Alpha"};
        float c[4];
        for (int i = 0; i < 4; ++i) {
            std::string key = std::string(prefix) + parts[i];
            float def = clampUnit ? 1.0f : 0.0f;
            c[i] = f(key.c_str(), def);
            if (clampUnit) c[i] = unit(key.c_str(), c[i]);  // a variance may be any sign: the spread is symmetric
        }
        return {c[0], c[1], c[2], c[3]};
    }

private:
    const PlistDict& dict_;
    const std::string& name_;
};

}  // namespace

// The cases are hexadecimal while files hold decimal numbers: 0x302 is 770 and 0x303 is 771, the
// defaults of ParticleConfig.
std::optional<BlendFactor> blendFactorFromGL(int e) {
    switch (e) {
        case 0: return BlendFactor::Zero;
        case 1: return BlendFactor::One;
        case 0x300: return BlendFactor::SrcColor;
        case 0x301: return BlendFactor::OneMinusSrcColor;
        case 0x302: return BlendFactor::SrcAlpha;
        case 0x303: return BlendFactor::OneMinusSrcAlpha;
        case 0x304: return BlendFactor::DstAlpha;
        case 0x305: return BlendFactor::OneMinusDstAlpha;
        case 0x306: return BlendFactor::DstColor;
        case 0x307: return BlendFactor::OneMinusDstColor;
        default: return std::nullopt;  // includes GL_SRC_ALPHA_SATURATE (776), which the engine lacks
    }
}

BlendFunc toPremultipliedBlend(int glSource, int glDestination) {
    auto src = blendFactorFromGL(glSource);
    auto dst = blendFactorFromGL(glDestination);
    // One unknown factor discards the whole pair, so a valid half is never combined with a
    // substitute.
    if (!src || !dst) return kBlendNormal;
    if (*src == BlendFactor::SrcAlpha) src = BlendFactor::One;
    return {*src, *dst};
}

BlendFunc ParticleConfig::blendFunc() const { return toPremultipliedBlend(blendSource, blendDestination); }

std::optional<ParticleConfig> particleConfigFromDict(const PlistDict& dict, const std::string& name) {
    Reader r(dict, name);
    // Only the presence of the keys is tested. A file whose maxParticles is unreadable text still
    // loads, with the default of 1.
    if (!r.has("maxParticles") || !(r.has("particleLifespan") || r.has("particleLifeSpan"))) {
        log("[particles] %s: not a particle description (maxParticles or particleLifespan missing)", name.c_str());
        return std::nullopt;
    }
    ParticleConfig c;

    double type = r.number("emitterType", 0);
    // Compared as a double, so 0.5 is reported instead of being truncated silently to gravity.
    if (type != 0 && type != 1) {
        log("[particles] %s: emitterType %g is neither 0 (gravity) nor 1 (radius); using gravity", name.c_str(), type);
        type = 0;
    }
    c.mode = type == 1 ? EmitterMode::Radius : EmitterMode::Gravity;

    // Rounding comes before the range test: 249.6 becomes 250, and 0.4 becomes 0 and is then
    // raised to 1.
    double maxP = std::round(r.number("maxParticles", 1));
    if (maxP < 1) {
        log("[particles] %s: maxParticles %g is below 1; using 1", name.c_str(), maxP);
        maxP = 1;
    } else if (maxP > kMaxParticleCapacity) {
        log("[particles] %s: maxParticles %g capped at %d", name.c_str(), maxP, kMaxParticleCapacity);
        maxP = kMaxParticleCapacity;
    }
    c.maxParticles = (int)maxP;

    c.duration = r.f("duration", kParticleDurationInfinity);
    // Exactly -1 is the regular sentinel and passes without a log line; other negative values are
    // reported and mapped to it.
    if (c.duration < 0 && c.duration != kParticleDurationInfinity) {
        log("[particles] %s: duration %g is negative; emitting for ever", name.c_str(), c.duration);
        c.duration = kParticleDurationInfinity;
    }
    // Either spelling is read, but a correction is logged under the first one. The variance can
    // drop its sign because the spread covers both sides of the base.
    c.life = r.atLeast("particleLifespan", r.f("particleLifespan", "particleLifeSpan", 1), 0);
    c.lifeVar = std::fabs(r.f("particleLifespanVariance", "particleLifeSpanVariance", 0));
    // With a life of 0 emissionRate() returns 0, so update() spawns nothing unless setEmissionRate
    // supplies a rate.
    if (c.life == 0) log("[particles] %s: particleLifespan is 0; the system emits nothing", name.c_str());

    c.angle = r.f("angle", 0);
    c.angleVar = r.f("angleVariance", 0);
    c.sourcePosition = {r.f("sourcePositionx", 0), r.f("sourcePositiony", 0)};
    c.sourcePositionVar = {r.f("sourcePositionVariancex", 0), r.f("sourcePositionVariancey", 0)};

    c.startSize = r.atLeast("startParticleSize", r.f("startParticleSize", 0), 0);
    c.startSizeVar = r.f("startParticleSizeVariance", 0);
    c.endSize = r.f("finishParticleSize", kParticleSameAsStart);
    // The sentinel must skip atLeast, which would raise -1 to 0 and make particles shrink away
    // instead of keeping their size.
    if (c.endSize != kParticleSameAsStart) c.endSize = r.atLeast("finishParticleSize", c.endSize, 0);
    c.endSizeVar = r.f("finishParticleSizeVariance", 0);

    c.startColor = r.color("startColor", true);
    c.startColorVar = r.color("startColorVariance", false);
    c.endColor = r.color("finishColor", true);
    c.endColorVar = r.color("finishColorVariance", false);

    c.startSpin = r.f("rotationStart", 0);
    c.startSpinVar = r.f("rotationStartVariance", 0);
    c.endSpin = r.f("rotationEnd", 0);
    c.endSpinVar = r.f("rotationEndVariance", 0);

    // The keys of both modes are read whatever the mode is; spawn() later uses the set that
    // belongs to c.mode.
    c.gravity = {r.f("gravityx", 0), r.f("gravityy", 0)};
    c.speed = r.f("speed", 0);
    c.speedVar = r.f("speedVariance", 0);
    c.radialAccel = r.f("radialAcceleration", 0);
    c.radialAccelVar = r.f("radialAccelVariance", 0);
    c.tangentialAccel = r.f("tangentialAcceleration", 0);
    c.tangentialAccelVar = r.f("tangentialAccelVariance", 0);
    c.rotationIsDir = r.number("rotationIsDir", 0) != 0;

    // maxRadius is where a particle starts and minRadius where it ends. Nothing here orders them,
    // so a minRadius above maxRadius makes particles travel outwards.
    c.startRadius = r.f("maxRadius", 0);
    c.startRadiusVar = r.f("maxRadiusVariance", 0);
    c.endRadius = r.f("minRadius", kParticleSameAsStart);
    c.endRadiusVar = r.f("minRadiusVariance", 0);
    c.rotatePerSecond = r.f("rotatePerSecond", 0);
    c.rotatePerSecondVar = r.f("rotatePerSecondVariance", 0);

    c.blendSource = (int)r.number("blendFuncSource", 770);
    c.blendDestination = (int)r.number("blendFuncDestination", 771);
    // Both numbers are replaced together, so the stored pair and the result of blendFunc() stay in
    // agreement.
    if (!blendFactorFromGL(c.blendSource) || !blendFactorFromGL(c.blendDestination)) {
        log("[particles] %s: blend pair (%d, %d) is not supported; using normal blending", name.c_str(),
            c.blendSource, c.blendDestination);
        c.blendSource = 770;
        c.blendDestination = 771;
    }

    double pt = r.number("positionType", 0);
    // Only 0, 1 and 2 get past this test, so the cast below yields a declared enumerator.
    if (pt != 0 && pt != 1 && pt != 2) {
        log("[particles] %s: positionType %g is unknown; using free", name.c_str(), pt);
        pt = 0;
    }
    c.positionType = (PositionType)(int)pt;
    // Only exactly 1 flips the picture; -1 does not. rotationIsDir above differs, as any non-zero
    // value turns it on.
    c.yCoordFlipped = r.number("yCoordFlipped", 0) == 1;

    c.textureFileName = r.string("textureFileName");
    c.textureImageData = r.string("textureImageData");
    c.configName = r.string("configName");
    return c;
}

// The dictionary lives only for this call, which is fine because the config holds its own copies
// of the strings.
std::optional<ParticleConfig> readParticleConfig(const uint8_t* data, size_t size, const std::string& name) {
    auto dict = readPlistDict(data, size, name);
    if (!dict) return std::nullopt;
    return particleConfigFromDict(*dict, name);
}

}  // namespace sk
