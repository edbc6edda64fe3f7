// One touch as the engine delivers it: its id, its location in the view (pixels, y down) and in
// design space (y up), and where it was on the previous event.
#pragma once
#include "engine/core/math.h"

namespace sk {

struct Touch {
    int id = 0;
    Vec2 viewLocation;          ///< window pixels, origin top left
    Vec2 location;              ///< design space (GL), origin bottom left
    Vec2 previousLocation;      ///< design space, previous event of this touch
    Vec2 startLocation;         ///< design space, where it began
    Vec2 getLocationInView() const { return viewLocation; }
    Vec2 getLocation() const { return location; }
    Vec2 getPreviousLocation() const { return previousLocation; }
    Vec2 getStartLocation() const { return startLocation; }
};

enum class TouchPhase { Began, Moved, Ended, Cancelled };

}  // namespace sk
