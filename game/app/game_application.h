// The application object the engine calls back: launch (device profile, design space,
// persisted-key housekeeping, frame rate, first scene, host start-up hooks), background and
// foreground (audio and the director's pause). It holds no state; the process-wide state it sets
// lives in globals.h. The device classification is a pure function so it can be checked alone.
#pragma once

namespace game {

/// What the launch learns from the window size in pixels (before any design resolution).
struct DeviceProfile {
    bool isIphone = false;  ///< small-screen device
    int i5Width = 0;        ///< extra landscape margin of tall phones (44), else 0
    bool operator==(const DeviceProfile&) const = default;
};

/// Classifies a device by its exact frame size (float equality with the listed sizes).
DeviceProfile classifyDevice(float width, float height);

/// Most passes the launch clean-up loop makes, whatever bound the store holds. The game always
/// writes the bound back as 1000 (one pass); a larger one can only come from a damaged or foreign
/// file, and each pass flushes the store, so an unchecked bound could stall the launch for hours.
constexpr int kResetLoopMaxPasses = 100;

/// Runs the persisted-key housekeeping of the launch (the clean-up loop and the three writes
/// after it), each write flushed.
void persistedKeyHousekeeping();
/// Writes the host's banner layout keys, each flushed.
void writeBannerKeys();

}  // namespace game

class GameApplication {
public:
    GameApplication() = default;
    /// Launch: returns true after the whole launch sequence.
    bool applicationDidFinishLaunching();
    /// Audio paused and silenced, director paused.
    void applicationDidEnterBackground();
    /// Audio resumed with the sound settings re-applied, director resumed.
    void applicationWillEnterForeground();
};

namespace game {
/// Drops the application object so the next rendererInit launches again (tests start each case
/// as a fresh process would; a device never calls this).
void forgetApplication();
}  // namespace game
