/*
 * Turns host events into trace lines, dropping touch moves before any text is built.
 */
#include "engine/platform/host/host_trace.h"

#include "engine/core/trace.h"

#include <cstdio>

namespace sk::host {

void traceTouch(TouchPhase phase, Vec2 viewPoint) {
    if (phase == TouchPhase::Moved) return;
    // Indexed by the phase's integer value, so the order must match TouchPhase; the moved entry
    // only holds its place.
    static const char* names[] = {"began", "moved", "ended", "cancelled"};
    char buf[96];
    std::snprintf(buf, sizeof buf, "phase=%s x=%.1f y=%.1f", names[(int)phase], viewPoint.x, viewPoint.y);
    trace::emit("input.touch", buf);
}

void traceBackKey() { trace::emit("input.back", ""); }

void traceBackground(bool on) { trace::emit(on ? "app.background" : "app.foreground", ""); }

}  // namespace sk::host
