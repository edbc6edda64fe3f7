/*
 * Turns the costs of a frame into a text line and back, with write and parseLine both resting on
 * the layout that formatLine sets.
 */
#include "hosts/desktop/frame_times.h"

#include <ctime>

namespace runner {

std::unique_ptr<FrameTimesFile> FrameTimesFile::open(const std::string& path, std::string& error) {
    std::unique_ptr<FrameTimesFile> f(new FrameTimesFile());
    f->file_ = std::fopen(path.c_str(), "wb");
    if (!f->file_) {
        error = "cannot write the frame times file " + path;
        return nullptr;
    }
    return f;
}

FrameTimesFile::~FrameTimesFile() {
    if (file_) std::fclose(file_);
}

std::string FrameTimesFile::formatLine(const FrameTime& f) {
    char buf[160], bytes[48];
    std::snprintf(buf, sizeof buf, "%.3f frame=%llu cpu_ms=%.3f wall_ms=%.3f draw_calls=%d nodes=%d scene=", f.seconds,
                  f.frame, f.cpuMs, f.wallMs, f.drawCalls, f.nodes);
    std::snprintf(bytes, sizeof bytes, " texture_bytes=%llu", f.textureBytes);
    // The dash stands in for an empty scene name, because %127s in parseLine would skip the blank
    // and take the texture_bytes field as the scene.
    return buf + (f.scene.empty() ? std::string("-") : f.scene) + bytes;
}

bool FrameTimesFile::parseLine(const std::string& line, FrameTime& out) {
    char scene[128] = {};
    FrameTime f;
    if (std::sscanf(line.c_str(), "%lf frame=%llu cpu_ms=%lf wall_ms=%lf draw_calls=%d nodes=%d scene=%127s", &f.seconds,
                    &f.frame, &f.cpuMs, &f.wallMs, &f.drawCalls, &f.nodes, scene) != 7)
        return false;
    f.scene = scene;
    const size_t at = line.find(" texture_bytes=");
    if (at != std::string::npos && std::sscanf(line.c_str() + at, " texture_bytes=%llu", &f.textureBytes) != 1) return false;
    // Assigned only here, so a rejected line leaves the caller's value as it was.
    out = f;
    return true;
}

void FrameTimesFile::write(const FrameTime& f) {
    // Buffered: one line per frame is written often; the file is complete once the run ends.
    const std::string line = formatLine(f) + "\n";
    std::fwrite(line.data(), 1, line.size(), file_);
}

double threadCpuSeconds() {
    timespec t{};
    // This clock stands still while the thread sleeps or waits, so the difference of two calls on
    // one thread is the time it really worked.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace runner
