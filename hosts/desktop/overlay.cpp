#include "hosts/desktop/overlay.h"
#include "engine/render/renderer.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace runner {

namespace {

struct Glyph {
    char c;
    const char* rows[7];
};

// 5 x 7 glyphs; '#' is ink.
const Glyph kFont[] = {
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "#   #", "##  #", "# # #", "#  ##", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "}},
    {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
    {'.', {"     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "}},
    {':', {"     ", " ##  ", " ##  ", "     ", " ##  ", " ##  ", "     "}},
    {'-', {"     ", "     ", "     ", "#####", "     ", "     ", "     "}},
    {'/', {"    #", "    #", "   # ", "  #  ", " #   ", "#    ", "#    "}},
    {'%', {"##   ", "##  #", "   # ", "  #  ", " #   ", "#  ##", "   ##"}},
    {'(', {"   # ", "  #  ", " #   ", " #   ", " #   ", "  #  ", "   # "}},
    {')', {" #   ", "  #  ", "   # ", "   # ", "   # ", "  #  ", " #   "}},
    {'=', {"     ", "     ", "#####", "     ", "#####", "     ", "     "}},
};

const Glyph* glyph(char c) {
    c = (char)std::toupper((unsigned char)c);
    for (const auto& g : kFont)
        if (g.c == c) return &g;
    return nullptr;  // space and anything unknown draw as a gap
}

}  // namespace

sk::Image renderText(const std::string& text, int scale) {
    if (scale < 1) scale = 1;
    const int pad = 2, advance = 6;
    sk::Image img;
    img.width = ((int)text.size() * advance + pad * 2) * scale;
    img.height = (7 + pad * 2) * scale;
    img.premultiplied = true;
    img.rgba.assign((size_t)img.width * img.height * 4, 0);
    for (size_t i = 0; i < img.rgba.size(); i += 4) img.rgba[i + 3] = 160;  // translucent black box
    for (size_t i = 0; i < text.size(); ++i) {
        const Glyph* g = glyph(text[i]);
        if (!g) continue;
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col) {
                if (g->rows[row][col] != '#') continue;
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx) {
                        int x = ((pad + (int)i * advance + col) * scale) + dx;
                        int y = ((pad + row) * scale) + dy;
                        uint8_t* p = img.pixel(x, y);
                        p[0] = p[1] = p[2] = p[3] = 255;
                    }
            }
    }
    return img;
}

void StatsOverlay::frame(double frameSeconds, double workSeconds, int drawCalls, int nodes, double wallClock) {
    frameAcc_ += frameSeconds;
    workAcc_ += workSeconds;
    ++frames_;
    drawCalls_ = drawCalls;
    nodes_ = nodes;
    if (shownAt_ >= 0 && wallClock - shownAt_ < 0.25) return;
    shownAt_ = wallClock;
    char buf[128];
    std::snprintf(buf, sizeof buf, "FRAME %.1f MS  WORK %.1f MS  DRAWS %d  NODES %d", frameAcc_ * 1000.0 / frames_,
                  workAcc_ * 1000.0 / frames_, drawCalls_, nodes_);
    text_ = buf;
    frameAcc_ = workAcc_ = 0;
    frames_ = 0;
}

void StatsOverlay::draw(sk::Renderer& r, int viewWidth, int viewHeight, const char* rendererName) {
    if (!visible_ || text_.empty()) return;
    std::string line = text_ + "  " + rendererName;
    if (!texture_ || line != textureText_) {
        texture_ = sk::Texture::fromImage(renderText(line, viewHeight >= 600 ? 2 : 1), "<overlay>");
        textureText_ = line;
    }
    if (!texture_) return;
    r.flush();
    r.setProjection(sk::Rect(0, 0, (float)viewWidth, (float)viewHeight));
    float w = (float)texture_->width(), h = (float)texture_->height();
    float x0 = 4, y1 = (float)viewHeight - 4, x1 = x0 + w, y0 = y1 - h;
    sk::Vertex v[4];
    v[0] = {x0, y0, 0, 1, {255, 255, 255, 255}};
    v[1] = {x1, y0, 1, 1, {255, 255, 255, 255}};
    v[2] = {x0, y1, 0, 0, {255, 255, 255, 255}};
    v[3] = {x1, y1, 1, 0, {255, 255, 255, 255}};
    r.drawQuad(texture_.get(), sk::kBlendNormal, v);
    r.flush();
}

}  // namespace runner
