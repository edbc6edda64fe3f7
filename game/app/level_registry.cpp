#include "game/app/level_registry.h"
#include "game/base/globals.h"
#include "game/base/picture_preload.h"
#include "game/base/screen_pictures.h"
#include "game/base/screen_conventions.h"

#include "game/screens/level_placeholder.h"

#include "engine/core/files.h"

#include <array>

// The built levels, each found by its header and its source (a header alone is a level still
// being written). Naming a level's scene here is what links its files into the runner, the
// host's library and the tests alike.
#if __has_include("game/levels/level_1_garbage_boat/phase_1.h") && __has_include("game/levels/level_1_garbage_boat/phase_1.cpp")
#include "game/levels/level_1_garbage_boat/phase_1.h"
#define BRWK_LEVEL_1 phase_1
#endif
#if __has_include("game/levels/level_2_water_tank_shower/phase_2.h") && __has_include("game/levels/level_2_water_tank_shower/phase_2.cpp")
#include "game/levels/level_2_water_tank_shower/phase_2.h"
#define BRWK_LEVEL_2 phase_2
#endif
#if __has_include("game/levels/level_3_robot_dust_cleaning/View_3.h") && __has_include("game/levels/level_3_robot_dust_cleaning/View_3.cpp")
#include "game/levels/level_3_robot_dust_cleaning/View_3.h"
#define BRWK_LEVEL_3 View_3
#endif
#if __has_include("game/levels/level_4_dig_plant_rain/New_Plant_View.h") && __has_include("game/levels/level_4_dig_plant_rain/New_Plant_View.cpp")
#include "game/levels/level_4_dig_plant_rain/New_Plant_View.h"
#define BRWK_LEVEL_4 New_Plant_View
#endif
#if __has_include("game/levels/level_5_helicopter_building_cleaning/phase_5.h") && __has_include("game/levels/level_5_helicopter_building_cleaning/phase_5.cpp")
#include "game/levels/level_5_helicopter_building_cleaning/phase_5.h"
#define BRWK_LEVEL_5 phase_5
#endif
#if __has_include("game/levels/level_6_tree_cutting/phase_6.h") && __has_include("game/levels/level_6_tree_cutting/phase_6.cpp")
#include "game/levels/level_6_tree_cutting/phase_6.h"
#define BRWK_LEVEL_6 phase_6
#endif
#if __has_include("game/levels/level_7_germs_dirt_cleaning/Level7_Dirtcleaning.h") && __has_include("game/levels/level_7_germs_dirt_cleaning/Level7_Dirtcleaning.cpp")
#include "game/levels/level_7_germs_dirt_cleaning/Level7_Dirtcleaning.h"
#define BRWK_LEVEL_7 Level7_Dirtcleaning
#endif

namespace game {

namespace {
constexpr int kLevels = 7;
using Table = std::array<LevelFactory, kLevels + 1>;  // index 0 unused

bool inRange(int level) { return level >= 1 && level <= kLevels; }

const Table& built() {
    static const Table table = [] {
        Table t;
#ifdef BRWK_LEVEL_1
        t[1] = [] { return sk::RefPtr<sk::Scene>(BRWK_LEVEL_1::scene()); };
#endif
#ifdef BRWK_LEVEL_2
        t[2] = [] { return sk::RefPtr<sk::Scene>(BRWK_LEVEL_2::scene()); };
#endif
#ifdef BRWK_LEVEL_3
        t[3] = [] { return sk::RefPtr<sk::Scene>(BRWK_LEVEL_3::scene()); };
#endif
#ifdef BRWK_LEVEL_4
        t[4] = [] { return sk::RefPtr<sk::Scene>(BRWK_LEVEL_4::scene()); };
#endif
#ifdef BRWK_LEVEL_5
        t[5] = [] { return sk::RefPtr<sk::Scene>(BRWK_LEVEL_5::scene()); };
#endif
#ifdef BRWK_LEVEL_6
        t[6] = [] { return sk::RefPtr<sk::Scene>(BRWK_LEVEL_6::scene()); };
#endif
#ifdef BRWK_LEVEL_7
        t[7] = [] { return sk::RefPtr<sk::Scene>(BRWK_LEVEL_7::scene()); };
#endif
        return t;
    }();
    return table;
}

Table& registered() {
    static Table table;
    return table;
}
}  // namespace

void registerLevel(int level, LevelFactory factory) {
    if (inRange(level)) registered()[(size_t)level] = std::move(factory);
}

bool hasBuiltLevel(int level) { return inRange(level) && static_cast<bool>(built()[(size_t)level]); }

bool isLevelRegistered(int level) {
    return inRange(level) && (static_cast<bool>(registered()[(size_t)level]) || hasBuiltLevel(level));
}

sk::RefPtr<sk::Scene> levelScene(int level) {
    if (!inRange(level)) return nullptr;
    if (const auto& make = registered()[(size_t)level]) return make();
    if (const auto& make = built()[(size_t)level]) return make();
    return Level_placeholder::scene(level);
}

bool levelAssetsReady(int level) {
    if (!inRange(level)) return true;
    // What several levels read is a part of its own; both are asked for, that one first.
    const bool shared = sk::files::assetPartReady("common");
    const bool own = sk::files::assetPartReady("level" + std::to_string(level));
    return shared && own;
}

bool startLevel(int level) {
    if (!inRange(level)) return false;
    // WhichLevel first: the level's setting panel is built with the level and reads it.
    const int before = WhichLevel;
    WhichLevel = level;
    // As the level screen's tap on a site does, the level's pictures are decoded ahead (here,
    // before the first frame) and the scene is built from them.
    PicturePreload::shared().start(levelPictures(level));
    PicturePreload::shared().finish();
    auto scene = levelScene(level);
    if (!scene) {
        WhichLevel = before;
        return false;
    }
    replaceWithFade(scene, 0.5f);
    return true;
}

}  // namespace game
