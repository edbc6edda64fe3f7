/*
 * Carries out the start and stop of three kinds of sequence step. Each start method first lets
 * ActionInterval take the target, then applies its one effect; only the sound has something to
 * undo when its step stops.
 */
#include "game/kit/custom_actions.h"
#include "engine/actions/vocabulary.h"
#include "engine/runtime/director.h"
#include "engine/scene/node.h"

using namespace sk::act;

sk::RefPtr<ImageChange> ImageChange::create(const std::string& file, float duration) {
    return sk::RefPtr<ImageChange>(new ImageChange(file, duration));
}

sk::RefPtr<ImageChange> ImageChange::create(const std::string& file) { return create(file, 0); }

void ImageChange::startWithTarget(sk::Node* target) {
    sk::ActionInterval::startWithTarget(target);
    // A separate action on the node: it still swaps if only this step's sequence is stopped.
    auto frame = animate({file_}, 0.1f, false);
    if (target && frame) target->runAction(seq(delay(duration_), frame));
}

sk::RefPtr<SoundAction> SoundAction::create(const std::string& file, float duration) {
    return sk::RefPtr<SoundAction>(new SoundAction(file, duration));
}

void SoundAction::startWithTarget(sk::Node* target) {
    sk::ActionInterval::startWithTarget(target);
    id_ = sk::Director::get().audio().playEffect(file_, false);
}

void SoundAction::stop() {
    // Read before the base class's stop() runs, so the choice does not depend on what that call
    // does to target_.
    bool running = target_ != nullptr;
    sk::ActionInterval::stop();
    if (running && id_) sk::Director::get().audio().stopEffect(id_);
}

sk::RefPtr<ZorderChange> ZorderChange::create(unsigned int z) { return sk::RefPtr<ZorderChange>(new ZorderChange(z)); }

void ZorderChange::startWithTarget(sk::Node* target) {
    sk::ActionInterval::startWithTarget(target);
    // The cast brings back negative orders: create(-1) stores 4294967295, which becomes -1 here.
    if (target) target->setLocalZOrder((int)z_);
}
