/*
 * Loads a skeleton and its atlas pages, poses one fresh node per requested time, and draws the
 * poses side by side into a single PNG. Posing comes before any GL work, because the bounds of the
 * poses decide the cell size and so the size of the context. Each step that fails sets error and
 * returns false, and the PNG is written last, so an earlier failure leaves no new picture.
 */
#include "tools/inspect/render_skeleton.h"

#include "engine/core/files.h"
#include "engine/platform/egl/headless_gl.h"
#include "engine/render/gles2/gles2_renderer.h"
#include "engine/render/image.h"
#include "engine/skeleton/skeleton_node.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;
using namespace sk;

namespace {
// kPad is the margin on each side of a cell, in skeleton units; kMaxSide limits the longer side of
// the sheet in pixels.
constexpr int kPad = 16, kMaxSide = 2048;
}

bool renderSkeleton(const std::string& json, const std::string& atlas, const std::string& animation,
                    const std::vector<float>& times, const std::string& out, std::string& error) {
    std::string skipped;
    RefPtr<SkeletonData> data = readSkeletonFiles(json, atlas, 1, error, &skipped, true);
    if (!data) return false;
    auto asset = make<SkeletonAsset>();
    asset->data = data;
    const fs::path pageDir = fs::path(atlas).parent_path();
    // Textures are added in page order, so index i means the same page in asset->pages and in the
    // atlas. The real picture size replaces the one the atlas states.
    for (size_t i = 0; i < data->atlas.pages.size(); ++i) {
        const AtlasPage& p = data->atlas.pages[i];
        std::string why;
        auto bytes = files::readFile((pageDir / p.name).string(), &why);
        if (!bytes) return error = "atlas page \"" + p.name + "\" cannot be read: " + why, false;
        auto img = decodePng(bytes->data(), bytes->size(), !p.pma);
        if (!img) return error = "atlas page \"" + p.name + "\" is not a PNG the engine can decode", false;
        data->atlas.setPageSize((int)i, img->width, img->height);
        asset->pages.push_back(Texture::fromImage(std::move(*img), p.name));
    }
    // Has to follow the loop, which sets the page sizes.
    data->refreshUVs();
    if (!animation.empty() && !data->findAnimation(animation)) return error = "no animation named '" + animation + "'", false;

    // Pose once per time; each pose's box decides its cell of the sheet.
    std::vector<RefPtr<SkeletonNode>> poses;
    std::vector<Rect> boxes;
    float cellW = 1, cellH = 1;
    // No times means one pose at 0. Each node is new, so update(t) advances from the start and
    // times do not add up. Without an animation every pose is the same.
    for (float t : times.empty() ? std::vector<float>{0} : times) {
        auto node = SkeletonNode::createWithAsset(asset);
        if (!animation.empty()) {
            node->setAnimation(0, animation, true);
            node->update(t);
        } else {
            node->updateWorldTransform();
        }
        Rect b = node->getSkeletonBounds();
        // Written as a negation so that NaN sizes also get the 100 by 100 box around the origin.
        if (!(b.size.width > 0 && b.size.height > 0)) b = {-50, -50, 100, 100};
        cellW = std::max(cellW, b.size.width);
        cellH = std::max(cellH, b.size.height);
        poses.push_back(node);
        boxes.push_back(b);
    }
    const int n = (int)poses.size();
    const float unitsW = (cellW + 2 * kPad) * n, unitsH = cellH + 2 * kPad;
    // Shrinks but never enlarges. One pose of 4064 by 968 makes 4096 by 1000 units, scale 0.5, and
    // a sheet of 2048 by 500 pixels.
    const float scale = std::min(1.0f, kMaxSide / std::max(unitsW, unitsH));
    const int w = std::max(1, (int)std::ceil(unitsW * scale)), h = std::max(1, (int)std::ceil(unitsH * scale));
    auto gl = HeadlessGL::create(w, h);
    if (!gl) return error = "no headless GL here (EGL surfaceless is missing)", false;
    auto renderer = Gles2Renderer::create();
    if (!renderer) return error = "the GLES2 renderer did not start", false;
    renderer->beginFrame(w, h);
    renderer->setProjection(Rect(0, 0, unitsW, unitsH));
    renderer->clear({0.93f, 0.93f, 0.9f, 1});
    for (int i = 0; i < n; ++i) {
        // Each pose centred in its cell.
        Affine place;
        // Subtracting the origin puts the box's corner, not the skeleton's root, at the cell's
        // inner edge. With cellW 300, a box 100 wide starting at -50 and i = 1, tx is 332 + 16 +
        // 100 + 50 = 498, so the box starts at 448.
        place.tx = (cellW + 2 * kPad) * i + kPad + (cellW - boxes[i].size.width) / 2 - boxes[i].origin.x;
        place.ty = kPad + (cellH - boxes[i].size.height) / 2 - boxes[i].origin.y;
        poses[i]->draw(*renderer, place, 255);
    }
    renderer->endFrame();
    auto img = renderer->readPixels(nullptr);
    if (!img) return error = "reading the picture back failed", false;
    if (!savePng(*img, out)) return error = "cannot write " + out, false;
    return true;
}
