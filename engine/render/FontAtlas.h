#pragma once
// Glyphs of one font as signed distance fields, rasterised on first use into one texture, so
// text stays sharp at every size and any language's letters can appear.
#include <memory>
#include <unordered_map>

#include "engine/assets/Font.h"
#include "engine/render/Texture.h"

namespace engine {

class FontAtlas {
public:
    static constexpr float SDF_SIZE = 48.0f;  // em size the fields are made at, in atlas pixels
    static constexpr int PADDING = 6;
    static constexpr int ON_EDGE = 128;
    static constexpr float DIST_SCALE = ON_EDGE / static_cast<float>(PADDING);  // field steps per pixel
    static constexpr int SIZE = 1024;

    struct Glyph {
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // atlas area
        float left = 0, top = 0, right = 0, bottom = 0;  // quad around the pen, atlas pixels, y up
        float advance = 0;
        bool hasBitmap = false;
    };

    explicit FontAtlas(const Font& font);
    // The glyph, rasterised if new; a missing letter falls back to '?'.
    const Glyph& Get(char32_t codepoint);
    float Kern(char32_t a, char32_t b) const;
    float Ascent() const { return ascent_; }
    float Descent() const { return descent_; }
    float LineGap() const { return lineGap_; }
    const Texture& texture() const { return *texture_; }

private:
    const Font& font_;
    std::shared_ptr<Texture> texture_;
    std::unordered_map<char32_t, Glyph> glyphs_;
    float scale_ = 1, ascent_ = 0, descent_ = 0, lineGap_ = 0;
    int penX_ = 1, penY_ = 1, rowHeight_ = 0;
    bool fullReported_ = false;
};

}  // namespace engine
