// --frame-times FILE: what each frame cost, one line per frame, so a hitch can be seen (and a
// benchmark can find the worst frame around a screen change) without patching the code:
//
//     <seconds> frame=N cpu_ms=C wall_ms=W draw_calls=D nodes=K scene=<screen> texture_bytes=B
//
// <seconds> is the runner's clock at the frame's start (three decimals, as in the trace). cpu_ms
// is the engine thread's CPU time in the game's frame (timers, actions, input, drawing; not the
// workers that decode pictures ahead), wall_ms the wall time of the same span (waits included),
// draw_calls and nodes what the frame drew and held, scene the running screen's name,
// texture_bytes the bytes of the textures alive at the frame's end (sk::Texture::liveBytes). The
// line format is part of the README ("Frame times") and stays stable.
#pragma once
#include <cstdio>
#include <memory>
#include <string>

namespace runner {

struct FrameTime {
    double seconds = 0;
    unsigned long long frame = 0;
    double cpuMs = 0, wallMs = 0;
    int drawCalls = 0, nodes = 0;
    std::string scene;
    unsigned long long textureBytes = 0;
};

class FrameTimesFile {
public:
    /// Opens (truncates) the file; null with `error` set when it cannot be written.
    static std::unique_ptr<FrameTimesFile> open(const std::string& path, std::string& error);
    ~FrameTimesFile();
    void write(const FrameTime& f);
    /// The line as written, without the newline (shared with the tests and the benchmarks).
    static std::string formatLine(const FrameTime& f);
    /// Reads a line back; false for a line that is not one (a line written before texture_bytes
    /// existed reads with 0 bytes).
    static bool parseLine(const std::string& line, FrameTime& out);

private:
    FrameTimesFile() = default;
    std::FILE* file_ = nullptr;
};

/// CPU time of the calling thread, in seconds.
double threadCpuSeconds();

}  // namespace runner
