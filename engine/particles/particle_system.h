// A particle emitter in the scene graph, described by a particle-designer ".plist"
// (see particle_config.h for the keys). It emits `totalParticles / life` particles per second
// from its position (plus the source variance) for `duration` seconds (-1: for ever), moves each
// one in gravity or radius mode, and fades its colour, size and spin linearly over its life.
// Live particles keep their place by the position type (Free, Relative, Grouped), while the
// node's scale and rotation always apply to the whole system: a system scaled by 2 throws its
// particles twice as far and draws them twice as large.
//
// It ticks only while in the running scene, and only while it has work: once it has stopped
// emitting and its last particle has died it unschedules its update and draws nothing, so the
// finished bursts a level leaves in its tree cost nothing per frame. resetSystem() wakes it.
// With auto-remove on, a finished system takes itself out of its parent instead.
//
// Drawing: one quad per particle, centred on it, through Renderer::drawQuad with the system's
// texture. Vertex colours are premultiplied like the engine's textures, so the file's blend pair
// is mapped to its premultiplied equivalent (toPremultipliedBlend). A system without a texture
// simulates but draws nothing; yCoordFlipped turns the picture upside down. The designer's
// preview position (sourcePositionx/y) becomes the node's initial position; the game then places
// the node where it wants it.
#pragma once
#include "engine/particles/particle_config.h"
#include "engine/render/texture.h"
#include "engine/scene/node.h"

#include <string>
#include <vector>

namespace sk {

class ParticleSystem : public Node {
public:
    /// A system from a ".plist" asset, emitting at once; null (with a "[particles]" log line)
    /// when the file cannot be read, is not a particle description or its texture cannot be loaded.
    static RefPtr<ParticleSystem> create(const std::string& plistName);
    /// A system from a description and a texture (may be null: simulates without drawing).
    static RefPtr<ParticleSystem> createWithConfig(const ParticleConfig& config, RefPtr<Texture> texture);
    ParticleSystem();

    /// Starts emitting again from the beginning of its duration; live particles are dropped.
    void resetSystem();
    /// Stops emitting; live particles finish their lives.
    void stopSystem();
    /// True while emitting.
    bool isActive() const { return active_; }
    /// Not emitting and no particle left: nothing to update or draw.
    bool isFinished() const { return !active_ && particles_.empty(); }
    bool isFull() const { return (int)particles_.size() >= total_; }
    int getParticleCount() const { return (int)particles_.size(); }

    /// Emission time in seconds; -1 (any negative value) emits for ever.
    void setDuration(float seconds);
    float getDuration() const { return config_.duration; }
    void setPositionType(PositionType t) { config_.positionType = t; }
    PositionType getPositionType() const { return config_.positionType; }
    /// When on, a finished system removes itself from its parent.
    void setAutoRemoveOnFinish(bool on) { autoRemove_ = on; }
    bool isAutoRemoveOnFinish() const { return autoRemove_; }
    /// Capacity, 1..kMaxParticleCapacity; particles over a lowered capacity are dropped.
    /// The emission rate is left as it is.
    void setTotalParticles(int n);
    int getTotalParticles() const { return total_; }
    /// Particles per second (>= 0).
    void setEmissionRate(float perSecond);
    float getEmissionRate() const { return rate_; }
    /// Emission point in the node's own space (default: its origin), and its spread.
    void setSourcePosition(Vec2 p) { source_ = p; }
    Vec2 getSourcePosition() const { return source_; }
    void setPosVar(Vec2 v) { config_.sourcePositionVar = v; }
    Vec2 getPosVar() const { return config_.sourcePositionVar; }

    void setLife(float s) { config_.life = std::max(0.0f, s); }
    float getLife() const { return config_.life; }
    void setLifeVar(float s) { config_.lifeVar = s; }
    void setAngle(float deg) { config_.angle = deg; }
    float getAngle() const { return config_.angle; }
    void setAngleVar(float deg) { config_.angleVar = deg; }
    void setSpeed(float v) { config_.speed = v; }
    float getSpeed() const { return config_.speed; }
    void setSpeedVar(float v) { config_.speedVar = v; }
    void setGravity(Vec2 g) { config_.gravity = g; }
    Vec2 getGravity() const { return config_.gravity; }
    void setStartSize(float s) { config_.startSize = std::max(0.0f, s); }
    float getStartSize() const { return config_.startSize; }
    /// kParticleSameAsStart (-1) keeps the start size.
    void setEndSize(float s) { config_.endSize = s; }
    float getEndSize() const { return config_.endSize; }
    void setStartColor(Color4F c) { config_.startColor = c; }
    Color4F getStartColor() const { return config_.startColor; }
    void setEndColor(Color4F c) { config_.endColor = c; }
    Color4F getEndColor() const { return config_.endColor; }
    void setStartColorVar(Color4F c) { config_.startColorVar = c; }
    void setEndColorVar(Color4F c) { config_.endColorVar = c; }
    void setStartSpin(float deg) { config_.startSpin = deg; }
    void setEndSpin(float deg) { config_.endSpin = deg; }
    EmitterMode getEmitterMode() const { return config_.mode; }
    /// Blend used for drawing (already premultiplied-alpha factors).
    void setBlendFunc(BlendFunc b) { blend_ = b; }
    BlendFunc getBlendFunc() const { return blend_; }
    void setTexture(RefPtr<Texture> t) { texture_ = std::move(t); }
    Texture* getTexture() const { return texture_.get(); }
    /// The description as read (and as changed by the setters above).
    const ParticleConfig& getConfig() const { return config_; }
    /// The asset this system came from ("" when made from a description).
    const std::string& getFileName() const { return file_; }

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void draw(Renderer& r, const Affine& world, uint8_t opacity) override;
    const char* className() const override { return "ParticleSystem"; }

private:
    struct Particle {
        Vec2 pos;     // offset from the origin, in the node's units
        Vec2 origin;  // spawn point: world (Free), parent (Relative) or node (Grouped) space
        float color[4], deltaColor[4];
        float size, deltaSize, spin, deltaSpin, timeToLive;
        // gravity mode
        Vec2 velocity;
        float radialAccel, tangentialAccel;
        // radius mode (angles in radians)
        float theta, omega, radius, deltaRadius;
    };

    void spawn(const Affine& toOrigin);
    void step(Particle& p, float dt) const;
    void wake();
    void finished();

    ParticleConfig config_;
    RefPtr<Texture> texture_;
    BlendFunc blend_ = kBlendNormal;
    std::string file_;
    std::vector<Particle> particles_;
    Vec2 source_;
    int total_ = 1;
    float rate_ = 0, emitCounter_ = 0, elapsed_ = 0;
    bool active_ = true, autoRemove_ = false;
};

}  // namespace sk
