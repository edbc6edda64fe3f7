// An emitter description: every parameter a particle-designer ".plist" defines, read from the
// plist's dictionary and made safe to simulate (finite numbers, capacity capped, lives and sizes
// not negative). The reader logs one "[particles] <file>: ..." line per value it had to correct
// and refuses a file only when it is not a particle plist at all. Loading the texture is the
// particle system's job (it needs the texture cache); this module only records where it is.
//
// Conventions (y up, angles in degrees): emission angle 0 points along +x and turns
// counter-clockwise; particle spin is clockwise-positive like node rotation. "Variance" fields are
// the half-width of a uniform spread: value = base + variance * r, r uniform in [-1, 1].
#pragma once
#include "engine/core/color.h"
#include "engine/core/math.h"
#include "engine/particles/plist_reader.h"
#include "engine/render/renderer.h"

#include <optional>
#include <string>

namespace sk {

enum class EmitterMode { Gravity = 0, Radius = 1 };
/// Where live particles stay when the emitter moves: Free = in world space; Relative = in the
/// parent's space (the emitter's parent may carry them, moving the emitter itself does not);
/// Grouped = in the emitter's own space (they move, turn and scale with it).
enum class PositionType { Free = 0, Relative = 1, Grouped = 2 };

/// Most particles one system may hold; larger capacities in a file are capped with a log line.
constexpr int kMaxParticleCapacity = 10000;

/// Sentinel of finishParticleSize and minRadius: "same as the start value".
constexpr float kParticleSameAsStart = -1.0f;
/// Duration sentinel: emit for ever.
constexpr float kParticleDurationInfinity = -1.0f;

struct ParticleConfig {
    EmitterMode mode = EmitterMode::Gravity;
    int maxParticles = 1;
    float duration = kParticleDurationInfinity;
    float life = 1, lifeVar = 0;
    float angle = 0, angleVar = 0;
    Vec2 sourcePosition, sourcePositionVar;
    float startSize = 0, startSizeVar = 0;
    float endSize = kParticleSameAsStart, endSizeVar = 0;
    Color4F startColor{1, 1, 1, 1}, startColorVar{0, 0, 0, 0};
    Color4F endColor{1, 1, 1, 1}, endColorVar{0, 0, 0, 0};
    float startSpin = 0, startSpinVar = 0, endSpin = 0, endSpinVar = 0;

    // gravity mode
    Vec2 gravity;
    float speed = 0, speedVar = 0;
    float radialAccel = 0, radialAccelVar = 0;
    float tangentialAccel = 0, tangentialAccelVar = 0;
    bool rotationIsDir = false;

    // radius mode
    float startRadius = 0, startRadiusVar = 0;
    float endRadius = kParticleSameAsStart, endRadiusVar = 0;
    float rotatePerSecond = 0, rotatePerSecondVar = 0;

    /// GL enums as written in the file (770/771 etc.).
    int blendSource = 770, blendDestination = 771;
    PositionType positionType = PositionType::Free;
    /// The file's yCoordFlipped is 1: the texture is drawn upside down (v runs bottom to top).
    bool yCoordFlipped = false;

    std::string textureFileName;
    std::string textureImageData;  ///< base64 text, empty when the file has none
    std::string configName;

    /// Particles per second: capacity over mean life (the files' own emissionRate key, where a
    /// tool writes one, is not trusted, as the common loaders do).
    float emissionRate() const { return life > 0 ? (float)maxParticles / life : 0.0f; }
    /// The blend to draw with on premultiplied-alpha textures (see toPremultipliedBlend).
    BlendFunc blendFunc() const;
};

/// Reads an emitter from plist bytes. nullopt with a log line when the bytes are not a plist or
/// lack the keys every emitter has (maxParticles, particleLifespan); a missing emitterType
/// means gravity.
std::optional<ParticleConfig> readParticleConfig(const uint8_t* data, size_t size, const std::string& name);
/// The same, from an already-read dictionary.
std::optional<ParticleConfig> particleConfigFromDict(const PlistDict& dict, const std::string& name);

/// Maps a GL blend enum (0, 1, 768..776) to the engine's factor; nullopt for anything else.
std::optional<BlendFactor> blendFactorFromGL(int glEnum);
/// The file's blend pair is written for straight-alpha textures; the engine's textures and vertex
/// colours are premultiplied, so a SRC_ALPHA source factor becomes ONE (alpha is already in the
/// colour). (SRC_ALPHA, ONE_MINUS_SRC_ALPHA) -> (ONE, ONE_MINUS_SRC_ALPHA);
/// (SRC_ALPHA, ONE) -> (ONE, ONE). Unknown enums fall back to the engine's normal blend.
BlendFunc toPremultipliedBlend(int glSource, int glDestination);

}  // namespace sk
