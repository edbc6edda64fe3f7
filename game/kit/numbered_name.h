// Picture and sound names made from a printf format and frame or item numbers
// ("water_animaion%d.png", 3 -> "water_animaion3.png").
#pragma once
#include <cstdio>
#include <string>

namespace game {

template <class... Numbers>
std::string numbered(const char* format, Numbers... n) {
    char name[128];
    std::snprintf(name, sizeof name, format, n...);
    return name;
}

}  // namespace game
