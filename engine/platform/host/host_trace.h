// The trace lines every host program writes for what its platform hands the engine (the README's
// trace table): a touch reaching the engine (`input.touch`, moves are not traced), the back key
// (`input.back`), the app going to the background and coming back (`app.background`,
// `app.foreground`). The desktop runner, the browser page and the JNI layer all write them
// through here, so a phone's trace file and the runner's trace say the same thing the same way.
// It only writes lines; the host still hands the event to the engine or the game itself.
#pragma once
#include "engine/core/math.h"
#include "engine/scene/touch.h"

namespace sk::host {

/// `input.touch phase=began|ended|cancelled x=PX y=PY` (view pixels, origin top left); nothing
/// for a move.
void traceTouch(TouchPhase phase, Vec2 viewPoint);
/// `input.back`.
void traceBackKey();
/// `app.background` (on) or `app.foreground`.
void traceBackground(bool on);

}  // namespace sk::host
