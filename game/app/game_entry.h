// What a host program calls to run the game: the JNI layer on a device, the desktop runner, the
// JVM contract test and the headless harness all go through these functions, on the engine's
// (renderer's) thread. They do not draw or read input themselves: frames are Director::mainLoop
// via game::frame(), touches and the back key go to Director::queueTouch / queueBackKey.
#pragma once

namespace game {

/// The library was loaded: registers the game's host callbacks (view scale, ads, share).
void libraryLoaded();

/// The host's GL renderer initialised with its surface size in pixels. First call: sets the
/// frame size, creates the application and runs its launch (device profile, design space,
/// first scene). Later calls (the GL context was re-created after a pause): reloads the
/// renderer's GL state and posts "event_come_to_foreground"; the game does nothing more.
void rendererInit(int width, int height);

/// The surface changed size (rotation, split screen).
void surfaceChanged(int width, int height);

/// One frame of dt seconds: host callbacks queued from other threads, then the engine's frame.
void frame(float dt);

/// The application went to the background / came back to the foreground.
void enteredBackground();
void willEnterForeground();

/// True once rendererInit has launched the application.
bool launched();

/// The host program is ending on its own terms (the desktop runner, after its last frame):
/// picture decoding stops and its threads are joined. A phone's library is never told; its
/// process ends under it (game/base/picture_preload.h says why that is safe).
void shutDown();

}  // namespace game
