#include "game/app/level_registry.h"

#include "game/screens/level_placeholder.h"

#include <array>

namespace game {

namespace {
constexpr int kLevels = 7;

std::array<LevelFactory, kLevels + 1>& table() {
    static std::array<LevelFactory, kLevels + 1> factories;  // index 0 unused
    return factories;
}

bool inRange(int level) { return level >= 1 && level <= kLevels; }
}  // namespace

void registerLevel(int level, LevelFactory factory) {
    if (inRange(level)) table()[(size_t)level] = std::move(factory);
}

bool isLevelRegistered(int level) { return inRange(level) && static_cast<bool>(table()[(size_t)level]); }

sk::RefPtr<sk::Scene> levelScene(int level) {
    if (!inRange(level)) return nullptr;
    if (const auto& make = table()[(size_t)level]) return make();
    return Level_placeholder::scene(level);
}

}  // namespace game
