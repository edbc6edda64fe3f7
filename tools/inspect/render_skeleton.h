// inspect --render: a skeleton pair posed at an animation and time (or several times side by
// side, a contact sheet) drawn with the GLES2 renderer on a headless context and saved as PNG.
#pragma once
#include <string>
#include <vector>

/// Draws the pair and writes `out`; false with the reason in `error`.
bool renderSkeleton(const std::string& json, const std::string& atlas, const std::string& animation,
                    const std::vector<float>& times, const std::string& out, std::string& error);
