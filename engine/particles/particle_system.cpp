/*
 * Loads, simulates and draws one emitter. create() goes from plist bytes to config to texture and
 * hands over to createWithConfig; from then on update() spawns particles, ages and moves them, and
 * draw() turns the survivors into quads. Both work on the shared pool particles_, whose size stays
 * within total_. A particle keeps a fixed origin and a moving offset, and draw() joins the two,
 * which is how the position types differ. active_ and an empty pool together decide when the
 * system is finished and drops its scheduled update, so whatever restarts it has to schedule it
 * again.
 */
#include "engine/particles/particle_system.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/particles/embedded_image.h"
#include "engine/render/renderer.h"
#include "engine/runtime/director.h"

#include <cmath>

namespace sk {

namespace {

/// Uniform in [-1, 1): the spread of every "variance" field.
inline float spread() { return randomUnit() * 2.0f - 1.0f; }
/// Also maps NaN to 0, so a colour can never reach an undefined float-to-byte conversion.
inline float clamp01(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }
// The added half rounds to nearest: 0.5 gives 128, and 1 gives 255 with no overflow.
inline uint8_t toByte(float v) { return (uint8_t)(clamp01(v) * 255.0f + 0.5f); }

/// The file's texture name, as an asset name next to the plist. Absolute paths and ".." are
/// refused: a description must not reach files outside the asset folder.
std::optional<std::string> textureAssetName(const std::string& plist, const std::string& tex) {
    if (tex.empty()) return std::nullopt;
    // Either slash at the front counts as absolute. A colon is refused anywhere, which covers
    // drive prefixes such as "C:".
    if (tex[0] == '/' || tex[0] == '\\' || tex.find(':') != std::string::npos) return std::nullopt;
    size_t start = 0;
    // Checks one path component at a time, split at either slash, so "fx/../a.png" is refused
    // while "a..b.png" passes. After the last component start becomes size + 1, which ends the
    // loop.
    while (start <= tex.size()) {
        size_t end = tex.find_first_of("/\\", start);
        if (end == std::string::npos) end = tex.size();
        if (tex.compare(start, end - start, "..") == 0) return std::nullopt;
        start = end + 1;
    }
    // For "fx/fire.plist" and "spark.png" this tries "fx/spark.png" first and otherwise returns
    // "spark.png", relative to the asset root.
    size_t slash = plist.find_last_of('/');
    if (slash == std::string::npos) return tex;
    std::string beside = plist.substr(0, slash + 1) + tex;
    return files::assetExists(beside) ? beside : tex;
}

RefPtr<Texture> loadTexture(const ParticleConfig& c, const std::string& plist) {
    TextureCache& cache = Director::get().textureCache();
    std::optional<std::string> key;
    if (!c.textureFileName.empty()) {
        key = textureAssetName(plist, c.textureFileName);
        if (!key) log("[particles] %s: texture name \"%s\" leaves the asset folder; ignored", plist.c_str(),
                      c.textureFileName.c_str());
    }
    // Asking contains() first keeps the named file from being loaded at this point, so embedded
    // data takes precedence over a file that is not cached yet.
    if (key && cache.contains(*key)) return cache.get(*key);
    if (!c.textureImageData.empty()) {
        if (auto img = decodeEmbeddedImage(c.textureImageData, plist)) {
            // Stored under the file's texture name when there is one, so the next system naming
            // that texture is served by the cache check above without decoding again.
            std::string texName = key ? *key : plist + "#texture";
            auto tex = Texture::fromImage(std::move(*img), texName);
            cache.add(texName, tex);
            return tex;
        }
        // fall back to the named file, as the designer tools do when the data is unusable
    }
    if (!key) {
        log("[particles] %s: no usable texture (neither textureImageData nor textureFileName)", plist.c_str());
        return nullptr;
    }
    auto tex = cache.get(*key);
    if (!tex) log("[particles] %s: texture \"%s\" cannot be loaded", plist.c_str(), key->c_str());
    return tex;
}

}  // namespace

ParticleSystem::ParticleSystem() = default;

RefPtr<ParticleSystem> ParticleSystem::create(const std::string& plistName) {
    auto bytes = files::readAsset(plistName);
    if (!bytes) {
        log("[particles] %s: cannot read the file", plistName.c_str());
        return nullptr;
    }
    auto config = readParticleConfig(bytes->data(), bytes->size(), plistName);
    if (!config) return nullptr;
    auto tex = loadTexture(*config, plistName);
    if (!tex) return nullptr;
    auto ps = createWithConfig(*config, std::move(tex));
    ps->file_ = plistName;
    // The designer's position moves the node, not source_, so particles still leave from the
    // node's own origin. createWithConfig leaves the position to its caller.
    ps->setPosition(config->sourcePosition);
    return ps;
}

RefPtr<ParticleSystem> ParticleSystem::createWithConfig(const ParticleConfig& config, RefPtr<Texture> texture) {
    auto ps = make<ParticleSystem>();
    ps->config_ = config;
    ps->texture_ = std::move(texture);
    ps->blend_ = config.blendFunc();
    ps->setTotalParticles(config.maxParticles);
    // The rate is a snapshot, for example 200 particles with a life of 2 give 100 per second. A
    // later setLife or setTotalParticles does not change it.
    ps->rate_ = config.emissionRate();
    return ps;
}

void ParticleSystem::setDuration(float seconds) {
    // NaN is not below 0, so it needs the separate finite test to become the sentinel.
    config_.duration = (seconds < 0 || !std::isfinite(seconds)) ? kParticleDurationInfinity : seconds;
}

void ParticleSystem::setTotalParticles(int n) {
    total_ = std::clamp(n, 1, kMaxParticleCapacity);
    config_.maxParticles = total_;
    // Shrinking drops particles from the end of the pool. With the reserve below, the push_back in
    // spawn() does not reallocate while the pool is within total_.
    if ((int)particles_.size() > total_) particles_.resize(total_);
    particles_.reserve(total_);
}

void ParticleSystem::setEmissionRate(float perSecond) {
    // NaN and negative rates become 0. Such a system spawns nothing but stays active, and its
    // duration keeps running.
    rate_ = (perSecond > 0 && std::isfinite(perSecond)) ? perSecond : 0.0f;
}

void ParticleSystem::resetSystem() {
    active_ = true;
    elapsed_ = 0;
    emitCounter_ = 0;
    particles_.clear();
    // Needed because a finished system has unscheduled its update; without this the reset would
    // have no visible effect.
    wake();
}

void ParticleSystem::stopSystem() {
    // The update stays scheduled, since the remaining particles still have to age and die.
    active_ = false;
    emitCounter_ = 0;
}

void ParticleSystem::wake() {
    // Outside a running scene nothing is scheduled here; onEnter does it later because the system
    // is active again.
    if (isRunning()) scheduleUpdate();
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    if (!isFinished()) scheduleUpdate();
}

void ParticleSystem::onExit() {
    // Particles and counters are kept, so a system that re-enters the scene carries on where it
    // paused.
    unscheduleUpdate();
    Node::onExit();
}

// Adds one particle; the caller checks the capacity. Colour, size, spin and radius are stored as a
// start value and a change per second, so step() only has to add: a size going from 10 to 30 over
// 2 seconds gets a deltaSize of 10.
void ParticleSystem::spawn(const Affine& toOrigin) {
    const ParticleConfig& c = config_;
    Particle p;
    p.timeToLive = std::max(0.0f, c.life + c.lifeVar * spread());
    // A particle that is born dead still lives one step, so rates of change stay finite.
    float invLife = p.timeToLive > 0 ? 1.0f / p.timeToLive : 0.0f;

    // The indexing below relies on Color4F holding r, g, b and a as four consecutive floats in
    // that order.
    const float* sc = &c.startColor.r;
    const float* scv = &c.startColorVar.r;
    const float* ec = &c.endColor.r;
    const float* ecv = &c.endColorVar.r;
    for (int i = 0; i < 4; ++i) {
        // Both ends are clamped before the rate is taken, so the fade runs between displayable
        // colours and does not sit at a limit for part of the life.
        float s = clamp01(sc[i] + scv[i] * spread());
        float e = clamp01(ec[i] + ecv[i] * spread());
        p.color[i] = s;
        p.deltaColor[i] = (e - s) * invLife;
    }

    p.size = std::max(0.0f, c.startSize + c.startSizeVar * spread());
    if (c.endSize == kParticleSameAsStart) {
        p.deltaSize = 0;
    } else {
        float e = std::max(0.0f, c.endSize + c.endSizeVar * spread());
        p.deltaSize = (e - p.size) * invLife;
    }

    p.spin = c.startSpin + c.startSpinVar * spread();
    float endSpin = c.endSpin + c.endSpinVar * spread();
    p.deltaSpin = (endSpin - p.spin) * invLife;

    // The origin is fixed at birth in the space the position type selects. Changing the position
    // type while particles live would make draw() read old origins in the wrong space.
    p.origin = toOrigin.apply(source_);
    float angle = degToRad(c.angle + c.angleVar * spread());
    Vec2 dir{std::cos(angle), std::sin(angle)};
    if (c.mode == EmitterMode::Gravity) {
        // The position spread goes into the offset, not the origin, so radial acceleration pulls a
        // scattered particle towards or away from the common emission point.
        p.pos = {c.sourcePositionVar.x * spread(), c.sourcePositionVar.y * spread()};
        p.velocity = dir * (c.speed + c.speedVar * spread());
        p.radialAccel = c.radialAccel + c.radialAccelVar * spread();
        p.tangentialAccel = c.tangentialAccel + c.tangentialAccelVar * spread();
        // The sign flips because directions turn counter-clockwise and spin clockwise: a particle
        // sent straight up (90 degrees) gets a spin of -90.
        if (c.rotationIsDir) p.spin = -radToDeg(std::atan2(dir.y, dir.x));
        p.theta = p.omega = p.radius = p.deltaRadius = 0;
    } else {
        float startR = c.startRadius + c.startRadiusVar * spread();
        // The sentinel keeps the randomised start radius, so each particle circles at its own
        // distance and endRadiusVar is ignored.
        float endR = c.endRadius == kParticleSameAsStart ? startR : c.endRadius + c.endRadiusVar * spread();
        p.radius = startR;
        p.deltaRadius = (endR - startR) * invLife;
        p.theta = angle;
        p.omega = degToRad(c.rotatePerSecond + c.rotatePerSecondVar * spread());
        p.pos = dir * -startR;  // the radius mode places particles opposite their angle
        p.velocity = {};
        p.radialAccel = p.tangentialAccel = 0;
    }
    particles_.push_back(p);
}

void ParticleSystem::step(Particle& p, float dt) const {
    if (config_.mode == EmitterMode::Gravity) {
        Vec2 radial;
        float len = p.pos.length();
        // A particle exactly at its origin has no outward direction. Dividing by zero would put
        // NaN into its position for the rest of its life, so it feels only gravity in this step.
        if (len > 0) radial = p.pos / len;
        // The radial direction turned a quarter counter-clockwise: (1, 0) becomes (0, 1).
        Vec2 tangential{-radial.y, radial.x};
        Vec2 acc = radial * p.radialAccel + tangential * p.tangentialAccel + config_.gravity;
        // Velocity changes before position, so the new speed already counts in this step: from
        // rest, gravity of -100 over 0.1 s gives a velocity of -10 and a move of -1.
        p.velocity += acc * dt;
        p.pos += p.velocity * dt;
    } else {
        p.theta += p.omega * dt;
        p.radius += p.deltaRadius * dt;
        p.pos = Vec2{std::cos(p.theta), std::sin(p.theta)} * -p.radius;
    }
    for (int i = 0; i < 4; ++i) p.color[i] += p.deltaColor[i] * dt;
    p.size = std::max(0.0f, p.size + p.deltaSize * dt);
    p.spin += p.deltaSpin * dt;
}

void ParticleSystem::update(float dt) {
    // Catches a system that was stopped between frames with no particles left.
    if (isFinished()) return finished();
    // Written as a negation so that NaN is rejected along with zero and negative steps.
    if (!(dt > 0) || !std::isfinite(dt)) return;

    if (active_) {
        if (rate_ > 0) {
            float interval = 1.0f / rate_;
            if ((int)particles_.size() < total_) emitCounter_ += dt;
            // The transform is computed only when something will spawn, and once for the whole
            // batch.
            if ((int)particles_.size() < total_ && emitCounter_ > interval) {
                Affine toOrigin;
                if (config_.positionType == PositionType::Free) toOrigin = nodeToWorldTransform();
                else if (config_.positionType == PositionType::Relative) toOrigin = nodeToParentTransform();
                // Whole intervals are spent and the rest carries over: at 50 per second the
                // interval is 0.02, so a 0.05 s frame spawns two and keeps 0.01.
                while ((int)particles_.size() < total_ && emitCounter_ > interval) {
                    spawn(toOrigin);
                    emitCounter_ -= interval;
                }
            }
            // A full pool keeps no backlog: a long frame must not turn into a later burst.
            if ((int)particles_.size() >= total_) emitCounter_ = std::min(emitCounter_, interval);
        }
        elapsed_ += dt;
        // Tested after spawning, so a duration of 0 still gets one frame of emission.
        if (config_.duration >= 0 && elapsed_ > config_.duration) stopSystem();
    }

    // Particles spawned above are aged by the full dt in this same pass. On removal the index
    // stays put, because the particle moved into the gap has not been processed yet.
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.timeToLive -= dt;
        if (p.timeToLive > 0) {
            step(p, dt);
            ++i;
        } else {
            p = particles_.back();  // order among particles carries no meaning
            particles_.pop_back();
        }
    }
    if (isFinished()) finished();
}

// Releasing `keep` on return may destroy this object, so callers must not touch a member
// afterwards; both calls in update() are its last action.
void ParticleSystem::finished() {
    unscheduleUpdate();
    if (autoRemove_ && getParent()) {
        RefPtr<Node> keep(this);  // the parent may hold the last reference
        removeFromParent();
    }
}

void ParticleSystem::draw(Renderer& r, const Affine& world, uint8_t opacity) {
    if (particles_.empty() || !texture_) return;
    // Particles are stored in the space their position type keeps them in; bring each into the
    // node's space, then through the node's world transform (which carries its scale).
    Affine toLocal;
    // Undoing the node's current transform holds origins still: if the node moved from x = 0 to
    // 100, an origin at world 0 becomes local -100, and `world` brings it back to 0.
    if (config_.positionType == PositionType::Free) toLocal = nodeToWorldTransform().inverse();
    else if (config_.positionType == PositionType::Relative) toLocal = nodeToParentTransform().inverse();
    const bool moved = config_.positionType != PositionType::Grouped;

    const float alphaScale = opacity / 255.0f;
    const Color3B tint = getColor();
    const float tr = tint.r / 255.0f, tg = tint.g / 255.0f, tb = tint.b / 255.0f;
    const float vTop = config_.yCoordFlipped ? 1.0f : 0.0f, vBottom = 1.0f - vTop;

    // Corners run bottom left, bottom right, top left, top right. Texture coordinates are the same
    // for the whole system, so the loop rewrites only positions and colour.
    Vertex v[4];
    v[0].u = 0; v[0].v = vBottom;
    v[1].u = 1; v[1].v = vBottom;
    v[2].u = 0; v[2].v = vTop;
    v[3].u = 1; v[3].v = vTop;
    for (const Particle& p : particles_) {
        if (p.size <= 0) continue;
        // The offset is added after the origin is converted, so the node's present scale and
        // rotation act on the distance travelled in all position types.
        Vec2 local = (moved ? toLocal.apply(p.origin) : p.origin) + p.pos;
        Vec2 c = world.apply(local);
        float h = p.size * 0.5f;
        // Spin is clockwise-positive, like node rotation in this y-up space.
        float rad = degToRad(p.spin);
        float cs = std::cos(rad) * h, sn = std::sin(rad) * h;
        // Half-axes of the quad in local units, then through the linear part of `world`.
        Vec2 ax{cs, -sn}, ay{sn, cs};
        // Only the linear part is used, as these are directions and the centre already contains
        // the translation. At size 8 and spin 0 the half-axes are (4, 0) and (0, 4) before the
        // transform.
        Vec2 wx{world.a * ax.x + world.c * ax.y, world.b * ax.x + world.d * ax.y};
        Vec2 wy{world.a * ay.x + world.c * ay.y, world.b * ay.x + world.d * ay.y};
        float a = clamp01(p.color[3]) * alphaScale;
        // Colour is multiplied by the final alpha, node opacity included, to match the
        // premultiplied blend: full red at alpha 0.5 with a white tint gives red 128 and alpha
        // 128.
        Color4B col{toByte(clamp01(p.color[0]) * tr * a), toByte(clamp01(p.color[1]) * tg * a),
                    toByte(clamp01(p.color[2]) * tb * a), toByte(a)};
        v[0].x = c.x - wx.x - wy.x; v[0].y = c.y - wx.y - wy.y;
        v[1].x = c.x + wx.x - wy.x; v[1].y = c.y + wx.y - wy.y;
        v[2].x = c.x - wx.x + wy.x; v[2].y = c.y - wx.y + wy.y;
        v[3].x = c.x + wx.x + wy.x; v[3].y = c.y + wx.y + wy.y;
        for (Vertex& q : v) q.color = col;
        r.drawQuad(texture_.get(), blend_, v);
    }
}

}  // namespace sk
