/*
 * Builds an offscreen framebuffer from a colour texture and a combined depth and stencil
 * renderbuffer, and frees the two GL names it made itself. The texture is shared, so it can
 * outlive the target that drew it.
 */
#include "engine/render/RenderTarget.h"

#include "engine/core/Log.h"
#include "engine/render/GL.h"

namespace engine {

std::unique_ptr<RenderTarget> RenderTarget::Create(int width, int height) {
    auto color = Texture::Create(width, height, Texture::Format::RGBA8, nullptr);
    if (!color) {
        Log::Error("[Renderer] a render target needs a positive size");
        return nullptr;
    }
    std::unique_ptr<RenderTarget> t(new RenderTarget());
    t->color_ = std::move(color);
    // GL fills the texture from the bottom row up, so showing it must not flip it as other images
    // are.
    t->color_->bottomRowFirst_ = true;
    gl::GenFramebuffers(1, &t->fbo_);
    gl::BindFramebuffer(GL_FRAMEBUFFER, t->fbo_);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->color_->Id(), 0);
    gl::GenRenderbuffers(1, &t->depth_);
    gl::BindRenderbuffer(GL_RENDERBUFFER, t->depth_);
    gl::RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t->depth_);
    const GLenum status = gl::CheckFramebufferStatus(GL_FRAMEBUFFER);
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    // On failure t goes out of scope and its destructor deletes what was made.
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Log::Error("[Renderer] the driver refused a render target of " + std::to_string(width) + "x" + std::to_string(height));
        return nullptr;
    }
    return t;
}

RenderTarget::~RenderTarget() {
    if (!gl::Loaded()) return;
    if (depth_) gl::DeleteRenderbuffers(1, &depth_);
    if (fbo_) gl::DeleteFramebuffers(1, &fbo_);
}

}  // namespace engine
