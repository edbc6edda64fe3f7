// The sizes of the pictures this build ships (read from their PNG headers when the build is
// configured). They give a picture that is missing or cannot be decoded at run time the size
// the screens expect, so a placeholder drawn in its place keeps every button's hit area. The
// table knows names and sizes only; it reads no file.
#pragma once
#include <optional>
#include <string>
#include <utility>

namespace sk {

/// Width and height of a shipped picture, or nullopt for a name the build does not ship.
std::optional<std::pair<int, int>> shippedPictureSize(const std::string& name);

}  // namespace sk
