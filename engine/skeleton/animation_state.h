// Tracks of animations over a skeleton. Each track has a current entry and a queue of next
// entries (a list through TrackEntry::next). setAnimation replaces a track's current entry and
// drops its queue; addAnimation appends, to start `delay` seconds after the previous entry
// started, or for a delay <= 0 when the previous entry completes (its next loop end for a looping
// one) less the mix time plus the delay. A finished non-looping entry stays current holding its
// last pose. Tracks apply in increasing index, higher ones over lower ones; track 0 returns
// un-keyed-yet properties to setup, the others leave them alone.
//
// Mixing: a replaced entry fades out over the new entry's mix duration (the pair's value from
// setMix, else the default mix, 0 unless set) and then its keyed properties return to setup, or
// on a higher track to the pose of the lower tracks where those key the same property.
// clearTrack(s) leave the pose as it is.
//
// Events: keys of an animation's event timeline fire once each time the current entry's track
// time passes them (each loop again; a huge step fires at most a bounded number of loops), in
// time order, to the event listener, after the whole update has run (so a listener may change
// the tracks). Entries fading out fire none.
#pragma once
#include "engine/core/ref.h"
#include "engine/skeleton/skeleton.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sk {

class TrackEntry : public Ref {
public:
    const Animation& getAnimation() const { return *animation_; }
    const std::string& getAnimationName() const { return animation_->name; }
    int getTrackIndex() const { return track_; }
    bool getLoop() const { return loop; }
    /// Seconds until this entry starts, counted from the start of the entry before it.
    float getDelay() const { return delay; }
    float getTrackTime() const { return trackTime; }
    /// The time the animation is posed at (track time wrapped by loops, held at the end).
    float getAnimationTime() const;
    /// True once the track time has reached the animation's duration.
    bool isComplete() const { return trackTime >= animation_->duration; }
    /// The first queued entry after this one, or null.
    TrackEntry* getNext() const { return next.get(); }
    TrackEntry* getMixingFrom() const { return mixingFrom.get(); }

    bool loop = false;
    float delay = 0;
    float trackTime = 0;
    float timeScale = 1;
    float mixDuration = 0, mixTime = 0;
    RefPtr<TrackEntry> next;
    RefPtr<TrackEntry> mixingFrom;

private:
    float firedTo_ = -1;  ///< track time up to which event keys have fired
    friend class AnimationState;
    TrackEntry(const Animation* a, int track) : animation_(a), track_(track) {}
    /// Back to a new entry's state, for reuse.
    void reset(const Animation* a, int track);
    const Animation* animation_;
    int track_;
    bool applied_ = false;
};

class AnimationState {
public:
    /// Track indexes above this are refused (a typo must not allocate millions of tracks).
    static constexpr int kMaxTracks = 64;

    explicit AnimationState(RefPtr<SkeletonData> data) : data_(std::move(data)) {}

    /// Makes `name` current on `track` at once and drops the track's queue; null (and a log
    /// line) for an unknown animation or a bad track.
    RefPtr<TrackEntry> setAnimation(int track, const std::string& name, bool loop);
    /// Queues `name` after the track's last entry; on an empty track it starts after `delay`.
    RefPtr<TrackEntry> addAnimation(int track, const std::string& name, bool loop, float delay);
    /// The current entry of a track, or null.
    TrackEntry* getCurrent(int track) const;
    void clearTrack(int track);
    void clearTracks();
    int trackCount() const { return (int)tracks_.size(); }

    /// Advances every track by dt (times the state's time scale), starting queued entries.
    void update(float dt);
    /// Poses the skeleton from the current entries; call updateWorldTransform afterwards.
    void apply(Skeleton& skeleton);

    void setTimeScale(float s) { timeScale_ = s; }
    float getTimeScale() const { return timeScale_; }
    void setDefaultMix(float seconds) { defaultMix_ = seconds; }
    void setMix(const std::string& from, const std::string& to, float seconds);
    float getMix(const Animation* from, const Animation* to) const;

    using EventListener = std::function<void(TrackEntry& entry, const Event& event)>;
    /// Receives every fired event key (null: none are collected).
    void setEventListener(EventListener l) { listener_ = std::move(l); }

private:
    const Animation* find(const std::string& name, const char* call) const;
    bool checkTrack(int track, const char* call) const;
    /// Fills layered_ (one flag per timeline of anim: a lower track keys it too).
    void keyedBelow(const Animation& anim, size_t track);
    void fireEvents(TrackEntry& e, float upTo);
    /// A new entry: one of entries_ that nobody holds any more, else a new one.
    RefPtr<TrackEntry> newEntry(const Animation* a, int track);
    EventListener listener_;
    std::vector<std::pair<RefPtr<TrackEntry>, const Event*>> fired_, delivering_;
    // Every entry made, reused once only this list holds it, so queueing animations frame
    // after frame allocates nothing; the layered flags are kept for the same reason.
    std::vector<RefPtr<TrackEntry>> entries_;
    std::vector<char> layered_;
    std::vector<std::pair<int64_t, unsigned>> below_;  // keyedBelow's list of what lower tracks key
    RefPtr<SkeletonData> data_;
    std::vector<RefPtr<TrackEntry>> tracks_;
    std::map<std::pair<std::string, std::string>, float> mixes_;
    float timeScale_ = 1, defaultMix_ = 0;
};

}  // namespace sk
