/*
 * Builds on-screen text as pictures: renderText paints characters from a glyph table into an
 * image, the image becomes a texture, and drawPicture puts that on the screen as one quad. Both
 * overlays keep their texture between frames, so a text is not painted again while it stays the
 * same. StatsOverlay::frame gathers numbers and from time to time turns them into text_, which
 * draw reads. MessageOverlay keeps a queue whose front is the notice on show, and its texture
 * belongs to that front entry.
 */
#include "hosts/desktop/overlay.h"
#include "engine/render/renderer.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>
#include <algorithm>

namespace runner {

namespace {

// Rows run from top to bottom. renderText reads five characters from each of the seven strings
// without looking at their length, so a new glyph must fill all seven rows with five characters.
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
    {'a', {"     ", "     ", " ### ", "    #", " ####", "#   #", " ####"}},
    {'b', {"#    ", "#    ", "# ## ", "##  #", "#   #", "#   #", "#### "}},
    {'c', {"     ", "     ", " ### ", "#    ", "#    ", "#   #", " ### "}},
    {'d', {"    #", "    #", " ## #", "#  ##", "#   #", "#   #", " ####"}},
    {'e', {"     ", "     ", " ### ", "#   #", "#####", "#    ", " ### "}},
    {'f', {"  ## ", " #  #", " #   ", "###  ", " #   ", " #   ", " #   "}},
    {'g', {"     ", " ####", "#   #", "#   #", " ####", "    #", " ### "}},
    {'h', {"#    ", "#    ", "# ## ", "##  #", "#   #", "#   #", "#   #"}},
    {'i', {"  #  ", "     ", " ##  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'j', {"   # ", "     ", "  ## ", "   # ", "   # ", "#  # ", " ##  "}},
    {'k', {"#    ", "#    ", "#  # ", "# #  ", "##   ", "# #  ", "#  # "}},
    {'l', {" ##  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'m', {"     ", "     ", "## # ", "# # #", "# # #", "#   #", "#   #"}},
    {'n', {"     ", "     ", "# ## ", "##  #", "#   #", "#   #", "#   #"}},
    {'o', {"     ", "     ", " ### ", "#   #", "#   #", "#   #", " ### "}},
    {'p', {"     ", "     ", "#### ", "#   #", "#### ", "#    ", "#    "}},
    {'q', {"     ", "     ", " ## #", "#  ##", " ####", "    #", "    #"}},
    {'r', {"     ", "     ", "# ## ", "##  #", "#    ", "#    ", "#    "}},
    {'s', {"     ", "     ", " ### ", "#    ", " ### ", "    #", "#### "}},
    {'t', {" #   ", " #   ", "###  ", " #   ", " #   ", " #  #", "  ## "}},
    {'u', {"     ", "     ", "#   #", "#   #", "#   #", "#  ##", " ## #"}},
    {'v', {"     ", "     ", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'w', {"     ", "     ", "#   #", "#   #", "# # #", "# # #", " # # "}},
    {'x', {"     ", "     ", "#   #", " # # ", "  #  ", " # # ", "#   #"}},
    {'y', {"     ", "     ", "#   #", "#   #", " ####", "    #", " ### "}},
    {'z', {"     ", "     ", "#####", "   # ", "  #  ", " #   ", "#####"}},
    {'!', {"  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "}},
    {'?', {" ### ", "#   #", "    #", "   # ", "  #  ", "     ", "  #  "}},
    {',', {"     ", "     ", "     ", "     ", " ##  ", "  #  ", " #   "}},
    {'\'', {"  #  ", "  #  ", " #   ", "     ", "     ", "     ", "     "}},
    {'"', {" # # ", " # # ", "     ", "     ", "     ", "     ", "     "}},
    {'_', {"     ", "     ", "     ", "     ", "     ", "     ", "#####"}},
    {'[', {" ### ", " #   ", " #   ", " #   ", " #   ", " #   ", " ### "}},
    {']', {" ### ", "   # ", "   # ", "   # ", "   # ", "   # ", " ### "}},
    {'+', {"     ", "  #  ", "  #  ", "#####", "  #  ", "  #  ", "     "}},
};

// Searches the table for the exact character first, so a lower case letter with its own shape
// keeps it, and tries the capital only when that fails.
const Glyph* glyph(char c) {
    for (const auto& g : kFont)
        if (g.c == c) return &g;
    char upper = (char)std::toupper((unsigned char)c);
    for (const auto& g : kFont)
        if (g.c == upper) return &g;
    return nullptr;  // space and anything unknown draw as a gap
}

}  // namespace

sk::Image renderText(const std::string& text, int scale) {
    if (scale < 1) scale = 1;
    // A cell is 6 wide for 5 of ink and 9 high for 7 of ink, in font pixels, which leaves 1
    // between letters and 2 between lines.
    const int pad = 2, advance = 6, lineHeight = 9;
    std::vector<std::string> rows;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) rows.push_back(text.substr(start, nl - start));
    rows.push_back(text.substr(start));
    size_t longest = 0;
    for (const auto& r : rows) longest = std::max(longest, r.size());
    sk::Image img;
    // For "AB" at scale 2 the picture is (2 * 6 + 4) * 2 = 32 wide and (9 - 2 + 4) * 2 = 22 high;
    // the -2 drops the line gap under the last line. An empty text still gives a narrow box, since
    // the padding remains and rows has at least one entry.
    img.width = ((int)longest * advance + pad * 2) * scale;
    img.height = ((int)rows.size() * lineHeight - 2 + pad * 2) * scale;
    img.premultiplied = true;
    img.rgba.assign((size_t)img.width * img.height * 4, 0);
    for (size_t i = 0; i < img.rgba.size(); i += 4) img.rgba[i + 3] = 160;  // translucent black box
    for (size_t line = 0; line < rows.size(); ++line)
        for (size_t i = 0; i < rows[line].size(); ++i) {
            const Glyph* g = glyph(rows[line][i]);
            if (!g) continue;
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col) {
                    if (g->rows[row][col] != '#') continue;
                    for (int dy = 0; dy < scale; ++dy)
                        for (int dx = 0; dx < scale; ++dx) {
                            int x = ((pad + (int)i * advance + col) * scale) + dx;
                            int y = ((pad + (int)line * lineHeight + row) * scale) + dy;
                            uint8_t* p = img.pixel(x, y);
                            p[0] = p[1] = p[2] = p[3] = 255;
                        }
                }
        }
    return img;
}

namespace {
// Queues a textured quad of the whole picture with its bottom-left corner at (x, y) in view pixels.
void drawPicture(sk::Renderer& r, sk::Texture* tex, int viewWidth, int viewHeight, float x0, float y0) {
    // Quads queued before this belong to the previous projection and must go out before it is
    // replaced. The new one is not put back on return, so later drawing in other units has to set
    // its own.
    r.flush();
    r.setProjection(sk::Rect(0, 0, (float)viewWidth, (float)viewHeight));
    float x1 = x0 + (float)tex->width(), y1 = y0 + (float)tex->height();
    sk::Vertex v[4];
    // The y axis points up while picture rows run down from the top, so the bottom corners take v
    // = 1 and the top ones v = 0; swapped, the text would stand on its head.
    v[0] = {x0, y0, 0, 1, {255, 255, 255, 255}};
    v[1] = {x1, y0, 1, 1, {255, 255, 255, 255}};
    v[2] = {x0, y1, 0, 0, {255, 255, 255, 255}};
    v[3] = {x1, y1, 1, 0, {255, 255, 255, 255}};
    r.drawQuad(tex, sk::kBlendNormal, v);
    r.flush();
}
}  // namespace

void StatsOverlay::frame(double frameSeconds, double workSeconds, int drawCalls, int nodes, size_t textureBytes,
                         double wallClock) {
    frameAcc_ += frameSeconds;
    workAcc_ += workSeconds;
    ++frames_;
    // Unlike the two sums above, these hold the latest frame's values and are shown without
    // averaging.
    drawCalls_ = drawCalls;
    nodes_ = nodes;
    textureBytes_ = textureBytes;
    // Adding the new entry first keeps the trimming loop from emptying the deque: its time is
    // wallClock, later than wallClock - 1.0, so front() stays valid.
    recent_.push_back({wallClock, workSeconds});
    while (recent_.front().first <= wallClock - 1.0) recent_.pop_front();
    // shownAt_ starts at -1, which lets the first frame publish its numbers at once. Frames that
    // return here are still counted in the sums.
    if (shownAt_ >= 0 && wallClock - shownAt_ < 0.25) return;
    shownAt_ = wallClock;
    double worst = 0;
    // The worst frame comes from the last second, not from the shorter interval of the averages,
    // so a single hitch stays readable over several refreshes.
    for (const auto& [at, work] : recent_) worst = std::max(worst, work);
    char buf[160];
    // frames_ is at least 1 here because this frame was counted above. With 15 frames in 0.25 s
    // the first number is 0.25 * 1000 / 15 = 16.7.
    std::snprintf(buf, sizeof buf, "FRAME %.1f MS  WORK %.1f MS  WORST %.1f MS  DRAWS %d  NODES %d  TEXTURES %.1f MB",
                  frameAcc_ * 1000.0 / frames_, workAcc_ * 1000.0 / frames_, worst * 1000.0, drawCalls_, nodes_,
                  (double)textureBytes_ / (1024.0 * 1024.0));
    text_ = buf;
    frameAcc_ = workAcc_ = 0;
    frames_ = 0;
}

void StatsOverlay::draw(sk::Renderer& r, int viewWidth, int viewHeight, const char* rendererName) {
    if (!visible_ || text_.empty()) return;
    std::string line = text_ + "  " + rendererName;
    // A new texture is made only when the line differs from the one already painted, or when there
    // is no texture, so a failed creation is tried again at the next draw.
    if (!texture_ || line != textureText_) {
        texture_ = sk::Texture::fromImage(renderText(line, viewHeight >= 600 ? 2 : 1), "<overlay>");
        textureText_ = line;
    }
    if (!texture_) return;
    // Four pixels from the left and top edges; y counts from the bottom, so a 22 pixel high line
    // in a 768 pixel view starts at 768 - 4 - 22 = 742.
    drawPicture(r, texture_.get(), viewWidth, viewHeight, 4, (float)viewHeight - 4 - (float)texture_->height());
}

}  // namespace runner

namespace runner {

void MessageOverlay::show(const std::string& title, const std::string& text, double now) {
    queue_.push_back({title, text});
    // Only a notice that enters an empty queue starts the clock; restarting it for later ones
    // would prolong the one on show.
    if (queue_.size() == 1) shownSince_ = now;
}

void MessageOverlay::update(double now) {
    // One call retires at most one notice, even after a long pause, so the next one still gets its
    // turn. With steady updates, notices queued at 10 s and 11 s show from 10 to 13 and from 13 to
    // 16.
    if (queue_.empty() || now - shownSince_ < kShowSeconds) return;
    queue_.pop_front();  // the next notice, if any, gets its full time from now
    shownSince_ = now;
    // The texture holds the notice just removed; without the reset, draw would go on showing the
    // old text.
    texture_.reset();
}

// The pointer leads into the queue and is valid until update() removes that notice.
const MessageOverlay::Message* MessageOverlay::current() const { return queue_.empty() ? nullptr : &queue_.front(); }

void MessageOverlay::draw(sk::Renderer& r, int viewWidth, int viewHeight) {
    const Message* m = current();
    if (!m) return;
    if (!texture_) {
        std::string body = m->title == m->text || m->text.empty() ? m->title : m->title + "\n" + m->text;
        // The integer division gives 3 for a height of 768, 2 for 600 and 0 for 200, which the
        // clamp lifts to 1.
        int scale = std::clamp(viewHeight / 256, 1, 3);
        texture_ = sk::Texture::fromImage(renderText(body, scale), "<message box>");
    }
    if (!texture_) return;
    // Rounded down to whole pixels so that the picture's pixels line up with those of the view: a
    // 300 wide box in a 1023 wide view goes to 361, not 361.5.
    drawPicture(r, texture_.get(), viewWidth, viewHeight, std::floor((viewWidth - texture_->width()) * 0.5f),
                std::floor((viewHeight - texture_->height()) * 0.5f));
}

}  // namespace runner
