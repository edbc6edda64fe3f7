// The game on the headless harness as a new process would start it: the application forgotten,
// the game's globals back at their process-start values, a fresh harness (with its own writable
// folder), the key-value store in that folder and the host's background and foreground calls
// going to the game. The game tests' fixtures and the benchmarks start the game through it; the
// destructor leaves the process as the next one expects to find it.
#pragma once
#include "engine/platform/headless/harness.h"

#include <memory>
#include <string>

class HeadlessGame {
public:
    /// The game's own assets, and frames run as the host runs them (game::frame, which gives the
    /// picture preload its share) rather than by the harness's own loop.
    static sk::HarnessOptions asTheHostRunsIt();

    explicit HeadlessGame(sk::HarnessOptions options);
    ~HeadlessGame();
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    /// Launches as the host's renderer does, with the harness's frame size.
    void launch();
    /// The name of the running scene's screen; empty before the first.
    std::string runningScreen() const;

    sk::Harness& harness() { return *harness_; }

private:
    std::unique_ptr<sk::Harness> harness_;
};
