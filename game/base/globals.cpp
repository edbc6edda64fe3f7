/*
 * Defines the shared state with its process-start values, which resetGlobals repeats by hand, so a
 * changed default must be changed in both places.
 */
#include "game/base/globals.h"

int WhichLevel = 1;
int music = 1;
int effects = 1;
// Until this is set, POSX() and POSY() return 0 and design-scaled nodes get scale 0.
sk::Size My_ScreenSize{0, 0};
bool isIphone = false;
int I5_Width = 0;
// 100 gives a vertical scale of 1.0, anchored at the top edge.
float ScalePixels = 100.0f;
bool IsScaleWithAnimation = false;
bool is_last_screen = false;
int p = 1;
sk::RefPtr<sk::Layer> setting;
sk::RefPtr<sk::Layer> phase_partiObj;
sk::RefPtr<sk::Layer> phase1_last, phase_2_last, phase3_last, pandacl, phase5_last, phase6lst, lstscr;

namespace game {

void resetGlobals() {
    WhichLevel = 1;
    music = 1;
    effects = 1;
    My_ScreenSize = {0, 0};
    isIphone = false;
    I5_Width = 0;
    ScalePixels = 100.0f;
    IsScaleWithAnimation = false;
    is_last_screen = false;
    p = 1;
    setting.reset();
    phase_partiObj.reset();
    // Loops over addresses because a braced list of the references would hold copies, and
    // resetting those would leave the globals holding their layers.
    for (auto* r : {&phase1_last, &phase_2_last, &phase3_last, &pandacl, &phase5_last, &phase6lst, &lstscr}) r->reset();
}

}  // namespace game
