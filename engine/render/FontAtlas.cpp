/*
 * Turns characters into signed distance field images on first use and packs them into one texture.
 * Get returns the cached glyph or builds it: metrics first, then the bitmap, placed in rows from
 * left to right with the pen fields marking the next free spot. Metrics and offsets are in pixels
 * at SDF_SIZE, so text of another size scales them.
 */
#include "engine/render/FontAtlas.h"

#include <stb_truetype.h>

#include <vector>

#include "engine/core/Log.h"

namespace engine {

namespace {
const stbtt_fontinfo* Info(const Font& f) { return static_cast<const stbtt_fontinfo*>(f.StbInfo()); }
}  // namespace

FontAtlas::FontAtlas(const Font& font) : font_(font) {
    // Zero reads as far outside a letter, so unused texels and the gaps between glyphs stay empty.
    std::vector<unsigned char> clear(static_cast<size_t>(SIZE) * SIZE, 0);
    texture_ = Texture::Create(SIZE, SIZE, Texture::Format::R8, clear.data());
    scale_ = stbtt_ScaleForMappingEmToPixels(Info(font), SDF_SIZE);
    int a = 0, d = 0, g = 0;
    stbtt_GetFontVMetrics(Info(font), &a, &d, &g);
    ascent_ = a * scale_;
    descent_ = d * scale_;
    lineGap_ = g * scale_;
}

float FontAtlas::Kern(char32_t a, char32_t b) const {
    return stbtt_GetCodepointKernAdvance(Info(font_), static_cast<int>(a), static_cast<int>(b)) * scale_;
}

const FontAtlas::Glyph& FontAtlas::Get(char32_t cp) {
    if (auto it = glyphs_.find(cp); it != glyphs_.end()) return it->second;
    const stbtt_fontinfo* info = Info(font_);
    // A letter the font lacks is stored as a copy of the question mark's glyph. The question mark
    // itself is excluded, or a font without one would recurse forever.
    if (cp > U' ' && !font_.HasGlyph(cp) && cp != U'?') return glyphs_[cp] = Get(U'?');

    Glyph g;
    int advance = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(info, static_cast<int>(cp), &advance, &lsb);
    g.advance = advance * scale_;
    int w = 0, h = 0, xoff = 0, yoff = 0;
    unsigned char* sdf = stbtt_GetCodepointSDF(info, scale_, static_cast<int>(cp), PADDING, ON_EDGE, DIST_SCALE, &w, &h, &xoff, &yoff);
    // A space has no bitmap but keeps its advance, so the text still moves on.
    if (sdf && w > 0 && h > 0) {
        // One texel is kept free around glyphs so that filtering does not mix neighbours: a glyph
        // 30 wide at x 1 puts the next at 32.
        if (penX_ + w + 1 > SIZE) {
            penX_ = 1;
            penY_ += rowHeight_ + 1;
            rowHeight_ = 0;
        }
        if (penY_ + h + 1 > SIZE) {
            if (!fullReported_) Log::Warning("[Renderer] the glyph atlas is full; further letters are left out");
            fullReported_ = true;
        } else {
            texture_->Update(penX_, penY_, w, h, sdf);
            g.u0 = static_cast<float>(penX_) / SIZE;
            g.v0 = static_cast<float>(penY_) / SIZE;
            g.u1 = static_cast<float>(penX_ + w) / SIZE;
            g.v1 = static_cast<float>(penY_ + h) / SIZE;
            g.left = static_cast<float>(xoff);
            g.right = static_cast<float>(xoff + w);
            // stb counts y downwards from the baseline, the glyph upwards: yoff -40 and height 50
            // give top 40 and bottom -10.
            g.top = static_cast<float>(-yoff);
            g.bottom = static_cast<float>(-(yoff + h));
            g.hasBitmap = true;
            penX_ += w + 1;
            rowHeight_ = std::max(rowHeight_, h);
        }
    }
    if (sdf) stbtt_FreeSDF(sdf, nullptr);
    // Glyphs without a bitmap are cached too, so an empty or left-out letter is not generated
    // again at each use.
    return glyphs_[cp] = g;
}

}  // namespace engine
