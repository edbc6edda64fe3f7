// Three actions that put a picture swap, a sound or a z-order change into an action sequence,
// so a scripted step (move, wait, speak, swap picture) is one sequence.
//  - ImageChange: the node's picture becomes the file when the step ends (a separate wait +
//    one-frame animation started on the node), and keeps it.
//  - SoundAction: plays the file (not looped) when the step starts and stops it when the step
//    stops, whether its time is over or it was stopped early: a voice line never outlasts its step.
//  - ZorderChange: sets the node's z-order at once (instant).
#pragma once
#include "engine/actions/action.h"
#include "engine/audio/audio.h"

#include <string>

class ImageChange : public sk::ActionInterval {
public:
    static sk::RefPtr<ImageChange> create(const std::string& file, float duration);
    /// Instant: the picture changes on the next frame.
    static sk::RefPtr<ImageChange> create(const std::string& file);
    const std::string& getFileName() const { return file_; }
    void startWithTarget(sk::Node* target) override;
    sk::RefPtr<sk::Action> clone() const override { return create(file_, duration_); }

private:
    ImageChange(const std::string& f, float d) : sk::ActionInterval(d), file_(f) {}
    std::string file_;
};

/// A sound and how long its step lets it play: the rows of a level's table of voice lines.
struct VoiceLine {
    const char* file;
    float seconds;
};

class SoundAction : public sk::ActionInterval {
public:
    static sk::RefPtr<SoundAction> create(const std::string& file, float duration);
    static sk::RefPtr<SoundAction> create(const VoiceLine& line) { return create(line.file, line.seconds); }
    const std::string& getFileName() const { return file_; }
    /// The audio engine's id of the sound once it has started (0 before).
    sk::SoundId getID() const { return id_; }
    void startWithTarget(sk::Node* target) override;
    void stop() override;
    sk::RefPtr<sk::Action> clone() const override { return create(file_, duration_); }
    sk::RefPtr<sk::Action> reverse() const override { return create(file_, duration_); }

private:
    SoundAction(const std::string& f, float d) : sk::ActionInterval(d), file_(f) {}
    std::string file_;
    sk::SoundId id_ = 0;
};

class ZorderChange : public sk::ActionInterval {
public:
    static sk::RefPtr<ZorderChange> create(unsigned int z);
    /// The stored z-order (named as the kit's other actions name their payload).
    unsigned int getFileName() const { return z_; }
    void startWithTarget(sk::Node* target) override;
    sk::RefPtr<sk::Action> clone() const override { return create(z_); }

private:
    explicit ZorderChange(unsigned int z) : sk::ActionInterval(0), z_(z) {}
    unsigned int z_;
};
