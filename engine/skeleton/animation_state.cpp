/*
 * Plays animations on numbered tracks by moving entries from a `next` queue into the track's slot
 * and from there into the `mixingFrom` of their successor. Setting and adding build the entries,
 * update advances their clocks, promotes queued ones and delivers events, and apply writes the
 * pose into a skeleton. Apply also marks an entry as shown, and only a shown entry is faded out
 * when it is replaced. Entries stay in a pool that holds one reference to each, so a count of one
 * means the entry is free for reuse.
 */
#include "engine/skeleton/animation_state.h"

#include "engine/core/log.h"

#include <cmath>
#include <algorithm>

namespace sk {

// With a duration of 2, a track time of 5 gives 1 when looping and 2 when not. A negative looping
// time wraps from the end, so -0.5 gives 1.5, because fmod keeps the sign of its first argument.
float TrackEntry::getAnimationTime() const {
    float d = animation_->duration;
    if (loop && d > 0) {
        float t = std::fmod(trackTime, d);
        return t < 0 ? t + d : t;
    }
    return std::min(trackTime, d);
}

void TrackEntry::reset(const Animation* a, int track) {
    animation_ = a;
    track_ = track;
    loop = false;
    delay = trackTime = mixDuration = mixTime = 0;
    timeScale = 1;
    next.reset();
    mixingFrom.reset();
    // Below zero, so that a key at time 0 still counts as later than the last fired time.
    firedTo_ = -1;
    applied_ = false;
}

// The returned reference raises the count to two, so the next call cannot hand out the same entry
// while the caller still holds it.
RefPtr<TrackEntry> AnimationState::newEntry(const Animation* a, int track) {
    for (auto& e : entries_)
        if (e->refCount() == 1) {
            e->reset(a, track);
            return e;
        }
    entries_.push_back(RefPtr<TrackEntry>(new TrackEntry(a, track)));
    return entries_.back();
}

const Animation* AnimationState::find(const std::string& name, const char* call) const {
    const Animation* a = data_->findAnimation(name);
    if (!a) log("[skeleton] %s: no animation named '%s'", call, name.c_str());
    return a;
}

bool AnimationState::checkTrack(int track, const char* call) const {
    if (track >= 0 && track < kMaxTracks) return true;
    log("[skeleton] %s: track %d out of range", call, track);
    return false;
}

RefPtr<TrackEntry> AnimationState::setAnimation(int track, const std::string& name, bool loop) {
    if (!checkTrack(track, "setAnimation")) return nullptr;
    const Animation* anim = find(name, "setAnimation");
    if (!anim) return nullptr;
    if ((int)tracks_.size() <= track) tracks_.resize(track + 1);
    // Taken while the slot still holds the old entry, so the pool cannot give that same entry back
    // here.
    RefPtr<TrackEntry> entry = newEntry(anim, track);
    entry->loop = loop;
    RefPtr<TrackEntry>& slot = tracks_[track];
    if (slot) {
        entry->mixDuration = getMix(&slot->getAnimation(), anim);
        // Cuts the queue off the old entry, which may live on as the fading one and would
        // otherwise keep its followers from being reused.
        slot->next.reset();
        if (slot->applied_) {
            entry->mixingFrom = slot;
            slot->mixingFrom.reset();  // one fade at a time: the older one is already on its way out
        } else {
            entry->mixingFrom = slot->mixingFrom;  // never shown: replaced, not faded
        }
    }
    slot = entry;
    return entry;
}

RefPtr<TrackEntry> AnimationState::addAnimation(int track, const std::string& name, bool loop, float delay) {
    if (!checkTrack(track, "addAnimation")) return nullptr;
    const Animation* anim = find(name, "addAnimation");
    if (!anim) return nullptr;
    TrackEntry* last = getCurrent(track);
    while (last && last->next) last = last->next.get();
    if (!last) {
        // Cannot be null: the track and the name have already passed the same checks.
        RefPtr<TrackEntry> e = setAnimation(track, name, loop);
        e->delay = delay > 0 ? delay : 0;
        return e;
    }
    RefPtr<TrackEntry> entry = newEntry(anim, track);
    entry->loop = loop;
    entry->mixDuration = getMix(&last->getAnimation(), anim);
    if (delay <= 0) {
        float d = last->getAnimation().duration;
        if (d > 0) {
            // Finds the next loop end in the previous entry's track time. With d = 2, a track time
            // of 5, a mix of 0.5 and a delay of 0, this gives 2 * (1 + 2) = 6, then 5.5, so the
            // fade finishes as the loop does.
            if (last->loop) delay += d * (1 + std::floor(last->trackTime / d));
            else delay += std::max(d, last->trackTime);
            delay -= entry->mixDuration;
        } else {
            // Without a duration there is no end to wait for, so the entry becomes due at the next
            // update that reaches this track time.
            delay = last->trackTime;
        }
        if (delay < 0) delay = 0;
    }
    entry->delay = delay;
    last->next = entry;
    return entry;
}

// The pointer holds no reference. Once the track drops the entry, the pool may reset it for
// another animation, so keep a RefPtr to use it for longer.
TrackEntry* AnimationState::getCurrent(int track) const {
    if (track < 0 || track >= (int)tracks_.size()) return nullptr;
    return tracks_[track].get();
}

void AnimationState::clearTrack(int track) {
    if (track < 0 || track >= (int)tracks_.size()) return;
    if (TrackEntry* e = tracks_[track].get()) {
        // The links are cut because an entry resting in the pool would still hold its neighbours
        // and block their reuse.
        e->next.reset();
        e->mixingFrom.reset();
    }
    tracks_[track].reset();
}

void AnimationState::clearTracks() {
    for (int i = 0; i < (int)tracks_.size(); ++i) clearTrack(i);
    tracks_.clear();
}

void AnimationState::update(float dt) {
    const float delta = dt * timeScale_;
    for (RefPtr<TrackEntry>& slot : tracks_) {
        if (!slot) continue;
        TrackEntry* e = slot.get();
        float eDelta = delta * e->timeScale;
        if (e->delay > 0) {
            // Waiting on an empty track: only the part of dt past the delay plays.
            e->delay -= eDelta;
            if (e->delay > 0) continue;
            // A delay of 0.3 and a step of 0.5 leave -0.2, so 0.2 of the step is played.
            eDelta = -e->delay;
            e->delay = 0;
        }
        e->trackTime += eDelta;
        if (e->mixingFrom) e->mixTime += delta;
        // Start every queued entry whose delay has passed; a large dt may pass several.
        while (e->next && e->trackTime >= e->next->delay) {
            RefPtr<TrackEntry> n = e->next;
            // The old entry fires its events up to the handover point and not beyond, since the
            // rest of the step belongs to the new entry.
            fireEvents(*e, n->delay);
            float over = e->trackTime - n->delay;  // in e's time
            // Converts the overshoot back to the state's time before applying the new entry's own
            // scale. At scale 2, an overshoot of 0.2 is 0.1 of state time, which also becomes the
            // mix time already spent.
            float real = e->timeScale != 0 ? over / e->timeScale : 0;
            n->trackTime = real * n->timeScale;
            n->delay = 0;
            n->mixTime = real;
            e->next.reset();
            if (e->applied_) {
                n->mixingFrom = slot;
                e->mixingFrom.reset();
            } else {
                // An entry that was passed over within one step was never posed, so the fade
                // continues from the one that was last shown.
                n->mixingFrom = e->mixingFrom;
            }
            slot = n;
            e = n.get();
        }
        fireEvents(*e, e->trackTime);
    }
    if (fired_.empty()) return;
    // Delivered after the update so a listener can change tracks safely.
    // The list being delivered keeps its memory for the next frame's events; a listener that
    // updates this state again (never the game's) gets a list of its own.
    std::vector<std::pair<RefPtr<TrackEntry>, const Event*>> own;
    auto& fired = delivering_.empty() ? delivering_ : own;
    // The swap leaves `fired_` empty for events raised by a nested update. The references in the
    // list keep a fired entry from being recycled while a listener changes tracks.
    fired.swap(fired_);
    for (auto& [entry, event] : fired)
        if (listener_) listener_(*entry, *event);
    fired.clear();
}

// Collects the keys in the range after `firedTo_` up to and including `upTo`, so consecutive calls
// neither repeat a key nor skip one at the boundary.
void AnimationState::fireEvents(TrackEntry& e, float upTo) {
    const float from = e.firedTo_;
    if (upTo <= from) return;
    // Moves on even without a listener, so one attached later does not receive keys from the past.
    e.firedTo_ = upTo;
    if (!listener_) return;
    const Animation& a = e.getAnimation();
    const float d = a.duration;
    // A step longer than this many loops fires the last ones only: never an unbounded loop.
    constexpr int kMaxLoops = 64;
    for (const Timeline& t : a.timelines) {
        if (t.type != TimelineType::Event) continue;
        if (!e.loop || d <= 0) {
            for (const Event& ev : t.events)
                if (ev.time > from && ev.time <= upTo) fired_.push_back({RefPtr<TrackEntry>(&e), &ev});
            continue;
        }
        // With a duration of 1, a key at 0.25 and a step from 0.9 to 2.3, loops 0 to 2 are tried.
        // The key falls at 0.25, 1.25 and 2.25, and the last two fire.
        double first = std::floor(std::max(from, 0.0f) / d), last = std::floor(upTo / d);
        first = std::max(first, last - kMaxLoops);
        for (double loop = first; loop <= last; ++loop)
            for (const Event& ev : t.events) {
                double at = loop * d + ev.time;
                if (at > from && at <= upTo) fired_.push_back({RefPtr<TrackEntry>(&e), &ev});
            }
    }
}

void AnimationState::apply(Skeleton& skeleton) {
    for (size_t i = 0; i < tracks_.size(); ++i) {
        TrackEntry* e = tracks_[i].get();
        if (!e || e->delay > 0) continue;
        MixBlend blend = i == 0 ? MixBlend::First : MixBlend::Replace;
        float alpha = 1;
        if (TrackEntry* from = e->mixingFrom.get()) {
            // A mix time of 0.1 out of 0.4 gives 0.25: the old entry is posed first at 0.75, then
            // the new one over it at 0.25. A zero duration counts as a finished fade.
            float a = e->mixDuration > 0 ? std::min(1.0f, e->mixTime / e->mixDuration) : 1.0f;
            // Properties a lower track also keys fade back to that track's pose, not to setup.
            layered_.clear();
            if (i > 0) keyedBelow(from->getAnimation(), i);
            const std::vector<char>* lp = layered_.empty() ? nullptr : &layered_;
            if (a >= 1) {
                // The old animation's properties must be put back before the new pose is written,
                // or those the new entry does not key would keep their last faded values.
                skeleton.resetKeyed(from->getAnimation(), lp);
                e->mixingFrom.reset();
            } else {
                skeleton.apply(from->getAnimation(), from->getAnimationTime(), 1 - a, MixBlend::Setup, lp);
                alpha = a;
            }
        }
        skeleton.apply(e->getAnimation(), e->getAnimationTime(), alpha, blend);
        e->applied_ = true;
    }
}

void AnimationState::keyedBelow(const Animation& anim, size_t track) {
    // The channels the lower tracks key, per thing: one pass over each side, not every pair;
    // gathered in a kept list (sorted, one entry per thing), so a frame of mixing allocates nothing.
    std::vector<std::pair<int64_t, unsigned>>& below = below_;
    below.clear();
    for (size_t j = 0; j < track && j < tracks_.size(); ++j) {
        const TrackEntry* lower = tracks_[j].get();
        // The same condition as in apply: a waiting track poses nothing, so there is nothing of it
        // to fade back to.
        if (!lower || lower->delay > 0) continue;
        for (const Timeline& u : lower->getAnimation().timelines) {
            Timeline::Property p = u.property();
            below.emplace_back(p.what, p.channels);
        }
    }
    std::vector<char>& flags = layered_;
    // Sized and zeroed before the early return, so the caller gets one flag per timeline even when
    // nothing lies below.
    flags.assign(anim.timelines.size(), 0);
    if (below.empty()) return;
    std::sort(below.begin(), below.end());
    size_t kept = 0;
    for (size_t i = 0; i < below.size(); ++i) {
        // Sorting put equal things side by side, so their channel bits merge: (7, 1), (7, 2), (9,
        // 1) become (7, 3), (9, 1).
        if (kept > 0 && below[kept - 1].first == below[i].first) below[kept - 1].second |= below[i].second;
        else below[kept++] = below[i];
    }
    below.resize(kept);
    for (size_t ti = 0; ti < flags.size(); ++ti) {
        Timeline::Property p = anim.timelines[ti].property();
        // Zero is the smallest channel value, so the search lands on the entry for this thing if
        // there is one, whatever its bits.
        auto it = std::lower_bound(below.begin(), below.end(), std::make_pair(p.what, 0u));
        flags[ti] = it != below.end() && it->first == p.what && (it->second & p.channels) != 0;
    }
}

// The pair is directional: a mix from walk to run says nothing about run to walk. Names are not
// checked against the data.
void AnimationState::setMix(const std::string& from, const std::string& to, float seconds) {
    mixes_[{from, to}] = seconds;
}

float AnimationState::getMix(const Animation* from, const Animation* to) const {
    if (from && to && !mixes_.empty()) {  // the key copies both names
        auto it = mixes_.find({from->name, to->name});
        if (it != mixes_.end()) return it->second;
    }
    return defaultMix_;
}

}  // namespace sk
