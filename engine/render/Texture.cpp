/*
 * Creates 2D textures from raw pixels or from a finished mipmap chain, and updates them in place.
 * Both factories check their input before making a GL object, so a null result leaves nothing
 * behind. The mipmaps_ flag ties the methods together: while it is set, Update rebuilds the
 * smaller levels after each change. Every upload leaves its texture bound to the active unit.
 */
#include "engine/render/Texture.h"

#include "engine/render/GL.h"

namespace engine {

std::shared_ptr<Texture> Texture::Create(int width, int height, Format format, const void* pixels, bool linear, bool mipmaps) {
    if (width <= 0 || height <= 0) return nullptr;
    std::shared_ptr<Texture> t(new Texture());
    t->width_ = width;
    t->height_ = height;
    t->format_ = format;
    t->mipmaps_ = mipmaps;
    gl::GenTextures(1, &t->id_);
    gl::BindTexture(GL_TEXTURE_2D, t->id_);
    // Rows are tightly packed. With GL's default alignment of 4, an R8 row 5 pixels wide would be
    // read as 8 bytes and the picture would skew.
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLenum internal = format == Format::R8 ? GL_R8 : GL_RGBA8;
    const GLenum fmt = format == Format::R8 ? GL_RED : GL_RGBA;
    gl::TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), width, height, 0, fmt, GL_UNSIGNED_BYTE, pixels);
    const GLint mag = linear ? GL_LINEAR : GL_NEAREST;
    // Magnifying has no mipmap filters, so only the min filter changes; with mipmaps it is
    // trilinear even when linear is false.
    const GLint min = mipmaps ? GL_LINEAR_MIPMAP_LINEAR : mag;
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Without pixels there is nothing to reduce yet; the levels come with the first Update or
    // GenerateMipmaps, and until then the texture is incomplete for sampling.
    if (mipmaps && pixels) gl::GenerateMipmap(GL_TEXTURE_2D);
    return t;
}

std::shared_ptr<Texture> Texture::FromLevels(const std::vector<ImageData>& levels) {
    if (levels.empty()) return nullptr;
    // Each level needs width x height x 4 bytes, so a 4 x 2 level needs 32; TexImage2D would read
    // past a shorter buffer.
    for (const ImageData& level : levels)
        if (level.Empty() || level.rgba.size() < static_cast<size_t>(level.width) * level.height * 4) return nullptr;
    std::shared_ptr<Texture> t(new Texture());
    t->width_ = levels[0].width;
    t->height_ = levels[0].height;
    t->mipmaps_ = levels.size() > 1;
    gl::GenTextures(1, &t->id_);
    gl::BindTexture(GL_TEXTURE_2D, t->id_);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (size_t i = 0; i < levels.size(); ++i)
        gl::TexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), GL_RGBA8, levels[i].width, levels[i].height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                       levels[i].rgba.data());
    // The chain may stop before 1 x 1. Three levels give a maximum of 2; with GL's default maximum
    // the missing ones would make the texture incomplete.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size() - 1));
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t->mipmaps_ ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

Texture::~Texture() {
    if (id_ && gl::Loaded()) gl::DeleteTextures(1, &id_);
}

// The rectangle must lie inside the texture, with pixels in its own format: one byte each for R8,
// four for RGBA8.
void Texture::Update(int x, int y, int width, int height, const void* pixels) {
    gl::BindTexture(GL_TEXTURE_2D, id_);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::TexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, format_ == Format::R8 ? GL_RED : GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    if (mipmaps_) gl::GenerateMipmap(GL_TEXTURE_2D);
}

void Texture::GenerateMipmaps() {
    gl::BindTexture(GL_TEXTURE_2D, id_);
    // The first call on a texture without mipmaps also switches its min filter, and from then on
    // Update keeps the levels current.
    if (!mipmaps_) {
        mipmaps_ = true;
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    }
    gl::GenerateMipmap(GL_TEXTURE_2D);
}

}  // namespace engine
