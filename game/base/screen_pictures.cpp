/*
 * Keeps, per screen, the file names of the pictures to decode ahead of that screen, and hands them
 * out as fresh lists. A level's names sit in two tables with the same index, one for what the
 * build reads and one for what play reads afterwards; levelPictures() joins the two and puts the
 * fade's mask last, while levelPicturesReadLater() gives the second part alone. The tables are
 * constant and the getters return copies, so a caller may change its list freely. The getters only
 * supply names; preloadEndScreen() alone passes its list on to PicturePreload itself.
 */
#include "game/base/screen_pictures.h"

#include "engine/scene/transition_mask.h"
#include "game/base/picture_preload.h"

#include <array>

namespace game {

namespace {

// The loading picture and the fade's mask are left out here because levelScreenPictures() adds
// them from their own constants; writing them in as well would list them twice, since nothing in
// these functions removes duplicates. Spaces and odd spellings, as in "robot front.png", are part
// of the names and must stay as they are. The table is built during static initialisation, so the
// getters must not be called from another file's static initialisers, which may run before it
// exists.
const std::vector<std::string> kLevelScreen = {
    "Dust1.png", "Dust2.png", "Dust3.png", "Dust4.png", "Dust5.png", "Flower1.png", "Flower2.png",
    "Flower3.png", "Flower4.png", "Flower5.png", "Levelphase7.png", "bg.png", "cloud.png",
    "level_building.png", "p4_tree1.png", "p4_tree2.png", "p4_tree3.png", "p4_tree4.png", "p4_tree5.png",
    "particle_dot.png", "particle_star.png", "phase1.png", "phase6tree.png", "pre.png", "robot front.png",
    "sand.png", "view3_leftfinger01.png", "view3_leftfinger02.png", "view3_leftfinger03.png",
    "view3_leftfinger04.png", "view3_lefthand-part01.png", "view3_lefthand-part02.png",
    "view3_lefthand-part03 copy.png", "view3_lefthand-part03.png", "view3_lefthand-part04.png",
    "view3_lefthand.png", "view3_rightfinger01.png", "view3_rightfinger02.png", "view3_rightfinger03.png",
    "view3_rightfinger04.png", "view3_righthand-part01.png", "view3_righthand-part02.png",
    "view3_righthand-part04.png", "view3_righthand.png"
};

// Index 0 unused; level n at n.
const std::array<std::vector<std::string>, 8> kLevels = {{
    {},
    {
        "NEXT_btn.png", "Round_indication.png", "level_1_Tree_3.png", "menu_btn.png", "micon_btn.png",
        "particle_puff.png", "particle_star.png", "phase1_dummy_color-part.png", "phase1_handel.png",
        "phase1_ship-front-part.png", "phase1_silencer.png", "phase1_up-part-2.png", "phase1_up-part.png",
        "phase1_wheel_ship-handel.png", "phase5_white-cloud.png", "phase_1_back-part.png",
        "phase_1_front-part.png", "phase_1_grass.png", "phase_1_green_off-.png",
        "phase_1_midel-part-animation_1.png", "phase_1_mouten.png", "phase_1_red_off.png",
        "phase_1_sky.png", "phase_1_up-effect.png", "phase_1_water-up-part--3.png",
        "phase_1_water-up-part-4.png", "phase_1_water-up-part.png", "phase_1_water.png", "share_btn.png",
        "soundon_btn.png", "water_animaion1.png", "water_animaion2.png", "water_animaion3.png",
        "water_animaion4.png", "water_animaion5.png", "water_animaion6.png", "water_animaion7.png",
        "water_animaion8.png"
    },
    {
        "Arrow_Indication.png", "NEXT_btn.png", "menu_btn.png", "micon_btn.png", "orangeBlue1.png",
        "orange_Butterfly.png", "particle_drop.png", "particle_star.png", "ph1_clock_p1.png",
        "ph2_Garden_back_part.png", "ph2_back_part.png", "ph2_bg_back_building.png",
        "ph2_bg_front_part.png", "ph2_bg_sky.png", "ph2_bottel.png", "ph2_bottel_shadow.png",
        "ph2_paip.png", "ph2_shower.png", "ph2_tree_1.png", "ph2_up_part.png", "phase2_up-part.png",
        "phase5_white-cloud.png", "pinkBlueButterfly1png.png", "pinkBlueButterflypng.png", "share_btn.png",
        "soundon_btn.png", "water_anim_1.png"
    },
    {
        "Hand_indication copy.png", "Hand_indication.png", "NEXT_btn.png", "Round_indication.png",
        "finger-back01.png", "flowe02r.png", "flower-single.png", "home.png", "mapBird00.png",
        "mapBird01.png", "mapBird02.png", "mapBird03.png", "mapBird04.png", "mapBird05.png", "mapBird06.png", "mapBird07.png",
        "mapBird08.png", "particle_star.png", "robot front_view_3.png", "view3_Door_open_close.png",
        "view3_building.png", "view3_cloud.png", "view3_dust-1-shadow.png", "view3_dust-1.png",
        "view3_dust-2-shadow.png", "view3_dust-2.png", "view3_dust-3-shadow.png", "view3_dust-3.png",
        "view3_dust-4-shadow.png", "view3_dust-4.png", "view3_dust-5-shadow.png", "view3_dust-5.png",
        "view3_dust-6-shadow.png", "view3_dust-6.png", "view3_dust-7-shadow.png", "view3_dust-7.png",
        "view3_front-bg.png", "view3_leftfinger01.png", "view3_lefthand-part01.png",
        "view3_lefthand-part02.png", "view3_lefthand-part03 copy.png", "view3_lefthand-part04.png",
        "view3_lefthand.png", "view3_rightfinger01.png", "view3_righthand-part01.png",
        "view3_righthand-part02.png", "view3_righthand-part04.png", "view3_righthand.png",
        "view3_shadow.png", "view3_sky.png", "menu_btn.png", "micon_btn.png", "share_btn.png", "soundon_btn.png"
    },
    {
        "Arrow_Indication.png", "Hand_indication.png", "Lvl4_building.png", "Lvl4_front-bg.png",
        "Lvl4_sky.png", "NEXT_btn.png", "Round_indication.png", "View4_Object_1.png", "View4_Object_2.png",
        "View4_Object_3.png", "View4_Object_4.png", "View4_Object_5.png", "View4_Object_6.png",
        "View4_Object_7.png", "View4_Object_8.png", "View4_Object_9.png", "View4_Rainbow.png",
        "View4_Sand_up_fill_1.png", "View4_Sand_up_fill_2.png", "View4_Sand_up_fill_3.png",
        "View4_Tool1.png", "View4_Tree1_Anim1.png", "View4_Treee1.png", "View4_Treee2.png",
        "View4_Treee3.png", "View4_big-sand.png", "View4_sand.png", "View4_stone.png", "menu_btn.png",
        "micon_btn.png", "particle_dot.png", "particle_drop.png", "particle_leaf.png", "particle_star.png",
        "share_btn.png", "soundon_btn.png", "view4_rain_sky.png", "white_cloud.png", "wtaer-up-laft.png"
    },
    {
        "Arrow_Indication.png", "Back Robot.png", "NEXT_btn.png", "Round_indication.png", "circle.png",
        "close123.png", "helicopter.png", "menu_btn.png", "micon_btn.png", "particle_drop.png",
        "particle_star.png", "phase5_Towel.png", "phase5_bg1_front-bg.png", "phase5_bilding.png",
        "phase5_bubble.png", "phase5_dust.png", "phase5_off.png", "phase5_remote.png", "phase5_sky.png",
        "phase5_up-effect.png", "phase5_water-1.png", "phase5_water-2.png", "phase5_water-3.png",
        "phase5_water.png", "phase5_white-cloud.png", "share_btn.png", "soundon_btn.png"
    },
    {
        "Lvl4_cloud.png", "NEXT_btn.png", "RED STONE FOR 6.png", "Robot Side.png", "Round_indication.png",
        "cuttingpart.png", "cuttinguppart.png", "ipad_frontgrass.png", "ipad_rightsidegrass.png",
        "ipad_tree1.png", "menu_btn.png", "micon_btn.png", "particle_drop.png", "particle_leaf.png",
        "particle_star.png", "phase5_off.png", "phase5_remote.png", "phase5_up-effect.png", "share_btn.png",
        "soundon_btn.png", "stick.png", "tree_facepart1.png", "tree_facepart2.png", "tree_facepart3.png",
        "tree_facepart4.png", "tree_facepart5.png", "tree_facepart6.png", "tree_facepart7.png",
        "treecutpart1.png", "treecutpart10.png", "treecutpart11.png", "treecutpart12.png",
        "treecutpart2.png", "treecutpart3.png", "treecutpart4.png", "treecutpart5.png", "treecutpart6.png",
        "treecutpart7.png", "treecutpart8.png", "treecutpart9.png", "treedownpart1.png",
        "treedownpart2.png", "treedownpart3.png", "uphand.png", "view_6_building.png", "view_6_flower.png",
        "view_6_front-grass.png", "view_6_front-part-bg.png", "view_6_right-side-grass-2.png",
        "view_6_sky.png", "view_6_stone.png", "wtaer-up-laft.png"
    },
    {
        "Arrow_Indication.png", "NEXT_btn.png", "View7_Bowl_Shodow.png", "View7_Bowl_back.png",
        "View7_Bowl_front.png", "View7_Main_pipe_Backpart.png", "View7_Main_pipe_Last_effect.png",
        "View7_Main_pipe_effect1.png", "View7_Main_pipe_effect2.png", "View7_Main_pipe_effect3.png",
        "View7_Main_pipe_effect5.png", "View7_Main_pipe_midle_effect.png", "View7_Main_pipe_shadow.png",
        "View7_Main_pipe_uppart.png", "View7_Power_current_OFF.png", "View7_Shockbtn_bord.png",
        "View7_Shockbtn_bord_btnOFF.png", "View7_Water_Dust1.png", "View7_Water_Dust2.png",
        "View7_Water_Dust3.png", "View7_Water_Dust4.png", "View7_Water_Dust5.png", "View7_Water_Dust6.png",
        "View7_Watertube_back.png", "View7_Watertube_front.png", "View7_Watertube_shdw.png",
        "View7_Watertube_water1.png", "View7_Watertube_waterflow1.png", "View7_Watertube_waterflow2.png",
        "View7_Watertube_waterflow3.png", "View7_Watertube_waterflow4.png", "View7_dust_stoper_Front.png",
        "View7_dust_stoper_Middler.png", "View7_dust_stoper_back.png", "View7_i-pad.png",
        "View7_jurm_stoper_body.png", "View7_jurm_stoper_btn_OFF.png", "menu_btn.png", "micon_btn.png",
        "particle_dot.png", "share_btn.png", "soundon_btn.png", "view7_bone1.png", "view7_bone2.png",
        "view7_bone3.png", "view7_staring_pipe.png", "view7_staring_pipe_shdw.png",
        "view7_staring_pipewater-effect-1.png", "view7_tubwater_falldown_1.png", "view7_wtr_down_anim1.png",
        "view7_wtr_down_anim2.png", "view7_wtr_down_anim3.png", "view7_wtr_down_anim4.png"
    },
}};

// What a level reads after it is built: frames of its animations, lights and buttons that
// switch on, every variation a child's choice can lead to (level 4's three trees). Index as above.
const std::array<std::vector<std::string>, 8> kLevelsLater = {{
    {},
    {
        "phase_1_Dust-1.png", "phase_1_Dust-2.png", "phase_1_Dust-3.png", "phase_1_Dust-4.png",
        "phase_1_green_on.png", "phase_1_midel-part-animation_2.png", "phase_1_red_on.png"
    },
    {
        "ph2_tree_2.png", "ph2_tree_3.png", "ph2_tree_4.png", "ph2_tree_5.png", "water_anim_2.png",
        "water_anim_3.png", "water_anim_4.png", "water_anim_5.png", "water_anim_6.png", "water_anim_7.png",
        "water_anim_8.png", "water_anim_9.png", "water_anim_10.png", "water_anim_11.png", "water_anim_12.png",
        "water_anim_13.png", "water_anim_14.png", "water_anim_15.png", "water_anim_16.png", "water_anim_17.png",
        "water_anim_18.png", "water_anim_19.png", "water_anim_20.png", "water_anim_21.png", "water_anim_22.png",
        "water_anim_23.png", "water_anim_24.png", "water_anim_25.png", "water_anim_26.png", "water_anim_27.png",
        "water_anim_28.png", "water_anim_29.png", "water_anim_30.png", "water_anim_31.png", "water_anim_32.png"
    },
    {"finger-back02.png"},
    {
        "View4_OnHand_Treee1.png", "View4_OnHand_Treee2.png", "View4_OnHand_Treee3.png", "View4_Tool1_dirty.png",
        "View4_Tree1_Anim2.png", "View4_Tree1_Anim3.png", "View4_Tree1_Anim4.png", "View4_Tree1_Anim5.png",
        "View4_Tree2_Anim1.png", "View4_Tree2_Anim2.png", "View4_Tree2_Anim3.png", "View4_Tree2_Anim4.png",
        "View4_Tree2_Anim5.png", "View4_Tree3_Anim1.png", "View4_Tree3_Anim2.png", "View4_Tree3_Anim3.png",
        "View4_Tree3_Anim4.png", "View4_Tree3_Anim5.png"
    },
    {"phase5_on.png"},
    {
        "phase5_on.png", "phase_6_shadow_1.png", "phase_6_shadow_2.png", "phase_6_shadow_3.png",
        "phase_6_shadow_4.png", "phase_6_shadow_5.png", "phase_6_shadow_6.png", "phase_6_shadow_7.png",
        "phase_6_shadow_8.png", "phase_6_shadow_9.png", "phase_6_shadow_10.png", "phase_6_shadow_11.png",
        "phase_6_shadow_12.png"
    },
    {
        "View7_Power_current_ON.png", "View7_Shockbtn_bord_btnON.png", "View7_Watertube_water2.png",
        "View7_Watertube_water3.png", "View7_jurm_stoper_btn_ON.png", "View7_jurmanim_1.png",
        "View7_jurmanim_2.png", "View7_jurmanim_3.png", "View7_jurmanim_4.png", "View7_jurmanim_5.png",
        "View7_jurmanim_6.png", "View7_jurmanim_7.png", "View7_jurmanim_8.png",
        "view7_tubwater_falldown_2.png", "view7_tubwater_falldown_3.png"
    },
}};

// Complete in itself: endScreenPictures() appends neither the mask nor the loading picture.
// particle_star.png is repeated here although levels 1 to 6 list it too, because level 7's lists
// do not have it, so the end screen cannot count on the level before it for that picture.
const std::vector<std::string> kEndScreen = {
    "Level_Screen.png", "kali kali image.png", "last_dummyy.png", "particle_star.png"
};

// Returns the given list with more names at its end. The list is taken by value: a constant table
// passed in is copied and stays as it was, while a list given with std::move is taken over without
// copying its strings. The extra names must be non-null, because each is turned into a
// std::string.
std::vector<std::string> with(std::vector<std::string> list, std::initializer_list<const char*> more) {
    // The range holds plain character pointers, so the insertion builds a new string from each
    // one; the result does not depend on the pointers after the call.
    list.insert(list.end(), more.begin(), more.end());
    // A by-value parameter is moved out on return, so the strings are not copied a second time.
    return list;
}

}  // namespace

// Builds the list anew on each call: the 44 names of the table, then the loading picture and the
// mask, 46 in all. A caller that needs it more than once does better to keep the result.
std::vector<std::string> levelScreenPictures() {
    // The table is constant, so this call copies it; the two additions go into the copy and do not
    // pile up from one call to the next.
    return with(kLevelScreen, {kLoadingPicture, sk::TransitionMaskFade::kMaskPicture});
}

// The order of the result is build pictures, later pictures, mask. Level 5, for example, has 27
// names in the first table and one in the second, which makes 29 with the mask. The two tables
// share no name for the same level, and a new entry should keep it so, because the lists are
// joined without a check for duplicates.
std::vector<std::string> levelPictures(int level) {
    // Must come before the indexing below, which does no range check of its own. The size is cast
    // to int so that the comparison stays signed; a negative level would otherwise turn into a
    // huge unsigned number. With 8 slots, levels 1 to 7 pass, while 0 (the unused slot), 8 and
    // negative numbers get the mask alone.
    if (level < 1 || level >= static_cast<int>(kLevels.size())) return {sk::TransitionMaskFade::kMaskPicture};
    // A copy, not a reference: the later names are appended to it, and the shared table has to
    // stay unchanged for the next call.
    auto list = kLevels[static_cast<size_t>(level)];
    // Relies on the check above although that one looks at kLevels only. Both arrays are declared
    // with 8 slots, so one test covers both; a new level has to enlarge the two together, or this
    // could index past the end.
    const auto& later = kLevelsLater[static_cast<size_t>(level)];
    // Appending here means that pictures first needed in the middle of play, such as the later
    // frames of an animation, come in the same list as those the build needs.
    list.insert(list.end(), later.begin(), later.end());
    // The local list is not used again, so it is moved into with() and its strings are not copied
    // once more.
    return with(std::move(list), {sk::TransitionMaskFade::kMaskPicture});
}

// Gives only the names from the second table, without the mask. A number outside 1 to 7 yields an
// empty list here, whereas levelPictures() still answers with the mask. Level 2 has the longest
// answer: 4 tree pictures and water frames 2 to 32, 35 names.
std::vector<std::string> levelPicturesReadLater(int level) {
    // Tests against the size of the table that is read below, and keeps out slot 0 as well as
    // negative numbers before the cast to an unsigned index.
    if (level < 1 || level >= static_cast<int>(kLevelsLater.size())) return {};
    // Returns a copy, so the caller's list stays valid and independent of the table.
    return kLevelsLater[static_cast<size_t>(level)];
}

// The list is the same whichever level was played. It is copied out as it stands, so a picture
// added to the end screen needs only a new entry in kEndScreen.
std::vector<std::string> endScreenPictures() { return kEndScreen; }

// Added to the level's batch: what the level reads later may still be waiting to be taken.
void preloadEndScreen() { PicturePreload::shared().add(endScreenPictures()); }

}  // namespace game
