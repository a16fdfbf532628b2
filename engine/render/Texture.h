#pragma once
// A GPU texture. Owned through shared_ptr; the GL object goes with the last owner.
#include <memory>
#include <vector>

#include "engine/assets/ImageData.h"

namespace engine {

class Texture {
public:
    enum class Format { RGBA8, R8 };

    // Null when the size is not positive. `pixels` may be null (contents undefined).
    static std::shared_ptr<Texture> Create(int width, int height, Format format, const void* pixels,
                                           bool linear = true, bool mipmaps = false);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // A picture with its mipmap levels already made, largest first, each top row first. Null
    // when there are none or a level is empty.
    static std::shared_ptr<Texture> FromLevels(const std::vector<ImageData>& levels);

    void Update(int x, int y, int width, int height, const void* pixels);
    void GenerateMipmaps();

    unsigned Id() const { return id_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    Format format() const { return format_; }
    // Rendered textures hold their bottom row first; uploaded pictures their top row.
    bool BottomRowFirst() const { return bottomRowFirst_; }

private:
    Texture() = default;
    friend class RenderTarget;
    unsigned id_ = 0;
    int width_ = 0, height_ = 0;
    Format format_ = Format::RGBA8;
    bool mipmaps_ = false;
    bool bottomRowFirst_ = false;
};

}  // namespace engine
