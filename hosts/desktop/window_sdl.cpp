/*
 * Adapts the engine's SDL window to the RunnerWindow interface and creates the SDL_mixer audio
 * engine. openWindow wraps a successfully created window, and its methods then forward to it.
 */
#include "hosts/desktop/window_system.h"

#include "engine/audio/sdl/sdl_mixer_audio.h"
#include "engine/platform/desktop/sdl_window.h"

#include <SDL2/SDL.h>

namespace runner {

namespace {

class SdlRunnerWindow : public RunnerWindow {
public:
    explicit SdlRunnerWindow(std::unique_ptr<sk::desktop::DesktopWindow> w) : w_(std::move(w)) {}
    std::vector<sk::desktop::HostEvent> poll() override { return w_->poll(); }
    void swap() override { w_->swap(); }
    int pixelWidth() const override { return w_->pixelWidth(); }
    int pixelHeight() const override { return w_->pixelHeight(); }
    void resize(int width, int height) override { w_->resize(width, height); }
    void requestClose() override { w_->requestClose(); }
    std::string glDescription() const override { return w_->glDescription(); }

private:
    // Sole owner: the SDL window dies with this adapter, which must therefore go before
    // closeWindowSystem runs.
    std::unique_ptr<sk::desktop::DesktopWindow> w_;
};

}  // namespace

std::unique_ptr<RunnerWindow> openWindow(const std::string& title, int width, int height, std::string& error) {
    auto w = sk::desktop::DesktopWindow::create(title, width, height, error);
    // The error text was already filled in through the reference passed to create.
    if (!w) return nullptr;
    return std::make_unique<SdlRunnerWindow>(std::move(w));
}

std::unique_ptr<sk::AudioEngine> openSoundDevice() { return sk::SdlMixerAudio::create(); }

void closeWindowSystem() {
    // A zero argument asks for all initialised subsystems, so SDL_Quit is skipped when none is up.
    if (SDL_WasInit(0)) SDL_Quit();
}

}  // namespace runner
