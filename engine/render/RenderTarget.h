#pragma once
// An offscreen framebuffer: a colour texture the UI can show (item pictures, particle views)
// with a depth and stencil buffer for 3D drawing.
#include <memory>

#include "engine/render/Texture.h"

namespace engine {

class RenderTarget {
public:
    // Null (logged) when the driver cannot make the framebuffer.
    static std::unique_ptr<RenderTarget> Create(int width, int height);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    int Width() const { return color_->Width(); }
    int Height() const { return color_->Height(); }
    const std::shared_ptr<Texture>& ColorTexture() const { return color_; }
    unsigned Framebuffer() const { return fbo_; }

private:
    RenderTarget() = default;
    std::shared_ptr<Texture> color_;
    unsigned fbo_ = 0, depth_ = 0;
};

}  // namespace engine
