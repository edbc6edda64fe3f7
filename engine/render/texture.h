// A picture the renderer can draw. It keeps its decoded pixels so a backend can upload lazily
// and upload again after the GL context is lost; the GPU side belongs to the backend. Every live
// texture is counted (liveBytes()), so a screen's texture memory can be shown and measured.
#pragma once
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/render/image.h"
#include "engine/render/picture_coverage.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace sk {

class Texture : public Ref {
public:
    /// Wraps decoded pixels; null for an empty image.
    static RefPtr<Texture> fromImage(Image img, std::string name);
    /// A texture whose pixels live only on the GPU (a render target's colour buffer).
    static RefPtr<Texture> gpuOnly(int width, int height, std::string name);
    ~Texture() override;

    int width() const { return width_; }
    int height() const { return height_; }
    Size size() const { return {(float)width_, (float)height_}; }
    const std::string& name() const { return name_; }
    const Image& image() const { return image_; }
    Image& mutableImage() { return image_; }
    /// Pixels were changed on the CPU side: the backend uploads them again before the next draw.
    void markDirty() { ++revision_; }
    unsigned revision() const { return revision_; }

    // Backend bookkeeping: the backend's handle, and the context generation it was made in.
    unsigned gpuHandle = 0;
    unsigned gpuGeneration = 0;
    unsigned gpuRevision = 0;
    /// While a texture is uploaded in parts: the revision being sent (0: none) and its rows sent.
    unsigned gpuRowsRevision = 0, gpuRows = 0;
    /// A big texture kept as strips of rows, each its own GPU texture: the handles of the strips
    /// after the first (which is gpuHandle), and how many strips have storage for the revision
    /// being sent.
    std::vector<unsigned> gpuStrips;
    unsigned gpuStripsMade = 0;
    bool flippedY = false;  ///< true for render-target textures (bottom row first)
    /// What of the uploaded pixels can show; all of it, and not opaque, for pixels that live on
    /// the GPU.
    PictureCoverage gpuCoverage;

    /// Bytes of the textures alive now: 4 per pixel of each, what it takes on the GPU once
    /// uploaded (a texture made from a picture keeps as many again in its pixels).
    static size_t liveBytes();
    /// Bytes this texture counts in liveBytes().
    size_t bytes() const { return (size_t)width_ * (size_t)height_ * 4; }

    /// Called with each handle (its strips' too) when a texture that has one is destroyed (set by
    /// the backend).
    static void setGpuReleaseHook(std::function<void(unsigned handle, unsigned generation)> hook);

private:
    Texture() = default;
    void count();
    int width_ = 0, height_ = 0;
    std::string name_;
    Image image_;
    unsigned revision_ = 1;
};

}  // namespace sk
