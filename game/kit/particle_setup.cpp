/*
 * Turns a burst request into a delayed particle effect. A request stores its kind and place and
 * schedules one of two timers, and each timer passes its loudness and layer order to burst. Both
 * timers read the same stored flag and point, so a request for one also changes what a pending
 * other one will show.
 */
#include "game/kit/particle_setup.h"

#include "engine/particles/particle_system.h"
#include "engine/runtime/director.h"
#include "game/base/screen_conventions.h"

namespace {
constexpr const char* kFullSound = "SFX_fullScreen_Sparcle.mp3";
constexpr const char* kFullBurst = "PhaseCompleteParticle.plist";
constexpr const char* kSmallSound = "particle 1.mp3";
constexpr const char* kSmallBurst = "toolComplete.plist";
constexpr int kLoudZ = 10000000;
constexpr int kQuietFullZ = 100000, kQuietSmallZ = 10000;
}  // namespace

sk::RefPtr<ParticleSetup> ParticleSetup::create() { return sk::RefPtr<ParticleSetup>(new ParticleSetup()); }

sk::RefPtr<sk::Scene> ParticleSetup::scene() { return game::sceneWith<ParticleSetup>(); }

void ParticleSetup::ResetParticle(bool fullScreen, sk::Vec2 p, float delay) {
    fullScreen_ = fullScreen;
    point_ = p;
    scheduleOnce(&ParticleSetup::ResetTimer, delay);
}

void ParticleSetup::ResetParticle1(bool fullScreen, sk::Vec2 p, float delay) {
    fullScreen_ = fullScreen;
    point_ = p;
    scheduleOnce(&ParticleSetup::ResetTimer1, delay);
}

void ParticleSetup::ResetTimer(float) { burst(true, kLoudZ, kLoudZ); }

void ParticleSetup::ResetTimer1(float) { burst(false, kQuietFullZ, kQuietSmallZ); }

void ParticleSetup::burst(bool loud, int fullZ, int smallZ) {
    auto& audio = sk::Director::get().audio();
    if (fullScreen_) {
        if (loud) audio.playEffect(kFullSound, false);
        else audio.stopAllEffects();
    } else if (loud) {
        audio.playEffect(kSmallSound, false);
    }
    auto system = sk::ParticleSystem::create(fullScreen_ ? kFullBurst : kSmallBurst);
    // The sound has already been started or stopped by now, so a particle file that fails to load
    // costs only the picture.
    if (!system) return;
    system->setScale(game::POSX(), game::POSY());
    // A full-screen burst ignores the stored point.
    system->setPosition(fullScreen_ ? game::atDesign(512, 384) : point_);
    addChild(system.get(), fullScreen_ ? fullZ : smallZ);
    if (!fullScreen_) system->resetSystem();
}
